// Data file header: the header reader, the version tag reader and the header
// checks of the take meta data and body definition files end on any input.
#include <sstream>

#include "base/KtDataFileHeader.h"
#include "defs/KhBodyDef.h"
#include "defs/KhTakeMetaData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::string text = fuzzText(data, size);
  fuzzClearMessages();
  {
    std::istringstream in(text);
    KtReadDataFileHeader(in, KtStr("Kem Problem Definition File"), 1.0f);
  }
  {
    std::istringstream in(text);
    double version = 0;
    KtReadVersionTag(in, version);
  }
  {
    std::istringstream in(text);
    KhCheckTakeMetaDataHeader(in);
  }
  {
    std::istringstream in(text);
    KhBodyDef::checkHeader(in);
  }
  fuzzClearMessages();
  return 0;
}
