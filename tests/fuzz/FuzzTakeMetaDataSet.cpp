// Take meta data edited as the "set" method does: the input is path, value,
// path, value ... separated by NUL characters. Every tree that the save takes
// reads back equal.
#include <string>
#include <vector>

#include "tests/fuzz/TakeMetaDataRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0')
      fields.emplace_back();
    else
      fields.back() += char(data[i]);
  }
  KhTakeMetaData first;
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    KtStr path(fields[i].c_str());
    if (KtMetaDataTag::checkPathNames(path)) first.setValue(path, KtStr(fields[i + 1].c_str()));
    fuzzClearMessages();
  }
  fuzzTakeMetaDataRoundTrip(first, false);
  return 0;
}
