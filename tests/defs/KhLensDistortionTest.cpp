/*
 * Checks KhLensDistortion, which moves image points using radial and tangential coefficients, a
 * centre and a per-axis scale. correct and distort work in place on doubles, and correctPoint and
 * distortPoint work on floats. The tests show that the default leaves points unchanged, and they
 * check correct against hand-worked numbers. They show that distort followed by correct returns a
 * whole pixel grid. They show that randomize draws each field from a fixed half-open range, in
 * declaration order, from the shared seeded generator. ExtraParameters::hasDistortion is checked
 * against single nonzero fields.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "defs/KhCalibrationData.h"
#include "defs/KhLensDistortion.h"
#include "math/KtRandom.h"

namespace ZTCL_TEST_FILE_ID {

TEST(KhLensDistortion, DefaultsAreTheIdentityBothWays) {
  KhLensDistortion lens;
  EXPECT_EQ(lens, KhLensDistortion(0.0f));
  for (double p : {-100.0, 0.0, 17.25, 256.0, 511.5}) {
    double u = p, v = 512 - p;
    lens.correct(u, v);
    EXPECT_DOUBLE_EQ(u, p);
    EXPECT_DOUBLE_EQ(v, 512 - p);
    lens.distort(u, v);
    EXPECT_DOUBLE_EQ(u, p);
    EXPECT_DOUBLE_EQ(v, 512 - p);
  }
}

TEST(KhLensDistortion, MadeFromKAndHasDistortion) {
  KhLensDistortion k(0.5f);
  EXPECT_EQ(k.radial1, 0.5f);
  // Zeroing the one field set makes it equal the default, so equality compares the field values.
  k.radial1 = 0;
  EXPECT_EQ(k, KhLensDistortion());

  KhCalibrationData::ExtraParameters extra;
  extra.K = 0.3f;  // K is not looked at
  // A default ExtraParameters counts as undistorted.
  EXPECT_FALSE(extra.hasDistortion());
  struct Row {
    float KhLensDistortion::*member;
    float value;
  } rows[] = {{&KhLensDistortion::radial3, 1e-9f}, {&KhLensDistortion::centerY, 255.0f},
              {&KhLensDistortion::scaleX, NAN}, {&KhLensDistortion::tangential2, -0.0001f}};
  // Any one nonzero field turns hasDistortion on, even one as small as 1e-9, a negative one or
  // NaN.
  for (const Row& row : rows) {
    KhCalibrationData::ExtraParameters e;
    e.distortion.*row.member = row.value;
    EXPECT_TRUE(e.hasDistortion()) << row.value;
  }
}

// Hand-computed corrections: each row sets one coefficient, centre (256, 256), scale (2, 1).
TEST(KhLensDistortion, CorrectionTable) {
  struct Row {
    const char* name;
    float k1, k2, p1, p2;
    double u, v, wantU, wantV;
  } rows[] = {
      // x = 5, y = 0, r2 = 25
      {"k2", 0, 1e-4f, 0, 0, 266, 256, 256 + 2 * 5 * 1.0625, 256},
      {"p1", 0, 0, 0.001f, 0, 266, 256, 266, 256.025},
      {"p2", 0, 0, 0, 0.001f, 266, 256, 256 + 2 * 5.075, 256},
      // x = -128, y = 0, r2 = 16384, radial = 1 + 0.016384
      {"k1", 1e-6f, 0, 0, 0, 0, 256, 256 - 2 * 128 * 1.016384, 256},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KhLensDistortion lens;
    lens.radial1 = row.k1;
    lens.radial2 = row.k2;
    lens.tangential1 = row.p1;
    lens.tangential2 = row.p2;
    lens.scaleX = 2;
    double u = row.u, v = row.v;
    // k2 row: x = (266 - 256) / 2 = 5, radial = 1 + 1e-4 * 25² = 1.0625, u = 256 + 2 * 5 * 1.0625
    // = 266.625. p1 adds 0.001 * 25 = 0.025 to y. p2 adds 0.001 * (25 + 2 * 25) = 0.075 to x.
    lens.correct(u, v);
    // The coefficients are floats: compare at their precision.
    EXPECT_NEAR(u, row.wantU, 1e-6);
    EXPECT_NEAR(v, row.wantV, 1e-6);
  }
}

TEST(KhLensDistortion, DistortThenCorrectRoundTripsTheImage) {
  KhLensDistortion k1(1e-6f);
  double u = 0, v = 0;
  // With the default centre 256 and scale 1: x = y = -256, r2 = 131072, radial = 1.131072, so u =
  // 256 - 256 * 1.131072 = -33.554.
  k1.correct(u, v);
  EXPECT_NEAR(u, -33.554, 0.001);
  EXPECT_NEAR(v, -33.554, 0.001);

  KhLensDistortion mixed;
  mixed.radial1 = 4e-7f;
  mixed.radial2 = 1e-13f;
  mixed.tangential1 = 2e-5f;
  mixed.tangential2 = -1e-5f;
  mixed.centerX = 250;
  mixed.centerY = 262;
  mixed.scaleX = 1.1f;
  mixed.scaleY = 0.9f;

  for (const KhLensDistortion& lens : {k1, mixed}) {
    double worst = 0;
    // The grid covers 0 to 512 in steps of 16 on both axes, 33 × 33 points, and the worst error on
    // either axis must stay below 1e-6.
    for (int i = 0; i <= 32; ++i)
      for (int j = 0; j <= 32; ++j) {
        double u0 = 16.0 * i, v0 = 16.0 * j;
        double u = u0, v = v0;
        lens.distort(u, v);
        lens.correct(u, v);
        worst = std::fmax(worst, std::fmax(std::fabs(u - u0), std::fabs(v - v0)));
      }
    EXPECT_LT(worst, 1e-6);
  }
}

TEST(KhLensDistortion, FloatFormsNarrowTheDoubleResult) {
  KhLensDistortion lens(1e-6f);
  float u = 10.5f, v = 400.25f;
  double du = u, dv = v;
  lens.correctPoint(u, v);
  lens.correct(du, dv);
  // The float form matches the double computation narrowed to float, bit for bit.
  EXPECT_EQ(u, float(du));
  EXPECT_EQ(v, float(dv));
  lens.distortPoint(u, v);
  // distortPoint brings the corrected point back to within 1e-4 of where it started.
  EXPECT_NEAR(u, 10.5f, 1e-4);
  EXPECT_NEAR(v, 400.25f, 1e-4);
}

TEST(KhLensDistortion, RandomizeDrawsEachValueFromItsRange) {
  struct Range {
    float KhLensDistortion::*member;
    float lo, hi;
  } ranges[] = {{&KhLensDistortion::radial1, -0.25f, 0.25f},    {&KhLensDistortion::radial2, -0.25f, 0.25f},
                {&KhLensDistortion::radial3, -0.1f, 0.1f},      {&KhLensDistortion::tangential1, -0.01f, 0.01f},
                {&KhLensDistortion::tangential2, -0.01f, 0.01f}, {&KhLensDistortion::centerX, 246, 266},
                {&KhLensDistortion::centerY, 246, 266},         {&KhLensDistortion::scaleX, 250, 1000},
                {&KhLensDistortion::scaleY, 250, 1000}};
  KtSeedRandom(42);
  KhLensDistortion first;
  // randomize returns the lens itself, and first, drawn straight after seeding 42, becomes the
  // reference the reseeded draws below must reproduce.
  EXPECT_EQ(&first.randomize(), &first);
  for (int i = 0; i < 200; ++i) {
    KhLensDistortion lens;
    lens.randomize();
    for (const Range& r : ranges) {
      EXPECT_GE(lens.*r.member, r.lo);
      // Each range is half-open: lo is allowed and hi never is, over 200 lenses.
      EXPECT_LT(lens.*r.member, r.hi);
    }
  }
  // The draws come in file order from the shared generator.
  KtSeedRandom(42);
  KhLensDistortion again;
  again.randomize();
  EXPECT_EQ(again, first);
  KtSeedRandom(42);
  // Reseeding and drawing by hand gives radial1, radial2 and radial3 in that order, so randomize
  // draws one value per field in member order.
  EXPECT_EQ(KtRandomFloat(-0.25f, 0.25f), first.radial1);
  EXPECT_EQ(KtRandomFloat(-0.25f, 0.25f), first.radial2);
  EXPECT_EQ(KtRandomFloat(-0.1f, 0.1f), first.radial3);
}

}  // namespace ZTCL_TEST_FILE_ID
