#pragma once
// Shared by the take meta data fuzz targets: a tree that the file would carry
// saves, and reads back equal.
#include <sstream>

#include "defs/KhTakeMetaData.h"
#include "tests/fuzz/FuzzSupport.h"

inline void fuzzTakeMetaDataRoundTrip(const KhTakeMetaData& first) {
  fuzzCheck(first.checkWritable(), "accepted tree is refused on saving");
  std::ostringstream out;
  KhWriteTakeMetaData(first, out);
  std::istringstream again(out.str());
  KhTakeMetaData second;
  KhReadTakeMetaData(second, again);
  fuzzCheck(!fuzzHasError(), "saved take meta data does not read", out.str());
  fuzzCheck(first == second, "take meta data read back differs", out.str());
}
