// Scaling a graphic body, detaching children, common ancestors and the bounds report.

#include <cstdio>
#include <ostream>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "math/KtRotMatrix.h"
#include "model/KaScaling.h"

namespace {

void scaleBy(KtPoint& p, const KtPoint& f) {
  p.x *= f.x;
  p.y *= f.y;
  p.z *= f.z;
}

// ((p × Rᵀ) × D) × R.
void scaleAlong(KtPoint& p, const KtRotMatrix& r, const KtPoint& f) {
  // Rotates into the scaling frame with the transpose, scales each axis, then rotates back, so f
  // applies along r's axes.
  p.rotateByTransposed(r);
  scaleBy(p, f);
  p.rotateBy(r);
}

// Division by a zero component gives an infinite float rather than an error.
KtPoint reciprocal(const KtPoint& f) { return KtPoint(1.0f / f.x, 1.0f / f.y, 1.0f / f.z); }

}  // namespace

void KagBody::applyScaling(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies) {
  const KtRotMatrix& r = scaling.rotation;
  const KtPoint& f = scaling.scaling;
  // The body's own vertices are scaled in place around its local origin, and the cached bounds are
  // marked stale.
  for (KagVertex* v : vertices) scaleAlong(*v, r, f);
  boundsValid = 0;

  for (int id : scaling.childIds) {
    // Ids outside bodies or pointing to empty entries are skipped.
    if (id < 0 || id >= bodies.count() || !bodies[id]) continue;
    KagBody* c = bodies[id];
    KtCoordSystem l;
    c->getMatrix(l);
    // Vertices go to parent coordinates through the old transform, are scaled
    // there and come back through the new one: the exact inverse of undoScaling.
    KtCoordSystem old = l;
    KtPoint o;
    l.getOrigin(o);
    // Only the child's origin is moved; its rotation is kept, and both the local and base
    // transforms take the new placement.
    o.rotateBy(r);
    scaleBy(o, f);
    o.rotateByTransposed(r);
    l.setOrigin(o);
    c->localTransform = l;
    c->baseTransform = l;
    c->updateRestWorldTransforms();
    KtCoordSystem t;
    KagChildInverse(l, t);
    for (KagVertex* v : c->vertices) {
      v->transformBy(old);
      v->rotateBy(r);
      scaleBy(*v, f);
      v->rotateByTransposed(r);
      v->transformBy(t);
    }
    c->boundsValid = 0;
  }
}

void KagBody::scale(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies) {
  // Vertices are reset first so scaling starts from the stored base geometry, and the scaled
  // result is stored as the new base so later resets keep it.
  resetAllVertices();
  applyScaling(scaling, bodies);
  setOriginFromScaling(scaling);
  storeBaseVertices();
  computeBodyBounds();
  buildVertexArrays();
}

void KagBody::unscale(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies) {
  resetAllVertices();
  undoScaling(scaling, bodies);
  restoreSavedOrigin();
  storeBaseVertices();
}

void KagBody::scaleWithEffects(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies,
                               const KaBodyScaling& second) {
  resetAllVertices();
  applyScaling(scaling, bodies);
  // Effect vertices are rescaled after the body scaling and before the origin is set.
  rescaleEffectVertices(scaling, second);
  setOriginFromScaling(scaling);
  storeBaseVertices();
  computeBodyBounds();
  buildVertexArrays();
}

void KagBody::rescale(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies, const KaBodyScaling& second) {
  resetAllVertices();
  undoScaling(scaling, bodies);
  // The scaling is undone first, then the effect vertices are rescaled between the inverse of the
  // first scaling and the inverse of the second.
  rescaleBetween(scaling, second);
  restoreSavedOrigin();
  storeBaseVertices();
  computeBodyBounds();
  buildVertexArrays();
}

void KagBody::rescaleBetween(const KaBodyScaling& a, const KaBodyScaling& b) {
  scaleEffectVertices(reciprocal(a.scaling), a.rotation, savedOrigin, reciprocal(b.scaling), b.rotation);
}

void KagBody::rescaleEffectVertices(const KaBodyScaling& a, const KaBodyScaling& b) {
  scaleEffectVertices(a.scaling, a.rotation, a.originToOrigin, b.scaling, b.rotation);
}

void KagBody::scaleEffectVertices(const KtPoint& f1, const KtRotMatrix& r1, const KtPoint& origin, const KtPoint& f2,
                                  const KtRotMatrix& r2) {
  // The inverse uses the local transform with its origin replaced by origin, so flex targets go
  // out through the current placement and return relative to that origin.
  const KtCoordSystem& l = localTransform;
  KtCoordSystem placed = l;
  placed.setOrigin(origin);
  KtCoordSystem li;
  KtCoordSystem::rigidInverse(li, placed);
  for (KagBody_EffectVertex& ev : effectVertices) {
    KtPoint p1 = ev.basePosition;
    // Every effect vertex restarts from its base position scaled by f1 along r1, so repeated calls
    // do not compound.
    scaleAlong(p1, r1, f1);
    KagVertex* v = ev.vertex;
    v->x = p1.x;
    v->y = p1.y;
    v->z = p1.z;
    for (Kag_VertexEffect* e : v->effects) {
      if (e->kind == Ka_VertexEffect::kFlex) {
        float w = static_cast<KagVertexFlexEffect*>(e)->weight;
        KtPoint q = ev.basePosition;
        q.transformBy(l);
        scaleAlong(q, r2, f2);
        q.transformBy(li);
        // Each flex effect adds its weight times the offset between the two scalings. For example,
        // weight 0.25 and an x offset of 4 moves x by 1.
        v->x += w * (q.x - p1.x);
        v->y += w * (q.y - p1.y);
        v->z += w * (q.z - p1.z);
      } else if (e->kind == Ka_VertexEffect::kFlex2) {
        // A Flex2 effect only prints a message to stderr and leaves the vertex as it stands.
        std::fputs("Flex2 scaling not implemented!\n", stderr);
      }
    }
  }
  boundsValid = 0;
}

void KagBody::removeChildrenWithId(int id) {
  noteTreeChange();
  int kept = 0;
  // Kept children are compacted in order, and every child matching id is detached, not just the
  // first.
  for (int i = 0; i < children.count(); ++i) {
    KagBody* c = children[i];
    if (c->id() != id) {
      children[kept++] = c;
      continue;
    }
    // A detached child loses its parent pointer, has its rest world transforms recomputed without
    // a parent and gets parent id -1.
    c->setParent(nullptr);
    c->updateRestWorldTransforms();
    c->setParentId(-1);
  }
  children.resize(kept);
}

void KagBody::printBounds(std::ostream& out) {
  if (!boundsValid) computeBodyBounds();
  // A null name prints as empty; the six bound values follow in three pairs.
  out << (name().chars() ? name().chars() : "") << " (" << id() << "): " << bounds[0] << " " << bounds[1] << ", " << bounds[2] << " "
      << bounds[3] << ", " << bounds[4] << " " << bounds[5] << "\n";
}

void KagBodyPathFromRoot(KtDArray<KagBody*>& path, KagBody* body) {
  path.resize(0);
  if (!body) return;
  std::vector<KagBody*> up{body};
  // A detached body's path starts at its topmost ancestor.
  while (up.back()->id() != 0 && up.back()->parent()) up.push_back(up.back()->parent());
  for (auto it = up.rbegin(); it != up.rend(); ++it) path.append(*it);
}

void KagCommonAncestor(KagBody*& out, KagBody* a, KagBody* b) {
  out = nullptr;
  KtDArray<KagBody*> pa, pb;
  KagBodyPathFromRoot(pa, a);
  KagBodyPathFromRoot(pb, b);
  // The last shared prefix entry is the deepest common ancestor. Different roots or a null input
  // leave out null; a and b are passed by value, so out may alias a.
  for (int i = 0; i < pa.count() && i < pb.count() && pa[i] == pb[i]; ++i) out = pa[i];
}

void KagCommonAncestorOfBodies(KagBody*& out, const KtDArray<KagBody*>& bodies) {
  out = bodies.isEmpty() ? nullptr : bodies[0];
  // Folds over the list and stops as soon as no ancestor is shared; an empty list gives null.
  for (int i = 1; i < bodies.count() && out; ++i) KagCommonAncestor(out, out, bodies[i]);
}
