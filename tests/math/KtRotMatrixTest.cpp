#include "math/KtRotMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "MathTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

KtRotMatrix sample() {
  KtRotMatrix m;
  const float v[9] = {2, -1, 0.5f, 0.25f, 3, 1, -2, 0.75f, 4};
  for (int i = 0; i < 9; ++i) m.m[i] = v[i];
  return m;
}

}  // namespace

TEST(KtRotMatrix, DiagonalConstructionAndAssignment) {
  EXPECT_EQ(KtRotMatrix(1), KtRotMatrix::identity);
  KtRotMatrix z(0.0f);
  for (float v : z.m) EXPECT_EQ(v, 0);
  KtRotMatrix m = sample();
  m.setDiagonal(7);
  EXPECT_EQ(m.m[0], 7);
  EXPECT_EQ(m.m[4], 7);
  EXPECT_EQ(m.m[1], -1);  // off-diagonal kept
  m = 3.0f;
  EXPECT_EQ(m, KtRotMatrix(3));
}

TEST(KtRotMatrix, MultiplyWithOutputAliasingAnInput) {
  KtRotMatrix a = sample(), b = elementary(1, 0.4f), separate, intoA = a, intoB = b;
  KtRotMatrix::multiply(separate, a, b);
  KtRotMatrix::multiply(intoA, intoA, b);
  KtRotMatrix::multiply(intoB, a, intoB);
  EXPECT_EQ(intoA, separate);
  EXPECT_EQ(intoB, separate);
  EXPECT_NEAR(separate.m[1], 2 * 0 + -1 * 1 + 0.5f * 0, 1e-6);  // row 0 · column 1 of R_Y
}

TEST(KtRotMatrix, ElementWiseArithmetic) {
  KtRotMatrix m = sample(), out;
  KtRotMatrix::scaled(out, m, 2);
  EXPECT_EQ(out.m[2], 1);
  KtRotMatrix::plusScalar(out, m, 1);
  EXPECT_EQ(out.m[1], 0);
  KtRotMatrix::minusScalar(out, m, 1);
  EXPECT_EQ(out.m[0], 1);
  KtRotMatrix::add(out, m, m);
  EXPECT_EQ(out.m[8], 8);
  KtRotMatrix::subtract(out, out, m);
  EXPECT_EQ(out, m);
  out += m;
  out *= 0.5f;
  EXPECT_EQ(out, m);
  KtRotMatrix t;
  KtRotMatrix::transposed(t, m);
  EXPECT_EQ(t.m[1], m.m[3]);
  EXPECT_EQ(t.transpose(), m);
}

TEST(KtRotMatrix, PreAndPostRotationsMatchElementaryProducts) {
  const KtRotMatrix base = sample();
  for (int axis = 0; axis < 3; ++axis) {
    KtRotMatrix pre = base, post = base;
    switch (axis) {
      case 0: pre.rotateX(0.7f); post.postRotateX(0.7f); break;
      case 1: pre.rotateY(0.7f); post.postRotateY(0.7f); break;
      default: pre.rotateZ(0.7f); post.postRotateZ(0.7f); break;
    }
    EXPECT_TRUE(elementsNear(pre, product(elementary(axis, 0.7f), base), 1e-6)) << "axis " << axis;
    EXPECT_TRUE(elementsNear(post, product(base, elementary(axis, 0.7f)), 1e-6)) << "axis " << axis;
  }
}

TEST(KtRotMatrix, RotateZOnIdentityAndBack) {
  KtRotMatrix m;
  m.rotateZ(0.3f);
  EXPECT_FLOAT_EQ(m.m[0], std::cos(0.3f));
  EXPECT_FLOAT_EQ(m.m[1], std::sin(0.3f));
  EXPECT_EQ(m.m[2], 0);
  KtRotMatrix s = sample();
  s.rotateZ(1.1f);
  s.rotateZ(-1.1f);
  EXPECT_TRUE(elementsNear(s, sample(), 1e-5));
}

TEST(KtRotMatrix, TransformPointAndColumn) {
  KtRotMatrix m = sample();
  KtPoint p(1, 2, 3), out;
  KtRotMatrix::transformPoint(out, p, m);
  EXPECT_TRUE(pointNear(out, KtPoint(2 + 0.5f - 6, -1 + 6 + 2.25f, 0.5f + 2 + 12), 1e-6));
  KtRotMatrix::transformColumn(p, m, p);  // aliasing
  EXPECT_TRUE(pointNear(p, KtPoint(2 - 2 + 1.5f, 0.25f + 6 + 3, -2 + 1.5f + 12), 1e-6));
}

TEST(KtRotMatrix, DeterminantAndInverse) {
  KtRotMatrix m = sample(), inv, check;
  EXPECT_NEAR(m.determinant(), 2 * (12 - 0.75) + 1 * (1 + 2) + 0.5 * (0.1875 + 6), 1e-4);
  KtRotMatrix::inverse(inv, m);
  KtRotMatrix::multiply(check, m, inv);
  EXPECT_TRUE(elementsNear(check, KtRotMatrix::identity, 1e-6));
  KtRotMatrix::inverse(m, m);  // in place
  EXPECT_EQ(m, inv);
  KtRotMatrix z(0.0f);
  KtRotMatrix::inverse(z, z);
  EXPECT_FALSE(allFinite(z));
}

TEST(KtRotMatrix, ComparisonsAndValidity) {
  KtRotMatrix m = sample(), n = sample();
  n.m[5] += 0.00009f;
  EXPECT_NE(m, n);
  EXPECT_TRUE(m.isNear(n));
  n.m[5] += 0.00002f;
  EXPECT_FALSE(m.isNear(n));
  EXPECT_TRUE(m.isValid());
  m.m[3] = NAN;
  EXPECT_FALSE(m.isValid());
  EXPECT_FALSE(m == m);
  EXPECT_FALSE(m.isNear(m));
}

TEST(KtRotMatrix, Orthogonality) {
  KtRotMatrix r = product(elementary(0, 0.3f), elementary(2, 1.2f));
  EXPECT_TRUE(r.isOrthogonal());
  KtRotMatrix twice = r;
  twice *= 2;
  EXPECT_TRUE(twice.isOrthogonal());
  EXPECT_FALSE(sample().isOrthogonal());
  KtRotMatrix zeroRow = r;
  zeroRow.m[3] = zeroRow.m[4] = zeroRow.m[5] = 0;
  EXPECT_FALSE(zeroRow.isOrthogonal());
}

TEST(KtRotMatrix, Orthonormalization) {
  KtRotMatrix r = product(product(elementary(0, 0.3f), elementary(1, -0.8f)), elementary(2, 1.2f));
  KtRotMatrix noisy = r;
  noisy.m[0] += 0.01f;
  noisy.m[5] -= 0.01f;
  noisy.orthonormalize();
  KtRotMatrix t, check;
  KtRotMatrix::transposed(t, noisy);
  KtRotMatrix::multiply(check, t, noisy);
  EXPECT_TRUE(elementsNear(check, KtRotMatrix::identity, 1e-5));
  EXPECT_TRUE(elementsNear(noisy, r, 0.02));

  KtRotMatrix exact = r;
  EXPECT_EQ(exact.orthonormalizeIterative(), 2);
  EXPECT_TRUE(elementsNear(exact, r, 1e-6));
  KtRotMatrix noisy2 = r;
  noisy2.m[1] += 0.02f;
  noisy2.orthonormalizeIterative();
  KtRotMatrix::transposed(t, noisy2);
  KtRotMatrix::multiply(check, t, noisy2);
  EXPECT_TRUE(elementsNear(check, KtRotMatrix::identity, 1e-3));
}

TEST(KtRotMatrix, PrintFormats) {
  std::ostringstream s;
  KtPrintRotMatrix(s, KtRotMatrix::identity);
  // Each element padded to 14 and followed by two blanks: 50 characters a row.
  const std::string one = std::string(13, ' ') + "1  ", zero = std::string(13, ' ') + "0  ";
  const std::string row1 = "[" + one + zero + zero + "]", row2 = "[" + zero + one + zero + "]",
                    row3 = "[" + zero + zero + one + "]";
  EXPECT_EQ(row1.size(), 50u);
  EXPECT_EQ(s.str(), "[\n" + row1 + "\n " + row2 + "\n " + row3 + "\n]");

  std::ostringstream r;
  KtPrintRotMatrixRows(r, KtRotMatrix(2));
  EXPECT_EQ(r.str(), "[\n  [ 2 0 0 ]\n  [ 0 2 0 ]\n  [ 0 0 2 ]\n\n]");
}

}  // namespace ZTCL_TEST_FILE_ID
