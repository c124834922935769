/*
 * Implements the queries shared by every body element. vertices() picks the vertex pointer array
 * by kind through a static cast to the polygon or strip class, and the extent and deformability
 * queries walk that array. Kinds without such an array get null, so those loops run zero times and
 * the mins and maxes keep their seeds. The texture-pair helpers serve the textured subclasses.
 */
#include "graphics/Kag_BodyElement.h"

#include <utility>

#include "graphics/KagMaterial.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "math/KtPolygon.h"

bool Kag_BodyElement::isValid() const { return stamp == kStamp && (!material || material->isValid()); }

KagVertex* const* Kag_BodyElement::vertices(int& count) const {
  // The static cast holds only while kind names the object's real class; both polygon kinds are
  // read through the KagPolygon layout.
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

float Kag_BodyElement::vertexMin(int axis) const {
  // n starts at 0 because vertices() leaves count untouched for kinds without vertices.
  int n = 0;
  KagVertex* const* v = vertices(n);
  float m = KtLargestFloat;
  for (int i = 0; i < n && v; ++i)
    if (coord(v[i], axis) < m) m = coord(v[i], axis);
  return m;
}

float Kag_BodyElement::vertexMax(int axis) const {
  int n = 0;
  KagVertex* const* v = vertices(n);
  float m = -KtLargestFloat;
  for (int i = 0; i < n && v; ++i)
    if (coord(v[i], axis) > m) m = coord(v[i], axis);
  return m;
}

bool Kag_BodyElement::isDeformable() const {
  int n = 0;
  KagVertex* const* v = vertices(n);
  for (int i = 0; i < n && v; ++i)
    if (v[i]->hasEffects()) return true;
  return false;
}

void Kag_BodyElement::copyPairs(KtDArray<KaTextureCoords>& pairs, int count, const KtArray<KaTextureCoords>& source) {
  pairs.clear();
  pairs.resize(count);
  // Example: count 4 with a source of 2 pairs fills slots 0 and 1; slots 2 and 3 stay as resize
  // made them.
  for (int i = 0; i < count && i < source.count(); ++i) {
    pairs[i].s = source[i].s;
    pairs[i].t = source[i].t;
  }
}

void Kag_BodyElement::reversePairs(KtDArray<KaTextureCoords>& pairs, int count) {
  // Example: count 5 with 3 pairs held gives n = 3, so only slots 0 and 2 swap and the middle
  // stays.
  int n = pairs.count() < count ? pairs.count() : count;
  for (int i = 0; i < n / 2; ++i) std::swap(pairs[i], pairs[n - 1 - i]);
}
