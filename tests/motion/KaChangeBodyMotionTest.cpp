/*
 * Tests KaChangeBodyMotion, which copies one body's motion, or its whole subtree when the
 * recursive flag is true, from a source model and mapping into a destination. Frames are paired by
 * their offset from each side's first id. When a channel list is given, values are matched
 * variable by variable through transform codes. Without one, the destination is fitted to the
 * source pose, and an optional base motion is added on top. Pairing by order, value copying and
 * the error paths that leave the destination untouched are checked as well, including a
 * 200000-body chain run on a small stack.
 */
#include "motion/KaChangeBodyMotion.h"

#include <gtest/gtest.h>

#include "tests/motion/MappingTestSupport.h"
#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::addChain;
using mappingtest::addBodyMaps;
using mappingtest::bodyMap;
using mappingtest::joined;
using mappingtest::motionOf;
using mappingtest::values;
using motiontest::takeMessages;

// Root, "hips" (1) and its child "leg" (2); with withFoot also "foot" (3) under the leg.
void buildModel(KaModel& model, bool withFoot = false) {
  model.addRootBody();
  addBody(model, 1, 0, "hips", KtPoint(0, 0, 1));
  addBody(model, 2, 1, "leg", KtPoint(1, 0, 0));
  if (withFoot) addBody(model, 3, 2, "foot");
}

// Hips on 1-6, leg on 7-12 (ids by code TX TY TZ RX RY RZ).
void buildMapping(KaUnlockedMapping& mapping) {
  addBodyMaps(mapping, {bodyMap(1, {1, 2, 3, 4, 5, 6}), bodyMap(2, {7, 8, 9, 10, 11, 12})});
}

// Builds 12 values counting up from base in steps of 0.01, so for base 0.3 they run 0.3, 0.31, and
// so on. The frame id is only a holder for them.
KaFrameValues frameValues(float base) {
  KaFrame frame(1, 12);
  for (int i = 0; i < 12; ++i) frame.values()[i] = base + 0.01f * float(i);
  return frame.values();
}

// Holds one frame per id from first to last, leaving out skip. For example, motionOver(10, 20,
// 0.1f, 13) has no frame 13, and frame 12 starts at 1.2.
KaMotion motionOver(int first, int last, float scale, int skip = -1) {
  KaMotion m;
  for (int id = first; id <= last; ++id)
    if (id != skip) m.appendFrame(KaFrame(id, frameValues(scale * float(id))));
  return m;
}

// Channel indices 0 to 5, one for each transform code.
KtDArray<int> allChannels() {
  KtDArray<int> c;
  for (int i = 0; i < 6; ++i) c.append(i);
  return c;
}

// Two identical models and mappings; only the destination mapping is of the locked kind.
struct TwoModels {
  KaModel sourceModel, destModel;
  KaUnlockedMapping sourceMapping;
  KaLockedMapping destMapping;
  TwoModels() {
    buildModel(sourceModel);
    buildModel(destModel);
    buildMapping(sourceMapping);
    buildMapping(destMapping);
  }
};

TEST(KaChangeBodyMotionTest, IdenticalModelsCopyEveryVariable) {
  TwoModels s;
  KaMotion source = motionOver(1, 3, 0.1f), dest = motionOver(1, 3, 0.0f);
  KtDArray<int> channels = allChannels();
  // With the recursive flag true and all channels, hips and leg are copied over frames 1 to 3, so
  // the whole destination motion equals the source.
  KaChangeBodyMotion(*s.destModel.body(1), s.destMapping, dest, *s.sourceModel.body(1), s.sourceMapping, source, 1, 3,
                     1, true, nullptr, 0, &channels);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(dest == source);
}

TEST(KaChangeBodyMotionTest, FramesPairByTheirDistanceFromTheFirstIds) {
  TwoModels s;
  KaMotion source = motionOver(10, 20, 0.1f, 13), dest = motionOver(100, 120, 0.0f);
  KtDArray<int> channels = allChannels();
  // Destination frames 110 to 115 pair with source frames 10 to 15: the first ids are 110 and 10,
  // so the offset is 100.
  KaChangeBodyMotion(*s.destModel.body(1), s.destMapping, dest, *s.sourceModel.body(1), s.sourceMapping, source, 110,
                     115, 10, true, nullptr, 0, &channels);
  for (int id = 100; id <= 120; ++id) {
    // Destination frame 113 would pair with source frame 13, which is skipped, so it keeps its old
    // values.
    bool copied = id >= 110 && id <= 115 && id != 113;
    const KaFrameValues& want = copied ? source.findFrame(id - 100)->values() : frameValues(0.0f);
    EXPECT_EQ(joined(dest.findFrame(id)->values()), joined(want)) << id;
  }
}

TEST(KaChangeBodyMotionTest, MatchingFollowsUsesAndSkipsLockedVariables) {
  TwoModels s;
  // The destination numbers the hips' variables backwards and locks its RZ (1).
  KaLockedMapping dest;
  // Ids follow code order TX TY TZ RX RY RZ, so the reversed list puts TX on 6 and RZ on 1.
  addBodyMaps(dest, {bodyMap(1, {6, 5, 4, 3, 2, 1}), bodyMap(2, {7, 8, 9, 10, 11, 12})});
  dest.lockedSet().present = true;
  dest.lockedSet().ids = {1};
  KaMotion source = motionOver(1, 1, 1.0f), target = motionOver(1, 1, 0.0f);
  // Marks locked variable 1 to show the copy skips it.
  target.frame(0)->values()[0] = 42.0f;
  KtDArray<int> channels = allChannels();
  KaChangeBodyMotion(*s.destModel.body(1), dest, target, *s.sourceModel.body(1), s.sourceMapping, source, 1, 1, 1,
                     false, nullptr, 0, &channels);
  EXPECT_EQ(takeMessages(), "");
  const KaFrameValues& src = source.frame(0)->values();
  const KaFrameValues& got = target.frame(0)->values();
  EXPECT_EQ(got[0], 42.0f);
  // Destination variable id holds code index 6 minus id, which is where the source keeps the same
  // code. For example, id 2 is RY and reads src[4].
  for (int id = 2; id <= 6; ++id) EXPECT_EQ(got[id - 1], src[6 - id]) << id;
  // The recursive flag is false, so the leg's variables keep their frameValues(0) contents.
  for (int id = 7; id <= 12; ++id) EXPECT_EQ(got[id - 1], frameValues(0.0f)[id - 1]) << "leg not asked for, " << id;
}

TEST(KaChangeBodyMotionTest, ByPoseFitsTheDestinationToTheSourcePose) {
  TwoModels s;
  KaLockedMapping dest;
  addBodyMaps(dest, {bodyMap(1, {6, 5, 4, 3, 2, 1})});
  KaMotion source;
  source.appendFrame(KaFrame(1, values({1, 2, 3, 0.1f, 0.2f, 0.3f, 0, 0, 0, 0, 0, 0})));
  KaMotion target = motionOver(1, 1, 0.0f);
  KaChangeBodyMotion(*s.destModel.body(1), dest, target, *s.sourceModel.body(1), s.sourceMapping, source, 1, 1, 1,
                     false, nullptr, 0, nullptr);
  EXPECT_EQ(takeMessages(), "");
  // In the reversed numbering, variable 1 is RZ (0.3) and variable 6 is TX (1).
  const float want[6] = {0.3f, 0.2f, 0.1f, 3, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(target.frame(0)->values()[i], want[i], 1e-4f) << i;
}

TEST(KaChangeBodyMotionTest, BaseMotionTakesTheChangedPose) {
  TwoModels s;
  KaMotion source, dest = motionOver(1, 2, 0.0f), base;
  source.appendFrame(KaFrame(1, values({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
  source.appendFrame(KaFrame(2, values({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
  base.appendFrame(KaFrame(1, values({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
  KaMotion before = dest;
  KaChangeBodyMotion(*s.destModel.body(1), s.destMapping, dest, *s.sourceModel.body(1), s.sourceMapping, source, 1, 2,
                     1, false, &base, 0, nullptr);
  EXPECT_EQ(takeMessages(), "");
  // The source's TX of 1 on top of the base's 5 gives 6.
  EXPECT_NEAR(dest.frame(0)->values()[0], 6.0f, 1e-5f);
  // The base has no frame 2: that frame stays.
  EXPECT_EQ(joined(dest.frame(1)->values()), joined(before.frame(1)->values()));
}

TEST(KaChangeBodyMotionTest, MismatchedBodiesChangeNothing) {
  KaModel sourceModel, destModel;
  buildModel(sourceModel, true);
  buildModel(destModel);
  KaUnlockedMapping sourceMapping;
  buildMapping(sourceMapping);
  KaLockedMapping destMapping;
  buildMapping(destMapping);
  KaMotion source = motionOver(1, 2, 0.1f), dest = motionOver(1, 2, 0.0f);
  KaMotion before = dest;
  KaChangeBodyMotion(*destModel.body(1), destMapping, dest, *sourceModel.body(1), sourceMapping, source, 1, 2, 1, true,
                     nullptr, 0, nullptr);
  // The source leg has a foot and the destination leg does not. The child counts are given source
  // first, and the text says the descendants are included because the flag is true.
  EXPECT_EQ(takeMessages(),
            "Unable to change the motion of body 'hips' and descendants. | The number of children (1) of body leg "
            "does not match the number of children (0) of body leg.");
  EXPECT_TRUE(dest == before);

  // An error already on the stack stops it the same way.
  KtPushError("earlier");
  // An error already pushed makes the call refuse and report it under its own message. No "and
  // descendants" appears, because the flag is false.
  KaChangeBodyMotion(*destModel.body(1), destMapping, dest, *sourceModel.body(1), sourceMapping, source, 1, 2, 1, false,
                     nullptr, 0, nullptr);
  EXPECT_EQ(takeMessages(), "Unable to change the motion of body 'hips'. | earlier");
  EXPECT_TRUE(dest == before);
}

TEST(KaChangeBodyMotionTest, PairingByOrderReportsWhatDiffers) {
  KaModel model;
  buildModel(model);
  KtDArray<int> channels = allChannels();
  struct Row {
    KaUnlockedBodyMap source;
    KaUnlockedBodyMap dest;
    std::string message;
  };
  KaUnlockedBodyMap shortMap(1);
  // Five transforms with codes 1, 2, 3, 6 and 5, each on the variable of the same number, so RX is
  // missing and the order differs.
  for (int code : {1, 2, 3, 6, 5}) shortMap.appendTransform(code, code);
  Row rows[] = {
      {bodyMap(1, {1, 2, 3, 4, 5, 6}), bodyMap(1, {6, 5, 4, 3, 2, 1}), ""},
      {shortMap, bodyMap(1, {1, 2, 3, 4, 5, 6}),
       "The transformation order for the source body 'hips' and the destination body 'hips' do not match."},
      {bodyMap(1, {1, 2, 3, 4, 5, 6}), bodyMap(1, {3, 1, 2, 6, 5, 4}, {1, 2, 3, 4, 5, 6}),
       "The transformation order for source body 'hips' and destination body 'hips' do not match."},
      {bodyMap(1, {1, 2, 3, 4, 5, 6}), bodyMap(1, {1, 2, 3, 0, 5, 6}),
       "The destination body 'hips' does not have an x rotation."},
      {bodyMap(1, {1, 2, 3, 4, 5, 6}), bodyMap(1, {1, 0, 3, 4, 5, 6}),
       "The destination body 'hips' does not have a y translation."},
  };
  for (const Row& row : rows) {
    KaUnlockedMapping source;
    addBodyMaps(source, {row.source});
    KaLockedMapping dest;
    addBodyMaps(dest, {row.dest});
    KaSysVarPairs pairs;
    // Pairing returns true exactly when no message is expected.
    EXPECT_EQ(KaPairSysVarsByOrder(pairs, *model.body(1), dest, *model.body(1), source, false, &channels),
              row.message.empty());
    EXPECT_EQ(takeMessages(), row.message);
  }

  KaUnlockedMapping source;
  addBodyMaps(source, {bodyMap(1, {1, 2, 3, 4, 5, 6})});
  KaLockedMapping none;
  KaSysVarPairs pairs;
  EXPECT_FALSE(KaPairSysVarsByOrder(pairs, *model.body(1), none, *model.body(1), source, false, nullptr));
  // An empty destination mapping against a source with transforms fails with its own message.
  EXPECT_EQ(takeMessages(), "Destination body 'hips' has no transformations, but the source body 'hips' does.");
}

}  // namespace

TEST(KaChangeBodyMotionTest, CopyBodyValuesTakesTheBodysKeyValues) {
  KaLockedMapping mapping;
  buildMapping(mapping);
  mapping.lockedSet().present = true;
  // Locks variable 3, the hips' TZ.
  mapping.lockedSet().ids.insert(3);
  KaWritableBodyMapWrapper hips(mapping.bodyMap(1), &mapping.lockedSet());
  const KaFrameValues frame = values({1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1});
  const KaFrameValues other = values({4, 5, 6, 0, 0, 0, 9, 9, 9, 9, 9, 9});

  // Plain: the body's unlocked variables from other; the locked one and the leg's stay.
  KaFrameValues work = values({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  KaCopyBodyValues(work, hips, frame, other, false);
  // Plain copy takes other's 4 and 5 and keeps the locked TZ at 0. The leg's 9s are not copied,
  // because only the hips' map is given.
  EXPECT_EQ(joined(work), joined(values({4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));

  // Relative: other's pose relative to frame's.
  work = values({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  KaCopyBodyValues(work, KaWritableBodyMapWrapper(mapping.bodyMap(1)), frame, other, true);
  // Zero rotations on both sides make the relative pose a plain difference: (4,5,6) minus (1,1,1).
  const float want[6] = {3, 4, 5, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(work[i], want[i], 1e-5f) << i;
  for (int i = 6; i < 12; ++i) EXPECT_EQ(work[i], 0.0f) << i;

  // Without a body map nothing changes.
  work = values({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // A wrapper with no body map writes nothing.
  KaCopyBodyValues(work, KaWritableBodyMapWrapper(), frame, other, false);
  EXPECT_EQ(joined(work), joined(values({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
}

TEST(KaChangeBodyMotionTest, WalksA200000DeepChainOnASmallStack) {
  // Only the deepest body moves; every walk goes down the whole chain, by
  // variable and by pose, and onto a base motion.
  const int depth = 200000;
  KaModel sourceModel, destModel;
  addChain(sourceModel, depth);
  addChain(destModel, depth);
  KaUnlockedMapping sourceMapping;
  KaLockedMapping destMapping;
  addBodyMaps(sourceMapping, {bodyMap(depth, {1, 2, 3, 4, 5, 6})});
  addBodyMaps(destMapping, {bodyMap(depth, {1, 2, 3, 4, 5, 6})});
  KaMotion source = motionOf({{1, values({1, 2, 3, 0.1f, 0.2f, 0.3f})}});
  KaMotion byVariable = motionOf({{1, values({0, 0, 0, 0, 0, 0})}});
  KaMotion byPose = byVariable, onBase = byVariable;
  KaMotion base = motionOf({{1, values({0, 0, 5, 0, 0, 0})}});
  KtDArray<int> channels = allChannels();
  // The small stack checks that walks down 200000 bodies, by variable, by pose and onto a base,
  // finish within it.
  testsupport::onSmallStack([&] {
    const KaGenericBody& from = *sourceModel.body(1);
    const KaGenericBody& to = *destModel.body(1);
    KaChangeBodyMotion(to, destMapping, byVariable, from, sourceMapping, source, 1, 1, 1, true, nullptr, 0, &channels);
    KaChangeBodyMotion(to, destMapping, byPose, from, sourceMapping, source, 1, 1, 1, true, nullptr, 0, nullptr);
    KaChangeBodyMotion(to, destMapping, onBase, from, sourceMapping, source, 1, 1, 1, true, &base, 0, &channels);
  });
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(joined(byVariable.frame(0)->values()), "1 2 3 0.1 0.2 0.3");
  const float want[6] = {1, 2, 3, 0.1f, 0.2f, 0.3f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(byPose.frame(0)->values()[i], want[i], 1e-4f) << i;
  // The base's TZ of 5 makes the onBase result differ from the plain copy.
  EXPECT_NE(joined(onBase.frame(0)->values()), joined(byVariable.frame(0)->values()));

  // A chain one body shorter on the destination side is refused.
  KaModel shorter;
  addChain(shorter, depth - 1);
  testsupport::onSmallStack([&] {
    KaChangeBodyMotion(*shorter.body(1), destMapping, byPose, *sourceModel.body(1), sourceMapping, source, 1, 1, 1,
                       true, nullptr, 0, nullptr);
  });
  // The source's body b199999 has one child and the destination's has none, so the copy is
  // refused.
  EXPECT_NE(takeMessages().find("does not match the number of children (0) of body b199999."), std::string::npos);
}

}  // namespace ZTCL_TEST_FILE_ID
