/*
 * Checks KtFloatArray's progression constructor, its scalar and element-wise operators, and its
 * equality, which compares floats exactly with no tolerance.
 */
#include "math/KtFloatArray.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ZTCL_TEST_FILE_ID {

namespace {

// Builds expected arrays by appending, so they do not depend on the constructors under test.
KtFloatArray of(std::initializer_list<float> values) {
  KtFloatArray a;
  for (float v : values) a.append(v);
  return a;
}

}  // namespace

TEST(KtFloatArray, Progression) {
  EXPECT_TRUE(KtFloatArray(4, 0.5f, 0.25f) == of({0.5f, 0.75f, 1.0f, 1.25f}));
  EXPECT_EQ(KtFloatArray(0, 1, 1).count(), 0);
  EXPECT_EQ(KtFloatArray(-1, 1, 1).count(), 0);
  // The step is summed on its own, then added to the first value.
  KtFloatArray p(11, 1e8f, 0.1f);
  float s = 0;
  for (int i = 0; i < 10; ++i) s += 0.1f;
  EXPECT_EQ(p[10], 1e8f + s);
}

TEST(KtFloatArray, Operators) {
  KtFloatArray a = of({1, 2});
  a += 1;
  a *= of({2, 0.5f});
  a -= 0.5f;
  a /= of({0.5f, 1});
  EXPECT_TRUE(a == of({7, 1}));
  // Float division by zero is not skipped as it is in KtIntArray: 7 / 0 becomes infinity.
  a /= 0;
  EXPECT_TRUE(std::isinf(a[0]));
  const KtFloatArray b = of({1, 2});
  EXPECT_TRUE(b + 1 == of({2, 3}));
  EXPECT_TRUE(b == of({1, 2}));
  EXPECT_TRUE(b - b == 0);
  EXPECT_TRUE(b * 2 == b + b);
  EXPECT_TRUE(b / 2 == of({0.5f, 1}));
  EXPECT_TRUE(b / b == 1);
  EXPECT_TRUE(b * b - 1 == of({0, 3}));
  KtFloatArray c = b;
  // A shorter right operand changes only the common part: 1 - 1 = 0, and 2 stays.
  c -= of({1});
  EXPECT_TRUE(c == of({0, 2}));
}

TEST(KtFloatArray, ComparisonsAreExact) {
  KtFloatArray n = of({1, NAN});
  EXPECT_FALSE(n == n);
  EXPECT_FALSE(n == 1.0f);
  // Equality runs over the left array. Extra right elements are ignored, a shorter right array is
  // unequal, and an empty array equals any scalar.
  EXPECT_TRUE(KtFloatArray() == 3.0f);
  EXPECT_TRUE(of({1, 2, 3}) == of({1, 2, 3, 4}));
  EXPECT_FALSE(of({1, 2, 3}) == of({1, 2}));
  // 1.0000001f is the float just above 1, and it still counts as different.
  EXPECT_FALSE(of({1}) == of({1.0000001f}));
}

}  // namespace ZTCL_TEST_FILE_ID
