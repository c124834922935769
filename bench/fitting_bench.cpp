// Times the marker-fit objective of family B on chains of 5, 15 and 30 bones,
// each bone turned by three rotation records about X, Y and Z (one variable
// each) and carrying three Fixed markers, and prints nanoseconds per call.
// Usage: fitting_bench [calls per chain]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "FittingBenchChain.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KtActiveSet.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  long calls = argc > 1 ? std::atol(argv[1]) : 200000;
  if (calls <= 0) {
    std::fprintf(stderr, "usage: fitting_bench [calls per chain > 0]\n");
    return 1;
  }
  double checksum = 0;
  std::printf("calls per chain:                          %ld\n", calls);
  for (int bones : {5, 15, 30}) {
    KpBone* root = buildBenchChain(bones);
    KtActiveSet set(3 * bones);
    KpBone::prepareChain(root, set);
    KtVectorN x(uint32_t(3 * bones));
    benchStart(x);
    auto start = std::chrono::steady_clock::now();
    for (long c = 0; c < calls; ++c) {
      x[uint32_t(c % x.count)] += 1e-9;
      checksum += KhpMarkerFitErrorB(root, x, set, nullptr, 2000.0, 0.0);
    }
    double seconds = secondsSince(start);
    std::printf("KhpMarkerFitErrorB, %2d bones, 3 rotations and 3 markers each: %8.1f ns per call\n", bones,
                seconds * 1e9 / double(calls));
    KtActiveSet scratch;
    KpBone::unfoldAll(root, scratch);
    KpBone::deleteTree(root);
  }
  std::printf("(checksum %g)\n", checksum);
  return 0;
}
