#include "math/KtRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ZTCL_TEST_FILE_ID {

TEST(KtRandom, RangesAndBounds) {
  KtSeedRandom(7);
  EXPECT_EQ(KtRandomFloat(5, 5), 5.0f);
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(KtRandomInt(0, 1), 0);
    float f = KtRandomFloat(-0.25f, 0.25f);
    EXPECT_GE(f, -0.25f);
    EXPECT_LT(f, 0.25f);
    float g = KtRandomFloat(3, 1);  // reversed bounds: (1, 3]
    EXPECT_GT(g, 1.0f);
    EXPECT_LE(g, 3.0f);
  }
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 300; ++i) {
    int k = KtRandomInt(-1, 2);
    ASSERT_GE(k, -1);
    ASSERT_LT(k, 2);
    ++seen[k + 1];
  }
  EXPECT_GT(seen[0] * seen[1] * seen[2], 0);
}

TEST(KtRandom, MappingOfTheGeneratorValue) {
  EXPECT_EQ(KtRandomFloatFrom(2, 4, 0), 2.0f);
  EXPECT_EQ(KtRandomFloatFrom(2, 4, 1L << 30), 3.0f);
  // The largest generator values would round onto b; the range stays half open.
  EXPECT_EQ(KtRandomFloatFrom(0, 1, 2147483647L), std::nextafter(1.0f, 0.0f));
  EXPECT_EQ(KtRandomFloatFrom(2, 1, 2147483647L), std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(KtRandomFloatFrom(-8, 8, 2147483647L - 10), std::nextafter(8.0f, 0.0f));
}

TEST(KtRandom, SameSeedSameSequence) {
  auto draw = [] {
    std::vector<float> v;
    for (int i = 0; i < 20; ++i) v.push_back(KtRandomFloat(-10, 10));
    return v;
  };
  KtSeedRandom(1234);
  std::vector<float> a = draw();
  KtSeedRandom(1234);
  EXPECT_EQ(draw(), a);
  KtSeedRandom(1235);
  EXPECT_NE(draw(), a);
}

}  // namespace ZTCL_TEST_FILE_ID
