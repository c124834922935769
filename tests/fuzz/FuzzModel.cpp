// Graphic model file, either version: what the reader accepts writes as a
// version-1 file that reads back and writes the same text again.
#include <sstream>

#include "modelfile/KaModel.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KaModel first;
  first.readFile(in, KtStr("/nonexistent"));
  if (fuzzHasError()) return 0;
  std::ostringstream out;
  first.writeV1(out);
  if (fuzzHasError() || out.fail()) return 0;  // refused on writing
  std::istringstream again(out.str());
  KaModel second;
  second.readFile(again, KtStr("/nonexistent"));
  fuzzCheck(!fuzzHasError(), "written model does not read", out.str());
  std::ostringstream out2;
  second.writeV1(out2);
  fuzzCheck(out.str() == out2.str(), "model read back writes differently", out.str() + "\n---\n" + out2.str());
  return 0;
}
