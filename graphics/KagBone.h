#pragma once
// KagBone is a bone of a graphic body: a prism with `sides` sides around the
// segment from `start` to `end`, two rings of outline points at width 0.15.
// Unlike the other elements it holds its vertices by value and owns its
// polygons: two caps (at start, then at end) and one quadrilateral per side.
// build makes them from start, end and sides; a copy carries only those (and
// the side materials) and has no geometry until built. Materials and the
// override material are not owned; `sideMaterials` is handed out to the sides
// in order, the last one going on. A bone draws flat (its outline draws that
// as lines).

#include <cstdint>

#include "base/KtArray.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_BodyElement.h"
#include "math/KtOptional.h"
#include "math/KtPoint.h"
#include "math/KtPolygon.h"

class KaBone;
class KagPolygon;

class KagBone : public Kag_BodyElement {
public:
  static constexpr float kWidth = 0.15f;

  KagBone() : Kag_BodyElement(kBone) {}
  // Four sides, no geometry yet.
  KagBone(const KtPoint& from, const KtPoint& to) : Kag_BodyElement(kBone), start(from), end(to) {}
  KagBone(const KagBone& other);
  // Takes the other's geometry along (arrays of bones grow by moving).
  KagBone(KagBone&& other) noexcept;
  KagBone& operator=(const KagBone&) = delete;
  ~KagBone() override;

  float minX() const override { return bounds[0]; }
  float minY() const override { return bounds[1]; }
  float minZ() const override { return bounds[2]; }
  float maxX() const override { return bounds[3]; }
  float maxY() const override { return bounds[4]; }
  float maxZ() const override { return bounds[5]; }
  bool isDeformable() const override { return false; }
  void drawSmooth() override { drawFlat(); }
  // The override material or colour when set, else each polygon's material.
  void drawFlat() override;
  // drawFlat in GL_LINE polygon mode, the polygon state saved around it.
  void drawOutline() override;
  void flip() override {}

  // Rebuilds the geometry (after clear); fewer than 3 sides are built as 3.
  void build();
  // start and end from the model bone, then build.
  void setFromModelData(const KaBone& bone);
  // Caps get `material`; side i the side-material rule.
  void applyMaterials();
  // The extent of the outline for that side count and width; the bone is unchanged.
  void outlineBounds(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ, int sides,
                     float width) const;
  void visitVertices(KagVertexVisitor& visitor);
  void replaceFlex2BodyId(int oldId, int newId);
  // No polygons or vertices, no override material.
  void clear();

  KtDArray<KagVertex> boneVertices;
  KtDArray<KagPolygon*> polygons;
  KagMaterial* overrideMaterial = nullptr;
  KtOptional<uint32_t> overrideColor;
  int sides = 4;
  KtPoint start;
  KtPoint end;
  // minX, minY, minZ, maxX, maxY, maxZ.
  float bounds[6] = {KtLargestFloat, KtLargestFloat, KtLargestFloat, -KtLargestFloat, -KtLargestFloat, -KtLargestFloat};
  const KtArray<KagMaterial*>* sideMaterials = nullptr;
};
