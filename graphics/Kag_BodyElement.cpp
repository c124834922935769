#include "graphics/Kag_BodyElement.h"

#include "graphics/KagMaterial.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "math/KtPolygon.h"

bool Kag_BodyElement::isValid() const { return stamp == kStamp && (!material || material->isValid()); }

KagVertex* const* Kag_BodyElement::vertices(int& count) const {
  if (kind == kPolygon || kind == kTexturedPolygon) {
    const auto* p = static_cast<const KagPolygon*>(this);
    count = p->count;
    return p->vertices.data();
  }
  if (kind == kTMesh || kind == kTexturedTMesh) {
    const auto* s = static_cast<const KagTMesh*>(this);
    count = s->count;
    return s->vertices.data();
  }
  return nullptr;
}

namespace {

float coord(const KagVertex* v, int axis) { return axis == 0 ? v->x : (axis == 1 ? v->y : v->z); }

}  // namespace

float Kag_BodyElement::vertexMin(KagVertex* const* v, int n, int axis) {
  float m = KtLargestFloat;
  for (int i = 0; i < n; ++i)
    if (coord(v[i], axis) < m) m = coord(v[i], axis);
  return m;
}

float Kag_BodyElement::vertexMax(KagVertex* const* v, int n, int axis) {
  float m = -KtLargestFloat;
  for (int i = 0; i < n; ++i)
    if (coord(v[i], axis) > m) m = coord(v[i], axis);
  return m;
}

bool Kag_BodyElement::anyHasEffects(KagVertex* const* v, int n) {
  for (int i = 0; i < n; ++i)
    if (v[i]->hasEffects()) return true;
  return false;
}
