#include <gtest/gtest.h>

#include "motion/KaMotionGroup.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A group with a motion of `frames` frames and `children` children, each child
// with a motion of one frame per child index + 1.
KaMotionGroup groupOf(int frames, int children) {
  KaMotionGroup g;
  if (frames > 0) g.setMotion(KaMotion(1, frames));
  g.children().resize(children);
  for (int i = 0; i < children; ++i) g.child(i).setMotion(KaMotion(1, i + 1));
  return g;
}

}  // namespace

TEST(KaMotionGroup, AssignmentCopiesTheSubtreeDeeply) {
  KaMotionGroup source = groupOf(2, 2);
  source.child(1).children().resize(1);
  KaMotionGroup target = groupOf(5, 3);
  target = source;
  ASSERT_EQ(target.childCount(), 2);
  ASSERT_NE(target.motion(), nullptr);
  EXPECT_EQ(target.motion()->frameCount(), 2);
  EXPECT_NE(target.motion(), source.motion());
  EXPECT_EQ(target.child(1).motion()->frameCount(), 2);
  EXPECT_NE(target.child(1).motion(), source.child(1).motion());
  EXPECT_EQ(target.child(1).childCount(), 1);
  EXPECT_EQ(target.child(1).child(0).motion(), nullptr);

  // The copy is independent of its source.
  source.child(0).deleteMotion();
  source.children().resize(0);
  EXPECT_NE(target.child(0).motion(), nullptr);
  EXPECT_EQ(target.childCount(), 2);

  KaMotionGroup empty;
  target = empty;
  EXPECT_EQ(target.motion(), nullptr);
  EXPECT_EQ(target.childCount(), 0);
}

TEST(KaMotionGroup, ReferencesAndSubtrees) {
  KaMotionGroup root = groupOf(1, 2);
  // A child assigned from its own subtree, and a group from its own child.
  root.child(0).children().resize(1);
  root.child(0).child(0).setMotion(KaMotion(1, 7));
  root.children()[0] = root.child(0).child(0);
  EXPECT_EQ(root.child(0).motion()->frameCount(), 7);
  EXPECT_EQ(root.child(0).childCount(), 0);
  root = root.child(1);
  EXPECT_EQ(root.motion()->frameCount(), 2);
  EXPECT_EQ(root.childCount(), 0);

  KaMotionGroupRef a, b(groupOf(3, 1));
  a = b;
  EXPECT_NE(&a.group(), &b.group());
  EXPECT_EQ(a->motion()->frameCount(), 3);
  a = a;
  EXPECT_EQ(a->childCount(), 1);
  KaMotionGroupRef c(a);
  EXPECT_EQ(c->child(0).motion()->frameCount(), 1);

  // Growing keeps the existing children; new ones are empty groups.
  KaMotionGroup g = groupOf(0, 2);
  KaMotionGroup* first = &g.child(0);
  g.children().resize(40);
  EXPECT_EQ(&g.child(0), first);
  EXPECT_EQ(g.child(39).motion(), nullptr);
  g.clear();
  EXPECT_EQ(g.childCount(), 0);

  KaMotionGroup m = groupOf(1, 0);
  m.setMotion(*m.motion());
  EXPECT_EQ(m.motion()->frameCount(), 1);
}

}  // namespace ZTCL_TEST_FILE_ID
