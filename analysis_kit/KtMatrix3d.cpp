/*
 * Implements the row-vector 3×3 matrix. Constructors and factories fill the nine row-major
 * elements directly, and the in-place operations rest on the base class's multiply and transposed.
 * The static transforms read the vector into locals before writing out, so the output may be the
 * input. Every rotation factory (quaternion, axis angle, two-vector frame) yields a matrix that
 * acts on row vectors from the right.
 */
#include "analysis_kit/KtMatrix3d.h"

#include <cmath>
#include <ostream>

#include "analysis_kit/KtQuaterniond.h"

namespace {

// A unit axis that is never parallel to the non-zero vector u.
KtVector3d auxiliaryAxis(const KtVector3d& u) {
  // If u.x != 0, u cannot lie along Y. If u.x and u.y are both 0, u lies along Z, so X is chosen.
  // Otherwise u has a Y part and no X part, so Z is chosen.
  if (u.x != 0) return KtVector3d(0, 1, 0);
  if (u.y == 0) return KtVector3d(1, 0, 0);
  return KtVector3d(0, 0, 1);
}

void setRows(KtMatrix3d& m, const KtVector3d& r0, const KtVector3d& r1, const KtVector3d& r2) {
  const KtVector3d* rows[3] = {&r0, &r1, &r2};
  for (int r = 0; r < 3; ++r) {
    m.m[3 * r] = rows[r]->x;
    m.m[3 * r + 1] = rows[r]->y;
    m.m[3 * r + 2] = rows[r]->z;
  }
}

}  // namespace

// The base constructor with 0.0 zeroes the off-diagonal before the three diagonal elements are
// set.
KtMatrix3d::KtMatrix3d(double a, double b, double c) : KtDMatrix3(0.0) {
  m[0] = a;
  m[4] = b;
  m[8] = c;
}

KtMatrix3d::KtMatrix3d(double a, double b, double c, double d, double e, double f) {
  m[0] = a, m[1] = b, m[2] = c;
  m[3] = b, m[4] = d, m[5] = e;
  m[6] = c, m[7] = e, m[8] = f;
}

// Example: w = z = √½ (90° about Z) gives m[0] = 0, m[1] = 1 and m[3] = −1, so the row (1, 0, 0)
// maps to (0, 1, 0).
KtMatrix3d KtMatrix3d::fromQuaternion(double w, double x, double y, double z) {
  KtMatrix3d r;
  r.m[0] = 1 - 2 * (y * y + z * z);
  r.m[1] = 2 * (x * y + w * z);
  r.m[2] = 2 * (x * z - w * y);
  r.m[3] = 2 * (x * y - w * z);
  r.m[4] = 1 - 2 * (x * x + z * z);
  r.m[5] = 2 * (y * z + w * x);
  r.m[6] = 2 * (x * z + w * y);
  r.m[7] = 2 * (y * z - w * x);
  r.m[8] = 1 - 2 * (x * x + y * y);
  return r;
}

KtMatrix3d KtMatrix3d::fromQuaternion(const KtQuaterniond& q) { return fromQuaternion(q.w, q.x, q.y, q.z); }

KtMatrix3d KtMatrix3d::axisRotation(int axis, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  KtMatrix3d r(1.0);
  switch (axis) {
    case 0: r.m[4] = c, r.m[5] = s, r.m[7] = -s, r.m[8] = c; break;
    case 1: r.m[0] = c, r.m[2] = -s, r.m[6] = s, r.m[8] = c; break;
    // Example for axis 2: the row (1, 0, 0) becomes (c, s, 0), which turns X toward Y for a
    // positive angle.
    case 2: r.m[0] = c, r.m[1] = s, r.m[3] = -s, r.m[4] = c; break;
    default: break;
  }
  return r;
}

KtMatrix3d KtMatrix3d::frameOfTwoVectors(const KtVector3d& a, const KtVector3d& b) {
  KtMatrix3d frame(1.0);
  KtVector3d x = a, y, z;
  if (x.normalize() != 0) {
    y = b;
    if (y.normalize() != 0) return frame;
    x = KtVector3d::cross(y, auxiliaryAxis(y));
    x.normalize();
    z = KtVector3d::cross(x, y);
  } else {
    z = KtVector3d::cross(x, b);
    if (z.normalize() != 0) {
      z = KtVector3d::cross(x, auxiliaryAxis(x));
      z.normalize();
    }
    y = KtVector3d::cross(z, x);
  }
  // The first branch sets z = x × y and the second sets y = z × x, so either way the rows hold the
  // same ordered triple x, y, z.
  setRows(frame, x, y, z);
  return frame;
}

void KtMatrix3d::zero() { *this = KtMatrix3d(0.0); }

void KtMatrix3d::setIdentity() { *this = KtMatrix3d(1.0); }

void KtMatrix3d::preMultiply(const KtMatrix3d& n) { multiply(*this, n, *this); }

void KtMatrix3d::postMultiply(const KtMatrix3d& n) { multiply(*this, *this, n); }

void KtMatrix3d::transformRow(KtVector3d& out, const KtMatrix3d& mat, const KtVector3d& v) {
  const double* a = mat.m;
  double x = v.x, y = v.y, z = v.z;
  // Component j is Σ v_i · m[3i + j], the dot product of v with column j.
  out = KtVector3d(x * a[0] + y * a[3] + z * a[6], x * a[1] + y * a[4] + z * a[7], x * a[2] + y * a[5] + z * a[8]);
}

void KtMatrix3d::transformColumn(KtVector3d& out, const KtMatrix3d& mat, const KtVector3d& v) {
  const double* a = mat.m;
  double x = v.x, y = v.y, z = v.z;
  out = KtVector3d(a[0] * x + a[1] * y + a[2] * z, a[3] * x + a[4] * y + a[5] * z, a[6] * x + a[7] * y + a[8] * z);
}

void KtMatrix3d::projectOnRows(KtVector3d& out, const KtMatrix3d& mat, const KtVector3d& v) {
  double p[3];
  for (int i = 0; i < 3; ++i) {
    KtVector3d r = mat.row(i);
    double l = r.length();
    // Example: a row (2, 0, 0) and v = (4, 0, 0) give 8 / 4 = 2, which undoes a scale of 2 on that
    // axis.
    p[i] = KtVector3d::dot(r, v) / (l * l);
  }
  out = KtVector3d(p[0], p[1], p[2]);
}

void KtMatrix3d::crossColumns(const KtVector3d& v) {
  for (int c = 0; c < 3; ++c) {
    // Column c is read before it is overwritten, and each pass writes only column c, so the later
    // columns still hold their old values.
    KtVector3d col = KtVector3d::cross(v, column(c));
    m[c] = col.x;
    m[c + 3] = col.y;
    m[c + 6] = col.z;
  }
}

void KtMatrix3d::crossRows(const KtVector3d& v) {
  for (int r = 0; r < 3; ++r) {
    KtVector3d row3 = KtVector3d::cross(v, row(r));
    m[3 * r] = row3.x;
    m[3 * r + 1] = row3.y;
    m[3 * r + 2] = row3.z;
  }
}

void KtMatrix3d::conjugate(const KtMatrix3d& a) {
  KtMatrix3d at;
  transposed(at, a);
  // The transpose is taken from a first; the two products then form A · M and then (A · M) · Aᵀ.
  multiply(*this, a, *this);
  multiply(*this, *this, at);
}

void KtMatrix3d::shiftInertia(const KtVector3d& p1, const KtVector3d& p2, const double& mass) {
  // M − mass P(p1) + mass P(p2) on the six independent elements, P(p) = |p|² I − pᵀp.
  m[0] = m[0] - mass * (p1.y * p1.y + p1.z * p1.z) + mass * (p2.y * p2.y + p2.z * p2.z);
  // Example: mass 2, p1 = 0 and p2 = (1, 0, 0) add 2 to m[4] and m[8] and leave the other elements
  // unchanged.
  m[4] = m[4] - mass * (p1.x * p1.x + p1.z * p1.z) + mass * (p2.x * p2.x + p2.z * p2.z);
  m[8] = m[8] - mass * (p1.x * p1.x + p1.y * p1.y) + mass * (p2.x * p2.x + p2.y * p2.y);
  m[1] = m[1] + mass * (p1.x * p1.y) - mass * (p2.x * p2.y);
  m[5] = m[5] + mass * (p1.y * p1.z) - mass * (p2.y * p2.z);
  m[6] = m[6] + mass * (p1.z * p1.x) - mass * (p2.z * p2.x);
  // The mirrored elements are written from the three computed ones, which keeps the result exactly
  // symmetric whatever the lower half held.
  m[3] = m[1];
  m[7] = m[5];
  m[2] = m[6];
}

std::ostream& KtPrintMatrix3d(const KtMatrix3d& mat, std::ostream& out) {
  for (int r = 0; r < 3; ++r) {
    // An end of line goes between rows only, never after the last.
    if (r > 0) out << std::endl;
    out << mat.m[3 * r] << "  " << mat.m[3 * r + 1] << "  " << mat.m[3 * r + 2];
  }
  return out;
}
