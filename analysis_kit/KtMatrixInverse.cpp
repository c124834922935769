/*
 * Inverts dense matrices by Gauss-Jordan elimination on the pair (input, identity). Every row
 * exchange and row operation is applied to both, so when the input is reduced, the identity has
 * become the inverse. Partial pivoting and no pivoting share gaussJordan; full pivoting adds a
 * column permutation and reorders the finished rows at the end. Storage is one KtCheckedAlloc
 * block per row plus one block for the row array.
 */
#include "analysis_kit/KtMatrixInverse.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "analysis_kit/KtCheckedAlloc.h"

namespace {

double** identity(int n) {
  double** result = KtMatrixAlloc(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) result[i][j] = i == j ? 1.0 : 0.0;
  return result;
}

// Gauss-Jordan with the pivot of column i taken from row i, after an optional
// exchange with the row of the largest magnitude below it.
double** gaussJordan(double** a, int n, bool pivot) {
  double** result = identity(n);
  for (int i = 0; i < n; ++i) {
    if (pivot) {
      int r = i;
      double largest = std::fabs(a[i][i]);
      for (int k = i + 1; k < n; ++k) {
        if (std::fabs(a[k][i]) > largest) {
          largest = std::fabs(a[k][i]);
          r = k;
        }
      }
      if (r != i) {
        // Exchanging the row references in both matrices keeps the pair consistent without copying
        // any elements.
        std::swap(a[i], a[r]);
        std::swap(result[i], result[r]);
      }
    }
    double p = a[i][i];
    for (int j = 0; j < n; ++j) result[i][j] /= p;
    // Columns up to i are never read again, so only the part right of the pivot is scaled, and the
    // pivot keeps its old value.
    for (int j = i + 1; j < n; ++j) a[i][j] /= p;
    // Rows above the pivot are cleared as well as those below it, so no back substitution is
    // needed. Example: diag(2, 4) gives the rows (0.5, 0) and (0, 0.25).
    for (int k = 0; k < n; ++k) {
      if (k == i) continue;
      double f = a[k][i];
      for (int j = 0; j < n; ++j) result[k][j] -= f * result[i][j];
      for (int j = i + 1; j < n; ++j) a[k][j] -= f * a[i][j];
    }
  }
  return result;
}

}  // namespace

double** KtMatrixAlloc(int n) {
  // With n = 0, KtCheckedAlloc still returns a one-byte block.
  double** rows = static_cast<double**>(KtCheckedAlloc(sizeof(double*) * size_t(n)));
  for (int i = 0; i < n; ++i) rows[i] = static_cast<double*>(KtCheckedAlloc(sizeof(double) * size_t(n)));
  return rows;
}

void KtMatrixFree(double** rows, int n) {
  if (!rows) return;
  for (int i = 0; i < n; ++i) std::free(rows[i]);
  std::free(rows);
}

double** KtMatrixInverse(double** rows, int n) { return gaussJordan(rows, n, true); }

double** KtMatrixInverseNoPivot(double** rows, int n) { return gaussJordan(rows, n, false); }

double** KtMatrixInverseFullPivot(double** a, int n) {
  double** result = identity(n);
  // perm[c] is the column of the input that stands at place c.
  int* perm = static_cast<int*>(KtCheckedAlloc(sizeof(int) * size_t(n)));
  for (int c = 0; c < n; ++c) perm[c] = c;
  for (int i = 0; i < n; ++i) {
    int pr = i, pc = i;
    // Columns are searched through perm, so exchanging two columns costs only an exchange of two
    // indices.
    double largest = std::fabs(a[i][perm[i]]);
    for (int r = i; r < n; ++r) {
      for (int c = i; c < n; ++c) {
        if (std::fabs(a[r][perm[c]]) > largest) {
          largest = std::fabs(a[r][perm[c]]);
          pr = r;
          pc = c;
        }
      }
    }
    std::swap(a[i], a[pr]);
    std::swap(result[i], result[pr]);
    std::swap(perm[i], perm[pc]);
    double p = a[i][perm[i]];
    for (int j = 0; j < n; ++j) result[i][j] /= p;
    for (int k = i + 1; k < n; ++k) a[i][perm[k]] /= p;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double f = a[j][perm[i]];
      for (int k = 0; k < n; ++k) result[j][k] -= f * result[i][k];
      for (int k = i + 1; k < n; ++k) a[j][perm[k]] -= f * a[i][perm[k]];
    }
  }
  // The row computed at step k is row perm[k] of the inverse.
  double** ordered = static_cast<double**>(KtCheckedAlloc(sizeof(double*) * size_t(n)));
  for (int k = 0; k < n; ++k) ordered[perm[k]] = result[k];
  // Only the old row array is freed, because its rows now belong to ordered.
  std::free(result);
  std::free(perm);
  return ordered;
}
