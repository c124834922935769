// The rotation kit: axis rotations and frames of two vectors, the Euler
// decomposition in all twelve orders (also at and near the middle angle's
// limits), the nearest equivalent triple, and the conversions between
// matrices, rotation vectors and quaternions, against closed forms written
// here and against Eigen.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis_kit/KtRotation.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Axis codes 0, 1 and 2 stand for X, Y and Z. An order is proper when its first and third axes are
// equal, as in Z Y Z.
struct Order {
  int a1, a2, a3;
  std::string name() const {
    const char* axes = "XYZ";
    return std::string{axes[a1], axes[a2], axes[a3]};
  }
  bool proper() const { return a1 == a3; }
};

// The six proper orders come first, then the six with three distinct axes. Later tests index
// kOrders[6], the order Z Y X.
const Order kOrders[] = {{2, 1, 2}, {2, 0, 2}, {1, 2, 1}, {1, 0, 1}, {0, 2, 0}, {0, 1, 0},
                         {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 0, 2}, {0, 2, 1}, {0, 1, 2}};

// Rot(axis3, a3) · Rot(axis2, a2) · Rot(axis1, a1), from the closed-form rotations.
KtMatrix3d eulerMatrix(const Order& o, double a1, double a2, double a3) {
  return product(rowRotation(o.a3, a3), product(rowRotation(o.a2, a2), rowRotation(o.a1, a1)));
}

// Rodrigues' formula for row vectors: the transpose of cos θ I + sin θ [u]× + (1 − cos θ) uuᵀ.
KtMatrix3d rodrigues(const KtVector3d& r) {
  double theta = r.length();
  // A zero vector has no axis, so the identity is returned before dividing by theta.
  if (theta == 0) return KtMatrix3d(1.0);
  Eigen::Vector3d u = toEigen(r) / theta;
  Eigen::Matrix3d k;
  // Eigen's comma initialiser fills row by row, so k is [u]×, the matrix with k · c = u × c.
  k << 0, -u.z(), u.y(), u.z(), 0, -u.x(), -u.y(), u.x(), 0;
  Eigen::Matrix3d column =
      std::cos(theta) * Eigen::Matrix3d::Identity() + std::sin(theta) * k + (1 - std::cos(theta)) * u * u.transpose();
  return fromColumnForm(column);
}

KtMatrix3d matrixOfVector(const KtVector3d& r) {
  KtMatrix3d m;
  // These wrappers turn the out-parameter calls into values that can go straight into a
  // comparison.
  KtRotationMatrixFromVector(m, r);
  return m;
}

KtVector3d vectorOfMatrix(const KtMatrix3d& m) {
  KtVector3d r;
  KtRotationVectorFromMatrix(r, m);
  return r;
}

void expectRebuilds(const Order& o, const KtMatrix3d& m, const std::string& what) {
  // Angles start at 9, outside [−π, π], so any angle left unwritten fails the range checks below.
  double a1 = 9, a2 = 9, a3 = 9;
  KtEulerFromMatrix(a1, a2, a3, m, o.a1, o.a2, o.a3);
  // The decomposition must rebuild m within 1e-8, with the first and third angles in [−π, π]. The
  // middle angle must lie within π for proper orders and within π/2 otherwise.
  EXPECT_TRUE(matrixNear(eulerMatrix(o, a1, a2, a3), m, 1e-8)) << o.name() << " " << what;
  EXPECT_LE(std::fabs(a1), M_PI) << o.name() << " " << what;
  EXPECT_LE(std::fabs(a3), M_PI) << o.name() << " " << what;
  if (o.proper())
    EXPECT_LE(std::fabs(a2), M_PI) << o.name() << " " << what;
  else
    EXPECT_LE(std::fabs(a2), M_PI / 2) << o.name() << " " << what;
}

}  // namespace

TEST(KtRotationKit, AxisRotationsAreTheRightHandedRowForms) {
  KtVector3d image;
  KtMatrix3d::transformRow(image, KtMatrix3d::axisRotation(2, M_PI / 2), KtVector3d(1, 0, 0));
  EXPECT_TRUE(vectorNear(image, KtVector3d(0, 1, 0), 1e-15));
  for (int axis = 0; axis < 3; ++axis) {
    Eigen::Vector3d unit = Eigen::Vector3d::Unit(axis);
    EXPECT_TRUE(matrixNear(KtMatrix3d::axisRotation(axis, 0.7),
                           fromColumnForm(Eigen::AngleAxisd(0.7, unit).toRotationMatrix()), 1e-15))
        << axis;
  }
}

TEST(KtRotationKit, FramesOfTwoVectors) {
  struct Row {
    const char* name;
    KtVector3d a, b;
    KtVector3d x, y, z;
  } table[] = {
      {"general", {2, 0, 0}, {1, 5, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"parallel", {2, 0, 0}, {3, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"secondary zero", {0, 0, -2}, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
      {"primary zero", {0, 0, 0}, {0, 0, 4}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"both zero", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Row& row : table) {
    KtMatrix3d f = KtMatrix3d::frameOfTwoVectors(row.a, row.b);
    EXPECT_TRUE(vectorNear(f.row(0), row.x, 1e-15)) << row.name;
    EXPECT_TRUE(vectorNear(f.row(1), row.y, 1e-15)) << row.name;
    EXPECT_TRUE(vectorNear(f.row(2), row.z, 1e-15)) << row.name;
  }

  RandomSource random;
  for (int trial = 0; trial < 20; ++trial) {
    KtVector3d a = random.vector(-3, 3), b = random.vector(-3, 3);
    KtMatrix3d f = KtMatrix3d::frameOfTwoVectors(a, b), ft;
    KtMatrix3d::transposed(ft, f);
    EXPECT_TRUE(matrixNear(product(f, ft), KtMatrix3d(1.0), 1e-14));
    EXPECT_NEAR(KtVector3d::dot(KtVector3d::cross(f.row(0), f.row(1)), f.row(2)), 1, 1e-14);
    EXPECT_NEAR(KtVector3d::dot(f.row(0), a), a.length(), 1e-14);
    EXPECT_NEAR(KtVector3d::dot(f.row(2), b), 0, 1e-14);
    EXPECT_GT(KtVector3d::dot(f.row(1), b), 0);
  }
}

TEST(KtRotationKit, EulerDecompositionRebuildsTheMatrixInEveryOrder) {
  RandomSource random;
  for (const Order& o : kOrders) {
    // The middle angle is drawn from its principal range: [0, π] for proper orders and [−π/2, π/2]
    // otherwise.
    double lo = o.proper() ? 0 : -M_PI / 2, hi = o.proper() ? M_PI : M_PI / 2;
    for (int trial = 0; trial < 200; ++trial) {
      KtMatrix3d m = eulerMatrix(o, random.uniform(-M_PI, M_PI), random.uniform(lo, hi), random.uniform(-M_PI, M_PI));
      expectRebuilds(o, m, "trial " + std::to_string(trial));
    }
    // Any rotation, not only those built in the order.
    for (int trial = 0; trial < 50; ++trial)
      expectRebuilds(o, fromColumnForm(random.rotation().toRotationMatrix()), "random " + std::to_string(trial));
  }
}

TEST(KtRotationKit, EulerDecompositionAtAndNearTheLimits) {
  RandomSource random;
  // Offsets from 0 up to 1e-3 on both sides of each limit probe where the first and third axes
  // nearly align. A middle angle past its limit is still a valid rotation and must be rebuilt.
  const double offsets[] = {0, 1e-13, 1e-9, 1e-6, 1e-3};
  for (const Order& o : kOrders) {
    double limits[2] = {o.proper() ? 0 : -M_PI / 2, o.proper() ? M_PI : M_PI / 2};
    for (double limit : limits)
      for (double offset : offsets)
        for (double sign : {-1.0, 1.0}) {
          double a2 = limit + sign * offset;
          KtMatrix3d m = eulerMatrix(o, random.uniform(-3, 3), a2, random.uniform(-3, 3));
          expectRebuilds(o, m, "middle angle " + std::to_string(a2));
        }
  }
}

TEST(KtRotationKit, EulerLimitPutsTheWholeTurnIntoTheFirstAngle) {
  for (const Order& o : kOrders) {
    // At the limit the outer axes coincide and only a combination of a1 and a3 is fixed. The
    // decomposition must set a3 to exactly 0 and put the whole turn in a1.
    double limit = o.proper() ? 0 : M_PI / 2;
    KtMatrix3d m = eulerMatrix(o, 0.3, limit, 0);
    double a1, a2, a3;
    KtEulerFromMatrix(a1, a2, a3, m, o.a1, o.a2, o.a3);
    EXPECT_EQ(a3, 0) << o.name();
    EXPECT_TRUE(matrixNear(eulerMatrix(o, a1, a2, 0), m, 1e-12)) << o.name();
  }
  // A middle element rounded just past 1 still gives angles.
  KtMatrix3d m = eulerMatrix(kOrders[6], 0.4, M_PI / 2, 0);
  // kOrders[6] is Z Y X, passed as codes 2, 1, 0. m.m[2], row 0 column 2, is pushed one step past
  // 1 in magnitude, as rounding can do, and the middle angle must still come out as π/2.
  m.m[2] = -std::nextafter(1.0, 2.0);
  double a1, a2, a3;
  KtEulerFromMatrix(a1, a2, a3, m, 2, 1, 0);
  EXPECT_TRUE(std::isfinite(a1) && std::isfinite(a2) && std::isfinite(a3));
  EXPECT_NEAR(a2, M_PI / 2, 1e-12);
}

TEST(KtRotationKit, EulerAxisCodesOutsideTheTableFallBack) {
  // axis1 7 reads as X, axis2 5 as Y; axis3 7 equal to axis1 makes it proper (X Y X).
  KtMatrix3d m = eulerMatrix({0, 1, 0}, 0.3, 1.1, -0.4);
  double a1, a2, a3, b1, b2, b3;
  KtEulerFromMatrix(a1, a2, a3, m, 7, 5, 7);
  KtEulerFromMatrix(b1, b2, b3, m, 0, 1, 0);
  EXPECT_EQ(a1, b1);
  EXPECT_EQ(a2, b2);
  EXPECT_EQ(a3, b3);
}

TEST(KtRotationKit, EulerNearest) {
  double a1 = 3.1, a2 = 0.5, a3 = 0;
  // For the reference (−3.1, 0.5, 0), the nearest triple replaces a1 = 3.1 by 3.1 − 2π ≈ −3.18,
  // which is 0.08 away instead of 6.2. a2 and a3 already match and stay.
  KtEulerNearest(a1, a2, a3, 2, 1, 0, -3.1, 0.5, 0);
  EXPECT_NEAR(a1, 3.1 - 2 * M_PI, 1e-15);
  EXPECT_EQ(a2, 0.5);
  EXPECT_EQ(a3, 0);

  // The twin triple wins when it lies nearer: (a1 + π, π − a2, a3 + π).
  a1 = 0.1, a2 = 0.2, a3 = 0.3;
  // The reference is exactly the twin of (0.1, 0.2, 0.3) in X Y Z, so the twin is what comes back.
  KtEulerNearest(a1, a2, a3, 0, 1, 2, 0.1 + M_PI, M_PI - 0.2, 0.3 + M_PI);
  EXPECT_NEAR(a1, 0.1 + M_PI, 1e-15);
  EXPECT_NEAR(a2, M_PI - 0.2, 1e-15);
  EXPECT_NEAR(a3, 0.3 + M_PI, 1e-15);
  // Proper orders negate the middle angle.
  a1 = 0.1, a2 = 0.2, a3 = 0.3;
  // For Z Y Z the twin (0.1 + π, −0.2, 0.3 − π) is the reference itself, since 0.3 − π and 0.3 + π
  // name the same angle.
  KtEulerNearest(a1, a2, a3, 2, 1, 2, 0.1 + M_PI, -0.2, 0.3 - M_PI);
  EXPECT_NEAR(a2, -0.2, 1e-15);
  EXPECT_NEAR(a3, 0.3 - M_PI, 1e-15);

  RandomSource random;
  for (const Order& o : kOrders)
    for (int trial = 0; trial < 50; ++trial) {
      double b1 = random.uniform(-3, 3), b2 = random.uniform(-1.5, 1.5), b3 = random.uniform(-3, 3);
      double c1 = b1, c2 = b2, c3 = b3;
      // Whatever reference in [−10, 10] is given, the chosen triple must still describe the same
      // rotation as the input.
      KtEulerNearest(c1, c2, c3, o.a1, o.a2, o.a3, random.uniform(-10, 10), random.uniform(-10, 10),
                     random.uniform(-10, 10));
      EXPECT_TRUE(matrixNear(eulerMatrix(o, c1, c2, c3), eulerMatrix(o, b1, b2, b3), 1e-12)) << o.name();
    }
}

TEST(KtRotationKit, RotationVectorOfMatrix) {
  struct Row {
    const char* name;
    KtMatrix3d m;
    KtVector3d r;
  } table[] = {
      {"identity", KtMatrix3d(1.0), {0, 0, 0}},
      {"quarter turn about Z", rowRotation(2, M_PI / 2), {0, 0, M_PI / 2}},
      {"half turn about X", KtMatrix3d(1, -1, -1), {M_PI, 0, 0}},
      {"half turn about Y", KtMatrix3d(-1, 1, -1), {0, M_PI, 0}},
      {"half turn about Z", KtMatrix3d(-1, -1, 1), {0, 0, M_PI}},
  };
  // Diagonal matrices with one +1 are half turns about that axis. The table expects the positive
  // axis, since π about either sign is the same rotation.
  for (const Row& row : table) EXPECT_TRUE(vectorNear(vectorOfMatrix(row.m), row.r, 1e-15)) << row.name;

  // A half turn about an axis off the coordinate axes keeps that axis:
  // (1, 1, 0) / √2 swaps X and Y and reverses Z.
  KtMatrix3d swap(0.0);
  // In the row form this swaps x and y and negates z, a half turn about (1, 1, 0)/√2, so each
  // nonzero component is π/√2. The quaternion of that matrix must rebuild it.
  swap.m[1] = swap.m[3] = 1;
  swap.m[8] = -1;
  EXPECT_TRUE(vectorNear(vectorOfMatrix(swap), KtVector3d(M_PI / std::sqrt(2), M_PI / std::sqrt(2), 0), 1e-15));
  KtQuaterniond q;
  KtQuaternionFromMatrix(q, swap);
  EXPECT_TRUE(matrixNear(KtMatrix3d::fromQuaternion(q), swap, 1e-15));

  RandomSource random;
  for (int trial = 0; trial < 100; ++trial) {
    // Angles stop 1e-6 short of π, where a half turn's axis could be read with either sign.
    KtVector3d v = random.unitVector() * random.uniform(0, M_PI - 1e-6);
    EXPECT_TRUE(matrixNear(matrixOfVector(v), rodrigues(v), 1e-14));
    EXPECT_TRUE(vectorNear(vectorOfMatrix(rodrigues(v)), v, 1e-9));
    Eigen::AngleAxisd angleAxis(v.length(), toEigen(v).normalized());
    EXPECT_TRUE(matrixNear(matrixOfVector(v), fromColumnForm(angleAxis.toRotationMatrix()), 1e-14));
  }
  // A zero rotation vector must give the identity exactly, with tolerance 0.
  EXPECT_TRUE(matrixNear(matrixOfVector(KtVector3d(0, 0, 0)), KtMatrix3d(1.0), 0));
}

TEST(KtRotationKit, QuaternionOfMatrixAndProducts) {
  RandomSource random;
  for (int trial = 0; trial < 100; ++trial) {
    Eigen::Quaterniond e = random.rotation();
    // q and −q are the same rotation, and the kit's result is compared component by component, so
    // the comparison expects the one with w ≥ 0.
    if (e.w() < 0) e.coeffs() = -e.coeffs();
    KtQuaterniond q;
    KtQuaternionFromMatrix(q, fromColumnForm(e.toRotationMatrix()));
    EXPECT_NEAR(q.w, e.w(), 1e-12);
    EXPECT_NEAR(q.x, e.x(), 1e-9);
    EXPECT_NEAR(q.y, e.y(), 1e-9);
    EXPECT_NEAR(q.z, e.z(), 1e-9);

    // Rotation vector → quaternion → matrix, and products: p · A · B turns by
    // A first, so its quaternion is q_B · q_A.
    KtVector3d r1 = random.unitVector() * random.uniform(0, 3), r2 = random.unitVector() * random.uniform(0, 3);
    KtQuaterniond q1, q2;
    KtQuaterniond::fromRotationVector(q1, r1);
    KtQuaterniond::fromRotationVector(q2, r2);
    EXPECT_TRUE(matrixNear(KtMatrix3d::fromQuaternion(q1), rodrigues(r1), 1e-14));
    KtQuaterniond both = q1;
    both.preMultiply(q2);
    EXPECT_TRUE(matrixNear(KtMatrix3d::fromQuaternion(both), product(rodrigues(r1), rodrigues(r2)), 1e-13));
    KtQuaterniond fromProduct;
    KtQuaternionFromMatrix(fromProduct, product(rodrigues(r1), rodrigues(r2)));
    // Matrices rather than quaternions are compared, so a sign difference between both and
    // fromProduct does not matter.
    EXPECT_TRUE(matrixNear(KtMatrix3d::fromQuaternion(fromProduct), KtMatrix3d::fromQuaternion(both), 1e-12));
  }

  KtQuaterniond half;
  // KtMatrix3d(−1, 1, −1) is the half turn about Y. Its quaternion must come out with w exactly 0
  // and y exactly +1.
  KtQuaternionFromMatrix(half, KtMatrix3d(-1, 1, -1));
  EXPECT_EQ(half.w, 0);
  EXPECT_EQ(half.y, 1);
}

TEST(KtRotationKit, RelativeRotations) {
  RandomSource random;
  for (int trial = 0; trial < 30; ++trial) {
    Eigen::Quaterniond ea = random.rotation(), eb = random.rotation();
    KtMatrix3d a = fromColumnForm(ea.toRotationMatrix()), b = fromColumnForm(eb.toRotationMatrix());
    // The relative angle must match Eigen's angular distance, and its squared form the square of
    // it. The relative rotation vector r must satisfy rodrigues(r) = a · bᵀ.
    EXPECT_NEAR(KtRelativeRotationAngle(a, a), 0, 1e-7);
    double distance = ea.angularDistance(eb);
    EXPECT_NEAR(KtRelativeRotationAngle(a, b), distance, 1e-9);
    EXPECT_NEAR(KtRelativeRotationAngle2(a, b), distance * distance, 1e-8);
    KtVector3d r;
    KtRelativeRotationVector(a, b, r);
    KtMatrix3d bt;
    KtMatrix3d::transposed(bt, b);
    EXPECT_TRUE(matrixNear(rodrigues(r), product(a, bt), 1e-9));
  }
}

TEST(KtRotationKit, ScaleRotationScalesTheAngle) {
  RandomSource random;
  for (int trial = 0; trial < 30; ++trial) {
    KtVector3d v = random.unitVector() * random.uniform(0.1, 3);
    KtMatrix3d m = rodrigues(v);
    KtMatrix3d none = m, same = m, half = m;
    // The factor scales the rotation's angle: 0 gives the identity, 1 gives the input, and 0.5
    // gives half the angle, whose square is the input again. Angles stay below 3, under π.
    KtScaleRotation(none, 0);
    KtScaleRotation(same, 1);
    KtScaleRotation(half, 0.5);
    EXPECT_TRUE(matrixNear(none, KtMatrix3d(1.0), 1e-15));
    EXPECT_TRUE(matrixNear(same, m, 1e-12));
    EXPECT_TRUE(matrixNear(half, rodrigues(v * 0.5), 1e-12));
    EXPECT_TRUE(matrixNear(product(half, half), m, 1e-12));
  }
}

TEST(KtRotationKit, Rms) {
  const double values[] = {3, 4};
  // For {3, 4} the mean square is (9 + 16) / 2 = 12.5 and the rms is its root. With no values,
  // both fields are NaN.
  KtRmsResult r = KtRms(2, values);
  EXPECT_DOUBLE_EQ(r.rms, std::sqrt(12.5));
  EXPECT_EQ(r.meanSquare, 12.5);
  r = KtRms(0, nullptr);
  EXPECT_TRUE(std::isnan(r.rms));
  EXPECT_TRUE(std::isnan(r.meanSquare));
}

}  // namespace ZTCL_TEST_FILE_ID
