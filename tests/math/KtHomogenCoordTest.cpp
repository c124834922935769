/*
 * Checks KtHomogenCoord and KtHomogenMatrix: construction, copying, and set/get through float
 * arrays; a matrix built from a kind code or from four row coordinates; transforming a coordinate,
 * which multiplies it on the left as a row vector and keeps w without dividing; transposition; and
 * printers that leave the stream's flags set to std::ios::scientific alone.
 */
#include "math/KtHomogenCoord.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ZTCL_TEST_FILE_ID {

namespace {

bool sameCoord(const KtHomogenCoord& a, float x, float y, float z, float w) {
  return a.x == x && a.y == y && a.z == z && a.w == w;
}

}  // namespace

TEST(KtHomogenCoord, ConstructSetGet) {
  KtHomogenCoord a;
  EXPECT_TRUE(sameCoord(a, 0, 0, 0, 0));
  KtHomogenCoord b(1, 2, 3, 4), c(b);
  EXPECT_TRUE(sameCoord(c, 1, 2, 3, 4));
  const float v[4] = {5, 6, 7, 8};
  a.set(v);
  float out[4];
  a.get(out);
  EXPECT_EQ(out[3], 8);
  a.set(-1, -2, -3, 0);
  c = a;
  EXPECT_TRUE(sameCoord(c, -1, -2, -3, 0));
}

TEST(KtHomogenMatrix, KindConstructor) {
  struct Row {
    int kind;
    float diagonal;
  } rows[] = {{0, 1}, {2, 1}, {-1, 1}, {1, 0}};
  for (const Row& r : rows) {
    KtHomogenMatrix h(r.kind);
    float m[16];
    h.get(m);
    // Kinds 0, 2 and -1 give the identity and kind 1 gives zeros. Among the 16 floats, indices 0,
    // 5, 10 and 15, where i % 5 == 0, form the diagonal.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? r.diagonal : 0) << "kind " << r.kind << " element " << i;
  }
  float m[16];
  KtHomogenMatrix().get(m);
  for (float v : m) EXPECT_EQ(v, 0);
}

TEST(KtHomogenMatrix, TransformBy) {
  KtHomogenCoord v(1, 2, 3, 1);
  v.transformBy(KtHomogenMatrix::identity);
  EXPECT_TRUE(sameCoord(v, 1, 2, 3, 1));
  v.transformBy(KtHomogenMatrix::zero);
  EXPECT_TRUE(sameCoord(v, 0, 0, 0, 0));

  KtHomogenMatrix h(KtHomogenCoord(1, 0, 0, 0), KtHomogenCoord(0, 2, 0, 0), KtHomogenCoord(0, 0, 1, 1),
                    KtHomogenCoord(5, 6, 7, 1));
  KtHomogenCoord p(1, 1, 1, 1);
  p.transformBy(h);
  // (1, 1, 1, 1) sums the four rows: x = 1 + 5, y = 2 + 6, z = 1 + 7 and w = 1 + 1, so w stays 2.
  EXPECT_TRUE(sameCoord(p, 6, 8, 8, 2));
}

TEST(KtHomogenMatrix, TransposeSetGetAssign) {
  float v[16];
  for (int i = 0; i < 16; ++i) v[i] = float(i + 1);
  KtHomogenMatrix h;
  h.set(v);
  KtHomogenMatrix t = KtHomogenMatrix::transposedOf(h);
  EXPECT_TRUE(sameCoord(h.rows[0], 1, 2, 3, 4));
  EXPECT_EQ(t.rows[0].x, 1);
  EXPECT_EQ(t.rows[1].x, 2);
  EXPECT_EQ(t.rows[2].x, 3);
  EXPECT_EQ(t.rows[3].x, 4);
  KtHomogenMatrix copy;
  copy = t;
  float out[16];
  copy.get(out);
  // out[4] is row 1's x, which the transpose took from row 0's y, 2.
  EXPECT_EQ(out[4], 2);
}

TEST(KtHomogenCoord, PrintingLeavesStreamScientific) {
  std::ostringstream s;
  s.setf(std::ios::showpos | std::ios::left);
  KtPrintHomogenCoord(s, KtHomogenCoord(1, -2, 0.5f, 0));
  // showpos and left are gone by the time the components print: six decimals each, two spaces
  // apart.
  EXPECT_EQ(s.str(), "1.000000e+00  -2.000000e+00  5.000000e-01  0.000000e+00");
  EXPECT_EQ(s.flags(), std::ios::scientific);
  s.str("");
  s << 2.5;
  EXPECT_EQ(s.str(), "2.500000e+00");

  std::ostringstream m;
  KtPrintHomogenMatrix(m, KtHomogenMatrix::identity);
  const char* z = "0.000000e+00";
  const char* o = "1.000000e+00";
  std::string expected = "[\n";
  for (int r = 0; r < 4; ++r) {
    expected += "  ";
    for (int c = 0; c < 4; ++c) expected += std::string(c ? "  " : "") + (r == c ? o : z);
    expected += "\n";
  }
  expected += "]\n";
  EXPECT_EQ(m.str(), expected);
}

}  // namespace ZTCL_TEST_FILE_ID
