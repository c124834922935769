#pragma once
// KtDMatrix3 and KtDMatrix4 are the double-precision twins of KtRotMatrix and
// KtCoordSystem: nine and sixteen doubles, row-major, with the same row-vector
// convention (p' = p · M, A · B applies A first) and nothing else. Operations
// carry the names of their single-precision twins; products and transposes go
// through a temporary, so an output may be an input. No inverse tests for a
// zero determinant: a singular matrix gives non-finite values, never an error.

#include <iosfwd>

#include "math/KtPoint.h"

class KtDMatrix3 {
public:
  // The identity.
  constexpr KtDMatrix3() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
  // d on the diagonal, 0 elsewhere.
  constexpr explicit KtDMatrix3(double d) : m{d, 0, 0, 0, d, 0, 0, 0, d} {}
  constexpr KtDMatrix3(const KtDMatrix3&) = default;
  KtDMatrix3& operator=(const KtDMatrix3&) = default;
  KtDMatrix3& operator=(double d);

  double& operator()(int r, int c) { return m[3 * r + c]; }
  double operator()(int r, int c) const { return m[3 * r + c]; }

  void setDiagonal(double d);
  static void multiply(KtDMatrix3& out, const KtDMatrix3& a, const KtDMatrix3& b);
  static void scaled(KtDMatrix3& out, const KtDMatrix3& m, double s);
  KtDMatrix3& operator*=(double s);
  static void plusScalar(KtDMatrix3& out, const KtDMatrix3& m, double s);
  static void minusScalar(KtDMatrix3& out, const KtDMatrix3& m, double s);
  static void add(KtDMatrix3& out, const KtDMatrix3& a, const KtDMatrix3& b);
  static void subtract(KtDMatrix3& out, const KtDMatrix3& a, const KtDMatrix3& b);
  KtDMatrix3& operator+=(const KtDMatrix3& n);
  static void transposed(KtDMatrix3& out, const KtDMatrix3& m);
  KtDMatrix3& transpose();
  // Exact comparison; a NaN is never equal.
  bool operator==(const KtDMatrix3& n) const;
  bool operator!=(const KtDMatrix3& n) const { return !(*this == n); }
  bool isValid() const;
  // out = p · M, computed in double and rounded to float.
  static void transformPoint(KtPoint& out, const KtPoint& p, const KtDMatrix3& m);
  // out = M · pᵀ, computed in double and rounded to float.
  static void transformColumn(KtPoint& out, const KtDMatrix3& m, const KtPoint& p);

  static const KtDMatrix3 identity;

  double m[9];
};

class KtDMatrix4 {
public:
  // The identity.
  constexpr KtDMatrix4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  constexpr KtDMatrix4(const KtDMatrix4&) = default;
  KtDMatrix4& operator=(const KtDMatrix4&) = default;
  // d on the diagonal, 0 elsewhere.
  KtDMatrix4& operator=(double d);

  double& operator()(int r, int c) { return m[4 * r + c]; }
  double operator()(int r, int c) const { return m[4 * r + c]; }

  void setDiagonal(double d);
  static void multiply(KtDMatrix4& out, const KtDMatrix4& a, const KtDMatrix4& b);
  KtDMatrix4& operator*=(double s);
  static void plusScalar(KtDMatrix4& out, const KtDMatrix4& m, double s);
  static void add(KtDMatrix4& out, const KtDMatrix4& a, const KtDMatrix4& b);
  static void subtract(KtDMatrix4& out, const KtDMatrix4& a, const KtDMatrix4& b);
  static void transposed(KtDMatrix4& out, const KtDMatrix4& m);
  KtDMatrix4& transpose();
  bool operator==(const KtDMatrix4& n) const;
  bool operator!=(const KtDMatrix4& n) const { return !(*this == n); }
  bool isValid() const;

  // out = v · M and out = M · vᵀ for four doubles.
  static void transformVector4(double out[4], const double v[4], const KtDMatrix4& m);
  static void transformColumn4(double out[4], const KtDMatrix4& m, const double v[4]);
  // ((x, y, z, 1) · M) / w in double, rounded to float; w = 0 is not guarded.
  static void transformPoint(KtPoint& out, const KtPoint& p, const KtDMatrix4& m);
  // (M · (x, y, z, 1)ᵀ) / w in double, rounded to float.
  static void transformPointColumn(KtPoint& out, const KtDMatrix4& m, const KtPoint& p);

  // The upper-left 3×3 block to or from a KtDMatrix3.
  static void getRotation(const KtDMatrix4& m, KtDMatrix3& out);
  static void getRotation(KtDMatrix3& out, const KtDMatrix4& m);
  static void setRotation(KtDMatrix4& m, const KtDMatrix3& r);
  static void setRotation(const KtDMatrix3& r, KtDMatrix4& m);

  double determinant() const;
  // (−1)^(i+j) times the determinant without row i and column j; NaN for an
  // index outside 0-3.
  double cofactor(int i, int j) const;
  static void inverse(KtDMatrix4& out, const KtDMatrix4& m);
  // In place, the same inverse.
  void invert();
  // In place, the transposed cofactor matrix, not divided.
  void adjugate();

  static const KtDMatrix4 identity;

  double m[16];
};

void KtCopyDVector4(double out[4], const double v[4]);

// Writes "[\n", the rows separated by "\n ", then "\n]"; a row is "[" and each
// element in width 14 plus "  ", then "]". Flushes after each row and at the end.
std::ostream& KtPrintDMatrix3(const KtDMatrix3& m, std::ostream& out);
std::ostream& KtPrintDMatrix4(const KtDMatrix4& m, std::ostream& out);
