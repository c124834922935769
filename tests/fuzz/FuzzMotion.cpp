// Motion file, text or binary by its header: read, write, read again gives an
// equal motion.
#include <sstream>

#include "motion/KaMotion.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KaMotion first;
  if (!first.read(in) || fuzzHasError()) return 0;
  std::ostringstream out;
  if (!first.write(out) || fuzzHasError()) return 0;
  std::istringstream again(out.str());
  KaMotion second;
  fuzzCheck(second.read(again) && !fuzzHasError(), "written motion does not read", out.str());
  fuzzCheck(first == second, "motion read back differs", out.str());
  return 0;
}
