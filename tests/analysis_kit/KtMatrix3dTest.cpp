// The vector and matrix kit: normalising, printing, every construction form of
// the matrix, products and transforms in the row-vector convention, and the
// tensor operations, checked against Eigen or against values written out.

#include <gtest/gtest.h>

#include <sstream>

#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtQuaterniond.h"
#include "analysis_kit/KtVector3d.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Captures what KtPrintMatrix3d writes in a string, so the printer test can compare the exact
// text, separators included.
std::string printed(const KtMatrix3d& m) {
  std::ostringstream s;
  KtPrintMatrix3d(m, s);
  return s.str();
}

// Fills the nine values in row-major order, so m.m[3 * r + c] is row r, column c. For example,
// rows(1, ..., 9) puts 4 at m.m[3], which is row 1, column 0. The Eigen converters below use the
// same layout.
KtMatrix3d rows(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  KtMatrix3d m;
  double v[9] = {a, b, c, d, e, f, g, h, i};
  for (int k = 0; k < 9; ++k) m.m[k] = v[k];
  return m;
}

// [v]×: the matrix whose product with a column c is v × c.
Eigen::Matrix3d crossMatrix(const KtVector3d& v) {
  Eigen::Matrix3d k;
  k << 0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0;
  return k;
}

// Copies element (r, c) from m.m[3 * r + c]. fromEigenMatrix below is its exact inverse, so
// results computed in Eigen come back entry for entry.
Eigen::Matrix3d toEigenMatrix(const KtMatrix3d& m) {
  Eigen::Matrix3d e;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) e(r, c) = m.m[3 * r + c];
  return e;
}

KtMatrix3d fromEigenMatrix(const Eigen::Matrix3d& e) {
  KtMatrix3d m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[3 * r + c] = e(r, c);
  return m;
}

KtMatrix3d randomMatrix(RandomSource& random) {
  KtMatrix3d m;
  // Nine independent entries in [−2, 2] give a general matrix, so a swapped operand order or a
  // missing transpose shows up in the comparisons.
  for (double& v : m.m) v = random.uniform(-2, 2);
  return m;
}

}  // namespace

// The rows cover both outcomes. (3, 0, 4) has length 5, becomes (0.6, 0, 0.8) and returns 0, while
// the zero vector returns −1 and is left as it was.
TEST(KtVector3d, NormalizeScalesToUnitLengthOrRefusesZero) {
  struct Row {
    KtVector3d in;
    int result;
    KtVector3d out;
  } rowsTable[] = {
      {{3, 0, 4}, 0, {0.6, 0, 0.8}},
      {{0, 0, 0}, -1, {0, 0, 0}},
      {{0, -2, 0}, 0, {0, -1, 0}},
  };
  for (const Row& row : rowsTable) {
    KtVector3d v = row.in;
    EXPECT_EQ(v.normalize(), row.result) << row.in.x << " " << row.in.y << " " << row.in.z;
    EXPECT_TRUE(vectorNear(v, row.out, 1e-15));
  }
}

TEST(KtVector3d, PrintWritesThreeValuesWithoutLineEnd) {
  std::ostringstream s;
  // Two spaces separate the values and no newline follows. The stream's default formatting prints
  // 1 as "1" and 2.5 as "2.5".
  KtPrintVector3d(KtVector3d(1, 2.5, -3), s);
  EXPECT_EQ(s.str(), "1  2.5  -3");
}

// One argument sets each diagonal entry to it and three set the diagonal. Six fill the upper
// triangle row by row and mirror it, so (1, 2, 3, 4, 5, 6) gives rows (1 2 3), (2 4 5), (3 5 6).
// The quaternion forms use half angles, so cos(a/2), sin(a/2) about Z turns by a.
TEST(KtMatrix3d, ConstructionForms) {
  const double a = 0.7;
  KtMatrix3d copied = rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
  struct Row {
    const char* name;
    KtMatrix3d made;
    KtMatrix3d expected;
  } table[] = {
      {"zero", KtMatrix3d(0.0), rows(0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"identity", KtMatrix3d(1.0), rows(1, 0, 0, 0, 1, 0, 0, 0, 1)},
      {"scalar", KtMatrix3d(2.5), rows(2.5, 0, 0, 0, 2.5, 0, 0, 0, 2.5)},
      {"diagonal", KtMatrix3d(1, 2, 3), rows(1, 0, 0, 0, 2, 0, 0, 0, 3)},
      {"symmetric", KtMatrix3d(1, 2, 3, 4, 5, 6), rows(1, 2, 3, 2, 4, 5, 3, 5, 6)},
      {"unit quaternion", KtMatrix3d::fromQuaternion(1, 0, 0, 0), rows(1, 0, 0, 0, 1, 0, 0, 0, 1)},
      {"quaternion about Z", KtMatrix3d::fromQuaternion(std::cos(a / 2), 0, 0, std::sin(a / 2)),
       rows(std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1)},
      // No normalisation: (2, 0, 0, 0) scales nothing off the diagonal.
      {"quaternion not normalised", KtMatrix3d::fromQuaternion(2, 0, 0, 0), rows(1, 0, 0, 0, 1, 0, 0, 0, 1)},
      {"quaternion object", KtMatrix3d::fromQuaternion(KtQuaterniond(0, 1, 0, 0)), rows(1, 0, 0, 0, -1, 0, 0, 0, -1)},
      {"copy", KtMatrix3d(copied), rows(1, 2, 3, 4, 5, 6, 7, 8, 9)},
  };
  for (const Row& row : table) EXPECT_TRUE(matrixNear(row.made, row.expected, 1e-15)) << row.name;

  KtVector3d image;
  // table[6] is the quaternion about Z, so reordering the table breaks this check. In the row form
  // (1, 0, 0) maps to row 0, (cos a, sin a, 0).
  KtMatrix3d::transformRow(image, table[6].made, KtVector3d(1, 0, 0));
  EXPECT_TRUE(vectorNear(image, KtVector3d(std::cos(a), std::sin(a), 0), 1e-15));
}

TEST(KtMatrix3d, QuaternionFormIsTheRowFormOfEigensRotation) {
  RandomSource random;
  for (int trial = 0; trial < 50; ++trial) {
    Eigen::Quaterniond q = random.rotation();
    KtMatrix3d m = KtMatrix3d::fromQuaternion(q.w(), q.x(), q.y(), q.z());
    // fromColumnForm, from the test support, turns Eigen's column-vector matrix into the row form,
    // so each random unit quaternion must give that same rotation.
    EXPECT_TRUE(matrixNear(m, fromColumnForm(q.toRotationMatrix()), 1e-14));
  }
}

TEST(KtMatrix3d, ProductsAndTransformsFollowTheRowConvention) {
  RandomSource random;
  KtMatrix3d a = randomMatrix(random), b = randomMatrix(random);
  KtMatrix3d ab = product(a, b);

  KtMatrix3d out;
  KtMatrix3d::multiply(out, a, b);
  EXPECT_TRUE(matrixNear(out, ab, 1e-14));
  KtMatrix3d pre = b;
  pre.preMultiply(a);
  EXPECT_TRUE(matrixNear(pre, ab, 1e-14));
  KtMatrix3d post = a;
  post.postMultiply(b);
  EXPECT_TRUE(matrixNear(post, ab, 1e-14));
  KtMatrix3d square = a;
  // The argument is the object itself, and the result must still be a · a.
  square.postMultiply(square);
  EXPECT_TRUE(matrixNear(square, product(a, a), 1e-14));

  KtMatrix3d t = a;
  t.transpose();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.m[3 * r + c], a.m[3 * c + r]);
  EXPECT_EQ(a.row(1), KtVector3d(a.m[3], a.m[4], a.m[5]));
  EXPECT_EQ(a.column(2), KtVector3d(a.m[2], a.m[5], a.m[8]));

  KtVector3d v(0.5, -1.5, 2), row, rowTo, column, columnOfTranspose;
  KtMatrix3d::transformRow(row, a, v);
  KtMatrix3d::transformRowTo(a, v, rowTo);
  // In the row convention the image is vᵀ · A, so component c is Σ v_r · A(r, c). transformRowTo
  // must give the same result with the output last.
  Eigen::RowVector3d expectedRow = toEigen(v).transpose() * toEigenMatrix(a);
  EXPECT_TRUE(vectorNear(row, KtVector3d(expectedRow(0), expectedRow(1), expectedRow(2)), 1e-14));
  EXPECT_EQ(rowTo, row);
  // A column transform computes A · v, which must equal the row transform by the transpose t built
  // above.
  KtMatrix3d::transformColumn(column, a, v);
  KtMatrix3d::transformRow(columnOfTranspose, t, v);
  EXPECT_TRUE(vectorNear(column, columnOfTranspose, 1e-14));
  KtVector3d inPlace = v;
  // Output and input are the same object, and the result must still match the separate-output call
  // bit for bit.
  KtMatrix3d::transformRow(inPlace, a, inPlace);
  EXPECT_EQ(inPlace, row);
}

TEST(KtMatrix3d, TensorOperations) {
  RandomSource random;
  KtMatrix3d m = randomMatrix(random), a = randomMatrix(random);
  KtVector3d v = random.vector(-1, 1);

  KtMatrix3d columns = m;
  // crossColumns(v) must equal [v]× · m, which crosses v with each column of m.
  columns.crossColumns(v);
  EXPECT_TRUE(matrixNear(columns, fromEigenMatrix(crossMatrix(v) * toEigenMatrix(m)), 1e-14));

  KtMatrix3d rowsCrossed = m;
  // crossRows must replace each row r with v × r, checked row by row against Eigen's cross
  // product.
  rowsCrossed.crossRows(v);
  for (int r = 0; r < 3; ++r)
    EXPECT_TRUE(vectorNear(rowsCrossed.row(r), fromEigen(toEigen(v).cross(toEigen(m.row(r)))), 1e-14));

  KtMatrix3d conjugated = m;
  // conjugate(a) must yield a · m · aᵀ; the two products allow the looser 1e-13.
  conjugated.conjugate(a);
  Eigen::Matrix3d ea = toEigenMatrix(a);
  EXPECT_TRUE(matrixNear(conjugated, fromEigenMatrix(ea * toEigenMatrix(m) * ea.transpose()), 1e-13));
}

TEST(KtMatrix3d, ShiftInertiaMovesThePointMassAndMirrorsTheTensor) {
  KtVector3d p1(1, -2, 0.5), p2(-0.25, 3, 2);
  const double mass = 2.5;
  // Gives the inertia of a unit point mass at p about the origin, |p|² I − p pᵀ. The expected
  // tensor removes the mass at p1 and adds it at p2.
  auto pointMass = [](const KtVector3d& p) {
    Eigen::Vector3d e = toEigen(p);
    return Eigen::Matrix3d(e.squaredNorm() * Eigen::Matrix3d::Identity() - e * e.transpose());
  };
  KtMatrix3d tensor(4, 0.5, -0.25, 3, 0.75, 5);
  KtMatrix3d expected = fromEigenMatrix(toEigenMatrix(tensor) - mass * pointMass(p1) + mass * pointMass(p2));

  // Only the diagonal and (0,1), (1,2), (2,0) are read; the mirrors are written.
  KtMatrix3d shifted = tensor;
  // m.m[3], m.m[7] and m.m[2] are (1, 0), (2, 1) and (0, 2), the mirrors of the entries read, so
  // the 99s must not reach the result.
  shifted.m[3] = shifted.m[7] = shifted.m[2] = 99;
  shifted.shiftInertia(p1, p2, mass);
  EXPECT_TRUE(matrixNear(shifted, expected, 1e-13));

  KtMatrix3d same = tensor;
  same.m[3] = 7;
  // With p1 equal to p2 the two point-mass terms cancel and the tensor comes back unchanged, while
  // the stray 7 at m.m[3] is replaced by its mirror m.m[1].
  same.shiftInertia(p1, p1, mass);
  EXPECT_TRUE(matrixNear(same, tensor, 1e-14));
  EXPECT_EQ(same.m[3], same.m[1]);
  EXPECT_EQ(same.m[7], same.m[5]);
  EXPECT_EQ(same.m[2], same.m[6]);
}

TEST(KtMatrix3d, ProjectOnRowsInvertsOrthogonalScaledRows) {
  // Rows of a rotation scaled by 2, 0.5 and 3 are orthogonal but not unit length, so projectOnRows
  // must undo transformRow for such a matrix, not only for a rotation.
  KtMatrix3d scaled = product(KtMatrix3d(2, 0.5, 3), rowRotation(1, 0.4));
  KtVector3d p(1, -2, 3), image, back;
  KtMatrix3d::transformRow(image, scaled, p);
  KtMatrix3d::projectOnRows(back, scaled, image);
  EXPECT_TRUE(vectorNear(back, p, 1e-14));
}

TEST(KtMatrix3d, PrintWritesThreeRowsWithoutFinalLineEnd) {
  // Rows are separated by a newline and values within a row by two spaces, and nothing follows the
  // last row.
  EXPECT_EQ(printed(rows(1, 0, -2.5, 0, 1, 0, 0, 0, 1)), "1  0  -2.5\n0  1  0\n0  0  1");
}

}  // namespace ZTCL_TEST_FILE_ID
