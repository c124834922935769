#include "graphics/KagPicker.h"

#include <gtest/gtest.h>

namespace {

// Stand-ins: the picker only keeps the pointers.
KagBody* body(int n) { return reinterpret_cast<KagBody*>(0x1000 + 16 * n); }
KagDrawable* drawable(int n) { return reinterpret_cast<KagDrawable*>(0x9000 + 16 * n); }

TEST(KagPicker, HandsOutOneRecordPerBodyUnderTheCurrentOwner) {
  KagPicker picker;
  EXPECT_FALSE(picker.isPicking());
  EXPECT_EQ(picker.currentOwner(), nullptr);
  EXPECT_EQ(picker.addBody(body(0)), 0);
  picker.pushOwner(drawable(1));
  picker.pushOwner(drawable(2));
  EXPECT_EQ(picker.addBody(body(1)), 1);
  picker.popOwner();
  EXPECT_EQ(picker.addBody(body(2)), 2);
  picker.popOwner();
  picker.popOwner();  // nothing left: no effect
  EXPECT_EQ(picker.currentOwner(), nullptr);

  const KagDrawable* owners[] = {nullptr, drawable(2), drawable(1)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(picker.record(i).owner, owners[i]) << i;
    EXPECT_EQ(picker.record(i).body, body(i)) << i;
    EXPECT_EQ(picker.record(i).depth, FLT_MAX) << i;
  }
  EXPECT_EQ(picker.usedCount(), 3);
}

TEST(KagPicker, GrowsPastItsFirstRecords) {
  KagPicker picker;
  picker.pushOwner(drawable(3));  // left on the stack: the picker frees it
  for (int i = 0; i < 300; ++i) ASSERT_EQ(picker.addBody(body(i)), i);
  EXPECT_EQ(picker.record(299).body, body(299));
  EXPECT_EQ(picker.record(260).owner, drawable(3));
  EXPECT_FALSE(KagPicker::instance().isPicking());
  KagNullElementOp(body(1));
}

}  // namespace
