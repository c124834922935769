#pragma once
// Shared by the take meta data fuzz targets: a tree that the file would carry
// saves, and reads back equal. A tree read from a file must save; one made by
// set may hold values that the save refuses.
#include <sstream>

#include "defs/KhTakeMetaData.h"
#include "tests/fuzz/FuzzSupport.h"

inline void fuzzTakeMetaDataRoundTrip(const KhTakeMetaData& first, bool mustSave = true) {
  bool writable = first.checkWritable();
  if (!writable && !mustSave) {
    fuzzClearMessages();
    return;
  }
  fuzzCheck(writable, "accepted tree is refused on saving");
  std::ostringstream out;
  KhWriteTakeMetaData(first, out);
  std::istringstream again(out.str());
  KhTakeMetaData second;
  KhReadTakeMetaData(second, again);
  fuzzCheck(!fuzzHasError(), "saved take meta data does not read", out.str());
  fuzzCheck(first == second, "take meta data read back differs", out.str());
}
