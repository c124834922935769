// Measures the reconstruction of 3D points from calibrated cameras:
// - the calibration's own reconstruction over 8 cameras with a small radial
//   lens distortion (rays with the distortion removed, the least-squares point
//   and its error), in points per second;
// - the analysis's reconstruction of 200 markers over 1,000 frames seen by 32
//   cameras, with the cameras made once from the calibration beside cameras
//   made for every point, in points per second;
// - the banded LDLᵀ factorization of 200,000 rows of bandwidth 4, in seconds.
// Usage: reconstruct_bench [points [frames]]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/KhpCameraList.h"
#include "analysis/KhpReconstruct.h"
#include "analysis/KpCamera.h"
#include "analysis_kit/KtBandSolver.h"
#include "defs/KhCalibrationData.h"
#include "defs/KhReconstructPoint.h"

namespace {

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

// A fixed pseudo-random sequence in [−0.5, 0.5).
struct Sequence {
  unsigned seed = 12345;
  float next() {
    seed = seed * 1103515245u + 12345u;
    return float(seed >> 8) / float(1u << 24) - 0.5f;
  }
};

// n cameras on a circle of radius 3000 around the origin, at alternating
// heights, with a small radial lens distortion.
KhCalibrationData ringCalibration(int n) {
  KhCalibrationData calibration;
  calibration.setNumCameras(n);
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    double eye[3] = {3000 * std::cos(a), 3000 * std::sin(a), (i % 2) ? 1800.0 : 900.0};
    calibration.setCameraDLT(i, pinhole(eye, 600));
    calibration.extra[i].distortion.radial1 = 2e-7f;
  }
  return calibration;
}

// A table of kTable points inside the volume and their noisy observations in
// every camera, point p at [p * cameras].
const int kTable = 4096;
std::vector<KtPoint2D> observationTable(const KhCalibrationData& calibration) {
  int cameras = calibration.numCameras;
  std::vector<KtPoint2D> observations(size_t(kTable) * cameras);
  Sequence random;
  for (int p = 0; p < kTable; ++p) {
    const float point[3] = {1200 * random.next(), 1200 * random.next(), 400 + 1200 * random.next()};
    for (int i = 0; i < cameras; ++i) {
      KtPoint2D& o = observations[size_t(p) * cameras + size_t(i)];
      calibration.project(point, i, o.x, o.y);
      o.x += 0.2f * random.next();
      o.y += 0.2f * random.next();
    }
  }
  return observations;
}

// The calibration's own reconstruction over 8 cameras; points per second.
double calibrationRate(long n, double& checksum) {
  const int kCameras = 8;
  KhCalibrationData calibration = ringCalibration(kCameras);
  std::vector<KtPoint2D> observations = observationTable(calibration);
  KtDArray<int> useAll(kCameras, 1);
  float out[3];
  auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < n; ++k) {
    const KtPoint2D* obs = &observations[size_t(k % kTable) * kCameras];
    checksum += KhReconstructPointFromObservations(obs, useAll, calibration, out);
    checksum += out[k % 3];
  }
  return double(n) / secondsSince(start);
}

// 200 markers in every frame seen by 32 cameras, with the analysis's camera
// lists made once (perCall false) or cameras made per point; points per second.
double analysisRate(long frames, bool perCall, double& checksum) {
  const int kCameras = 32, kMarkers = 200;
  KhCalibrationData calibration = ringCalibration(kCameras);
  std::vector<KtPoint2D> observations = observationTable(calibration);
  KtDArray<int> useAll(kCameras, 1);
  KtArray<KpCamera*> cameras;
  float out[3];
  auto start = std::chrono::steady_clock::now();
  if (!perCall) KhpCamerasOfCalibration(cameras, calibration);
  for (long f = 0; f < frames; ++f) {
    for (int m = 0; m < kMarkers; ++m) {
      const KtPoint2D* obs = &observations[size_t((f * kMarkers + m) % kTable) * kCameras];
      checksum += perCall ? KhpReconstructFromCalibration(obs, useAll, calibration, out)
                          : KhpReconstructFromCameras(obs, useAll, cameras, out);
      checksum += out[m % 3];
    }
  }
  KhpDeleteCameras(cameras);
  return double(frames) * kMarkers / secondsSince(start);
}

// The factorization of a symmetric banded system with n rows; seconds.
double bandSeconds(int n, double& checksum) {
  const int b = 4;
  std::vector<double> a(size_t(n) * b), f(size_t(n) * b);
  std::vector<const double*> aRows(n);
  std::vector<double*> fRows(n);
  for (int i = 0; i < n; ++i) {
    double* row = &a[size_t(i) * b];
    row[0] = 8;
    row[1] = -4 + 0.001 * (i % 7);
    row[2] = 1;
    row[3] = 0.1;
    aRows[i] = row;
    fRows[i] = &f[size_t(i) * b];
  }
  auto start = std::chrono::steady_clock::now();
  KtBandSolver(n, b, aRows.data(), fRows.data());
  double seconds = secondsSince(start);
  checksum += f[size_t(n - 1) * b];
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  long frames = argc > 2 ? std::atol(argv[2]) : 1000;
  if (n <= 0 || frames <= 0) {
    std::fprintf(stderr, "usage: reconstruct_bench [points > 0 [frames > 0]]\n");
    return 1;
  }
  double checksum = 0;
  double calibrationPoints = calibrationRate(n, checksum);
  double once = analysisRate(frames, false, checksum);
  double perCall = analysisRate(frames, true, checksum);
  const int kRows = 200000;
  double band = bandSeconds(kRows, checksum);

  std::printf("points:                                            %ld\n", n);
  std::printf("points reconstructed per second (8 cameras):       %.0f\n", calibrationPoints);
  std::printf("32 cameras, 200 markers, frames:                   %ld\n", frames);
  std::printf("points per second, cameras made once:              %.0f\n", once);
  std::printf("points per second, cameras made per call:          %.0f\n", perCall);
  std::printf("banded factorization, %d rows, bandwidth 4:    %.4f s\n", kRows, band);
  std::printf("(checksum %g)\n", checksum);
  return 0;
}
