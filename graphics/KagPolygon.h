#pragma once
// KagPolygon is a polygon of a graphic body: a loop of pointers to the body's
// vertices (not owned) with its unit face normal. KagTexturedPolygon adds one
// texture pair per vertex and a translucent flag the body sets; with
// `facesViewer` set, its smooth draw turns it to face the viewer about its
// centroid. Both are built from model data or read from the version-1 polygon
// text, pooling their vertices in the body's vertex set: a KtRBTree of
// KagVertex pointers ordered by KagCompareVertexPosition that owns nothing;
// the body deletes what it holds. Read failures go to the message stack.

#include <cstdint>
#include <cstdio>

#include "base/KtArray.h"
#include "graphics/Kag_BodyElement.h"
#include "math/KtPoint.h"
#include "model/KaTextureCoords.h"

class KaFlexiblePolygon;
class KaPolygon;
class KaTexturedPolygon;
class KagSliderGroup;
class KtRBTree;

// Offers the vertex to the set: the vertex already there at its position, with
// the offered one deleted, or the offered one, now in the set.
KagVertex* KagPoolVertex(KtRBTree& vertexSet, KagVertex* vertex);

class KagPolygon : public Kag_BodyElement {
public:
  // The most vertices a polygon read from text may have.
  static constexpr int kMaxReadCount = 100000;

  KagPolygon() : Kag_BodyElement(kPolygon) {}
  // The other's material, vertex pointers, normal and facing flag, under `kind`.
  KagPolygon(const KagPolygon& other, int kind);
  KagPolygon(const KagPolygon& other) : KagPolygon(other, other.kind) {}
  KagPolygon& operator=(const KagPolygon& other);

  void drawSmooth() override;
  void drawFlat() override;
  // A white unlit line loop through the positions.
  void drawOutline() override;
  void flip() override;
  // Reads vertex `index` of the text; false after the message.
  virtual bool readVertex(KagVertex& vertex, int index, FILE* in);

  // The pointers become a copy of the array; the normal is recomputed.
  void setVertices(const KtArray<KagVertex*>& source);
  // Newell's normal of the positions.
  void computeNormal();
  void fromModelData(const KaPolygon& polygon, KtRBTree& vertexSet, const KtDArray<KagSliderGroup*>& groups);
  // A vertex whose mode is negative gets one more flex effect of weight 1.
  void fromFlexiblePolygon(const KaFlexiblePolygon& polygon, KtRBTree& vertexSet,
                           const KtDArray<KagSliderGroup*>& groups);
  void replaceFlex2BodyId(int oldId, int newId);
  // A count line, then the vertices. False, with no vertices left, when the
  // count line is missing or outside 0..kMaxReadCount, or a vertex fails.
  bool read(FILE* in, KtRBTree& vertexSet);

  KtArray<KagVertex*> vertices;
  // Kept equal to vertices.count().
  int count = 0;
  KtPoint faceNormal;
  uint32_t facesViewer = 0;

protected:
  // glNormal3fv/glVertex3fv pairs, or one face normal first.
  void sendSmooth() const;
  void sendFlat() const;
  void setCount(int n);
};

class KagTexturedPolygon : public KagPolygon {
public:
  KagTexturedPolygon() { kind = kTexturedPolygon; }
  // The polygon's copy without texture pairs.
  explicit KagTexturedPolygon(const KagPolygon& polygon) : KagPolygon(polygon, kTexturedPolygon) {}
  KagTexturedPolygon(const KagTexturedPolygon& other)
      : KagPolygon(other, kTexturedPolygon), texCoords(other.texCoords), translucent(other.translucent) {}
  KagTexturedPolygon& operator=(const KagTexturedPolygon& other);

  void drawSmooth() override;
  void drawFlat() override;
  void drawUntextured() override { sendSmooth(); }
  void flip() override;
  // "s t" by fscanf, then the vertex from the rest of that line.
  bool readVertex(KagVertex& vertex, int index, FILE* in) override;

  // One pair per vertex from the source; (0, 0) where it has none.
  void setTextureCoords(const KtArray<KaTextureCoords>& source);
  void fromModelData(const KaTexturedPolygon& polygon, KtRBTree& vertexSet, const KtDArray<KagSliderGroup*>& groups);

  // Empty until set; then one pair per vertex.
  KtDArray<KaTextureCoords> texCoords;
  uint8_t translucent = 0;

private:
  // Turns the model-view matrix so the polygon faces the viewer about its
  // centroid, after a push that the caller pops.
  void faceViewer() const;
};
