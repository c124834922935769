/*
 * Checks small numeric helpers: an angle from a sine and the sign of a cosine, and stream writers
 * that set their own precision and then restore the caller's. Also checks a remainder by 31, a
 * frame position interpolated between two frames, and the frames per second of each timecode rate
 * code.
 */
#include "math/KtNumeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "base/KtSStream.h"
#include "base/KtTimecode.h"

namespace ZTCL_TEST_FILE_ID {

TEST(KtNumeric, AngleFromSine) {
  struct Row {
    double sine, cosine, angle;
  } rows[] = {
      {1.5, -1, M_PI / 2},       // clamped to 1, then mirrored
      {0.5, 1, M_PI / 6},        {0.5, -1, 5 * M_PI / 6}, {-1, -1, 3 * M_PI / 2},
      {-2, 1, -M_PI / 2},        {0.5, NAN, M_PI / 6},   {0, 0, 0},
  };
  for (const Row& r : rows) {
    // A negative cosine mirrors asin into pi minus asin, so sine -1 gives 3 pi / 2 rather than a
    // negative angle. A zero or NaN cosine counts as non-negative.
    EXPECT_NEAR(KtAngleFromSine(r.sine, r.cosine), r.angle, 1e-12) << r.sine << " " << r.cosine;
    EXPECT_NEAR(KtAngleFromSineF(float(r.sine), float(r.cosine)), float(r.angle), 1e-6) << r.sine;
  }
  EXPECT_TRUE(std::isnan(KtAngleFromSine(NAN, -1)));
  EXPECT_TRUE(std::isnan(KtAngleFromSineF(NAN, 1)));
}

TEST(KtNumeric, WritersSetTheirPrecisionAndRestoreTheStream) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(2);
  KtWriteDouble(out, 1.0 / 3) << " ";
  KtWriteFloat(out, 1.0f / 3) << " ";
  KtWriteFixed(out, 3, 2.5f) << " ";
  out << 0.25;
  // Both writers print in general notation despite std::fixed: doubles show 1/3 with sixteen
  // digits and floats with nine. KtWriteFixed takes 3 decimals, and afterwards the caller's
  // precision 2 is back.
  EXPECT_EQ(out.str(), "0.3333333333333333 0.333333343 2.500 0.25");
  EXPECT_EQ(out.precision(), 2);

  std::ostringstream general;
  KtWriteDouble(general, 0.1) << " ";
  KtWriteFloat(general, 1e20f) << " ";
  general << 1.0 / 3;
  EXPECT_EQ(general.str(), "0.1 1.00000002e+20 0.333333");
}

TEST(KtNumeric, IntHash31) {
  const int rows[][2] = {{-1, -1}, {62, 0}, {33, 2}, {-32, -1}, {INT_MIN, INT_MIN % 31}, {30, 30}};
  // The result takes the sign of the dividend, as C++ % does: -32 gives -1, and -1 stays -1.
  for (const auto& r : rows) EXPECT_EQ(KtIntHash31(r[0]), r[1]) << r[0];
}

TEST(KtNumeric, InterpolateFramePosition) {
  struct Row {
    int a, b;
    float fa, fb, t;
    int frame;
    float fraction;
  } rows[] = {
      {10, 11, 0.75f, 0.25f, 0.5f, 11, 0.0f},  // f = 0.375 + 0.625 = 1
      {10, 11, 0.5f, 0.25f, 0.0f, 10, 0.5f},   {10, 11, 0.5f, 0.25f, 1.0f, 11, 0.25f},
      {5, 5, 0.2f, 0.6f, 0.5f, 5, 0.4f},       {10, 11, 0.0f, 0.0f, 0.25f, 10, 0.25f},
  };
  for (const Row& r : rows) {
    int frame = -99;
    float fraction = -99;
    // The rows fit position (1 - t)(a + fa) + t(b + fb), split into a whole frame and a fraction.
    // The third row gives 11.25, so frame 11 and fraction 0.25. The -99 starting values show that
    // both outputs are written.
    KtInterpolateFramePosition(frame, fraction, r.a, r.b, r.fa, r.fb, r.t);
    EXPECT_EQ(frame, r.frame) << r.a << " " << r.fa << " " << r.t;
    EXPECT_NEAR(fraction, r.fraction, 1e-6) << r.a << " " << r.fa << " " << r.t;
  }
}

TEST(KtNumeric, TimecodeRateFps) {
  EXPECT_EQ(KtTimecodeRateFps(kKtRate23_976), 23.9760227f);
  EXPECT_EQ(KtTimecodeRateFps(kKtRate24), 24.0f);
  EXPECT_EQ(KtTimecodeRateFps(kKtRate25), 25.0f);
  EXPECT_EQ(KtTimecodeRateFps(kKtRate29_97), 29.9700279f);
  EXPECT_EQ(KtTimecodeRateFps(kKtRate29_97df), 29.9700279f);
  EXPECT_EQ(KtTimecodeRateFps(kKtRate30), 30.0f);
  // The unnamed codes 6 and unsigned(-1) give 0.
  EXPECT_EQ(KtTimecodeRateFps(6), 0.0f);
  EXPECT_EQ(KtTimecodeRateFps(unsigned(-1)), 0.0f);
  // One unit in the last place below the nearest floats of 24/1.001 and 30/1.001.
  EXPECT_EQ(KtTimecodeRateFps(kKtRate23_976), std::nextafter(float(24 / 1.001), 0.0f));
  EXPECT_EQ(KtTimecodeRateFps(kKtRate29_97), std::nextafter(float(30 / 1.001), 0.0f));
}

}  // namespace ZTCL_TEST_FILE_ID
