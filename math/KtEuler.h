#pragma once
// Euler angles and rotation vectors: composing a KtRotMatrix from three angles
// about the coordinate axes in a given order, decomposing it back, picking the
// one of the two equivalent triples that is closest to a reference, reducing a
// rotation to one axis, and converting between matrices and rotation vectors
// (axis times angle in radians).
// An order is three axis codes (1 X, 2 Y, 3 Z), first to last; the composed
// matrix is R(last) · R(middle) · R(first), so a row vector turns about the last
// axis first. Angle triples are indexed by axis (0 X, 1 Y, 2 Z) whatever the
// order; inside the closest-triple methods they are positional (first, middle, last).
// Orders come from model files: one with an axis code outside 1-3 is refused,
// never used as an index (composition gives the identity, every other function
// leaves its output unchanged and returns false). Two process-wide settings,
// without locking: the continuity mode (1 quadrant method, else distance method)
// and a second option nothing reads.

#include "math/KtFloatArray.h"
#include "math/KtIntArray.h"
#include "math/KtPoint.h"
#include "math/KtRotMatrix.h"

// True when the three codes are each 1, 2 or 3.
bool KtIsEulerOrder(const int order[3]);

// out = R(o2)(angles[o2 − 1]) · R(o1)(angles[o1 − 1]) · R(o0)(angles[o0 − 1]);
// the identity for a refused order.
KtRotMatrix& KtRotMatrixFromEuler(KtRotMatrix& out, const float angles[3], const int order[3]);
// The same on the first three elements; the identity when either array holds fewer.
KtRotMatrix& KtRotMatrixFromEulerArrays(KtRotMatrix& out, const KtFloatArray& angles, const KtIntArray& order);
KtRotMatrix& KtRotMatrixFromEulerPoint(KtRotMatrix& out, const KtPoint& angles, const KtIntArray& order);

// Decomposes m into angles by axis. For a proper Euler order (first axis =
// last) the repeated axis' slot receives the last angle and the third axis'
// slot is left as it was. False, out untouched, for a refused order.
bool KtEulerFromRotMatrix(float out[3], const int order[3], const KtRotMatrix& m);

// The angle moved by whole turns into [reference − π, reference + π]. A
// non-finite angle or reference returns the angle unchanged.
float KtWrapAngleNear(float reference, float angle);

// Positional triples: the candidate or its twin (a + π, π − b, c + π), wrapped
// component by component to the reference.
void KtClosestEulerAnglesByQuadrant(float out[3], const float reference[3], const float candidate[3]);
void KtClosestEulerAnglesByDistance(float out[3], const float reference[3], const float candidate[3]);
// Triples by axis: reordered by the order, closest by the continuity mode's
// method, stored back by axis. False, out untouched, for a refused order.
bool KtClosestEulerAngles(float out[3], const float reference[3], const float candidate[3], const int order[3]);
// The same on arrays; out is grown to three elements when shorter. False, out
// untouched, when an input array holds fewer than three elements.
bool KtClosestEulerAnglesOrdered(KtFloatArray& out, const KtFloatArray& reference, const KtFloatArray& candidate,
                                 const KtIntArray& order);
// The mode's method on the arrays as positional triples, without reordering.
bool KtClosestEulerAnglesArrays(KtFloatArray& out, const KtFloatArray& reference, const KtFloatArray& candidate);

void KtSetEulerContinuityMode(int mode);
int KtGetEulerContinuityMode();
void KtSetEulerOption(int value);
int KtGetEulerOption();

// The matrix of a rotation vector; the identity for the zero vector.
void KtAxisAngleToRotation(KtRotMatrix& out, const KtPoint& rotation);
// The rotation vector of m, angle in [−π, π].
void KtRotationToAxisAngle(const KtRotMatrix& m, KtPoint& out);
// out = atan2(y, x) in single precision.
void KtAtan2(float& out, float y, float x);
