#pragma once
// KtQuaternion is the rotation quaternion (w, x, y, z), scalar part first, four
// floats and nothing else; a unit quaternion (cos θ/2, u sin θ/2) turns by θ
// about the unit axis u, and matches the KtRotMatrix M for which rotating a
// vector by the quaternion equals v · M. Also here: spherical interpolation, the
// conversions to and from KtRotMatrix, and the interpolation of rotations and
// coordinate systems between two poses (linear in the rotation vector) and
// through three timed poses (quadratic). Nothing is normalised behind the
// caller's back; equal times in the quadratic forms give non-finite values.
// Outputs may be the same object as inputs.

#include <iosfwd>

#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"
#include "math/KtRotMatrix.h"

class KtQuaternion {
public:
  constexpr KtQuaternion() = default;
  constexpr KtQuaternion(float qw, float qx, float qy, float qz) : w(qw), x(qx), y(qy), z(qz) {}

  static KtQuaternion& negated(KtQuaternion& out, const KtQuaternion& q);
  static KtQuaternion& scaled(KtQuaternion& out, const KtQuaternion& q, float s);
  static KtQuaternion& add(KtQuaternion& out, const KtQuaternion& a, const KtQuaternion& b);
  static KtQuaternion& conjugate(KtQuaternion& out, const KtQuaternion& q);
  // Hamilton product a ⊗ b.
  static KtQuaternion& multiply(KtQuaternion& out, const KtQuaternion& a, const KtQuaternion& b);
  static float dot(const KtQuaternion& a, const KtQuaternion& b);
  // v rotated by q (for a unit q, v · KtQuaternionToRotMatrix(q)).
  static KtPoint& rotate(KtPoint& out, const KtPoint& v, const KtQuaternion& q);

  // The rotation matrix of this quaternion, as KtQuaternionToRotMatrix.
  void toRotMatrix(KtRotMatrix& out) const;

  float w = 1;
  float x = 0;
  float y = 0;
  float z = 0;
};

// Spherical linear interpolation from q1 (t = 0) to q2 (t = 1); the shorter arc
// is not chosen and the result is not renormalised; q1 when the two coincide.
KtQuaternion& KtQuaternionSlerp(KtQuaternion& out, const KtQuaternion& q1, const KtQuaternion& q2, float t);
// Writes "(", w, ",", then (x, y, z) as KtPrintPoint writes it, then ")".
std::ostream& KtPrintQuaternion(std::ostream& out, const KtQuaternion& q);
// The rotation matrix of q; q is not normalised first.
void KtQuaternionToRotMatrix(KtRotMatrix& out, const KtQuaternion& q);
KtRotMatrix KtQuaternionToRotMatrix(const KtQuaternion& q);
// A quaternion of the rotation m (built from its X-Y-Z Euler angles); its sign
// is whatever that construction gives.
void KtRotationToQuaternion(const KtRotMatrix& m, KtQuaternion& out);

// Rotation from r1 (t = 0) to r2 (t = 1), linear in the rotation vector; t is not clamped.
void KtInterpolateRotation(KtRotMatrix& out, const KtRotMatrix& r1, const KtRotMatrix& r2, float t);
KtRotMatrix KtInterpolateRotation(const KtRotMatrix& r1, const KtRotMatrix& r2, float t);
// Rotation part as KtInterpolateRotation, origin linear, column 3 (0, 0, 0, 1);
// scale in the axes is not interpolated.
void KtInterpolateCoordSystemInto(KtCoordSystem& out, const KtCoordSystem& c1, const KtCoordSystem& c2, float t);
KtCoordSystem KtInterpolateCoordSystem(const KtCoordSystem& c1, const KtCoordSystem& c2, float t);
// Rotation at time t on the quadratic through r1 at t1, r2 at t2 (the centre)
// and r3 at t3. Requires: three different times.
void KtInterpolateRotationQuadratic(KtRotMatrix& out, const KtRotMatrix& r1, const KtRotMatrix& r2,
                                    const KtRotMatrix& r3, float t1, float t2, float t3, float t);
KtRotMatrix KtInterpolateRotationQuadratic(const KtRotMatrix& r1, const KtRotMatrix& r2, const KtRotMatrix& r3,
                                           float t1, float t2, float t3, float t);
// The same for coordinate systems, each origin coordinate on its own parabola.
void KtInterpolateCoordSystemQuadratic(KtCoordSystem& out, const KtCoordSystem& c1, const KtCoordSystem& c2,
                                       const KtCoordSystem& c3, float t1, float t2, float t3, float t);
KtCoordSystem KtInterpolateCoordSystemQuadratic(const KtCoordSystem& c1, const KtCoordSystem& c2,
                                                const KtCoordSystem& c3, float t1, float t2, float t3, float t);
// Value at t of the parabola through (t1, y1), (t2, y2), (t3, y3).
float KtQuadraticThrough(float t1, float y1, float t2, float y2, float t3, float y3, float t);
