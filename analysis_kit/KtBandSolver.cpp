#include "analysis_kit/KtBandSolver.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Pivots of this magnitude or less count as zero.
const double kZeroPivot = 1e-12;
// The self-check reports differences above this.
const double kCheckTolerance = 1e-10;

// Σ D_k l(i, k) l(j, k) over k from max(0, j − b + 1) to i − 1, for j >= i.
// l(r, k) lives in F[k][r − k].
double bandSum(int b, const double* const* F, int i, int j) {
  double s = 0;
  for (int k = std::max(0, j - b + 1); k < i; ++k) s += F[k][0] * F[k][i - k] * F[k][j - k];
  return s;
}

}  // namespace

void KtBandSolver(int n, int b, const double* const* A, double* const* F) {
  for (int i = 0; i < n; ++i) {
    double d = A[i][0] - bandSum(b, F, i, i);
    int end = std::min(i + b, n);
    if (std::fabs(d) > kZeroPivot) {
      F[i][0] = d;
      for (int j = i + 1; j < end; ++j) F[i][j - i] = (A[i][j - i] - bandSum(b, F, i, j)) / d;
    } else {
      for (int k = 0; k < b; ++k) F[i][k] = 0;
    }
  }
}

void KtBandSolverCheck(int n, int b, const double* const* A, const double* const* F) {
  for (int i = 0; i < n; ++i) {
    double s = F[i][0] + bandSum(b, F, i, i);
    if (std::fabs(s - A[i][0]) > kCheckTolerance) std::cerr << "Diagonal evaluation error, row " << i << std::endl;
    int end = std::min(i + b, n);
    for (int j = i + 1; j < end; ++j) {
      s = F[i][0] * F[i][j - i] + bandSum(b, F, i, j);
      if (std::fabs(s - A[i][j - i]) > kCheckTolerance)
        std::cerr << "Off diagonal evaluation error, row " << i << ", column " << j << std::endl;
    }
  }
}
