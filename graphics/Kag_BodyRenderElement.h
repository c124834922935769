#pragma once
// Kag_BodyRenderElement is what a graphic body draws from: one element drawn
// on its own (KagBasicRenderElement), one triangle strip (KagTMeshRenderElement)
// or a run of polygons of one material (KagPolyGroupRenderElement, textured:
// KagTPolyGroupRenderElement). Strips and groups draw with glDrawElements from
// indices into the body's shared vertex arrays; the indices come from the
// body's key map (KagVertexKeyMap). The body owns its render elements and
// deletes them through this base; a render element never owns the elements or
// polygons it draws, so it must not outlive them.
//
// Every draw that needs a material applies it only when it is not
// KagMaterial::current; an element without material is drawn in the current
// state. Drawing needs a current GL context.

#include <cstdint>
#include <map>

#include "base/KtArray.h"
#include "math/KtPoint.h"
#include "model/KaTextureCoords.h"

class KagMaterial;
class KagPolygon;
class KagTMesh;
class KagVertex;
class Kag_BodyElement;

// One use of a vertex in the body's vertex arrays: the vertex, its texture
// pair (null for untextured elements) and the normal it is drawn with.
// Ordered by vertex address, then pair (none first, then by value), then normal.
struct KagVertexKey {
  KagVertex* vertex = nullptr;
  const KaTextureCoords* pair = nullptr;
  KtPoint normal;
  bool operator<(const KagVertexKey& b) const;
};
// Key to its entry in the vertex arrays.
using KagVertexKeyMap = std::map<KagVertexKey, int>;

// Applies the material unless it is null or already current.
void KagApplyMaterialIfNeeded(KagMaterial* material);

class Kag_BodyRenderElement {
public:
  static constexpr uint64_t kStamp = 0xFF9182;
  enum Kind { kBasic = 0, kStrip = 1, kPolygonGroup = 2, kTexturedPolygonGroup = 3 };

  explicit Kag_BodyRenderElement(int k, bool isTranslucent = false) : kind(k), translucent(isTranslucent) {}
  virtual ~Kag_BodyRenderElement() { stamp = 0; }
  Kag_BodyRenderElement(const Kag_BodyRenderElement&) = delete;
  Kag_BodyRenderElement& operator=(const Kag_BodyRenderElement&) = delete;

  bool isValid() const { return stamp == kStamp; }

  virtual bool isTextured() const = 0;
  virtual bool isTriangleStrip() const = 0;
  virtual void drawSmooth() = 0;
  virtual void drawFlat() = 0;
  virtual void drawOutline() = 0;
  virtual void drawUntextured() = 0;

  uint64_t stamp = kStamp;
  int kind;
  // Built from the body's translucent list.
  uint32_t translucent = 0;
};

// One element drawn through its own immediate-mode draws.
class KagBasicRenderElement : public Kag_BodyRenderElement {
public:
  KagBasicRenderElement(Kag_BodyElement* e, bool isTranslucent) : Kag_BodyRenderElement(kBasic, isTranslucent), element(e) {}

  bool isTextured() const override;
  bool isTriangleStrip() const override { return false; }
  void drawSmooth() override;
  void drawFlat() override;
  // Neither applies a material.
  void drawOutline() override;
  void drawUntextured() override;
  KagMaterial* material() const;

  Kag_BodyElement* element;
};

// One strip (plain or textured) as one GL_TRIANGLE_STRIP of indices: with the
// vertex normals (smooth) or the face normals (flat).
class KagTMeshRenderElement : public Kag_BodyRenderElement {
public:
  KagTMeshRenderElement(KagTMesh* strip, bool isTranslucent) : Kag_BodyRenderElement(kStrip, isTranslucent), element(strip) {}
  ~KagTMeshRenderElement() override;
  // Kind, flag, strip and copies of the index arrays.
  KagTMeshRenderElement& operator=(const KagTMeshRenderElement& other);

  bool isTextured() const override;
  bool isTriangleStrip() const override { return true; }
  void drawSmooth() override;
  void drawFlat() override;
  void drawOutline() override {}
  void drawUntextured() override {}
  // Requires: every key of the strip is in the map.
  void buildIndices(const KagVertexKeyMap& map);

  KagTMesh* element;
  uint32_t* smoothIndices = nullptr;
  int indexCount = 0;
  uint32_t* flatIndices = nullptr;
};

// Polygons of one material, each one GL_POLYGON of indices. An index record
// is n (the vertex count), then n indices.
class KagPolyGroupRenderElement : public Kag_BodyRenderElement {
public:
  explicit KagPolyGroupRenderElement(bool isTranslucent, int k = kPolygonGroup) : Kag_BodyRenderElement(k, isTranslucent) {}
  ~KagPolyGroupRenderElement() override;
  // Polygons, records and normals copied; kind and flag kept.
  KagPolyGroupRenderElement& operator=(const KagPolyGroupRenderElement& other);

  bool isTextured() const override { return false; }
  bool isTriangleStrip() const override { return false; }
  // The first polygon's material, then one glDrawElements per record.
  void drawSmooth() override;
  // The same with each polygon's face normal before its record.
  void drawFlat() override;
  void drawOutline() override {}
  void drawUntextured() override {}
  // Requires: every key of the polygons is in the map.
  void buildIndices(const KagVertexKeyMap& map);

  // Not owned.
  KtDArray<KagPolygon*> groupPolygons;
  // Owned, one record per polygon.
  uint32_t** indexRecords = nullptr;
  KtDArray<KtPoint> groupNormals;

protected:
  void build(const KagVertexKeyMap& map, bool textured);
  KagMaterial* groupMaterial() const;
  void drawRecords(bool flat);
};

// Textured polygons of one material and translucency flag.
class KagTPolyGroupRenderElement : public KagPolyGroupRenderElement {
public:
  explicit KagTPolyGroupRenderElement(bool isTranslucent) : KagPolyGroupRenderElement(isTranslucent, kTexturedPolygonGroup) {}
  KagTPolyGroupRenderElement& operator=(const KagTPolyGroupRenderElement& other) {
    KagPolyGroupRenderElement::operator=(other);
    return *this;
  }

  bool isTextured() const override { return true; }
  // Requires: every polygon is a KagTexturedPolygon and its keys are in the map.
  void buildIndices(const KagVertexKeyMap& map) { build(map, true); }
};

// Frees every non-null record of the first `count`, then the array; null afterwards.
void KagFreeIndexRecords(uint32_t**& records, int count);
// A new array of `count` whole copies of the source records.
void KagCopyIndexRecords(uint32_t**& target, uint32_t* const* source, int count);
