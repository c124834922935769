/*
 * Implements the row-major 4×4 float transform: products, transposes, axis and origin access,
 * comparisons, translations, scales and rotations on either side, and inverses that differ by how
 * much of the matrix is assumed rigid or affine. Pre-operations combine rows (the axes and the
 * origin) and post-operations combine columns, so one row or column helper serves several
 * rotations. Most results are built in a temporary before being written, which lets outputs alias
 * inputs. Free sixteen-float helpers and an index-removal routine back the products, copies and
 * cofactor-based determinants.
 */
#include "math/KtCoordSystem.h"

#include <cmath>
#include <iomanip>
#include <ostream>

#include "math/KtEuler.h"

const KtCoordSystem KtCoordSystem::identity;

// Delegates to the identity so that column 3 is already (0, 0, 0, 1) before the rotation and
// origin are stored.
KtCoordSystem::KtCoordSystem(const KtRotMatrix& r, const KtPoint& o) : KtCoordSystem() {
  setRotation(r);
  setOrigin(o);
}

void KtCoordSystem::setDiagonal(float d) { m[0] = m[5] = m[10] = m[15] = d; }

// The product goes to a temporary first, so out may be a or b.
void KtCoordSystem::multiply(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b) {
  float t[16];
  KtMatrix4Multiply(t, a.m, b.m);
  KtMatrix4Copy(out.m, t);
}

// Element (r, c) of the result is old row r, columns 0-2, times column c of N's 3×3 block, plus
// N's origin only in row 3. Each row is thus treated as having w = 1 for the origin and w = 0 for
// the axes, whatever column 3 holds.
KtCoordSystem& KtCoordSystem::operator*=(const KtCoordSystem& n) {
  float t[16];
  KtMatrix4Copy(t, m);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) {
      float v = t[4 * r] * n.m[c] + t[4 * r + 1] * n.m[4 + c] + t[4 * r + 2] * n.m[8 + c];
      m[4 * r + c] = r == 3 ? v + n.m[12 + c] : v;
    }
  return *this;
}

void KtCoordSystem::plusScalar(KtCoordSystem& out, const KtCoordSystem& mat, float s) {
  // s is added to all sixteen elements, column 3 and the diagonal included.
  for (int i = 0; i < 16; ++i) out.m[i] = mat.m[i] + s;
}

void KtCoordSystem::add(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + b.m[i];
}

void KtCoordSystem::subtract(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] - b.m[i];
}

KtCoordSystem& KtCoordSystem::scale(float s) {
  for (float& v : m) v *= s;
  return *this;
}

void KtCoordSystem::transposed(KtCoordSystem& out, const KtCoordSystem& mat) {
  // Building the result in a temporary lets out be mat, which is how transpose works in place.
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[4 * c + r] = mat.m[4 * r + c];
  KtMatrix4Copy(out.m, t);
}

void KtCoordSystem::transpose() { transposed(*this, *this); }

void KtCoordSystem::transformVector4(float out[4], const float v[4], const KtCoordSystem& mat) {
  float t[4];
  // Row vector times matrix: element c sums v[k] against column c.
  for (int c = 0; c < 4; ++c)
    t[c] = v[0] * mat.m[c] + v[1] * mat.m[4 + c] + v[2] * mat.m[8 + c] + v[3] * mat.m[12 + c];
  KtCopyVector4(out, t);
}

void KtCoordSystem::transformColumn4(float out[4], const KtCoordSystem& mat, const float v[4]) {
  float t[4];
  // Matrix times column: element r is row r dotted with v.
  for (int r = 0; r < 4; ++r)
    t[r] = mat.m[4 * r] * v[0] + mat.m[4 * r + 1] * v[1] + mat.m[4 * r + 2] * v[2] + mat.m[4 * r + 3] * v[3];
  KtCopyVector4(out, t);
}

void KtCoordSystem::transformPoint(KtPoint& out, const KtPoint& p, const KtCoordSystem& mat) {
  // Working on a copy lets out be p.
  KtPoint q = p;
  q.transformBy(mat);
  out = q;
}

void KtCoordSystem::getRotation(KtRotMatrix& out) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[3 * r + c] = m[4 * r + c];
}
void KtCoordSystem::getRotation(const KtCoordSystem& mat, KtRotMatrix& out) { mat.getRotation(out); }
void KtCoordSystem::getRotation(KtRotMatrix& out, const KtCoordSystem& mat) { mat.getRotation(out); }

void KtCoordSystem::setRotation(const KtRotMatrix& r) {
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) m[4 * i + c] = r.m[3 * i + c];
}
void KtCoordSystem::setRotation(KtCoordSystem& mat, const KtRotMatrix& r) { mat.setRotation(r); }
void KtCoordSystem::setRotation(const KtRotMatrix& r, KtCoordSystem& mat) { mat.setRotation(r); }

void KtCoordSystem::getOrigin(KtPoint& out) const { out = KtPoint(m[12], m[13], m[14]); }
void KtCoordSystem::getOrigin(const KtCoordSystem& mat, KtPoint& out) { mat.getOrigin(out); }
void KtCoordSystem::getOrigin(KtPoint& out, const KtCoordSystem& mat) { mat.getOrigin(out); }

void KtCoordSystem::setOrigin(const KtPoint& o) {
  m[12] = o.x;
  m[13] = o.y;
  m[14] = o.z;
}
void KtCoordSystem::setOrigin(KtCoordSystem& mat, const KtPoint& o) { mat.setOrigin(o); }
void KtCoordSystem::setOrigin(const KtPoint& o, KtCoordSystem& mat) { mat.setOrigin(o); }

KtPoint KtCoordSystem::origin() const { return KtPoint(m[12], m[13], m[14]); }

bool KtCoordSystem::operator==(const KtCoordSystem& n) const {
  for (int i = 0; i < 16; ++i)
    if (!(m[i] == n.m[i])) return false;
  return true;
}

bool KtCoordSystem::isNear(const KtCoordSystem& n) const {
  for (int i = 0; i < 16; ++i) {
    float d = m[i] - n.m[i];
    // Written as !(<=) so that a NaN difference fails the test.
    if (!(double(std::fabs(d)) <= 0.0001)) return false;
  }
  return true;
}

bool KtCoordSystem::isValid() const {
  for (float v : m)
    if (std::isnan(v)) return false;
  return true;
}

static bool lastColumnIsAffine(const float* m) { return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1; }

bool KtCoordSystem::isAffine() const { return isValid() && lastColumnIsAffine(m); }

bool KtCoordSystem::isRigid() const {
  // Only the lengths of rows 0-2 are tested, not whether the rows are mutually orthogonal; a NaN
  // length fails the comparison.
  if (!lastColumnIsAffine(m)) return false;
  for (int r = 0; r < 3; ++r) {
    const float* a = m + 4 * r;
    float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (!(std::fabs(double(len) - 1.0) < 0.0001)) return false;
  }
  return true;
}

void KtCoordSystem::translate(float x, float y, float z) {
  // Every column of row 3 gains x, y and z times rows 0, 1 and 2. The identity translated by (1,
  // 2, 3) gets origin (1, 2, 3), and rotated axes make the move follow those axes.
  for (int c = 0; c < 4; ++c) m[12 + c] += x * m[c] + y * m[4 + c] + z * m[8 + c];
}

void KtCoordSystem::translate(const KtPoint& t) { translate(t.x, t.y, t.z); }

void KtCoordSystem::postTranslateX(float s) {
  // Column 0 gains s times column 3. In an affine matrix only row 3 has w = 1, so only the
  // origin's x moves.
  for (int r = 0; r < 4; ++r) m[4 * r] += s * m[4 * r + 3];
}
void KtCoordSystem::postTranslateY(float s) {
  for (int r = 0; r < 4; ++r) m[4 * r + 1] += s * m[4 * r + 3];
}
void KtCoordSystem::postTranslateZ(float s) {
  for (int r = 0; r < 4; ++r) m[4 * r + 2] += s * m[4 * r + 3];
}

void KtCoordSystem::postTranslate(const KtPoint& t) {
  for (int r = 0; r < 4; ++r) {
    float w = m[4 * r + 3];
    m[4 * r] += t.x * w;
    m[4 * r + 1] += t.y * w;
    m[4 * r + 2] += t.z * w;
  }
}

void KtCoordSystem::scaleAxes(float sx, float sy, float sz) {
  const float s[3] = {sx, sy, sz};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m[4 * r + c] *= s[r];
}
void KtCoordSystem::scaleAxes(const KtPoint& s) { scaleAxes(s.x, s.y, s.z); }

void KtCoordSystem::scaleColumns(float sx, float sy, float sz) {
  for (int r = 0; r < 4; ++r) {
    m[4 * r] *= sx;
    m[4 * r + 1] *= sy;
    m[4 * r + 2] *= sz;
  }
}
void KtCoordSystem::scaleColumns(const KtPoint& s) { scaleColumns(s.x, s.y, s.z); }

void KtCoordSystem::aboutPivot(const KtPoint& p) {
  // The translation by −p goes on the row side first; then postTranslate adds p through column 3,
  // which the first step changes only by terms that are zero when column 3 of rows 0-2 is zero.
  translate(-p.x, -p.y, -p.z);
  postTranslate(p);
}

// Mixes rows r1 and r2 over columns 0-2: r1' = c r1 + s r2, r2' = −s r1 + c r2.
static void mixRows(float* m, int r1, int r2, float c, float s) {
  for (int k = 0; k < 3; ++k) {
    // Both old values are read before either is written, so the pair turns together.
    float a = m[4 * r1 + k], b = m[4 * r2 + k];
    m[4 * r1 + k] = c * a + s * b;
    m[4 * r2 + k] = -s * a + c * b;
  }
}

// Mixes columns c1 and c2 in all four rows: c1' = c c1 − s c2, c2' = s c1 + c c2.
static void mixColumns(float* m, int c1, int c2, float c, float s) {
  for (int r = 0; r < 4; ++r) {
    float a = m[4 * r + c1], b = m[4 * r + c2];
    m[4 * r + c1] = c * a - s * b;
    m[4 * r + c2] = s * a + c * b;
  }
}

// The row pairs are (1, 2) for X, (2, 0) for Y and (0, 1) for Z. Only rows 0-2 are mixed, so the
// origin in row 3 stays put.
void KtCoordSystem::rotateX(float a) { mixRows(m, 1, 2, std::cos(a), std::sin(a)); }
void KtCoordSystem::rotateY(float a) { mixRows(m, 2, 0, std::cos(a), std::sin(a)); }
void KtCoordSystem::rotateZ(float a) { mixRows(m, 0, 1, std::cos(a), std::sin(a)); }
// Post-rotations mix columns in all four rows, so the origin turns with the axes.
void KtCoordSystem::postRotateX(float a) { mixColumns(m, 1, 2, std::cos(a), std::sin(a)); }
void KtCoordSystem::postRotateY(float a) { mixColumns(m, 2, 0, std::cos(a), std::sin(a)); }
void KtCoordSystem::postRotateZ(float a) { mixColumns(m, 0, 1, std::cos(a), std::sin(a)); }

// Rows 0-2 over `ncols` columns = R · rows 0-2.
static void premultiplyRows(float* m, const KtRotMatrix& r, int ncols) {
  float t[12];
  // Rows 0-2 are copied first because each new row reads all three old ones.
  for (int i = 0; i < 12; ++i) t[i] = m[i];
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < ncols; ++c)
      m[4 * i + c] = r.m[3 * i] * t[c] + r.m[3 * i + 1] * t[4 + c] + r.m[3 * i + 2] * t[8 + c];
}

// Columns 0-2 of every row = row · R.
static void postmultiplyRows(float* m, const KtRotMatrix& r) {
  for (int i = 0; i < 4; ++i) {
    float* row = m + 4 * i;
    // x, y and z are saved so the row can be overwritten in place.
    float x = row[0], y = row[1], z = row[2];
    for (int c = 0; c < 3; ++c) row[c] = x * r.m[c] + y * r.m[3 + c] + z * r.m[6 + c];
  }
}

void KtCoordSystem::rotateAxis(const KtPoint& u, float a) {
  KtRotMatrix r;
  KtRotationAboutAxis(r, u, a);
  // With ncols 4, column 3 of rows 0-2 is mixed as well, which is zero for an affine matrix;
  // preRotate passes 3 and leaves that column alone.
  premultiplyRows(m, r, 4);
}

void KtCoordSystem::postRotateAxis(const KtPoint& u, float a) {
  KtRotMatrix r;
  KtRotationAboutAxis(r, u, a);
  postmultiplyRows(m, r);
}

void KtCoordSystem::preRotate(const KtRotMatrix& r) { premultiplyRows(m, r, 3); }

void KtCoordSystem::postRotate(const KtRotMatrix& r) { postmultiplyRows(m, r); }

void KtCoordSystem::orthonormalize() {
  // Only the 3×3 block round-trips through KtRotMatrix; row 3 and column 3 stay as they were.
  KtRotMatrix r;
  getRotation(r);
  r.orthonormalize();
  setRotation(r);
}

void KtCoordSystem::inverse(KtCoordSystem& out, const KtCoordSystem& mat) {
  const float* a = mat.m;
  auto e = [a](int r, int c) { return a[4 * r + c]; };
  // 2×2 determinants of rows 0-1 (s) and rows 2-3 (c) over column pairs.
  float s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
  float s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
  float s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
  float s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
  float s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
  float s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
  float c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
  float c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
  float c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
  float c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
  float c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
  float c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
  // Laplace expansion over complementary pairs of 2×2 minors, taken from rows 0-1 and rows 2-3.
  float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Each entry is a cofactor assembled from those minors in adjugate order. All of mat is read
  // before out is written, so out may be mat.
  float t[16] = {
      e(1, 1) * c5 - e(1, 2) * c4 + e(1, 3) * c3,   -e(0, 1) * c5 + e(0, 2) * c4 - e(0, 3) * c3,
      e(3, 1) * s5 - e(3, 2) * s4 + e(3, 3) * s3,   -e(2, 1) * s5 + e(2, 2) * s4 - e(2, 3) * s3,
      -e(1, 0) * c5 + e(1, 2) * c2 - e(1, 3) * c1,  e(0, 0) * c5 - e(0, 2) * c2 + e(0, 3) * c1,
      -e(3, 0) * s5 + e(3, 2) * s2 - e(3, 3) * s1,  e(2, 0) * s5 - e(2, 2) * s2 + e(2, 3) * s1,
      e(1, 0) * c4 - e(1, 1) * c2 + e(1, 3) * c0,   -e(0, 0) * c4 + e(0, 1) * c2 - e(0, 3) * c0,
      e(3, 0) * s4 - e(3, 1) * s2 + e(3, 3) * s0,   -e(2, 0) * s4 + e(2, 1) * s2 - e(2, 3) * s0,
      -e(1, 0) * c3 + e(1, 1) * c1 - e(1, 2) * c0,  e(0, 0) * c3 - e(0, 1) * c1 + e(0, 2) * c0,
      -e(3, 0) * s3 + e(3, 1) * s1 - e(3, 2) * s0,  e(2, 0) * s3 - e(2, 1) * s1 + e(2, 2) * s0,
  };
  for (int i = 0; i < 16; ++i) out.m[i] = t[i] / det;
}

static const int kAllIndices[4] = {0, 1, 2, 3};

// Full 4×4 cofactor expansion along the first listed row, through KtSubDeterminant.
float KtCoordSystem::determinant() const { return KtSubDeterminant(m, 4, kAllIndices, kAllIndices, 4); }

float KtCoordSystem::cofactor(int i, int j) const {
  if (i < 0 || i > 3 || j < 0 || j > 3) return NAN;
  int rows[3], cols[3];
  // Dropping row i and column j selects the 3×3 minor. For (1, 2) the rows are {0, 2, 3}, the
  // columns {0, 1, 3}, and the sign is negative because 1 + 2 is odd.
  KtRemoveIndex(rows, kAllIndices, 4, i);
  KtRemoveIndex(cols, kAllIndices, 4, j);
  float minor = KtSubDeterminant(m, 4, rows, cols, 3);
  return (i + j) % 2 ? -minor : minor;
}

void KtCoordSystem::invert() {
  float det = determinant();
  // Cofactor (i, j) of the transpose is cofactor (j, i) of the original, so t ends up holding the
  // adjugate divided by the determinant.
  transpose();
  // t has to be separate because cofactor reads *this on every iteration.
  KtCoordSystem t(0.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t.m[4 * i + j] = cofactor(i, j) / det;
  *this = t;
}

void KtCoordSystem::adjugate() {
  transpose();
  KtCoordSystem t(0.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t.m[4 * i + j] = cofactor(i, j);
  *this = t;
}

void KtCoordSystem::rigidInverse(KtCoordSystem& out, const KtCoordSystem& mat) {
  // Copying mat first lets out alias it, since out's rows are written while mat's are still being
  // read.
  KtCoordSystem in = mat;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.m[4 * r + c] = in.m[4 * c + r];
    out.m[4 * r + 3] = 0;
  }
  // New origin component k is −(o · row k). With identity axes and origin (1, 2, 3), the result's
  // origin is (−1, −2, −3).
  for (int k = 0; k < 3; ++k)
    out.m[12 + k] = -(in.m[12] * in.m[4 * k] + in.m[13] * in.m[4 * k + 1] + in.m[14] * in.m[4 * k + 2]);
  out.m[15] = 1;
}

void KtCoordSystem::rigidInverse() { rigidInverse(*this, *this); }

void KtCoordSystem::scaledInverse(KtCoordSystem& out, const KtCoordSystem& mat) {
  KtCoordSystem t = mat;
  float s[3];
  // Each axis row is divided by its length, rigid-inverted, and then its columns are scaled by the
  // reciprocal lengths. Axes (2, 0, 0), (0, 3, 0), (0, 0, 4) with a zero origin give the diagonal
  // 0.5, 1/3, 0.25.
  for (int r = 0; r < 3; ++r) {
    float* a = t.m + 4 * r;
    s[r] = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int c = 0; c < 3; ++c) a[c] /= s[r];
  }
  t.rigidInverse();
  t.scaleColumns(1 / s[0], 1 / s[1], 1 / s[2]);
  out = t;
}

void KtCoordSystem::scaledInverse() { scaledInverse(*this, *this); }

void KtCoordSystem::affineInverse(KtCoordSystem& out, const KtCoordSystem& mat) {
  KtRotMatrix r, inv;
  mat.getRotation(r);
  KtRotMatrix::inverse(inv, r);
  KtPoint o = mat.origin();
  // The origin is mapped through the inverse 3×3 block and then negated; the constructor supplies
  // column 3 as (0, 0, 0, 1).
  KtRotMatrix::transformPoint(o, o, inv);
  out = KtCoordSystem(inv, KtPoint(-o.x, -o.y, -o.z));
}

bool KtCoordSystem::eulerAngles(float out[3], const int order[3]) const {
  KtRotMatrix r;
  getRotation(r);
  return KtEulerFromRotMatrix(out, order, r);
}

void KtCopyVector4(float out[4], const float v[4]) {
  for (int i = 0; i < 4; ++i) out[i] = v[i];
}

std::ostream& KtPrintCoordSystem(std::ostream& out, const KtCoordSystem& m) {
  out << "[\n";
  for (int r = 0; r < 4; ++r) {
    if (r > 0) out << "\n ";
    out << "[";
    // Elements are widened to double for printing.
    for (int c = 0; c < 4; ++c) out << std::setw(14) << double(m.m[4 * r + c]) << "  ";
    out << "]" << std::flush;
  }
  return out << "\n]" << std::flush;
}

std::ostream& KtPrintCoordSystemRows(std::ostream& out, const KtCoordSystem& m) {
  out << "[\n";
  for (int r = 0; r < 4; ++r) {
    out << "  [ ";
    for (int c = 0; c < 4; ++c) out << double(m.m[4 * r + c]) << " ";
    out << "]\n";
  }
  return out << "\n]";
}

void KtMatrix4Multiply(float out[16], const float a[16], const float b[16]) {
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      t[4 * r + c] = sum;
    }
  KtMatrix4Copy(out, t);
}

void KtMatrix4Copy(float out[16], const float m[16]) {
  for (int i = 0; i < 16; ++i) out[i] = m[i];
}

// Passing m as both input and output works because KtMatrix4Multiply writes through a temporary.
void KtMatrix4PostMultiply(float m[16], const float n[16]) { KtMatrix4Multiply(m, m, n); }

void KtMatrix4RotationZ(float m[16], float a) {
  float c = std::cos(a), s = std::sin(a);
  // Row-major rows (c, s, 0, 0) and (−s, c, 0, 0), with z and w passed through.
  const float r[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  KtMatrix4Copy(m, r);
}

int KtRemoveIndex(int* out, const int* in, int n, int pos) {
  int k = 0;
  for (int i = 0; i < n; ++i)
    if (i != pos && k < n - 1) out[k++] = in[i];
  return k;
}
