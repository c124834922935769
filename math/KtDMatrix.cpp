/*
 * Implements double-precision 3×3 and 4×4 row-major matrices. Product, transpose, exact
 * comparison, NaN check and printing come from shared templates parameterised by the size N.
 * Results are built in temporaries before copying out, so outputs may alias inputs. The 4×4
 * determinant, cofactors and inverse reuse KtSubDeterminant and KtRemoveIndex from the float
 * transform, and point transforms compute in double and round back to float.
 */
#include "math/KtDMatrix.h"

#include <cmath>
#include <iomanip>
#include <ostream>

#include "math/KtCoordSystem.h"

const KtDMatrix3 KtDMatrix3::identity;
const KtDMatrix4 KtDMatrix4::identity;

namespace {

template <int N>
void multiplyN(double* out, const double* a, const double* b) {
  // The temporary lets out be a or b.
  double t[N * N];
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) {
      double sum = 0;
      for (int k = 0; k < N; ++k) sum += a[N * r + k] * b[N * k + c];
      t[N * r + c] = sum;
    }
  for (int i = 0; i < N * N; ++i) out[i] = t[i];
}

template <int N>
void transposeN(double* out, const double* m) {
  double t[N * N];
  // Writing into t rather than out lets transpose pass the same array twice.
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) t[N * c + r] = m[N * r + c];
  for (int i = 0; i < N * N; ++i) out[i] = t[i];
}

template <int N>
bool equalN(const double* a, const double* b) {
  for (int i = 0; i < N * N; ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

template <int N>
bool validN(const double* m) {
  for (int i = 0; i < N * N; ++i)
    if (std::isnan(m[i])) return false;
  return true;
}

template <int N>
std::ostream& printN(std::ostream& out, const double* m) {
  out << "[\n";
  for (int r = 0; r < N; ++r) {
    if (r > 0) out << "\n ";
    out << "[";
    for (int c = 0; c < N; ++c) out << std::setw(14) << m[N * r + c] << "  ";
    out << "]" << std::flush;
  }
  return out << "\n]" << std::flush;
}

// Row and column list 0-3, used whole for the determinant and with one index dropped for
// cofactors.
const int kEveryIndex[4] = {0, 1, 2, 3};

}  // namespace

KtDMatrix3& KtDMatrix3::operator=(double d) {
  *this = KtDMatrix3(d);
  return *this;
}

// Indices 0, 4 and 8 are the 3×3 diagonal; all other elements are kept.
void KtDMatrix3::setDiagonal(double d) { m[0] = m[4] = m[8] = d; }

void KtDMatrix3::multiply(KtDMatrix3& out, const KtDMatrix3& a, const KtDMatrix3& b) {
  multiplyN<3>(out.m, a.m, b.m);
}

void KtDMatrix3::scaled(KtDMatrix3& out, const KtDMatrix3& mat, double s) {
  for (int i = 0; i < 9; ++i) out.m[i] = mat.m[i] * s;
}

KtDMatrix3& KtDMatrix3::operator*=(double s) {
  for (double& v : m) v *= s;
  return *this;
}

void KtDMatrix3::plusScalar(KtDMatrix3& out, const KtDMatrix3& mat, double s) {
  for (int i = 0; i < 9; ++i) out.m[i] = mat.m[i] + s;
}

void KtDMatrix3::minusScalar(KtDMatrix3& out, const KtDMatrix3& mat, double s) {
  for (int i = 0; i < 9; ++i) out.m[i] = mat.m[i] - s;
}

void KtDMatrix3::add(KtDMatrix3& out, const KtDMatrix3& a, const KtDMatrix3& b) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] + b.m[i];
}

void KtDMatrix3::subtract(KtDMatrix3& out, const KtDMatrix3& a, const KtDMatrix3& b) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] - b.m[i];
}

KtDMatrix3& KtDMatrix3::operator+=(const KtDMatrix3& n) {
  add(*this, *this, n);
  return *this;
}

void KtDMatrix3::transposed(KtDMatrix3& out, const KtDMatrix3& mat) { transposeN<3>(out.m, mat.m); }

KtDMatrix3& KtDMatrix3::transpose() {
  transposeN<3>(m, m);
  return *this;
}

bool KtDMatrix3::operator==(const KtDMatrix3& n) const { return equalN<3>(m, n.m); }

bool KtDMatrix3::isValid() const { return validN<3>(m); }

void KtDMatrix3::transformPoint(KtPoint& out, const KtPoint& p, const KtDMatrix3& mat) {
  const double* a = mat.m;
  double x = p.x, y = p.y, z = p.z;
  // Row-vector product p · M, summed in double and rounded to float per coordinate.
  out = KtPoint(float(x * a[0] + y * a[3] + z * a[6]), float(x * a[1] + y * a[4] + z * a[7]),
                float(x * a[2] + y * a[5] + z * a[8]));
}

void KtDMatrix3::transformColumn(KtPoint& out, const KtDMatrix3& mat, const KtPoint& p) {
  const double* a = mat.m;
  double x = p.x, y = p.y, z = p.z;
  // Column product M · p, element r being row r dotted with p.
  out = KtPoint(float(a[0] * x + a[1] * y + a[2] * z), float(a[3] * x + a[4] * y + a[5] * z),
                float(a[6] * x + a[7] * y + a[8] * z));
}

KtDMatrix4& KtDMatrix4::operator=(double d) {
  // Indices 0, 5, 10 and 15 are exactly those with i % 5 == 0, the 4×4 diagonal.
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? d : 0;
  return *this;
}

void KtDMatrix4::setDiagonal(double d) { m[0] = m[5] = m[10] = m[15] = d; }

void KtDMatrix4::multiply(KtDMatrix4& out, const KtDMatrix4& a, const KtDMatrix4& b) {
  multiplyN<4>(out.m, a.m, b.m);
}

KtDMatrix4& KtDMatrix4::operator*=(double s) {
  for (double& v : m) v *= s;
  return *this;
}

void KtDMatrix4::plusScalar(KtDMatrix4& out, const KtDMatrix4& mat, double s) {
  for (int i = 0; i < 16; ++i) out.m[i] = mat.m[i] + s;
}

void KtDMatrix4::add(KtDMatrix4& out, const KtDMatrix4& a, const KtDMatrix4& b) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + b.m[i];
}

void KtDMatrix4::subtract(KtDMatrix4& out, const KtDMatrix4& a, const KtDMatrix4& b) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] - b.m[i];
}

void KtDMatrix4::transposed(KtDMatrix4& out, const KtDMatrix4& mat) { transposeN<4>(out.m, mat.m); }

KtDMatrix4& KtDMatrix4::transpose() {
  transposeN<4>(m, m);
  return *this;
}

bool KtDMatrix4::operator==(const KtDMatrix4& n) const { return equalN<4>(m, n.m); }

bool KtDMatrix4::isValid() const { return validN<4>(m); }

void KtDMatrix4::transformVector4(double out[4], const double v[4], const KtDMatrix4& mat) {
  double t[4];
  for (int c = 0; c < 4; ++c)
    t[c] = v[0] * mat.m[c] + v[1] * mat.m[4 + c] + v[2] * mat.m[8 + c] + v[3] * mat.m[12 + c];
  KtCopyDVector4(out, t);
}

void KtDMatrix4::transformColumn4(double out[4], const KtDMatrix4& mat, const double v[4]) {
  double t[4];
  for (int r = 0; r < 4; ++r)
    t[r] = mat.m[4 * r] * v[0] + mat.m[4 * r + 1] * v[1] + mat.m[4 * r + 2] * v[2] + mat.m[4 * r + 3] * v[3];
  KtCopyDVector4(out, t);
}

void KtDMatrix4::transformPoint(KtPoint& out, const KtPoint& p, const KtDMatrix4& mat) {
  const double v[4] = {p.x, p.y, p.z, 1};
  double t[4];
  transformVector4(t, v, mat);
  // The homogeneous result is divided by its w. With the identity, (1, 2, 3) comes back unchanged
  // because w = 1.
  out = KtPoint(float(t[0] / t[3]), float(t[1] / t[3]), float(t[2] / t[3]));
}

void KtDMatrix4::transformPointColumn(KtPoint& out, const KtDMatrix4& mat, const KtPoint& p) {
  const double v[4] = {p.x, p.y, p.z, 1};
  double t[4];
  transformColumn4(t, mat, v);
  // Same division by w, after the column product M · (p, 1).
  out = KtPoint(float(t[0] / t[3]), float(t[1] / t[3]), float(t[2] / t[3]));
}

void KtDMatrix4::getRotation(const KtDMatrix4& mat, KtDMatrix3& out) {
  // Copies only the upper-left 3×3 block; the 4×4 is not changed.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[3 * r + c] = mat.m[4 * r + c];
}
void KtDMatrix4::getRotation(KtDMatrix3& out, const KtDMatrix4& mat) { getRotation(mat, out); }

void KtDMatrix4::setRotation(KtDMatrix4& mat, const KtDMatrix3& rot) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) mat.m[4 * r + c] = rot.m[3 * r + c];
}
void KtDMatrix4::setRotation(const KtDMatrix3& rot, KtDMatrix4& mat) { setRotation(mat, rot); }

double KtDMatrix4::determinant() const { return KtSubDeterminant(m, 4, kEveryIndex, kEveryIndex, 4); }

double KtDMatrix4::cofactor(int i, int j) const {
  if (i < 0 || i > 3 || j < 0 || j > 3) return NAN;
  int rows[3], cols[3];
  KtRemoveIndex(rows, kEveryIndex, 4, i);
  KtRemoveIndex(cols, kEveryIndex, 4, j);
  double minor = KtSubDeterminant(m, 4, rows, cols, 3);
  return (i + j) % 2 ? -minor : minor;
}

void KtDMatrix4::inverse(KtDMatrix4& out, const KtDMatrix4& mat) {
  // The cofactors of the transpose form the adjugate directly. mat is fully read into det and t
  // before out is assigned, so invert can pass *this twice.
  double det = mat.determinant();
  KtDMatrix4 t;
  transposed(t, mat);
  KtDMatrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[4 * i + j] = t.cofactor(i, j) / det;
  out = r;
}

void KtDMatrix4::invert() { inverse(*this, *this); }

void KtDMatrix4::adjugate() {
  // Same transpose-then-cofactor route as inverse, without dividing by the determinant.
  transpose();
  KtDMatrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[4 * i + j] = cofactor(i, j);
  *this = r;
}

void KtCopyDVector4(double out[4], const double v[4]) {
  for (int i = 0; i < 4; ++i) out[i] = v[i];
}

// Both printers share printN and differ only in the size N.
std::ostream& KtPrintDMatrix3(const KtDMatrix3& m, std::ostream& out) { return printN<3>(out, m.m); }

std::ostream& KtPrintDMatrix4(const KtDMatrix4& m, std::ostream& out) { return printN<4>(out, m.m); }
