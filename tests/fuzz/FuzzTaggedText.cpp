// Tagged text reader and its value parsers: every item of any input, and each
// value through the parsers, end without a crash or a hang.
#include <sstream>

#include "base/KtDoubleLinkedList.h"
#include "base/KtSStream.h"
#include "base/KtTaggedText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void readItems(std::istream& in, int depth) {
  for (;;) {
    KtStr tag, value;
    bool simple = false;
    if (!KtReadTaggedBlock(in, tag, value, &simple) || fuzzHasError() || in.eof()) return;
    if (simple) {
      KtStr text = value;
      float xyz[3];
      KtParseXYZ(text, xyz);
      text = value;
      KtStr quoted;
      KtParseDoubleQuoted(text, quoted);
      text = value;
      unsigned rate;
      KtParseTimecodeRate(text, rate);
      text = value;
      KtDoubleLinkedList list;
      KtParseXYZList(text, list);
      for (KtDLListCursor c(&list); !c.atEnd(); c.next()) delete[] static_cast<float*>(c.data());
      fuzzClearMessages();
    } else if (depth < 20) {
      KtISStream block(value.isNull() ? "" : value.chars());
      readItems(block, depth + 1);
      fuzzClearMessages();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  readItems(in, 0);
  fuzzClearMessages();
  return 0;
}
