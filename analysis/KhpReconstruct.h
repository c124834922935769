#pragma once
// A 3D point from the rays of several cameras, with the largest distance of
// the point from any of them as the residual. Image points are given per
// camera (index as in the camera list or calibration), with a flag per camera
// choosing the ones that take part. Results are single precision. Fewer than
// two taking part give the residual 0 and leave the output untouched.
// Nothing is kept between calls and nothing reported.

#include "base/KtArray.h"
#include "math/KtPoint.h"

class KhCalibrationData;
class KpCamera;
class KtRay;

// The weighted closest point of the n rays into out, and the square root of
// the largest squared distance of the point from a ray (0 for n <= 0).
float KhpTriangulate(const KtRay* rays, int n, float out[3]);

// The point of the rays through points[i] of cameras[i] for every camera
// whose flags[i] is set (cameras that are null do not take part).
// Requires: points holds an entry for every camera flagged.
float KhpReconstructFromCameras(const KtPoint2D* points, const KtArray<int>& flags,
                                const KtArray<KpCamera*>& cameras, float out[3]);

// The same through the cameras of the calibration whose flag and valid flag
// are set, each made for the call from its eleven coefficients and its stored
// distortion (the K value is not applied).
float KhpReconstructFromCalibration(const KtPoint2D* points, const KtArray<int>& flags,
                                    const KhCalibrationData& calibration, float out[3]);
