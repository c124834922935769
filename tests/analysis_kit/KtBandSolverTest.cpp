// The banded LDLᵀ factorization and its self-check: the hand-worked
// tridiagonal case, zero and tiny pivots, a wider band multiplied back with Eigen,
// and the self-check's reports of a wrong factor.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <vector>

#include "analysis_kit/KtBandSolver.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A band matrix of n rows of b doubles, with row references for the solver.
struct Band {
  Band(int rows, int width) : n(rows), b(width), data(size_t(rows) * width, 0.0), refs(rows) {
    for (int i = 0; i < n; ++i) refs[i] = &data[size_t(i) * b];
  }
  double& at(int i, int k) { return refs[i][k]; }
  int n, b;
  std::vector<double> data;
  std::vector<double*> refs;
};

// The self-check's report for A and F.
std::string checkReport(Band& a, Band& f) {
  testing::internal::CaptureStderr();
  KtBandSolverCheck(a.n, a.b, a.refs.data(), f.refs.data());
  return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(KtBandSolver, TridiagonalFactorsAndChecksSilently) {
  Band a(3, 2), f(3, 2);
  for (int i = 0; i < 3; ++i) a.at(i, 0) = 2, a.at(i, 1) = -1;
  KtBandSolver(3, 2, a.refs.data(), f.refs.data());
  EXPECT_DOUBLE_EQ(f.at(0, 0), 2);
  EXPECT_DOUBLE_EQ(f.at(1, 0), 1.5);
  EXPECT_DOUBLE_EQ(f.at(2, 0), 4.0 / 3);
  EXPECT_DOUBLE_EQ(f.at(0, 1), -0.5);
  EXPECT_DOUBLE_EQ(f.at(1, 1), -2.0 / 3);
  EXPECT_EQ(checkReport(a, f), "");
}

TEST(KtBandSolver, ZeroMatrixGivesZeroFactor) {
  Band a(4, 3), f(4, 3);
  for (double& v : f.data) v = 7;  // whatever was there before
  KtBandSolver(4, 3, a.refs.data(), f.refs.data());
  for (double v : f.data) EXPECT_EQ(v, 0);
  EXPECT_EQ(checkReport(a, f), "");
}

TEST(KtBandSolver, PivotsOfAtMostOneTrillionthCountAsZero) {
  struct Case {
    double pivot;
    double d0, l10;
  } cases[] = {{1e-12, 0, 0}, {-1e-12, 0, 0}, {2e-12, 2e-12, 0.5 / 2e-12}};
  for (const Case& c : cases) {
    Band a(2, 2), f(2, 2);
    a.at(0, 0) = c.pivot;
    a.at(0, 1) = 0.5;
    a.at(1, 0) = 3;
    KtBandSolver(2, 2, a.refs.data(), f.refs.data());
    EXPECT_EQ(f.at(0, 0), c.d0) << c.pivot;
    EXPECT_EQ(f.at(0, 1), c.l10) << c.pivot;
    // A zeroed row takes no part in the rows after it.
    if (c.d0 == 0) {
      EXPECT_EQ(f.at(1, 0), 3) << c.pivot;
    }
  }
}

TEST(KtBandSolver, WideBandMatchesADenseFactorization) {
  const int n = 9, b = 4;
  Band a(n, b), f(n, b);
  Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(n, n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < b && i + k < n; ++k) {
      double v = k == 0 ? 10 + i : 1.0 / (k + i + 1) - 0.3 * k;
      a.at(i, k) = v;
      dense(i, i + k) = dense(i + k, i) = v;
    }
  KtBandSolver(n, b, a.refs.data(), f.refs.data());
  Eigen::MatrixXd l = Eigen::MatrixXd::Identity(n, n), d = Eigen::MatrixXd::Zero(n, n);
  for (int i = 0; i < n; ++i) {
    d(i, i) = f.at(i, 0);
    for (int k = 1; k < b && i + k < n; ++k) l(i + k, i) = f.at(i, k);
  }
  EXPECT_LT((l * d * l.transpose() - dense).cwiseAbs().maxCoeff(), 1e-12);
  EXPECT_EQ(checkReport(a, f), "");
}

TEST(KtBandSolver, CheckReportsEveryWrongElement) {
  Band a(3, 2), f(3, 2);
  for (int i = 0; i < 3; ++i) a.at(i, 0) = 2, a.at(i, 1) = -1;
  KtBandSolver(3, 2, a.refs.data(), f.refs.data());
  f.at(2, 0) += 1e-9;  // the last pivot
  f.at(0, 1) += 1e-6;  // l(1, 0): A(0, 1) and A(1, 1) no longer come back
  EXPECT_EQ(checkReport(a, f),
            "Off diagonal evaluation error, row 0, column 1\n"
            "Diagonal evaluation error, row 1\n"
            "Diagonal evaluation error, row 2\n");
}

}  // namespace ZTCL_TEST_FILE_ID
