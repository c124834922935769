#include "math/KtEuler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MathTestSupport.h"
#include "math/KtCoordSystem.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const float kPi = 3.1415927f;

struct Order {
  int o[3];
};
const Order kTaitBryan[] = {{{1, 2, 3}}, {{1, 3, 2}}, {{2, 1, 3}}, {{2, 3, 1}}, {{3, 1, 2}}, {{3, 2, 1}}};
const Order kProperEuler[] = {{{1, 2, 1}}, {{1, 3, 1}}, {{2, 1, 2}}, {{2, 3, 2}}, {{3, 1, 3}}, {{3, 2, 3}}};

// R(o2) · R(o1) · R(o0) from the elementary rotations.
KtRotMatrix composed(const float angles[3], const int o[3]) {
  KtRotMatrix m;
  for (int k = 0; k < 3; ++k) m = product(elementary(o[k] - 1, angles[o[k] - 1]), m);
  return m;
}

class EulerSettings : public ::testing::Test {
protected:
  void SetUp() override { savedMode_ = KtGetEulerContinuityMode(); }
  void TearDown() override { KtSetEulerContinuityMode(savedMode_); }
  int savedMode_ = 1;
};

}  // namespace

TEST(KtEuler, CompositionFollowsOrder) {
  const float zero[3] = {0, 0, 0};
  for (const Order& o : kTaitBryan) {
    KtRotMatrix m(5);
    EXPECT_EQ(KtRotMatrixFromEuler(m, zero, o.o), KtRotMatrix::identity);
  }
  for (const Order& o : kProperEuler) {
    KtRotMatrix m(5);
    EXPECT_EQ(KtRotMatrixFromEuler(m, zero, o.o), KtRotMatrix::identity);
  }
  const float angles[3] = {0.3f, -0.7f, 1.9f};
  for (const Order& o : kTaitBryan) {
    KtRotMatrix m;
    KtRotMatrixFromEuler(m, angles, o.o);
    EXPECT_TRUE(elementsNear(m, composed(angles, o.o), 1e-6)) << o.o[0] << o.o[1] << o.o[2];
  }
  const float onlyZ[3] = {0, 0, 0.4f};
  const int xyz[3] = {1, 2, 3};
  KtRotMatrix m;
  KtRotMatrixFromEuler(m, onlyZ, xyz);
  EXPECT_EQ(m, elementary(2, 0.4f));
}

TEST(KtEuler, ArrayAndPointFormsAgree) {
  KtFloatArray angles(3, 0.2f, 0.3f);
  KtIntArray order(3, 3, -1);  // 3 2 1
  KtRotMatrix a, b, c;
  KtRotMatrixFromEulerArrays(a, angles, order);
  KtRotMatrixFromEuler(b, angles.data(), order.data());
  KtRotMatrixFromEulerPoint(c, KtPoint(angles[0], angles[1], angles[2]), order);
  EXPECT_EQ(a, b);
  EXPECT_EQ(c, b);
  KtIntArray shortOrder(2, 1, 1);
  KtRotMatrixFromEulerArrays(a, angles, shortOrder);
  EXPECT_EQ(a, KtRotMatrix::identity);
}

TEST(KtEuler, TaitBryanOrdersRecompose) {
  const float h = kPi / 2;
  const float table[][3] = {
      {0.3f, -0.7f, 1.9f}, {-2.9f, 1.2f, 0.1f}, {3.0f, -1.5f, -3.0f}, {0.0f, 0.0f, 0.0f},
      {0.5f, 0.8f, 0.2f},   // middle angle near 45°: around the branch threshold
      {0.4f, h, 0.3f},      // pole
      {0.4f, -h, 0.3f},     // pole
      {0.1f, 1.5707f, -0.2f}, {1.0f, -1.5706f, 2.0f},
  };
  for (const Order& o : kTaitBryan)
    for (const auto& positional : table) {
      float angles[3];
      for (int k = 0; k < 3; ++k) angles[o.o[k] - 1] = positional[k];
      KtRotMatrix m, back;
      KtRotMatrixFromEuler(m, angles, o.o);
      float out[3] = {9, 9, 9};
      ASSERT_TRUE(KtEulerFromRotMatrix(out, o.o, m));
      KtRotMatrixFromEuler(back, out, o.o);
      EXPECT_TRUE(elementsNear(back, m, 1e-5))
          << "order " << o.o[0] << o.o[1] << o.o[2] << " angles " << positional[0] << " " << positional[1] << " "
          << positional[2];
      EXPECT_LE(std::fabs(out[o.o[1] - 1]), h);
    }
}

TEST(KtEuler, PoleOfXYZSplitsAndRecomposes) {
  // R_Y(π/2) · R_X(0.3) reaches the pole branch.
  KtRotMatrix m = product(elementary(1, kPi / 2), elementary(0, 0.3f)), back;
  const int xyz[3] = {1, 2, 3};
  float out[3];
  KtEulerFromRotMatrix(out, xyz, m);
  EXPECT_NEAR(out[1], kPi / 2, 1e-3);
  KtRotMatrixFromEuler(back, out, xyz);
  EXPECT_TRUE(elementsNear(back, m, 1e-5));
}

TEST(KtEuler, ProperEulerOrderStoresByAxis) {
  // (1, 2, 1): X slot receives the last angle, Y the middle, Z untouched.
  const int order[3] = {1, 2, 1};
  KtRotMatrix m = product(product(elementary(0, 0.5f), elementary(1, 0.9f)), elementary(0, -0.4f));
  float out[3] = {7, 7, 7};
  ASSERT_TRUE(KtEulerFromRotMatrix(out, order, m));
  EXPECT_NEAR(out[0], 0.5f, 1e-5);
  EXPECT_NEAR(out[1], 0.9f, 1e-5);
  EXPECT_EQ(out[2], 7);
}

TEST(KtEuler, OrdersOutsideTheAxesAreRefused) {
  const float angles[3] = {0.1f, 0.2f, 0.3f};
  const Order bad[] = {{{0, 2, 3}}, {{1, 4, 3}}, {{1, 2, -1}}, {{1000000, 2, 3}}, {{3, 2, 1 << 30}}};
  const KtRotMatrix rot = product(elementary(0, 0.2f), elementary(2, 0.5f));
  for (const Order& o : bad) {
    KtRotMatrix m(3);
    EXPECT_EQ(KtRotMatrixFromEuler(m, angles, o.o), KtRotMatrix::identity);
    float out[3] = {4, 5, 6};
    EXPECT_FALSE(KtEulerFromRotMatrix(out, o.o, rot));
    EXPECT_FALSE(rot.eulerAngles(out, o.o));
    EXPECT_FALSE(KtCoordSystem(rot, KtPoint()).eulerAngles(out, o.o));
    EXPECT_FALSE(KtClosestEulerAngles(out, angles, angles, o.o));
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 6);
  }
  KtIntArray badOrder(3, 0, 1);
  KtFloatArray ref(3, 0, 0), cand(3, 0, 0), result(3, 0, 0);
  result[0] = 8;
  EXPECT_FALSE(KtClosestEulerAnglesOrdered(result, ref, cand, badOrder));
  EXPECT_EQ(result[0], 8);
  EXPECT_FALSE(KtClosestEulerAnglesArrays(result, ref, KtFloatArray(2, 0, 0)));
}

TEST(KtEuler, WrapAngleNear) {
  struct Row {
    float reference, angle, expected;
  } rows[] = {
      {0, 3 * kPi, kPi}, {0, kPi, kPi}, {0, 0.5f, 0.5f}, {0, -2 * kPi + 0.5f, 0.5f}, {10, 0, 4 * kPi},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(KtWrapAngleNear(r.reference, r.angle), r.expected, 2e-6) << r.reference << " " << r.angle;
  EXPECT_EQ(KtWrapAngleNear(1, 1 + kPi), 1 + kPi);  // upper end kept
}

TEST(KtEuler, WrapAngleNearEndsOnHugeOrNonFiniteValues) {
  EXPECT_TRUE(std::isinf(KtWrapAngleNear(0, INFINITY)));
  EXPECT_TRUE(std::isnan(KtWrapAngleNear(0, NAN)));
  EXPECT_EQ(KtWrapAngleNear(INFINITY, 0.5f), 0.5f);
  float w = KtWrapAngleNear(0, 1e30f);
  EXPECT_LE(std::fabs(w), kPi);
  w = KtWrapAngleNear(0.5f, -3e9f);
  EXPECT_LE(std::fabs(w - 0.5f), kPi + 1e-4);
  w = KtWrapAngleNear(1e9f, 0);
  EXPECT_LE(std::fabs(double(w) - 1e9), 64);  // within the float spacing at that size
}

TEST_F(EulerSettings, ClosestByQuadrantTakesTwinAcrossTheHalfTurn) {
  KtSetEulerContinuityMode(1);
  const float ref[3] = {0, 0.1f, 0};
  const float cand[3] = {0.2f, 2.0f, -0.3f};
  float out[3];
  KtClosestEulerAnglesByQuadrant(out, ref, cand);
  EXPECT_NEAR(out[0], 0.2f + kPi - 2 * kPi, 1e-6);
  EXPECT_NEAR(out[1], kPi - 2.0f, 1e-6);
  EXPECT_NEAR(out[2], -0.3f + kPi, 1e-6);

  // Both inside: the candidate, wrapped.
  const float inside[3] = {0.2f + 2 * kPi, 0.5f, -0.3f};
  KtClosestEulerAnglesByQuadrant(out, ref, inside);
  EXPECT_NEAR(out[0], 0.2f, 1e-5);
  EXPECT_NEAR(out[1], 0.5f, 1e-6);

  // Both on the boundary: the twin.
  const float poleRef[3] = {0, kPi / 2, 0};
  const float poleCand[3] = {0.1f, kPi / 2, 0.2f};
  KtClosestEulerAnglesByQuadrant(out, poleRef, poleCand);
  EXPECT_NEAR(out[0], 0.1f + kPi - 2 * kPi, 1e-6);
}

TEST_F(EulerSettings, ClosestByDistanceTakesTwinOnlyWhenNearer) {
  KtSetEulerContinuityMode(0);
  const int xyz[3] = {1, 2, 3};
  const float ref[3] = {0, 0.1f, 0};
  float out[3];
  // The twin of (0.2, 2.0, −0.3) is (0.2 + π, π − 2, −0.3 + π): farther.
  const float cand[3] = {0.2f, 2.0f, -0.3f};
  KtClosestEulerAngles(out, ref, cand, xyz);
  EXPECT_NEAR(out[1], 2.0f, 1e-6);
  // Its own twin is the nearer one.
  const float far[3] = {0.2f + kPi, kPi - 0.15f, -0.3f + kPi};
  KtClosestEulerAngles(out, ref, far, xyz);
  EXPECT_NEAR(out[0], 0.2f, 1e-5);
  EXPECT_NEAR(out[1], 0.15f, 1e-5);
  EXPECT_NEAR(out[2], -0.3f, 1e-5);
  // Mode 1 takes the twin of the first one.
  KtSetEulerContinuityMode(1);
  KtClosestEulerAngles(out, ref, cand, xyz);
  EXPECT_NEAR(out[1], kPi - 2.0f, 1e-6);
}

TEST_F(EulerSettings, ClosestReordersByOrder) {
  KtSetEulerContinuityMode(1);
  // Order 3 1 2: the middle is X. An X angle of 2.0 against 0.1 flips.
  const int order[3] = {3, 1, 2};
  const float ref[3] = {0.1f, 0, 0};
  const float cand[3] = {2.0f, 0.3f, 0.4f};
  float out[3];
  KtClosestEulerAngles(out, ref, cand, order);
  EXPECT_NEAR(out[0], kPi - 2.0f, 1e-6);
  KtFloatArray r(3, 0, 0), c(3, 0, 0), arrayOut;
  r[0] = 0.1f;
  c[0] = 2.0f;
  c[1] = 0.3f;
  c[2] = 0.4f;
  KtIntArray arrayOrder;
  for (int code : order) arrayOrder.append(code);
  ASSERT_TRUE(KtClosestEulerAnglesOrdered(arrayOut, r, c, arrayOrder));
  ASSERT_EQ(arrayOut.count(), 3);
  EXPECT_NEAR(arrayOut[0], kPi - 2.0f, 1e-6);
  // Without reordering the middle element is Y (0.3 against 0): no flip.
  ASSERT_TRUE(KtClosestEulerAnglesArrays(arrayOut, r, c));
  EXPECT_NEAR(arrayOut[0], 2.0f, 1e-6);
}

TEST(KtEuler, SecondOptionHasNoVisibleEffect) {
  EXPECT_EQ(KtGetEulerOption(), 438);
  const float angles[3] = {0.3f, 0.2f, 0.1f};
  const int order[3] = {2, 3, 1};
  KtRotMatrix before, after;
  KtRotMatrixFromEuler(before, angles, order);
  KtSetEulerOption(7);
  EXPECT_EQ(KtGetEulerOption(), 7);
  KtRotMatrixFromEuler(after, angles, order);
  EXPECT_EQ(before, after);
  KtSetEulerOption(438);
}

TEST(KtEuler, KeepAxisRotation) {
  // Built in the order that starts with the kept axis, the first angle survives.
  struct Row {
    int axis;
    int order[3];
  } rows[] = {{0, {1, 3, 2}}, {1, {2, 1, 3}}, {2, {3, 2, 1}}};
  for (const Row& r : rows) {
    float angles[3] = {0.15f, -0.1f, 0.2f};
    angles[r.axis] = 0.8f;
    KtRotMatrix m;
    KtRotMatrixFromEuler(m, angles, r.order);
    ASSERT_TRUE(m.keepAxisRotation(r.axis));
    EXPECT_TRUE(elementsNear(m, elementary(r.axis, 0.8f), 1e-5)) << "axis " << r.axis;
  }
  KtRotMatrix m = elementary(1, 0.3f);
  EXPECT_FALSE(m.keepAxisRotation(3));
  EXPECT_FALSE(m.keepAxisRotation(-1));
  EXPECT_EQ(m, elementary(1, 0.3f));
}

TEST(KtEuler, AxisAngleConversions) {
  KtRotMatrix m(3);
  KtAxisAngleToRotation(m, KtPoint(0, 0, 0));
  EXPECT_EQ(m, KtRotMatrix::identity);
  KtAxisAngleToRotation(m, KtPoint(0, 0, kPi / 2));
  KtPoint x(1, 0, 0);
  x.rotateBy(m);
  EXPECT_TRUE(pointNear(x, KtPoint(0, 1, 0), 1e-6));

  KtPoint r(5, 5, 5);
  KtRotationToAxisAngle(KtRotMatrix::identity, r);
  EXPECT_TRUE(pointNear(r, KtPoint(0, 0, 0), 0));

  const KtPoint v(0.3f, -0.9f, 1.4f);
  KtAxisAngleToRotation(m, v);
  KtRotationToAxisAngle(m, r);
  EXPECT_TRUE(pointNear(r, v, 1e-5));
}

TEST(KtEuler, Atan2) {
  float out;
  KtAtan2(out, 1, -1);
  EXPECT_FLOAT_EQ(out, 3 * kPi / 4);
}

}  // namespace ZTCL_TEST_FILE_ID
