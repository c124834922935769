#include "base/KtDataFileHeader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"

void KtWriteDataFileHeader(std::ostream& out, const char* id, float version) {
  if (id)
    out << id << "\n";
  else
    out.setstate(std::ios::badbit);
  out << "v";
  KtWriteFixed(out, 2, version);
  out << "\n";
}

namespace {

// The longest header line read to its end; input that goes on longer (a file
// that is no data file, or input without end) is refused instead of being read on.
const int kMaxHeaderLine = 4096;

// Reads up to and including the line end into `line` (without it); false when
// the line is longer than kMaxHeaderLine. The end of the input ends a line too.
bool readBoundedLine(std::istream& in, std::string& line) {
  line.clear();
  for (int n = 0; n <= kMaxHeaderLine; ++n) {
    int c = in.get();
    if (c == std::char_traits<char>::eof() || c == '\n') return true;
    line += char(c);
  }
  return false;
}

void pushNotA(const KtStr& id) { KtPushErrorStr(KtStr("File is not a ") + (id.isNull() ? KtStr("") : id)); }

}  // namespace

void KtReadDataFileHeader(std::istream& in, const KtStr& id, float programVersion) {
  // Only the first 79 characters of the kind line count.
  char line[80];
  if (!in.get(line, sizeof line, '\n')) {
    KtPushError("Unable to read data file header.");
    pushNotA(id);
    return;
  }
  std::string rest;
  if (!readBoundedLine(in, rest)) {
    KtPushError("Unable to read data file header.");
    pushNotA(id);
    return;
  }
  const char* want = id.isNull() ? "" : id.chars();
  if (strncmp(line, want, strlen(want)) != 0) {
    KtPushError("Invalid datafile header id.");
    pushNotA(id);
    return;
  }

  // The version line: any first character (the v), then a number.
  char v;
  if (!(in >> std::ws) || !in.get(v)) {
    KtPushError("Unable to read data file version.");
    return;
  }
  if (!readBoundedLine(in, rest)) {
    KtPushError("Unable to read data file version.");
    return;
  }
  if (in.eof() && !in.bad()) in.clear();  // a version line without a line end still counts
  const char* start = rest.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  char* end = nullptr;
  double fileVersion = strtod(start, &end);
  if (end == start) {
    KtPushError("Unable to read data file version.");
    return;
  }
  if (std::floor(double(programVersion)) != std::floor(fileVersion))
    KtPushError("Unsupported datafile version %.2f. Application uses version %.2f.", fileVersion,
                double(programVersion));
}

bool KtReadVersionTag(std::istream& in, double& version) {
  char v = 0;
  if (!(in >> v)) {
    KtPushError("Unable to read version identifier.");
    return false;
  }
  if (v != 'v') {
    KtPushError("Version identifier not found.");
    return false;
  }
  double number = 0;
  if (!(in >> number)) {
    KtPushError("Unable to read datafile version number.");
    return false;
  }
  version = number;
  return true;
}
