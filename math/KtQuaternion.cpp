/*
 * Quaternion arithmetic and the blending of rotations and coordinate systems built on it. Each
 * static KtQuaternion helper builds its whole result before assigning out, so out may also be an
 * input. The matrix interpolations take each rotation relative to a reference, turn it into a
 * rotation vector with KtRotationToAxisAngle, weight that vector, and turn it back with
 * KtAxisAngleToRotation. The coordinate-system forms reuse the matrix forms for the rotation and
 * blend the origin on its own.
 */
#include "math/KtQuaternion.h"

#include <cmath>
#include <ostream>

#include "math/KtEuler.h"

KtQuaternion& KtQuaternion::negated(KtQuaternion& out, const KtQuaternion& q) {
  out = KtQuaternion(-q.w, -q.x, -q.y, -q.z);
  return out;
}

KtQuaternion& KtQuaternion::scaled(KtQuaternion& out, const KtQuaternion& q, float s) {
  out = KtQuaternion(q.w * s, q.x * s, q.y * s, q.z * s);
  return out;
}

KtQuaternion& KtQuaternion::add(KtQuaternion& out, const KtQuaternion& a, const KtQuaternion& b) {
  out = KtQuaternion(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
  return out;
}

KtQuaternion& KtQuaternion::conjugate(KtQuaternion& out, const KtQuaternion& q) {
  out = KtQuaternion(q.w, -q.x, -q.y, -q.z);
  return out;
}

// Vector form of the Hamilton product: w = a.w b.w − va·vb and v = a.w vb + b.w va + va × vb. The
// cross term makes the product order-dependent, so swapping a and b composes the two rotations the
// other way round.
KtQuaternion& KtQuaternion::multiply(KtQuaternion& out, const KtQuaternion& a, const KtQuaternion& b) {
  KtPoint v1(a.x, a.y, a.z), v2(b.x, b.y, b.z);
  KtPoint c = KtCross(v1, v2);
  float w = a.w * b.w - KtDot(v1, v2);
  out = KtQuaternion(w, a.w * v2.x + b.w * v1.x + c.x, a.w * v2.y + b.w * v1.y + c.y,
                     a.w * v2.z + b.w * v1.z + c.z);
  return out;
}

float KtQuaternion::dot(const KtQuaternion& a, const KtQuaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Applies q without building a matrix: t = 2 (u × v), then out = v + w t + u × t. Example: q =
// (√½, 0, 0, √½) and v = (1, 0, 0) give t = (0, √2, 0), w t = (0, 1, 0) and u × t = (−1, 0, 0), so
// out = (0, 1, 0).
KtPoint& KtQuaternion::rotate(KtPoint& out, const KtPoint& v, const KtQuaternion& q) {
  KtPoint u(q.x, q.y, q.z);
  KtPoint t = KtCross(u, v);
  t = KtPoint(2 * t.x, 2 * t.y, 2 * t.z);
  KtPoint ut = KtCross(u, t);
  out = KtPoint(v.x + q.w * t.x + ut.x, v.y + q.w * t.y + ut.y, v.z + q.w * t.z + ut.z);
  return out;
}

void KtQuaternion::toRotMatrix(KtRotMatrix& out) const { KtQuaternionToRotMatrix(out, *this); }

KtQuaternion& KtQuaternionSlerp(KtQuaternion& out, const KtQuaternion& q1, const KtQuaternion& q2, float t) {
  float d = KtQuaternion::dot(q1, q2);
  // s is sin θ while |d| ≤ 1. When rounding pushes |d| past 1 the root is NaN, and NaN > 0 is
  // false, so that case falls back to q1 just as d = ±1 does. Example: d = 0 and t = 0.5 give θ =
  // π/2, s = 1 and k1 = k2 ≈ 0.7071.
  float s = std::sqrt(1 - d * d);
  float theta = std::acos(d);
  if (s > 0) {
    float k1 = float(std::sin(double((1 - t) * theta)) / double(s));
    float k2 = float(std::sin(double(t * theta)) / double(s));
    KtQuaternion a, b;
    KtQuaternion::scaled(a, q1, k1);
    KtQuaternion::scaled(b, q2, k2);
    KtQuaternion::add(out, a, b);
  } else {
    out = q1;
  }
  return out;
}

std::ostream& KtPrintQuaternion(std::ostream& out, const KtQuaternion& q) {
  out << "(" << double(q.w) << ",";
  KtPrintPoint(out, KtPoint(q.x, q.y, q.z));
  return out << ")";
}

void KtQuaternionToRotMatrix(KtRotMatrix& out, const KtQuaternion& q) {
  float w = q.w, x = q.x, y = q.y, z = q.z;
  float* m = out.m;
  // Row-convention layout. Example: q = (√½, 0, 0, √½) gives m[0] = 0, m[1] = 1, m[3] = −1, m[4] =
  // 0 and m[8] = 1. Row 0, the image of x, is then (0, 1, 0), the same as rotate gives.
  m[0] = 1 - 2 * y * y - 2 * z * z;
  m[1] = 2 * (x * y + w * z);
  m[2] = 2 * (x * z - w * y);
  m[3] = 2 * (x * y - w * z);
  m[4] = 1 - 2 * x * x - 2 * z * z;
  m[5] = 2 * (y * z + w * x);
  m[6] = 2 * (x * z + w * y);
  m[7] = 2 * (y * z - w * x);
  m[8] = 1 - 2 * x * x - 2 * y * y;
}

KtRotMatrix KtQuaternionToRotMatrix(const KtQuaternion& q) {
  KtRotMatrix m;
  KtQuaternionToRotMatrix(m, q);
  return m;
}

void KtRotationToQuaternion(const KtRotMatrix& m, KtQuaternion& out) {
  // One half-angle quaternion per axis. The product order qx ⊗ qy ⊗ qz goes with the order code
  // passed to KtEulerFromRotMatrix, so the two must change together.
  static const int kOrder[3] = {1, 2, 3};
  float a[3] = {0, 0, 0};
  KtEulerFromRotMatrix(a, kOrder, m);
  KtQuaternion qx(std::cos(0.5f * a[0]), std::sin(0.5f * a[0]), 0, 0);
  KtQuaternion qy(std::cos(0.5f * a[1]), 0, std::sin(0.5f * a[1]), 0);
  KtQuaternion qz(std::cos(0.5f * a[2]), 0, 0, std::sin(0.5f * a[2]));
  KtQuaternion xy;
  KtQuaternion::multiply(xy, qx, qy);
  KtQuaternion::multiply(out, xy, qz);
}

void KtInterpolateRotation(KtRotMatrix& out, const KtRotMatrix& r1, const KtRotMatrix& r2, float t) {
  KtRotMatrix r1t, delta, step;
  KtRotMatrix::transposed(r1t, r1);
  // delta = r2 · r1ᵀ, so delta · r1 = r2 when r1 is orthonormal. Scaling delta's rotation vector
  // by t and applying the step before r1 runs from r1 at t = 0 to r2 at t = 1.
  KtRotMatrix::multiply(delta, r2, r1t);
  KtPoint r;
  KtRotationToAxisAngle(delta, r);
  r = KtPoint(r.x * t, r.y * t, r.z * t);
  KtAxisAngleToRotation(step, r);
  KtRotMatrix::multiply(out, step, r1);
}

KtRotMatrix KtInterpolateRotation(const KtRotMatrix& r1, const KtRotMatrix& r2, float t) {
  KtRotMatrix out;
  KtInterpolateRotation(out, r1, r2, t);
  return out;
}

void KtInterpolateCoordSystemInto(KtCoordSystem& out, const KtCoordSystem& c1, const KtCoordSystem& c2, float t) {
  // The result is built in a local and copied to out last, so out may be c1 or c2.
  KtCoordSystem result = KtCoordSystem::identity;
  KtRotMatrix a, b, r;
  c1.getRotation(a);
  c2.getRotation(b);
  KtInterpolateRotation(r, a, b, t);
  result.setRotation(r);
  KtPoint o1 = c1.origin(), o2 = c2.origin();
  result.setOrigin(KtPoint(o1.x + (o2.x - o1.x) * t, o1.y + (o2.y - o1.y) * t, o1.z + (o2.z - o1.z) * t));
  out = result;
}

KtCoordSystem KtInterpolateCoordSystem(const KtCoordSystem& c1, const KtCoordSystem& c2, float t) {
  KtCoordSystem out;
  KtInterpolateCoordSystemInto(out, c1, c2, t);
  return out;
}

void KtInterpolateRotationQuadratic(KtRotMatrix& out, const KtRotMatrix& r1, const KtRotMatrix& r2,
                                    const KtRotMatrix& r3, float t1, float t2, float t3, float t) {
  KtRotMatrix r2t, d1, d3, step;
  KtRotMatrix::transposed(r2t, r2);
  // These are the rotation vectors of r1 and r3 relative to the centre r2. The centre's own vector
  // is zero, so its Lagrange term drops out.
  KtRotMatrix::multiply(d1, r1, r2t);
  KtRotMatrix::multiply(d3, r3, r2t);
  KtPoint a1, a3;
  KtRotationToAxisAngle(d1, a1);
  KtRotationToAxisAngle(d3, a3);
  // w1 and w3 are the Lagrange weights at the shifted time d = t − t2. Example: times 0, 1, 2 and
  // t = 1.5 give e1 = −1, e3 = 1, d = 0.5, den = −2, w1 = −0.125 and w3 = 0.375. At t = t2 the
  // step is the identity and out = r2.
  float e1 = t1 - t2, e3 = t3 - t2, d = t - t2;
  float den = e1 * e3 * (e3 - e1);
  float w1 = e3 * d * (e3 - d) / den;
  float w3 = e1 * d * (d - e1) / den;
  KtPoint a(w1 * a1.x + w3 * a3.x, w1 * a1.y + w3 * a3.y, w1 * a1.z + w3 * a3.z);
  KtAxisAngleToRotation(step, a);
  KtRotMatrix::multiply(out, step, r2);
}

KtRotMatrix KtInterpolateRotationQuadratic(const KtRotMatrix& r1, const KtRotMatrix& r2, const KtRotMatrix& r3,
                                           float t1, float t2, float t3, float t) {
  KtRotMatrix out;
  KtInterpolateRotationQuadratic(out, r1, r2, r3, t1, t2, t3, t);
  return out;
}

void KtInterpolateCoordSystemQuadratic(KtCoordSystem& out, const KtCoordSystem& c1, const KtCoordSystem& c2,
                                       const KtCoordSystem& c3, float t1, float t2, float t3, float t) {
  KtCoordSystem result = KtCoordSystem::identity;
  KtRotMatrix a, b, c, r;
  c1.getRotation(a);
  c2.getRotation(b);
  c3.getRotation(c);
  KtInterpolateRotationQuadratic(r, a, b, c, t1, t2, t3, t);
  result.setRotation(r);
  // Elements 12 to 14 are each fitted on their own parabola through the three times.
  for (int k = 0; k < 3; ++k)
    result.m[12 + k] = KtQuadraticThrough(t1, c1.m[12 + k], t2, c2.m[12 + k], t3, c3.m[12 + k], t);
  out = result;
}

KtCoordSystem KtInterpolateCoordSystemQuadratic(const KtCoordSystem& c1, const KtCoordSystem& c2,
                                                const KtCoordSystem& c3, float t1, float t2, float t3, float t) {
  KtCoordSystem out;
  KtInterpolateCoordSystemQuadratic(out, c1, c2, c3, t1, t2, t3, t);
  return out;
}

float KtQuadraticThrough(float t1, float y1, float t2, float y2, float t3, float y3, float t) {
  // p expands to (t1 − t2)(t1 − t3)(t2 − t3), the shared denominator of a, b and k, and it is zero
  // when two times are equal. Example: the points (0, 0), (1, 1), (2, 4) give p = −2, a = 1, b = 0
  // and k = 0, so t = 3 returns 9.
  float p = (t2 * t3 - (t2 + t3 - t1) * t1) * (t2 - t3);
  float a = ((t2 - t3) * y1 + (t3 - t1) * y2 + (t1 - t2) * y3) / p;
  float b = ((t3 * t3 - t2 * t2) * y1 + (t1 * t1 - t3 * t3) * y2 + (t2 * t2 - t1 * t1) * y3) / p;
  float k = ((t2 - t3) * t2 * t3 * y1 + t3 * t1 * (t3 - t1) * y2 + t1 * t2 * (t1 - t2) * y3) / p;
  return a * t * t + b * t + k;
}
