#include "math/KtQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "MathTestSupport.h"
#include "math/KtEuler.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

::testing::AssertionResult quatNear(const KtQuaternion& a, const KtQuaternion& b, double tol) {
  if (std::fabs(a.w - b.w) <= tol && std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
      std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  std::ostringstream s;
  KtPrintQuaternion(s, a) << " vs ";
  KtPrintQuaternion(s, b);
  return ::testing::AssertionFailure() << s.str();
}

KtRotMatrix someRotation() { return product(product(elementary(0, 0.4f), elementary(1, -1.1f)), elementary(2, 2.3f)); }

}  // namespace

TEST(KtQuaternion, HamiltonProductTable) {
  const KtQuaternion one(1, 0, 0, 0), i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
  struct Row {
    KtQuaternion a, b, expected;
  } rows[] = {
      {i, j, k}, {j, k, i}, {k, i, j}, {j, i, {0, 0, 0, -1}}, {i, i, {-1, 0, 0, 0}}, {one, k, k},
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}},
  };
  for (const Row& r : rows) {
    KtQuaternion out;
    KtQuaternion::multiply(out, r.a, r.b);
    EXPECT_TRUE(quatNear(out, r.expected, 0));
  }
  KtQuaternion a(1, 2, 3, 4);
  KtQuaternion::multiply(a, a, a);  // aliasing
  EXPECT_TRUE(quatNear(a, KtQuaternion(-28, 4, 6, 8), 0));
}

TEST(KtQuaternion, Algebra) {
  const KtQuaternion q(1, -2, 3, 0.5f);
  KtQuaternion out;
  EXPECT_TRUE(quatNear(KtQuaternion::negated(out, q), KtQuaternion(-1, 2, -3, -0.5f), 0));
  EXPECT_TRUE(quatNear(KtQuaternion::scaled(out, q, 2), KtQuaternion(2, -4, 6, 1), 0));
  EXPECT_TRUE(quatNear(KtQuaternion::add(out, q, q), KtQuaternion(2, -4, 6, 1), 0));
  EXPECT_TRUE(quatNear(KtQuaternion::conjugate(out, q), KtQuaternion(1, 2, -3, -0.5f), 0));
  EXPECT_FLOAT_EQ(KtQuaternion::dot(q, KtQuaternion(2, 1, 1, 2)), 2 - 2 + 3 + 1);
}

TEST(KtQuaternion, RotateMatchesMatrix) {
  const float h = std::sqrt(0.5f);
  const KtQuaternion qz(h, 0, 0, h);  // a quarter turn about Z
  KtPoint out;
  KtQuaternion::rotate(out, KtPoint(1, 0, 0), qz);
  EXPECT_TRUE(pointNear(out, KtPoint(0, 1, 0), 1e-6));

  KtQuaternion q;
  KtRotationToQuaternion(someRotation(), q);
  KtRotMatrix m = KtQuaternionToRotMatrix(q), m2, m3;
  KtQuaternionToRotMatrix(m2, q);
  q.toRotMatrix(m3);
  EXPECT_EQ(m, m2);
  EXPECT_EQ(m, m3);
  EXPECT_TRUE(elementsNear(m, someRotation(), 1e-5));
  KtPoint v(0.3f, -1, 2), byMatrix = v;
  byMatrix.rotateBy(m);
  KtQuaternion::rotate(v, v, q);
  EXPECT_TRUE(pointNear(v, byMatrix, 1e-5));
}

TEST(KtQuaternion, RotationToQuaternionAndBackForEveryQuarterTurn) {
  for (int axis = 0; axis < 3; ++axis)
    for (float a : {0.0f, 1.5707964f, 3.1415927f, -1.5707964f, 0.2f}) {
      KtQuaternion q;
      KtRotationToQuaternion(elementary(axis, a), q);
      EXPECT_TRUE(elementsNear(KtQuaternionToRotMatrix(q), elementary(axis, a), 1e-5)) << axis << " " << a;
    }
}

TEST(KtQuaternion, Slerp) {
  const KtQuaternion one(1, 0, 0, 0), k(0, 0, 0, 1);
  KtQuaternion out;
  KtQuaternionSlerp(out, one, one, 0.3f);
  EXPECT_TRUE(quatNear(out, one, 0));
  EXPECT_TRUE(quatNear(KtQuaternionSlerp(out, one, k, 0), one, 1e-7));
  EXPECT_TRUE(quatNear(KtQuaternionSlerp(out, one, k, 1), k, 1e-7));
  const float h = std::sqrt(0.5f);
  EXPECT_TRUE(quatNear(KtQuaternionSlerp(out, one, k, 0.5f), KtQuaternion(h, 0, 0, h), 1e-6));
  // Slightly denormal inputs whose dot exceeds 1 fall back to q1.
  const KtQuaternion big(1.0001f, 0, 0, 0);
  EXPECT_TRUE(quatNear(KtQuaternionSlerp(out, big, big, 0.5f), big, 0));
}

TEST(KtQuaternion, PrintFormat) {
  std::ostringstream s;
  KtPrintQuaternion(s, KtQuaternion(1, 0, 0, 0));
  EXPECT_EQ(s.str(), "(1,[ 0  0  0 ])");
}

TEST(KtInterpolateRotation, EndpointsAndMidpoint) {
  const KtRotMatrix r1 = someRotation(), r2 = elementary(1, 0.7f);
  EXPECT_TRUE(elementsNear(KtInterpolateRotation(r1, r2, 0), r1, 1e-5));
  EXPECT_TRUE(elementsNear(KtInterpolateRotation(r1, r2, 1), r2, 1e-5));
  KtRotMatrix out;
  KtInterpolateRotation(out, elementary(2, 0), elementary(2, 1), 0.5f);
  EXPECT_TRUE(elementsNear(out, elementary(2, 0.5f), 1e-6));
  KtRotMatrix alias = elementary(2, 0);
  KtInterpolateRotation(alias, alias, elementary(2, 1), 0.5f);
  EXPECT_TRUE(elementsNear(alias, elementary(2, 0.5f), 1e-6));
}

TEST(KtInterpolateRotation, CoordSystems) {
  KtCoordSystem c1(someRotation(), KtPoint(0, 0, 0)), c2(elementary(0, 1), KtPoint(2, 4, 6));
  c1.m[3] = 0.5f;  // column 3 of the inputs does not leak
  KtCoordSystem out;
  KtInterpolateCoordSystemInto(out, c1, c2, 0.5f);
  EXPECT_TRUE(pointNear(out.origin(), KtPoint(1, 2, 3), 0));
  EXPECT_EQ(out.m[3], 0);
  EXPECT_EQ(out.m[7], 0);
  EXPECT_EQ(out.m[11], 0);
  EXPECT_EQ(out.m[15], 1);
  KtRotMatrix r, expected = KtInterpolateRotation(someRotation(), elementary(0, 1), 0.5f);
  out.getRotation(r);
  EXPECT_EQ(r, expected);
  KtCoordSystem alias = c1;
  KtInterpolateCoordSystemInto(alias, alias, c2, 0.5f);
  EXPECT_EQ(alias, out);
  EXPECT_EQ(KtInterpolateCoordSystem(c1, c2, 0.5f), out);
}

TEST(KtInterpolateRotation, QuadraticReproducesItsPoses) {
  const KtRotMatrix r1 = elementary(0, 0.3f), r2 = someRotation(), r3 = elementary(2, -0.4f);
  const float t1 = 1, t2 = 2.5f, t3 = 4;
  const KtRotMatrix* poses[3] = {&r1, &r2, &r3};
  const float times[3] = {t1, t2, t3};
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(elementsNear(KtInterpolateRotationQuadratic(r1, r2, r3, t1, t2, t3, times[i]), *poses[i], 1e-5))
        << "pose " << i;

  // About one axis the rotation vector runs on the parabola of the angles.
  KtRotMatrix out;
  KtInterpolateRotationQuadratic(out, elementary(2, 0), elementary(2, 0.1f), elementary(2, 0.4f), 0, 1, 2, 1.5f);
  EXPECT_TRUE(elementsNear(out, elementary(2, 0.225f), 1e-6));

  KtCoordSystem c1(r1, KtPoint(0, 0, 0)), c2(r2, KtPoint(1, 1, 2)), c3(r3, KtPoint(2, 4, 8));
  KtCoordSystem c = KtInterpolateCoordSystemQuadratic(c1, c2, c3, 0, 1, 2, 3);
  EXPECT_TRUE(pointNear(c.origin(), KtPoint(3, 9, 18), 1e-4));
  EXPECT_EQ(c.m[15], 1);
  KtInterpolateCoordSystemQuadratic(c, c1, c2, c3, 0, 1, 2, 2);
  EXPECT_TRUE(elementsNear(c, c3, 1e-5));
}

TEST(KtInterpolateRotation, QuadraticThrough) {
  EXPECT_FLOAT_EQ(KtQuadraticThrough(0, 0, 1, 1, 2, 4, 3), 9);
  EXPECT_FLOAT_EQ(KtQuadraticThrough(-1, 3, 0.5f, 3, 2, 3, 10), 3);
  EXPECT_NEAR(KtQuadraticThrough(1, 2, 2, 3, 3, 4, -5), -4, 1e-5);
}

}  // namespace ZTCL_TEST_FILE_ID
