// Body scalings of a graphic model: applying a scaling to the whole tree,
// carrying flex-tied vertices along, and undoing it.
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagVertex.h"
#include "model/KaScaling.h"

namespace {

// p expressed in the frame of the world matrix m (a rigid transform):
// the origin taken off, then the dot products with the axis rows.
KtPoint intoScaleFrame(const KtPoint& p, const KtCoordSystem& m) {
  // For a rigid transform, removing the origin (m[12..14]) and taking dot products with the axis
  // rows applies the inverse transform.
  KtPoint d(p.x - m.m[12], p.y - m.m[13], p.z - m.m[14]);
  auto dot = [&](int row) { return d.x * m.m[4 * row] + d.y * m.m[4 * row + 1] + d.z * m.m[4 * row + 2]; };
  return KtPoint(dot(0), dot(1), dot(2));
}

KtPoint times(const KtPoint& p, const KtCoordSystem& m) {
  KtPoint q = p;
  q.transformBy(m);
  return q;
}

}  // namespace

// The old scaling is removed first, so the undo is always built against the unscaled model. It is
// saved before applying because inverting needs each body as it currently is.
void KagModel::setScaling(const KaScaling& scaling) {
  removeScaling();
  undoScaling_ = new KaScaling;
  saveUndoScaling(scaling, *undoScaling_);
  applyScaling(scaling);
}

// This is a no-op when no scaling is applied.
void KagModel::removeScaling() {
  if (!undoScaling_) return;
  applyScaling(*undoScaling_);
  deleteUndoScaling();
}

void KagModel::saveUndoScaling(const KaScaling& scaling, KaScaling& undo) const {
  // One inverse is built for each existing non-root body that has a scaling, walking from the
  // highest id down.
  for (int id = bodies_.count() - 1; id >= 1; --id) {
    const KagBody* b = bodies_[id];
    if (!b || !scaling.hasBodyScaling(id)) continue;
    KaBodyScaling inverse;
    KagInvertBodyScaling(*b, *scaling.bodyScaling(id), inverse);
    undo.addBodyScaling(inverse);
  }
}

// World matrices are taken before the local origins change (oldWorld) and after (newWorld). Each
// vertex needs both to follow its flex targets.
void KagModel::applyScaling(const KaScaling& scaling) {
  KagBody* root = body(0);
  if (!root) return;
  const int n = bodies_.count();
  for (KagBody* b : bodies_)
    if (b) b->resetAllVertices();

  KtDArray<KtCoordSystem> oldWorld, newWorld, scale;
  oldWorld.resize(n);
  KagComputeBodyMatrices(oldWorld, *root);
  for (int id = 1; id < n; ++id) {
    KagBody* b = bodies_[id];
    if (!b || !scaling.hasBodyScaling(id)) continue;
    KtCoordSystem local;
    b->getMatrix(local);
    // The scaling's originToOrigin replaces the body's origin, and m[15] is forced to 1.
    local.setOrigin(scaling.bodyScaling(id)->originToOrigin);
    local.m[15] = 1.0f;
    b->localTransform = local;
    b->baseTransform = local;
  }
  // The rest transforms of the scaled bodies and everything below them, in one walk.
  std::vector<char> moved(size_t(n), 0);
  // A body is recomputed when it has a scaling or when its parent was marked earlier in the walk.
  // Unmarked subtrees keep their rest transforms.
  KagVisitSubtree(root, [&](KagBody* b) {
    int id = b->id();
    KagBody* p = b->parent();
    bool below = id >= 0 && id < n && ((id > 0 && scaling.hasBodyScaling(id)) ||
                                       (p && p->id() >= 0 && p->id() < n && moved[size_t(p->id())]));
    if (!below) return true;
    moved[size_t(id)] = 1;
    if (p) {
      KtCoordSystem::multiply(b->restWorldTransform, b->localTransform, p->restWorldTransform);
      b->model = p->model;
    } else {
      b->restWorldTransform = b->localTransform;
    }
    return true;
  });
  newWorld.resize(n);
  KagComputeBodyMatrices(newWorld, *root);
  scale.resize(n);
  for (int id = 1; id < n; ++id)
    if (bodies_[id] && scaling.hasBodyScaling(id)) scaling.bodyScaling(id)->scalingMatrix(scale[id]);

  for (int id = 1; id < n; ++id) {
    KagBody* b = bodies_[id];
    if (!b) continue;
    for (KagBone& bone : b->bones) {
      bone.start = times(bone.start, scale[id]);
      bone.end = times(bone.end, scale[id]);
      bone.build();
    }
    // Each vertex is scaled by its own body. Each flex effect then moves it by weight times the
    // gap to where its target's scaling would take it. For example, weight 0.5, scaled x 1 and
    // target x 3 gives x 2.
    for (KagVertex* v : b->vertices) {
      const KtPoint p(v->x, v->y, v->z);
      const KtPoint scaled = times(p, scale[id]);
      const KtPoint world = v->effects.count() ? times(p, oldWorld[id]) : p;
      KtPoint moved = scaled;
      for (const Kag_VertexEffect* e : v->effects) {
        if (!e) continue;
        int target;
        float weight;
        if (!KagFlexTarget(*e, b->parentId(), target, weight) || !body(target)) continue;
        KtPoint r = intoScaleFrame(world, oldWorld[target]);
        KtPoint s = intoScaleFrame(times(times(r, scale[target]), newWorld[target]), newWorld[id]);
        moved = KtPoint(moved.x + weight * (s.x - scaled.x), moved.y + weight * (s.y - scaled.y),
                        moved.z + weight * (s.z - scaled.z));
      }
      v->x = moved.x;
      v->y = moved.y;
      v->z = moved.z;
    }
    // Bounds are marked stale here and recomputed by computeBounds after the new base vertices are
    // stored.
    b->boundsValid = 0;
  }
  for (KagBody* b : bodies_)
    if (b) b->storeBaseVertices();
  computeBounds();
}
