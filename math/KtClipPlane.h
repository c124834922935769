#pragma once
// KtClipPlane is one side of an axis-aligned line in the XY plane, and the
// functions here clip a polygon against it or against a whole rectangle
// (Sutherland-Hodgman, one half-plane at a time), carrying z along by
// interpolation. Polygons are KtArray<KtPoint> corner lists; outputs are
// replaced, and may be the input array itself. Nothing here reports errors.

#include "base/KtArray.h"
#include "math/KtPoint.h"

struct KtClipPlane {
  int axis = 0;  // 0 clips on x, 1 on y; any other value clips on z
  float value = 0;
  int keepBelow = 0;  // 0 keeps p[axis] >= value, non-zero keeps p[axis] <= value

  // Points on the line are inside either way.
  bool inside(const KtPoint& p) const;
};

// The point of segment ab (a the earlier corner) on the clip line: the clip
// coordinate is the value, the others are interpolated from a towards b.
// Requires: a and b differ in the clip coordinate.
void KtClipEdgePoint(KtPoint& out, const KtClipPlane& plane, const KtPoint& a, const KtPoint& b);
// out = the part of the polygon inside the half-plane; empty when nothing is
// inside. A corner on the line is emitted once, without a cut point beside it.
void KtClipPolygonHalfPlane(KtArray<KtPoint>& out, const KtArray<KtPoint>& in, const KtClipPlane& plane);
// out = the polygon clipped to xmin <= x <= xmax, ymin <= y <= ymax. An empty
// input leaves out untouched; a polygon wholly beyond one side empties it.
void KtClipPolygonToRect(KtArray<KtPoint>& out, const KtArray<KtPoint>& in, float xmin, float xmax, float ymin,
                         float ymax);
