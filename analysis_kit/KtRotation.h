#pragma once
// The rotation kit of the analysis, in double precision on KtMatrix3d,
// KtVector3d and KtQuaterniond: Euler angles in all twelve axis orders, the
// equivalent angle triple nearest to a reference, conversions between rotation
// matrices, rotation vectors (unit axis times the angle in radians) and
// quaternions, relative rotations, scaling a rotation's angle, and a root mean
// square. Matrices follow KtMatrix3d's convention: p' = p · M, m0 .. m8
// row-major. Axis numbers: 0 X, 1 Y, 2 Z. Nothing here allocates or reports
// failure; rounding that carries a cosine just past ±1 is taken as ±1.

#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtQuaterniond.h"
#include "analysis_kit/KtVector3d.h"

// The Euler angles of the rotation m for the order axis1, axis2, axis3:
// m = Rot(axis3, a3) · Rot(axis2, a2) · Rot(axis1, a1) with
// Rot = KtMatrix3d::axisRotation, so a row vector turns about axis3 first.
// The order is read from axis1 and axis2 (axis1 2: axis2 1 is Y, else X;
// axis1 1: axis2 0 is X, else Z; otherwise axis1 is X and axis2 2 is Z, else Y);
// axis3 only decides whether the order is proper (axis3 = axis1). a1 and a3 lie
// in [−π, π]; a2 in [0, π] or [−π, 0] for proper orders and in [−π/2, π/2]
// otherwise. With a2 at its limit a3 is 0 and a1 carries the whole turn.
void KtEulerFromMatrix(double& a1, double& a2, double& a3, const KtMatrix3d& m, int axis1, int axis2, int axis3);

// Replaces a1, a2, a3 by whichever of the two equivalent triples, each angle
// moved by whole turns next to its reference, lies nearer to (r1, r2, r3); the
// first, (a1, a2, a3), on a tie, else (a1 + π, −a2 or π − a2, a3 + π).
void KtEulerNearest(double& a1, double& a2, double& a3, int axis1, int axis2, int axis3, double r1, double r2,
                    double r3);

// The rotation vector of the rotation m, angle in [0, π]; zero for the identity.
void KtRotationVectorFromMatrix(KtVector3d& r, const KtMatrix3d& m);
// The matrix of the rotation vector r; the identity for the zero vector.
void KtRotationMatrixFromVector(KtMatrix3d& m, const KtVector3d& r);
// The quaternion of the rotation m, with w >= 0; a half turn gives w = 0.
void KtQuaternionFromMatrix(KtQuaterniond& q, const KtMatrix3d& m);

// r = the rotation vector of a · bᵀ.
void KtRelativeRotationVector(const KtMatrix3d& a, const KtMatrix3d& b, KtVector3d& r);
// |r|² and |r| of KtRelativeRotationVector: the angular distance of a and b.
double KtRelativeRotationAngle2(const KtMatrix3d& a, const KtMatrix3d& b);
double KtRelativeRotationAngle(const KtMatrix3d& a, const KtMatrix3d& b);

// m becomes the rotation about the same axis by t times its angle: the
// identity for t = 0, m again for t = 1.
void KtScaleRotation(KtMatrix3d& m, double t);

struct KtRmsResult {
  double rms;
  double meanSquare;
};
// The root mean square and the mean square of the n values; both not a number for n = 0.
KtRmsResult KtRms(int n, const double* values);
