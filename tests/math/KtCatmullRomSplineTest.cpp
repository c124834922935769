/*
 * Tests the Catmull-Rom spline over coordinate systems. The pose helper rotates about Z and then
 * sets an origin. A spline is built from parameters and points, evaluate writes the pose at a
 * given parameter, and results are compared with the expected pose element by element within 2e-4.
 */
#include "math/KtCatmullRomSpline.h"

#include <gtest/gtest.h>

namespace ZTCL_TEST_FILE_ID {

namespace {

KtCoordSystem pose(float angle, KtPoint origin) {
  KtCoordSystem cs;
  cs.rotateZ(angle);
  cs.setOrigin(origin);
  return cs;
}

void expectNear(const KtCoordSystem& got, const KtCoordSystem& want, const char* what) {
  // All 16 matrix elements are compared, so both the rotation and the origin are checked.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 2e-4f) << what << " element " << i;
}

TEST(KtCatmullRomSplineTest, PassesThroughEveryKnot) {
  KtDArray<KtCoordSystem> points;
  KtDArray<float> parameters;
  const float times[] = {1.0f, 2.0f, 4.0f, 5.0f, 8.0f, 9.5f};
  // For 1 to 6 knots at uneven times, evaluating at each knot's time must return that knot's pose.
  for (int n = 1; n <= 6; ++n) {
    points.clear();
    parameters.clear();
    for (int k = 0; k < n; ++k) {
      points.append(pose(0.3f * float(k), KtPoint(float(k), float(k * k), 1.0f)));
      parameters.append(times[k]);
    }
    KtCatmullRomSpline<KtCoordSystem> spline(parameters, &points);
    KtCoordSystem out;
    for (int k = 0; k < n; ++k) {
      spline.evaluate(out, times[k]);
      expectNear(out, points[k], (std::to_string(n) + " points, knot " + std::to_string(k)).c_str());
    }
  }
}

TEST(KtCatmullRomSplineTest, TwoPointsJoinLinearlyAndSpansBlend) {
  KtDArray<KtCoordSystem> points;
  KtDArray<float> parameters;
  points.append(pose(0.0f, KtPoint(0, 0, 0)));
  points.append(pose(1.0f, KtPoint(10, 0, 0)));
  parameters.append(1.0f);
  parameters.append(11.0f);
  KtCatmullRomSpline<KtCoordSystem> line(parameters, &points);
  KtCoordSystem out;
  // The knots sit at times 1 and 11, so 3.5 is a quarter of the way, which gives an angle of 0.25
  // and x = 2.5.
  line.evaluate(out, 3.5f);
  expectNear(out, pose(0.25f, KtPoint(2.5f, 0, 0)), "a quarter of the way");

  // Points on one straight line at even steps stay on it, in every span.
  points.clear();
  parameters.clear();
  for (int k = 0; k < 5; ++k) {
    points.append(pose(0.1f * float(k), KtPoint(2.0f * float(k), 0, 0)));
    parameters.append(float(k));
  }
  KtCatmullRomSpline<KtCoordSystem> even(parameters, &points);
  // Knots 2 apart in x and 0.1 apart in angle at unit steps must give x = 2t and an angle of 0.1t
  // in every span.
  for (float t : {0.5f, 1.5f, 2.25f, 3.5f}) {
    even.evaluate(out, t);
    expectNear(out, pose(0.1f * t, KtPoint(2.0f * t, 0, 0)), "even line");
  }
}

TEST(KtCatmullRomSplineTest, AdjustSeesBothQuadraticsOfASpan) {
  struct Counting : KtCatmullRomSpline<KtCoordSystem> {
    using KtCatmullRomSpline<KtCoordSystem>::KtCatmullRomSpline;
    void adjust(KtCoordSystem& point) const override {
      ++calls;
      (void)point;
    }
    // Kept mutable so the const adjust override can count its calls.
    mutable int calls = 0;
  };
  KtDArray<KtCoordSystem> points;
  KtDArray<float> parameters;
  for (int k = 0; k < 4; ++k) {
    points.append(pose(0.0f, KtPoint(float(k), 0, 0)));
    parameters.append(float(k));
  }
  Counting spline(parameters, &points);
  KtCoordSystem out;
  spline.evaluate(out, 1.5f);
  // Inside span 1..2, adjust runs once for each of the two quadratics being blended.
  EXPECT_EQ(spline.calls, 2);
  spline.evaluate(out, 0.5f);  // before the inner span: one quadratic, no blend
  // At 0.5 adjust is not called at all, so the count stays at 2.
  EXPECT_EQ(spline.calls, 2);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
