#pragma once
// Kag_BodyElement is a piece of a graphic body's surface: a polygon, textured
// polygon, triangle strip, textured triangle strip or bone (KagPolygon.h,
// KagTMesh.h, KagBone.h). Each answers its extent along the axes and whether
// any of its vertices deforms, draws itself in immediate-mode GL (smooth,
// flat, outline, untextured) and can reverse its orientation. The material is
// not owned; elements other than bones point at vertices they do not own.
// Drawing needs a current GL context; an element whose material is null draws
// in the current state.

#include <cstdint>

#include "base/KtArray.h"
#include "model/KaTextureCoords.h"

class KagMaterial;
class KagVertex;

class Kag_BodyElement {
public:
  static constexpr uint64_t kStamp = 0xFF9182;
  enum Kind { kPolygon = 0, kTexturedPolygon = 4, kTMesh = 5, kTexturedTMesh = 6, kBone = 7 };

  explicit Kag_BodyElement(int k) : kind(k) {}
  // Takes the other element's material.
  Kag_BodyElement(const Kag_BodyElement& other, int k) : kind(k), material(other.material) {}
  Kag_BodyElement& operator=(const Kag_BodyElement& other) {
    material = other.material;
    return *this;
  }
  virtual ~Kag_BodyElement() { stamp = 0; }

  // Here: over the vertices of polygons and strips; without vertices the
  // mins are +3.4028235e38 and the maxes -3.4028235e38.
  virtual float minX() const { return vertexMin(0); }
  virtual float maxX() const { return vertexMax(0); }
  virtual float minY() const { return vertexMin(1); }
  virtual float maxY() const { return vertexMax(1); }
  virtual float minZ() const { return vertexMin(2); }
  virtual float maxZ() const { return vertexMax(2); }
  // Here: some vertex has effects.
  virtual bool isDeformable() const;
  virtual void drawSmooth() = 0;
  virtual void drawFlat() = 0;
  virtual void drawOutline() = 0;
  virtual void drawUntextured() { drawSmooth(); }
  virtual void flip() = 0;

  // The stamp is live and the material, when there is one, is a live material.
  bool isValid() const;
  // Polygons and strips: their vertex pointers, with their number in `count`;
  // other kinds: null, `count` untouched.
  KagVertex* const* vertices(int& count) const;

  int kind;
  uint64_t stamp = kStamp;
  KagMaterial* material = nullptr;

protected:
  // The smallest (or largest) coordinate `axis` (0 x, 1 y, 2 z) of the
  // vertices; the empty-box seed when there are none.
  float vertexMin(int axis) const;
  float vertexMax(int axis) const;
  // One texture pair per vertex from the source into `pairs`; (0, 0) where the
  // source has none.
  static void copyPairs(KtDArray<KaTextureCoords>& pairs, int count, const KtArray<KaTextureCoords>& source);
  // Reverses the first `count` pairs (fewer when there are fewer).
  static void reversePairs(KtDArray<KaTextureCoords>& pairs, int count);
};
