#pragma once
// KaPolygon is a polygon element of a body: a loop of vertices (with their
// effects) under a body id and a material id. KaTexturedPolygon adds one texture
// coordinate pair per vertex and keeps pair i with vertex i through every
// operation. Both own their vertices and pairs; copies are deep.
// read and write handle the version-1 'F' and 'P' records after the record
// letter (the model reader consumes the letter and an 'S' prefix, and sets
// sFlag for the latter). A reader is called on a fresh element, grows its arrays
// as entries are read, removes consecutive and closing duplicate vertices with a
// warning, and stops at the first error with the element partly filled. Failures
// and warnings go to the global message stack.

#include <cstdint>
#include <iosfwd>

#include "base/KtArray.h"
#include "model/KaTextureCoords.h"
#include "model/KaVertex.h"

class KaPolygon {
public:
  static constexpr uint64_t kTag = 0x98123;

  KaPolygon() = default;
  KaPolygon(const KaPolygon& other) { copyFrom(other); }
  KaPolygon& operator=(const KaPolygon& other);
  virtual ~KaPolygon();

  // Copies the body and material ids, the vertices (effects cloned) and sFlag.
  void copyFrom(const KaPolygon& other);
  // The vertices become a copy of the array; vertexCount follows.
  void setVertices(const KtArray<KaVertex>& source);
  void setBodyId(int id) { bodyId = id; }
  // The body id and the flex2 effects that name oldId take newId.
  void replaceBodyId(int oldId, int newId);
  void replaceFlex2BodyId(int oldId, int newId);
  // Reverses the order of the vertices (and of their pairs in a textured polygon).
  virtual void reverseVertices();
  // Body id 0, material id 0, no vertices.
  void clear();

  void read(std::istream& in);
  void write(std::ostream& out) const;

  // Removes each vertex equal to the one before it (the vertex moved into its
  // place is not compared again), then a last vertex equal to the first; with
  // coordinates given, the pair at the same place goes too. Pushes nothing.
  // Returns true when something was removed.
  static bool removeDuplicateVertices(KtArray<KaVertex>& vertices, KtArray<KaTextureCoords>* coords = nullptr);

  int bodyId = -1;
  int materialId = 0;
  uint64_t tag = kTag;
  // Kept equal to vertices.count().
  int vertexCount = 0;
  // Nonzero when the record carries the 'S' prefix.
  int sFlag = 0;
  KtDArray<KaVertex> vertices;

protected:
  virtual void readVertex(KaVertex& v, int index, std::istream& in);
  virtual void writeRecordType(std::ostream& out) const;
  virtual void writeVertex(const KaVertex& v, int index, std::ostream& out) const;
  // Moves vertex `from` (and whatever belongs to it) into place `to`.
  virtual void moveVertex(int from, int to);
  // Sizes the per-vertex arrays to n entries.
  virtual void resizeVertices(int n);
};

class KaTexturedPolygon : public KaPolygon {
public:
  static constexpr uint64_t kTexturedTag = 0xff5482;

  KaTexturedPolygon() = default;
  KaTexturedPolygon(const KaTexturedPolygon& other) : KaPolygon(other), textureCoords(other.textureCoords) {}
  // A copy of the polygon with a copy of the pairs.
  KaTexturedPolygon(const KaPolygon& polygon, const KtArray<KaTextureCoords>& coords);
  KaTexturedPolygon& operator=(const KaTexturedPolygon& other);
  ~KaTexturedPolygon() override { texturedTag = 0; }

  // The pairs become a copy of the array.
  void setTextureCoords(const KtArray<KaTextureCoords>& coords) {
    static_cast<KtArray<KaTextureCoords>&>(textureCoords) = coords;
  }
  // Copies vertexCount pairs. Requires: `pairs` holds at least vertexCount pairs.
  void copyTextureCoords(const KaTextureCoords* pairs);
  void reverseVertices() override;

  KtDArray<KaTextureCoords> textureCoords;
  uint64_t texturedTag = kTexturedTag;

protected:
  void readVertex(KaVertex& v, int index, std::istream& in) override;
  void writeRecordType(std::ostream& out) const override;
  // Writes s and t of pair i (0 0 when the polygon has no pair i), then the vertex.
  void writeVertex(const KaVertex& v, int index, std::ostream& out) const override;
  void moveVertex(int from, int to) override;
  void resizeVertices(int n) override;
};
