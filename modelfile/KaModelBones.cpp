// Bones made from the body tree, and the normal of a flexible polygon.

#include <cmath>
#include <iterator>
#include <utility>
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
  const int n = bodies.count();
  // The children of each body, in table order: the run of `order` from
  // first[id] to first[id + 1].
  std::vector<int> first(size_t(n) + 1, 0), order;
  auto inTable = [n](int id) { return id >= 0 && id < n; };
  for (int i = 0; i < n; ++i)
    if (bodies[i] && inTable(bodies[i]->parentId())) ++first[size_t(bodies[i]->parentId()) + 1];
  for (int id = 0; id < n; ++id) first[size_t(id) + 1] += first[size_t(id)];
  order.resize(size_t(first[size_t(n)]));
  std::vector<int> filled(first.begin(), first.end() - 1);
  for (int i = 0; i < n; ++i)
    if (bodies[i] && inTable(bodies[i]->parentId())) order[size_t(filled[size_t(bodies[i]->parentId())]++)] = i;
  std::vector<int> outside;  // the children of an id past the table, when asked for
  auto childrenOf = [&](int id) -> std::pair<const int*, const int*> {
    if (inTable(id)) return {order.data() + first[size_t(id)], order.data() + first[size_t(id) + 1]};
    outside.clear();
    for (int i = 0; i < n; ++i)
      if (bodies[i] && bodies[i]->parentId() == id) outside.push_back(i);
    return {outside.data(), outside.data() + outside.size()};
  };

  // The new bones, body by body in pre-order (a body, then the whole subtree
  // of each child in turn), walked on an explicit stack so that a deep chain
  // takes no stack; each body once, so no parent loop runs forever.
  std::vector<char> visited(size_t(n), 0), rebuilt(size_t(n), 0);
  std::vector<KaBone> made;
  std::vector<int> pending;
  auto top = childrenOf(parentId);
  pending.assign(std::reverse_iterator<const int*>(top.second), std::reverse_iterator<const int*>(top.first));
  while (!pending.empty()) {
    int i = pending.back();
    pending.pop_back();
    if (visited[size_t(i)]) continue;
    visited[size_t(i)] = 1;
    auto below = childrenOf(i);
    for (const int* at = below.second; at != below.first;) pending.push_back(*--at);
    if (i == 0) continue;
    const KaBody& b = *bodies[i];
    auto own = childrenOf(b.id());
    size_t count = size_t(own.second - own.first);
    if (count > 0) {
      KtPoint mean(0, 0, 0);
      for (const int* c = own.first; c != own.second; ++c) {
        KtPoint o = originOf(*bodies[*c]);
        mean = KtPoint(mean.x + o.x, mean.y + o.y, mean.z + o.z);
      }
      float k = float(count);
      mean = KtPoint(mean.x / k, mean.y / k, mean.z / k);
      rebuilt[size_t(i)] = 1;
      made.push_back(boneOf(i, materialId, KtPoint(0, 0, 0), mean));
      if (count > 1)
        for (const int* c = own.first; c != own.second; ++c) {
          KtPoint o = originOf(*bodies[*c]);
          float dx = o.x - mean.x, dy = o.y - mean.y, dz = o.z - mean.z;
          if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0) made.push_back(boneOf(i, materialId, mean, o));
        }
    } else if (leafBones) {
      rebuilt[size_t(i)] = 1;
      made.push_back(boneOf(i, materialId, KtPoint(0, 0, 0), pointBones ? KtPoint(0, 0, 0) : originOf(b)));
    }
  }

  // As removeBones and addBone body by body, in one pass: the old bones of the
  // rebuilt bodies go, the others keep their order, and the new ones follow.
  KtDArray<KaBone*> kept;
  for (KaBone* bone : bones) {
    if (bone && inTable(bone->bodyId) && rebuilt[size_t(bone->bodyId)])
      delete bone;
    else
      kept.append(bone);
  }
  bones = kept;
  for (int i = 0; i < n; ++i)
    if (rebuilt[size_t(i)]) bodies[i]->clearBones();
  for (const KaBone& bone : made) addBone(bone);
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
