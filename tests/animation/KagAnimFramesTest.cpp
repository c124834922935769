// The frame index of an animation, its frame records and the frame numbers of
// an animation tree.
#include "animation/KagAnim.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Tests the frame index that setMotion builds from a motion's frame ids: exact record lookup, the
// searches for the previous and next frame with data, how firstFrame bounds them, and the fallback
// used by currentFrameRecord. It also tests how setFrame and frame offsets carry frame numbers
// down a tree of animations, and how frame numbers and times convert between its members.
// motionWith builds a motion that holds one frame per given id, in order. idOf turns a missing
// record into -1, so that the tables can compare ids.
KaMotion motionWith(std::initializer_list<int> ids) {
  KaMotion motion;
  for (int id : ids) motion.appendFrame(KaFrame(id, 1));
  return motion;
}

int idOf(const KaFrame* frame) { return frame ? frame->id() : -1; }

}  // namespace

TEST(KagAnimFrames, IndexOfASparseMotion) {
  KaMotion motion = motionWith({3, 7, 8});
  KagAnim anim(nullptr, nullptr, &motion, nullptr);
  EXPECT_EQ(anim.frameIndexSize(), 0);  // built by setMotion
  anim.setMotion(&motion);
  // The index has one slot per frame number up to the largest id, 8. Ids above 0 but not present
  // in the motion do not shrink it.
  EXPECT_EQ(anim.frameIndexSize(), 8);
  // Slot k is for frame k + 1 and holds the position in the motion of the last frame whose id is
  // at most k + 1. Frames 1 and 2 come before id 3 and get -1. Frames 3 to 6 map to position 0,
  // frame 7 to position 1 and frame 8 to position 2.
  EXPECT_EQ(std::vector<int>(anim.frameIndex.begin(), anim.frameIndex.end()),
            (std::vector<int>{-1, -1, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(anim.firstFrameWithData(), 3);
  EXPECT_TRUE(anim.hasFrames());

  struct Row {
    int f, record, previous, next;
  } rows[] = {
      {-1, -1, -1, 3}, {0, -1, -1, 3}, {1, -1, -1, 3}, {2, -1, -1, 3}, {3, 3, -1, 7}, {4, -1, 3, 7},
      {5, -1, 3, 7},   {7, 7, 3, 8},   {8, 8, 7, -1},  {9, -1, 8, -1}, {20, -1, 8, -1},
  };
  for (const Row& row : rows) {
    // frameRecord matches only an exact id. The previous and next searches are strict: at frame 3,
    // the previous search finds nothing and the next finds 7. From frame -1, the next search still
    // finds 3.
    EXPECT_EQ(idOf(anim.frameRecord(row.f)), row.record) << row.f;
    EXPECT_EQ(anim.hasFrameRecord(row.f), row.record != -1) << row.f;
    EXPECT_EQ(anim.previousFrameWithData(row.f), row.previous) << row.f;
    EXPECT_EQ(anim.nextFrameWithData(row.f), row.next) << row.f;
  }
  // The record is the motion's own frame at position 1, the one with id 7.
  EXPECT_EQ(anim.frameRecord(7), motion.frame(1));
}

TEST(KagAnimFrames, CurrentFrameRecordFallsBackToThePreviousFrame) {
  KaMotion motion = motionWith({3, 7, 8});
  KagAnim anim(nullptr, nullptr, nullptr, nullptr);
  anim.setMotion(&motion);
  struct Row {
    int fallback, frame;
    bool exact;
    int record;
  } rows[] = {
      {0, 5, false, -1}, {1, 5, false, 3}, {1, 5, true, -1}, {1, 2, false, -1}, {1, 20, false, 8},
      {1, 7, true, 7},   {0, 8, false, 8}, {2, 5, false, -1}, {1, -1, false, -1},
  };
  // With fallback 1 and exact false, a frame with no record gives the record of the previous frame
  // with data: 5 gives 3 and 20 gives 8. Frame 2 has nothing below it. Exact true turns this off,
  // and fallback 0 or 2 gives only exact matches.
  for (const Row& row : rows) {
    anim.frameFallback = row.fallback;
    anim.setFrame(row.frame);
    EXPECT_EQ(idOf(anim.currentFrameRecord(row.exact)), row.record)
        << "fallback " << row.fallback << " frame " << row.frame << " exact " << row.exact;
  }
}

TEST(KagAnimFrames, NoMotionOrNoFrames) {
  KaMotion empty;
  KagAnim without(nullptr, nullptr, nullptr, nullptr), noFrames(nullptr, nullptr, nullptr, nullptr);
  // A null motion and an empty one behave the same for every lookup. Only hasMotion tells the two
  // apart.
  without.setMotion(nullptr);
  noFrames.setMotion(&empty);
  for (KagAnim* anim : {&without, &noFrames}) {
    anim->frameFallback = 1;
    EXPECT_EQ(anim->frameIndexSize(), 0);
    EXPECT_EQ(anim->firstFrameWithData(), -1);
    EXPECT_FALSE(anim->hasFrames());
    for (int f : {-1, 0, 1, 5}) {
      EXPECT_EQ(anim->frameRecord(f), nullptr) << f;
      EXPECT_EQ(anim->previousFrameWithData(f), -1) << f;
      EXPECT_EQ(anim->nextFrameWithData(f), -1) << f;
      anim->setFrame(f);
      EXPECT_EQ(anim->currentFrameRecord(false), nullptr) << f;
    }
  }
  EXPECT_TRUE(noFrames.hasMotion());
  EXPECT_FALSE(without.hasMotion());
}

TEST(KagAnimFrames, FirstFrameBoundsTheSearches) {
  // Fewer frames than the first frame number: the frames above it still count.
  KaMotion motion = motionWith({1, 10, 20});
  KagAnim anim(nullptr, nullptr, nullptr, nullptr);
  anim.setMotion(&motion);
  // Frames with ids below firstFrame are ignored by every search, so the first frame with data
  // becomes 10 instead of 1.
  anim.firstFrame = 5;
  EXPECT_TRUE(anim.hasFrames());
  EXPECT_EQ(anim.firstFrameWithData(), 10);
  EXPECT_EQ(anim.nextFrameWithData(0), 10);
  EXPECT_EQ(anim.nextFrameWithData(10), 20);
  EXPECT_EQ(anim.previousFrameWithData(15), 10);
  EXPECT_EQ(anim.previousFrameWithData(10), -1);  // frame 1 lies below the first frame number
  EXPECT_EQ(anim.previousFrameWithData(40), 20);
  anim.firstFrame = 21;
  // A firstFrame of 21 lies above the largest id, 20, so no frame counts and both searches find
  // nothing.
  EXPECT_FALSE(anim.hasFrames());
  EXPECT_EQ(anim.previousFrameWithData(40), -1);
  EXPECT_EQ(anim.nextFrameWithData(0), -1);
}

TEST(KagAnimFrames, OddFrameIdsAndAStaleIndex) {
  // Ids below 1 are not indexed; the search from the start skips them.
  KaMotion low;
  low.appendFrame(KaFrame(0, 1));
  low.appendFrame(KaFrame(2, 1));
  KagAnim anim(nullptr, nullptr, nullptr, nullptr);
  anim.setMotion(&low);
  // The largest id is 2, so the index has 2 slots, and the frame with id 0 can never be found.
  EXPECT_EQ(anim.frameIndexSize(), 2);
  EXPECT_EQ(anim.frameRecord(0), nullptr);
  EXPECT_EQ(idOf(anim.frameRecord(2)), 2);
  EXPECT_EQ(anim.nextFrameWithData(0), 2);
  EXPECT_EQ(anim.firstFrameWithData(), 2);

  // Ids past the largest frame id stay out of the index.
  KaMotion high = motionWith({5, kKaMaxFrameId + 5});
  // The id kKaMaxFrameId + 5 is left out and the index stops at kKaMaxFrameId. A backward search
  // that starts above the cap still finds 5.
  anim.setMotion(&high);
  EXPECT_EQ(anim.frameIndexSize(), kKaMaxFrameId);
  EXPECT_EQ(anim.nextFrameWithData(5), -1);
  EXPECT_EQ(anim.previousFrameWithData(kKaMaxFrameId + 9), 5);

  // A motion emptied behind the animation's back reads as having no frames.
  KaMotion shrinking = motionWith({1, 2, 3, 4});
  anim.setMotion(&shrinking);
  // The motion is cleared after the index was built. Every lookup reads as empty rather than
  // following the old index.
  shrinking.clear();
  EXPECT_EQ(anim.frameRecord(3), nullptr);
  EXPECT_EQ(anim.nextFrameWithData(1), -1);
  EXPECT_EQ(anim.previousFrameWithData(3), -1);
  EXPECT_EQ(anim.firstFrameInTree(), -1);
}

TEST(KagAnimFrames, SetFrameReachesTheWholeTree) {
  KagAnim root, child, grandchild, sibling;
  child.frameOffset = 3;
  grandchild.frameOffset = 4;
  sibling.frameOffset = -2;
  ASSERT_TRUE(root.addChild(&child));
  ASSERT_TRUE(child.addChild(&grandchild));
  ASSERT_TRUE(root.addChild(&sibling));
  struct Row {
    int root, child, grandchild, sibling;
  } rows[] = {{5, 2, -1, 7}, {10, 7, 3, 12}, {0, -1, -1, -1}, {-1, -1, -1, -1}, {4, 1, -1, 6}};
  for (const Row& row : rows) {
    // A child's frame is its parent's frame minus its own offset, and a negative result becomes
    // -1. Root 5 gives the child 2 and the grandchild -1. The sibling's offset of -2 gives 7. A
    // root frame of 0 or -1 gives -1 to every child.
    root.setFrame(row.root);
    EXPECT_EQ(*root.frame, row.root);
    EXPECT_EQ(*child.frame, row.child) << row.root;
    EXPECT_EQ(*grandchild.frame, row.grandchild) << row.root;
    EXPECT_EQ(*sibling.frame, row.sibling) << row.root;
    EXPECT_EQ(child.frame, &child.ownFrame);
  }

  // A new offset takes the parent's frame at once; without a parent it is only stored.
  root.setFrame(20);
  // Changing the offset recomputes the child at once from root 20: the child gets 20 - 15 = 5, and
  // the grandchild gets 5 - 4 = 1. An offset of 25 would give -5, which becomes -1.
  child.setFrameOffset(15);
  EXPECT_EQ(*child.frame, 5);
  EXPECT_EQ(*grandchild.frame, 1);
  child.setFrameOffset(25);
  EXPECT_EQ(*child.frame, -1);
  // The root has no parent to take a frame from, so only the stored offset changes and the frame
  // stays 20.
  root.setFrameOffset(8);
  EXPECT_EQ(root.frameOffset, 8);
  EXPECT_EQ(*root.frame, 20);
}

TEST(KagAnimFrames, FrameNumbersAcrossTheTree) {
  KagAnim root, child, grandchild, other, outside;
  child.frameOffset = 3;
  grandchild.frameOffset = 4;
  other.frameOffset = 10;
  outside.frameOffset = 50;
  ASSERT_TRUE(root.addChild(&child));
  ASSERT_TRUE(child.addChild(&grandchild));
  ASSERT_TRUE(root.addChild(&other));

  EXPECT_EQ(root.toAncestorFrame(&root, 9), 9);
  // Going up, the offsets along the path are added: 3 + 4 + 3 = 10 at the root, and 3 + 4 = 7 at
  // the child.
  EXPECT_EQ(root.toAncestorFrame(&grandchild, 3), 10);
  EXPECT_EQ(root.toAncestorFrame(grandchild, 3), 10);
  EXPECT_EQ(child.toAncestorFrame(&grandchild, 3), 7);
  EXPECT_EQ(root.toDescendantFrame(&grandchild, 10), 3);
  EXPECT_EQ(root.toDescendantFrame(grandchild, 10), 3);
  // Frame 3 of the grandchild is frame 10 at the root, and 10 - 10 = 0 for other.
  EXPECT_EQ(root.convertFrame(&grandchild, 3, &other), 0);
  EXPECT_FLOAT_EQ(root.toAncestorTime(&grandchild, 2.5f), 9.5f);
  EXPECT_FLOAT_EQ(root.toDescendantTime(&grandchild, 9.5f), 2.5f);
  // Note the order of the arguments here: source, target, then time. Time 0.25 in other is 10.25
  // at the root, and 10.25 - 3 - 4 = 3.25 in the grandchild.
  EXPECT_FLOAT_EQ(root.convertTime(&other, &grandchild, 0.25f), 3.25f);
  // Outside the subtree the offsets are summed up to the root.
  EXPECT_EQ(child.toAncestorFrame(&other, 1), 11);
  // outside has no parent, so only its own offset applies: 100 - 50 = 50. In the line above, 1 +
  // 10 gives root frame 11.
  EXPECT_EQ(child.toDescendantFrame(&outside, 100), 50);
  EXPECT_EQ(grandchild.toAncestorFrame(&root, 5), 5);

  EXPECT_TRUE(grandchild.isDescendantOf(&root));
  EXPECT_TRUE(grandchild.isDescendantOf(&child));
  // The relation is strict: an animation is never its own descendant.
  EXPECT_FALSE(grandchild.isDescendantOf(&grandchild));
  EXPECT_FALSE(root.isDescendantOf(&child));
  EXPECT_FALSE(other.isDescendantOf(&child));
}

}  // namespace ZTCL_TEST_FILE_ID
