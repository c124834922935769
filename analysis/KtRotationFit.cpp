/*
 * Evaluates the polynomial rotation model against m measured rotations. axisOf turns each power's
 * two angle coefficients into a unit axis, and sampleResidual multiplies the factors onto Mᵀ and
 * returns the rotation vector of the product. The error passes plain axes with stride 1. The
 * gradient packs six vectors per power with stride 6: the axis and its two angle derivatives,
 * fixed for the call, and three sensitivity vectors that the visitor rewrites for every sample
 * before its residual is known. The report allocates those arrays itself and prints.
 */
#include "analysis/KtRotationFit.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "analysis_kit/KtRotation.h"

namespace {

KtVector3d axisOf(const double* c, int k) {
  // α = 0 gives the axis (0, 0, 1) whatever β is.
  double alpha = c[3 * k + 1], beta = c[3 * k + 2];
  return KtVector3d(std::sin(alpha) * std::cos(beta), std::sin(alpha) * std::sin(beta), std::cos(alpha));
}

// v · P.
KtVector3d rowTimes(const KtVector3d& v, const KtMatrix3d& p) {
  KtVector3d out;
  KtMatrix3d::transformRow(out, p, v);
  return out;
}

// The residual rotation vector of one sample: P := Mᵀ, then for k = 0 .. n
// P := Rot(d_k c[3k] t^k) · P, with d_k = axes[stride · k]. visit(k, t^k, P)
// runs before factor k is applied.
template <typename Visit>
KtVector3d sampleResidual(int n, double time, const KtMatrix3d& m, const double* c, const KtVector3d* axes,
                          int stride, Visit visit) {
  KtMatrix3d p;
  KtMatrix3d::transposed(p, m);
  // power runs through t^0, t^1, ..., so factor 0 does not depend on time.
  double power = 1;
  for (int k = 0; k <= n; ++k) {
    visit(k, power, p);
    KtMatrix3d factor;
    KtRotationMatrixFromVector(factor, axes[stride * k] * (c[3 * k] * power));
    p.preMultiply(factor);
    power *= time;
  }
  KtVector3d e;
  KtRotationVectorFromMatrix(e, p);
  return e;
}

}  // namespace

double KtRotationFitError(int n, int m, const double* times, const KtMatrix3d* matrices, const double* c,
                          KtVector3d* workspace) {
  for (int k = 0; k <= n; ++k) workspace[k] = axisOf(c, k);
  double sum = 0;
  for (int i = 0; i < m; ++i) {
    KtVector3d e = sampleResidual(n, times[i], matrices[i], c, workspace, 1, [](int, double, const KtMatrix3d&) {});
    sum += KtVector3d::dot(e, e);
  }
  return sum / m;
}

double KtRotationFitGradient(int n, int m, const double* times, const KtMatrix3d* matrices, const double* c,
                             double* g, KtVector3d* w) {
  // The sums run over all samples, so g is cleared once here.
  for (int k = 0; k < 3 * (n + 1); ++k) g[k] = 0;
  for (int k = 0; k <= n; ++k) {
    double alpha = c[3 * k + 1], beta = c[3 * k + 2];
    w[6 * k] = axisOf(c, k);
    w[6 * k + 1] = KtVector3d(std::cos(alpha) * std::cos(beta), std::cos(alpha) * std::sin(beta), -std::sin(alpha));
    // This is ∂d/∂β divided by sin α; the visitor multiplies by sin c[3k+1] again.
    w[6 * k + 2] = KtVector3d(-std::sin(beta), std::cos(beta), 0);
  }
  double sum = 0;
  for (int i = 0; i < m; ++i) {
    KtVector3d e = sampleResidual(n, times[i], matrices[i], c, w, 6, [&](int k, double power, const KtMatrix3d& p) {
      // θ is the angle of factor k at this sample, and cs holds 1 − cos θ.
      double theta = power * c[3 * k], sn = std::sin(theta), cs = 1 - std::cos(theta);
      w[6 * k + 3] = rowTimes(w[6 * k] * power, p);
      w[6 * k + 4] = rowTimes(w[6 * k + 1] * sn + w[6 * k + 2] * cs, p);
      w[6 * k + 5] = rowTimes((w[6 * k + 2] * sn - w[6 * k + 1] * cs) * std::sin(c[3 * k + 1]), p);
    });
    sum += KtVector3d::dot(e, e);
    // The three vectors of each power were built from this sample's P, so they are used here
    // before the next sample rewrites them.
    for (int k = 0; k <= n; ++k) {
      g[3 * k] += KtVector3d::dot(e, w[6 * k + 3]);
      g[3 * k + 1] += KtVector3d::dot(e, w[6 * k + 4]);
      g[3 * k + 2] += KtVector3d::dot(e, w[6 * k + 5]);
    }
  }
  return sum / m;
}

double KtRotationFitReport(int n, int m, const double* times, const KtMatrix3d* matrices, const double* c) {
  std::vector<double> g(3 * size_t(n + 1));
  std::vector<KtVector3d> w(6 * size_t(n + 1));
  double f = KtRotationFitGradient(n, m, times, matrices, c, g.data(), w.data());
  std::cout << " 0. " << std::sqrt(f) << "  " << KtRms(3 * (n + 1), g.data()).rms << std::endl;
  return f;
}
