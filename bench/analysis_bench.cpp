// Measures the numeric kit of the analysis: closest points of 32-ray arrays,
// Euler decompositions over the twelve axis orders, and activate/deactivate
// pairs on an active set of 1,000 variables.
// Usage: analysis_bench [iterations]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtRay.h"
#include "analysis_kit/KtRotation.h"
#include "fitting/KtActiveSet.h"

namespace {

const int kOrders[12][3] = {{2, 1, 2}, {2, 0, 2}, {1, 2, 1}, {1, 0, 1}, {0, 2, 0}, {0, 1, 0},
                            {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 0, 2}, {0, 2, 1}, {0, 1, 2}};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fixed pseudo-random sequence in [−1, 1).
struct Sequence {
  unsigned seed = 12345;
  double next() {
    seed = seed * 1103515245u + 12345u;
    return double(seed >> 8) / double(1u << 23) - 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 200000;
  if (n <= 0) {
    std::fprintf(stderr, "usage: analysis_bench [iterations > 0]\n");
    return 1;
  }
  Sequence random;
  double checksum = 0;

  // Rays from 32 cameras on a 4 m sphere towards markers near the origin.
  const int kRays = 32, kMarkers = 64;
  std::vector<KtRay> rays(size_t(kRays) * kMarkers);
  for (int m = 0; m < kMarkers; ++m) {
    KtVector3d marker(random.next() * 0.5, random.next() * 0.5, random.next() * 0.5);
    for (int c = 0; c < kRays; ++c) {
      KtVector3d camera(random.next(), random.next(), random.next());
      camera.normalize();
      camera = camera * 4;
      KtVector3d d = marker + KtVector3d(random.next(), random.next(), random.next()) * 0.002 - camera;
      d.normalize();
      rays[size_t(m) * kRays + c] = KtRay(1 + 0.5 * random.next(), camera, d);
    }
  }
  KtVector3d point;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    KtRay::closestPoint(point, &rays[size_t(i % kMarkers) * kRays], kRays);
    checksum += point.x;
  }
  double raySeconds = secondsSince(start);

  const int kTable = 4096;
  std::vector<KtMatrix3d> matrices(kTable);
  for (KtMatrix3d& m : matrices) {
    KtVector3d r(random.next(), random.next(), random.next());
    KtRotationMatrixFromVector(m, r * 3);
  }
  double a1, a2, a3;
  start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    const int* o = kOrders[i % 12];
    KtEulerFromMatrix(a1, a2, a3, matrices[i % kTable], o[0], o[1], o[2]);
    checksum += a1 + a2 + a3;
  }
  double eulerSeconds = secondsSince(start);

  // Half the variables active, as in a body being fitted; each pair flips one
  // inactive variable on and off again.
  const int kVariables = 1000;
  KtActiveSet set(kVariables);
  for (int v = 1; v <= kVariables; v += 2) set.activate(v);
  start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    int v = 2 + 2 * int(i % (kVariables / 2));
    set.activate(v);
    set.deactivate(v);
  }
  double setSeconds = secondsSince(start);
  checksum += set.activeCount;

  std::printf("iterations:                               %ld\n", n);
  std::printf("closest points of 32 rays per second:     %.0f\n", double(n) / raySeconds);
  std::printf("Euler decompositions per second:          %.0f\n", double(n) / eulerSeconds);
  std::printf("activate/deactivate pairs per second:     %.0f  (1,000 variables, 500 active)\n",
              double(n) / setSeconds);
  std::printf("(checksum %g)\n", checksum);
  return 0;
}
