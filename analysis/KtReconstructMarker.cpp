/*
 * Reconstructs 3D marker points from a frame's blob assignments. KtReconstructMarker copies the
 * rays of a marker's blobs into its record, optionally scales their weights, and combines them
 * with KtRay::closestPoint. It can also attach or detach the record in an active set. The
 * KtReconstructFrame variants run it over a frame's markers, with or without weights and an active
 * set. KtBlobPoint builds a point from two, three or four blobs, weighting candidate points on the
 * rays by reprojection errors.
 */
#include "analysis/KtReconstructMarker.h"

#include <cmath>

#include "analysis/KpCamera.h"
#include "analysis/KtBlob.h"
#include "fitting/KtMarkerRecord.h"

void KtReconstructMarker(const KtBlobFrame& frame, KtMarkerRecord& record, KtActiveSet* variables, bool weighted,
                         bool enter) {
  const KtBlobMarker* marker = nullptr;
  // A record id outside 1..markerCapacity is treated as a marker with no blobs.
  if (record.id >= 1 && uint32_t(record.id) <= frame.markerCapacity) marker = &frame.markers[record.id - 1];
  uint32_t count = marker ? marker->count : 0;
  // The cap keeps the copy within the record's ray arrays, which hold kMaxRays entries.
  if (count > uint32_t(KtMarkerRecord::kMaxRays)) count = KtMarkerRecord::kMaxRays;
  record.rayCount = count;
  if (count == 0) {
    if (variables && enter) {
      if (!record.pair && record.takingPart)
        KtMarkerRecord::detach(record, *variables);
      else if (record.pair && !record.takingPart)
        KtMarkerRecord::attach(record, *variables);
    }
    return;
  }
  // The rays share the record's weight. With weight 6 and 3 rays, each ray's own weight is
  // multiplied by 2.
  double factor = weighted ? record.weight / count : 1.0;
  if (variables && enter && !record.takingPart) KtMarkerRecord::attach(record, *variables);
  uint32_t n = 0;
  // Rays come from the cameras in order, and copying stops once count rays have been taken.
  for (uint32_t c = 0; c < frame.cameraCount && n < count; ++c) {
    uint32_t b = marker->blobs[c];
    if (!b) continue;
    const KtRay& ray = frame.cameras[c].blobs[b - 1].ray;
    record.rays[n] = ray;
    if (weighted) record.rayWeights[n] = factor * ray.weight;
    ++n;
  }
  // measured is left unchanged when fewer than two rays were copied.
  record.rayCount = n;
  if (n >= 2) KtRay::closestPoint(record.measured, record.rays, int(n));
}

void KtReconstructFrame(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records, KtActiveSet* variables,
                        bool weighted) {
  const KtBlobFrame& frame = set.frame(f);
  // records holds markerCount entries. Null entries are skipped, and each record finds its marker
  // through its own id.
  for (uint32_t k = 0; k < frame.markerCount; ++k)
    if (records[k]) KtReconstructMarker(frame, *records[k], variables, weighted, true);
}

void KtReconstructFrame(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records,
                        KtActiveSet& variables) {
  KtReconstructFrame(set, f, records, &variables, true);
}

void KtReconstructFrameUnweighted(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records,
                                  KtActiveSet& variables) {
  KtReconstructFrame(set, f, records, &variables, false);
}

void KtReconstructFrame(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records) {
  KtReconstructFrame(set, f, records, nullptr, true);
}

void KtReconstructFrameUnweighted(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records) {
  KtReconstructFrame(set, f, records, nullptr, false);
}

void KtEnterMarkers(int n, KtMarkerRecord* const* records, KtActiveSet& variables) {
  for (int k = 0; k < n; ++k)
    if (records[k] && !records[k]->takingPart) KtMarkerRecord::attach(*records[k], variables);
}

namespace {

// The squared image distance between a blob and the image of p in its camera.
double reprojectionError(const KtBlob& blob, const KtVector3d& p) {
  // A blob without a camera cannot reproject, so it contributes an error of 0.
  if (!blob.camera) return 0;
  // KtBlob's point constructor projects p into the blob's camera, which gives the image position
  // to compare against.
  return blob.distance2(KtBlob(p, blob.camera));
}

// Σ e_i q_i / Σ e_i, or the mean of the q_i when every e_i is 0.
KtVector3d weightedMean(const KtVector3d* q, const double* e, int n) {
  KtVector3d sum = KtVector3d::zeros(), plain = KtVector3d::zeros();
  double total = 0;
  for (int i = 0; i < n; ++i) {
    sum += q[i] * e[i];
    plain += q[i];
    total += e[i];
  }
  // When every error is 0, for example with blobs that have no cameras, the plain average avoids
  // dividing by a zero total.
  return total > 0 ? sum * (1 / total) : plain * (1.0 / n);
}

// The points on n = 3 or 4 rays nearest their common centroid, and the centroid:
// (n − 1) t_i − Σ_{j≠i} (d_i · d_j) t_j = −d_i · (n p_i − Σ_j p_j), solved by
// Gaussian elimination without pivoting in the order t_1, t_2, ...
// False when a pivot vanishes (parallel rays).
bool centroidPoints(const KtBlob* const* blobs, int n, KtVector3d* q, KtVector3d& g) {
  // An augmented n × (n + 1) matrix; 4 rows and 5 columns cover the largest case, n = 4.
  double a[4][5];
  KtVector3d pointSum = KtVector3d::zeros();
  for (int i = 0; i < n; ++i) pointSum += blobs[i]->ray.point;
  for (int i = 0; i < n; ++i) {
    const KtRay& ri = blobs[i]->ray;
    for (int j = 0; j < n; ++j)
      a[i][j] = i == j ? n - 1 : -KtVector3d::dot(ri.unitDirection, blobs[j]->ray.unitDirection);
    a[i][n] = -KtVector3d::dot(ri.unitDirection, ri.point * n - pointSum);
  }
  // The threshold scales with n − 1, the size of the diagonal before elimination; for four rays it
  // is 3e-12.
  const double tiny = 1e-12 * (n - 1);
  for (int i = 0; i < n; ++i) {
    // The negated comparison also rejects a NaN pivot.
    if (!(std::fabs(a[i][i]) > tiny)) return false;
    for (int k = i + 1; k < n; ++k) {
      double f = a[k][i] / a[i][i];
      for (int j = i; j <= n; ++j) a[k][j] -= f * a[i][j];
    }
  }
  double t[4];
  // Back substitution runs from the last unknown up to the first.
  for (int i = n - 1; i >= 0; --i) {
    double s = a[i][n];
    for (int j = i + 1; j < n; ++j) s -= a[i][j] * t[j];
    t[i] = s / a[i][i];
  }
  g = KtVector3d::zeros();
  for (int i = 0; i < n; ++i) {
    q[i] = blobs[i]->ray.point + blobs[i]->ray.unitDirection * t[i];
    g += q[i];
  }
  g = g * (1.0 / n);
  return true;
}

void blobPoint(KtVector3d& out, const KtBlob* const* blobs, int n) {
  KtVector3d q[4], g;
  double e[4];
  // When elimination fails, the rays are combined by KtRay::closestPoint without any weighting.
  if (!centroidPoints(blobs, n, q, g)) {
    KtRay rays[4];
    for (int i = 0; i < n; ++i) rays[i] = blobs[i]->ray;
    KtRay::closestPoint(out, rays, n);
    return;
  }
  // Each candidate point is weighted by its blob's reprojection error of the centroid g, not of
  // the candidate point itself.
  for (int i = 0; i < n; ++i) e[i] = reprojectionError(*blobs[i], g);
  out = weightedMean(q, e, n);
}

}  // namespace

void KtBlobPoint(KtVector3d& out, const KtBlob& b1, const KtBlob& b2) {
  KtVector3d q[2];
  KtRay::mutualClosestPoints(q[0], q[1], b1.ray, b2.ray);
  // Each blob judges the other ray's candidate.
  double e[2] = {reprojectionError(b1, q[1]), reprojectionError(b2, q[0])};
  out = weightedMean(q, e, 2);
}

void KtBlobPoint(KtVector3d& out, const KtBlob& b1, const KtBlob& b2, const KtBlob& b3) {
  const KtBlob* blobs[3] = {&b1, &b2, &b3};
  blobPoint(out, blobs, 3);
}

void KtBlobPoint(KtVector3d& out, const KtBlob& b1, const KtBlob& b2, const KtBlob& b3, const KtBlob& b4) {
  const KtBlob* blobs[4] = {&b1, &b2, &b3, &b4};
  blobPoint(out, blobs, 4);
}
