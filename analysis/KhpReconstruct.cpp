/*
 * Reconstructs a 3D point from 2D points seen by several cameras. Each flagged camera's ray is
 * gathered, and the closest point to all rays is taken. The returned error is the largest ray
 * distance from that point.
 */
#include "analysis/KhpReconstruct.h"

#include <algorithm>
#include <cmath>

#include "analysis/KpCamera.h"
#include "analysis_kit/KtRay.h"
#include "defs/KhCalibrationData.h"

namespace {

// KhpTriangulate of the gathered rays, or 0 with out untouched below two.
float triangulateEnough(const KtArray<KtRay>& rays, float out[3]) {
  if (rays.count() < 2) return 0.0f;
  return KhpTriangulate(rays.data(), rays.count(), out);
}

}  // namespace

float KhpTriangulate(const KtRay* rays, int n, float out[3]) {
  KtVector3d point;
  KtRay::closestPoint(point, rays, n);
  out[0] = float(point.x);
  out[1] = float(point.y);
  out[2] = float(point.z);
  double largest = 0;
  // The error is the square root of the largest distance2 over the rays.
  for (int i = 0; i < n; ++i) largest = std::max(largest, KtRay::distance2(rays[i], point));
  return float(std::sqrt(largest));
}

float KhpReconstructFromCameras(const KtPoint2D* points, const KtArray<int>& flags,
                                const KtArray<KpCamera*>& cameras, float out[3]) {
  KtArray<KtRay> rays;
  // Only the first min(flag count, camera count) entries are considered.
  int n = std::min(flags.count(), cameras.count());
  for (int i = 0; i < n; ++i)
    if (flags[i] && cameras[i]) rays.append(cameras[i]->rayOf(points[i].x, points[i].y));
  return triangulateEnough(rays, out);
}

float KhpReconstructFromCalibration(const KtPoint2D* points, const KtArray<int>& flags,
                                    const KhCalibrationData& calibration, float out[3]) {
  KtArray<KtRay> rays;
  int n = std::min(flags.count(), calibration.numCameras);
  for (int i = 0; i < n; ++i) {
    if (!flags[i] || !calibration.isCameraValid(i)) continue;
    double L[KpCamera::kNumDLT];
    for (int k = 0; k < KpCamera::kNumDLT; ++k) L[k] = calibration.dlt[k][i];
    // A temporary camera is built for each call, and it uses the stored distortion directly rather
    // than KhpCameraLens's choice by K.
    KpCamera camera(L, calibration.extra[i].distortion);
    rays.append(camera.rayOf(points[i].x, points[i].y));
  }
  return triangulateEnough(rays, out);
}
