/*
 * Finds points nearest to weighted lines given by a point and a unit direction. Two rays go
 * through mutualClosestPoints and a weighted midpoint. Three or more accumulate NormalEquations,
 * whose solve gives the point that minimises the weighted sum of squared distances to the lines,
 * and the residual is that sum. For two rays, the residual is the weighted squared gap between the
 * closest points. The KtVector3d constructors at the end build a point through the same routines.
 */
#include "analysis_kit/KtRay.h"

namespace {

// Below this, 1 − (d1 · d2)² or a pivot relative to the normal matrix's trace
// counts as zero: the lines are parallel.
const double kParallel = 1e-14;

}  // namespace

void KtRay::mutualClosestPoints(KtVector3d& q1, KtVector3d& q2, const KtRay& r1, const KtRay& r2) {
  const KtVector3d& d1 = r1.unitDirection;
  const KtVector3d& d2 = r2.unitDirection;
  double c = KtVector3d::dot(d1, d2);
  KtVector3d delta = r1.point - r2.point;
  double a = KtVector3d::dot(delta, d1);
  double b = KtVector3d::dot(delta, d2);
  // Minimising |p1 + t d1 − p2 − s d2|² gives t = c s − a and s = b + c t, hence s (1 − c²) = b −
  // c a.
  double denominator = 1 - c * c;
  double s, t;
  if (denominator > kParallel) {
    s = (b - c * a) / denominator;
    t = c * s - a;
  } else {
    // Parallel: r1's point and its foot on r2.
    s = b;
    t = 0;
  }
  q1 = r1.point + d1 * t;
  q2 = r2.point + d2 * s;
}

namespace {

// The normal equations A x = b of the least-squares point, A symmetric.
struct NormalEquations {
  double a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0;
  double b0 = 0, b1 = 0, b2 = 0;
  double weightSum = 0;
  KtVector3d weightedPoints = KtVector3d::zeros();

  // Each ray adds w (I − d dᵀ) to A and w (I − d dᵀ) p to b; since d is a unit vector, (I − d
  // dᵀ)(x − p) is the perpendicular offset of x from the line.
  inline void add(const KtRay& r) {
    double w = r.weight;
    const KtVector3d& d = r.unitDirection;
    const KtVector3d& p = r.point;
    a00 += w * (1 - d.x * d.x);
    a11 += w * (1 - d.y * d.y);
    a22 += w * (1 - d.z * d.z);
    a01 -= w * d.x * d.y;
    a02 -= w * d.x * d.z;
    a12 -= w * d.y * d.z;
    double dp = KtVector3d::dot(d, p);
    b0 += w * (p.x - d.x * dp);
    b1 += w * (p.y - d.y * dp);
    b2 += w * (p.z - d.z * dp);
    weightSum += w;
    weightedPoints += p * w;
  }

  // Gaussian elimination without pivoting, x first, then y, then z, and back
  // substitution. A zero pivot (parallel rays) gives the weighted mean point.
  inline KtVector3d solve() const {
    // The limit scales with the trace, so the parallel test does not depend on the size of the
    // weights.
    double limit = kParallel * (a00 + a11 + a22);
    if (a00 > limit) {
      double f1 = a01 / a00, f2 = a02 / a00;
      double c11 = a11 - f1 * a01, c12 = a12 - f1 * a02, d1 = b1 - f1 * b0;
      // c21 equals c12 in exact arithmetic because A is symmetric; here it is computed separately,
      // from the lower part.
      double c21 = a12 - f2 * a01, c22 = a22 - f2 * a02, d2 = b2 - f2 * b0;
      if (c11 > limit) {
        double f = c21 / c11;
        double e22 = c22 - f * c12, e2 = d2 - f * d1;
        if (e22 > limit) {
          double z = e2 / e22;
          double y = (d1 - c12 * z) / c11;
          double x = (b0 - a01 * y - a02 * z) / a00;
          return KtVector3d(x, y, z);
        }
      }
    }
    // With a total weight of zero the mean has no value, so the origin is returned.
    if (weightSum == 0) return KtVector3d::zeros();
    return KtVector3d(weightedPoints.x / weightSum, weightedPoints.y / weightSum, weightedPoints.z / weightSum);
  }
};

double weightedDistances(const KtVector3d& x, const KtRay* const rays[], int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += rays[i]->weight * KtRay::distance2(*rays[i], x);
  return sum;
}

}  // namespace

void KtRay::project(KtVector3d& out, const KtRay& ray, const KtVector3d& q) {
  const KtVector3d& d = ray.unitDirection;
  out = ray.point + d * KtVector3d::dot(q - ray.point, d);
}

void KtRay::footPoint(KtVector3d& out, const KtRay& ray, const KtVector3d& q) {
  const KtVector3d& d = ray.unitDirection;
  // This gives the same point as project: q's projection onto the line.
  out = ray.point - d * KtVector3d::dot(ray.point - q, d);
}

KtRayFit KtRay::footPoint(const KtRay& ray, const KtVector3d& q) {
  KtRayFit fit;
  footPoint(fit.point, ray, q);
  KtVector3d e = fit.point - q;
  // The residual is the squared distance from q to the line.
  fit.residual = KtVector3d::dot(e, e);
  return fit;
}

double KtRay::distance2(const KtRay& ray, const KtVector3d& q) {
  const KtVector3d& d = ray.unitDirection;
  KtVector3d e = q - ray.point;
  KtVector3d perpendicular = e - d * KtVector3d::dot(e, d);
  return KtVector3d::dot(perpendicular, perpendicular);
}

void KtRay::closestPoint(KtVector3d& out, const KtRay& r1, const KtRay& r2) { out = closestPointFit(r1, r2).point; }

void KtRay::closestPoint(KtVector3d& out, const KtRay& r1, const KtRay& r2, const KtRay& r3) {
  NormalEquations e;
  e.add(r1);
  e.add(r2);
  e.add(r3);
  out = e.solve();
}

void KtRay::closestPoint(KtVector3d& out, const KtRay& r1, const KtRay& r2, const KtRay& r3, const KtRay& r4) {
  NormalEquations e;
  e.add(r1);
  e.add(r2);
  e.add(r3);
  e.add(r4);
  out = e.solve();
}

void KtRay::closestPoint(KtVector3d& out, const KtRay* rays, int n) {
  if (n <= 0) {
    out = KtVector3d::zeros();
    return;
  }
  // Two rays use the weighted midpoint of their closest points rather than the normal equations. A
  // single ray gives A a rank of two, so unless rounding lifts the last pivot above the limit, the
  // result is that ray's own point.
  if (n == 2) {
    closestPoint(out, rays[0], rays[1]);
    return;
  }
  NormalEquations e;
  for (int i = 0; i < n; ++i) e.add(rays[i]);
  out = e.solve();
}

double KtRay::rayDistance2(const KtRay& r1, const KtRay& r2) {
  KtVector3d q1, q2;
  mutualClosestPoints(q1, q2, r1, r2);
  KtVector3d gap = q1 - q2;
  return KtVector3d::dot(gap, gap);
}

double KtRay::residual(const KtRay& r1, const KtRay& r2) {
  // This equals closestPointFit's residual for two rays, without forming the point.
  return rayDistance2(r1, r2) * (r1.weight * r2.weight / (r1.weight + r2.weight));
}

double KtRay::residual(const KtRay& r1, const KtRay& r2, const KtRay& r3) { return closestPointFit(r1, r2, r3).residual; }

double KtRay::residual(const KtRay& r1, const KtRay& r2, const KtRay& r3, const KtRay& r4) {
  return closestPointFit(r1, r2, r3, r4).residual;
}

KtRayFit KtRay::closestPointFit(const KtRay& r1, const KtRay& r2) {
  KtVector3d q1, q2;
  mutualClosestPoints(q1, q2, r1, r2);
  double w1 = r1.weight, w2 = r2.weight;
  KtVector3d gap = q1 - q2;
  KtRayFit fit;
  KtVector3d sum = q1 * w1 + q2 * w2;
  double w = w1 + w2;
  // Example: w1 = 1, w2 = 3 and a gap of length 2 put the point 0.5 from q2; the residual 0.75 · 4
  // = 3 equals 1 · 1.5² + 3 · 0.5².
  fit.point = KtVector3d(sum.x / w, sum.y / w, sum.z / w);
  fit.residual = w1 * w2 / (w1 + w2) * KtVector3d::dot(gap, gap);
  return fit;
}

KtRayFit KtRay::closestPointFit(const KtRay& r1, const KtRay& r2, const KtRay& r3) {
  KtRayFit fit;
  closestPoint(fit.point, r1, r2, r3);
  const KtRay* rays[3] = {&r1, &r2, &r3};
  // The residual is measured from the solved point to each line and weighted by each ray's weight.
  fit.residual = weightedDistances(fit.point, rays, 3);
  return fit;
}

KtRayFit KtRay::closestPointFit(const KtRay& r1, const KtRay& r2, const KtRay& r3, const KtRay& r4) {
  KtRayFit fit;
  closestPoint(fit.point, r1, r2, r3, r4);
  const KtRay* rays[4] = {&r1, &r2, &r3, &r4};
  fit.residual = weightedDistances(fit.point, rays, 4);
  return fit;
}

// Each of these KtVector3d constructors builds the point by delegating to the matching
// closestPoint or footPoint.
KtVector3d::KtVector3d(const KtRay& r1, const KtRay& r2) { KtRay::closestPoint(*this, r1, r2); }

KtVector3d::KtVector3d(const KtRay& r1, const KtRay& r2, const KtRay& r3) { KtRay::closestPoint(*this, r1, r2, r3); }

KtVector3d::KtVector3d(const KtRay& r1, const KtRay& r2, const KtRay& r3, const KtRay& r4) {
  KtRay::closestPoint(*this, r1, r2, r3, r4);
}

KtVector3d::KtVector3d(const KtRay* rays, int n) { KtRay::closestPoint(*this, rays, n); }

KtVector3d::KtVector3d(const KtRay& ray, const KtVector3d& q) { KtRay::footPoint(*this, ray, q); }
