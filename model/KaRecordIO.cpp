/*
 * Small stream helpers for the version-1 records, each returning false on failure:
 * KaReadElementIds and KaReadCount push their own message, KaCheckNameLine checks a line already
 * read, and KaReadPoint pushes nothing, leaving that to its caller.
 */
#include "model/KaRecordIO.h"

#include <istream>
#include <ostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"

bool KaReadPoint(std::istream& in, KtPoint& p) {
  float x = 0, y = 0, z = 0;
  if (!KtReadFloat(in, x) || !KtReadFloat(in, y) || !KtReadFloat(in, z)) return false;
  p = KtPoint(x, y, z);
  return true;
}

bool KaReadElementIds(std::istream& in, int& bodyId, int& materialId) {
  // When the body id fails, the material id is not attempted.
  if (!(in >> bodyId)) {
    KtPushError("Unable to read body id.");
    return false;
  }
  if (!(in >> materialId)) {
    KtPushError("Unable to read material id.");
    return false;
  }
  return true;
}

bool KaCheckNameLine(const KtStr& line) {
  const char* c = line.chars();
  for (int i = 0; i < line.length(); ++i) {
    if (c[i] == '\0') {
      KtPushError("A name field holds a NUL character.");
      return false;
    }
    if (c[i] == '\r') {
      KtPushError("A name field holds a carriage return.");
      return false;
    }
  }
  return true;
}

bool KaReadCount(std::istream& in, int& count, const char* message) {
  // A negative count is already stored in count when it is refused.
  if (in >> count && count >= 0) return true;
  KtPushError("%s", message);
  return false;
}

void KaWriteOneLine(std::ostream& out, const KtStr& text) {
  if (text.isNull()) {
    out.setstate(std::ios::badbit);
    return;
  }
  // The loop stops at the first NUL of chars(), so nothing after one is written.
  for (const char* c = text.chars(); *c; ++c) out << (*c == '\n' || *c == '\r' ? ' ' : *c);
}
