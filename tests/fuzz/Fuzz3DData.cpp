// 3D point data file: read, write, read again gives the same points.
#include <sstream>

#include "defs/Kh3DData.h"
#include "math/KtPoint.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // The message stack is cleared first so that an error left from an earlier input does not end
  // this one.
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  Kh3DData first;
  first.read(in);
  // Only input that the reader accepts has to survive the round trip.
  if (fuzzHasError()) return 0;
  std::ostringstream out;
  first.write(out);
  if (fuzzHasError()) return 0;
  std::istringstream again(out.str());
  Kh3DData second;
  second.read(again);
  fuzzCheck(!fuzzHasError(), "written 3D data does not read", out.str());
  fuzzCheck(first.frameId == second.frameId, "frame id differs", out.str());
  // The loop runs to the larger count, so a point that one read produced and the other did not is
  // caught rather than skipped.
  int n = first.points.count() > second.points.count() ? first.points.count() : second.points.count();
  for (int i = 0; i < n; ++i) {
    const KtPoint* a = i < first.points.count() ? first.points[i] : nullptr;
    const KtPoint* b = i < second.points.count() ? second.points[i] : nullptr;
    // !a == !b holds when both points exist or both are missing.
    fuzzCheck(!a == !b, "point present on one side only", out.str());
    if (a) fuzzCheck(a->x == b->x && a->y == b->y && a->z == b->z, "point read back differs", out.str());
  }
  return 0;
}
