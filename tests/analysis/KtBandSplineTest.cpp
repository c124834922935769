// The tolerance-band smoothing spline: the Hermite basis, slopes of least
// bending, the line fit, normalisation, the active-set fit checked against the
// optimality conditions of the quadratic programme (K and its gradient built
// with Eigen from the energy's definition), the windowed driver and the
// self-check of the modified factor.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/KtBandSpline.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// The dense system matrix: the bending energy of each Hermite interval and λ
// on the value diagonal, unknowns interleaved (f0, s0, f1, s1, ...).
Eigen::MatrixXd denseSystem(const std::vector<double>& t, double lambda) {
  int n = int(t.size());
  Eigen::MatrixXd k = Eigen::MatrixXd::Zero(2 * n, 2 * n);
  for (int i = 0; i + 1 < n; ++i) {
    double h = t[i + 1] - t[i];
    // ∫ f''² over the interval = vᵀ E v with v = (f_i, s_i, f_{i+1}, s_{i+1}).
    Eigen::Matrix4d e;
    e << 12 / (h * h * h), 6 / (h * h), -12 / (h * h * h), 6 / (h * h),  //
        6 / (h * h), 4 / h, -6 / (h * h), 2 / h,                          //
        -12 / (h * h * h), -6 / (h * h), 12 / (h * h * h), -6 / (h * h),  //
        6 / (h * h), 2 / h, -6 / (h * h), 4 / h;
    k.block<4, 4>(2 * i, 2 * i) += e;
  }
  for (int i = 0; i < n; ++i) k(2 * i, 2 * i) += lambda;
  return k;
}

Eigen::VectorXd interleave(const std::vector<double>& f, const std::vector<double>& s) {
  Eigen::VectorXd x(2 * f.size());
  for (size_t i = 0; i < f.size(); ++i) x[2 * i] = f[i], x[2 * i + 1] = s[i];
  return x;
}

// The optimality conditions of min xᵀKx − 2λ Σ y f with |f − y| <= δ: the
// half gradient is 0 on slopes and free values, at most 0 on values at the
// upper edge and at least 0 at the lower edge, and every value lies in the
// band with the state it claims.
::testing::AssertionResult isOptimal(const std::vector<double>& t, const std::vector<double>& y,
                                     const std::vector<double>& f, const std::vector<double>& s,
                                     const std::vector<int32_t>& states, double delta, double lambda, double tol) {
  int n = int(t.size());
  Eigen::VectorXd g = denseSystem(t, lambda) * interleave(f, s);
  for (int i = 0; i < n; ++i) g[2 * i] -= lambda * y[i];
  for (int i = 0; i < n; ++i) {
    double d = f[i] - y[i];
    if (std::fabs(d) > delta + tol) return ::testing::AssertionFailure() << "knot " << i << " off the band by " << d;
    if (std::fabs(g[2 * i + 1]) > tol)
      return ::testing::AssertionFailure() << "slope " << i << " not optimal: " << g[2 * i + 1];
    bool ok = states[i] == 0 ? std::fabs(g[2 * i]) <= tol
                             : std::fabs(d - states[i] * delta) <= tol && states[i] * g[2 * i] <= tol;
    if (!ok)
      return ::testing::AssertionFailure() << "knot " << i << " state " << states[i] << " gradient " << g[2 * i]
                                           << " offset " << d;
  }
  return ::testing::AssertionSuccess();
}

// A sine with uniform noise on frames 1..n.
struct Series {
  Series(int n, double amplitude, double noise, unsigned seed) : t(n), y(n), f(n), s(n), states(n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-noise, noise);
    for (int i = 0; i < n; ++i) {
      t[i] = i + 1;
      y[i] = amplitude * std::sin(t[i] / 15) + u(rng);
    }
  }
  int n() const { return int(t.size()); }
  std::vector<double> t, y, f, s;
  std::vector<int32_t> states;
};

std::string checkReport(const std::vector<int32_t>& states, int rows) {
  testing::internal::CaptureStderr();
  KtBandSplineCheck(rows, states.data(), KtBandSplineFactorRows(), KtBandSplineSystemRows());
  return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(KtBandSpline, HermiteBasisAndEvaluation) {
  struct Row {
    double h, u, w[4];
  } rows[] = {
      {1, 0, {1, 0, 0, 0}},
      {1, 1, {0, 1, 0, 0}},
      {1, 0.5, {0.5, 0.5, 0.125, -0.125}},
      {2, 0.5, {0.5, 0.5, 0.25, -0.25}},
  };
  for (const Row& r : rows) {
    double w[4];
    KtHermiteBasis(w, r.h, r.u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(w[k], r.w[k], 1e-15) << "h " << r.h << " u " << r.u << " weight " << k;
  }
  double w[4];
  KtHermiteBasis(w, 1, 0.5);
  EXPECT_DOUBLE_EQ(KtHermiteEvaluate(w, 0, 0, 1, 0), 0.5);
  // The argument order: first slope, first value, second value, second slope.
  EXPECT_DOUBLE_EQ(KtHermiteEvaluate(w, 1, 0, 0, 0), 0.125);
  EXPECT_DOUBLE_EQ(KtHermiteEvaluate(w, 0, 0, 0, 1), -0.125);
}

TEST(KtBandSpline, SlopesOfLeastBending) {
  // Through a straight line: its slope everywhere, on uneven abscissae too.
  std::vector<double> t = {0, 1, 2.5, 3, 7}, f(5), s(5);
  for (int i = 0; i < 5; ++i) f[i] = 2 - 0.75 * t[i];
  KtSplineSlopes(5, t.data(), f.data(), s.data());
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(s[i], -0.75, 1e-12) << "knot " << i;

  // Any values: the slopes that zero the energy's gradient in the slopes.
  f = {0, 2, -1, 0.5, 3};
  KtSplineSlopes(5, t.data(), f.data(), s.data());
  Eigen::VectorXd g = denseSystem(t, 0) * interleave(f, s);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(g[2 * i + 1], 0, 1e-12) << "slope " << i;

  // A single knot has no bending: slope 0.
  double one = 5, slope = 7;
  KtSplineSlopes(1, &one, &one, &slope);
  EXPECT_EQ(slope, 0);
}

TEST(KtBandSpline, LineFitAnswersOnlyWithinTheBand) {
  std::vector<double> t = {1, 2, 3, 4, 5}, y = {1.1, 2.9, 5, 6.9, 9.1};  // 2t − 1 ± 0.1
  std::vector<double> f(5, -7), s(5, -7);
  std::vector<int32_t> states(5, 9);
  double a = 0, b = 0;
  ASSERT_EQ(KtLineFit(5, t.data(), y.data(), states.data(), f.data(), s.data(), a, b, 0.2), 1);
  EXPECT_NEAR(a, -1, 1e-12);
  EXPECT_NEAR(b, 2, 1e-12);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(states[i], 0);
    EXPECT_NEAR(f[i], 2 * t[i] - 1, 1e-12);
    EXPECT_DOUBLE_EQ(s[i], b);
  }

  // Beyond δ: 0, the line still given, nothing else written.
  std::vector<double> f2(5, -7), s2(5, -7);
  std::vector<int32_t> states2(5, 9);
  EXPECT_EQ(KtLineFit(5, t.data(), y.data(), states2.data(), f2.data(), s2.data(), a, b, 0.05), 0);
  EXPECT_NEAR(b, 2, 1e-12);
  EXPECT_EQ(f2, std::vector<double>(5, -7));
  EXPECT_EQ(s2, std::vector<double>(5, -7));
  EXPECT_EQ(states2, std::vector<int32_t>(5, 9));

  // One abscissa only: the flat line through the mean, never a division by zero.
  std::vector<double> same = {3, 3}, ys = {1, 2};
  ASSERT_EQ(KtLineFit(2, same.data(), ys.data(), states.data(), f.data(), s.data(), a, b, 1), 1);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(f[0], 1.5);
}

TEST(KtBandSpline, NormaliseStartsInsideTheBandAndDenormaliseUndoesIt) {
  std::vector<double> t = {1, 2, 3, 4}, y = {0, 4, -2, 1}, r(4), f(4), s(4, 0);
  std::vector<int32_t> states(4);
  double dn, half, mid;
  KtBandNormalize(4, y.data(), states.data(), r.data(), f.data(), dn, half, mid, t.data(), 0.5, 0, 0);
  EXPECT_EQ(mid, 1);
  EXPECT_EQ(half, 3);
  EXPECT_DOUBLE_EQ(dn, 0.5 / 3);
  const int32_t expectStates[] = {0, -1, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(states[i], expectStates[i]) << "knot " << i;
    EXPECT_LE(std::fabs(f[i] - r[i]), dn + 1e-15) << "knot " << i;
    if (states[i]) {
      EXPECT_DOUBLE_EQ(f[i], r[i] + states[i] * dn) << "knot " << i;
    }
  }
  KtBandDenormalize(4, r.data(), f.data(), s.data(), t.data(), mid, half, 0.5, 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(r[i], y[i] + 0.5 + 2 * t[i], 1e-12) << "knot " << i;
    EXPECT_DOUBLE_EQ(s[i], 2);
  }
}

TEST(KtBandSpline, WideBandEndsAfterOneSolveWithTheUnconstrainedSpline) {
  Series d(40, 1, 0.3, 7);
  const double lambda = 0.05;
  std::fill(d.f.begin(), d.f.end(), 0.0);
  for (int i = 0; i < d.n(); ++i) d.f[i] = d.y[i];
  double before = -1, after = -1;
  int steps = KtBandSplineFit(d.n(), d.t.data(), d.y.data(), d.f.data(), d.s.data(), d.states.data(), before,
                              after, 100, lambda);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(d.states, std::vector<int32_t>(d.n(), 0));
  // K x = λ y on the values, 0 on the slopes.
  Eigen::VectorXd rhs = Eigen::VectorXd::Zero(2 * d.n());
  for (int i = 0; i < d.n(); ++i) rhs[2 * i] = lambda * d.y[i];
  Eigen::VectorXd x = denseSystem(d.t, lambda).ldlt().solve(rhs);
  for (int i = 0; i < d.n(); ++i) {
    EXPECT_NEAR(d.f[i], x[2 * i], 1e-9) << "knot " << i;
    EXPECT_NEAR(d.s[i], x[2 * i + 1], 1e-9) << "knot " << i;
  }
  EXPECT_GT(before, after);
  EXPECT_EQ(checkReport(d.states, 2 * d.n()), "");
  KtBandSplineFree(d.n());
}

TEST(KtBandSpline, NarrowBandFitIsOptimalAndTheModifiedFactorChecks) {
  // Tight bands fix and release many knots: the rank-one updates must keep
  // the factor equal to the modified K, and the result must be the optimum.
  struct Row {
    double delta, lambda;
    unsigned seed;
  } rows[] = {{0.05, 1e-3, 1}, {0.1, 1e-2, 2}, {0.2, 1, 3}, {0.02, 1e-4, 4}};
  for (const Row& r : rows) {
    Series d(60, 1, 0.3, r.seed);
    std::vector<double> yn(d.n());
    double dn, half, mid;
    KtBandNormalize(d.n(), d.y.data(), d.states.data(), yn.data(), d.f.data(), dn, half, mid, d.t.data(), r.delta, 0,
                    0);
    double before, after;
    int steps = KtBandSplineFit(d.n(), d.t.data(), yn.data(), d.f.data(), d.s.data(), d.states.data(), before,
                                after, dn, r.lambda);
    SCOPED_TRACE("delta " + std::to_string(r.delta));
    EXPECT_GT(steps, 1);
    EXPECT_TRUE(isOptimal(d.t, yn, d.f, d.s, d.states, dn, r.lambda, 1e-8));
    EXPECT_EQ(checkReport(d.states, 2 * d.n()), "");
    EXPECT_LE(after, before + 1e-12);
  }
  KtBandSplineFree(0);
}

TEST(KtBandSpline, SmoothedNoisySineStaysInTheBandAndIsOptimal) {
  struct Row {
    int n, window, overlap;
    double delta;
  } rows[] = {{300, 500, 20, 0.5}, {300, 80, 10, 0.5}, {257, 50, 20, 0.3}, {40, 10, 30, 0.4}};
  for (const Row& r : rows) {
    SCOPED_TRACE("n " + std::to_string(r.n) + " window " + std::to_string(r.window));
    Series d(r.n, 5, 1, unsigned(r.n + r.window));
    KtBandSplineAlloc(r.n);
    int steps = KtBandSplineSmooth(r.n, d.t.data(), d.y.data(), d.states.data(), d.f.data(), d.s.data(), r.window,
                                   r.overlap, false, r.delta, 1e-3);
    EXPECT_GT(steps, 0);
    for (int i = 0; i < r.n; ++i) ASSERT_LE(std::fabs(d.f[i] - d.y[i]), r.delta + 1e-9) << "knot " << i;
    EXPECT_EQ(checkReport(d.states, 2 * r.n), "");
    // The optimum of the whole series, in the caller's units.
    EXPECT_TRUE(isOptimal(d.t, d.y, d.f, d.s, d.states, r.delta, 1e-3, 1e-7));
    KtBandSplineFree(r.n);
  }
}

TEST(KtBandSpline, DriverVerboseOutput) {
  // A line within δ: the count and "L ", slopes the line's.
  std::vector<double> t = {1, 2, 3, 4, 5}, y = {1, 3, 5, 7, 9}, f(5), s(5);
  std::vector<int32_t> states(5, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(KtBandSplineSmooth(5, t.data(), y.data(), states.data(), f.data(), s.data(), 100, 10, true, 0.1, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "5 L ");
  EXPECT_EQ(s, std::vector<double>(5, 2.0));
  EXPECT_EQ(states, std::vector<int32_t>(5, 0));

  // Three windows: count, windows, steps, final energy and "(start) ".
  Series d(90, 5, 1, 11);
  testing::internal::CaptureStdout();
  int steps = KtBandSplineSmooth(d.n(), d.t.data(), d.y.data(), d.states.data(), d.f.data(), d.s.data(), 30, 5,
                                 true, 0.5, 1e-3);
  std::string out = testing::internal::GetCapturedStdout();
  std::string head = "90 3 1 2 3 " + std::to_string(steps) + " ";
  EXPECT_EQ(out.substr(0, head.size()), head) << out;
  EXPECT_EQ(out.back(), ' ');
  EXPECT_NE(out.find('('), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), ") ");
  KtBandSplineFree(d.n());
}

TEST(KtBandSpline, CheckReportsADamagedFactor) {
  Series d(10, 1, 0.3, 5);
  for (int i = 0; i < d.n(); ++i) d.f[i] = d.y[i];
  double before, after;
  KtBandSplineFit(d.n(), d.t.data(), d.y.data(), d.f.data(), d.s.data(), d.states.data(), before, after, 10, 0.1);
  ASSERT_EQ(checkReport(d.states, 20), "");
  double** factor = const_cast<double**>(KtBandSplineFactorRows());
  factor[5][1] += 0.5;
  std::string report = checkReport(d.states, 20);
  EXPECT_NE(report.find("\nToo big "), std::string::npos) << report;
  EXPECT_NE(report.find(" 5 6\n"), std::string::npos) << report;

  testing::internal::CaptureStderr();
  KtBandSplineReport(1, 2, 1e-10);
  KtBandSplineReport(3, 4, -0.25);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nToo big -0.25 3 4\n");
  KtBandSplineFree(d.n());
}

}  // namespace ZTCL_TEST_FILE_ID
