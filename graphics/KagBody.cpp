// The body itself: lifetime, validity, the tree view, hierarchy, transforms
// and bounds. Deformation is in KagBodyDeform.cpp, elements, bones and
// vertices in KagBodyElements.cpp.
#include "graphics/KagBody.h"

#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "graphics/KagModel.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagShadow.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_BodyElement.h"
#include "graphics/Kag_BodyRenderElement.h"
#include "model/KaBodyObj.h"
#include "model/KaScaling.h"

uint64_t KagBody::treeChanges_ = 0;

// The vertex set is ordered by KagCompareVertexPosition.
KagBody::KagBody() : Kag_ModelComponent(kBody), vertexSet(KagCompareVertexPosition) { noteTreeChange(); }

KagBody::~KagBody() {
  clear();
  // The stamp is zeroed after clear, so that isValid rejects this body from then on.
  stamp = 0;
  noteTreeChange();
}

// When no parent pointer is set, the stored parent number is used instead.
int KagBody::parentId() const { return parent_ ? parent_->id() : parentId_; }

// Sets the child's parent pointer and its stored id together, so parentId gives the same answer
// either way.
void KagBody::addChild(KagBody* child) {
  noteTreeChange();
  children.append(child);
  child->parent_ = this;
  child->parentId_ = id_;
}

namespace {

// Deletes a vertex of the set unless the vertex array (the argument) holds it.
void deleteUnlessKept(void* data, void* kept) {
  auto* vertex = static_cast<KagVertex*>(data);
  // Vertices that are also in the vertex array are deleted later by vertices.deleteAll, and
  // deleting them here as well would free them twice.
  if (!static_cast<std::unordered_set<KagVertex*>*>(kept)->count(vertex)) delete vertex;
}

}  // namespace

void KagBody::emptyVertexSet() {
  if (!vertexSet.root()) return;
  // Built before vertices.deleteAll runs, so that each node can be checked quickly against the
  // array.
  std::unordered_set<KagVertex*> kept(vertices.begin(), vertices.end());
  KagTreeVisitContext context{deleteUnlessKept, &kept};
  vertexSet.destroyNodes(vertexSet.root(), KagForwardTreeVisit, &context);
}

void KagBody::clear() {
  noteTreeChange();
  children.clear();
  for (int i = 0; i < elementCount; ++i) delete elements[i];
  elements.clear();
  elementCount = 0;
  translucentElements.clear();
  opaqueElements.clear();
  // Vertices still pooled in the set belong to no element any more.
  emptyVertexSet();
  // Must follow emptyVertexSet, whose kept set is built from this array.
  vertices.deleteAll();
  buildEffectVertices();
  // With no elements left, the bounds come from the bones or default to −1 .. 1 on each axis.
  computeBodyBounds();
  deleteShadowData();
  localTransform = KtCoordSystem();
  factor_ = 1.0f;
  baseTransform = KtCoordSystem(0.0f);
  parent_ = nullptr;
  parentId_ = 0;
  name_ = KtStr();
  hidden = 0;
  pickable = 1;
  selectionBox = 0;
  axesMode = 0;
  normalsValid = 0;
  freeVertexArrays();
}

void KagBody::deleteShadowData() {
  delete shadowData;
  shadowData = nullptr;
}

bool KagBody::isValid() const {
  return KagVisitSubtree(this, [](const KagBody* b) {
    // The first body that fails the stamp, element or vertex checks, or that has a null child,
    // makes the callback return false.
    if (b->stamp != kStamp || !b->elementsValid() || !b->verticesValid()) return false;
    for (const KagBody* c : b->children)
      if (!c) return false;
    return true;
  });
}

bool KagBody::elementsValid() const {
  for (int i = 0; i < elementCount; ++i) {
    const Kag_BodyElement* e = elements[i];
    // Every element needs a pointer, its own validity and a material.
    if (!e || !e->isValid() || !e->material) return false;
    // Only the polygon kinds have vertex and texture coordinate checks beyond this.
    if (e->kind != Kag_BodyElement::kPolygon && e->kind != Kag_BodyElement::kTexturedPolygon) continue;
    const auto* p = static_cast<const KagPolygon*>(e);
    for (int v = 0; v < p->vertices.count(); ++v)
      if (!p->vertices[v] || p->vertices[v]->stamp != KagVertex::kStamp) return false;
    if (e->kind == Kag_BodyElement::kTexturedPolygon)
      for (const KaTextureCoords& tc : static_cast<const KagTexturedPolygon*>(e)->texCoords)
        if (tc.tag != KaTextureCoords::kTag) return false;
  }
  return true;
}

bool KagBody::verticesValid() const {
  for (const KagVertex* v : vertices)
    if (!v->effectsValid()) return false;
  return true;
}

bool KagBody::hasChildWithId(int id) const {
  // Checks direct children only.
  for (const KagBody* c : children)
    if (c->id() == id) return true;
  return false;
}

void KagBody::toBodyObject(KaBodyObj& out) const { KaGenericBody::copyInto(*this, out); }

void KagBody::localRotation(KtRotMatrix& out) const { localTransform.getRotation(out); }

// ---- hierarchy ----

KagBody* KagBody::findBody(int id) {
  KagBody* found = nullptr;
  KagVisitSubtree(this, [&](KagBody* b) {
    if (b->id() == id) found = b;
    // Returning !found stops the walk at the first match, and this body itself is tested too.
    return !found;
  });
  return found;
}

namespace {

bool descends(const KaGenericBody& body, const KaGenericBody& ancestor) {
  // The walk compares ids rather than pointers and stops at a null parent or at a body with id 0,
  // so a body with id 0 never counts as an ancestor.
  for (const KaGenericBody* b = body.parent(); b && b->id() != 0; b = b->parent())
    if (b->id() == ancestor.id()) return true;
  return false;
}

}  // namespace

bool KagBody::isDescendantOf(const KaGenericBody& other) const { return descends(*this, other); }

bool KagBody::isAncestorOf(const KaGenericBody& other) const { return descends(other, *this); }

int KagBody::applyToSubtree(Operation op) {
  int result = 0;
  KagVisitSubtree(this, [&](KagBody* b) {
    // ORs the result of the member function over this body and all its descendants.
    result |= (b->*op)();
    return true;
  });
  return result;
}

int KagBody::applyToDescendants(Operation op) {
  int result = 0;
  // Leaves out this body itself.
  for (KagBody* c : children) result |= c->applyToSubtree(op);
  return result;
}

// ---- transforms ----

void KagBody::updateRestWorldTransforms() {
  // Pre-order: every parent is done before its children.
  KagVisitSubtree(this, [](KagBody* b) {
    if (b->parent_) {
      // The parent's rest world transform is already final here, and its model is passed on so
      // that the whole subtree shares the root's model.
      KtCoordSystem::multiply(b->restWorldTransform, b->localTransform, b->parent_->restWorldTransform);
      b->model = b->parent_->model;
    } else {
      b->restWorldTransform = b->localTransform;
    }
    return true;
  });
}

void KagBody::computeWorldMatrix(const KtCoordSystem& pre) {
  KtCoordSystem m = localTransform;
  // Reads the parent's worldMatrix as it stands, so the parent must be computed first.
  if (parent_) KtCoordSystem::multiply(m, localTransform, parent_->worldMatrix);
  KtCoordSystem::multiply(worldMatrix, pre, m);
}

namespace {

void placeOrigin(KtCoordSystem& m, const KtPoint& o) {
  m.setOrigin(o);
  // Setting m[15] to 1 keeps the matrix homogeneous after the new origin.
  m.m[15] = 1.0f;
}

// p = ((p × Rᵀ) × D⁻¹) × R: the point's scaling along the scaling axes taken back.
void unscalePoint(KtPoint& p, const KtRotMatrix& r, const KtCoordSystem& inverseD) {
  p.rotateByTransposed(r);
  p.transformBy(inverseD);
  p.rotateBy(r);
}

}  // namespace

void KagBody::setOriginFromScaling(const KaBodyScaling& scaling) {
  // restoreSavedOrigin later puts this origin back.
  localTransform.getOrigin(savedOrigin);
  placeOrigin(localTransform, scaling.originToOrigin);
  placeOrigin(baseTransform, scaling.originToOrigin);
  updateRestWorldTransforms();
}

void KagBody::restoreSavedOrigin() {
  placeOrigin(localTransform, savedOrigin);
  placeOrigin(baseTransform, savedOrigin);
}

void KagBody::undoScaling(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies) {
  const KtRotMatrix& r = scaling.rotation;
  KtCoordSystem d;
  d.m[0] = scaling.scaling.x;
  d.m[5] = scaling.scaling.y;
  d.m[10] = scaling.scaling.z;
  KtCoordSystem inverseD;
  KtCoordSystem::inverse(inverseD, d);

  // Only the vertices change here, so the bounds are marked stale and the next bounds query
  // recomputes them.
  for (KagVertex* v : vertices) unscalePoint(*v, r, inverseD);
  boundsValid = 0;

  for (int id : scaling.childIds) {
    // Child ids outside the array, or pointing at no body, are skipped.
    if (id < 0 || id >= bodies.count() || !bodies[id]) continue;
    KagBody* c = bodies[id];
    KtCoordSystem l;
    c->getMatrix(l);
    KtCoordSystem t;
    // t is taken from l before l's origin moves, so each vertex leaves the child frame by the old
    // origin and comes back by the new one.
    KagChildInverse(l, t);
    KtPoint o;
    l.getOrigin(o);
    unscalePoint(o, r, inverseD);
    l.setOrigin(o);
    c->localTransform = l;
    c->baseTransform = l;
    c->updateRestWorldTransforms();
    for (KagVertex* v : c->vertices) {
      v->transformBy(t);
      // The scaling is undone in the scaling frame: rotate by r, apply inverseD, then rotate back.
      v->rotateBy(r);
      v->transformBy(inverseD);
      v->rotateByTransposed(r);
      v->transformBy(l);
    }
    c->boundsValid = 0;
  }
}

void KagChildInverse(const KtCoordSystem& local, KtCoordSystem& out) {
  // The transpose moves the translation into m[3], m[7] and m[11]. From there it is negated into
  // the bottom row and cleared, next to the transposed rotation.
  KtCoordSystem::transposed(out, local);
  for (int k = 0; k < 3; ++k) {
    out.m[12 + k] = -out.m[3 + 4 * k];
    out.m[3 + 4 * k] = 0.0f;
  }
}

void KagGetBodyWorldMatrix(const KaGenericBody& body, KtCoordSystem& out) {
  out = KtCoordSystem();
  // A body with id 0 gets the default matrix.
  if (body.id() == 0) return;
  body.getMatrix(out);
  KtCoordSystem m;
  for (const KaGenericBody* a = body.parent(); a && a->id() != 0; a = a->parent()) {
    float f = a->factor();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) out.m[4 * r + c] *= f;
    out *= a->getMatrix(m);
    out.m[15] = 1.0f;
  }
}

void KagComputeBodyMatrices(KtDArray<KtCoordSystem>& matrices, const KagBody& root) {
  KagVisitSubtree(&root, [&matrices](const KagBody* b) {
    int id = b->id();
    int parent = b->parentId();
    // matrices is indexed by body id. The visit is pre-order, so the parent's entry is already
    // filled in. Entry 0 is never written and serves as the base the caller supplies.
    if (id > 0 && id < matrices.count() && parent >= 0 && parent < matrices.count()) {
      KtCoordSystem local;
      KtCoordSystem::multiply(matrices[id], b->getMatrix(local), matrices[parent]);
    }
    return true;
  });
}

void KagInvertBodyScaling(const KagBody& body, const KaBodyScaling& source, KaBodyScaling& destination) {
  destination.bodyId = source.bodyId;
  destination.weightedBodyId = source.weightedBodyId;
  // Skipped when destination is source, so the child list is not assigned to itself.
  if (&destination != &source) destination.childIds = source.childIds;
  destination.rotation = source.rotation;
  // A zero scale maps to 1 instead of dividing by zero: (2, 0, 0.5) becomes (0.5, 1, 2).
  auto reciprocal = [](float s) { return s == 0.0f ? 1.0f : 1.0f / s; };
  KtPoint s = source.scaling;
  destination.scaling = KtPoint(reciprocal(s.x), reciprocal(s.y), reciprocal(s.z));
  // The origin comes from the body's base transform, not from source.
  body.baseTransform.getOrigin(destination.originToOrigin);
}

// ---- bounds ----

void KagBody::computeBodyBounds() {
  for (int a = 0; a < 3; ++a) {
    // Starting inverted lets the first extent on each axis replace both ends.
    bounds[2 * a] = KtLargestFloat;
    bounds[2 * a + 1] = -KtLargestFloat;
  }
  auto merge = [this](const Kag_BodyElement& e, float margin) {
    float extent[6] = {e.minX(), e.maxX(), e.minY(), e.maxY(), e.minZ(), e.maxZ()};
    for (int a = 0; a < 3; ++a) {
      // The margin is applied only when an extent widens the bounds.
      if (extent[2 * a] < bounds[2 * a]) bounds[2 * a] = extent[2 * a] - margin;
      if (extent[2 * a + 1] > bounds[2 * a + 1]) bounds[2 * a + 1] = extent[2 * a + 1] + margin;
    }
  };
  // Elements take precedence over bones, and bones are padded by kBoneMargin.
  if (elementCount > 0) {
    for (int i = 0; i < elementCount; ++i)
      if (elements[i]) merge(*elements[i], 0.0f);
  } else if (!bones.isEmpty()) {
    for (const KagBone& b : bones) merge(b, kBoneMargin);
  } else {
    for (int a = 0; a < 3; ++a) {
      bounds[2 * a] = -1.0f;
      bounds[2 * a + 1] = 1.0f;
    }
  }
  boundsValid = 1;
}

float KagBody::boundsSize() {
  if (!boundsValid) computeBodyBounds();
  float size = bounds[1] - bounds[0];
  // The largest extent over the three axes: x −1 .. 3, y 0 .. 1 and z 0 .. 2 give 4.
  for (int a = 1; a < 3; ++a) size = std::fmax(size, bounds[2 * a + 1] - bounds[2 * a]);
  return size;
}

float KagBody::boundsReach() {
  if (!boundsValid) computeBodyBounds();
  // The bounds are still at their start value when no element or bone contributed, so the reach is
  // 0.
  if (bounds[0] == KtLargestFloat) return 0.0f;
  float reach = 0.0f;
  for (float b : bounds) reach = std::fmax(reach, std::fabs(b));
  return reach;
}

void KagBody::boundsWithBones(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                              int sides, float width) {
  if (!boundsValid) computeBodyBounds();
  minX = minY = minZ = KtLargestFloat;
  maxX = maxY = maxZ = -KtLargestFloat;
  // With elements, the cached element bounds are returned unchanged.
  if (elementCount > 0) {
    minX = bounds[0];
    maxX = bounds[1];
    minY = bounds[2];
    maxY = bounds[3];
    minZ = bounds[4];
    maxZ = bounds[5];
    return;
  }
  // With no elements and no bones, the extremes stay inverted.
  if (bones.isEmpty()) return;
  for (const KagBone& b : bones) {
    float e[6];
    // A sides value below 3 falls back to each bone's own sides.
    b.outlineBounds(e[0], e[1], e[2], e[3], e[4], e[5], sides >= 3 ? sides : b.sides, width);
    minX = std::fmin(minX, e[0]);
    maxX = std::fmax(maxX, e[1]);
    minY = std::fmin(minY, e[2]);
    maxY = std::fmax(maxY, e[3]);
    minZ = std::fmin(minZ, e[4]);
    maxZ = std::fmax(maxZ, e[5]);
  }
  // The margin is added once, after the union of all bones.
  minX -= kBoneMargin;
  minY -= kBoneMargin;
  minZ -= kBoneMargin;
  maxX += kBoneMargin;
  maxY += kBoneMargin;
  maxZ += kBoneMargin;
}
