#pragma once
// KaTMesh is a triangle-strip element of a body: vertices in strip order, each
// with a swap flag (0 continues the strip's alternation, nonzero swaps there).
// KaTexturedTMesh adds one texture coordinate pair per vertex, held as one owned
// array that is replaced as a whole (null while none was given). Both own their
// vertices, flags and pairs; copies are deep.
// read and write handle the version-1 'T' and 't' records after the letter.
// Readers are called on a fresh mesh, grow their arrays as entries are read and
// stop at the first error; failures go to the global message stack.

#include <iosfwd>
#include <memory>

#include "base/KtArray.h"
#include "model/KaTextureCoords.h"
#include "model/KaVertex.h"

class KaTMesh {
public:
  KaTMesh() = default;
  KaTMesh(const KaTMesh&) = default;
  KaTMesh& operator=(const KaTMesh&) = default;
  ~KaTMesh() = default;

  // The body id and the flex2 effects that name oldId take newId.
  void replaceBodyId(int oldId, int newId);
  void replaceFlex2BodyId(int oldId, int newId);
  // replaceBodyId(bodyId, id): flex2 effects towards the old body follow the mesh.
  void setBodyId(int id) { replaceBodyId(bodyId, id); }

  void read(std::istream& in);
  void write(std::ostream& out) const;

  int bodyId = -1;
  int materialId = -1;
  KtDArray<KaVertex> vertices;
  // One flag per vertex.
  KtDArray<int> swapFlags;

protected:
  // The record without its letter; `coords`, when given, receives one pair per vertex.
  void readRecord(std::istream& in, KtDArray<KaTextureCoords>* coords);
  // The record with its letter; a textured record writes a pair before each
  // vertex, 0 0 where `coords` has none.
  void writeRecord(std::ostream& out, bool textured, const KtDArray<KaTextureCoords>* coords) const;
};

class KaTexturedTMesh : public KaTMesh {
public:
  KaTexturedTMesh() = default;
  KaTexturedTMesh(const KaTexturedTMesh& other);
  KaTexturedTMesh& operator=(const KaTexturedTMesh& other);
  ~KaTexturedTMesh() = default;

  // A new array of one pair per vertex, copied from the source (default pairs
  // where the source is shorter).
  void setTextureCoords(const KtArray<KaTextureCoords>& source);
  // The same from consecutive pairs. Requires: one pair per vertex at `pairs`.
  void copyTextureCoords(const KaTextureCoords* pairs);
  // The pairs, or null when none were given.
  const KtDArray<KaTextureCoords>* textureCoords() const { return textureCoords_.get(); }

  void read(std::istream& in);
  void write(std::ostream& out) const;

private:
  std::unique_ptr<KtDArray<KaTextureCoords>> textureCoords_;
};
