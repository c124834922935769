#pragma once
// KtCoordSystem is the 4×4 single-precision transform of the system: sixteen
// floats in row-major order (element (r, c) at index 4r + c), which is also
// OpenGL's memory order. Rows 0-2 are the X, Y and Z axes in the parent frame,
// row 3 the origin, column 3 is (0, 0, 0, 1) for an affine transform. Points are
// row vectors: the parent position of local p is (p, 1) · M, and A · B applies A
// first. Outputs may be the same object as inputs. No inverse tests for a zero
// determinant: a singular matrix gives non-finite values, never an error.

#include <iosfwd>

#include "math/KtPoint.h"
#include "math/KtRotMatrix.h"

class KtCoordSystem {
public:
  // The identity.
  constexpr KtCoordSystem() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  // d on the diagonal, 0 elsewhere.
  constexpr explicit KtCoordSystem(float d) : m{d, 0, 0, 0, 0, d, 0, 0, 0, 0, d, 0, 0, 0, 0, d} {}
  // Rows 0-2 from r, row 3 = o, column 3 (0, 0, 0, 1).
  KtCoordSystem(const KtRotMatrix& r, const KtPoint& o);
  constexpr KtCoordSystem(const KtCoordSystem&) = default;
  KtCoordSystem& operator=(const KtCoordSystem&) = default;

  float& operator()(int r, int c) { return m[4 * r + c]; }
  float operator()(int r, int c) const { return m[4 * r + c]; }

  // Sets the four diagonal elements, keeps the others.
  void setDiagonal(float d);
  // out = A · B, full 4×4 product.
  static void multiply(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b);
  // Affine product M = M · N on the 3×3 parts and the origins; column 3 of M is kept.
  KtCoordSystem& operator*=(const KtCoordSystem& n);
  static void plusScalar(KtCoordSystem& out, const KtCoordSystem& m, float s);
  static void add(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b);
  static void subtract(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b);
  // Every element times s.
  KtCoordSystem& scale(float s);
  static void transposed(KtCoordSystem& out, const KtCoordSystem& m);
  void transpose();
  // out = v · M and out = M · vᵀ for four floats.
  static void transformVector4(float out[4], const float v[4], const KtCoordSystem& m);
  static void transformColumn4(float out[4], const KtCoordSystem& m, const float v[4]);
  // out = ((x, y, z, 1) · M) / w; w = 0 is not guarded.
  static void transformPoint(KtPoint& out, const KtPoint& p, const KtCoordSystem& m);

  // The upper-left 3×3 block to or from a KtRotMatrix; row 3 and column 3 untouched.
  void getRotation(KtRotMatrix& out) const;
  static void getRotation(const KtCoordSystem& m, KtRotMatrix& out);
  static void getRotation(KtRotMatrix& out, const KtCoordSystem& m);
  void setRotation(const KtRotMatrix& r);
  static void setRotation(KtCoordSystem& m, const KtRotMatrix& r);
  static void setRotation(const KtRotMatrix& r, KtCoordSystem& m);
  // Row 3, columns 0-2.
  void getOrigin(KtPoint& out) const;
  static void getOrigin(const KtCoordSystem& m, KtPoint& out);
  static void getOrigin(KtPoint& out, const KtCoordSystem& m);
  void setOrigin(const KtPoint& o);
  static void setOrigin(KtCoordSystem& m, const KtPoint& o);
  static void setOrigin(const KtPoint& o, KtCoordSystem& m);
  KtPoint origin() const;

  // Exact comparison of the sixteen floats; a NaN is never equal.
  bool operator==(const KtCoordSystem& n) const;
  bool operator!=(const KtCoordSystem& n) const { return !(*this == n); }
  // Every element within 0.0001.
  bool isNear(const KtCoordSystem& n) const;
  bool isValid() const;
  // Valid, and column 3 exactly (0, 0, 0, 1).
  bool isAffine() const;
  // Column 3 exactly (0, 0, 0, 1) and every axis row of length within 0.0001 of 1.
  bool isRigid() const;

  // M = T(t) · M.
  void translate(float x, float y, float z);
  void translate(const KtPoint& t);
  // M = M · T along one axis or by t.
  void postTranslateX(float s);
  void postTranslateY(float s);
  void postTranslateZ(float s);
  void postTranslate(const KtPoint& t);
  // Rows 0, 1, 2 (all four columns) times sx, sy, sz.
  void scaleAxes(float sx, float sy, float sz);
  void scaleAxes(const KtPoint& s);
  // Columns 0, 1, 2 (all four rows) times sx, sy, sz.
  void scaleColumns(float sx, float sy, float sz);
  void scaleColumns(const KtPoint& s);
  // M = T(−p) · M · T(p): M acts about p instead of the origin.
  void aboutPivot(const KtPoint& p);
  // M = R_axis(a) · M on the rotation part; the origin is untouched.
  void rotateX(float a);
  void rotateY(float a);
  void rotateZ(float a);
  // M = M · R_axis(a) in all four rows (the origin turns too).
  void postRotateX(float a);
  void postRotateY(float a);
  void postRotateZ(float a);
  // Rows 0-2 = R(u, a) · rows 0-2; u is not normalised.
  void rotateAxis(const KtPoint& u, float a);
  // Every row, columns 0-2, = row · R(u, a); u is not normalised.
  void postRotateAxis(const KtPoint& u, float a);
  // Rotation part = R · rotation part.
  void preRotate(const KtRotMatrix& r);
  // Columns 0-2 of every row = row · R.
  void postRotate(const KtRotMatrix& r);
  // The rotation part orthonormalised as KtRotMatrix::orthonormalize does.
  void orthonormalize();

  // General inverse in closed form.
  static void inverse(KtCoordSystem& out, const KtCoordSystem& m);
  // In place, cofactors over the determinant.
  void invert();
  // In place, the transposed cofactor matrix, not divided.
  void adjugate();
  // Inverse of orthonormal axes with an origin.
  static void rigidInverse(KtCoordSystem& out, const KtCoordSystem& m);
  void rigidInverse();
  // Inverse of mutually orthogonal axes of any non-zero length with an origin.
  static void scaledInverse(KtCoordSystem& out, const KtCoordSystem& m);
  void scaledInverse();
  // Inverse through the inverse of the 3×3 part; column 3 set to (0, 0, 0, 1).
  static void affineInverse(KtCoordSystem& out, const KtCoordSystem& m);
  float determinant() const;
  // (−1)^(i+j) times the determinant without row i and column j; NaN for an
  // index outside 0-3.
  float cofactor(int i, int j) const;

  // The Euler angles of the rotation part by axis (see KtEuler.h); false, out
  // untouched, for an order with an axis code outside 1-3.
  bool eulerAngles(float out[3], const int order[3]) const;

  static const KtCoordSystem identity;

  float m[16];
};

// Copies four floats.
void KtCopyVector4(float out[4], const float v[4]);

// Writes "[\n", the four rows separated by "\n ", then "\n]"; a row is "[" and
// each element in width 14 plus "  ", then "]". Flushes after each row and at the end.
std::ostream& KtPrintCoordSystem(std::ostream& out, const KtCoordSystem& m);
// Writes "[\n", each row as "  [ " and each element plus " " and "]\n", then "\n]".
std::ostream& KtPrintCoordSystemRows(std::ostream& out, const KtCoordSystem& m);

// Sixteen-float helpers on the same layout for the drawing code.
void KtMatrix4Multiply(float out[16], const float a[16], const float b[16]);
void KtMatrix4Copy(float out[16], const float m[16]);
void KtMatrix4PostMultiply(float m[16], const float n[16]);
// m = R_Z(a) extended by (0, 0, 0, 1).
void KtMatrix4RotationZ(float m[16], float a);

// Copies the n indices of `in` into `out`, leaving out position `pos`; returns
// n − 1. Never writes more than n − 1 indices (a `pos` outside the list drops the last).
int KtRemoveIndex(int* out, const int* in, int n, int pos);

// Determinant of the submatrix of a row-major matrix with `stride` columns given
// by n row indices and n column indices, by recursive cofactor expansion.
// Requires: 1 <= n <= 8.
template <class T>
T KtSubDeterminant(const T* m, int stride, const int* rows, const int* cols, int n) {
  if (n == 1) return m[stride * rows[0] + cols[0]];
  int subRows[8];
  int subCols[8];
  KtRemoveIndex(subRows, rows, n, 0);
  T sum = 0;
  for (int j = 0; j < n; ++j) {
    KtRemoveIndex(subCols, cols, n, j);
    T minor = KtSubDeterminant(m, stride, subRows, subCols, n - 1);
    sum += m[stride * rows[0] + cols[j]] * ((j % 2) ? -minor : minor);
  }
  return sum;
}
