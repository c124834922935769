// Take meta data edited as the "set" method does: the input is path, value,
// path, value ... separated by NUL characters. Every path that set accepts
// leaves a tree that saves, and reads back equal.
#include <sstream>
#include <string>
#include <vector>

#include "defs/KhTakeMetaData.h"
#include "tests/fuzz/FuzzSupport.h"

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
  fuzzCheck(first.checkWritable(), "tree made by set is refused on saving");
  std::ostringstream out;
  KhWriteTakeMetaData(first, out);
  std::istringstream again(out.str());
  KhTakeMetaData second;
  KhReadTakeMetaData(second, again);
  fuzzCheck(!fuzzHasError(), "saved take meta data does not read", out.str());
  fuzzCheck(first == second, "take meta data read back differs", out.str());
  return 0;
}
