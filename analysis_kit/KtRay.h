#pragma once
// KtRay is a weighted line of sight: a weight, a point on the line (for a
// camera ray its focal point) and a unit direction, which every formula here
// relies on. The operations project points onto rays and find the point that
// is closest to two, three, four or n rays in the weighted least-squares
// sense, with the weighted residual of that point.
// Parallel rays have no single closest point: two parallel rays give the
// weighted midpoint of the first ray's point and its foot on the second, and a
// singular normal matrix of three or more rays (fewer than two directions, or
// n = 1) gives the weighted mean of the ray points; n <= 0 gives the zero
// vector. Nothing here allocates or reports failure.

#include "analysis_kit/KtVector3d.h"

// The point and residual of a fit.
struct KtRayFit {
  KtVector3d point;
  double residual;
};

class KtRay {
public:
  // All seven doubles unset.
  KtRay() = default;
  KtRay(double w, const KtVector3d& p, const KtVector3d& unitDir) : weight(w), point(p), unitDirection(unitDir) {}

  // out = p + d ((q − p) · d): the foot of the perpendicular from q.
  static void project(KtVector3d& out, const KtRay& ray, const KtVector3d& q);
  // The same foot computed as p − d ((p − q) · d).
  static void footPoint(KtVector3d& out, const KtRay& ray, const KtVector3d& q);
  // The foot point with residual |foot − q|².
  static KtRayFit footPoint(const KtRay& ray, const KtVector3d& q);
  // Squared distance of q from the line.
  static double distance2(const KtRay& ray, const KtVector3d& q);

  // The weighted midpoint of the mutual closest points of two lines.
  static void closestPoint(KtVector3d& out, const KtRay& r1, const KtRay& r2);
  // The point x minimising Σ w_i |(I − d_iᵀd_i)(x − p_i)|².
  static void closestPoint(KtVector3d& out, const KtRay& r1, const KtRay& r2, const KtRay& r3);
  static void closestPoint(KtVector3d& out, const KtRay& r1, const KtRay& r2, const KtRay& r3, const KtRay& r4);
  // n = 2: the two-ray form on the first two; any other n: the least-squares
  // form over all n. Requires: rays holds n rays.
  static void closestPoint(KtVector3d& out, const KtRay* rays, int n);

  // The mutual closest points q1 on r1 and q2 on r2 (parallel lines: r1's
  // point and its foot on r2).
  static void mutualClosestPoints(KtVector3d& q1, KtVector3d& q2, const KtRay& r1, const KtRay& r2);
  // Squared distance between the mutual closest points of two lines, weights ignored.
  static double rayDistance2(const KtRay& r1, const KtRay& r2);
  // rayDistance2 · w1 w2 / (w1 + w2).
  static double residual(const KtRay& r1, const KtRay& r2);
  // Σ w_i distance2(ray i, x) over the rays in order, x their closest point.
  static double residual(const KtRay& r1, const KtRay& r2, const KtRay& r3);
  static double residual(const KtRay& r1, const KtRay& r2, const KtRay& r3, const KtRay& r4);

  // The closest point with the residual of the same rays.
  static KtRayFit closestPointFit(const KtRay& r1, const KtRay& r2);
  static KtRayFit closestPointFit(const KtRay& r1, const KtRay& r2, const KtRay& r3);
  static KtRayFit closestPointFit(const KtRay& r1, const KtRay& r2, const KtRay& r3, const KtRay& r4);

  double weight;
  KtVector3d point;
  KtVector3d unitDirection;
};
