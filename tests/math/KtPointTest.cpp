/*
 * Checks KtPoint: its packed size, cross, dot and length, a perpendicular chosen by the largest
 * component, triangle normals, a near test, and a lexicographic order. Also checks affine and
 * projective transforms by KtCoordSystem, rotation by KtRotMatrix, and printing of points and axis
 * names.
 */
#include "math/KtPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "MathTestSupport.h"
#include "math/KtCoordSystem.h"
#include "math/KtRotMatrix.h"

namespace ZTCL_TEST_FILE_ID {

TEST(KtPoint, IsThreePackedFloats) {
  static_assert(sizeof(KtPoint) == 3 * sizeof(float), "layout");
  static_assert(sizeof(KtPoint2D) == 2 * sizeof(float), "layout");
  KtPoint p;
  EXPECT_TRUE(pointNear(p, KtPoint(0, 0, 0), 0));
}

TEST(KtPoint, CrossDotLength) {
  KtPoint a(1, 2, 3), b(4, 5, 6);
  // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). The dot product below is 4 + 10 + 18 = 32,
  // and the length is sqrt(4 + 9 + 36) = 7.
  EXPECT_TRUE(pointNear(KtCross(a, b), KtPoint(-3, 6, -3), 0));
  KtCross(a, a, b);  // output is an input
  EXPECT_TRUE(pointNear(a, KtPoint(-3, 6, -3), 0));
  EXPECT_FLOAT_EQ(KtDot(KtPoint(1, 2, 3), b), 32);
  EXPECT_FLOAT_EQ(KtLength(KtPoint(2, 3, 6)), 7);
}

TEST(KtPoint, PerpendicularPicksAxisByMagnitude) {
  struct Row {
    KtPoint v, expected;
  } rows[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{1, 0, 0}, {0, -1, 0}},   // x dominant: crossed with Z
      {{1, 0, 2}, {-2, 0, 1}},   // |x| >= |y|, |x| < |z|: Y
      {{0, 2, 1}, {0, 1, -2}},   // |y| > |x|, |y| >= |z|: X
      {{0, 1, 2}, {-2, 0, 0}},   // |x| < |y| < |z|: Y
  };
  for (const Row& r : rows) {
    KtPoint out(9, 9, 9);
    // Each expected result is v crossed with the named axis, e.g. (1, 0, 2) x Y = (0*0 - 2*1, 2*0
    // - 1*0, 1*1 - 0*0) = (-2, 0, 1). The zero vector gives zero.
    KtPerpendicular(out, r.v);
    EXPECT_TRUE(pointNear(out, r.expected, 0)) << "v = (" << r.v.x << ", " << r.v.y << ", " << r.v.z << ")";
    EXPECT_EQ(KtDot(out, r.v), 0);
  }
}

TEST(KtPoint, TriangleNormal) {
  KtPoint n;
  // The normal is returned by reference and normalised: the edges' cross product (0, 0, 6) becomes
  // (0, 0, 1).
  EXPECT_EQ(&KtTriangleNormal(n, KtPoint(0, 0, 0), KtPoint(2, 0, 0), KtPoint(0, 3, 0)), &n);
  EXPECT_TRUE(pointNear(n, KtPoint(0, 0, 1), 1e-7));
  KtTriangleNormal(n, KtPoint(0, 0, 0), KtPoint(1, 1, 1), KtPoint(2, 2, 2));
  // Collinear corners give a zero normal rather than NaN.
  EXPECT_TRUE(pointNear(n, KtPoint(0, 0, 0), 0));
  EXPECT_FALSE(std::isnan(n.x));
}

TEST(KtPoint, PointsNear) {
  // Differences of 1e-4 and 9e-5 in one component count as near, while 1.1e-4 does not; NaN is
  // never near.
  EXPECT_TRUE(KtPointsNear(KtPoint(0, 0, 0), KtPoint(0.0001f, 0, 0)));
  EXPECT_TRUE(KtPointsNear(KtPoint(1, 2, 3), KtPoint(1, 2, 3.00009f)));
  EXPECT_FALSE(KtPointsNear(KtPoint(1, 2, 3), KtPoint(1, 2.00011f, 3)));
  EXPECT_FALSE(KtPointsNear(KtPoint(NAN, 0, 0), KtPoint(NAN, 0, 0)));
}

TEST(KtPoint, LexicographicOrder) {
  KtPoint a(1, 2, 3);
  EXPECT_FALSE(a < a);
  EXPECT_FALSE(a > a);
  EXPECT_TRUE(a < KtPoint(1, 2, 4));
  EXPECT_TRUE(a < KtPoint(2, 0, 0));
  EXPECT_FALSE(a < KtPoint(1, 1, 9));
  EXPECT_TRUE(KtPoint(1, 2, 4) > a);
  EXPECT_FALSE(a > KtPoint(1, 2, 4));
  // A NaN pair is neither greater, so the next component decides.
  EXPECT_TRUE(KtPoint(NAN, 0, 0) < KtPoint(1, 0, 1));
}

TEST(KtPoint, TransformByAffineAndProjective) {
  KtCoordSystem m(KtRotMatrix(2), KtPoint(1, 2, 3));
  KtPoint p(1, 1, 1);
  p.transformBy(m);
  // The rotation leaves (1, 1, 1) fixed, so only the translation (1, 2, 3) is added.
  EXPECT_TRUE(pointNear(p, KtPoint(3, 4, 5), 0));

  KtCoordSystem proj;
  proj.m[3] = 1;  // w = x + 1
  p = KtPoint(1, 4, 6);
  p.transformBy(proj);
  // The rest of the default matrix leaves the point alone, so (1, 4, 6) gets w = 2 and is divided
  // by it.
  EXPECT_TRUE(pointNear(p, KtPoint(0.5f, 2, 3), 0));

  // The transposed reading of the transposed matrix is the same transform.
  KtCoordSystem t;
  KtCoordSystem::transposed(t, proj);
  KtPoint q(1, 4, 6);
  q.transformByTransposed(t.m);
  EXPECT_TRUE(pointNear(q, KtPoint(0.5f, 2, 3), 0));
}

TEST(KtPoint, RotateByAndTransposed) {
  KtRotMatrix rz = elementary(2, float(M_PI / 2));
  KtPoint p(1, 0, 0);
  p.rotateBy(rz);
  EXPECT_TRUE(pointNear(p, KtPoint(0, 1, 0), 1e-7));
  // The transpose undoes the rotation, bringing the point back to (1, 0, 0).
  p.rotateByTransposed(rz);
  EXPECT_TRUE(pointNear(p, KtPoint(1, 0, 0), 1e-7));
}

TEST(KtPoint, Printing) {
  std::ostringstream s;
  KtPrintPoint(s, KtPoint(1, 2.5f, -3));
  EXPECT_EQ(s.str(), "[ 1  2.5  -3 ]");
  struct Row {
    int axis;
    const char* name;
  } rows[] = {{0, "XAxis"}, {1, "YAxis"}, {2, "ZAxis"}, {3, "ZAxis"}, {-1, "ZAxis"}};
  for (const Row& r : rows) {
    std::ostringstream o;
    // Any axis other than 0 or 1 prints as ZAxis, including 3 and -1.
    KtWriteAxisName(o, r.axis);
    EXPECT_EQ(o.str(), r.name) << r.axis;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
