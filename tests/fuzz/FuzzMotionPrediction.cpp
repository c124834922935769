// Prediction motion file: the reader ends on any input without a crash or a hang.
#include <sstream>

#include "motion/KaMotion.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KaMotion motion;
  motion.readPrediction(in);
  return 0;
}
