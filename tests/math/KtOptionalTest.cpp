/*
 * Checks KtOptional<float>: value pointers are null until set. Equality needs both sides to agree
 * on being set and, when set, on the value.
 */
#include "math/KtOptional.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ZTCL_TEST_FILE_ID {

TEST(KtOptional, SetUnsetAndCompare) {
  KtOptional<float> a;
  EXPECT_FALSE(a.isSet());
  EXPECT_EQ(a.value(), nullptr);
  EXPECT_EQ(a.constValue(), nullptr);

  a.set(0.5f);
  ASSERT_TRUE(a.isSet());
  EXPECT_EQ(*a.constValue(), 0.5f);
  *a.value() = 2.0f;
  EXPECT_EQ(*a.constValue(), 2.0f);

  KtOptional<float> b(2.0f);
  EXPECT_TRUE(a == b);
  b.set(3.0f);
  EXPECT_TRUE(a != b);
  b.unset();
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(b == KtOptional<float>());
  a.set(NAN);
  EXPECT_FALSE(a == a);  // a NaN is never equal
}

}  // namespace ZTCL_TEST_FILE_ID
