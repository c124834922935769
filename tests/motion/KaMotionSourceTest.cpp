#include "motion/KaMotionSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "tests/motion/MappingTestSupport.h"

namespace {

using mappingtest::addBody;
using mappingtest::addBodyMaps;
using mappingtest::bodyMap;
using mappingtest::values;
using motiontest::takeMessages;

// Frames first..last whose single value is the id, without the skipped id.
KaMotion counting(int first, int last, int skip = -1) {
  KaMotion m;
  for (int id = first; id <= last; ++id)
    if (id != skip) m.appendFrame(KaFrame(id, values({float(id)})));
  return m;
}

// "id:value" of every frame.
std::string listing(const KaMotion& m) {
  std::ostringstream s;
  for (int i = 0; i < m.frameCount(); ++i)
    s << (i ? " " : "") << m.frame(i)->id() << ":" << float(m.frame(i)->values()[0]);
  return s.str();
}

TEST(KaMotionSourceTest, RetimeReplacesTheStretch) {
  KaMotion motion = counting(1, 20);
  KaMotionSource source;
  source.motion = &motion;
  struct Row {
    int count;
    const char* head;  // the frames up to the old frame 6
    int frames;
  } rows[] = {
      {5, "1:1 2:2 3:3 4:3.5 5:4 6:4.5 7:5 8:6", 22},
      {3, "1:1 2:2 3:3 4:4 5:5 6:6", 20},
      {2, "1:1 2:2 3:3 4:5 5:6", 19},
      {1, "1:1 2:2 3:4 4:6", 18},
      {0, "1:1 2:2 3:6", 17},
  };
  for (const Row& row : rows) {
    KaMotion out;
    EXPECT_TRUE(source.retime(3, 5, row.count, out)) << row.count;
    std::string all = listing(out);
    EXPECT_EQ(all.rfind(row.head, 0), 0u) << row.count << ": " << all;
    EXPECT_EQ(out.frameCount(), row.frames) << row.count;
    EXPECT_EQ(out.frame(out.frameCount() - 1)->id(), row.frames) << row.count;
    EXPECT_EQ(float(out.frame(out.frameCount() - 1)->values()[0]), 20.0f) << row.count;
  }

  // Along a curve: samples 1, 1, 0 hold the stretch at its start until halfway.
  KtInterpFloatArrayCurve curve;
  for (float s : {1.0f, 1.0f, 0.0f}) curve.samples().append(s);
  KaMotion out;
  EXPECT_TRUE(source.retime(3, 5, 5, out, &curve));
  EXPECT_EQ(listing(out).rfind("1:1 2:2 3:3 4:3 5:3 6:4 7:5 8:6", 0), 0u) << listing(out);
}

TEST(KaMotionSourceTest, SpeedFormsFollowTheCubic) {
  KaMotion motion = counting(1, 20);
  KaMotionSource source;
  source.motion = &motion;
  // Equal speeds of D / M make the cubic a straight line.
  KaMotion bySpeeds, byAverage;
  EXPECT_TRUE(source.retimeWithSpeeds(3, 5, 5, bySpeeds, nullptr, nullptr, 0.5f, 0.5f));
  EXPECT_TRUE(source.retimeByAverageSpeed(3, 5, byAverage, nullptr, nullptr, 0.5f, 0.5f));
  for (const KaMotion* m : {&bySpeeds, &byAverage}) {
    ASSERT_EQ(m->frameCount(), 22);
    EXPECT_NEAR(m->findFrame(4)->values()[0], 3.5f, 1e-3f);
    EXPECT_NEAR(m->findFrame(5)->values()[0], 4.0f, 1e-3f);
    EXPECT_NEAR(m->findFrame(6)->values()[0], 4.5f, 1e-3f);
    EXPECT_EQ(float(m->findFrame(7)->values()[0]), 5.0f);
  }
  // Starting slowly: the first new frame lags the straight line.
  KaMotion slow;
  EXPECT_TRUE(source.retimeWithSpeeds(3, 9, 7, slow, nullptr, nullptr, 0.2f, 1.0f));
  EXPECT_LT(float(slow.findFrame(4)->values()[0]), 4.0f);
  EXPECT_EQ(float(slow.findFrame(9)->values()[0]), 9.0f);
}

TEST(KaMotionSourceTest, BadRetimingAppendsNothing) {
  KaMotion motion = counting(1, 20), gap = counting(1, 20, 4), far;
  far.appendFrame(KaFrame(1, values({1})));
  far.appendFrame(KaFrame(2, values({2})));
  far.appendFrame(KaFrame(9999990, values({3})));
  KaMotionSource source, gapped, farSource, none;
  source.motion = &motion;
  gapped.motion = &gap;
  farSource.motion = &far;
  const float nan = std::nanf("");
  struct Row {
    const char* what;
    std::function<bool(KaMotion&)> call;
    const char* message;
  } rows[] = {
      {"equal ends", [&](KaMotion& o) { return source.retimeWithSpeeds(5, 5, 3, o, nullptr, nullptr, 1, 1); },
       "Invalid retiming range."},
      {"backwards", [&](KaMotion& o) { return source.retime(6, 5, 3, o); }, "Invalid retiming range."},
      {"negative count", [&](KaMotion& o) { return source.retime(3, 5, -2, o); }, "Invalid retiming range."},
      {"past the last id", [&](KaMotion& o) { return farSource.retime(1, 2, 20, o); }, "Invalid retiming range."},
      {"huge count", [&](KaMotion& o) { return source.retime(3, 5, 2000000000, o); }, "Invalid retiming range."},
      {"NaN speed", [&](KaMotion& o) { return source.retimeWithSpeeds(3, 5, 3, o, nullptr, nullptr, nan, 1); },
       "Invalid retiming speeds."},
      {"speeds sum to 0", [&](KaMotion& o) { return source.retimeByAverageSpeed(3, 5, o, nullptr, nullptr, 1, -1); },
       "Invalid retiming speeds."},
      {"missing frame", [&](KaMotion& o) { return gapped.retime(3, 5, 4, o); }, "The motion has no frame 4."},
      {"no motion", [&](KaMotion& o) { return none.retime(3, 5, 4, o); }, "The motion has no frame 3."},
  };
  for (const Row& row : rows) {
    KaMotion out;
    EXPECT_FALSE(row.call(out)) << row.what;
    EXPECT_EQ(takeMessages(), row.message) << row.what;
    EXPECT_EQ(out.frameCount(), 0) << row.what;
  }
}

TEST(KaMotionSourceTest, CallbackCanStopRetiming) {
  KaMotion motion = counting(1, 20);
  KaMotionSource source;
  source.motion = &motion;
  std::vector<int> asked;
  auto stopAtSix = [](const KaMotionSource*, KaMotion*, void* context, int id) {
    static_cast<std::vector<int>*>(context)->push_back(id);
    return id < 6;
  };
  KaMotion out;
  EXPECT_FALSE(source.retime(3, 5, 6, out, nullptr, stopAtSix, &asked));
  EXPECT_EQ(mappingtest::joined(asked), "4 5 6");
  EXPECT_EQ(listing(out), "1:1 2:2 3:3 4:3.4 5:3.8");
}

TEST(KaMotionSourceTest, FrameIdsAndBodyMatrices) {
  KaMotionSource empty;
  EXPECT_EQ(empty.firstFrameId(), -1);
  EXPECT_EQ(empty.lastFrameId(), -1);
  EXPECT_EQ(empty.nextFrameId(1), -1);

  KaModel model;
  model.addRootBody();
  addBody(model, 1, 0, "hips", KtPoint(0, 0, 1));
  KaBodyArrayTable<KaBody> bodies(model.bodies);
  KaUnlockedMapping mapping;
  addBodyMaps(mapping, {bodyMap(1, {1, 0, 0, 0, 0, 0})});
  KaMotion motion = counting(2, 4, 3);
  KaMotionSource source;
  source.model = &bodies;
  EXPECT_EQ(source.firstFrameId(), -1);
  source.motion = &motion;
  EXPECT_EQ(source.firstFrameId(), 2);
  EXPECT_EQ(source.lastFrameId(), 4);
  EXPECT_EQ(source.nextFrameId(2), 4);

  KtCoordSystem m;
  EXPECT_TRUE(source.bodyMatrix(m, 1, 2));  // no mapping: at rest
  EXPECT_TRUE(KtPointsNear(m.origin(), KtPoint(0, 0, 1)));
  source.mapping = &mapping;
  EXPECT_TRUE(source.bodyMatrix(m, 1, 2));
  EXPECT_TRUE(KtPointsNear(m.origin(), KtPoint(2, 0, 1)));
  EXPECT_TRUE(source.bodyMatrix(m, 1, 3));  // no such frame
  EXPECT_EQ(m, KtCoordSystem::identity);
  EXPECT_TRUE(source.bodyMatrix(m, 0, 2));
  EXPECT_EQ(m, KtCoordSystem::identity);
  EXPECT_FALSE(source.bodyMatrix(m, 7, 2));
  EXPECT_EQ(m, KtCoordSystem::identity);

  KaMotion out;
  EXPECT_EQ(KaAppendFrameRange(out, motion, 2, 10), -1);
  EXPECT_EQ(listing(out), "2:2 4:4");
  EXPECT_EQ(KaAppendFrameRange(out, motion, 5, 4), 5);
}

}  // namespace
