#pragma once
// Body segments placed from markers: the rigid pose that carries three
// measured marker positions onto their three reference positions, built from
// frames of two vectors of the two triangles (five ways, by mode); the same
// with some measured markers given in the frame of a rotated parent pose; and
// the two joint angles of a two-link chain whose far end must reach a point.
// Poses map row vectors, p -> p · R + t (KtPose.h). Nothing here allocates or
// reports failure; collinear or coincident markers get the fallback frames of
// KtMatrix3d::frameOfTwoVectors.

#include <cstdint>

#include "analysis_kit/KtPose.h"
#include "analysis_kit/KtVector3d.h"

// pose (hasRotation 1) maps b1, b2, b3 (measured) onto a1, a2, a3 (reference).
// Modes: 1 primary midpoint(2, 3) − 1, secondary 3 − 1, origin point 1;
// 2 primary 1 − centroid, secondary 2 − centroid; 3 primary midpoint(1, 2) −
// centroid, secondary 2 − centroid; 4 planar alignment of the triangles about
// their centroids; any other mode primary 2 − 1, secondary 3 − 1, origin
// point 1. Afterwards a1..a3 hold the posed measured positions in modes 2 to
// 4; in the others a2 and a3 do and a1 is left as it was.
void KtSegmentPoseFromMarkers(KtPose& pose, KtVector3d& a1, KtVector3d& a2, KtVector3d& a3, const KtVector3d& b1,
                              const KtVector3d& b2, const KtVector3d& b3, int mode);

// As KtSegmentPoseFromMarkers, after each measured position whose mask bit is
// set (bit 0 for b1, 1 for b2, 2 for b3) is carried through the pose "turn by
// angle about axis, then parent".
void KtSegmentPoseFromMarkersRelative(KtPose& pose, KtVector3d& a1, KtVector3d& a2, KtVector3d& a3,
                                      const KtVector3d& b1, const KtVector3d& b2, const KtVector3d& b3, uint32_t mask,
                                      const KtPose& parent, const KtVector3d& axis, int mode, double angle);

// The two joint angles of the chain a–b, in the plane of the frame of two
// vectors (u, r), that brings its end to q as seen through pose. When the
// chain cannot close, points are moved along their line to the reach: mode 1
// moves a away from b, mode 2 both about their midpoint, any other mode b
// away from a; coincident points are left where they are.
void KtTwoLinkAngles(double& angle1, double& angle2, KtVector3d& a, KtVector3d& b, const KtVector3d& q,
                     const KtVector3d& r, const KtPose& pose, const KtVector3d& u, int mode);
