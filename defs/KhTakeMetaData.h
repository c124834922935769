#pragma once
// KhTakeMetaData is the root of one take's meta data: a KtMetaDataTag whose own
// name and value stay null and whose children are the top-level tags. It adds
// no data. The take meta data file is a two-line header ("Torva Studios Take
// Meta Data File", then "v1.00") followed by the tags in their text form; it is
// read and written as a plain file. The file functions take any root tag, own
// nothing they are given, return no result and report every failure on the
// global message stack, which the caller tests.

#include <iosfwd>

#include "base/KtStr.h"
#include "defs/KtMetaDataTag.h"

class KhTakeMetaData : public KtMetaDataTag {
public:
  KhTakeMetaData() = default;
  // The items of the stream are added to the root.
  bool read(std::istream& in) { return KtMetaDataTag::read(in); }
  // The top-level tags at level 0.
  void write(std::ostream& out) const { KtMetaDataTag::write(out); }
};

// Reads and checks the header line and the version line; only version 1.0 is
// accepted. True on success, with the version handed back when asked.
bool KhCheckTakeMetaDataHeader(std::istream& in, float* versionOut = nullptr);
// Empties the root (its name becomes null), checks the header ("File is not a
// valid take meta data file." on top of the reason when it fails) and reads the
// tags; the tags read before an error stay.
void KhReadTakeMetaData(KtMetaDataTag& root, std::istream& in);
void KhWriteTakeMetaDataHeader(std::ostream& out);
void KhWriteTakeMetaData(const KtMetaDataTag& root, std::ostream& out);
// KtCheckReadable, then the plain file, read into a fresh tree that the root
// takes over only when the whole file was read: a file that cannot be opened
// ("Unable to open '%s'.") or read leaves the root as it was.
void KhLoadTakeMetaData(KtMetaDataTag& root, const KtStr& fileName);
// KtCheckWritable and KtMetaDataTag::checkWritable, then the plain file; a
// tree that would not read back, a failed open, write or close gives "Unable to
// save file \"%s\"." and leaves the file as it was.
void KhSaveTakeMetaData(const KtMetaDataTag& root, const KtStr& fileName);
