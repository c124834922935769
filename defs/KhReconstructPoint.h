#pragma once
// Reconstruction of a 3D point from its observations in several calibrated
// cameras. Every observation (an observed image point of one camera) gives a
// ray (KhCalibrationData::rayOf, lens distortion removed); the point is the
// one closest to the rays: two rays in closed form, any other number by least
// squares. The result is returned in the caller's three floats, and the largest
// distance from it to any ray is the returned error. All arithmetic is single
// precision. Any number of observations is taken; nothing is kept between calls.
// Degenerate input (no observation, one, parallel rays) gives a non-finite
// point without a message; camera ids and entries outside the calibration or
// the frame are an error on the message stack, with a NaN point and error.

#include "base/KtArray.h"
#include "math/KtPoint.h"

class KhCalibrationData;

// Camera ids are 1-based: id k is camera index k - 1. observations[k] is the image point (u, v).
float KhReconstructPoint(const KtPoint2D* observations, const int* cameraIds, unsigned n,
                         const KhCalibrationData& calibration, float out[3]);

// observations[i] and useFlags[i] belong to camera index i; every camera whose
// flag is non-zero contributes, in camera order. Valid flags are not consulted.
float KhReconstructPointFromObservations(const KtPoint2D* observations, const KtArray<int>& useFlags,
                                         const KhCalibrationData& calibration, float out[3]);

// One 2D observation of a raw frame: an id and the image point.
struct Kh2DEntry {
  int id;
  float u;
  float v;
};

// A raw 2D frame: per camera (index camera id - 1) the list of its 2D entries.
using Kh2DFrame = KtDArray<KtDArray<Kh2DEntry> >;

// Observation k is entry entryIndices[k] of the camera with id cameraIds[k].
float KhReconstructPointFromGlobs(const Kh2DFrame& frame, const int* entryIndices, const int* cameraIds, unsigned n,
                                  const KhCalibrationData& calibration, float out[3]);
