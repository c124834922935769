// Mapping file: what the reader accepts (INCLUDE blocks kept, not followed)
// writes a file that reads back as the same mapping and writes the same text.
#include <sstream>

#include "motion/KaUnlockedMapping.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KaUnlockedMapping first;
  if (!readMappingFile(first, in, false) || fuzzHasError()) return 0;
  std::ostringstream out;
  if (!writeMapping(first, out)) return 0;  // refused on writing
  std::istringstream again(out.str());
  KaUnlockedMapping second;
  fuzzCheck(readMappingFile(second, again, false) && !fuzzHasError(), "written mapping does not read", out.str());
  fuzzCheck(second == first, "mapping read back differs", out.str());
  std::ostringstream out2;
  writeMapping(second, out2);
  fuzzCheck(out.str() == out2.str(), "mapping read back writes differently", out.str() + "\n---\n" + out2.str());
  return 0;
}
