/*
 * Reads and writes flexible polygons: first the polygon's header line, then each vertex as its
 * mode followed by the shared vertex entry.
 */
#include "model/KaFlexiblePolygon.h"

#include <istream>
#include <ostream>

#include "base/KtMessageStack.h"
#include "model/KaRecordIO.h"

void KaFlexibleVertex::read(std::istream& in) {
  if (!(in >> mode)) {
    KtPushError("Unable to read mode.");
    return;
  }
  KaVertex::read(in, nullptr);
}

void KaFlexibleVertex::write(std::ostream& out) const {
  out << " " << mode << std::endl;
  if (!out) {
    KtPushError("Unable to write mode.");
    return;
  }
  KaVertex::write(out);
}

void KaFlexiblePolygon::read(std::istream& in) {
  int count = 0;
  if (!KaReadElementIds(in, bodyId, materialId) || !KaReadCount(in, count, "Unable to read number of vertices."))
    return;
  if (!(in >> otherBodyId)) {
    KtPushError("Unable to read other body id.");
    return;
  }
  // The vertices grow with the entries actually read, never ahead of them.
  vertices.resize(0);
  for (int i = 0; i < count; ++i) {
    vertices.resize(i + 1);
    vertices[i].read(in);
    // A vertex that fails to read stays in the array, so after an error the count includes that
    // partly read entry.
    if (!in) {
      KtPushError("Unable to read flexible vertex.");
      return;
    }
  }
}

void KaFlexiblePolygon::write(std::ostream& out) const {
  // Fixed notation is set on the caller's stream and is not restored afterwards.
  out.setf(std::ios::fixed, std::ios::floatfield);
  out << "f   " << bodyId << "   " << materialId << "   " << vertices.count() << "   " << otherBodyId << std::endl;
  if (!out) {
    KtPushError("Unable to write body id, material id, numberof vertices, and other body id.");
    return;
  }
  for (const KaFlexibleVertex& v : vertices) {
    // Failure is judged by the errors pushed while this vertex was written, not by the stream
    // state.
    KtMessageMark mark;
    v.write(out);
    if (mark.newError()) {
      KtPushError("Unable to write flexible vertex.");
      return;
    }
  }
}
