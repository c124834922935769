// Double-precision quaternions: Hamilton products, rotation of vectors, and
// the conversions to and from rotation vectors, against Eigen.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis_kit/KtQuaterniond.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Reads Eigen's accessors into the kit's (w, x, y, z) constructor order.
KtQuaterniond fromEigenQ(const Eigen::Quaterniond& q) { return KtQuaterniond(q.w(), q.x(), q.y(), q.z()); }

::testing::AssertionResult quaternionNear(const KtQuaterniond& a, const KtQuaterniond& b, double tol) {
  // Compares componentwise with an absolute tolerance, so q and −q count as different even though
  // they are the same rotation.
  if (std::fabs(a.w - b.w) <= tol && std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
      std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.w
                                       << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace

TEST(KtQuaterniond, ProductsAreHamiltonProducts) {
  RandomSource random;
  for (int trial = 0; trial < 20; ++trial) {
    Eigen::Quaterniond q = random.rotation(), r = random.rotation();
    KtQuaterniond pre = fromEigenQ(q), post = fromEigenQ(q);
    // preMultiply(r) must give r · q and postMultiply(r) must give q · r, matching Eigen's
    // Hamilton product.
    pre.preMultiply(fromEigenQ(r));
    post.postMultiply(fromEigenQ(r));
    EXPECT_TRUE(quaternionNear(pre, fromEigenQ(r * q), 1e-15));
    EXPECT_TRUE(quaternionNear(post, fromEigenQ(q * r), 1e-15));
    KtQuaterniond self = fromEigenQ(q);
    // The argument is the object itself, and the result must still equal q · q.
    self.postMultiply(self);
    EXPECT_TRUE(quaternionNear(self, fromEigenQ(q * q), 1e-15));
  }
}

TEST(KtQuaterniond, RotateMatchesTheMatrixAndRotateInverseUndoesIt) {
  RandomSource random;
  for (int trial = 0; trial < 20; ++trial) {
    Eigen::Quaterniond eq = random.rotation();
    KtQuaterniond q = fromEigenQ(eq);
    KtVector3d v = random.vector(-3, 3), turned, byMatrix, back;
    KtQuaterniond::rotate(turned, q, v);
    KtMatrix3d::transformRow(byMatrix, KtMatrix3d::fromQuaternion(q), v);
    // The rotated vector must match both the row transform by the matrix of q and Eigen's q · v,
    // and rotateInverse must bring it back.
    EXPECT_TRUE(vectorNear(turned, byMatrix, 1e-14));
    EXPECT_TRUE(vectorNear(turned, fromEigen(eq * toEigen(v)), 1e-14));
    KtQuaterniond::rotateInverse(back, q, turned);
    EXPECT_TRUE(vectorNear(back, v, 1e-14));
  }
}

TEST(KtQuaterniond, RotationVectorConversions) {
  // q and r start non-trivial, so the checks show that each call overwrote its output. A zero
  // rotation vector must give exactly the identity.
  KtQuaterniond q(0.5, 1, 2, 3);
  KtVector3d r(1, 1, 1);
  KtQuaterniond::fromRotationVector(q, KtVector3d(0, 0, 0));
  EXPECT_TRUE(quaternionNear(q, KtQuaterniond(1, 0, 0, 0), 0));
  KtQuaterniond::toRotationVector(r, KtQuaterniond(1, 0, 0, 0));
  EXPECT_EQ(r, KtVector3d(0, 0, 0));

  // The angle of (0, 0, 1.2) is 1.2, so the quaternion holds cos 0.6 and sin 0.6 about Z.
  KtQuaterniond::fromRotationVector(q, KtVector3d(0, 0, 1.2));
  EXPECT_TRUE(quaternionNear(q, KtQuaterniond(std::cos(0.6), 0, 0, std::sin(0.6)), 1e-15));

  RandomSource random;
  for (int trial = 0; trial < 50; ++trial) {
    KtVector3d axis = random.unitVector();
    // Angles stay 0.01 inside (0, π), so the rotation vector read back must equal rv itself.
    double angle = random.uniform(0.01, M_PI - 0.01);
    KtVector3d rv = axis * angle, back;
    KtQuaterniond::fromRotationVector(q, rv);
    EXPECT_TRUE(quaternionNear(q, fromEigenQ(Eigen::Quaterniond(Eigen::AngleAxisd(angle, toEigen(axis)))), 1e-14));
    KtQuaterniond::toRotationVector(back, q);
    EXPECT_TRUE(vectorNear(back, rv, 1e-12));
  }
}

TEST(KtQuaterniond, ToRotationVectorStaysFiniteWhenRoundingPassesOne) {
  KtVector3d r;
  // w one step above 1 is more than a unit quaternion allows, yet the rotation vector must still
  // be finite and near zero.
  KtQuaterniond::toRotationVector(r, KtQuaterniond(std::nextafter(1.0, 2.0), 1e-9, 0, 0));
  EXPECT_TRUE(allFinite(r));
  EXPECT_TRUE(vectorNear(r, KtVector3d(0, 0, 0), 1e-15));
}

TEST(KtQuaterniond, ClearVectorKeepsW) {
  KtQuaterniond q(0.25, 1, 2, 3);
  // clearVector zeroes x, y and z and leaves w, even though the result is no longer a unit
  // quaternion.
  q.clearVector();
  EXPECT_TRUE(quaternionNear(q, KtQuaterniond(0.25, 0, 0, 0), 0));
}

}  // namespace ZTCL_TEST_FILE_ID
