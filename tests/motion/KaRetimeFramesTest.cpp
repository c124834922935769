/*
 * Checks the frame retiming functions on motions whose frame values equal their ids, so each value
 * read back shows where a new frame sampled the old stretch. KaRetimeFrames replaces the frames
 * from first to last with count evenly resampled frames. It moves every later frame by count minus
 * the old stretch length, and it can reshape the spacing with a curve or stop early through a
 * callback. KaRetimeFramesEased spaces the new frames along a cubic set by two rates. A failing
 * call returns false, posts one message and leaves the output empty, while a callback stop keeps
 * the frames already appended.
 */
#include "motion/KaRetimeFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::countingMotion;
using mappingtest::idValues;
using mappingtest::values;
using motiontest::takeMessages;

// Appends the samples in the order given; with no samples the curve stays empty.
KtInterpFloatArrayCurve curveOf(std::initializer_list<float> samples) {
  KtInterpFloatArrayCurve curve;
  for (float s : samples) curve.samples().append(s);
  return curve;
}

TEST(KaRetimeFrames, ReplacesTheStretch) {
  KaMotion motion = countingMotion(1, 20);
  KaMotionSource source;
  source.motion = &motion;
  // The identity samples 1, 0 and an empty curve both give the same frames as no curve. The
  // results fit reading one minus the curve value as the fraction of the way from old frame 3 to
  // old frame 5: with late, new frame 6 is three quarters in, the curve gives 0.5 there, and the
  // value is 4.
  const KtInterpFloatArrayCurve identity = curveOf({1.0f, 0.0f});
  const KtInterpFloatArrayCurve empty;
  // Samples 1, 1, 0 hold the stretch at its start until halfway.
  const KtInterpFloatArrayCurve late = curveOf({1.0f, 1.0f, 0.0f});
  // Each row retimes frames 3 to 5 of frames 1..20. The old stretch has three frames, so the
  // result holds 17 + count frames. Count 5 steps (5 - 3) / 4 = 0.5 per frame, count 1 takes the
  // midpoint value 4, and count 0 drops the stretch so old frame 6 becomes frame 3.
  struct Row {
    int count;
    const KtInterpCurve* curve;
    const char* head;  // the frames up to the old frame 6
    int frames;
  } rows[] = {
      {5, nullptr, "1:1 2:2 3:3 4:3.5 5:4 6:4.5 7:5 8:6", 22},
      {3, nullptr, "1:1 2:2 3:3 4:4 5:5 6:6", 20},
      {2, nullptr, "1:1 2:2 3:3 4:5 5:6", 19},
      {1, nullptr, "1:1 2:2 3:4 4:6", 18},
      {0, nullptr, "1:1 2:2 3:6", 17},
      {5, &identity, "1:1 2:2 3:3 4:3.5 5:4 6:4.5 7:5 8:6", 22},
      {5, &empty, "1:1 2:2 3:3 4:3.5 5:4 6:4.5 7:5 8:6", 22},
      {5, &late, "1:1 2:2 3:3 4:3 5:3 6:4 7:5 8:6", 22},
  };
  for (const Row& row : rows) {
    KaMotion out;
    EXPECT_TRUE(KaRetimeFrames(source, 3, 5, row.count, out, row.curve, nullptr, nullptr)) << row.count;
    std::string all = idValues(out);
    // rfind with position 0 can only match at the start, so this checks that the output begins
    // with the expected head.
    EXPECT_EQ(all.rfind(row.head, 0), 0u) << row.count << ": " << all;
    EXPECT_EQ(out.frameCount(), row.frames) << row.count;
    // The ids were contiguous and move by the same amount as the frame count changes, so the last
    // id equals the frame count.
    EXPECT_EQ(out.frame(out.frameCount() - 1)->id(), row.frames) << row.count;
    // Frames after the stretch keep their values; only their ids move.
    EXPECT_EQ(float(out.frame(out.frameCount() - 1)->values()[0]), 20.0f) << row.count;
  }
  // The source motion is only read.
  EXPECT_EQ(motion, countingMotion(1, 20));
}

TEST(KaRetimeFrames, LaterFramesKeepTheirGaps) {
  // Frames 1..5, then 8 and 12. Retiming 2..4 into four frames adds one frame, so 5, 8 and 12
  // become 6, 9 and 13 and keep their gaps of 3 and 4.
  KaMotion motion = countingMotion(1, 5);
  motion.appendFrame(KaFrame(8, values({8})));
  motion.appendFrame(KaFrame(12, values({12})));
  KaMotionSource source;
  source.motion = &motion;
  KaMotion out;
  EXPECT_TRUE(KaRetimeFrames(source, 2, 4, 4, out, nullptr, nullptr, nullptr));
  // The new values step (4 - 2) / 3 from 2, giving 2.66667 and 3.33333 between the kept ends.
  EXPECT_EQ(idValues(out), "1:1 2:2 3:2.66667 4:3.33333 5:4 6:5 9:8 13:12");
}

TEST(KaRetimeFramesEased, FollowsTheCubic) {
  KaMotion motion = countingMotion(1, 20);
  KaMotionSource source;
  source.motion = &motion;
  // Equal rates of D / M make the cubic a straight line.
  KaMotion even;
  // Count 5 over frames 3..5 gives 3.5, 4 and 4.5 at new frames 4..6, the same as the plain
  // retiming.
  EXPECT_TRUE(KaRetimeFramesEased(source, 3, 5, 5, even, nullptr, nullptr, 0.5f, 0.5f));
  ASSERT_EQ(even.frameCount(), 22);
  EXPECT_NEAR(even.findFrame(4)->values()[0], 3.5f, 1e-3f);
  EXPECT_NEAR(even.findFrame(5)->values()[0], 4.0f, 1e-3f);
  EXPECT_NEAR(even.findFrame(6)->values()[0], 4.5f, 1e-3f);
  // The end of the stretch lands exactly on the old last value, not merely near it.
  EXPECT_EQ(float(even.findFrame(7)->values()[0]), 5.0f);

  // Starting slowly: the first new frame lags the straight line.
  KaMotion slow;
  // Frames 3..9 into seven frames keep every id, so a straight line would give value 4 at frame 4.
  EXPECT_TRUE(KaRetimeFramesEased(source, 3, 9, 7, slow, nullptr, nullptr, 0.2f, 1.0f));
  EXPECT_LT(float(slow.findFrame(4)->values()[0]), 4.0f);
  EXPECT_EQ(float(slow.findFrame(9)->values()[0]), 9.0f);

  // Below two frames there is no curve, whatever the rates.
  for (int count : {0, 1}) {
    KaMotion eased, plain;
    EXPECT_TRUE(KaRetimeFramesEased(source, 3, 5, count, eased, nullptr, nullptr, 3.0f, 0.1f));
    EXPECT_TRUE(KaRetimeFrames(source, 3, 5, count, plain, nullptr, nullptr, nullptr));
    EXPECT_EQ(idValues(eased), idValues(plain)) << count;
  }
}

TEST(KaRetimeFrames, BadRetimingAppendsNothing) {
  // gap leaves out frame 4; far jumps from frame 2 to frame 9999990.
  KaMotion motion = countingMotion(1, 20), gap = countingMotion(1, 20, 4), far;
  far.appendFrame(KaFrame(1, values({1})));
  far.appendFrame(KaFrame(2, values({2})));
  far.appendFrame(KaFrame(9999990, values({3})));
  KaMotionSource source, gapped, farSource, none;
  source.motion = &motion;
  gapped.motion = &gap;
  farSource.motion = &far;
  const float nan = std::nanf("");
  // Plain retiming with no curve and no callback.
  auto retime = [](const KaMotionSource& s, int first, int last, int count, KaMotion& o) {
    return KaRetimeFrames(s, first, last, count, o, nullptr, nullptr, nullptr);
  };
  // Each row is a call that must fail. Past the last id: count 20 replacing frames 1..2 would move
  // frame 9999990 18 ids later. Missing frame: the stretch 3..5 of gap lacks frame 4, and a source
  // without a motion already lacks frame 3.
  struct Row {
    const char* what;
    std::function<bool(KaMotion&)> call;
    const char* message;
  } rows[] = {
      {"equal ends", [&](KaMotion& o) { return KaRetimeFramesEased(source, 5, 5, 3, o, nullptr, nullptr, 1, 1); },
       "Invalid retiming range."},
      {"backwards", [&](KaMotion& o) { return retime(source, 6, 5, 3, o); }, "Invalid retiming range."},
      {"negative count", [&](KaMotion& o) { return retime(source, 3, 5, -2, o); }, "Invalid retiming range."},
      {"past the last id", [&](KaMotion& o) { return retime(farSource, 1, 2, 20, o); }, "Invalid retiming range."},
      {"huge count", [&](KaMotion& o) { return retime(source, 3, 5, 2000000000, o); }, "Invalid retiming range."},
      {"NaN rate", [&](KaMotion& o) { return KaRetimeFramesEased(source, 3, 5, 3, o, nullptr, nullptr, nan, 1); },
       "Invalid retiming speeds."},
      {"rates sum to 0", [&](KaMotion& o) { return KaRetimeFramesEased(source, 3, 5, 3, o, nullptr, nullptr, 1, -1); },
       "Invalid retiming speeds."},
      {"missing frame", [&](KaMotion& o) { return retime(gapped, 3, 5, 4, o); }, "The motion has no frame 4."},
      {"no motion", [&](KaMotion& o) { return retime(none, 3, 5, 4, o); }, "The motion has no frame 3."},
  };
  for (const Row& row : rows) {
    KaMotion out;
    // A failure appends nothing at all, not even the unchanged frames 1 and 2 before the stretch.
    EXPECT_FALSE(row.call(out)) << row.what;
    EXPECT_EQ(takeMessages(), row.message) << row.what;
    EXPECT_EQ(out.frameCount(), 0) << row.what;
  }
}

TEST(KaRetimeFrames, CallbackCanStopRetiming) {
  KaMotion motion = countingMotion(1, 20);
  KaMotionSource source;
  source.motion = &motion;
  struct Seen {
    const KaMotionSource* source = nullptr;
    std::vector<int> ids;
  } seen;
  // Called with the source, the output, the context and the new id; returning false stops the
  // retiming.
  auto stopAtSix = [](const KaMotionSource* s, KaMotion*, void* context, int id) {
    auto* seen = static_cast<Seen*>(context);
    seen->source = s;
    seen->ids.push_back(id);
    return id < 6;
  };
  KaMotion out;
  // Count 6 steps 0.4 from value 3. The callback sees ids 4, 5 and 6 and refuses 6, so the call
  // returns false and out keeps the frames up to 5.
  EXPECT_FALSE(KaRetimeFrames(source, 3, 5, 6, out, nullptr, stopAtSix, &seen));
  EXPECT_EQ(mappingtest::joined(seen.ids), "4 5 6");
  EXPECT_EQ(seen.source, &source);
  EXPECT_EQ(idValues(out), "1:1 2:2 3:3 4:3.4 5:3.8");

  // No in-between frame for counts below 3: the callback is never asked.
  for (int count : {0, 1, 2}) {
    seen.ids.clear();
    KaMotion all;
    EXPECT_TRUE(KaRetimeFrames(source, 3, 5, count, all, nullptr, stopAtSix, &seen)) << count;
    EXPECT_TRUE(seen.ids.empty()) << count;
  }
}

TEST(KaAppendFrameRange, CopiesTheFramesInRange) {
  KaMotion motion = countingMotion(2, 4, 3);
  KaMotion out;
  // Frames 2 and 4 of the range 2..10 are copied, the absent frame 3 is passed over, and the call
  // returns -1.
  EXPECT_EQ(KaAppendFrameRange(out, motion, 2, 10), -1);
  EXPECT_EQ(idValues(out), "2:2 4:4");
  // A reversed range appends nothing and returns 5.
  EXPECT_EQ(KaAppendFrameRange(out, motion, 5, 4), 5);
  EXPECT_EQ(out.frameCount(), 2);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
