#pragma once
// The LDLᵀ factorization of a symmetric banded matrix, and its self-check.
// Band storage: a matrix of n rows with bandwidth b (b counts the diagonal) is
// an array of n row references, row i holding b doubles, element k of row i
// being A(i, i + k); elements beyond the last column are never read. The
// factor has the same shape: element 0 of row i is the pivot D_i, element
// k >= 1 the multiplier l(i + k, i), so that A = L D Lᵀ with L unit lower
// triangular. A pivot of magnitude 1e-12 or less is stored as exactly 0 with
// every multiplier of its row 0, and the factorization goes on; nothing is
// reported and nothing allocated. Work is proportional to n b².

#include <iosfwd>

// Factorizes A into the caller's rows F; A is only read.
// Requires: n >= 0, b >= 1, A and F hold n distinct rows of b doubles.
void KtBandSolver(int n, int b, const double* const* A, double* const* F);

// Rebuilds every band element of A from F and writes one line to standard
// error for each that differs by more than 1e-10:
// "Diagonal evaluation error, row <i>" or
// "Off diagonal evaluation error, row <i>, column <j>". Changes nothing.
void KtBandSolverCheck(int n, int b, const double* const* A, const double* const* F);
