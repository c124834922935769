// Body definition file against a problem definition of four bodies (Hips,
// Chest, Neck, Head of the types 0, 2, 1, 3): read, write, read again gives an
// equal definition.
#include <sstream>

#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const KhProbDef& probDef() {
  static KhProbDef* p = [] {
    KhProbDef* d = new KhProbDef;
    const char* names[] = {"Hips", "Chest", "Neck", "Head"};
    const int types[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) d->addBodyMap(names[i], i ? names[i - 1] : kKhReferenceSystemZero, i + 1)->type = types[i];
    return d;
  }();
  return *p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KhBodyDef first;
  if (!first.read(in, &probDef(), KtStr("")) || fuzzHasError()) return 0;
  std::ostringstream out;
  first.write(out, &probDef());
  if (fuzzHasError() || out.fail()) return 0;
  std::istringstream again(out.str());
  KhBodyDef second;
  fuzzCheck(second.read(again, &probDef(), KtStr("")) && !fuzzHasError(), "written body definition does not read",
            out.str());
  fuzzCheck(first == second, "body definition read back differs", out.str());
  return 0;
}
