// Bones made from the body tree, and the normal of a flexible polygon.

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "math/KtPoint.h"
#include "modelfile/KaModel.h"

namespace {

KtPoint originOf(const KaBody& b) { return KtPoint(b.matrix()(3, 0), b.matrix()(3, 1), b.matrix()(3, 2)); }

KaBone boneOf(int bodyId, int materialId, const KtPoint& start, const KtPoint& end) {
  KaBone bone;
  bone.bodyId = bodyId;
  bone.materialId = materialId;
  bone.start = start;
  bone.end = end;
  return bone;
}

}  // namespace

void KaModel::makeBones(int materialId, bool leafBones, bool pointBones) {
  makeBonesBelow(0, materialId, leafBones, pointBones);
}

void KaModel::makeBonesBelow(int parentId, int materialId, bool leafBones, bool pointBones) {
  // Children by parent id, in table order.
  std::map<int, std::vector<int>> children;
  for (int i = 0; i < bodies.count(); ++i)
    if (bodies[i]) children[bodies[i]->parentId()].push_back(i);
  // Depth first without recursion; each body once, so no parent loop runs forever.
  std::vector<int> pending{parentId};
  std::set<int> done;
  while (!pending.empty()) {
    int parent = pending.back();
    pending.pop_back();
    if (!done.insert(parent).second) continue;
    const std::vector<int>& level = children[parent];
    for (auto at = level.rbegin(); at != level.rend(); ++at) pending.push_back(*at);
    for (int i : level) {
      if (i == 0) continue;
      const KaBody& b = *bodies[i];
      const std::vector<int>& own = children[b.id()];
      if (!own.empty()) {
        KtPoint mean(0, 0, 0);
        for (int c : own) {
          KtPoint o = originOf(*bodies[c]);
          mean = KtPoint(mean.x + o.x, mean.y + o.y, mean.z + o.z);
        }
        float n = float(own.size());
        mean = KtPoint(mean.x / n, mean.y / n, mean.z / n);
        removeBones(i);
        addBone(boneOf(i, materialId, KtPoint(0, 0, 0), mean));
        if (own.size() > 1)
          for (int c : own) {
            KtPoint o = originOf(*bodies[c]);
            float dx = o.x - mean.x, dy = o.y - mean.y, dz = o.z - mean.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0) addBone(boneOf(i, materialId, mean, o));
          }
      } else if (leafBones) {
        removeBones(i);
        addBone(boneOf(i, materialId, KtPoint(0, 0, 0), pointBones ? KtPoint(0, 0, 0) : originOf(b)));
      }
    }
  }
}

KtPoint KaFlexiblePolygonNormal(const KtDArray<KaFlexibleVertex>& v) {
  KtPoint sum(0, 0, 0);
  for (int i = 0; i + 2 < v.count(); ++i) {
    KtPoint a(v[i + 2].x - v[i + 1].x, v[i + 2].y - v[i + 1].y, v[i + 2].z - v[i + 1].z);
    KtPoint b(v[i].x - v[i + 1].x, v[i].y - v[i + 1].y, v[i].z - v[i + 1].z);
    KtPoint c = KtCross(a, b);
    sum = KtPoint(sum.x + c.x, sum.y + c.y, sum.z + c.z);
  }
  float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
  if (length == 0) return KtPoint(0, 0, 0);
  return KtPoint(sum.x / length, sum.y / length, sum.z / length);
}
