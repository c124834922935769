/*
 * Reads and writes the take meta data file: a two-line header (file id line, then version line)
 * followed by a KtMetaDataTag tree in its text form. Load wraps the stream reader with a
 * readability check and reads into a scratch tree, copying it over the root only when no new error
 * was pushed. Save checks writability and calls the tree's checkWritable before opening the file,
 * so an unreadable tree never touches disk. A failed close is reported after the write.
 */
#include "defs/KhTakeMetaData.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

#include "base/KtDataFileHeader.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"

namespace {

const char* const kFileId = "Torva Studios Take Meta Data File";
const float kVersion = 1.0f;

// Turns a null string into an empty C string, so the file checks always get a valid pointer.
const char* textOfTag(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

}  // namespace

bool KhCheckTakeMetaDataHeader(std::istream& in, float* versionOut) {
  // A first line longer than 79 characters fails like a missing one.
  char line[80];
  if (!in.getline(line, sizeof line)) {
    KtPushError("Unable to read from file.");
    return false;
  }
  // Only the id's own length is compared, so extra text after the id on the first line is
  // accepted.
  if (strncmp(line, kFileId, strlen(kFileId)) != 0) {
    KtPushError("Invalid datafile type.");
    return false;
  }
  double version = 0;
  if (!KtReadVersionTag(in, version)) return false;
  // Drops the rest of the version line, up to 80 characters, so the tag reader starts on the next
  // line.
  in.ignore(80, '\n');
  // Accepts only versions with the same whole part as kVersion and no newer: with kVersion 1.0,
  // the value 1.0 passes, while 1.5 (newer) and 0.9 (whole part 0) are rejected.
  if (version > double(kVersion) || std::floor(version) != std::floor(double(kVersion))) {
    KtPushError("Unsupported datafile version %.2f. Application supports version %.2f.", version, double(kVersion));
    return false;
  }
  if (versionOut) *versionOut = float(version);
  return true;
}

void KhReadTakeMetaData(KtMetaDataTag& root, std::istream& in) {
  root.setName(KtStr());
  root.clear();
  if (!KhCheckTakeMetaDataHeader(in)) {
    KtPushError("File is not a valid take meta data file.");
    return;
  }
  root.read(in);
}

void KhWriteTakeMetaDataHeader(std::ostream& out) { KtWriteDataFileHeader(out, kFileId, kVersion); }

void KhWriteTakeMetaData(const KtMetaDataTag& root, std::ostream& out) {
  KhWriteTakeMetaDataHeader(out);
  root.write(out);
}

void KhLoadTakeMetaData(KtMetaDataTag& root, const KtStr& fileName) {
  const char* name = textOfTag(fileName);
  if (!KtCheckReadable(name)) return;
  KtIFStream in(name);
  if (!in.is_open()) {
    KtPushError("Unable to open '%s'.", KtEscapeForMessage(name).chars());
    return;
  }
  // Read into a fresh tree, taken over only when the whole file was read.
  KtMetaDataTag fresh;
  // The mark separates errors pushed by this read from any already on the stack, so older errors
  // do not block the load.
  KtMessageMark mark;
  KhReadTakeMetaData(fresh, in);
  if (!mark.newError()) root = fresh;
}

void KhSaveTakeMetaData(const KtMetaDataTag& root, const KtStr& fileName) {
  const char* name = textOfTag(fileName);
  if (!KtCheckWritable(name)) return;
  // Nothing is written when a tag would not read back.
  if (!root.checkWritable()) {
    KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(name).chars());
    return;
  }
  KtOFStream out(name);
  if (!out.is_open()) {
    KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(name).chars());
    return;
  }
  KhWriteTakeMetaData(root, out);
  if (!out.closeChecked()) {
    KtPushError("Error writing take meta data.");
    KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(name).chars());
  }
}
