// Problem definition file: read, write, read again gives an equal definition.
#include <sstream>

#include "defs/KhProbDef.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KhProbDef first;
  if (!first.read(in, false) || fuzzHasError()) return 0;
  std::ostringstream out;
  first.write(out);
  if (fuzzHasError() || out.fail()) return 0;  // refused on writing
  std::istringstream again(out.str());
  KhProbDef second;
  fuzzCheck(second.read(again, false) && !fuzzHasError(), "written problem definition does not read", out.str());
  fuzzCheck(first == second, "problem definition read back differs", out.str());
  return 0;
}
