// Measures how many rotations per second are composed from Euler angles and
// decomposed back into them, over the six orders with three different axes.
// Usage: math_bench [iterations]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "math/KtEuler.h"

namespace {

const int kOrders[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 2000000;
  if (n <= 0) {
    std::fprintf(stderr, "usage: math_bench [iterations > 0]\n");
    return 1;
  }

  // A fixed table of angle triples, reused cyclically.
  const int kTable = 4096;
  std::vector<float> angles(3 * kTable);
  unsigned seed = 12345;
  for (float& a : angles) {
    seed = seed * 1103515245u + 12345u;
    a = (float(seed >> 8) / float(1u << 24) - 0.5f) * 6.2831855f;
  }

  std::vector<KtRotMatrix> matrices(kTable);
  double checksum = 0;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    int k = int(i % kTable);
    KtRotMatrixFromEuler(matrices[k], &angles[3 * k], kOrders[i % 6]);
    checksum += matrices[k].m[i % 9];
  }
  double composeSeconds = secondsSince(start);

  float out[3] = {0, 0, 0};
  start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    KtEulerFromRotMatrix(out, kOrders[i % 6], matrices[i % kTable]);
    checksum += out[i % 3];
  }
  double decomposeSeconds = secondsSince(start);

  std::printf("iterations:                      %ld\n", n);
  std::printf("rotations composed per second:   %.0f\n", double(n) / composeSeconds);
  std::printf("Euler decompositions per second: %.0f\n", double(n) / decomposeSeconds);
  std::printf("(checksum %g)\n", checksum);
  return 0;
}
