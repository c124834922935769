/*
 * Implements the rotation kit. Euler angles are read from fixed matrix elements chosen per axis
 * order from two six-row tables. Matrices reach rotation vectors and quaternions through the same
 * trace formula, and a separate axis reader handles half turns, where the trace gives no axis.
 * Relative rotations and angle scaling are built on those conversions and the quaternion type. No
 * state is kept between calls.
 */
#include "analysis_kit/KtRotation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

enum { kX = 0, kY = 1, kZ = 2 };

// One row of the decomposition tables. An element code c stands for
// sign(c) · m[|c| − 1].
struct EulerRow {
  // first and second name the axis pair the row serves. k codes the element that yields the middle
  // angle, through acos for proper orders and through asin of its negation otherwise.
  int first, second;
  int k;
  int p1, p2;  // a1 = atan2(p1, p2)
  int q1, q2;  // a3 = atan2(q1, q2)
  int d1, d2;  // a1 at the middle angle's limit
  bool negate;
};

const EulerRow kProper[] = {
    {kZ, kY, 9, -8, -7, -6, 3, -4, 5, true},  {kZ, kX, 9, 7, -8, 3, 6, 2, 1, false},
    {kY, kZ, 5, 6, -4, 8, 2, 7, 9, false},    {kY, kX, 5, -4, -6, -2, 8, -3, 1, true},
    {kX, kZ, 1, -3, -2, -7, 4, -8, 9, true},  {kX, kY, 1, 2, -3, 4, 7, 6, 5, false},
};

const EulerRow kTaitBryan[] = {
    {kZ, kY, 3, 2, 1, 6, 9, 8, 5, false},    {kZ, kX, 6, -4, 5, -3, 9, -7, 1, true},
    {kY, kZ, 2, -3, 1, -8, 5, -6, 9, true},  {kY, kX, 8, 7, 9, 2, 5, 4, 1, false},
    {kX, kZ, 4, 6, 5, 7, 1, 3, 9, false},    {kX, kY, 7, -8, 9, -4, 1, -2, 5, true},
};

// An element code 3 gives m.m[2], and code −3 gives −m.m[2].
double element(const KtMatrix3d& m, int code) { return code > 0 ? m.m[code - 1] : -m.m[-code - 1]; }

// Every pair KtEulerFromMatrix builds has a row in both tables, so the fallback to the first row
// is reached only by other pairs.
const EulerRow& findRow(const EulerRow (&table)[6], int first, int second) {
  for (const EulerRow& row : table)
    if (row.first == first && row.second == second) return row;
  return table[0];
}

// v moved by whole turns to lie nearest to r.
double nearestTurn(double v, double r) { return v + 2 * M_PI * std::floor((r - v + M_PI) / (2 * M_PI)); }

double squaredDistance(double a1, double a2, double a3, double r1, double r2, double r3) {
  return (a1 - r1) * (a1 - r1) + (a2 - r2) * (a2 - r2) + (a3 - r3) * (a3 - r3);
}

// The unit axis of a half turn m = 2uᵀu − I, read from its largest diagonal
// element and the symmetric part; the sign of u is free.
KtVector3d halfTurnAxis(const KtMatrix3d& m) {
  int i = 0;
  if (m.m[4] > m.m[3 * i + i]) i = 1;
  if (m.m[8] > m.m[3 * i + i]) i = 2;
  double u[3];
  u[i] = std::sqrt(std::max(0.0, (m.m[3 * i + i] + 1) / 2));
  // A non-positive or NaN u_i means m is no half turn; the X axis is returned instead.
  if (!(u[i] > 0)) return KtVector3d(1, 0, 0);
  for (int j = 0; j < 3; ++j)
    if (j != i) u[j] = (m.m[3 * i + j] + m.m[3 * j + i]) / (4 * u[i]);
  KtVector3d axis(u[0], u[1], u[2]);
  if (axis.normalize() != 0) return KtVector3d(1, 0, 0);
  return axis;
}

// Rounding can carry a cosine just past ±1, where std::acos would return NaN.
double clampedAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

}  // namespace

void KtEulerFromMatrix(double& a1, double& a2, double& a3, const KtMatrix3d& m, int axis1, int axis2, int axis3) {
  int first, second;
  if (axis1 == 2) {
    first = kZ;
    second = axis2 == 1 ? kY : kX;
  } else if (axis1 == 1) {
    first = kY;
    second = axis2 == 0 ? kX : kZ;
  } else {
    first = kX;
    second = axis2 == 2 ? kZ : kY;
  }
  // The order is proper when the third axis repeats the first.
  bool proper = axis3 == axis1;
  const EulerRow& row = findRow(proper ? kProper : kTaitBryan, first, second);
  // Rounding can carry the middle element of a rotation just past ±1.
  double k = std::clamp(element(m, row.k), -1.0, 1.0);
  // side is |sin a2| for proper orders and |cos a2| otherwise. Zero means the first and third axes
  // line up, and only their combined angle is defined.
  double side = std::sqrt(1 - k * k);
  if (proper)
    a2 = std::acos(k);
  else
    a2 = std::asin(-k);
  if (side != 0) {
    a1 = std::atan2(element(m, row.p1), element(m, row.p2));
    a3 = std::atan2(element(m, row.q1), element(m, row.q2));
  } else {
    a3 = 0;
    double d1 = element(m, row.d1);
    // In the locked case the Tait-Bryan form multiplies d1 by −k, which is ±1 here, to give the
    // combined turn its sign.
    a1 = std::atan2(proper ? d1 : -k * d1, element(m, row.d2));
  }
  if (row.negate) a2 = -a2;
}

void KtEulerNearest(double& a1, double& a2, double& a3, int axis1, int /*axis2*/, int axis3, double r1, double r2,
                    double r3) {
  // b is the middle angle of the equivalent triple, −a2 for proper orders and π − a2 otherwise.
  // The outer angles shift by a half turn.
  double b = axis1 == axis3 ? -a2 : M_PI - a2;
  double s1 = nearestTurn(a1 + M_PI, r1), s2 = nearestTurn(b, r2), s3 = nearestTurn(a3 + M_PI, r3);
  a1 = nearestTurn(a1, r1);
  a2 = nearestTurn(a2, r2);
  a3 = nearestTurn(a3, r3);
  if (squaredDistance(a1, a2, a3, r1, r2, r3) > squaredDistance(s1, s2, s3, r1, r2, r3)) {
    a1 = s1;
    a2 = s2;
    a3 = s3;
  }
}

void KtRotationVectorFromMatrix(KtVector3d& r, const KtMatrix3d& m) {
  const double* e = m.m;
  // t = 1 + trace = 4w² for the unit quaternion (w, v) of m, so w = cos(θ/2), and the off-diagonal
  // differences equal 4w times each part of v.
  double t = 1 + e[0] + e[4] + e[8];
  if (t > 0) {
    double w = std::sqrt(t) / 2;
    KtVector3d v((e[5] - e[7]) / (4 * w), (e[6] - e[2]) / (4 * w), (e[1] - e[3]) / (4 * w));
    // For the identity the differences vanish, normalize fails and r is zero. Otherwise v is made
    // unit and scaled by θ = 2 acos w.
    if (v.normalize() != 0) {
      r = KtVector3d(0, 0, 0);
      return;
    }
    r = v * (2 * clampedAcos(w));
  } else {
    // t ≤ 0 only near a half turn. With t = 0 the angle is 2 acos 0 = π, and the axis comes from
    // halfTurnAxis.
    r = halfTurnAxis(m) * (2 * clampedAcos(t));
  }
}

void KtRotationMatrixFromVector(KtMatrix3d& m, const KtVector3d& r) {
  KtQuaterniond q;
  KtQuaterniond::fromRotationVector(q, r);
  m = KtMatrix3d::fromQuaternion(q);
}

void KtQuaternionFromMatrix(KtQuaterniond& q, const KtMatrix3d& m) {
  const double* e = m.m;
  double t = 1 + e[0] + e[4] + e[8];
  if (t > 0) {
    double w = std::sqrt(t) / 2;
    q = KtQuaterniond(w, (e[5] - e[7]) / (4 * w), (e[6] - e[2]) / (4 * w), (e[1] - e[3]) / (4 * w));
  } else {
    KtVector3d axis = halfTurnAxis(m);
    // For t = 0 this is the half-turn quaternion (0, u).
    q = KtQuaterniond(t, axis.x, axis.y, axis.z);
  }
}

void KtRelativeRotationVector(const KtMatrix3d& a, const KtMatrix3d& b, KtVector3d& r) {
  KtMatrix3d bt, product;
  KtMatrix3d::transposed(bt, b);
  // bᵀ undoes the rotation b, so a equal to b gives the zero vector.
  KtMatrix3d::multiply(product, a, bt);
  KtRotationVectorFromMatrix(r, product);
}

double KtRelativeRotationAngle2(const KtMatrix3d& a, const KtMatrix3d& b) {
  KtVector3d r;
  KtRelativeRotationVector(a, b, r);
  return KtVector3d::dot(r, r);
}

double KtRelativeRotationAngle(const KtMatrix3d& a, const KtMatrix3d& b) {
  KtVector3d r;
  KtRelativeRotationVector(a, b, r);
  return r.length();
}

void KtScaleRotation(KtMatrix3d& m, double t) {
  KtQuaterniond q;
  // The round trip through the rotation vector keeps the axis and lets t scale only the angle; t =
  // 0.5 gives half the turn.
  KtQuaternionFromMatrix(q, m);
  KtVector3d r;
  KtQuaterniond::toRotationVector(r, q);
  KtQuaterniond::fromRotationVector(q, r * t);
  m = KtMatrix3d::fromQuaternion(q);
}

KtRmsResult KtRms(int n, const double* values) {
  if (n <= 0) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  // Example: values 3 and 4 give sum 25, mean square 12.5 and rms ≈ 3.536.
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += values[i] * values[i];
  double mean = sum / n;
  return {std::sqrt(mean), mean};
}
