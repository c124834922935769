#pragma once
// KtRotMatrix is the 3×3 single-precision matrix of the geometry library: nine
// floats in row-major order (element (r, c) at index 3r + c) and nothing else.
// Points are row vectors, p' = p · M, so row r is the image of axis r and A · B
// applies A first. Outputs may be the same object as inputs everywhere: every
// operation reads all inputs before it writes. Nothing here checks for singular
// matrices; they give non-finite values, never an error.

#include <iosfwd>

#include "math/KtPoint.h"

class KtRotMatrix {
public:
  // The identity.
  constexpr KtRotMatrix() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
  // d on the diagonal, 0 elsewhere.
  constexpr explicit KtRotMatrix(float d) : m{d, 0, 0, 0, d, 0, 0, 0, d} {}
  constexpr KtRotMatrix(const KtRotMatrix&) = default;
  KtRotMatrix& operator=(const KtRotMatrix&) = default;
  // d on the diagonal, 0 elsewhere.
  KtRotMatrix& operator=(float d);

  float& operator()(int r, int c) { return m[3 * r + c]; }
  float operator()(int r, int c) const { return m[3 * r + c]; }

  // Sets the three diagonal elements, keeps the others.
  void setDiagonal(float d);

  static void multiply(KtRotMatrix& out, const KtRotMatrix& a, const KtRotMatrix& b);
  static void scaled(KtRotMatrix& out, const KtRotMatrix& m, float s);
  KtRotMatrix& operator*=(float s);
  static void plusScalar(KtRotMatrix& out, const KtRotMatrix& m, float s);
  static void minusScalar(KtRotMatrix& out, const KtRotMatrix& m, float s);
  static void add(KtRotMatrix& out, const KtRotMatrix& a, const KtRotMatrix& b);
  static void subtract(KtRotMatrix& out, const KtRotMatrix& a, const KtRotMatrix& b);
  KtRotMatrix& operator+=(const KtRotMatrix& n);
  static void transposed(KtRotMatrix& out, const KtRotMatrix& m);
  KtRotMatrix& transpose();
  // out = p · M.
  static void transformPoint(KtPoint& out, const KtPoint& p, const KtRotMatrix& m);
  // out = M · pᵀ.
  static void transformColumn(KtPoint& out, const KtRotMatrix& m, const KtPoint& p);
  float determinant() const;
  // out = adj(M) / det(M); no zero test.
  static void inverse(KtRotMatrix& out, const KtRotMatrix& m);

  // Exact comparison of the nine floats; a NaN is never equal.
  bool operator==(const KtRotMatrix& n) const;
  bool operator!=(const KtRotMatrix& n) const { return !(*this == n); }
  // Every element within 0.0001.
  bool isNear(const KtRotMatrix& n) const;
  // No element is NaN.
  bool isValid() const;

  // M = R_axis(a) · M: the rotation is applied before M.
  void rotateX(float a);
  void rotateY(float a);
  void rotateZ(float a);
  // M = M · R_axis(a): the rotation is applied after M.
  void postRotateX(float a);
  void postRotateY(float a);
  void postRotateZ(float a);
  // Replaces M by M (MᵀM)^(−1/2), approximated by a nine-term series.
  void orthonormalize();
  // Two passes of row and column normalisation averaged with the cofactor matrix; returns 2.
  int orthonormalizeIterative();
  // The normalised rows are mutually perpendicular within 0.0001 (a zero row fails).
  bool isOrthogonal() const;

  // The Euler angles of M by axis for the order (see KtEuler.h); false, out
  // untouched, for an order with an axis code outside 1-3.
  bool eulerAngles(float out[3], const int order[3]) const;
  // Replaces M by its rotation about one axis (0 X, 1 Y, 2 Z); any other axis
  // leaves M unchanged and returns false.
  bool keepAxisRotation(int axis);

  static const KtRotMatrix identity;

  float m[9];
};

// out = R(u, a), the rotation by a about u in the row convention; u is not normalised.
void KtRotationAboutAxis(KtRotMatrix& out, const KtPoint& u, float a);

// Writes "[\n", the rows as "[" and each element in width 14 plus "  " and "]",
// separated by "\n ", then "\n]"; flushes after each row and at the end.
std::ostream& KtPrintRotMatrix(std::ostream& out, const KtRotMatrix& m);
// Writes "[\n", each row as "  [ " and each element plus " " and "]\n", then "\n]".
std::ostream& KtPrintRotMatrixRows(std::ostream& out, const KtRotMatrix& m);
