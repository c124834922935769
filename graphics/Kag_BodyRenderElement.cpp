/*
 * Builds and draws the render elements. KagVertexKey orders each vertex use in the body's key map,
 * buildIndices turns every strip vertex or polygon corner into that map's index, and the draw
 * calls pass those indices to glDrawElements after applying the material when needed. A strip
 * keeps two parallel index arrays: smooth, keyed by the vertex normal, and flat, keyed by the
 * strip's face normal at the same position. A polygon group keeps one length-prefixed record and
 * one face normal per polygon. buildIndices must run after the map holds every key and before
 * drawing.
 */
#include "graphics/Kag_BodyRenderElement.h"

#include <GL/gl.h>

#include <cstring>

#include "graphics/KagMaterial.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/KgGL.h"

bool KagVertexKey::operator<(const KagVertexKey& b) const {
  if (vertex != b.vertex) return vertex < b.vertex;
  // True when exactly one pair is null, and then the null one sorts first; pairs are compared by
  // value, so equal coordinates at the same vertex and normal share one entry.
  if (!pair != !b.pair) return !pair;
  if (pair) {
    if (*pair < *b.pair) return true;
    if (*b.pair < *pair) return false;
  }
  return normal < b.normal;
}

void KagApplyMaterialIfNeeded(KagMaterial* material) {
  // Skipping a material that is already current avoids applying it again.
  if (material && material != KagMaterial::current()) material->apply();
}

// ---- basic ----

bool KagBasicRenderElement::isTextured() const {
  return element->kind == Kag_BodyElement::kTexturedPolygon || element->kind == Kag_BodyElement::kTexturedTMesh;
}

KagMaterial* KagBasicRenderElement::material() const { return element->material; }

void KagBasicRenderElement::drawSmooth() {
  KagApplyMaterialIfNeeded(element->material);
  element->drawSmooth();
}

void KagBasicRenderElement::drawFlat() {
  KagApplyMaterialIfNeeded(element->material);
  element->drawFlat();
}

void KagBasicRenderElement::drawOutline() { element->drawOutline(); }

void KagBasicRenderElement::drawUntextured() { element->drawUntextured(); }

// ---- strip ----

namespace {

// The caller owns the returned array and frees it with delete[].
uint32_t* copyWords(const uint32_t* source, int n) {
  auto* copy = new uint32_t[size_t(n)];
  std::memcpy(copy, source, size_t(n) * sizeof(uint32_t));
  return copy;
}

const KaTextureCoords* pairAt(const Kag_BodyElement& e, int i) {
  if (e.kind == Kag_BodyElement::kTexturedTMesh) {
    auto& s = static_cast<const KagTexturedTMesh&>(e);
    // Past the end of texCoords the key falls back to having no pair.
    return i < s.texCoords.count() ? &s.texCoords[i] : nullptr;
  }
  if (e.kind == Kag_BodyElement::kTexturedPolygon) {
    auto& p = static_cast<const KagTexturedPolygon&>(e);
    return i < p.texCoords.count() ? &p.texCoords[i] : nullptr;
  }
  return nullptr;
}

}  // namespace

KagTMeshRenderElement::~KagTMeshRenderElement() {
  delete[] smoothIndices;
  delete[] flatIndices;
}

KagTMeshRenderElement& KagTMeshRenderElement::operator=(const KagTMeshRenderElement& other) {
  if (&other == this) return *this;
  kind = other.kind;
  translucent = other.translucent;
  element = other.element;
  // Old arrays are freed first; copies are made only for a nonzero count, so an empty source
  // leaves both pointers null.
  delete[] smoothIndices;
  delete[] flatIndices;
  smoothIndices = flatIndices = nullptr;
  indexCount = other.indexCount;
  if (indexCount != 0) {
    smoothIndices = copyWords(other.smoothIndices, indexCount);
    flatIndices = copyWords(other.flatIndices, indexCount);
  }
  return *this;
}

bool KagTMeshRenderElement::isTextured() const { return element->kind == Kag_BodyElement::kTexturedTMesh; }

void KagTMeshRenderElement::buildIndices(const KagVertexKeyMap& map) {
  delete[] smoothIndices;
  delete[] flatIndices;
  smoothIndices = flatIndices = nullptr;
  int n = element->count;
  indexCount = n;
  // A strip without vertices keeps null arrays and a count of 0, so its draws pass zero indices.
  if (n == 0) return;
  smoothIndices = new uint32_t[size_t(n)];
  flatIndices = new uint32_t[size_t(n)];
  for (int i = 0; i < n; ++i) {
    KagVertex* v = element->vertices[i];
    const KaTextureCoords* t = pairAt(*element, i);
    // map.at throws std::out_of_range for a missing key, so the map must already hold every key.
    smoothIndices[i] = uint32_t(map.at(KagVertexKey{v, t, v->normal}));
    // The flat key uses faceNormals[i], so the strip needs a face normal for each of its count
    // positions.
    flatIndices[i] = uint32_t(map.at(KagVertexKey{v, t, element->faceNormals[i]}));
  }
}

void KagTMeshRenderElement::drawSmooth() {
  KagApplyMaterialIfNeeded(element->material);
  glDrawElements(GL_TRIANGLE_STRIP, indexCount, GL_UNSIGNED_INT, smoothIndices);
}

void KagTMeshRenderElement::drawFlat() {
  KagApplyMaterialIfNeeded(element->material);
  glDrawElements(GL_TRIANGLE_STRIP, indexCount, GL_UNSIGNED_INT, flatIndices);
}

// ---- polygon groups ----

void KagFreeIndexRecords(uint32_t**& records, int count) {
  if (!records) return;
  for (int i = 0; i < count; ++i) delete[] records[i];
  delete[] records;
  records = nullptr;
}

void KagCopyIndexRecords(uint32_t**& target, uint32_t* const* source, int count) {
  // The array is value-initialised, so slots whose source is null stay null, and the free and draw
  // loops skip them. Each copy is record[0] + 1 words long: the triangle record {3, a, b, c}
  // copies 4 words.
  target = new uint32_t*[size_t(count)]();
  for (int i = 0; i < count; ++i)
    if (source && source[i]) target[i] = copyWords(source[i], int(source[i][0]) + 1);
}

KagPolyGroupRenderElement::~KagPolyGroupRenderElement() {
  KagFreeIndexRecords(indexRecords, groupPolygons.count());
}

KagPolyGroupRenderElement& KagPolyGroupRenderElement::operator=(const KagPolyGroupRenderElement& other) {
  if (&other == this) return *this;
  // The old count is taken before the assignment, because freeing needs the number of records the
  // old array holds.
  int oldCount = groupPolygons.count();
  groupPolygons = other.groupPolygons;
  KagFreeIndexRecords(indexRecords, oldCount);
  KagCopyIndexRecords(indexRecords, other.indexRecords, other.groupPolygons.count());
  groupNormals = other.groupNormals;
  return *this;
}

void KagPolyGroupRenderElement::buildIndices(const KagVertexKeyMap& map) { build(map, false); }

void KagPolyGroupRenderElement::build(const KagVertexKeyMap& map, bool textured) {
  int count = groupPolygons.count();
  KagFreeIndexRecords(indexRecords, count);
  indexRecords = new uint32_t*[size_t(count)]();
  groupNormals.resize(count);
  for (int k = 0; k < count; ++k) {
    KagPolygon* p = groupPolygons[k];
    int n = p->count;
    // One extra word holds n, so drawing passes record[0] as the count and record + 1 as the
    // indices.
    auto* record = new uint32_t[size_t(n) + 1];
    record[0] = uint32_t(n);
    for (int j = 0; j < n; ++j) {
      KagVertex* v = p->vertices[j];
      // Untextured groups look up their keys with a null pair.
      const KaTextureCoords* t = textured ? pairAt(*p, j) : nullptr;
      record[1 + j] = uint32_t(map.at(KagVertexKey{v, t, v->normal}));
    }
    indexRecords[k] = record;
    groupNormals[k] = p->faceNormal;
  }
}

KagMaterial* KagPolyGroupRenderElement::groupMaterial() const {
  // The whole group is drawn with its first polygon's material; an empty group applies none.
  return groupPolygons.isEmpty() ? nullptr : groupPolygons[0]->material;
}

void KagPolyGroupRenderElement::drawRecords(bool flat) {
  KagApplyMaterialIfNeeded(groupMaterial());
  // Before any build the records are null, so the draw stops after the material step.
  if (!indexRecords) return;
  for (int k = 0; k < groupPolygons.count(); ++k) {
    const uint32_t* record = indexRecords[k];
    if (!record) continue;
    // In flat mode the face normal becomes the current normal once per polygon, before that
    // polygon's indices.
    if (flat) KgNormal3fv(&groupNormals[k].x);
    glDrawElements(GL_POLYGON, GLsizei(record[0]), GL_UNSIGNED_INT, record + 1);
  }
}

void KagPolyGroupRenderElement::drawSmooth() { drawRecords(false); }

void KagPolyGroupRenderElement::drawFlat() { drawRecords(true); }
