#pragma once
// Inversion of an n x n matrix by Gauss-Jordan elimination, with partial
// pivoting, without pivoting, or with full pivoting. A matrix is an array of n
// row references, each to n doubles. The inversions destroy their input: the
// elements right of each pivot are overwritten, and the pivoting forms
// exchange the caller's row references. The result is a new matrix of the same
// shape from KtCheckedAlloc; release it with KtMatrixFree. No singularity test
// is made: a zero pivot divides by zero and fills the result with
// non-finite values.

// Partial pivoting: the largest magnitude at or below the diagonal, the
// first of equal ones. Requires: n >= 1.
double** KtMatrixInverse(double** rows, int n);
// The diagonal element is the pivot; no row exchange. Requires: n >= 1.
double** KtMatrixInverseNoPivot(double** rows, int n);
// Full pivoting over the remaining rows and columns. Requires: n >= 1.
double** KtMatrixInverseFullPivot(double** rows, int n);

// A new n x n matrix (n row references, each to n doubles), elements unset.
double** KtMatrixAlloc(int n);
// Frees each of the n rows, then the array; null is ignored.
void KtMatrixFree(double** rows, int n);
