// System-variable limits file: read, write, read again gives equal limits.
#include <sstream>

#include "defs/KhSysVarLimits.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KhSysVarLimits first;
  if (!first.read(in, false) || fuzzHasError()) return 0;
  std::ostringstream out;
  // A write that refuses what the reader accepted ends the input here without a finding.
  if (!first.write(out) || fuzzHasError()) return 0;
  std::istringstream again(out.str());
  KhSysVarLimits second;
  fuzzCheck(second.read(again, false) && !fuzzHasError(), "written limits do not read", out.str());
  // Equality is judged by the limits' own operator==, not by comparing the written text.
  fuzzCheck(first == second, "limits read back differ", out.str());
  return 0;
}
