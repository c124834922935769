// Measures how many 3D points per second are reconstructed from their
// observations in 8 calibrated cameras with a small radial lens distortion:
// rays with the distortion removed, then the least-squares point and its error.
// Usage: reconstruct_bench [points]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "defs/KhCalibrationData.h"
#include "defs/KhReconstructPoint.h"

namespace {

const int kCameras = 8;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// DLT coefficients of a pinhole camera at `eye` looking at the origin, focal length f.
KtDArray<float> pinhole(const double eye[3], double f) {
  double z[3] = {-eye[0], -eye[1], -eye[2]};
  double n = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  for (double& c : z) c /= n;
  double x[3] = {z[1], -z[0], 0};  // z × (0, 0, 1)
  n = std::sqrt(x[0] * x[0] + x[1] * x[1]);
  for (double& c : x) c /= n;
  double y[3] = {x[1] * z[2] - x[2] * z[1], x[2] * z[0] - x[0] * z[2], x[0] * z[1] - x[1] * z[0]};
  double d = -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
  const double* axes[2] = {x, y};
  KtDArray<float> L(11);
  for (int r = 0; r < 2; ++r) {
    const double* a = axes[r];
    for (int k = 0; k < 3; ++k) L[4 * r + k] = float(f * a[k] / d);
    L[4 * r + 3] = float(-f * (a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2]) / d / 10);
  }
  for (int k = 0; k < 3; ++k) L[8 + k] = float(z[k] / d);
  return L;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (n <= 0) {
    std::fprintf(stderr, "usage: reconstruct_bench [points > 0]\n");
    return 1;
  }

  KhCalibrationData calibration;
  calibration.setNumCameras(kCameras);
  for (int i = 0; i < kCameras; ++i) {
    double a = 2 * M_PI * i / kCameras;
    double eye[3] = {3000 * std::cos(a), 3000 * std::sin(a), (i % 2) ? 1800.0 : 900.0};
    calibration.setCameraDLT(i, pinhole(eye, 600));
    calibration.extra[i].distortion.radial1 = 2e-7f;
  }

  // A fixed table of points and their observations, reused cyclically.
  const int kTable = 4096;
  std::vector<KtPoint2D> observations(size_t(kTable) * kCameras);
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return float(seed >> 8) / float(1u << 24) - 0.5f;
  };
  for (int p = 0; p < kTable; ++p) {
    const float point[3] = {1200 * next(), 1200 * next(), 400 + 1200 * next()};
    for (int i = 0; i < kCameras; ++i) {
      KtPoint2D& o = observations[size_t(p) * kCameras + size_t(i)];
      calibration.project(point, i, o.x, o.y);
      o.x += 0.2f * next();
      o.y += 0.2f * next();
    }
  }
  KtDArray<int> useAll(kCameras, 1);

  double checksum = 0;
  float out[3];
  auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < n; ++k) {
    const KtPoint2D* obs = &observations[size_t(k % kTable) * kCameras];
    checksum += KhReconstructPointFromObservations(obs, useAll, calibration, out);
    checksum += out[k % 3];
  }
  double seconds = secondsSince(start);

  std::printf("points:                                      %ld\n", n);
  std::printf("points reconstructed per second (8 cameras): %.0f\n", double(n) / seconds);
  std::printf("(checksum %g)\n", checksum);
  return 0;
}
