// The rotation conversions checked against Eigen on random rotations. Eigen
// works with column vectors, so a matrix of ours is the transpose of Eigen's
// matrix for the same rotation; everything below is computed in double by
// Eigen and compared with our single-precision results.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "MathTestSupport.h"
#include "math/KtEuler.h"
#include "math/KtQuaternion.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const double kTol = 1e-5;
const int kTrials = 300;

const Eigen::Vector3d kAxes[3] = {Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), Eigen::Vector3d::UnitZ()};

// Our row-convention matrix of a column-convention rotation.
KtRotMatrix fromEigen(const Eigen::Matrix3d& columnForm) {
  KtRotMatrix m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[3 * r + c] = float(columnForm(c, r));
  return m;
}

// a − b reduced to [−π, π].
double turnDifference(double a, double b) { return std::remainder(a - b, 2 * M_PI); }

::testing::AssertionResult sameMatrix(const KtRotMatrix& ours, const Eigen::Matrix3d& columnForm) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (!(std::fabs(ours.m[3 * r + c] - columnForm(c, r)) <= kTol))
        return ::testing::AssertionFailure() << "(" << r << ", " << c << "): " << ours.m[3 * r + c] << " vs "
                                             << columnForm(c, r);
  return ::testing::AssertionSuccess();
}

// The column form of R(o2) · R(o1) · R(o0) (row form): turn about o0, then o1, then o2 in the body frame.
Eigen::Matrix3d eulerReference(const double byAxis[3], const int o[3]) {
  Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
  for (int k = 0; k < 3; ++k) m = m * Eigen::AngleAxisd(byAxis[o[k] - 1], kAxes[o[k] - 1]).toRotationMatrix();
  return m;
}

class RotationReference : public ::testing::Test {
protected:
  Eigen::Quaterniond randomRotation() {
    Eigen::Vector4d v(normal_(rng_), normal_(rng_), normal_(rng_), normal_(rng_));
    v.normalize();
    return Eigen::Quaterniond(v[0], v[1], v[2], v[3]);
  }
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

  std::mt19937 rng_{12345};
  std::normal_distribution<double> normal_{0, 1};
};

struct Order {
  int o[3];
};
const Order kTaitBryan[] = {{{1, 2, 3}}, {{1, 3, 2}}, {{2, 1, 3}}, {{2, 3, 1}}, {{3, 1, 2}}, {{3, 2, 1}}};
const Order kProperEuler[] = {{{1, 2, 1}}, {{1, 3, 1}}, {{2, 1, 2}}, {{2, 3, 2}}, {{3, 1, 3}}, {{3, 2, 3}}};

}  // namespace

TEST_F(RotationReference, TaitBryanComposeAndDecompose) {
  const double pi = M_PI;
  for (const Order& order : kTaitBryan)
    for (int trial = 0; trial < kTrials; ++trial) {
      double positional[3] = {uniform(-pi + 0.01, pi - 0.01), uniform(-pi / 2 + 0.01, pi / 2 - 0.01),
                              uniform(-pi + 0.01, pi - 0.01)};
      double byAxis[3];
      float angles[3];
      for (int k = 0; k < 3; ++k) {
        byAxis[order.o[k] - 1] = positional[k];
        angles[order.o[k] - 1] = float(positional[k]);
      }
      const Eigen::Matrix3d reference = eulerReference(byAxis, order.o);
      KtRotMatrix m;
      KtRotMatrixFromEuler(m, angles, order.o);
      ASSERT_TRUE(sameMatrix(m, reference)) << "order " << order.o[0] << order.o[1] << order.o[2];

      // With the middle angle inside ±π/2 the triple is unique up to whole turns
      // (near the poles the last angle comes from a sum and may lie beyond ±π).
      float out[3];
      ASSERT_TRUE(KtEulerFromRotMatrix(out, order.o, fromEigen(reference)));
      for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(turnDifference(out[axis], byAxis[axis]), 0, kTol)
            << "order " << order.o[0] << order.o[1] << order.o[2] << " axis " << axis << " trial " << trial;
    }
}

TEST_F(RotationReference, TaitBryanDecompositionOfRandomRotationsRecomposes) {
  for (const Order& order : kTaitBryan)
    for (int trial = 0; trial < kTrials; ++trial) {
      const Eigen::Matrix3d reference = randomRotation().toRotationMatrix();
      float out[3];
      KtEulerFromRotMatrix(out, order.o, fromEigen(reference));
      const double byAxis[3] = {out[0], out[1], out[2]};
      EXPECT_TRUE((eulerReference(byAxis, order.o) - reference).cwiseAbs().maxCoeff() <= kTol)
          << "order " << order.o[0] << order.o[1] << order.o[2] << " trial " << trial;
      EXPECT_LE(std::fabs(out[order.o[1] - 1]), M_PI / 2 + 1e-6);
    }
}

TEST_F(RotationReference, ProperEulerComposeAndDecompose) {
  const double pi = M_PI;
  for (const Order& order : kProperEuler)
    for (int trial = 0; trial < kTrials; ++trial) {
      const double first = uniform(-pi + 0.01, pi - 0.01), middle = uniform(0.05, pi - 0.05),
                   last = uniform(-pi + 0.01, pi - 0.01);
      // Composition reads one angle per axis, so the repeated axis turns twice by the same angle.
      double byAxis[3] = {0, 0, 0};
      byAxis[order.o[0] - 1] = first;
      byAxis[order.o[1] - 1] = middle;
      float angles[3] = {float(byAxis[0]), float(byAxis[1]), float(byAxis[2])};
      KtRotMatrix m;
      KtRotMatrixFromEuler(m, angles, order.o);
      ASSERT_TRUE(sameMatrix(m, eulerReference(byAxis, order.o)));

      // Decomposition of a general proper-Euler rotation: the middle slot and the
      // repeated axis' slot (which holds the last angle) come back. The middle
      // angle comes out in [0, π] for the cyclic orders and in [−π, 0] for the
      // others, which then give the twin (first + π, −middle, last + π).
      const Eigen::Matrix3d reference = Eigen::AngleAxisd(first, kAxes[order.o[0] - 1]).toRotationMatrix() *
                                        Eigen::AngleAxisd(middle, kAxes[order.o[1] - 1]).toRotationMatrix() *
                                        Eigen::AngleAxisd(last, kAxes[order.o[2] - 1]).toRotationMatrix();
      float out[3] = {0, 0, 0};
      const int third = 6 - order.o[0] - order.o[1];
      out[third - 1] = 42;
      ASSERT_TRUE(KtEulerFromRotMatrix(out, order.o, fromEigen(reference)));
      const bool cyclic = order.o[1] == order.o[0] % 3 + 1;
      EXPECT_NEAR(turnDifference(out[order.o[1] - 1], cyclic ? middle : -middle), 0, kTol) << "trial " << trial;
      EXPECT_NEAR(turnDifference(out[order.o[0] - 1], cyclic ? last : last + M_PI), 0, kTol) << "trial " << trial;
      EXPECT_EQ(out[third - 1], 42);
    }
}

TEST_F(RotationReference, QuaternionConversions) {
  for (int trial = 0; trial < kTrials; ++trial) {
    const Eigen::Quaterniond e = randomRotation();
    const KtQuaternion q(float(e.w()), float(e.x()), float(e.y()), float(e.z()));
    EXPECT_TRUE(sameMatrix(KtQuaternionToRotMatrix(q), e.toRotationMatrix())) << "trial " << trial;

    KtQuaternion back;
    KtRotationToQuaternion(fromEigen(e.toRotationMatrix()), back);
    const double sign = back.w * e.w() + back.x * e.x() + back.y * e.y() + back.z * e.z() < 0 ? -1 : 1;
    EXPECT_NEAR(back.w, sign * e.w(), kTol);
    EXPECT_NEAR(back.x, sign * e.x(), kTol);
    EXPECT_NEAR(back.y, sign * e.y(), kTol);
    EXPECT_NEAR(back.z, sign * e.z(), kTol);

    const Eigen::Vector3d v(1.5, -0.5, 2);
    KtPoint out;
    KtQuaternion::rotate(out, KtPoint(1.5f, -0.5f, 2), q);
    const Eigen::Vector3d expected = e * v;
    EXPECT_NEAR(out.x, expected.x(), kTol);
    EXPECT_NEAR(out.y, expected.y(), kTol);
    EXPECT_NEAR(out.z, expected.z(), kTol);
  }
}

TEST_F(RotationReference, AxisAngleConversions) {
  for (int trial = 0; trial < kTrials; ++trial) {
    Eigen::Vector3d axis(normal_(rng_), normal_(rng_), normal_(rng_));
    axis.normalize();
    const double angle = uniform(0.0005, M_PI - 0.01);
    const Eigen::Vector3d vector = axis * angle;
    KtRotMatrix m;
    KtAxisAngleToRotation(m, KtPoint(float(vector.x()), float(vector.y()), float(vector.z())));
    EXPECT_TRUE(sameMatrix(m, Eigen::AngleAxisd(angle, axis).toRotationMatrix())) << "trial " << trial;

    const Eigen::Quaterniond e = randomRotation();
    const Eigen::AngleAxisd reference(e);
    if (reference.angle() > M_PI - 0.01) continue;  // the sign of a half turn is arbitrary
    KtPoint r;
    KtRotationToAxisAngle(fromEigen(e.toRotationMatrix()), r);
    const Eigen::Vector3d expected = reference.axis() * reference.angle();
    EXPECT_NEAR(r.x, expected.x(), kTol) << "trial " << trial;
    EXPECT_NEAR(r.y, expected.y(), kTol) << "trial " << trial;
    EXPECT_NEAR(r.z, expected.z(), kTol) << "trial " << trial;
  }
}

TEST_F(RotationReference, InterpolationFollowsTheGeodesic) {
  for (int trial = 0; trial < kTrials; ++trial) {
    const Eigen::Quaterniond e1 = randomRotation();
    Eigen::Quaterniond e2 = randomRotation();
    if (e1.dot(e2) < 0) e2.coeffs() = -e2.coeffs();
    if (e1.angularDistance(e2) > M_PI - 0.05) continue;
    const double t = uniform(-0.2, 1.2);
    const Eigen::Quaterniond expected = e1.slerp(t, e2);
    KtRotMatrix out;
    KtInterpolateRotation(out, fromEigen(e1.toRotationMatrix()), fromEigen(e2.toRotationMatrix()), float(t));
    EXPECT_TRUE(sameMatrix(out, expected.toRotationMatrix())) << "trial " << trial;

    if (t < 0 || t > 1) continue;
    KtQuaternion q;
    const KtQuaternion q1(float(e1.w()), float(e1.x()), float(e1.y()), float(e1.z()));
    const KtQuaternion q2(float(e2.w()), float(e2.x()), float(e2.y()), float(e2.z()));
    KtQuaternionSlerp(q, q1, q2, float(t));
    // Near coinciding inputs single precision loses digits in sin θ; judge the rotation there.
    EXPECT_TRUE(sameMatrix(KtQuaternionToRotMatrix(q), expected.toRotationMatrix())) << "trial " << trial;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
