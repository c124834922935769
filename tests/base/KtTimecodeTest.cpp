/*
 * Checks the timecode helpers against fixed expectations: packing fields into one 32-bit value and
 * back, text formatting and parsing, frame and second conversions with and without drop-frame
 * counting, stepping, normalizing, differences and part limits. Each test builds records with tc()
 * and reads them back through fmt(), so a formatting change shifts every expectation. Parse
 * failures are read from the global message stack through takeMessages(), which must be drained
 * after each failing row so the next row starts empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/KtMessageStack.h"
#include "base/KtTimecode.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// A rate of 0 stands for a record without a rate: formatting then leaves out the "/fps" suffix
// even when the rate is asked for.
KtTimecode tc(int h, int m, int s, int f, int fps = 0) {
  KtTimecode t;
  t.hour = h;
  t.minute = m;
  t.second = s;
  t.frame = f;
  t.fps = fps;
  return t;
}

// A negative fraction leaves the fractional part out; drop swaps the last separator for ';' and
// withRate appends "/fps".
std::string fmt(const KtTimecode& t, bool drop = false, bool withRate = false, float fraction = -1.0f) {
  KtStr s;
  KtTimecodeFormat(s, t, drop, withRate, fraction);
  return s.chars();
}

}  // namespace

TEST(KtTimecode, PackAndUnpack) {
  uint32_t packed = 0;
  KtTimecodePack(tc(1, 2, 3, 4, 25), packed);
  EXPECT_EQ(packed, 3462539u);
  EXPECT_EQ(KtTimecodePackFields(1, 2, 3, 4, 25), 3462539u);
  KtTimecode back;
  KtTimecodeUnpack(packed, back);
  EXPECT_EQ(fmt(back, false, true), "01:02:03:04/25");

  KtTimecodePack(tc(23, 59, 59, 29, 30), packed);
  KtTimecodeUnpack(packed, back);
  EXPECT_EQ(fmt(back, false, true), "23:59:59:29/30");
}

TEST(KtTimecode, Format) {
  EXPECT_EQ(fmt(tc(1, 2, 3, 4, 25), true), "01:02:03;04");
  // The fraction is written with four digits after the point, so 0.5 becomes ".5000" between the
  // frame and the rate.
  EXPECT_EQ(fmt(tc(1, 2, 3, 4, 25), false, true, 0.5f), "01:02:03:04.5000/25");
  EXPECT_EQ(fmt(tc(1, 2, 3, 4, 0), false, true), "01:02:03:04");
  KtStr s;
  KtTimecodeFormatPacked(s, 3462539u, true);
  EXPECT_EQ(s, "01:02:03:04/25");
}

TEST(KtTimecode, ParseTable) {
  struct Row {
    const char* text;
    const char* result;  // formatted record with rate, or the messages
    bool drop;
    float fraction;
  } rows[] = {
      {"10:00:00:00/24", "10:00:00:00/24", false, -1.0f},
      {"10:00:00;12", "10:00:00:12", true, -1.0f},
      {"10:00:00:05.25/25", "10:00:00:05/25", false, 0.25f},
      {"10:00:00:30/30", "Invalid value (30) for frame.  Valid range of value is 0-29.", false, -1.0f},
      {"24:00:00:00", "Invalid value (24) for hour.  Valid range of value is 0-23.", false, -1.0f},
      {"10:60:00:00", "Invalid value (60) for minute.  Valid range of value is 0-59.", false, -1.0f},
      {"10:-1:00:00", "Invalid value (-1) for minute.  Valid range of value is 0-59.", false, -1.0f},
      {"10-00-00-00", "Expecting separator character '-' after hour.", false, -1.0f},
      {"10:00;00:00", "Expecting separator character ';' after minute.", false, -1.0f},
      {"00:00:00:00/31", "The timecode frame rate cannot be greater than 30.", false, -1.0f},
      {"00:00:00:00/", "No value given for timecode frame rate.", false, -1.0f},
      {"00:00:00:00/0", "Invalid value \"0\" given for timecode frame rate.", false, -1.0f},
      {"00:00:00:00/x5", "Invalid value \"x5\" given for timecode frame rate.", false, -1.0f},
      // Rates that do not fit an int are refused, not wrapped.
      {"00:00:00:00/4294967297", "Invalid value \"4294967297\" given for timecode frame rate.", false, -1.0f},
      {"00:00:00:00/99999999999999999999", "Invalid value \"99999999999999999999\" given for timecode frame rate.",
       false, -1.0f},
      {"", "No value given for hour.", false, -1.0f},
      {" 1:00:00:00", "Invalid character ' ' in timecode.", false, -1.0f},
      {"aa:00:00:00", "Invalid value (aa) for hour.", false, -1.0f},
      {"10::00:00", "No value given for minute.", false, -1.0f},
      {"10:00", "No value given for second.", false, -1.0f},
      {"10:00:00:05.x", "Invalid value \".x\" for timecode percentage.", false, -1.0f},
      {"10:00:00:05abc", "Unexpected extra characters \"abc\" in timecode.", false, -1.0f},
  };
  // Each row starts from the sentinel 09:09:09:09/9 with fraction 7 and drop true, so a successful
  // parse must overwrite all three and a failed one must leave the record as it was.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    KtTimecode t = tc(9, 9, 9, 9, 9);
    float fraction = 7;
    bool drop = true;
    // The final true asks the parser to push its error text to the global messages, which the
    // failure branch compares with the row.
    if (KtTimecodeParse(row.text, t, fraction, drop, true)) {
      EXPECT_EQ(takeMessages(), "");
      EXPECT_EQ(fmt(t, false, true), row.result);
      EXPECT_EQ(drop, row.drop);
      EXPECT_FLOAT_EQ(fraction, row.fraction);
    } else {
      EXPECT_EQ(takeMessages(), row.result);
      EXPECT_EQ(fmt(t, false, true), "09:09:09:09/9");  // unchanged on failure
    }
  }
}

TEST(KtTimecode, ParseWithoutReportPushesNothing) {
  KtTimecode t;
  // The overload without a fraction and drop flag, called with reporting off, must fail on frame
  // 30 at rate 30 yet leave the message stack empty.
  EXPECT_FALSE(KtTimecodeParse("10:00:00:30/30", t, false));
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
  uint32_t packed = 0;
  ASSERT_TRUE(KtTimecodeParsePacked("01:02:03:04/25", packed, true));
  EXPECT_EQ(packed, 3462539u);
}

TEST(KtTimecode, FramesAndSeconds) {
  KtTimecode t;
  // Drop-frame labelling skips frames 00 and 01 at each minute except every tenth, so 1800 frames
  // end at 00:01:00;02 rather than 00:01:00;00.
  KtTimecodeFromFrames(t, 1800, 30, true);
  EXPECT_EQ(fmt(t, true), "00:01:00;02");
  EXPECT_EQ(KtTimecodeToFrames(t, 30, true), 1800);
  // Ten drop-frame minutes hold 18000 - 9 * 2 = 17982 frames, which lands exactly on 00:10:00;00.
  KtTimecodeFromFrames(t, 17982, 30, true);
  EXPECT_EQ(fmt(t, true), "00:10:00;00");
  EXPECT_EQ(KtTimecodeToFrames(t, 30, true), 17982);

  // 90061 seconds is 25 h 1 m 1 s; the hour is kept at 25 and not wrapped when the count is
  // positive.
  KtTimecodeFromFrames(t, 90061 * 25 + 3, 25, false);
  EXPECT_EQ(fmt(t, false, true), "25:01:01:03/25");
  // A negative count wraps backwards from midnight: -1 frame is the last frame of the day.
  KtTimecodeFromFrames(t, -1, 30, false);
  EXPECT_EQ(fmt(t), "23:59:59:29");

  // 62 seconds plus 15 of 30 frames gives 62.5; the record's own rate is 0, so the rate argument
  // decides.
  EXPECT_DOUBLE_EQ(KtTimecodeToSeconds(tc(0, 1, 2, 15), 30), 62.5);
  // 0.5 s at 25 fps is 12.5 frames; the result keeps 12 frames, so the half frame is not rounded
  // up.
  KtTimecodeFromSeconds(t, 25, 62.5);
  EXPECT_EQ(fmt(t, false, true), "00:01:02:12/25");
}

TEST(KtTimecode, StepNormalizeAndDiff) {
  KtTimecode t = tc(0, 1, 0, 0);
  // The returned numbers are compared as they are; they differ between a minute carry (1), a plain
  // frame step (3) and a wrap at midnight (0).
  EXPECT_EQ(KtTimecodeDecrement(t, 30), 1);
  EXPECT_EQ(fmt(t), "00:00:59:29");
  EXPECT_EQ(KtTimecodeIncrement(t, 30), 1);
  EXPECT_EQ(fmt(t), "00:01:00:00");
  EXPECT_EQ(KtTimecodeIncrement(t, 30), 3);
  t = tc(23, 59, 59, 29);
  EXPECT_EQ(KtTimecodeIncrement(t, 30), 0);
  EXPECT_EQ(fmt(t), "00:00:00:00");
  EXPECT_EQ(KtTimecodeDecrement(t, 30), 0);
  EXPECT_EQ(fmt(t), "23:59:59:29");

  // Frame 30 at 30 fps carries through every field and wraps the day to zero.
  t = tc(23, 59, 59, 30);
  KtTimecodeNormalize(t, 30);
  EXPECT_EQ(fmt(t), "00:00:00:00");
  // Frame 31 gives 1 s and 1 frame; 61 seconds then give 1 min and 1 s, so the result is
  // 00:01:01:01.
  t = tc(0, 0, 60, 31);
  KtTimecodeNormalize(t, 30);
  EXPECT_EQ(fmt(t), "00:01:01:01");

  uint32_t a = KtTimecodePackFields(0, 0, 1, 0, 30), b = KtTimecodePackFields(23, 59, 59, 0, 30);
  // The difference is taken across midnight: 00:00:01 minus 23:59:59 is +2 s, not -86398 s.
  EXPECT_DOUBLE_EQ(KtTimecodeDiffSeconds(a, b), 2.0);
  EXPECT_DOUBLE_EQ(KtTimecodeDiffSeconds(b, a), -2.0);
  // The first value carries rate 0, so the given 30 fps applies: 1 s + 15/30 minus 1 s gives 0.5.
  EXPECT_DOUBLE_EQ(KtTimecodeDiffSecondsAtRate(KtTimecodePackFields(0, 0, 1, 15, 0), a, 30), 0.5);

  KtStr s;
  KtTimecodeFormatPacked(s, KtTimecodeAddFrames(KtTimecodePackFields(0, 0, 59, 29, 30), 1), true);
  EXPECT_EQ(s, "00:01:00:00/30");
}

TEST(KtTimecode, PartsAndRates) {
  // Parts are numbered 1 to 4 (hour, minute, second, frame); the frame limit is rate - 1, with 30
  // fps assumed for rate 0, and part 5 gives 0.
  EXPECT_EQ(KtTimecodeMaxValue(1, 25), 23);
  EXPECT_EQ(KtTimecodeMaxValue(3, 25), 59);
  EXPECT_EQ(KtTimecodeMaxValue(4, 25), 24);
  EXPECT_EQ(KtTimecodeMaxValue(4, 0), 29);
  EXPECT_EQ(KtTimecodeMaxValue(5, 25), 0);
  EXPECT_STREQ(KtTimecodePartName(4), "frame");
  // Part numbers start at 1 while indices start at 0, so part 1 is index 0 and index 3 is part 4.
  EXPECT_EQ(KtTimecodePartIndex(1), 0);
  EXPECT_EQ(KtTimecodePartFromIndex(3), 4);
  EXPECT_TRUE(KtTimecodeIsValid(tc(23, 59, 59, 24, 25)));
  EXPECT_FALSE(KtTimecodeIsValid(tc(23, 59, 59, 25, 25)));
  EXPECT_FALSE(KtTimecodeIsPartValid(tc(-1, 0, 0, 0), 1));

  const char* names[] = {"23.976", "24", "25", "29.97", "29.97df", "30"};
  // Rate codes 0 to 5 name the rates in this order; code 6 returns a null string.
  for (unsigned code = 0; code < 6; ++code) EXPECT_EQ(KtTimecodeRateName(code), names[code]);
  EXPECT_TRUE(KtTimecodeRateName(6).isNull());
}

TEST(KtTimecodeDeathTest, InvalidPartAborts) {
  // Part 0 is outside 1 to 4 and ends the process with this message instead of returning a value.
  EXPECT_DEATH(KtTimecodePartName(0), "Invalid timecode part.");
  EXPECT_DEATH(KtTimecodeMaxValue(0, 30), "Invalid timecode part.");
}

}  // namespace ZTCL_TEST_FILE_ID
