/*
 * Reads, writes and renames triangle-strip mesh records. readRecord and writeRecord serve both
 * mesh kinds: the plain mesh passes no pair array, and the textured mesh passes its own array, so
 * that each vertex line then begins with an s t pair. Writing mirrors reading, with the record
 * letter chosen by the textured flag and defaults standing in for missing pairs or flags. The
 * textured mesh's copy operations duplicate its owned pair array instead of sharing it.
 */
#include "model/KaTMesh.h"

#include <istream>
#include <ostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "model/KaRecordIO.h"

// ---- KaTMesh ----

void KaTMesh::replaceBodyId(int oldId, int newId) {
  if (bodyId == oldId) bodyId = newId;
  // Runs over every vertex, so flex2 effects naming oldId are renamed even when the mesh's own
  // body id is different.
  replaceFlex2BodyId(oldId, newId);
}

void KaTMesh::replaceFlex2BodyId(int oldId, int newId) {
  for (KaVertex& v : vertices) v.replaceFlex2BodyId(oldId, newId);
}

void KaTMesh::read(std::istream& in) { readRecord(in, nullptr); }

void KaTMesh::write(std::ostream& out) const { writeRecord(out, false, nullptr); }

void KaTMesh::readRecord(std::istream& in, KtDArray<KaTextureCoords>* coords) {
  int count = 0;
  // A failure here returns before the arrays are emptied, so the vertices and flags are left as
  // they were.
  if (!KaReadElementIds(in, bodyId, materialId) || !KaReadCount(in, count, "Unable to read the number of vertices."))
    return;
  // The arrays grow with the entries actually read, never ahead of them.
  vertices.resize(0);
  swapFlags.resize(0);
  if (coords) coords->resize(0);
  // After a failure partway through, the arrays keep i+1 entries. For example, with a count of 3
  // and a failure in the second vertex, two vertices remain and the second is partly read.
  for (int i = 0; i < count; ++i) {
    vertices.resize(i + 1);
    swapFlags.resize(i + 1);
    if (coords) {
      coords->resize(i + 1);
      float s = 0, t = 0;
      if (!KtReadFloat(in, s) || !KtReadFloat(in, t)) {
        KtPushError("Unable to read texture coordinates.");
        return;
      }
      (*coords)[i] = KaTextureCoords(s, t);
    }
    if (!(in >> swapFlags[i])) {
      KtPushError("Unable to read swap flag.");
      return;
    }
    vertices[i].read(in, nullptr);
    // The vertex read is judged by the stream's state once it returns.
    if (!in) {
      KtPushError("Unable to read vertex.");
      return;
    }
  }
}

void KaTMesh::writeRecord(std::ostream& out, bool textured, const KtDArray<KaTextureCoords>* coords) const {
  // The letter is 't' for a textured record and 'T' for a plain one. std::endl flushes, so the
  // check below sees any write failure.
  out << (textured ? "t  " : "T  ") << bodyId << "  " << materialId << "  " << vertices.count() << std::endl;
  if (!out) {
    KtPushError("Unable to write body id material id and number of vertices.");
    return;
  }
  // The fixed six-decimal format is set on the caller's stream and stays set after return.
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  for (int i = 0; i < vertices.count(); ++i) {
    if (textured) {
      // The pair is (0, 0) when there is no array or it is shorter than the vertices. With 4
      // vertices and 2 pairs, the last two vertices get 0 0.
      KaTextureCoords pair = coords && i < coords->count() ? (*coords)[i] : KaTextureCoords();
      KtWriteFloatExact(out, pair.s) << "  ";
      KtWriteFloatExact(out, pair.t) << "  ";
    }
    // A vertex without a flag writes 0.
    out << (i < swapFlags.count() ? swapFlags[i] : 0) << "  ";
    vertices[i].write(out);
  }
}

// ---- KaTexturedTMesh ----

KaTexturedTMesh::KaTexturedTMesh(const KaTexturedTMesh& other) : KaTMesh(other) {
  // A null source array stays null in the copy.
  if (other.textureCoords_) textureCoords_.reset(new KtDArray<KaTextureCoords>(*other.textureCoords_));
}

KaTexturedTMesh& KaTexturedTMesh::operator=(const KaTexturedTMesh& other) {
  if (this == &other) return *this;
  KaTMesh::operator=(other);
  // The old array is freed and replaced by a copy of the other's, or by null.
  textureCoords_.reset(other.textureCoords_ ? new KtDArray<KaTextureCoords>(*other.textureCoords_) : nullptr);
  return *this;
}

void KaTexturedTMesh::setTextureCoords(const KtArray<KaTextureCoords>& source) {
  int n = vertices.count();
  // The array is sized by the vertex count, not by the source. With 3 vertices and 5 source pairs,
  // only the first 3 are kept.
  textureCoords_.reset(new KtDArray<KaTextureCoords>(n));
  for (int i = 0; i < n && i < source.count(); ++i) (*textureCoords_)[i] = source[i];
}

void KaTexturedTMesh::copyTextureCoords(const KaTextureCoords* pairs) {
  int n = vertices.count();
  textureCoords_.reset(new KtDArray<KaTextureCoords>(n));
  // Reads exactly one pair per vertex from `pairs`.
  for (int i = 0; i < n; ++i) (*textureCoords_)[i] = pairs[i];
}

void KaTexturedTMesh::read(std::istream& in) {
  // Any earlier pairs are dropped. After a failed read, the array holds the pairs read so far.
  textureCoords_.reset(new KtDArray<KaTextureCoords>());
  readRecord(in, textureCoords_.get());
}

void KaTexturedTMesh::write(std::ostream& out) const { writeRecord(out, true, textureCoords_.get()); }
