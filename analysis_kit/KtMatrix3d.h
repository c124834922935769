#pragma once
// KtMatrix3d is the double-precision 3×3 matrix of the analysis: nine doubles,
// row-major, element (r, c) at index 3r + c. Points are row vectors and the
// matrix acts from the right (p' = p · M), so a product A · B applies A first
// and a rotation matrix here is the transpose of its column-vector form.
// It is a KtDMatrix3 (math/KtDMatrix.h) and shares its arithmetic, whose
// products go through a temporary, so an output may also be an input.
// Nothing here allocates, loops beyond nine elements or reports failure; a zero
// row in projectOnRows divides by zero.

#include <iosfwd>

#include "analysis_kit/KtVector3d.h"
#include "math/KtDMatrix.h"

class KtQuaterniond;

class KtMatrix3d : public KtDMatrix3 {
public:
  // Elements unset (the base makes them the identity).
  KtMatrix3d() = default;
  KtMatrix3d(const KtDMatrix3& m) : KtDMatrix3(m) {}  // NOLINT: a KtDMatrix3 is the same nine doubles
  // d on the diagonal, 0 elsewhere: KtMatrix3d(0.0) is the zero matrix, KtMatrix3d(1.0) the identity.
  explicit KtMatrix3d(double d) : KtDMatrix3(d) {}
  // diag(a, b, c).
  KtMatrix3d(double a, double b, double c);
  // The symmetric matrix with rows (a, b, c), (b, d, e), (c, e, f).
  KtMatrix3d(double a, double b, double c, double d, double e, double f);

  // The rotation of the quaternion (w, x, y, z), not normalised first; it
  // rotates row vectors.
  static KtMatrix3d fromQuaternion(double w, double x, double y, double z);
  static KtMatrix3d fromQuaternion(const KtQuaterniond& q);
  // The right-handed rotation of row vectors by angle about axis 0 (X), 1 (Y)
  // or 2 (Z); any other axis gives the identity.
  static KtMatrix3d axisRotation(int axis, double angle);
  // The orthonormal right-handed frame whose rows are x along a, y towards b
  // and z = x × y; zero or parallel inputs fall back on an auxiliary axis, and
  // two zero vectors give the identity.
  static KtMatrix3d frameOfTwoVectors(const KtVector3d& a, const KtVector3d& b);

  void zero();
  void setIdentity();
  // M = N · M.
  void preMultiply(const KtMatrix3d& n);
  // M = M · N; N may be M itself.
  void postMultiply(const KtMatrix3d& n);

  // Requires: 0 <= i, j <= 2.
  KtVector3d row(int i) const { return KtVector3d(m[3 * i], m[3 * i + 1], m[3 * i + 2]); }
  KtVector3d column(int j) const { return KtVector3d(m[j], m[j + 3], m[j + 6]); }

  // out = v · M; out may be v.
  static void transformRow(KtVector3d& out, const KtMatrix3d& mat, const KtVector3d& v);
  static void transformRowTo(const KtMatrix3d& mat, const KtVector3d& v, KtVector3d& out) {
    transformRow(out, mat, v);
  }
  // out = M · v with v taken as a column, that is v · Mᵀ; out may be v.
  static void transformColumn(KtVector3d& out, const KtMatrix3d& mat, const KtVector3d& v);
  // out_i = (r_i · v) / |r_i|² for the rows r_i of M: v · Mᵀ for a rotation,
  // the inverse of v · M for rows that are orthogonal but may carry a scale.
  static void projectOnRows(KtVector3d& out, const KtMatrix3d& mat, const KtVector3d& v);

  // Each column c becomes v × c: M = [v]× · M.
  void crossColumns(const KtVector3d& v);
  // Each row r becomes v × r.
  void crossRows(const KtVector3d& v);
  // M = A · M · Aᵀ.
  void conjugate(const KtMatrix3d& a);
  // Moves the point-mass part of an inertia tensor from p1 to p2:
  // M = M − mass P(p1) + mass P(p2) with P(p) = |p|² I − pᵀp. Reads only the
  // diagonal and (0,1), (1,2), (2,0), and leaves M exactly symmetric.
  void shiftInertia(const KtVector3d& p1, const KtVector3d& p2, const double& mass);
};

// Row 0, end of line, row 1, end of line, row 2; the elements of a row separated
// by two spaces, no end of line after the last row. Ends of line flush.
std::ostream& KtPrintMatrix3d(const KtMatrix3d& m, std::ostream& out);
