/*
 * Implements KtPoint's ordering, its transforms and the vector helpers. Each transform computes
 * all four homogeneous components from the original coordinates before dividing by w. The
 * rotations hand the point to KtRotMatrix's point and column transforms, passing it as both input
 * and output.
 */
#include "math/KtPoint.h"

#include <cmath>
#include <ostream>

#include "math/KtCoordSystem.h"
#include "math/KtRotMatrix.h"

bool KtPoint::operator<(const KtPoint& b) const {
  if (b.x > x) return true;
  if (x > b.x) return false;
  if (b.y > y) return true;
  if (y > b.y) return false;
  return b.z > z;
}

// The operands are swapped, so two equal points compare false both ways.
bool KtPoint::operator>(const KtPoint& b) const { return b < *this; }

void KtPoint::transformBy(const KtCoordSystem& cs) {
  const float* m = cs.m;
  // m[12..14] carry the translation, and the fourth column m[3], m[7], m[11], m[15] gives w, which
  // is 1 for an affine matrix.
  float nx = x * m[0] + y * m[4] + z * m[8] + m[12];
  float ny = x * m[1] + y * m[5] + z * m[9] + m[13];
  float nz = x * m[2] + y * m[6] + z * m[10] + m[14];
  float w = x * m[3] + y * m[7] + z * m[11] + m[15];
  x = nx / w;
  y = ny / w;
  z = nz / w;
}

void KtPoint::transformByTransposed(const float m[16]) {
  // Each row is read as m[4r..4r+3], so the translation is m[3], m[7], m[11] and w comes from
  // m[12..15].
  float nx = m[0] * x + m[1] * y + m[2] * z + m[3];
  float ny = m[4] * x + m[5] * y + m[6] * z + m[7];
  float nz = m[8] * x + m[9] * y + m[10] * z + m[11];
  float w = m[12] * x + m[13] * y + m[14] * z + m[15];
  x = nx / w;
  y = ny / w;
  z = nz / w;
}

void KtPoint::rotateBy(const KtRotMatrix& r) { KtRotMatrix::transformPoint(*this, *this, r); }

void KtPoint::rotateByTransposed(const KtRotMatrix& r) { KtRotMatrix::transformColumn(*this, r, *this); }

void KtCross(KtPoint& out, const KtPoint& a, const KtPoint& b) {
  // The components go to locals before any store, which lets out alias a or b.
  float x = a.y * b.z - a.z * b.y;
  float y = a.z * b.x - a.x * b.z;
  float z = a.x * b.y - a.y * b.x;
  out.x = x;
  out.y = y;
  out.z = z;
}

KtPoint KtCross(const KtPoint& a, const KtPoint& b) {
  KtPoint out;
  KtCross(out, a, b);
  return out;
}

float KtDot(const KtPoint& a, const KtPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float KtLength(const KtPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

void KtPerpendicular(KtPoint& out, const KtPoint& v) {
  float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  KtPoint e;
  // With v = (3, 1, 0), x is the largest component, so e is the z axis and the result is (1, -3,
  // 0), whose dot with v is 0.
  if (ax >= ay)
    e = ax >= az ? KtPoint(0, 0, 1) : KtPoint(0, 1, 0);
  else
    e = ay >= az ? KtPoint(1, 0, 0) : KtPoint(0, 1, 0);
  KtCross(out, v, e);
}

KtPoint& KtTriangleNormal(KtPoint& out, const KtPoint& p1, const KtPoint& p2, const KtPoint& p3) {
  KtPoint u(p3.x - p2.x, p3.y - p2.y, p3.z - p2.z);
  KtPoint v(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z);
  KtCross(out, u, v);
  float len = KtLength(out);
  // A zero-length cross product, from collinear or equal points, is left unnormalised.
  if (len > 0) {
    out.x /= len;
    out.y /= len;
    out.z /= len;
  }
  return out;
}

static bool nearFloat(float a, float b) {
  float d = a - b;
  // The difference is compared in double. A NaN fails <=, so it is never near.
  return double(std::fabs(d)) <= 0.0001;
}

bool KtPointsNear(const KtPoint& a, const KtPoint& b) {
  return nearFloat(a.x, b.x) && nearFloat(a.y, b.y) && nearFloat(a.z, b.z);
}

std::ostream& KtPrintPoint(std::ostream& out, const KtPoint& p) {
  // The coordinates are widened to double before printing.
  return out << "[ " << double(p.x) << "  " << double(p.y) << "  " << double(p.z) << " ]";
}

std::ostream& KtWriteAxisName(std::ostream& out, int axis) {
  return out << (axis == 0 ? "XAxis" : axis == 1 ? "YAxis" : "ZAxis");
}
