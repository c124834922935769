// Splicing motions with a cross-fade, splices over an animation tree and
// motion snapshots.
#include <gtest/gtest.h>

#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagSpliceRecord.h"
#include "math/KtInterpCurve.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaMotionGroup.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Frames from .. to, frame id k holding (a + k, b + 10 k) and then `extra`
// zero values.
KaMotion ramp(int from, int to, float a, float b, int extra = 0) {
  KaMotion motion;
  for (int k = from; k <= to; ++k) {
    KaFrame f(k, 2 + extra);
    f.values()[0].value = a + k;
    f.values()[1].value = b + 10 * k;
    motion.appendFrame(f);
  }
  return motion;
}

struct Expected {
  int id;
  float v0, v1;
};

// The frame of `m` with id k blended toward the frame of `n` with id j at t.
Expected blend(int id, float a0, float b0, int k, float a1, float b1, int j, float t) {
  float x0 = a0 + k, y0 = b0 + 10 * k, x1 = a1 + j, y1 = b1 + 10 * j;
  return {id, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t};
}

void expectFrames(const KaMotion& motion, const std::vector<Expected>& expected, const char* what) {
  ASSERT_EQ(motion.frameCount(), int(expected.size())) << what;
  for (int i = 0; i < motion.frameCount(); ++i) {
    const KaFrame& f = *motion.frame(i);
    EXPECT_EQ(f.id(), expected[i].id) << what << " frame " << i;
    EXPECT_NEAR(f.values()[0].value, expected[i].v0, 1e-4f) << what << " frame " << f.id();
    EXPECT_NEAR(f.values()[1].value, expected[i].v1, 1e-3f) << what << " frame " << f.id();
  }
}

class Squared : public KtInterpCurve {
public:
  bool isEmpty() const override { return false; }
  float value(float t) const override { return t * t; }
  KtInterpCurve* clone() const override { return new Squared; }
};

struct Calls {
  std::vector<std::pair<KagAnim*, int>> seen;
  KagAnim* stopIn = nullptr;
};

bool stopFirst(KagAnim* anim, KaMotion&, void* data, int frame) {
  auto* calls = static_cast<Calls*>(data);
  calls->seen.emplace_back(anim, frame);
  return anim != calls->stopIn;
}

// Frames k of the first motion (0, 1000) then the second (50, 5000).
const float A0 = 0, B0 = 1000, A1 = 50, B1 = 5000;

std::vector<Expected> firstFrames(int from, int to) {
  std::vector<Expected> out;
  for (int k = from; k <= to; ++k) out.push_back({k, A0 + k, B0 + 10 * k});
  return out;
}

// The second motion's frames j0 .. j1 numbered from id.
void appendSecond(std::vector<Expected>& out, int j0, int j1, int id) {
  for (int j = j0; j <= j1; ++j, ++id) out.push_back({id, A1 + j, B1 + 10 * j});
}

}  // namespace

TEST(KagSpliceMotions, CrossFadesIntoTheSecondMotion) {
  std::vector<Expected> fade47 = firstFrames(1, 4);
  fade47.push_back(blend(5, A0, B0, 5, A1, B1, 3, 1.0f / 3));
  fade47.push_back(blend(6, A0, B0, 6, A1, B1, 4, 2.0f / 3));
  appendSecond(fade47, 5, 10, 7);

  // The first motion runs out during the fade: the second's frames follow the last id written.
  std::vector<Expected> runsOut = firstFrames(1, 4);
  runsOut.push_back(blend(5, A0, B0, 5, A1, B1, 3, 0.25f));
  appendSecond(runsOut, 4, 10, 6);

  // No frame after fadeStart at all.
  std::vector<Expected> noFade = firstFrames(1, 3);
  appendSecond(noFade, 3, 10, 4);

  std::vector<Expected> eased = firstFrames(1, 4);
  eased.push_back(blend(5, A0, B0, 5, A1, B1, 3, 1.0f / 9));
  eased.push_back(blend(6, A0, B0, 6, A1, B1, 4, 4.0f / 9));
  appendSecond(eased, 5, 10, 7);

  Squared squared;
  KtInterpFloatArrayCurve emptyCurve;  // no samples: the fade stays linear
  struct Row {
    const char* name;
    int firstLast, fadeStart, fadeEnd, secondStart;
    const KtInterpCurve* easing;
    std::vector<Expected> expected;
  } rows[] = {
      {"fade 4-7", 10, 4, 7, 2, nullptr, fade47},
      {"first runs out", 5, 4, 8, 2, nullptr, runsOut},
      {"nothing to fade", 3, 4, 7, 2, nullptr, noFade},
      {"eased", 10, 4, 7, 2, &squared, eased},
      {"empty curve", 10, 4, 7, 2, &emptyCurve, fade47},
      {"second has nothing after its start", 10, 4, 7, 10, nullptr, firstFrames(1, 4)},
  };
  for (const Row& row : rows) {
    KaMotion first = ramp(1, row.firstLast, A0, B0);
    KaMotion second = ramp(1, 10, A1, B1, 1);
    KaMotion out;
    EXPECT_TRUE(KagSpliceMotions(first, row.fadeStart, row.fadeEnd, second, row.secondStart, nullptr, out, nullptr,
                                 nullptr, nullptr, row.easing))
        << row.name;
    expectFrames(out, row.expected, row.name);
    // Every frame takes the larger variable count.
    EXPECT_EQ(out.numSysVars(), 3) << row.name;
    for (int i = 0; i < out.frameCount(); ++i) EXPECT_EQ(out.frame(i)->numValues(), 3) << row.name;
  }
}

TEST(KagSpliceMotions, CallbackStopsAtTheFirstFadedFrame) {
  KaMotion first = ramp(1, 10, A0, B0);
  KaMotion second = ramp(1, 10, A1, B1);
  KaMotion out;
  KagAnim context;
  Calls calls;
  calls.stopIn = &context;
  EXPECT_FALSE(KagSpliceMotions(first, 4, 7, second, 2, nullptr, out, stopFirst, &context, &calls, nullptr));
  expectFrames(out, firstFrames(1, 4), "stopped");
  ASSERT_EQ(calls.seen.size(), 1u);
  EXPECT_EQ(calls.seen[0], std::make_pair(&context, 5));
}

namespace {

// A root with frames 1-40 and a child of offset 5 with frames 1-40 of its own.
struct Tree {
  KaMotion rootMotion = ramp(1, 40, 0, 0);
  KaMotion childMotion = ramp(1, 40, 100, 100);
  KagAnim root, child;
  Tree() {
    root.setMotion(&rootMotion);
    child.setMotion(&childMotion);
    root.addChild(&child);
    child.setFrameOffset(5);
  }
};

std::vector<KagSpliceRecord> records(const KagSpliceLog& log) {
  std::vector<KagSpliceRecord> out;
  for (KtListReadCursor<KagSpliceRecord> c(&log); !c.atEnd(); c.next()) out.push_back(c.item());
  return out;
}

}  // namespace

TEST(KagAnimSplice, WithinSplicesEachMotionInItsOwnFrames) {
  Tree tree;
  KagSpliceLog log;
  ASSERT_TRUE(tree.root.spliceFramesWithin(11, 20, 20, nullptr, nullptr, nullptr, &log));
  std::vector<KagSpliceRecord> r = records(log);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].source, &tree.root);
  EXPECT_EQ(r[0].result, &tree.root);
  EXPECT_EQ((std::vector<int>{r[0].sourceFirst, r[0].sourceLast, r[0].destinationFirst, r[0].destinationLast}),
            (std::vector<int>{11, 20, 20, 29}));
  EXPECT_EQ(r[1].source, &tree.child);
  EXPECT_EQ((std::vector<int>{r[1].sourceFirst, r[1].sourceLast, r[1].destinationFirst, r[1].destinationLast}),
            (std::vector<int>{6, 15, 15, 24}));
  EXPECT_FALSE(r[1].sourceHasMaster);

  // The child: 1-6 kept, 7-14 faded, then its frames 24-40 numbered from 15.
  EXPECT_EQ(tree.childMotion.frameCount(), 31);
  const KaFrame* f15 = tree.child.frameRecord(15);  // the index was rebuilt
  ASSERT_NE(f15, nullptr);
  EXPECT_FLOAT_EQ(f15->values()[0].value, 100 + 24);
  EXPECT_FLOAT_EQ(tree.child.frameRecord(6)->values()[0].value, 106);
  EXPECT_EQ(tree.rootMotion.frameCount(), 40 - 9);
}

TEST(KagAnimSplice, WithinSkipsAMotionTooShortAndKeepsWhatAStoppedSpliceChanged) {
  // The root's last frame is 15: 20 + 9 lies beyond it. The child (offset -10) fits.
  Tree tree;
  tree.rootMotion = ramp(1, 15, 0, 0);
  tree.root.rebuildFrameIndex();
  tree.child.setFrameOffset(-10);
  KaMotion before = tree.rootMotion;
  KagSpliceLog log;
  ASSERT_TRUE(tree.root.spliceFramesWithin(1, 10, 20, nullptr, nullptr, nullptr, &log));
  EXPECT_EQ(tree.rootMotion, before);
  ASSERT_EQ(records(log).size(), 1u);
  EXPECT_EQ(records(log)[0].source, &tree.child);
  EXPECT_NE(tree.childMotion, ramp(1, 40, 100, 100));

  // A callback that stops in the child leaves the root spliced and the child as it was.
  Tree other;
  Calls calls;
  calls.stopIn = &other.child;
  EXPECT_FALSE(other.root.spliceFramesWithin(11, 20, 20, stopFirst, &calls, nullptr, nullptr));
  EXPECT_EQ(other.rootMotion.frameCount(), 31);
  EXPECT_EQ(other.childMotion, ramp(1, 40, 100, 100));
  EXPECT_EQ(calls.seen.back(), std::make_pair(&other.child, 7));
}

TEST(KagAnimSplice, BetweenWritesIntoTheResultTree) {
  Tree source, destination;
  KagAnim result, resultChild;
  result.addChild(&resultChild);  // neither has a motion
  KaMotion resultChildMotion;
  resultChild.setMotion(&resultChildMotion);
  KagAnim extra;  // a child only the source has
  source.root.addChild(&extra);
  KagSpliceLog log;
  ASSERT_TRUE(source.root.spliceFramesBetween(&result, 11, 10, &destination.root, 20, nullptr, nullptr, nullptr, &log));
  // The result root got a motion of its own, owned by the caller.
  KaMotion* made = result.getMotion();
  ASSERT_NE(made, nullptr);
  KaMotion expected;
  KagSpliceMotions(source.rootMotion, 11, 20, destination.rootMotion, 20, nullptr, expected, nullptr, nullptr, nullptr,
                   nullptr);
  EXPECT_EQ(*made, expected);
  EXPECT_NE(result.frameRecord(20), nullptr);
  // The child pair: 11 - 5 in the source, 20 - 5 in the destination.
  KaMotion expectedChild;
  KagSpliceMotions(source.childMotion, 6, 15, destination.childMotion, 15, nullptr, expectedChild, nullptr, nullptr,
                   nullptr, nullptr);
  EXPECT_EQ(resultChildMotion, expectedChild);
  std::vector<KagSpliceRecord> r = records(log);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].destination, &destination.root);
  EXPECT_EQ(r[0].result, &result);
  EXPECT_EQ(r[1].destinationFirst, 15);
  EXPECT_EQ(r[1].destinationLast, 24);
  // The sources are untouched.
  EXPECT_EQ(source.rootMotion, ramp(1, 40, 0, 0));
  delete made;
}

TEST(KagAnimSplice, SnapshotsSaveAndRestoreTheTree) {
  Tree tree;
  KaMotionGroup snapshot;
  tree.root.saveMotions(snapshot);
  ASSERT_EQ(snapshot.childCount(), 1);
  tree.rootMotion = ramp(1, 3, 7, 7);
  tree.childMotion.frame(0)->values()[0].value = -1;
  tree.root.restoreMotions(snapshot);
  EXPECT_EQ(tree.rootMotion, ramp(1, 40, 0, 0));
  EXPECT_EQ(tree.childMotion, ramp(1, 40, 100, 100));
  EXPECT_NE(tree.root.frameRecord(40), nullptr);

  // One frame: the child's is its frame 12 - 5.
  KaMotionGroup frame;
  tree.root.saveFrame(frame, 12);
  ASSERT_NE(frame.child(0).motion(), nullptr);
  EXPECT_EQ(frame.child(0).motion()->frameCount(), 1);
  EXPECT_TRUE(tree.root.frameMatchesSnapshot(frame, 12, 12));
  tree.child.frameRecord(7)->values()[1].value += 1;
  EXPECT_FALSE(tree.root.frameMatchesSnapshot(frame, 12, 12));
  tree.root.restoreFrame(frame, 12, 12);
  EXPECT_TRUE(tree.root.frameMatchesSnapshot(frame, 12, 12));
  EXPECT_EQ(tree.childMotion, ramp(1, 40, 100, 100));

  // The snapshot's frame goes onto the frame with its own id; frame only
  // decides whether there is a record to restore.
  tree.root.frameRecord(12)->values()[0].value = -5;
  tree.root.restoreFrame(frame, 12, 13);
  EXPECT_EQ(tree.rootMotion, ramp(1, 40, 0, 0));
  tree.root.frameRecord(12)->values()[0].value = -5;
  tree.root.restoreFrame(frame, 12, 41);
  EXPECT_FLOAT_EQ(tree.root.frameRecord(12)->values()[0].value, -5);
  tree.root.restoreFrame(frame, 12, 12);

  // A frame without a record matches only while it has none.
  tree.root.saveFrame(frame, 50);
  EXPECT_EQ(frame.motion()->frameCount(), 0);
  EXPECT_TRUE(tree.root.frameMatchesSnapshot(frame, 50, 50));
  EXPECT_FALSE(tree.root.frameMatchesSnapshot(frame, 50, 12));
}

TEST(KagAnimSplice, SnapshotsOfAnotherShapeRestoreOnlyWhatBothHave) {
  Tree tree;
  KaMotionGroup rootOnly;  // no child groups, and later one without a motion
  rootOnly.setMotion(ramp(1, 2, 9, 9));
  tree.root.restoreMotions(rootOnly);
  EXPECT_EQ(tree.rootMotion, ramp(1, 2, 9, 9));
  EXPECT_EQ(tree.childMotion, ramp(1, 40, 100, 100));
  EXPECT_TRUE(tree.root.frameMatchesSnapshot(rootOnly, 1, 1));
  tree.root.restoreFrame(rootOnly, 1, 1);

  KaMotionGroup empty;
  empty.children().resize(3);
  tree.root.restoreMotions(empty);  // groups without motions restore nothing
  EXPECT_EQ(tree.rootMotion, ramp(1, 2, 9, 9));
  EXPECT_EQ(tree.childMotion, ramp(1, 40, 100, 100));
  tree.root.restoreFrame(empty, 1, 1);
  EXPECT_EQ(tree.rootMotion, ramp(1, 2, 9, 9));
  // The group's own empty snapshot: a frame with a record does not match it.
  EXPECT_FALSE(tree.root.frameMatchesSnapshot(empty, 1, 1));

  // saveMotions gives the snapshot exactly one group per child.
  tree.root.saveMotions(empty);
  EXPECT_EQ(empty.childCount(), 1);
}

}  // namespace ZTCL_TEST_FILE_ID
