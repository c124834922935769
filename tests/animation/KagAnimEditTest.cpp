// Filling frames between frames with data, and the small helpers of motion editing.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "animation/KagAnim.h"
#include "math/KtInterpCurve.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"

namespace {

// Frames 1, 4 and 5 with values 0, 3 and 10.
KaMotion sparseMotion() {
  KaMotion motion;
  const std::pair<int, float> frames[] = {{1, 0}, {4, 3}, {5, 10}};
  for (auto [id, v] : frames) {
    KaFrame f(id, 1);
    f.values()[0].value = v;
    motion.appendFrame(f);
  }
  return motion;
}

std::vector<std::pair<int, float>> contents(const KaMotion& motion) {
  std::vector<std::pair<int, float>> out;
  for (int i = 0; i < motion.frameCount(); ++i) out.emplace_back(motion.frame(i)->id(), motion.frame(i)->values()[0].value);
  return out;
}

struct Calls {
  std::vector<int> frames;
  int stopAt = -1;
};

bool record(KagAnim*, KaMotion&, void* data, int frame) {
  auto* calls = static_cast<Calls*>(data);
  calls->frames.push_back(frame);
  return frame != calls->stopAt;
}

}  // namespace

TEST(KagAnimEdit, FillFramesInterpolatesBetweenFramesWithData) {
  KaMotion motion = sparseMotion();
  KagAnim anim(nullptr, nullptr, nullptr, nullptr);
  anim.setMotion(&motion);
  using Frames = std::vector<std::pair<int, float>>;
  const Frames filled = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 10}};
  struct Row {
    const char* name;
    int from, to;
    Frames expected;
  } rows[] = {
      {"whole range", 1, 5, filled},
      // Filling starts at the first frame with data at or after `from`.
      {"from inside a gap", 2, 5, {{1, 0}, {4, 3}, {5, 10}}},
      {"nothing to fill", 4, 5, {{1, 0}, {4, 3}, {5, 10}}},
      {"empty range", 5, 1, {{1, 0}, {4, 3}, {5, 10}}},
      // No frame with data after 5: no in-between frames there.
      {"past the last frame", 1, 9, filled},
      {"starting past the last frame", 7, 9, {{1, 0}, {4, 3}, {5, 10}}},
  };
  for (const Row& row : rows) {
    KaMotion out;
    Calls calls;
    EXPECT_TRUE(anim.fillFrames(row.from, row.to, out, record, &calls)) << row.name;
    auto got = contents(out);
    ASSERT_EQ(got.size(), row.expected.size()) << row.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, row.expected[i].first) << row.name;
      EXPECT_NEAR(got[i].second, row.expected[i].second, 1e-5f) << row.name;
    }
  }
  KaMotion out;
  EXPECT_TRUE(anim.fillFrames(1, 5, out, nullptr, nullptr));
  EXPECT_EQ(out.frameCount(), 5);
}

TEST(KagAnimEdit, CallbackFollowsAndStops) {
  KaMotion motion = sparseMotion();
  KagAnim anim(nullptr, nullptr, nullptr, nullptr);
  anim.setMotion(&motion);
  KaMotion out;
  Calls calls;
  EXPECT_TRUE(anim.fillFrames(1, 5, out, record, &calls));
  EXPECT_EQ(calls.frames, (std::vector<int>{2, 3}));

  KaMotion stopped;
  Calls stop;
  stop.stopAt = 2;
  EXPECT_FALSE(anim.fillFrames(1, 5, stopped, record, &stop));
  ASSERT_EQ(stopped.frameCount(), 1);
  EXPECT_EQ(stopped.frame(0)->id(), 1);

  // Through a KagCallback record: without a function it always goes on.
  KagCallback empty;
  KaMotion through;
  EXPECT_TRUE(anim.fillFrames(1, 5, through, KagCallback::call, &empty));
  EXPECT_EQ(through.frameCount(), 5);
  struct Context {
    int calls = 0;
  } context;
  KagCallback refuse{&context, [](void* c, KaMotion&, void*, int) {
                       ++static_cast<Context*>(c)->calls;
                       return false;
                     },
                     nullptr};
  KaMotion refused;
  EXPECT_FALSE(anim.fillFrames(1, 5, refused, KagCallback::call, &refuse));
  EXPECT_EQ(context.calls, 1);
}

TEST(KagAnimEdit, Helpers) {
  EXPECT_EQ(KagFrameCount(0, 10, 1, 1), 11);
  EXPECT_EQ(KagFrameCount(0, 10, 2, 3), 5);  // 10 / 2.5 + 1.5 = 5.5
  KtCoordSystem a;
  a.rotateZ(0.4f);
  a.setOrigin(KtPoint(1, 2, 3));
  KtCoordSystem out;
  KtExtrapolateCoordSystem(out, a, a);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out.m[i], a.m[i], 1e-5f) << i;
  // A quarter turn and a step from the identity continue to a half turn and two steps.
  KtCoordSystem b;
  b.rotateZ(float(M_PI / 2));
  b.setOrigin(KtPoint(1, 0, 0));
  KtCoordSystem half;
  half.rotateZ(float(M_PI));
  half.setOrigin(KtPoint(2, 0, 0));
  KtExtrapolateCoordSystem(out, KtCoordSystem::identity, b);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out.m[i], half.m[i], 1e-5f) << i;
}
