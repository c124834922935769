#pragma once
// KagTMesh is a triangle strip of a graphic body: pointers to the body's
// vertices (not owned) in strip order, a swap flag per vertex (nonzero: the
// new vertex replaces the slot that would otherwise stay) and the unit normal
// of the triangle each vertex completes (entries 0 and 1 repeat entry 2).
// KagTexturedTMesh adds one texture pair per vertex and a translucent flag the
// body sets. A plain strip with swap flags draws nothing smooth or flat (GL's
// strips cannot swap); a textured one draws all the same. toPolygons and
// toTexturedPolygons break a strip into triangles owned by the caller.

#include <cstdint>

#include "base/KtArray.h"
#include "graphics/Kag_BodyElement.h"
#include "math/KtPoint.h"
#include "model/KaTextureCoords.h"

class KaTMesh;
class KaTexturedTMesh;
class KagPolygon;
class KagSliderGroup;
class KagTexturedPolygon;
class KtRBTree;

class KagTMesh : public Kag_BodyElement {
public:
  explicit KagTMesh(int kind = kTMesh) : Kag_BodyElement(kind) {}
  // The other's material, pointers, flags and normals, under `kind`.
  KagTMesh(const KagTMesh& other, int kind);
  KagTMesh(const KagTMesh& other) : KagTMesh(other, other.kind) {}
  KagTMesh& operator=(const KagTMesh&) = delete;

  void drawSmooth() override;
  void drawFlat() override;
  void drawOutline() override { drawFlat(); }
  // Reverses the vertices and flags; the normals are negated in place.
  void flip() override;

  // The pointers and flags become copies (a flag missing for a vertex is 0);
  // the normals are recomputed.
  void setStrip(const KtArray<KagVertex*>& source, const KtArray<int>& flags);
  void fromModelData(const KaTMesh& mesh, KtRBTree& vertexSet, const KtDArray<KagSliderGroup*>& groups);
  // Fewer than 3 vertices leave every normal zero.
  void computeFaceNormals();
  // Appends one polygon per triangle, with the triangle's normal and the material.
  void toPolygons(KtDArray<KagPolygon>& out) const;
  void replaceFlex2BodyId(int oldId, int newId);

  KtArray<KagVertex*> vertices;
  // One per vertex.
  KtArray<int> swapFlags;
  int hasSwaps = 0;
  KtArray<KtPoint> faceNormals;
  // Kept equal to vertices.count().
  int count = 0;

protected:
  // Calls `triangle(i, a, b)` for each vertex i from 2 on with the strip
  // positions a and b of the two other corners, in strip order.
  template <class F>
  void forEachTriangle(F triangle) const;
  // GL_TRIANGLE_STRIP with vertex or face normals, texture pairs when given.
  void sendStrip(bool flat, const KaTextureCoords* pairs) const;
  void setFlags(const KtArray<int>& flags);
};

class KagTexturedTMesh : public KagTMesh {
public:
  KagTexturedTMesh() : KagTMesh(kTexturedTMesh) {}
  // The strip's copy without texture pairs.
  explicit KagTexturedTMesh(const KagTMesh& strip) : KagTMesh(strip, kTexturedTMesh) {}
  KagTexturedTMesh(const KagTexturedTMesh& other)
      : KagTMesh(other, kTexturedTMesh), texCoords(other.texCoords), translucent(other.translucent) {}

  void drawSmooth() override;
  void drawFlat() override;
  // The plain smooth strip, under the swap rule.
  void drawUntextured() override;
  void flip() override;

  // One pair per vertex from the source; (0, 0) where it has none.
  void setTextureCoords(const KtArray<KaTextureCoords>& source);
  void fromModelData(const KaTexturedTMesh& mesh, KtRBTree& vertexSet, const KtDArray<KagSliderGroup*>& groups);
  // Appends one new textured polygon per triangle (owned by the caller).
  void toTexturedPolygons(KtDArray<KagTexturedPolygon*>& out) const;

  KtDArray<KaTextureCoords> texCoords;
  uint8_t translucent = 0;

private:
  const KaTextureCoords* pairs() const { return texCoords.count() >= count ? texCoords.data() : nullptr; }
};
