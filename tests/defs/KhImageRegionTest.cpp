/*
 * Tests KhImageRegion. An unset region is zero and equals the all-zero region, and a NaN field
 * breaks equality just as it does for floats. The order compares the four fields in turn. A region
 * made by forImageSize maps picture pixels into a 512 by 440 space through fromPixel, and toPixel
 * maps them back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "defs/KhImageRegion.h"

namespace ZTCL_TEST_FILE_ID {

TEST(KhImageRegion, UnsetEqualityAndNaN) {
  KhImageRegion r;
  EXPECT_TRUE(r.isZero());
  EXPECT_EQ(r, KhImageRegion(0, 0, 0, 0));
  KhImageRegion withNaN(0, 0, NAN, 0);
  EXPECT_FALSE(withNaN.isZero());
  // NaN never compares equal, so the same NaN region is unequal to itself.
  EXPECT_FALSE(withNaN == withNaN);
  EXPECT_TRUE(withNaN != withNaN);
  EXPECT_TRUE(KhImageRegion(0, 512, 0, 440) != r);
}

TEST(KhImageRegion, OrderIsLexicographic) {
  struct Row {
    KhImageRegion a, b;
    bool less;
  } rows[] = {
      {{1, 9, 9, 9}, {2, 0, 0, 0}, true},  {{2, 0, 0, 0}, {1, 9, 9, 9}, false},
      {{1, 2, 3, 4}, {1, 2, 3, 5}, true},  {{1, 2, 4, 0}, {1, 2, 3, 9}, false},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, false},
  };
  // Row one shows the first field decides alone (1 < 2 though all later fields of a are larger),
  // and row four shows the third field decides once the first two tie.
  for (const Row& row : rows) EXPECT_EQ(row.a < row.b, row.less) << row.a.leftEdgeX << " " << row.a.topEdgeY;
}

TEST(KhImageRegion, ImageSizeMapsPixelsOntoTheImageSpace) {
  KhImageRegion r = KhImageRegion::forImageSize(512, 440);
  float x, y;
  r.fromPixel(0, 0, 512, 440, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  // For a 512 by 440 picture the mapping is the identity: pixel (256, 220) stays (256, 220).
  r.fromPixel(256, 220, 512, 440, x, y);
  EXPECT_FLOAT_EQ(x, 256);
  EXPECT_FLOAT_EQ(y, 220);

  // Another picture size: pixel px maps to 512 px / w, and toPixel inverts it.
  KhImageRegion s = KhImageRegion::forImageSize(640, 480);
  for (float px : {0.0f, 100.0f, 639.0f}) {
    s.fromPixel(px, px / 2, 640, 480, x, y);
    // For px = 100: x = 512 * 100 / 640 = 80, and py = 50 gives y = 440 * 50 / 480 ≈ 45.83.
    EXPECT_NEAR(x, 512 * px / 640, 1e-3);
    EXPECT_NEAR(y, 440 * (px / 2) / 480, 1e-3);
    float bx, by;
    s.toPixel(x, y, 640, 480, bx, by);
    EXPECT_NEAR(bx, px, 1e-3);
    EXPECT_NEAR(by, px / 2, 1e-3);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
