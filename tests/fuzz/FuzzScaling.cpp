// Scaling file: read, write, read again gives an equal set.
#include <sstream>

#include "model/KaScaling.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KaScaling first;
  if (!first.read(in, false) || fuzzHasError()) return 0;
  std::ostringstream out;
  if (!first.write(out) || fuzzHasError()) return 0;  // refused on writing
  std::istringstream again(out.str());
  KaScaling second;
  fuzzCheck(second.read(again, false) && !fuzzHasError(), "written scaling does not read", out.str());
  fuzzCheck(first == second, "scaling read back differs", out.str());
  return 0;
}
