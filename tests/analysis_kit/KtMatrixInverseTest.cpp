// Gauss-Jordan inversion in its three pivoting forms: the hand cases, the
// exchange of the caller's row references, and general matrices against Eigen.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <vector>

#include "analysis_kit/KtMatrixInverse.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using Inversion = double** (*)(double**, int);

const struct {
  const char* name;
  Inversion invert;
} kForms[] = {{"partial", KtMatrixInverse}, {"none", KtMatrixInverseNoPivot}, {"full", KtMatrixInverseFullPivot}};

// An n x n matrix in row arrays of its own, with the reference array the inversions take.
struct Rows {
  explicit Rows(const Eigen::MatrixXd& m) : n(int(m.rows())), storage(n), refs(n) {
    for (int i = 0; i < n; ++i) {
      storage[i].resize(n);
      for (int j = 0; j < n; ++j) storage[i][j] = m(i, j);
      refs[i] = storage[i].data();
    }
  }
  int n;
  std::vector<std::vector<double> > storage;
  std::vector<double*> refs;
};

Eigen::MatrixXd toEigen(double** rows, int n) {
  Eigen::MatrixXd m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m(i, j) = rows[i][j];
  return m;
}

Eigen::MatrixXd inverted(Inversion invert, const Eigen::MatrixXd& m) {
  Rows rows(m);
  double** result = invert(rows.refs.data(), rows.n);
  Eigen::MatrixXd out = toEigen(result, rows.n);
  KtMatrixFree(result, rows.n);
  return out;
}

}  // namespace

TEST(KtMatrixInverse, OneByOne) {
  for (const auto& form : kForms) EXPECT_EQ(inverted(form.invert, Eigen::MatrixXd::Constant(1, 1, 4))(0, 0), 0.25);
}

TEST(KtMatrixInverse, PartialPivotingExchangesTheCallersRows) {
  Eigen::MatrixXd swap(2, 2);
  swap << 0, 1, 1, 0;
  Rows rows(swap);
  double* first = rows.refs[0];
  double* second = rows.refs[1];
  double** result = KtMatrixInverse(rows.refs.data(), 2);
  EXPECT_EQ(toEigen(result, 2), swap);
  EXPECT_EQ(rows.refs[0], second);
  EXPECT_EQ(rows.refs[1], first);
  KtMatrixFree(result, 2);
  // Full pivoting finds the 1 of row 0 in column 1 and exchanges columns instead.
  EXPECT_EQ(inverted(KtMatrixInverseFullPivot, swap), swap);
}

TEST(KtMatrixInverse, PartialPivotingTakesTheFirstOfEqualMagnitudes) {
  Eigen::MatrixXd m(3, 3);
  m << 1, 2, 0, -2, 1, 1, 2, 0, 3;
  Rows rows(m);
  double* original[3] = {rows.refs[0], rows.refs[1], rows.refs[2]};
  double** result = KtMatrixInverse(rows.refs.data(), 3);
  // Column 0: rows 1 and 2 tie at 2 and row 1 wins; column 1: the old row 0
  // (now row 1) holds the largest of what is left and stays.
  EXPECT_EQ(rows.refs[0], original[1]);
  EXPECT_EQ(rows.refs[1], original[0]);
  EXPECT_EQ(rows.refs[2], original[2]);
  EXPECT_LT((toEigen(result, 3) - m.inverse()).cwiseAbs().maxCoeff(), 1e-14);
  KtMatrixFree(result, 3);
}

TEST(KtMatrixInverse, GeneralMatricesMatchEigen) {
  Eigen::MatrixXd diagonallyDominant = Eigen::MatrixXd::Random(5, 5) + 6 * Eigen::MatrixXd::Identity(5, 5);
  // A zero diagonal needs pivoting; the full form reorders columns too.
  Eigen::MatrixXd needsPivot(4, 4);
  needsPivot << 0, 3, 1, 2, 4, 0, 2, 1, 1, 2, 0, 5, 2, 1, 7, 0;
  Eigen::MatrixXd large = Eigen::MatrixXd::Random(11, 11);
  for (const auto& form : kForms) {
    EXPECT_LT((inverted(form.invert, diagonallyDominant) - diagonallyDominant.inverse()).cwiseAbs().maxCoeff(), 1e-12)
        << form.name;
    if (form.invert == KtMatrixInverseNoPivot) continue;
    EXPECT_LT((inverted(form.invert, needsPivot) - needsPivot.inverse()).cwiseAbs().maxCoeff(), 1e-12) << form.name;
    EXPECT_LT((inverted(form.invert, large) * large - Eigen::MatrixXd::Identity(11, 11)).cwiseAbs().maxCoeff(), 1e-9)
        << form.name;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
