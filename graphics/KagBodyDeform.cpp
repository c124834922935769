// Vertex deformation and normals of a graphic body. Every deformation starts
// again from the effect-vertex records, so evaluating frame after frame never
// accumulates.
#include <cmath>

#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_BodyElement.h"
#include "graphics/Kag_VertexEffect.h"

namespace {

KtPoint add(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
KtPoint sub(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
KtPoint mul(const KtPoint& a, float k) { return KtPoint(a.x * k, a.y * k, a.z * k); }

// v expressed in the axes of m: (row 0 · v, row 1 · v, row 2 · v).
KtPoint inAxes(const KtCoordSystem& m, const KtPoint& v) {
  // Uses only the rotation entries 0–2, 4–6 and 8–10. The origin is handled by intoFrame.
  return KtPoint(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
                 m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z);
}

// p relative to m's origin, expressed in m's axes.
KtPoint intoFrame(const KtCoordSystem& m, const KtPoint& p) { return inAxes(m, sub(p, m.origin())); }

// v × the rotation part of m (a row vector).
KtPoint rotated(const KtPoint& v, const KtCoordSystem& m) {
  // Weights the rows by v's components, which is the transpose of inAxes. For an orthonormal
  // rotation, rotated(inAxes(m, v), m) gives back v.
  return KtPoint(v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
                 v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]);
}

void moveBy(KagVertex& v, const KtPoint& d) {
  v.x += d.x;
  v.y += d.y;
  v.z += d.z;
}

// These three kinds move a vertex every frame. Only they set hasFrameEffects.
bool hasFrameEffect(const KagVertex& v) {
  for (const Kag_VertexEffect* e : v.effects)
    if (e->kind == Ka_VertexEffect::kFlex || e->kind == Ka_VertexEffect::kFlex2 || e->kind == Ka_VertexEffect::kBlend)
      return true;
  return false;
}

}  // namespace

// Counts first so effectVertices is sized once. Then each vertex with effects is recorded with its
// current position and normal, the base every deformation restarts from. Calling this on a
// deformed body makes the deformed pose the base.
void KagBody::buildEffectVertices() {
  hasFrameEffects = 0;
  int n = 0;
  for (const KagVertex* v : vertices)
    if (v->hasEffects()) ++n;
  effectVertices.resize(n);
  int at = 0;
  for (KagVertex* v : vertices) {
    if (!v->hasEffects()) continue;
    KagBody_EffectVertex& record = effectVertices[at++];
    record.basePosition = *v;
    record.baseNormal = v->normal;
    record.vertex = v;
    if (hasFrameEffect(*v)) hasFrameEffects = 1;
  }
}

// Restores the old base first, so the new records capture undeformed positions and normals.
void KagBody::rebuildEffectVertices() {
  resetAllVertices();
  buildEffectVertices();
}

// Makes the current pose the new base for every record.
void KagBody::storeBaseVertices() {
  for (KagBody_EffectVertex& record : effectVertices) {
    record.basePosition = *record.vertex;
    record.baseNormal = record.vertex->normal;
  }
}

// Restores records first through first + count − 1. The range is not checked, so callers must pass
// one inside effectVertices.
void KagBody::resetVertices(int first, int count) {
  for (int i = first; i < first + count; ++i) {
    KagBody_EffectVertex& record = effectVertices[i];
    static_cast<KtPoint&>(*record.vertex) = record.basePosition;
    record.vertex->setNormal(record.baseNormal);
  }
}

void KagBody::resetAllVertices() { resetVertices(0, effectVertices.count()); }

// Each blend moves the vertex by offset × slider value, and several blends add up. Example: offset
// (0, 2, 0) with slider value 0.5 moves the vertex 1 along y.
void KagBody::applyBlendEffects(int first, int count) {
  for (int i = first; i < first + count; ++i) {
    KagVertex& v = *effectVertices[i].vertex;
    for (const Kag_VertexEffect* e : v.effects) {
      if (e->kind != Ka_VertexEffect::kBlend) continue;
      const auto* blend = static_cast<const KagVertexBlendEffect*>(e);
      const KagSliderGroup* group = blend->sliderGroup;
      // An effect without a slider has nothing to follow.
      if (!group || blend->sliderIndex < 0 || blend->sliderIndex >= group->sliders.count()) continue;
      moveBy(v, mul(blend->offset, group->sliders[blend->sliderIndex].value));
      boundsValid = 0;
    }
  }
}

// Moves the vertex by weight × (base position in frame m − base position). Weight 1 gives the full
// change and 0.5 gives half. The normal is blended the same way from the base normal, so several
// flex effects add their differences.
void KagBody::applyFlexEffects(const KtCoordSystem& m, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    const KagBody_EffectVertex& record = effectVertices[i];
    KagVertex& v = *record.vertex;
    for (const Kag_VertexEffect* e : v.effects) {
      if (e->kind != Ka_VertexEffect::kFlex) continue;
      float k = static_cast<const KagVertexFlexEffect*>(e)->weight;
      const KtPoint& b = record.basePosition;
      const KtPoint& n = record.baseNormal;
      moveBy(v, mul(sub(intoFrame(m, b), b), k));
      v.setNormal(add(v.normal, mul(sub(inAxes(m, n), n), k)));
      boundsValid = 0;
    }
  }
}

// Carries the base position from this body's rest pose into the other body's rest frame, moves it
// with that body's current world matrix, and brings it back into this body's current frame. The
// weighted difference from the base is added. The normal follows the same chain, using rotations
// only.
void KagBody::applyFlex2Effects(int first, int count) {
  for (int i = first; i < first + count; ++i) {
    const KagBody_EffectVertex& record = effectVertices[i];
    KagVertex& v = *record.vertex;
    for (const Kag_VertexEffect* e : v.effects) {
      if (e->kind != Ka_VertexEffect::kFlex2) continue;
      const auto* flex2 = static_cast<const KagVertexFlex2Effect*>(e);
      // A body outside the model's table has no motion to follow.
      const KagBody* other = model ? model->body(flex2->bodyId) : nullptr;
      if (!other) continue;
      float k = flex2->weight;
      const KtPoint& b = record.basePosition;
      const KtPoint& n = record.baseNormal;
      KtPoint p = b;
      p.transformBy(restWorldTransform);
      p = intoFrame(other->restWorldTransform, p);
      p.transformBy(other->worldMatrix);
      p = intoFrame(worldMatrix, p);
      moveBy(v, mul(sub(p, b), k));
      KtPoint m = rotated(n, restWorldTransform);
      m = inAxes(other->restWorldTransform, m);
      m = rotated(m, other->worldMatrix);
      m = inAxes(worldMatrix, m);
      v.setNormal(add(v.normal, mul(sub(m, n), k)));
      boundsValid = 0;
    }
  }
}

// Order: reset, blends, flex (only when pre is given), then flex2. Without the reset, effects
// would stack frame after frame. A frozen body keeps its current shape.
void KagBody::deformVertices(int first, int count, const KtCoordSystem* pre) {
  if (freeze) return;
  resetVertices(first, count);
  applyBlendEffects(first, count);
  if (pre) applyFlexEffects(*pre, first, count);
  applyFlex2Effects(first, count);
}

void KagBody::deformAllVertices(const KtCoordSystem* pre) { deformVertices(0, effectVertices.count(), pre); }

// ---- normals ----

void KagBody::computeNormals() {
  // A body without vertices has nothing to shade.
  if (vertices.isEmpty()) return;
  computeElementNormals();
  computeVertexNormals();
}

void KagBody::computeElementNormals() {
  for (int i = 0; i < elementCount; ++i) {
    Kag_BodyElement* e = elements[i];
    if (!e) continue;
    switch (e->kind) {
      case Kag_BodyElement::kTMesh:
      case Kag_BodyElement::kTexturedTMesh:
        static_cast<KagTMesh*>(e)->computeFaceNormals();
        break;
      // Kinds 1, 2 and 3 and bones get no element normal. Any other kind gets one only if it is a
      // KagPolygon.
      case 1:
      case 2:
      case 3:
      case Kag_BodyElement::kBone:
        break;
      default:
        if (auto* p = dynamic_cast<KagPolygon*>(e)) p->computeNormal();
    }
  }
}

void KagBody::computeVertexNormals() {
  accumulateVertexNormals();
  normalizeVertexNormals();
  // Once set, later accumulations clear the normals before summing.
  normalsValid = 1;
}

void KagBody::accumulateVertexNormals() {
  // Normals are cleared only when already valid. Otherwise the sum adds onto their current values.
  if (normalsValid)
    for (KagVertex* v : vertices) v->setNormal(KtPoint());
  auto addTo = [](KagVertex* v, const KtPoint& n) { v->normal = add(v->normal, n); };
  for (int i = 0; i < elementCount; ++i) {
    Kag_BodyElement* e = elements[i];
    if (!e) continue;
    switch (e->kind) {
      case Kag_BodyElement::kTMesh:
      case Kag_BodyElement::kTexturedTMesh: {
        const auto* strip = static_cast<const KagTMesh*>(e);
        int k = strip->vertices.count();
        // Skips strips with fewer than three vertices or fewer face normals than vertices. Each
        // triangle's normal is stored at the index of its last vertex.
        if (k < 3 || strip->faceNormals.count() < k) break;
        // slot holds the two earlier vertices of the current triangle. The new vertex replaces the
        // slot that replace names, and replace alternates each step. A swap flag flips it once
        // more. Example without flags: (v0, v1, v2), (v2, v1, v3), (v2, v3, v4).
        KagVertex* slot[2] = {strip->vertices[0], strip->vertices[1]};
        int replace = 0;
        for (int t = 0; t + 2 < k; ++t) {
          if (t + 2 < strip->swapFlags.count() && strip->swapFlags[t + 2]) replace ^= 1;
          KagVertex* third = strip->vertices[t + 2];
          const KtPoint& n = strip->faceNormals[t + 2];
          addTo(slot[0], n);
          addTo(slot[1], n);
          addTo(third, n);
          slot[replace] = third;
          replace ^= 1;
        }
        break;
      }
      // Kinds 2 and 3 and bones add nothing. Kind 1 falls through to the polygon cast.
      case 2:
      case 3:
      case Kag_BodyElement::kBone:
        break;
      default:
        if (const auto* p = dynamic_cast<const KagPolygon*>(e))
          for (KagVertex* v : p->vertices) addTo(v, p->faceNormal);
    }
  }
}

// A zero-length sum, as on an unused vertex, gives the zero vector instead of a division by zero.
void KagBody::normalizeVertexNormals() {
  for (KagVertex* v : vertices) {
    float length = KtLength(v->normal);
    const KtPoint& n = v->normal;
    v->setNormal(length > 0.0f ? KtPoint(n.x / length, n.y / length, n.z / length) : KtPoint());
  }
}
