#pragma once
// KtQuaterniond is the double-precision rotation quaternion (w, x, y, z), scalar
// part first: four doubles and nothing else. A unit quaternion (cos θ/2, u sin θ/2)
// turns by θ about the unit axis u; KtMatrix3d::fromQuaternion gives the matrix
// that turns row vectors the same way. Products are Hamilton products; nothing
// is normalised behind the caller's back. Outputs may be the same objects as inputs.

#include "analysis_kit/KtVector3d.h"

class KtQuaterniond {
public:
  // The identity (1, 0, 0, 0).
  constexpr KtQuaterniond() = default;
  constexpr KtQuaterniond(double qw, double qx, double qy, double qz) : w(qw), x(qx), y(qy), z(qz) {}

  // q := r · q (r on the left).
  void preMultiply(const KtQuaterniond& r);
  // q := q · r.
  void postMultiply(const KtQuaterniond& r);
  // x, y, z := 0; w unchanged.
  void clearVector() { x = y = z = 0; }

  // out = v rotated by the unit quaternion q.
  static void rotate(KtVector3d& out, const KtQuaterniond& q, const KtVector3d& v);
  // out = v rotated by the conjugate of q: the inverse of rotate.
  static void rotateInverse(KtVector3d& out, const KtQuaterniond& q, const KtVector3d& v);
  // The rotation vector (x, y, z) / |(x, y, z)| · 2 acos(w), the zero vector when
  // (x, y, z) is zero; w is taken as at most 1 in magnitude.
  static void toRotationVector(KtVector3d& out, const KtQuaterniond& q);
  // (cos θ/2, r sin(θ/2) / θ) with θ = |r|; the identity for the zero vector.
  static void fromRotationVector(KtQuaterniond& out, const KtVector3d& r);

  double w = 1;
  double x = 0;
  double y = 0;
  double z = 0;
};
