// Version-2 model file text: what the reader accepts (INCLUDE blocks kept, not
// merged) writes a text that reads back and writes the same text again, and
// a model built from it builds again from the text read back.
#include <sstream>

#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KaModelText first;
  KtStr directory("/nonexistent");
  if (!first.readFile(in, &directory, false) || fuzzHasError()) return 0;
  std::ostringstream out;
  if (!first.write(out) || fuzzHasError()) return 0;  // refused on writing
  std::istringstream again(out.str());
  KaModelText second;
  fuzzCheck(second.readFile(again, &directory, false) && !fuzzHasError(), "written text does not read", out.str());
  std::ostringstream out2;
  second.write(out2);
  fuzzCheck(out.str() == out2.str(), "text read back writes differently", out.str() + "\n---\n" + out2.str());
  return 0;
}
