/*
 * Turns one point's 2D observations in calibrated cameras into a 3D point. KhReconstructPoint
 * checks every camera id, asks the calibration for each observation's ray and normalises its
 * direction. It then solves the closest approach for two rays, or a 3x3 least-squares system for
 * any other count. KhReconstructPointFromObservations and KhReconstructPointFromGlobs only gather
 * observations and 1-based camera ids into scratch arrays before calling it. Each call works in
 * its own KhScratch arrays, so no state is shared between calls.
 */
#include "defs/KhReconstructPoint.h"

#include <cmath>

#include "base/KtMessageStack.h"
#include "defs/KhCalibrationData.h"
#include "math/KtPoint.h"

namespace {

// Work arrays sized to the call: up to kInline entries on the stack, more on the heap.
const unsigned kInline = 32;

template <class T>
class KhScratch {
public:
  // Up to kInline items use inline_, which items_ points to by default; larger counts get the heap
  // array instead.
  explicit KhScratch(unsigned n) {
    if (n > kInline) {
      heap_.resize(int(n));
      items_ = heap_.data();
    }
  }
  // Copying is deleted because items_ may point into the object's own inline_, so a copy would
  // point into the source.
  KhScratch(const KhScratch&) = delete;
  KhScratch& operator=(const KhScratch&) = delete;
  T* items() { return items_; }

private:
  T inline_[kInline];
  KtArray<T> heap_;
  T* items_ = inline_;
};

// Both the point and the returned error become NaN, so a caller checking either one sees the
// failure.
float invalidResult(float out[3]) {
  out[0] = out[1] = out[2] = NAN;
  return NAN;
}

KtPoint sub(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
KtPoint addScaled(const KtPoint& a, const KtPoint& d, float t) {
  return KtPoint(a.x + t * d.x, a.y + t * d.y, a.z + t * d.z);
}

// Closest approach of two lines: the midpoint, and half the gap as the error.
float intersectTwo(const KtPoint* o, const KtPoint* d, float out[3]) {
  // The directions must be unit vectors; c is then the cosine between the rays. Parallel rays give
  // den = 0 and a non-finite result. For example, o0 = (0,0,0), d0 = (1,0,0), o1 = (0,0,1) and d1
  // = (0,1,0) give c = 0 and t0 = t1 = 0. The point is (0, 0, 0.5) and the error is 0.5.
  float c = KtDot(d[0], d[1]);
  KtPoint w = sub(o[1], o[0]);
  float wd0 = KtDot(w, d[0]);
  float wd1 = KtDot(w, d[1]);
  float den = 1 - c * c;
  // t0 and t1 place the ends of the shortest segment between the two lines, which is perpendicular
  // to both.
  float t0 = (wd0 - c * wd1) / den;
  float t1 = (c * wd0 - wd1) / den;
  KtPoint p0 = addScaled(o[0], d[0], t0);
  KtPoint p1 = addScaled(o[1], d[1], t1);
  out[0] = (p0.x + p1.x) * 0.5f;
  out[1] = (p0.y + p1.y) * 0.5f;
  out[2] = (p0.z + p1.z) * 0.5f;
  return KtLength(sub(p1, p0)) * 0.5f;
}

// Least squares: sum (I - d dᵀ) p = sum (o - d (o · d)), by elimination without pivoting.
float leastSquares(const KtPoint* o, const KtPoint* d, unsigned n, float out[3]) {
  float a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0;
  float b0 = 0, b1 = 0, b2 = 0;
  for (unsigned k = 0; k < n; ++k) {
    const KtPoint& dk = d[k];
    // Only the upper triangle is summed because each term I - d dᵀ is symmetric.
    a00 += 1 - dk.x * dk.x;
    a01 += -dk.x * dk.y;
    a02 += -dk.x * dk.z;
    a11 += 1 - dk.y * dk.y;
    a12 += -dk.y * dk.z;
    a22 += 1 - dk.z * dk.z;
    float od = KtDot(o[k], dk);
    b0 += o[k].x - dk.x * od;
    b1 += o[k].y - dk.y * od;
    b2 += o[k].z - dk.z * od;
  }
  // Gaussian elimination with the pivots a00, a11p and a22pp unchecked; a zero pivot yields inf or
  // NaN. a12p and a21p are equal in exact arithmetic but are computed separately.
  float e1 = a01 / a00;
  float e2 = a02 / a00;
  float b0p = b0 / a00;
  float a11p = a11 - a01 * e1;
  float a12p = a12 - a01 * e2;
  float a21p = a12 - a02 * e1;
  float a22p = a22 - a02 * e2;
  float f = a12p / a11p;
  float b1p = (b1 - a01 * b0p) / a11p;
  float a22pp = a22p - a21p * f;
  float z = (b2 - a02 * b0p - a21p * b1p) / a22pp;
  float y = b1p - f * z;
  // Back substitution: x = b0p - e1·y - e2·z, with y replaced by b1p - f·z.
  float x = b0p - e1 * b1p - (e2 - e1 * f) * z;
  out[0] = x, out[1] = y, out[2] = z;

  KtPoint p(x, y, z);
  float error = 0;
  for (unsigned k = 0; k < n; ++k) {
    // The distance from p to ray k is |(p - o) × d| / |d|. The error is the largest of these, not
    // an average.
    KtPoint c = KtCross(sub(p, o[k]), d[k]);
    float distance = std::sqrt(KtDot(c, c) / KtDot(d[k], d[k]));
    if (distance > error) error = distance;
  }
  return error;
}

}  // namespace

float KhReconstructPoint(const KtPoint2D* observations, const int* cameraIds, unsigned n,
                         const KhCalibrationData& calibration, float out[3]) {
  // Every id is checked before any ray is computed; the first bad one aborts the call.
  for (unsigned k = 0; k < n; ++k)
    if (cameraIds[k] < 1 || cameraIds[k] > calibration.numCameras) {
      KtPushError("Invalid camera id %d for the reconstruction.", cameraIds[k]);
      return invalidResult(out);
    }

  KhScratch<KtPoint> origins(n), directions(n);
  KtPoint* o = origins.items();
  KtPoint* d = directions.items();
  for (unsigned k = 0; k < n; ++k) {
    float origin[3], direction[3];
    calibration.rayOf(cameraIds[k] - 1, observations[k].x, observations[k].y, origin, direction);
    // Normalised because intersectTwo and leastSquares assume unit directions; a zero-length
    // direction gives NaN.
    float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    o[k] = KtPoint(origin[0], origin[1], origin[2]);
    d[k] = KtPoint(direction[0] / length, direction[1] / length, direction[2] / length);
  }
  // Only n == 2 takes the closed form. Zero or one observation goes to leastSquares and comes out
  // non-finite.
  if (n == 2) return intersectTwo(o, d, out);
  return leastSquares(o, d, n, out);
}

float KhReconstructPointFromObservations(const KtPoint2D* observations, const KtArray<int>& useFlags,
                                         const KhCalibrationData& calibration, float out[3]) {
  // Only the cameras present in both the calibration and the flags take part; extra flags are
  // ignored.
  int cameras = calibration.numCameras < useFlags.count() ? calibration.numCameras : useFlags.count();
  unsigned n = 0;
  for (int i = 0; i < cameras; ++i)
    if (useFlags[i] != 0) ++n;
  KhScratch<KtPoint2D> selected(n);
  KhScratch<int> ids(n);
  unsigned k = 0;
  for (int i = 0; i < cameras; ++i)
    if (useFlags[i] != 0) {
      selected.items()[k] = observations[i];
      // Camera index i becomes the 1-based id i + 1 that KhReconstructPoint expects.
      ids.items()[k] = i + 1;
      ++k;
    }
  return KhReconstructPoint(selected.items(), ids.items(), n, calibration, out);
}

float KhReconstructPointFromGlobs(const Kh2DFrame& frame, const int* entryIndices, const int* cameraIds, unsigned n,
                                  const KhCalibrationData& calibration, float out[3]) {
  KhScratch<KtPoint2D> observations(n);
  for (unsigned k = 0; k < n; ++k) {
    int camera = cameraIds[k];
    int entry = entryIndices[k];
    // The camera is checked against the frame size here. KhReconstructPoint checks it against the
    // calibration afterwards.
    if (camera < 1 || camera > frame.count() || entry < 0 || entry >= frame[camera - 1].count()) {
      KtPushError("No 2D entry %d for camera %d in the frame.", entry, camera);
      return invalidResult(out);
    }
    const Kh2DEntry& e = frame[camera - 1][entry];
    observations.items()[k] = KtPoint2D(e.u, e.v);
  }
  return KhReconstructPoint(observations.items(), cameraIds, n, calibration, out);
}
