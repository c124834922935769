// Rotation interpolation and fitting: the linear and Hermite rotations at
// their ends and their rates against finite differences, the quadratic forms
// at the key times, untouched outputs of unknown kinds, and the polynomial
// rotation fit's error, gradient and report.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/KtRotationFit.h"
#include "analysis/KtRotationInterpolation.h"
#include "analysis_kit/KtRotation.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

KtMatrix3d randomRotation(RandomSource& random) { return fromColumnForm(random.rotation().toRotationMatrix()); }

KtMatrix3d fromVector(const KtVector3d& r) {
  KtMatrix3d m;
  KtRotationMatrixFromVector(m, r);
  return m;
}

// The rotation vector of later · earlierᵀ over dt: the rate that carries
// earlier to later from the left.
KtVector3d rateBetween(const KtMatrix3d& earlier, const KtMatrix3d& later, double dt) {
  KtVector3d r;
  KtRelativeRotationVector(later, earlier, r);
  return r * (1 / dt);
}

const KtVector3d kUnset(-7, -7, -7);

}  // namespace

TEST(KtRotationInterpolation, LinearRotation) {
  RandomSource random;
  KtMatrix3d m = randomRotation(random), out;
  KtVector3d r(0.3, -0.2, 0.5), v;
  const double t0 = 2, t1 = 6;
  KtLinearRotation(m, r, t0, t1, t0, out, v);
  EXPECT_TRUE(matrixNear(out, m, 1e-14));
  KtLinearRotation(m, r, t0, t1, t1, out, v);
  EXPECT_TRUE(matrixNear(out, product(fromVector(r), m), 1e-14));
  KtLinearRotation(m, r, t0, t1, 3.5, out, v);
  EXPECT_TRUE(vectorNear(v, r * 0.25, 1e-15));
  EXPECT_TRUE(matrixNear(out, product(fromVector(r * 0.375), m), 1e-14));

  KtRotateByVector(m, r, -2, out);
  EXPECT_TRUE(matrixNear(out, product(fromVector(r * -2), m), 1e-14));
}

TEST(KtRotationInterpolation, HermiteEndsAndRates) {
  RandomSource random;
  KtMatrix3d r0 = randomRotation(random), r1 = product(fromVector(KtVector3d(0.4, 0.3, -0.2)), r0);
  KtVector3d w0(0.1, -0.3, 0.2), w1(-0.2, 0.1, 0.4);
  const double t0 = 1, t1 = 3;
  for (int kind : {0, 1}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    KtMatrix3d out;
    KtVector3d v, a;
    KtHermiteRotation(kind, r0, r1, w0, w1, t0, t1, t0, out, v, a);
    EXPECT_TRUE(matrixNear(out, r0, 1e-12));
    KtHermiteRotation(kind, r0, r1, w0, w1, t0, t1, t1, out, v, a);
    EXPECT_TRUE(matrixNear(out, r1, 1e-12));

    // Rates by central differences along the curve, inside the interval.
    for (double t : {1.3, 2.0, 2.7}) {
      const double h = 1e-3;
      KtMatrix3d before, after;
      KtVector3d dv, da;
      KtHermiteRotation(kind, r0, r1, w0, w1, t0, t1, t - h, before, dv, da);
      KtHermiteRotation(kind, r0, r1, w0, w1, t0, t1, t + h, after, dv, da);
      KtHermiteRotation(kind, r0, r1, w0, w1, t0, t1, t, out, v, a);
      EXPECT_TRUE(vectorNear(v, rateBetween(before, after, 2 * h), 2e-6)) << "t " << t;
    }

    // Identity keys with zero rates: the identity and zero rates throughout.
    for (double t : {1.0, 1.5, 3.0}) {
      KtHermiteRotation(kind, KtMatrix3d(1.0), KtMatrix3d(1.0), KtVector3d::zeros(), KtVector3d::zeros(), t0, t1, t,
                        out, v, a);
      EXPECT_TRUE(matrixNear(out, KtMatrix3d(1.0), 1e-15));
      EXPECT_TRUE(vectorNear(v, KtVector3d::zeros(), 1e-15));
      EXPECT_TRUE(vectorNear(a, KtVector3d::zeros(), 1e-15));
    }
  }
  KtMatrix3d out(0.0);
  KtVector3d v = kUnset, a = kUnset;
  KtHermiteRotation(2, r0, r1, w0, w1, t0, t1, 2, out, v, a);
  EXPECT_EQ(out, KtMatrix3d(0.0));
  EXPECT_EQ(v, kUnset);
  EXPECT_EQ(a, kUnset);
}

TEST(KtRotationInterpolation, QuadraticFormsAtTheKeyTimes) {
  RandomSource random;
  KtMatrix3d r1 = randomRotation(random), r2 = randomRotation(random), r3 = randomRotation(random);
  const double ta = 0, tb = 1, tc = 2.5;
  // Which outputs each kind writes: v, a.
  struct Row {
    int kind;
    bool v, a;
  } rows[] = {{0, true, true},  {1, true, true},  {2, false, false}, {3, false, false}, {4, false, false},
              {5, true, false}, {6, true, false}, {7, true, true},   {8, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE("kind " + std::to_string(r.kind));
    KtMatrix3d out;
    KtVector3d v = kUnset, a = kUnset;
    KtPoseInterpolate(r.kind, r1, r2, r3, ta, tb, tc, 0.4, out, v, a);
    EXPECT_EQ(v != kUnset, r.v);
    EXPECT_EQ(a != kUnset, r.a);
    if (r.kind <= 5) {
      KtPoseInterpolate(r.kind, r1, r2, r3, ta, tb, tc, ta, out, v, a);
      EXPECT_TRUE(matrixNear(out, r1, 1e-12));
      KtPoseInterpolate(r.kind, r1, r2, r3, ta, tb, tc, tb, out, v, a);
      EXPECT_TRUE(matrixNear(out, r2, 1e-12));
      KtPoseInterpolate(r.kind, r1, r2, r3, ta, tb, tc, tc, out, v, a);
      EXPECT_TRUE(matrixNear(out, r3, 1e-12));
    }
    if (r.v && r.kind != 6 && r.kind != 8) {
      // The rate of the forms that carry it fully, by central differences.
      const double h = 1e-3, t = 1.7;
      KtMatrix3d before, after;
      KtVector3d dv, da;
      KtPoseInterpolate(r.kind, r1, r2, r3, ta, tb, tc, t - h, before, dv, da);
      KtPoseInterpolate(r.kind, r1, r2, r3, ta, tb, tc, t + h, after, dv, da);
      KtPoseInterpolate(r.kind, r1, r2, r3, ta, tb, tc, t, out, v, a);
      EXPECT_TRUE(vectorNear(v, rateBetween(before, after, 2 * h), 1e-5));
    }
  }
  // The product forms with the plain products of the keys as passed: kind 6
  // starts at R1, kind 7 passes R2 at tb and kind 8 ends at R3.
  KtMatrix3d out;
  KtVector3d v, a;
  KtPoseInterpolate(6, r1, r2, r3, ta, tb, tc, ta, out, v, a);
  EXPECT_TRUE(matrixNear(out, r1, 1e-12));
  KtPoseInterpolate(7, r1, r2, r3, ta, tb, tc, tb, out, v, a);
  EXPECT_TRUE(matrixNear(out, r2, 1e-12));
  KtPoseInterpolate(8, r1, r2, r3, ta, tb, tc, tc, out, v, a);
  EXPECT_TRUE(matrixNear(out, r3, 1e-12));

  for (int kind : {9, 12, -1}) {
    KtMatrix3d untouched(0.0);
    v = kUnset, a = kUnset;
    KtPoseInterpolate(kind, r1, r2, r3, ta, tb, tc, 0.4, untouched, v, a);
    EXPECT_EQ(untouched, KtMatrix3d(0.0)) << "kind " << kind;
    EXPECT_EQ(v, kUnset);
    EXPECT_EQ(a, kUnset);
  }
}

TEST(KtRotationFit, ErrorGradientAndReport) {
  // One rotation of angle φ against the zero model: φ².
  for (double phi : {0.0, 0.5, 2.0, 3.1}) {
    double c[3] = {0, 0.3, 0.2}, time = 1;
    KtMatrix3d m = fromVector(KtVector3d(0, 0.6, 0.8) * phi);
    KtVector3d w[1];
    EXPECT_NEAR(KtRotationFitError(0, 1, &time, &m, c, w), phi * phi, 1e-12) << "phi " << phi;
  }

  // Identity samples, zero angle coefficients: error and gradient 0.
  std::vector<double> times = {0, 0.5, 1, 2};
  std::vector<KtMatrix3d> identities(4, KtMatrix3d(1.0));
  double c[6] = {0, 0.4, 1.1, 0, 2.0, -0.5}, g[6];
  KtVector3d w[12];
  EXPECT_EQ(KtRotationFitError(1, 4, times.data(), identities.data(), c, w), 0);
  EXPECT_EQ(KtRotationFitGradient(1, 4, times.data(), identities.data(), c, g, w), 0);
  for (double gk : g) EXPECT_EQ(gk, 0);

  // Samples of a model; near it the gradient is half m times the error's
  // derivative, by central differences.
  const double truth[6] = {0.3, 0.7, 0.4, 0.5, 1.2, -0.8};
  std::vector<KtMatrix3d> samples(4);
  for (size_t i = 0; i < 4; ++i) {
    KtMatrix3d p(1.0);
    for (int k = 0; k < 2; ++k) {
      double alpha = truth[3 * k + 1], beta = truth[3 * k + 2];
      KtVector3d d(std::sin(alpha) * std::cos(beta), std::sin(alpha) * std::sin(beta), std::cos(alpha));
      p.preMultiply(fromVector(d * (truth[3 * k] * std::pow(times[i], k))));
    }
    samples[i] = p;
  }
  double near[6];
  for (int k = 0; k < 6; ++k) near[k] = truth[k] + 0.01 * (k % 2 ? 1 : -1);
  double f = KtRotationFitGradient(1, 4, times.data(), samples.data(), near, g, w);
  EXPECT_DOUBLE_EQ(f, KtRotationFitError(1, 4, times.data(), samples.data(), near, w));
  EXPECT_LT(KtRotationFitError(1, 4, times.data(), samples.data(), truth, w), 1e-24);
  for (int k = 0; k < 6; ++k) {
    double up[6], down[6];
    std::copy(near, near + 6, up);
    std::copy(near, near + 6, down);
    up[k] += 1e-6, down[k] -= 1e-6;
    double derivative = (KtRotationFitError(1, 4, times.data(), samples.data(), up, w) -
                         KtRotationFitError(1, 4, times.data(), samples.data(), down, w)) /
                        2e-6;
    EXPECT_NEAR(g[k], derivative * 4 / 2, 1e-3 * (1 + std::fabs(g[k]))) << "coefficient " << k;
  }

  testing::internal::CaptureStdout();
  double reported = KtRotationFitReport(1, 4, times.data(), samples.data(), near);
  std::string line = testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(reported, f);
  std::ostringstream expect;
  expect << " 0. " << std::sqrt(f) << "  " << KtRms(6, g).rms << "\n";
  EXPECT_EQ(line, expect.str());
}

}  // namespace ZTCL_TEST_FILE_ID
