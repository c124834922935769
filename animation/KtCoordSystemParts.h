#pragma once
// Building a coordinate system from an origin, a rotation and axis scales,
// and taking one apart again. Euler angles here are about x, y and z, applied
// z first, then y, then x.

#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"
#include "math/KtRotMatrix.h"

// The identity with the origin, the rotation and rows 0-2 scaled by scales.
KtCoordSystem& KtComposeCoordSystem(KtCoordSystem& out, const KtPoint& origin, const KtRotMatrix& rotation,
                                    const KtPoint& scales);
KtCoordSystem& KtComposeCoordSystemEuler(KtCoordSystem& out, const KtPoint& origin, const KtPoint& angles,
                                         const KtPoint& scales);
// Scales = lengths of rows 0-2, origin = row 3, angles of the normalised rows.
void KtDecomposeCoordSystem(KtPoint& origin, KtPoint& angles, KtPoint& scales, const KtCoordSystem& m);
// (x, y, z) angles of the rotation in the order z, y, x.
KtPoint& KtEulerAngles(KtPoint& out, const KtRotMatrix& rotation);
float KtVectorLength(const KtPoint& v);
// m made to act about the point p.
KtCoordSystem& KtCoordSystemAboutPoint(KtCoordSystem& out, const KtCoordSystem& m, const KtPoint& p);
KtCoordSystem& KtCoordSystemAboutPoint(KtCoordSystem& out, const KtCoordSystem& m, float x, float y, float z);
