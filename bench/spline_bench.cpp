// Measures the tolerance-band smoothing spline: the windowed driver on a noisy
// sine (δ 0.5, λ 1e-3, window 500, overlap 20) of 10,000 samples, with the
// same figure for 1,000 samples beside it, as the time per series, the time
// per sample and the number of solve steps.
// Usage: spline_bench [repeats]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/KtBandSpline.h"

namespace {

// A fixed pseudo-random sequence in [−1, 1).
struct Sequence {
  unsigned seed = 12345;
  double next() {
    seed = seed * 1103515245u + 12345u;
    return double(seed >> 8) / double(1u << 23) - 1;
  }
};

struct Result {
  double seconds;
  int steps;
  double worst;  // the largest distance of a knot from its sample
};

// Smooths n samples of a sine of amplitude 10 (a period every 200 frames)
// with noise of ±1, `repeats` times; the time is the best run.
Result run(int n, int repeats) {
  Sequence random;
  std::vector<double> t(n), y(n), f(n), s(n);
  std::vector<int32_t> states(n);
  for (int i = 0; i < n; ++i) {
    t[i] = i + 1;
    y[i] = 10 * std::sin(2 * M_PI * i / 200) + random.next();
  }
  Result r{1e30, 0, 0};
  KtBandSplineAlloc(n);
  for (int k = 0; k < repeats; ++k) {
    auto start = std::chrono::steady_clock::now();
    r.steps = KtBandSplineSmooth(n, t.data(), y.data(), states.data(), f.data(), s.data(), 500, 20, false, 0.5, 1e-3);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < r.seconds) r.seconds = seconds;
  }
  KtBandSplineFree(n);
  for (int i = 0; i < n; ++i) r.worst = std::fmax(r.worst, std::fabs(f[i] - y[i]));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  if (repeats <= 0) {
    std::fprintf(stderr, "usage: spline_bench [repeats > 0]\n");
    return 1;
  }
  for (int n : {1000, 10000}) {
    Result r = run(n, repeats);
    std::printf("%6d samples: %8.3f ms  %6.3f us/sample  %6d solve steps  largest offset %.6f\n", n, r.seconds * 1e3,
                r.seconds * 1e6 / n, r.steps, r.worst);
  }
  return 0;
}
