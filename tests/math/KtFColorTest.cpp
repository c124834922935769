#include "math/KtFColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace ZTCL_TEST_FILE_ID {

TEST(KtFColor, PackAndUnpack) {
  EXPECT_EQ(KtPackColor(1, 0.5f, 0), 33023u);  // red 255, green 128
  EXPECT_EQ(KtPackColor(0, 0, 1), 255u << 16);
  float r, g, b;
  KtUnpackColor(r, g, b, 33023u);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 128 / 255.0f);
  EXPECT_EQ(b, 0);
}

TEST(KtFColor, PackKeepsOutOfRangeChannelsInTheirByte) {
  struct Row {
    float r, g, b;
    uint32_t expected;
  } rows[] = {
      {1.5f, 0, 0, 255u},
      {0, 2, 0, 255u << 8},
      {-0.5f, 0, 1, 255u << 16},
      {NAN, 0.5f, 0, 128u << 8},
      {1e30f, -1e30f, 0, 255u},
  };
  for (const Row& row : rows) EXPECT_EQ(KtPackColor(row.r, row.g, row.b), row.expected) << row.r << " " << row.g;
}

TEST(KtFColor, PackedBytes) {
  uint32_t packed = 0;
  KtPackColorBytes(packed, 1, 2, 3);
  EXPECT_EQ(packed, 66051u);
  KtPackColorBytes(packed, 256 + 1, -1, 3);
  EXPECT_EQ(packed, (1u << 16) | (255u << 8) | 3u);
  uint8_t b, g, r;
  KtUnpackColorBytes(b, g, r, 66051u);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(r, 3);
}

TEST(KtFColor, BlendPacked) {
  const uint32_t black = 0, red = 255;
  EXPECT_EQ(KtBlendPackedColors(black, red, 0.5f), 127u);  // truncated, not rounded
  float r, g, b;
  const uint32_t c1 = KtPackColor(0.2f, 0.4f, 0.6f), c2 = KtPackColor(1, 1, 0);
  KtBlendPackedColor(r, g, b, c1, c2, 0);
  EXPECT_EQ(r, float(c1 & 255) / 255);
  EXPECT_EQ(b, float(c1 >> 16 & 255) / 255);
  KtBlendPackedColor(r, g, b, c1, c2, 2);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(KtBlendPackedColors(c1, c2, NAN), 0u);
}

TEST(KtFColor, Blend) {
  const KtFColor a(0.2f, 0.8f, 0.5f), b(1, 0, 0.5f);
  KtFColor out;
  KtFColor::blend(out, a, b, 1);
  EXPECT_EQ(out.r, 1);
  EXPECT_EQ(out.g, 0);
  KtFColor::blend(out, a, b, 1.5f);
  EXPECT_EQ(out.r, 1);
  EXPECT_EQ(out.g, 0);
  EXPECT_FLOAT_EQ(out.b, 0.5f);
  KtFColor::blend(out, a, b, NAN);
  EXPECT_EQ(out.r, 1);
  KtFColor c;
  EXPECT_EQ(c.r + c.g + c.b, 0);
}

TEST(KtFColor, Print) {
  std::ostringstream s;
  KtPrintFColor(KtFColor(1, 0.5f, 0), s);
  EXPECT_EQ(s.str(), "[ 1, 0.5, 0 ]");
}

}  // namespace ZTCL_TEST_FILE_ID
