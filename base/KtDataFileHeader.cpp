#include "base/KtDataFileHeader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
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

void skipRestOfLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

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
  skipRestOfLine(in);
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
  std::string rest;
  std::getline(in, rest);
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
