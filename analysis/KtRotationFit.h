#pragma once
// A polynomial rotation model fitted to measured rotations. A model of order
// n has 3(n + 1) coefficients c, three per power k: the angle coefficient
// c[3k], and the polar angle c[3k+1] and azimuth c[3k+2] of the axis
// d_k = (sin α cos β, sin α sin β, cos α). R(t) = R_n(t) · ... · R_0(t) with
// R_k(t) the rotation by the vector d_k c[3k] t^k. The caller gives the
// workspace; nothing allocates except the report, and nothing reports failure.

#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtVector3d.h"

// The mean over the m samples of |ε_i|², ε_i the rotation vector of
// R(t_i) · M_iᵀ; not a number for m = 0. workspace holds n + 1 vectors.
double KtRotationFitError(int n, int m, const double* times, const KtMatrix3d* matrices, const double* c,
                          KtVector3d* workspace);

// The same value; g (3(n + 1) doubles) gets Σ_i ε_i · ∂ε_i/∂c, neither doubled
// nor divided by m. workspace holds 6(n + 1) vectors.
double KtRotationFitGradient(int n, int m, const double* times, const KtMatrix3d* matrices, const double* c,
                             double* g, KtVector3d* workspace);

// Evaluates the gradient with arrays of its own and writes " 0. ", the square
// root of the error, two blanks and the root mean square of the gradient, and
// an end of line to standard output; returns the error.
double KtRotationFitReport(int n, int m, const double* times, const KtMatrix3d* matrices, const double* c);
