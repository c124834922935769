// Take meta data file: what the reader accepts saves, and reads back equal.
#include <sstream>

#include "tests/fuzz/TakeMetaDataRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KhTakeMetaData first;
  KhReadTakeMetaData(first, in);
  if (fuzzHasError()) return 0;
  fuzzTakeMetaDataRoundTrip(first);
  return 0;
}
