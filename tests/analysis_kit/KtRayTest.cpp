// Weighted rays: projections, the closest point of two, three, four and n rays
// and their residuals, against the weighted least-squares solution computed by
// Eigen, and what parallel rays give.

#include <gtest/gtest.h>

#include <vector>

#include "analysis_kit/KtRay.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

KtRay ray(double w, KtVector3d p, KtVector3d d) { return KtRay(w, p, d); }

// The minimiser of Σ w |(I − dᵀd)(x − p)|², and its value, by Eigen.
KtRayFit reference(const std::vector<KtRay>& rays) {
  // Builds the normal equations of the weighted sum: A = Σ w P and b = Σ w P p, where P = I − d dᵀ
  // projects off each ray's direction. The symmetric A is then solved by LDLᵀ.
  Eigen::Matrix3d a = Eigen::Matrix3d::Zero();
  Eigen::Vector3d b = Eigen::Vector3d::Zero();
  for (const KtRay& r : rays) {
    Eigen::Vector3d d = toEigen(r.unitDirection);
    Eigen::Matrix3d projector = Eigen::Matrix3d::Identity() - d * d.transpose();
    a += r.weight * projector;
    b += r.weight * projector * toEigen(r.point);
  }
  Eigen::Vector3d x = a.ldlt().solve(b);
  // The residual is the weighted sum of squared perpendicular distances from the solution to each
  // ray.
  double residual = 0;
  for (const KtRay& r : rays) {
    Eigen::Vector3d d = toEigen(r.unitDirection);
    residual += r.weight * ((Eigen::Matrix3d::Identity() - d * d.transpose()) * (x - toEigen(r.point))).squaredNorm();
  }
  return KtRayFit{fromEigen(x), residual};
}

std::vector<KtRay> randomRays(RandomSource& random, int n) {
  // Each ray runs from a random camera in [−5, 5]³ towards one target jittered by up to 0.05, so
  // the rays nearly meet. Weights lie in [0.2, 3].
  KtVector3d target = random.vector(-1, 1);
  std::vector<KtRay> rays;
  for (int i = 0; i < n; ++i) {
    KtVector3d camera = random.vector(-5, 5);
    KtVector3d d = target + random.vector(-0.05, 0.05) - camera;
    d.normalize();
    rays.push_back(ray(random.uniform(0.2, 3), camera, d));
  }
  return rays;
}

}  // namespace

TEST(KtRay, ProjectionsAndDistance) {
  KtRay r = ray(1, KtVector3d(1, 1, 0), KtVector3d(0, 0, 1));
  KtVector3d out;
  // The ray runs along Z through (1, 1, 0), so (3, 1, 5) drops to (1, 1, 5). That is 2 away in x,
  // which gives a squared distance and residual of 4.
  KtRay::project(out, r, KtVector3d(3, 1, 5));
  EXPECT_EQ(out, KtVector3d(1, 1, 5));
  KtRay::footPoint(out, r, KtVector3d(3, 1, 5));
  EXPECT_EQ(out, KtVector3d(1, 1, 5));
  KtRayFit foot = KtRay::footPoint(r, KtVector3d(3, 1, 5));
  EXPECT_EQ(foot.point, KtVector3d(1, 1, 5));
  EXPECT_EQ(foot.residual, 4);
  EXPECT_EQ(KtRay::distance2(r, KtVector3d(3, 1, 5)), 4);
  // Constructing a vector from a ray and a point gives the same foot point.
  EXPECT_EQ(KtVector3d(r, KtVector3d(3, 1, 5)), KtVector3d(1, 1, 5));

  KtVector3d onLine(1, 1, -2.5);
  // A point already on the line is its own projection, at distance 0.
  KtRay::project(out, r, onLine);
  EXPECT_EQ(out, onLine);
  EXPECT_EQ(KtRay::distance2(r, onLine), 0);
}

// In the skew rows the rays pass along X at z = 0 and along Y at z = 2, so their squared distance
// is 4. Weights 1 and 3 put the point at z = 3 · 2 / 4 = 1.5, with residual 1 · 1.5² + 3 · 0.5² =
// 3. Moving a ray's point along its own direction changes nothing, so equal weights give z = 1 and
// residual 2 + 2 = 4.
TEST(KtRay, TwoRays) {
  struct Row {
    const char* name;
    KtRay r1, r2;
    KtVector3d point;
    double distance2;
    double residual;
  } table[] = {
      {"crossing at the origin", ray(1, {0, 0, 0}, {1, 0, 0}), ray(1, {0, 0, 0}, {0, 1, 0}), {0, 0, 0}, 0, 0},
      {"skew, weights 1 and 3", ray(1, {0, 0, 0}, {1, 0, 0}), ray(3, {0, 0, 2}, {0, 1, 0}), {0, 0, 1.5}, 4, 3},
      {"skew, shifted points", ray(2, {5, 0, 0}, {1, 0, 0}), ray(2, {0, -7, 2}, {0, 1, 0}), {0, 0, 1}, 4, 4},
  };
  for (const Row& row : table) {
    KtVector3d out;
    KtRay::closestPoint(out, row.r1, row.r2);
    EXPECT_TRUE(vectorNear(out, row.point, 1e-15)) << row.name;
    EXPECT_EQ(KtRay::rayDistance2(row.r1, row.r2), row.distance2) << row.name;
    EXPECT_EQ(KtRay::residual(row.r1, row.r2), row.residual) << row.name;
    KtRayFit fit = KtRay::closestPointFit(row.r1, row.r2);
    // Every two-ray entry point (the fit, the ray array and both constructors) must give
    // bit-identical points.
    EXPECT_EQ(fit.point, out) << row.name;
    EXPECT_EQ(fit.residual, row.residual) << row.name;
    KtRay pair[2] = {row.r1, row.r2};
    EXPECT_EQ(KtVector3d(pair, 2), out) << row.name;
    EXPECT_EQ(KtVector3d(row.r1, row.r2), out) << row.name;
  }
}

TEST(KtRay, LeastSquaresPointAgreesWithEigen) {
  RandomSource random;
  for (int trial = 0; trial < 40; ++trial) {
    for (int n : {3, 4, 9}) {
      std::vector<KtRay> rays = randomRays(random, n);
      KtRayFit expected = reference(rays);
      KtVector3d fromArray;
      // The array form must match Eigen for 3, 4 and 9 rays, and the fixed-count forms for 3 and 4
      // must return the same point exactly.
      KtRay::closestPoint(fromArray, rays.data(), n);
      EXPECT_TRUE(vectorNear(fromArray, expected.point, 1e-10)) << n;
      EXPECT_EQ(KtVector3d(rays.data(), n), fromArray);
      if (n == 3) {
        KtRayFit fit = KtRay::closestPointFit(rays[0], rays[1], rays[2]);
        EXPECT_EQ(fit.point, fromArray);
        EXPECT_EQ(KtVector3d(rays[0], rays[1], rays[2]), fromArray);
        EXPECT_NEAR(fit.residual, expected.residual, 1e-12);
        EXPECT_EQ(KtRay::residual(rays[0], rays[1], rays[2]), fit.residual);
      }
      if (n == 4) {
        KtRayFit fit = KtRay::closestPointFit(rays[0], rays[1], rays[2], rays[3]);
        EXPECT_EQ(fit.point, fromArray);
        EXPECT_EQ(KtVector3d(rays[0], rays[1], rays[2], rays[3]), fromArray);
        EXPECT_NEAR(fit.residual, expected.residual, 1e-12);
        EXPECT_EQ(KtRay::residual(rays[0], rays[1], rays[2], rays[3]), fit.residual);
      }
    }
  }
}

TEST(KtRay, TwoRaysAgreeWithTheLeastSquaresPointForEqualWeights) {
  RandomSource random;
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<KtRay> rays = randomRays(random, 2);
    // With equal weights, the two-ray closest point must coincide with the least-squares
    // minimiser.
    rays[0].weight = rays[1].weight = 1.5;
    KtVector3d out;
    KtRay::closestPoint(out, rays[0], rays[1]);
    EXPECT_TRUE(vectorNear(out, reference(rays).point, 1e-10));
  }
}

TEST(KtRay, ParallelRaysGiveFinitePoints) {
  KtRay a = ray(1, KtVector3d(0, 0, 0), KtVector3d(1, 0, 0));
  KtRay b = ray(3, KtVector3d(2, 4, 0), KtVector3d(1, 0, 0));
  KtRay c = ray(1, KtVector3d(-1, 0, 4), KtVector3d(-1, 0, 0));
  KtVector3d out;
  KtRay::closestPoint(out, a, b);
  // Both rays run along X, which leaves x undetermined. Across X, the weighted mean of y is 3 · 4
  // / 4 = 3, and the rays lie 4 apart, so the squared distance is 16.
  EXPECT_TRUE(vectorNear(out, KtVector3d(0, 3, 0), 1e-15));
  EXPECT_EQ(KtRay::rayDistance2(a, b), 16);
  KtRay::closestPoint(out, a, b, c);
  // Across X the three rays give y = 3 · 4 / 5 = 2.4 and z = 1 · 4 / 5 = 0.8; c running the other
  // way changes nothing.
  EXPECT_TRUE(vectorNear(out, KtVector3d(1, 2.4, 0.8), 1e-15));
  EXPECT_TRUE(std::isfinite(KtRay::residual(a, b, c)));
  // One ray gives its own point, and an empty null array gives the origin.
  KtRay::closestPoint(out, &b, 1);
  EXPECT_EQ(out, KtVector3d(2, 4, 0));
  KtRay::closestPoint(out, nullptr, 0);
  EXPECT_EQ(out, KtVector3d(0, 0, 0));
}

}  // namespace ZTCL_TEST_FILE_ID
