/*
 * Checks KtInterpFloatArrayCurve, whose value at t is one minus the linear interpolation of its
 * evenly spaced samples over [0, 1], and checks that a clone owns separate samples.
 */
#include "math/KtInterpCurve.h"

#include <gtest/gtest.h>

#include <memory>

namespace ZTCL_TEST_FILE_ID {

namespace {

KtInterpFloatArrayCurve curveOf(std::initializer_list<float> samples) {
  KtInterpFloatArrayCurve curve;
  for (float s : samples) curve.samples().append(s);
  return curve;
}

TEST(KtInterpCurveTest, SamplesHoldOneMinusTheValue) {
  KtInterpFloatArrayCurve identity = curveOf({1.0f, 0.0f});
  for (float t : {0.0f, 0.1f, 0.5f, 0.75f, 1.0f}) EXPECT_FLOAT_EQ(identity.value(t), t) << t;

  // Three samples: two linear pieces meeting at t = 0.5.
  KtInterpFloatArrayCurve bent = curveOf({1.0f, 0.8f, 0.0f});
  // At t = 0.25 the samples 1.0 and 0.8 interpolate to 0.9, so the value is 0.1. At 0.75, 0.8 and
  // 0.0 give 0.4, so the value is 0.6.
  EXPECT_FLOAT_EQ(bent.value(0.25f), 0.1f);
  EXPECT_FLOAT_EQ(bent.value(0.5f), 0.2f);
  EXPECT_FLOAT_EQ(bent.value(0.75f), 0.6f);

  // One sample is constant.
  EXPECT_FLOAT_EQ(curveOf({0.25f}).value(0.6f), 0.75f);
}

TEST(KtInterpCurveTest, EmptinessAndClones) {
  KtInterpFloatArrayCurve empty;
  EXPECT_TRUE(empty.isEmpty());
  KtInterpFloatArrayCurve curve = curveOf({1.0f, 0.0f});
  EXPECT_FALSE(curve.isEmpty());
  std::unique_ptr<KtInterpCurve> copy(curve.clone());
  // The original now runs from 0 to 0 and reads 1 everywhere, while the clone keeps its own
  // samples.
  curve.samples()[0] = 0.0f;
  EXPECT_FLOAT_EQ(copy->value(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(curve.value(0.5f), 1.0f);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
