// Take meta data file: what the reader accepts saves, and reads back equal.
#include <sstream>

#include "defs/KhTakeMetaData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KhTakeMetaData first;
  KhReadTakeMetaData(first, in);
  if (fuzzHasError()) return 0;
  fuzzCheck(first.checkWritable(), "accepted tree is refused on saving");
  std::ostringstream out;
  KhWriteTakeMetaData(first, out);
  std::istringstream again(out.str());
  KhTakeMetaData second;
  KhReadTakeMetaData(second, again);
  fuzzCheck(!fuzzHasError(), "written take meta data does not read", out.str());
  fuzzCheck(first == second, "take meta data read back differs", out.str());
  return 0;
}
