/*
 * Reads, writes and edits polygon elements, with KaTexturedPolygon putting one texture pair per
 * vertex on the same code paths. KaPolygon::read and write set the record layout and call the
 * virtual hooks readVertex, writeVertex, writeRecordType, moveVertex and resizeVertices, which the
 * textured class overrides to keep textureCoords in step with vertices. setVertices, clear and
 * resizeVertices each set vertexCount together with the array. removeDuplicateVertices works on a
 * bare array and an optional pair array, apart from the cleanup that read does itself.
 */
#include "model/KaPolygon.h"

#include <istream>
#include <ostream>
#include <utility>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "model/KaRecordIO.h"

// ---- KaPolygon ----

KaPolygon& KaPolygon::operator=(const KaPolygon& other) {
  // The guard skips self-assignment; setVertices also returns early when handed its own array.
  if (this != &other) copyFrom(other);
  return *this;
}

KaPolygon::~KaPolygon() {
  // After destruction the tag no longer holds kTag.
  clear();
  tag = 0;
}

void KaPolygon::copyFrom(const KaPolygon& other) {
  bodyId = other.bodyId;
  materialId = other.materialId;
  // setVertices is used rather than plain assignment so that vertexCount follows; the tag is not
  // copied and stays this object's own.
  setVertices(other.vertices);
  sFlag = other.sFlag;
}

void KaPolygon::setVertices(const KtArray<KaVertex>& source) {
  if (&source == &vertices) return;
  vertexCount = source.count();
  vertices.resize(vertexCount);
  for (int i = 0; i < vertexCount; ++i) vertices[i] = source[i];
}

void KaPolygon::replaceBodyId(int oldId, int newId) {
  if (bodyId == oldId) bodyId = newId;
  replaceFlex2BodyId(oldId, newId);
}

void KaPolygon::replaceFlex2BodyId(int oldId, int newId) {
  for (KaVertex& v : vertices) v.replaceFlex2BodyId(oldId, newId);
}

void KaPolygon::reverseVertices() {
  // i and k close in from both ends; with an odd count the middle vertex stays, and an empty array
  // gives k = -1 and no swap.
  for (int i = 0, k = vertices.count() - 1; i < k; ++i, --k) std::swap(vertices[i], vertices[k]);
}

void KaPolygon::clear() {
  bodyId = 0;
  materialId = 0;
  vertices.clear();
  vertexCount = 0;
}

void KaPolygon::readVertex(KaVertex& v, int, std::istream& in) { v.read(in, nullptr); }

void KaPolygon::writeRecordType(std::ostream& out) const {
  if (sFlag) out << "S";
  out << "F";
}

void KaPolygon::writeVertex(const KaVertex& v, int, std::ostream& out) const { v.write(out); }

void KaPolygon::moveVertex(int from, int to) { vertices[to] = std::move(vertices[from]); }

void KaPolygon::resizeVertices(int n) {
  vertices.resize(n);
  vertexCount = n;
}

void KaPolygon::read(std::istream& in) {
  int count = 0;
  // A negative count is refused inside KaReadCount with the given message, before any vertex is
  // read.
  if (!KaReadElementIds(in, bodyId, materialId) || !KaReadCount(in, count, "Unable to read the number of vertices."))
    return;
  // The arrays grow with the entries actually read, never ahead of them.
  resizeVertices(0);
  for (int i = 0; i < count; ++i) {
    // The arrays are sized before each read so that the textured override can store into
    // textureCoords[i]; on failure i + 1 entries remain, the last one partly read.
    resizeVertices(i + 1);
    readVertex(vertices[i], i, in);
    if (!in) {
      KtPushError("Unable to read vertex.");
      return;
    }
  }
  // Each vertex equal to the last one kept goes, in one pass.
  int kept = vertexCount > 0 ? 1 : 0;
  for (int i = 1; i < vertexCount; ++i) {
    if (vertices[i].samePoint(vertices[kept - 1])) {
      KtPushWarning("Duplicate vertex removed in polygon.");
      continue;
    }
    // moveVertex is virtual, so a textured polygon moves the pair along with the vertex.
    if (i != kept) moveVertex(i, kept);
    ++kept;
  }
  if (kept >= 2 && vertices[kept - 1].samePoint(vertices[0])) {
    KtPushWarning("Duplicate vertex removed in polygon.");
    --kept;
  }
  resizeVertices(kept);
  // A polygon of two or fewer vertices is kept; only a warning is pushed.
  if (vertexCount <= 2) KtPushWarning("Degnerate polygon in model.");
}

void KaPolygon::write(std::ostream& out) const {
  // The fixed float format stays set on the stream after this returns.
  out.setf(std::ios::fixed, std::ios::floatfield);
  writeRecordType(out);
  out << "   " << bodyId << "   " << materialId << "   " << vertices.count() << std::endl;
  if (!out) {
    KtPushError("Unable to write body id material id and number of vertices.");
    return;
  }
  for (int i = 0; i < vertices.count(); ++i) {
    // The vertex writer reports through the message stack rather than a return value, so the mark
    // is how a failure there is seen.
    KtMessageMark mark;
    writeVertex(vertices[i], i, out);
    if (mark.newError()) {
      KtPushError("Unable to write vertex.");
      return;
    }
  }
}

bool KaPolygon::removeDuplicateVertices(KtArray<KaVertex>& vertices, KtArray<KaTextureCoords>* coords) {
  // One pass: a vertex equal to the one kept before it goes, and the vertex
  // after a removed one is kept without a comparison.
  int n = vertices.count();
  int pairs = coords ? coords->count() : 0;
  // Example with A A A B: i = 1 matches A, so i becomes 2 and that A is kept without a comparison;
  // B is kept next, giving A A B.
  int kept = n > 0 ? 1 : 0;
  auto keep = [&](int i) {
    if (i != kept) {
      vertices[kept] = std::move(vertices[i]);
      // When the pair array is shorter than the vertices, only places that have a pair move one.
      if (i < pairs) (*coords)[kept] = (*coords)[i];
    }
    ++kept;
  };
  for (int i = 1; i < n; ++i) {
    if (!vertices[i].samePoint(vertices[kept - 1])) {
      keep(i);
    } else if (++i < n) {
      keep(i);
    }
  }
  if (kept >= 2 && vertices[kept - 1].samePoint(vertices[0])) --kept;
  // Nothing removed: the arrays are left untouched, not even resized.
  if (kept == n) return false;
  vertices.resize(kept);
  // The pairs shrink only when there are more than kept; a shorter pair array stays as it is.
  if (coords && pairs > kept) coords->resize(kept);
  return true;
}

// ---- KaTexturedPolygon ----

KaTexturedPolygon::KaTexturedPolygon(const KaPolygon& polygon, const KtArray<KaTextureCoords>& coords)
    : KaPolygon(polygon) {
  // The whole pair array is copied, whatever vertexCount is; it is neither cut nor padded to the
  // vertices.
  setTextureCoords(coords);
}

KaTexturedPolygon& KaTexturedPolygon::operator=(const KaTexturedPolygon& other) {
  if (this == &other) return *this;
  copyFrom(other);
  textureCoords = other.textureCoords;
  return *this;
}

void KaTexturedPolygon::copyTextureCoords(const KaTextureCoords* pairs) {
  textureCoords.resize(vertexCount);
  for (int i = 0; i < vertexCount; ++i) textureCoords[i] = pairs[i];
}

void KaTexturedPolygon::reverseVertices() {
  KaPolygon::reverseVertices();
  // Only the first min(vertexCount, pair count) pairs are reversed, so a shorter pair array is not
  // indexed past its end.
  int n = vertexCount < textureCoords.count() ? vertexCount : textureCoords.count();
  for (int i = 0, k = n - 1; i < k; ++i, --k) std::swap(textureCoords[i], textureCoords[k]);
}

void KaTexturedPolygon::readVertex(KaVertex& v, int index, std::istream& in) {
  float s = 0, t = 0;
  // The pair comes before the vertex on the line; when either number fails, pair i keeps the value
  // resizeVertices gave it and the vertex read is still attempted.
  if (KtReadFloat(in, s) && KtReadFloat(in, t)) textureCoords[index] = KaTextureCoords(s, t);
  KaPolygon::readVertex(v, index, in);
}

void KaTexturedPolygon::writeRecordType(std::ostream& out) const {
  if (sFlag) out << "S";
  out << "P";
}

void KaTexturedPolygon::writeVertex(const KaVertex& v, int index, std::ostream& out) const {
  out.precision(6);
  out.setf(std::ios::fixed, std::ios::floatfield);
  // A vertex with no pair at its index is written with a default pair.
  KaTextureCoords pair = index < textureCoords.count() ? textureCoords[index] : KaTextureCoords();
  KtWriteFloatExact(out, pair.s) << "   ";
  KtWriteFloatExact(out, pair.t) << "   ";
  KaPolygon::writeVertex(v, index, out);
}

void KaTexturedPolygon::moveVertex(int from, int to) {
  KaPolygon::moveVertex(from, to);
  // The pair is copied into place, not moved.
  textureCoords[to] = textureCoords[from];
}

void KaTexturedPolygon::resizeVertices(int n) {
  KaPolygon::resizeVertices(n);
  // Sizing both arrays to n keeps pair i with vertex i while read grows and trims them.
  textureCoords.resize(n);
}
