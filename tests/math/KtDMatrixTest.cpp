#include "math/KtDMatrix.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <sstream>

#include "MathTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

KtDMatrix4 diag4(double a, double b, double c, double d) {
  KtDMatrix4 m;
  m = 0.0;
  m.m[0] = a;
  m.m[5] = b;
  m.m[10] = c;
  m.m[15] = d;
  return m;
}

KtDMatrix4 general4() {
  KtDMatrix4 m;
  const double v[16] = {2, 1, 0, 0.5, -1, 3, 1, 0, 0.5, 0, 4, 1, 1, 2, -1, 3};
  for (int i = 0; i < 16; ++i) m.m[i] = v[i];
  return m;
}

using RowMajor4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;
using RowMajor3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;

RowMajor4 eigenOf(const KtDMatrix4& m) { return Eigen::Map<const RowMajor4>(m.m); }
RowMajor3 eigenOf(const KtDMatrix3& m) { return Eigen::Map<const RowMajor3>(m.m); }

template <class E>
::testing::AssertionResult matchesEigen(const double* m, const E& e, double tol) {
  for (int r = 0; r < e.rows(); ++r)
    for (int c = 0; c < e.cols(); ++c)
      if (!(std::fabs(m[e.cols() * r + c] - e(r, c)) <= tol))
        return ::testing::AssertionFailure() << "(" << r << ", " << c << "): " << m[e.cols() * r + c] << " vs "
                                             << e(r, c);
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(KtDMatrix4, InverseOfDiagonalIsExact) {
  KtDMatrix4 out;
  KtDMatrix4::inverse(out, diag4(2, 4, 8, 1));
  EXPECT_EQ(out, diag4(0.5, 0.25, 0.125, 1));
  KtDMatrix4 in = diag4(2, 4, 8, 1);
  in.invert();
  EXPECT_EQ(in, diag4(0.5, 0.25, 0.125, 1));
}

TEST(KtDMatrix4, SingularInverseIsNonFinite) {
  KtDMatrix4 s = general4(), out;
  for (int c = 0; c < 4; ++c) s.m[4 + c] = 2 * s.m[c];
  KtDMatrix4::inverse(out, s);
  EXPECT_FALSE(allFinite(out));
}

TEST(KtDMatrix4, AdjugateIsInverseTimesDeterminant) {
  KtDMatrix4 m = general4(), inv, adj = general4();
  KtDMatrix4::inverse(inv, m);
  inv *= m.determinant();
  adj.adjugate();
  EXPECT_TRUE(elementsNear(adj, inv, 1e-12));
  EXPECT_TRUE(std::isnan(m.cofactor(-1, 2)));
}

TEST(KtDMatrix4, ExactEqualityAndValidity) {
  KtDMatrix4 a = general4(), b = general4();
  EXPECT_EQ(a, b);
  a.m[6] = NAN;
  b.m[6] = NAN;
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a.isValid());
  EXPECT_TRUE(b.m[0] == 2 && general4().isValid());
}

TEST(KtDMatrix4, ElementWiseAndTransforms) {
  KtDMatrix4 m = general4(), out;
  KtDMatrix4::plusScalar(out, m, 1);
  EXPECT_EQ(out.m[0], 3);
  KtDMatrix4::add(out, m, m);
  KtDMatrix4::subtract(out, out, m);
  EXPECT_EQ(out, m);
  out = 2.0;
  EXPECT_EQ(out, diag4(2, 2, 2, 2));
  out.setDiagonal(3);
  EXPECT_EQ(out, diag4(3, 3, 3, 3));
  KtDMatrix4::transposed(out, m);
  EXPECT_EQ(out.transpose(), m);

  KtDMatrix4 affine = diag4(2, 2, 2, 1);
  affine.m[12] = 1;
  affine.m[13] = 2;
  affine.m[14] = 3;
  KtPoint p;
  KtDMatrix4::transformPoint(p, KtPoint(1, 1, 1), affine);
  EXPECT_TRUE(pointNear(p, KtPoint(3, 4, 5), 0));
  KtDMatrix4 t;
  KtDMatrix4::transposed(t, affine);
  KtDMatrix4::transformPointColumn(p, t, KtPoint(1, 1, 1));
  EXPECT_TRUE(pointNear(p, KtPoint(3, 4, 5), 0));

  KtDMatrix3 r(5), back;
  KtDMatrix4::setRotation(m, r);
  KtDMatrix4::getRotation(back, m);
  EXPECT_EQ(back, r);
  EXPECT_EQ(m.m[3], 0.5);  // column 3 untouched
  const double v[4] = {1, 2, 3, 4};
  double c[4];
  KtCopyDVector4(c, v);
  EXPECT_EQ(c[3], 4);
}

TEST(KtDMatrix3, ArithmeticAndFloatPoints) {
  KtDMatrix3 m(2), out;
  KtPoint p;
  KtDMatrix3::transformPoint(p, KtPoint(0.1f, -3.3f, 7.7f), KtDMatrix3::identity);
  EXPECT_EQ(p.x, 0.1f);
  EXPECT_EQ(p.y, -3.3f);
  EXPECT_EQ(p.z, 7.7f);
  m.m[1] = 1;
  KtDMatrix3::transformColumn(p, m, KtPoint(1, 2, 3));
  EXPECT_TRUE(pointNear(p, KtPoint(4, 4, 6), 0));
  KtDMatrix3::transformPoint(p, KtPoint(1, 2, 3), m);
  EXPECT_TRUE(pointNear(p, KtPoint(2, 5, 6), 0));
  KtDMatrix3::scaled(out, m, 2);
  EXPECT_EQ(out.m[1], 2);
  KtDMatrix3::plusScalar(out, m, 1);
  KtDMatrix3::minusScalar(out, out, 1);
  EXPECT_EQ(out, m);
  KtDMatrix3::add(out, m, m);
  KtDMatrix3::subtract(out, out, m);
  out += m;
  out *= 0.5;
  EXPECT_EQ(out, m);
  out = 1.0;
  EXPECT_EQ(out, KtDMatrix3::identity);
  out.setDiagonal(0);
  EXPECT_EQ(out, KtDMatrix3(0));
  KtDMatrix3::transposed(out, m);
  EXPECT_EQ(out.m[3], 1);
  EXPECT_EQ(out.transpose(), m);
  m.m[8] = NAN;
  EXPECT_FALSE(m.isValid());
  EXPECT_FALSE(m == m);
}

TEST(KtDMatrix, PrintFormat) {
  std::ostringstream s3, s4;
  KtPrintDMatrix3(KtDMatrix3::identity, s3);
  const std::string one = std::string(13, ' ') + "1  ", zero = std::string(13, ' ') + "0  ";
  EXPECT_EQ(s3.str(), "[\n[" + one + zero + zero + "]\n [" + zero + one + zero + "]\n [" + zero + zero + one + "]\n]");
  KtPrintDMatrix4(KtDMatrix4::identity, s4);
  EXPECT_EQ(s4.str().size(), 2 + 4 * 66 + 3 * 2 + 2);
}

// Products, determinants, inverses and transforms against Eigen, in double.
TEST(KtDMatrix, AgreesWithEigenOnRandomMatrices) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int trial = 0; trial < 200; ++trial) {
    KtDMatrix4 a, b;
    for (int i = 0; i < 16; ++i) {
      a.m[i] = u(rng) + (i % 5 == 0 ? 4 : 0);  // diagonally heavy: well conditioned
      b.m[i] = u(rng);
    }
    const RowMajor4 ea = eigenOf(a), eb = eigenOf(b);
    KtDMatrix4 prod, inv;
    KtDMatrix4::multiply(prod, a, b);
    EXPECT_TRUE(matchesEigen(prod.m, RowMajor4(ea * eb), 1e-9)) << "trial " << trial;
    EXPECT_NEAR(a.determinant(), ea.determinant(), 1e-9 * std::fabs(ea.determinant())) << "trial " << trial;
    KtDMatrix4::inverse(inv, a);
    EXPECT_TRUE(matchesEigen(inv.m, RowMajor4(ea.inverse()), 1e-9)) << "trial " << trial;
    KtDMatrix4 adj = a;
    adj.adjugate();
    EXPECT_TRUE(matchesEigen(adj.m, RowMajor4(ea.inverse() * ea.determinant()), 1e-9)) << "trial " << trial;

    const double v[4] = {u(rng), u(rng), u(rng), u(rng)};
    double row[4], col[4];
    KtDMatrix4::transformVector4(row, v, a);
    KtDMatrix4::transformColumn4(col, a, v);
    const Eigen::RowVector4d ev(v[0], v[1], v[2], v[3]);
    EXPECT_TRUE(matchesEigen(row, Eigen::RowVector4d(ev * ea), 1e-9));
    EXPECT_TRUE(matchesEigen(col, Eigen::RowVector4d((ea * ev.transpose()).transpose()), 1e-9));

    KtDMatrix3 a3, b3, p3;
    KtDMatrix4::getRotation(a, a3);
    KtDMatrix4::getRotation(b, b3);
    KtDMatrix3::multiply(p3, a3, b3);
    EXPECT_TRUE(matchesEigen(p3.m, RowMajor3(eigenOf(a3) * eigenOf(b3)), 1e-9));
  }
}

}  // namespace ZTCL_TEST_FILE_ID
