/*
 * Implements Hamilton products and quaternion rotation of vectors, both worked through the vector
 * part (x, y, z). Each result is computed in full before it is stored, which lets outputs be the
 * same objects as inputs.
 */
#include "analysis_kit/KtQuaterniond.h"

#include <algorithm>
#include <cmath>

namespace {

// a · b, Hamilton product.
KtQuaterniond product(const KtQuaterniond& a, const KtQuaterniond& b) {
  KtVector3d av(a.x, a.y, a.z), bv(b.x, b.y, b.z);
  KtVector3d v = bv * a.w + av * b.w + KtVector3d::cross(av, bv);
  return KtQuaterniond(a.w * b.w - KtVector3d::dot(av, bv), v.x, v.y, v.z);
}

}  // namespace

void KtQuaterniond::preMultiply(const KtQuaterniond& r) { *this = product(r, *this); }

void KtQuaterniond::postMultiply(const KtQuaterniond& r) { *this = product(*this, r); }

void KtQuaterniond::rotate(KtVector3d& out, const KtQuaterniond& q, const KtVector3d& v) {
  KtVector3d qv(q.x, q.y, q.z);
  // With t = 2 q × v, the sum v + w t + q × t equals q v q* for a unit q, without forming a
  // matrix.
  KtVector3d t = KtVector3d::cross(qv, v) * 2;
  out = v + t * q.w + KtVector3d::cross(qv, t);
}

void KtQuaterniond::rotateInverse(KtVector3d& out, const KtQuaterniond& q, const KtVector3d& v) {
  KtVector3d qv(q.x, q.y, q.z);
  KtVector3d t = KtVector3d::cross(qv, v) * 2;
  // The conjugate negates the vector part, which flips t but leaves q × t unchanged, so only the w
  // term changes sign.
  out = v - t * q.w + KtVector3d::cross(qv, t);
}

void KtQuaterniond::toRotationVector(KtVector3d& out, const KtQuaterniond& q) {
  KtVector3d v(q.x, q.y, q.z);
  double l = v.length();
  // Rounding can carry w of a unit quaternion just past ±1, where acos has no value.
  double angle = 2 * std::acos(std::clamp(q.w, -1.0, 1.0));
  // Example: q = (cos 45°, 0, 0, sin 45°) gives an angle of π/2 and out = (0, 0, π/2).
  out = l == 0 ? KtVector3d(0, 0, 0) : KtVector3d(v.x * angle / l, v.y * angle / l, v.z * angle / l);
}

void KtQuaterniond::fromRotationVector(KtQuaterniond& out, const KtVector3d& r) {
  double theta = r.length();
  // Testing θ first keeps r · s / θ away from 0 / 0.
  if (theta == 0) {
    out = KtQuaterniond(1, 0, 0, 0);
    return;
  }
  double s = std::sin(theta / 2);
  out = KtQuaterniond(std::cos(theta / 2), r.x * s / theta, r.y * s / theta, r.z * s / theta);
}
