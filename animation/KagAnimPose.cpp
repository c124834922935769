// Body poses and matrices of an animation at a frame, posing and deforming
// the model, slider values and the animation's own transform.
#include <cfloat>

#include "animation/KagAnim.h"
#include "animation/KagBodyTriangleIterator.h"
#include "animation/KagBodyWorld.h"
#include "animation/KtCoordSystemParts.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "graphics/KgGL.h"
#include "math/KtPolygon.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaUnlockedMapping.h"

// The transforms are applied in list order, since each one composes onto cs. A missing map or
// frame leaves cs untouched.
void KagAnim::applyBodyMap(KtCoordSystem& cs, const KaFrame* frame, const KaWritableBodyMapWrapper& entry) {
  const KaUnlockedBodyMap* map = entry.bodyMap();
  if (!map || !frame) return;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next())
    c.item()->apply(frame->values(), cs);
}

void KagAnim::bodyMapMatrix(KtCoordSystem& out, const KaFrame* frame, const KaWritableBodyMapWrapper& entry) {
  out = KtCoordSystem::identity;
  applyBodyMap(out, frame, entry);
}

// A null mapping gives a wrapper with no body map, so the result stays identity.
void KagAnim::bodyMotionMatrix(KtCoordSystem& out, const KaFrame* frame, const KaUnlockedMapping* map,
                               const KagBody& body) {
  KaUnlockedBodyMap* bodyMap = map ? map->bodyMap(body.id()) : nullptr;
  bodyMapMatrix(out, frame, KaWritableBodyMapWrapper(bodyMap, map ? map->lockedSysVars() : nullptr));
}

void KagAnim::multBodyMapMatrix(const KaFrame* frame, const KaWritableBodyMapWrapper& entry) {
  KtCoordSystem m;
  bodyMapMatrix(m, frame, entry);
  KgMultMatrixf(m.m);
}

void KagAnim::bodyMapTranslation(float out[3], const KaFrame* frame, const KaWritableBodyMapWrapper& entry) {
  out[0] = out[1] = out[2] = 0.0f;
  if (!frame) return;
  KaBodyMapTranslation(out, frame->values(), KaReadOnlyBodyMapWrapper(entry.bodyMap()));
}

// Reads the cached bodyMaps entry indexed by body id. Returns false, leaving out untouched, when
// the mapping, motion or frame is missing, the id is out of range, or the entry has no body map.
bool KagAnim::bodyMatrix(KtCoordSystem& out, const KagBody& body, const KaFrame* f) const {
  if (!mapping || !motion || !f) return false;
  int id = body.id();
  if (id < 0 || id >= bodyMaps.count() || !bodyMaps[id].bodyMap()) return false;
  bodyMapMatrix(out, f, bodyMaps[id]);
  return true;
}

KtCoordSystem& KagAnim::bodyWorldMatrixAt(KtCoordSystem& out, const KaFrame* frame, const KaUnlockedMapping* map,
                                          const KagBody& body) {
  KtCoordSystem m;
  KtCoordSystem step;
  // Works from the body up toward the root and stops before id 0. Each level scales by the body's
  // factor, then multiplies by its motion matrix and by its own matrix.
  for (const KagBody* b = &body; b && b->id() != 0; b = b->parent()) {
    float s = b->factor();
    m.scaleColumns(s, s, s);
    bodyMotionMatrix(step, frame, map, *b);
    m *= step;
    // getMatrix writes into step, which is free to reuse once the motion matrix has been
    // multiplied in.
    m *= b->getMatrix(step);
  }
  // The last element is forced to 1 after the scaling and products.
  m.m[15] = 1.0f;
  return out = m;
}

KtPoint& KagAnim::bodyToWorldAt(KtPoint& out, const KaFrame* frame, const KaUnlockedMapping* map,
                                const KagBody& body, const KtPoint& p) {
  KtCoordSystem m;
  KtCoordSystem::transformPoint(out, p, bodyWorldMatrixAt(m, frame, map, body));
  return out;
}

KtPoint& KagAnim::worldToBodyAt(KtPoint& out, const KaFrame* frame, const KaUnlockedMapping* map,
                                const KagBody& body, const KtPoint& p) {
  KtCoordSystem m;
  bodyWorldMatrixAt(m, frame, map, body);
  // The inverse of the same world matrix maps world points back into the body.
  m.scaledInverse();
  KtCoordSystem::transformPoint(out, p, m);
  return out;
}

KtCoordSystem& KagAnim::bodyWorldMatrix(KtCoordSystem& out, const KagBody& body) const {
  // With motion, uses the current frame record. Otherwise uses the static world matrix from
  // KagBodyWorldMatrix.
  if (motion) return bodyWorldMatrixAt(out, currentFrameRecord(false), mapping, body);
  return KagBodyWorldMatrix(out, body);
}

KtCoordSystem& KagAnim::bodyWorldMatrixById(KtCoordSystem& out, int id) const {
  // A missing model, an out-of-range id or a null body gives identity instead of failing.
  if (!model || id < 0 || id >= model->bodies().count() || !model->bodies()[id]) return out = KtCoordSystem::identity;
  return bodyWorldMatrix(out, *model->bodies()[id]);
}

KtCoordSystem& KagAnim::bodyWorldMatrixAtFrame(KtCoordSystem& out, const KagBody& body, int f) const {
  if (motion) return bodyWorldMatrixAt(out, frameRecord(f), mapping, body);
  return KagBodyWorldMatrix(out, body);
}

KtPoint& KagAnim::bodyToWorldAtFrame(KtPoint& out, const KagBody& body, const KtPoint& p, int f) const {
  KtCoordSystem m;
  KtCoordSystem::transformPoint(out, p, bodyWorldMatrixAtFrame(m, body, f));
  return out;
}

KtPoint& KagAnim::worldToBody(KtPoint& out, const KagBody& body, const KtPoint& p) const {
  KtCoordSystem m;
  bodyWorldMatrix(m, body);
  m.scaledInverse();
  KtCoordSystem::transformPoint(out, p, m);
  return out;
}

KtPoint& KagAnim::bodyOriginInWorld(KtPoint& out, const KagBody& body) const {
  KtCoordSystem m;
  KtCoordSystem::transformPoint(out, KtPoint(0, 0, 0), bodyWorldMatrix(m, body));
  return out;
}

KtPoint& KagAnim::bodyCentreInWorld(KtPoint& out, KagBody& body) const {
  KtCoordSystem m;
  KtCoordSystem::transformPoint(out, KagBodyBoundsCentre(body), bodyWorldMatrix(m, body));
  return out;
}

KtCoordSystem& KagAnim::attachmentMatrix(KtCoordSystem& out) const {
  out = KtCoordSystem::identity;
  // Identity unless the animation hangs from a body of a parent animation. In that case the result
  // equals that body's world matrix in the parent, since the product starts from identity.
  if (parentBody && parentAnim) {
    KtCoordSystem body;
    parentAnim->bodyWorldMatrixById(body, parentBody->id());
    KtCoordSystem::multiply(out, KtCoordSystem::identity, body);
  }
  return out;
}

KtCoordSystem& KagAnim::placementMatrix(KtCoordSystem& out) const {
  KtCoordSystem attachment;
  out = matrix;
  out *= attachmentMatrix(attachment);
  return out;
}

KtCoordSystem& KagAnim::matrixToAncestor(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* descendant) {
  out = KtCoordSystem::identity;
  KtCoordSystem placement;
  // Multiplies the placement matrices from the descendant upward until it reaches the ancestor. A
  // null or unrelated ancestor makes the walk run to the outermost animation.
  for (const KagAnim* a = descendant; a && a != ancestor; a = a->parentAnim) out *= a->placementMatrix(placement);
  return out;
}

KtPoint& KagAnim::localToAncestor(const KagAnim* ancestor, KtPoint& out, const KagAnim* descendant,
                                  const KtPoint& p) {
  KtCoordSystem m;
  KtCoordSystem::transformPoint(out, p, matrixToAncestor(ancestor, m, descendant));
  return out;
}

KtPoint& KagAnim::ancestorToLocal(const KagAnim* ancestor, KtPoint& out, const KagAnim* descendant,
                                  const KtPoint& p) {
  KtCoordSystem m;
  matrixToAncestor(ancestor, m, descendant);
  m.scaledInverse();
  KtCoordSystem::transformPoint(out, p, m);
  return out;
}

void KagAnim::poseBodyTree(KagBody* body, const KaFrame* f) {
  // Parents before children, without recursion: a chain may be very deep.
  KagVisitSubtree(body, [&](KagBody* b) {
    KtCoordSystem pre;
    // A body without a usable motion matrix is posed with identity, so every body in the subtree
    // still gets its world matrix computed.
    if (!f || !bodyMatrix(pre, *b, f)) pre = KtCoordSystem::identity;
    b->computeWorldMatrix(pre);
    return true;
  });
}

void KagAnim::poseModel(const KaFrame* f) {
  if (!model) return;
  // The order is fixed: pose the tree, set the slider values, then deform each body with its
  // motion matrix, or with null when it has none.
  if (model->bodies().count() > 0) poseBodyTree(model->bodies()[0], f);
  applySliderValues(f);
  KtCoordSystem pre;
  for (KagBody* body : model->bodies()) {
    if (!body) continue;
    body->deformAllVertices(bodyMatrix(pre, *body, f) ? &pre : nullptr);
  }
}

void KagAnim::deformBodyVertices(KagBody* body, const KaFrame* f, int first, int count) {
  if (!body) return;
  // The whole model and the sliders are reposed even when only a small range is deformed.
  if (model && model->bodies().count() > 0) poseBodyTree(model->bodies()[0], f);
  applySliderValues(f);
  int n = body->effectVertices.count();
  if (first < 0 || count <= 0 || first >= n) return;
  // The range is clipped to the vertex count: first 8 with count 5 on 10 vertices deforms vertices
  // 8 and 9.
  if (count > n - first) count = n - first;
  KtCoordSystem pre;
  body->deformVertices(first, count, bodyMatrix(pre, *body, f) ? &pre : nullptr);
}

void KagAnim::deformBodyVertices(KagBody* body, const KaFrame* f) {
  if (body) deformBodyVertices(body, f, 0, body->effectVertices.count());
}

KtPoint& KagAnim::deformedVertexPosition(KtPoint& out, KagBody* body, const KaFrame* f, int i) {
  // An invalid index returns out unchanged. Otherwise only that one vertex is deformed before its
  // position is read.
  if (!body || i < 0 || i >= body->effectVertices.count()) return out;
  deformBodyVertices(body, f, i, 1);
  const KagVertex* v = body->effectVertices[i].vertex;
  if (v) out = KtPoint(v->x, v->y, v->z);
  return out;
}

KtPoint& KagAnim::pointOnTriangle(KtPoint& out, KagBody* body, const KaFrame* f, KagVertex* const triangle[3],
                                  const float w[3]) {
  // With a frame, the weights act on the corners as deformed at that frame. Without one, the
  // current positions are used.
  if (f) deformBodyVertices(body, f);
  out = KtPoint(0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    out.x += w[i] * triangle[i]->x;
    out.y += w[i] * triangle[i]->y;
    out.z += w[i] * triangle[i]->z;
  }
  return out;
}

void KagAnim::nearestSurfaceWeights(KagVertex* triangle[3], float weights[3], float& distance, const KtPoint& p,
                                    KagBody* body, const KaFrame* f) {
  if (f) deformBodyVertices(body, f);
  KtPoint q;
  KagNearestSurfacePoint(q, body, p, &distance, triangle);
  // distance is written by KagNearestSurfacePoint. When any triangle corner is left null, the
  // weights are not written.
  if (!triangle[0] || !triangle[1] || !triangle[2]) return;
  KtPoint corners[3];
  for (int i = 0; i < 3; ++i) corners[i] = KtPoint(triangle[i]->x, triangle[i]->y, triangle[i]->z);
  KtBarycentric(weights, q, corners);
}

KagVertex* KagAnim::nearestVertex(const KtPoint& p, KagBody* body, const KaFrame* f) {
  if (!body || body->vertices.isEmpty()) return nullptr;
  deformBodyVertices(body, f);
  KagVertex* best = nullptr;
  float bestDistance = FLT_MAX;
  for (KagVertex* v : body->vertices) {
    float dx = v->x - p.x, dy = v->y - p.y, dz = v->z - p.z;
    // Squared distances keep the same order as true distances without a square root. Ties keep the
    // earlier vertex.
    float d = dx * dx + dy * dy + dz * dz;
    if (d < bestDistance) {
      bestDistance = d;
      best = v;
    }
  }
  return best;
}

// Each mapped slider takes the frame value of its system variable, numbered from 1, so sysVarId 3
// reads values()[2]. With no frame, every mapped slider is set to 0, and slider indices outside
// the group are ignored.
void KagAnim::applySliderValues(const KaFrame* f) {
  for (KagSliderGroupMap& map : sliderGroupMaps) {
    if (!map.group) continue;
    for (const KagSliderMap& pair : map.sliders) {
      float v = 0.0f;
      if (f) {
        // Variable numbers outside the frame are skipped.
        if (pair.sysVarId < 1 || pair.sysVarId > f->numValues()) continue;
        v = f->values()[pair.sysVarId - 1].value;
      }
      if (pair.sliderIndex >= 0 && pair.sliderIndex < map.group->sliders.count())
        map.group->sliders[pair.sliderIndex].value = v;
    }
  }
}

// Without motion, the sliders are reset to 0.
void KagAnim::applyCurrentSliderValues() { applySliderValues(motion ? currentFrameRecord(false) : nullptr); }

void KagAnim::setMatrixFromParts(const KtPoint& origin, const KtRotMatrix& rotation, const KtPoint& scales) {
  KtComposeCoordSystem(matrix, origin, rotation, scales);
}

void KagAnim::setMatrixFromEuler(const KtPoint& origin, const KtPoint& angles, const KtPoint& scales) {
  KtComposeCoordSystemEuler(matrix, origin, angles, scales);
}

// Splits the animation's matrix into origin, Euler angles and scales, the same parts that
// setMatrixFromEuler takes.
void KagAnim::decomposeMatrix(KtPoint& origin, KtPoint& angles, KtPoint& scales) const {
  KtDecomposeCoordSystem(origin, angles, scales, matrix);
}
