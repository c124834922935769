/*
 * Composes rotation matrices from axis rotations applied in a coded order, and decomposes them
 * back by feeding matrix elements to atan2, with one branch for orders whose first and last axes
 * agree and another for the rest. The closest-triple routines share one path: reorder by axis code
 * into positional triples, choose the candidate or its twin by the process-wide continuity mode,
 * then wrap each component to the reference with KtWrapAngleNear. KtWrapAngleNear first hands far
 * angles to reduceFar, then adjusts by whole turns. keepAxisRotation chains a decomposition, two
 * closest-triple searches and a recomposition. Rotation vectors are read back through a
 * quaternion.
 */
#include "math/KtEuler.h"

#include <cmath>

#include "math/KtQuaternion.h"

namespace {

// Single-precision roundings of π, 2π and π/2; classify compares against kHalfPi exactly.
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
const float kHalfPi = 1.5707964f;
// Beyond this many radians from the target a wrap is first reduced in double,
// so that huge angles do not take millions of steps.
const double kFarAngle = 64 * 6.283185307179586;

int gContinuityMode = 1;
int gEulerOption = 438;

// atan2 in double on single-precision arguments, rounded to single.
float at2(float y, float x) { return float(std::atan2(double(y), double(x))); }

// Turns come off one at a time. When subtracting 2π no longer changes a float this large, or the
// angle is infinite, the loop stops instead of spinning. A NaN fails the comparison and is
// returned as it is.
float subtractTurnsWhileAbove(float angle, float limit) {
  while (angle > limit) {
    float next = angle - kTwoPi;
    if (next == angle) break;
    angle = next;
  }
  return angle;
}

float addTurnsWhileBelow(float angle, float limit) {
  while (angle < limit) {
    float next = angle + kTwoPi;
    if (next == angle) break;
    angle = next;
  }
  return angle;
}

// Brings a far angle within about a turn of the centre; near angles are kept as they are.
float reduceFar(float centre, float angle) {
  double d = double(angle) - double(centre);
  // remainder puts d within [−π, π] before the float rounding; e.g. centre 0, angle 1000 gives
  // about 1000 − 159 · 2π ≈ 0.97.
  if (std::fabs(d) > kFarAngle) angle = float(double(centre) + std::remainder(d, 2 * 3.141592653589793));
  return angle;
}

// The middle angle brought into [−π, π] for the quadrant test.
float intoHalfTurn(float b) {
  // An infinity or NaN comes back unchanged, and classify then counts it as outside.
  if (!std::isfinite(b)) return b;
  b = reduceFar(0, b);
  b = addTurnsWhileBelow(b, -kPi);
  return subtractTurnsWhileAbove(b, kPi);
}

enum Quadrant { kInside, kBoundary, kOutside };

// A NaN fails every comparison and lands in kOutside; only the exact single-precision ±kHalfPi
// counts as the boundary.
Quadrant classify(float b) {
  if (b > -kHalfPi && b < kHalfPi) return kInside;
  if (b == kHalfPi || b == -kHalfPi) return kBoundary;
  return kOutside;
}

void wrapTriple(float out[3], const float reference[3], const float t[3]) {
  for (int k = 0; k < 3; ++k) out[k] = KtWrapAngleNear(reference[k], t[k]);
}

// Squared distance, each term added in double and the sum rounded to single after each.
float distance2(const float a[3], const float reference[3]) {
  float sum = 0;
  for (int k = 0; k < 3; ++k) {
    float d = a[k] - reference[k];
    sum = float(double(sum) + double(d) * double(d));
  }
  return sum;
}

void closestByMode(float out[3], const float reference[3], const float candidate[3]) {
  if (gContinuityMode == 1)
    KtClosestEulerAnglesByQuadrant(out, reference, candidate);
  else
    KtClosestEulerAnglesByDistance(out, reference, candidate);
}

}  // namespace

bool KtIsEulerOrder(const int order[3]) {
  for (int k = 0; k < 3; ++k)
    if (order[k] < 1 || order[k] > 3) return false;
  return true;
}

KtRotMatrix& KtRotMatrixFromEuler(KtRotMatrix& out, const float angles[3], const int order[3]) {
  KtRotMatrix m;
  // Each step picks its angle by axis code, so a repeated code reuses that axis' angle. A refused
  // order skips the loop, and out receives m as constructed; the result is built in a local and
  // copied once.
  if (KtIsEulerOrder(order)) {
    for (int k = 0; k < 3; ++k) {
      float a = angles[order[k] - 1];
      switch (order[k]) {
        case 1: m.rotateX(a); break;
        case 2: m.rotateY(a); break;
        default: m.rotateZ(a); break;
      }
    }
  }
  out = m;
  return out;
}

KtRotMatrix& KtRotMatrixFromEulerArrays(KtRotMatrix& out, const KtFloatArray& angles, const KtIntArray& order) {
  if (angles.count() < 3 || order.count() < 3) {
    out = KtRotMatrix::identity;
    return out;
  }
  return KtRotMatrixFromEuler(out, angles.data(), order.data());
}

KtRotMatrix& KtRotMatrixFromEulerPoint(KtRotMatrix& out, const KtPoint& angles, const KtIntArray& order) {
  KtFloatArray a(3);
  a[0] = angles.x;
  a[1] = angles.y;
  a[2] = angles.z;
  return KtRotMatrixFromEulerArrays(out, a, order);
}

bool KtEulerFromRotMatrix(float out[3], const int order[3], const KtRotMatrix& rot) {
  if (!KtIsEulerOrder(order)) return false;
  // i, j, k are the zero-based axes of the first, middle and last positions. A proper order needs
  // the third axis m: for {1, 2, 1}, i = 0 and j = 1, so m starts at 1 and moves to 2.
  const int i = order[0] - 1, j = order[1] - 1, k = order[2] - 1;
  auto e = [&rot](int r, int c) { return rot.m[3 * r + c]; };
  float a, b, c;
  if (i == k) {
    int m = (i + 1) % 3;
    if (j == m) m = (i + 2) % 3;
    // s is never negative, so b = atan2(s, e(i, i)) lies in [0, π].
    float s = std::sqrt(e(i, j) * e(i, j) + e(i, m) * e(i, m));
    b = at2(s, e(i, i));
    double mii = e(i, i);
    // Near either end of e(i, i), a and c come from their combined angle, sigma (sum) or delta
    // (difference), read from the j and m rows. When s is exactly 0, a takes half of it. A NaN
    // element falls to the middle branch.
    if (mii >= 0.70711) {
      float sigma = at2(e(j, m) - e(m, j), e(j, j) + e(m, m));
      a = s != 0 ? at2(e(i, j), -e(i, m)) : 0.5f * sigma;
      c = sigma - a;
    } else if (mii > -0.70711 || std::isnan(mii)) {
      a = at2(e(i, j), -e(i, m));
      c = at2(e(j, i), e(m, i));
    } else {
      float delta = at2(e(j, m) + e(m, j), e(j, j) - e(m, m));
      a = s != 0 ? at2(e(i, j), -e(i, m)) : 0.5f * delta;
      c = a - delta;
    }
  } else {
    // For orders with three distinct axes, s ≥ 0 makes b = atan2(e(k, i), s) lie in [−π/2, π/2].
    float s = std::sqrt(e(k, j) * e(k, j) + e(k, k) * e(k, k));
    b = at2(e(k, i), s);
    double mki = e(k, i);
    if (mki >= 0.70711) {
      float sigma = at2(e(i, j) + e(j, k), e(j, j) - e(i, k));
      a = s != 0 ? at2(-e(k, j), e(k, k)) : 0.5f * sigma;
      c = sigma - a;
    } else if (mki > -0.70711 || std::isnan(mki)) {
      a = at2(-e(k, j), e(k, k));
      c = at2(-e(j, i), e(i, i));
    } else {
      float delta = at2(e(j, k) - e(i, j), e(j, j) + e(i, k));
      a = s != 0 ? at2(-e(k, j), e(k, k)) : 0.5f * delta;
      c = a - delta;
    }
  }
  // The formulas assume j follows i cyclically (X→Y, Y→Z, Z→X); any other order negates all three
  // angles. E.g. {1, 3, 2} has i = 0 and j = 2 ≠ 1, so it is negated.
  if (j != (i + 1) % 3) {
    a = -a;
    b = -b;
    c = -c;
  }
  out[i] = a;
  out[j] = b;
  out[k] = c;
  return true;
}

float KtWrapAngleNear(float reference, float angle) {
  if (!std::isfinite(reference) || !std::isfinite(angle)) return angle;
  angle = reduceFar(reference, angle);
  // Both loops compare strictly, so an angle of exactly reference + π is kept. E.g. reference 0
  // and angle 7 give 7 − 2π ≈ 0.717.
  angle = subtractTurnsWhileAbove(angle, reference + kPi);
  return addTurnsWhileBelow(angle, reference - kPi);
}

void KtClosestEulerAnglesByDistance(float out[3], const float reference[3], const float candidate[3]) {
  // Both the candidate and its twin are wrapped before measuring, so the distances compare the
  // wrapped forms.
  const float twin[3] = {candidate[0] + kPi, kPi - candidate[1], candidate[2] + kPi};
  float wc[3], wt[3];
  wrapTriple(wc, reference, candidate);
  wrapTriple(wt, reference, twin);
  float dc = distance2(wc, reference);
  float dt = distance2(wt, reference);
  // A tie keeps the candidate; a NaN distance fails >= and picks the twin.
  const float* chosen = dt >= dc ? wc : wt;
  for (int k = 0; k < 3; ++k) out[k] = chosen[k];
}

void KtClosestEulerAnglesByQuadrant(float out[3], const float reference[3], const float candidate[3]) {
  Quadrant qr = classify(intoHalfTurn(reference[1]));
  Quadrant qc = classify(intoHalfTurn(candidate[1]));
  // The twin is used when the two middle angles lie on opposite sides of ±π/2, or when both sit
  // exactly on it. A boundary paired with inside or outside keeps the candidate. E.g. reference b
  // 0.3 and candidate b 2.9 give the twin's b as π − 2.9 ≈ 0.24.
  bool useTwin = (qr == kInside && qc == kOutside) || (qr == kOutside && qc == kInside) ||
                 (qr == kBoundary && qc == kBoundary);
  float t[3] = {candidate[0], candidate[1], candidate[2]};
  if (useTwin) {
    t[0] = candidate[0] + kPi;
    t[1] = kPi - candidate[1];
    t[2] = candidate[2] + kPi;
  }
  wrapTriple(out, reference, t);
}

bool KtClosestEulerAngles(float out[3], const float reference[3], const float candidate[3], const int order[3]) {
  if (!KtIsEulerOrder(order)) return false;
  float r[3], c[3], p[3];
  // Inputs are copied into positional locals before out is written, so out may be reference or
  // candidate.
  for (int k = 0; k < 3; ++k) {
    r[k] = reference[order[k] - 1];
    c[k] = candidate[order[k] - 1];
  }
  closestByMode(p, r, c);
  // With a proper order the repeated axis' slot is written twice and keeps the last position's
  // value.
  for (int k = 0; k < 3; ++k) out[order[k] - 1] = p[k];
  return true;
}

bool KtClosestEulerAnglesOrdered(KtFloatArray& out, const KtFloatArray& reference, const KtFloatArray& candidate,
                                 const KtIntArray& order) {
  if (reference.count() < 3 || candidate.count() < 3 || order.count() < 3 || !KtIsEulerOrder(order.data()))
    return false;
  // Inputs are copied before the resize, so out may be one of the input arrays. The order was
  // checked above, so the final call cannot refuse after out has grown.
  float r[3], c[3];
  for (int k = 0; k < 3; ++k) {
    r[k] = reference[k];
    c[k] = candidate[k];
  }
  if (out.count() < 3) out.resize(3);
  return KtClosestEulerAngles(out.data(), r, c, order.data());
}

bool KtClosestEulerAnglesArrays(KtFloatArray& out, const KtFloatArray& reference, const KtFloatArray& candidate) {
  if (reference.count() < 3 || candidate.count() < 3) return false;
  float r[3], c[3], p[3];
  for (int k = 0; k < 3; ++k) {
    r[k] = reference[k];
    c[k] = candidate[k];
  }
  closestByMode(p, r, c);
  if (out.count() < 3) out.resize(3);
  for (int k = 0; k < 3; ++k) out[k] = p[k];
  return true;
}

void KtSetEulerContinuityMode(int mode) { gContinuityMode = mode; }
int KtGetEulerContinuityMode() { return gContinuityMode; }
void KtSetEulerOption(int value) { gEulerOption = value; }
int KtGetEulerOption() { return gEulerOption; }

bool KtRotMatrix::keepAxisRotation(int axis) {
  if (axis < 0 || axis > 2) return false;
  // Each order begins with the kept axis' code; e.g. axis 1 (Y) uses {2, 1, 3}.
  static const int kOrders[3][3] = {{1, 3, 2}, {2, 1, 3}, {3, 2, 1}};
  const int* order = kOrders[axis];
  float e[3] = {0, 0, 0};
  // The order is a fixed valid row, so the decomposition's result is not checked.
  KtEulerFromRotMatrix(e, order, *this);
  float r1[3] = {0, 0, 0}, r2[3] = {0, 0, 0};
  r1[axis] = e[axis];
  // The two references differ by half a turn on the kept axis and are zero elsewhere. The
  // candidate is matched to each, and the match whose other two angles have the smaller sum of
  // absolute values wins; a tie goes to the half-turn reference.
  r2[axis] = kPi + e[axis];
  float c1[3] = {0, 0, 0}, c2[3] = {0, 0, 0};
  KtClosestEulerAngles(c1, r1, e, order);
  KtClosestEulerAngles(c2, r2, e, order);
  double s1 = 0, s2 = 0;
  for (int k = 0; k < 3; ++k)
    if (k != axis) {
      s1 += std::fabs(double(c1[k]));
      s2 += std::fabs(double(c2[k]));
    }
  float kept[3] = {0, 0, 0};
  kept[axis] = s2 > s1 ? c1[axis] : c2[axis];
  // The matrix is rebuilt from the kept angle alone; the other two angles are dropped.
  KtRotMatrixFromEuler(*this, kept, order);
  return true;
}

void KtAxisAngleToRotation(KtRotMatrix& out, const KtPoint& rotation) {
  // A NaN length fails theta > 0 and also gives the identity.
  float theta = KtLength(rotation);
  if (theta > 0) {
    KtPoint u(rotation.x / theta, rotation.y / theta, rotation.z / theta);
    KtRotationAboutAxis(out, u, theta);
  } else {
    out = KtRotMatrix::identity;
  }
}

void KtRotationToAxisAngle(const KtRotMatrix& m, KtPoint& out) {
  KtQuaternion q;
  KtRotationToQuaternion(m, q);
  float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  // s ≥ 0 puts theta in [0, 2π] before the wrap; e.g. s 0.5 and w −0.866 give 2 · 2.618 = 5.236,
  // wrapped to −1.047.
  float theta = float(2.0 * std::atan2(double(s), double(q.w)));
  if (theta > kPi) theta -= kTwoPi;
  if (theta < -kPi) theta += kTwoPi;
  // Below s = 0.001 there is no division by s; 2 · (x, y, z) is used instead, the small-angle form
  // of axis times angle.
  if (double(s) > 0.001)
    out = KtPoint(q.x * theta / s, q.y * theta / s, q.z * theta / s);
  else
    out = KtPoint(2 * q.x, 2 * q.y, 2 * q.z);
}

// Unlike at2, this calls the float overload, so the computation itself is single precision.
void KtAtan2(float& out, float y, float x) { out = std::atan2(y, x); }
