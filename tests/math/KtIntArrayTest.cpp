/*
 * Checks KtIntArray's progression constructor, its compound and value operators with scalars and
 * arrays, and its equality. Integer results wrap on overflow, and a division with no int result
 * leaves the element unchanged.
 */
#include "math/KtIntArray.h"

#include <gtest/gtest.h>

#include <climits>

namespace ZTCL_TEST_FILE_ID {

namespace {

KtIntArray of(std::initializer_list<int> values) {
  KtIntArray a;
  for (int v : values) a.append(v);
  return a;
}

}  // namespace

TEST(KtIntArray, Progression) {
  EXPECT_TRUE(KtIntArray(3, 1, 1) == of({1, 2, 3}));
  EXPECT_EQ(KtIntArray(3, 1, 1).count(), 3);
  EXPECT_EQ(KtIntArray(0, 1, 1).count(), 0);
  EXPECT_EQ(KtIntArray(-4, 1, 1).count(), 0);
  // The third term, INT_MAX + 1, is expected to wrap to INT_MIN.
  EXPECT_TRUE(KtIntArray(3, INT_MAX - 1, 1) == of({INT_MAX - 1, INT_MAX, INT_MIN}));
}

TEST(KtIntArray, ScalarAndArrayOperators) {
  KtIntArray a = of({7, -7});
  a /= 2;
  EXPECT_TRUE(a == of({3, -3}));
  a *= 3;
  a += 1;
  a -= of({1, 1});
  EXPECT_TRUE(a == of({9, -9}));
  a += of({1, 2});
  a *= of({2, 2});
  a /= of({4, -4});
  // From (9, -9): adding (1, 2) gives (10, -7), times 2 gives (20, -14), and dividing by (4, -4)
  // truncates toward zero to (5, 3).
  EXPECT_TRUE(a == of({5, 3}));
  a += INT_MAX;  // wraps
  EXPECT_EQ(a[0], INT_MIN + 4);
}

TEST(KtIntArray, DivisionThatHasNoValueLeavesTheElement) {
  KtIntArray a = of({5, INT_MIN});
  a /= 0;
  EXPECT_TRUE(a == of({5, INT_MIN}));
  // INT_MIN / -1 is out of range just as 5 / 0 is undefined, so both elements are skipped.
  a /= of({0, -1});
  EXPECT_TRUE(a == of({5, INT_MIN}));
}

TEST(KtIntArray, ShorterOperandTouchesTheCommonPart) {
  KtIntArray a = of({1, 2, 3});
  a += of({10});
  EXPECT_TRUE(a == of({11, 2, 3}));
  EXPECT_FALSE(a == of({11, 2}));
  EXPECT_TRUE(a == of({11, 2, 3, 99}));
}

TEST(KtIntArray, Comparisons) {
  EXPECT_TRUE(KtIntArray() == 5);
  EXPECT_TRUE(KtIntArray() == of({1}));
  EXPECT_TRUE(of({4, 4}) == 4);
  EXPECT_FALSE(of({4, 5}) == 4);
}

TEST(KtIntArray, ValueOperatorsLeaveTheLeftOperand) {
  const KtIntArray a = of({1, 2});
  KtIntArray b = a + 1;
  EXPECT_TRUE(a == of({1, 2}));
  EXPECT_TRUE(b == of({2, 3}));
  EXPECT_TRUE(a - 1 == of({0, 1}));
  EXPECT_TRUE(a * 3 == of({3, 6}));
  EXPECT_TRUE(a / 2 == of({0, 1}));
  EXPECT_TRUE(a + a == of({2, 4}));
  EXPECT_TRUE(a - a == 0);
  EXPECT_TRUE(a * a == of({1, 4}));
  EXPECT_TRUE(a / a == 1);
  // A value operator's result has the left operand's count, so the third right element is dropped.
  EXPECT_EQ((a + of({1, 1, 1})).count(), 2);
}

}  // namespace ZTCL_TEST_FILE_ID
