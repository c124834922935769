/*
 * Arithmetic, comparison, rotation and orthonormalisation on the nine row-major floats of
 * KtRotMatrix, plus printing and the axis-angle constructor. Operations that would overwrite
 * elements they still need to read (multiply, transposed) build into a local and copy it out. That
 * is what lets transpose, orthonormalize and the in-place operators pass *this as both input and
 * output. The cofactor matrix serves three routines: its first row expands the determinant, its
 * transpose over the determinant is the inverse, and orthonormalizeIterative averages with it.
 */
#include "math/KtRotMatrix.h"

#include <cmath>
#include <iomanip>
#include <ostream>

#include "math/KtEuler.h"

const KtRotMatrix KtRotMatrix::identity;

KtRotMatrix& KtRotMatrix::operator=(float d) {
  *this = KtRotMatrix(d);
  return *this;
}

void KtRotMatrix::setDiagonal(float d) { m[0] = m[4] = m[8] = d; }

void KtRotMatrix::multiply(KtRotMatrix& out, const KtRotMatrix& a, const KtRotMatrix& b) {
  // Accumulating into t lets out be a or b. Element (r, c) is row r of a dotted with column c of
  // b.
  KtRotMatrix t(0.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      t.m[3 * r + c] = a.m[3 * r] * b.m[c] + a.m[3 * r + 1] * b.m[3 + c] + a.m[3 * r + 2] * b.m[6 + c];
  out = t;
}

void KtRotMatrix::scaled(KtRotMatrix& out, const KtRotMatrix& mat, float s) {
  for (int i = 0; i < 9; ++i) out.m[i] = mat.m[i] * s;
}

KtRotMatrix& KtRotMatrix::operator*=(float s) {
  for (float& v : m) v *= s;
  return *this;
}

void KtRotMatrix::plusScalar(KtRotMatrix& out, const KtRotMatrix& mat, float s) {
  for (int i = 0; i < 9; ++i) out.m[i] = mat.m[i] + s;
}

void KtRotMatrix::minusScalar(KtRotMatrix& out, const KtRotMatrix& mat, float s) {
  for (int i = 0; i < 9; ++i) out.m[i] = mat.m[i] - s;
}

void KtRotMatrix::add(KtRotMatrix& out, const KtRotMatrix& a, const KtRotMatrix& b) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] + b.m[i];
}

void KtRotMatrix::subtract(KtRotMatrix& out, const KtRotMatrix& a, const KtRotMatrix& b) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] - b.m[i];
}

KtRotMatrix& KtRotMatrix::operator+=(const KtRotMatrix& n) {
  add(*this, *this, n);
  return *this;
}

void KtRotMatrix::transposed(KtRotMatrix& out, const KtRotMatrix& mat) {
  // Writing straight into out when it is mat would overwrite (c, r) before it is read.
  KtRotMatrix t(0.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t.m[3 * c + r] = mat.m[3 * r + c];
  out = t;
}

KtRotMatrix& KtRotMatrix::transpose() {
  transposed(*this, *this);
  return *this;
}

void KtRotMatrix::transformPoint(KtPoint& out, const KtPoint& p, const KtRotMatrix& mat) {
  const float* a = mat.m;
  float x = p.x * a[0] + p.y * a[3] + p.z * a[6];
  float y = p.x * a[1] + p.y * a[4] + p.z * a[7];
  float z = p.x * a[2] + p.y * a[5] + p.z * a[8];
  out = KtPoint(x, y, z);
}

void KtRotMatrix::transformColumn(KtPoint& out, const KtRotMatrix& mat, const KtPoint& p) {
  const float* a = mat.m;
  float x = a[0] * p.x + a[1] * p.y + a[2] * p.z;
  float y = a[3] * p.x + a[4] * p.y + a[5] * p.z;
  float z = a[6] * p.x + a[7] * p.y + a[8] * p.z;
  out = KtPoint(x, y, z);
}

float KtRotMatrix::determinant() const {
  // This is the expansion along row 0. Each bracket equals c.m[0], c.m[1] or c.m[2] of cofactors,
  // so det is row 0 dotted with cofactor row 0.
  return (m[4] * m[8] - m[5] * m[7]) * m[0] + (m[5] * m[6] - m[8] * m[3]) * m[1] +
         (m[3] * m[7] - m[6] * m[4]) * m[2];
}

// The cofactor matrix, not transposed.
static KtRotMatrix cofactors(const KtRotMatrix& a) {
  KtRotMatrix c(0.0f);
  const float* m = a.m;
  c.m[0] = m[4] * m[8] - m[5] * m[7];
  c.m[1] = m[5] * m[6] - m[3] * m[8];
  c.m[2] = m[3] * m[7] - m[4] * m[6];
  c.m[3] = m[2] * m[7] - m[1] * m[8];
  c.m[4] = m[0] * m[8] - m[2] * m[6];
  c.m[5] = m[1] * m[6] - m[0] * m[7];
  c.m[6] = m[1] * m[5] - m[2] * m[4];
  c.m[7] = m[2] * m[3] - m[0] * m[5];
  c.m[8] = m[0] * m[4] - m[1] * m[3];
  return c;
}

void KtRotMatrix::inverse(KtRotMatrix& out, const KtRotMatrix& mat) {
  float det = mat.determinant();
  KtRotMatrix adj = cofactors(mat);
  adj.transpose();
  // Only the copy adj is read here, so out may be mat. det = 0 gives infinite or NaN elements.
  for (int i = 0; i < 9; ++i) out.m[i] = adj.m[i] / det;
}

bool KtRotMatrix::operator==(const KtRotMatrix& n) const {
  for (int i = 0; i < 9; ++i)
    if (!(m[i] == n.m[i])) return false;
  return true;
}

bool KtRotMatrix::isNear(const KtRotMatrix& n) const {
  for (int i = 0; i < 9; ++i) {
    float d = m[i] - n.m[i];
    // The test is negated so that a NaN difference also fails.
    if (!(double(std::fabs(d)) <= 0.0001)) return false;
  }
  return true;
}

bool KtRotMatrix::isValid() const {
  for (float v : m)
    if (std::isnan(v)) return false;
  return true;
}

// Mixes rows r1 and r2: r1' = c r1 + s r2, r2' = −s r1 + c r2.
static void mixRotRows(float* m, int r1, int r2, float c, float s) {
  for (int k = 0; k < 3; ++k) {
    float a = m[3 * r1 + k], b = m[3 * r2 + k];
    m[3 * r1 + k] = c * a + s * b;
    m[3 * r2 + k] = -s * a + c * b;
  }
}

// Mixes columns c1 and c2: c1' = c c1 − s c2, c2' = s c1 + c c2.
static void mixRotColumns(float* m, int c1, int c2, float c, float s) {
  for (int r = 0; r < 3; ++r) {
    float a = m[3 * r + c1], b = m[3 * r + c2];
    m[3 * r + c1] = c * a - s * b;
    m[3 * r + c2] = s * a + c * b;
  }
}

// The row pairs run in cyclic order (1, 2), (2, 0), (0, 1). With mixRotRows' signs this reproduces
// KtRotationAboutAxis for each axis; for example, rotateX makes row 1 c·row1 + s·row2, matching
// m[4] = c and m[5] = s. Reversing a pair would turn the other way.
void KtRotMatrix::rotateX(float a) { mixRotRows(m, 1, 2, std::cos(a), std::sin(a)); }
void KtRotMatrix::rotateY(float a) { mixRotRows(m, 2, 0, std::cos(a), std::sin(a)); }
void KtRotMatrix::rotateZ(float a) { mixRotRows(m, 0, 1, std::cos(a), std::sin(a)); }
void KtRotMatrix::postRotateX(float a) { mixRotColumns(m, 1, 2, std::cos(a), std::sin(a)); }
void KtRotMatrix::postRotateY(float a) { mixRotColumns(m, 2, 0, std::cos(a), std::sin(a)); }
void KtRotMatrix::postRotateZ(float a) { mixRotColumns(m, 0, 1, std::cos(a), std::sin(a)); }

void KtRotMatrix::orthonormalize() {
  // These are the binomial coefficients of (1 + x)^(−1/2) for powers 1 to 9. With e = MᵀM − I, the
  // sum I + Σ c_k e^k approximates (MᵀM)^(−1/2). The truncated series is close only while e is
  // small.
  static const float kCoeff[9] = {-1.0f / 2,      3.0f / 8,         -5.0f / 16,
                                  35.0f / 128,    -63.0f / 256,     231.0f / 1024,
                                  -429.0f / 2048, 6435.0f / 32768,  -12155.0f / 65536};
  KtRotMatrix t, e, p, s;
  transposed(t, *this);
  multiply(e, t, *this);
  e.m[0] -= 1;
  e.m[4] -= 1;
  e.m[8] -= 1;
  for (float c : kCoeff) {
    multiply(p, p, e);
    for (int i = 0; i < 9; ++i) s.m[i] += c * p.m[i];
  }
  multiply(*this, *this, s);
}

static void normalizeRows(float* m) {
  for (int r = 0; r < 3; ++r) {
    float len = std::sqrt(m[3 * r] * m[3 * r] + m[3 * r + 1] * m[3 * r + 1] + m[3 * r + 2] * m[3 * r + 2]);
    for (int k = 0; k < 3; ++k) m[3 * r + k] /= len;
  }
}

static void normalizeColumns(float* m) {
  for (int c = 0; c < 3; ++c) {
    float len = std::sqrt(m[c] * m[c] + m[3 + c] * m[3 + c] + m[6 + c] * m[6 + c]);
    for (int r = 0; r < 3; ++r) m[3 * r + c] /= len;
  }
}

int KtRotMatrix::orthonormalizeIterative() {
  KtRotMatrix a = *this;
  for (int pass = 0; pass < 2; ++pass) {
    normalizeRows(a.m);
    normalizeColumns(a.m);
    KtRotMatrix cof = cofactors(a);
    // A rotation equals its own cofactor matrix, so this average leaves a rotation unchanged and
    // draws a nearly orthonormal matrix toward one. Normalising rows and columns first keeps both
    // terms at unit scale.
    for (int i = 0; i < 9; ++i) a.m[i] = 0.5f * (a.m[i] + cof.m[i]);
  }
  *this = a;
  // The number of passes is fixed, so 2 is returned whatever the remaining error.
  return 2;
}

bool KtRotMatrix::isOrthogonal() const {
  KtRotMatrix a = *this;
  // Rows are normalised first, so scaled rows pass. Only perpendicularity is tested, so a
  // reflection (determinant −1) passes too.
  normalizeRows(a.m);
  auto perpendicular = [&a](int r1, int r2) {
    float d = a.m[3 * r1] * a.m[3 * r2] + a.m[3 * r1 + 1] * a.m[3 * r2 + 1] + a.m[3 * r1 + 2] * a.m[3 * r2 + 2];
    return double(std::fabs(d)) <= 0.0001;
  };
  return perpendicular(0, 1) && perpendicular(0, 2) && perpendicular(1, 2);
}

bool KtRotMatrix::eulerAngles(float out[3], const int order[3]) const {
  return KtEulerFromRotMatrix(out, order, *this);
}

std::ostream& KtPrintRotMatrix(std::ostream& out, const KtRotMatrix& m) {
  out << "[\n";
  for (int r = 0; r < 3; ++r) {
    if (r > 0) out << "\n ";
    out << "[";
    for (int c = 0; c < 3; ++c) out << std::setw(14) << double(m.m[3 * r + c]) << "  ";
    out << "]" << std::flush;
  }
  return out << "\n]" << std::flush;
}

std::ostream& KtPrintRotMatrixRows(std::ostream& out, const KtRotMatrix& m) {
  out << "[\n";
  for (int r = 0; r < 3; ++r) {
    out << "  [ ";
    for (int c = 0; c < 3; ++c) out << double(m.m[3 * r + c]) << " ";
    out << "]\n";
  }
  return out << "\n]";
}

void KtRotationAboutAxis(KtRotMatrix& out, const KtPoint& u, float a) {
  float c = std::cos(a), s = std::sin(a), t = 1 - c;
  float x = u.x, y = u.y, z = u.z;
  float* m = out.m;
  // The axis-angle formula in the row convention. Example: u = z and a = π/2 give m[1] = 1 and
  // m[3] = −1, so row 0 is (0, 1, 0), the same as rotateZ(π/2) gives applied to the identity.
  m[0] = c + x * x * t;
  m[1] = x * y * t + z * s;
  m[2] = x * z * t - y * s;
  m[3] = x * y * t - z * s;
  m[4] = c + y * y * t;
  m[5] = y * z * t + x * s;
  m[6] = x * z * t + y * s;
  m[7] = y * z * t - x * s;
  m[8] = c + z * z * t;
}
