#pragma once
// Routines over point arrays and polygons: face normals, point-in-polygon,
// barycentric weights, nearest points, ray-plane hits, ear-clipping
// triangulation, bounding boxes, box corners, weighted centroids and path
// smoothing. A polygon is a KtArray<KtPoint> (or KtArray<KtPoint2D>) of its
// corners in order, closed from the last corner back to the first, counter-
// clockwise seen from the side its normal points to. A triangle list is an
// array of three-index KtArray<int> records. Everything is single precision;
// nothing here keeps memory or reports on the message stack.

#include "base/KtArray.h"
#include "math/KtPoint.h"

// The empty-box seed: the largest float.
constexpr float KtLargestFloat = 3.4028235e38f;

// Unit normal by Newell's method; (0, 0, 0) for an empty or degenerate polygon.
KtPoint& KtPolygonNormal(KtPoint& out, const KtArray<KtPoint>& polygon);
// True when the first three corners are not collinear; false with fewer than three.
bool KtTriangleIsProper(const KtArray<KtPoint>& polygon);
// 1 when p is inside by the even-odd rule, half-open in y; else 0.
int KtPointInPolygon2D(const KtArray<KtPoint2D>& polygon, const KtPoint2D& p);
// Weights of the corners a, b, c (triangle[0..2]) for p, which is taken in the
// triangle's plane. A degenerate triangle gives non-finite weights.
void KtBarycentric(float out[3], const KtPoint& p, const KtPoint triangle[3]);
// The point of segment ab nearest p; a when a = b.
KtPoint& KtClosestPointOnSegment(KtPoint& out, const KtPoint& a, const KtPoint& b, const KtPoint& p);
KtPoint2D KtClosestPointOnSegment2D(const KtPoint2D& a, const KtPoint2D& b, const KtPoint2D& p);
// 1 with t (possibly negative) when the ray meets the plane; 0 with t untouched
// when the direction is parallel to it.
int KtRayPlaneIntersection(float& t, const KtPoint& origin, const KtPoint& direction, const KtPoint& planePoint,
                           const KtPoint& planeNormal);
// The point of the polygon's fan of triangles (p0, pk-1, pk) nearest q.
// signedDistance receives the distance along the winning triangle's normal,
// indices (0, k - 1, k) of that triangle. Without any proper fan triangle
// (fewer than three corners included) out is (0, 0, 0), the distance 0 and the
// indices (0, -2, -1).
KtPoint& KtClosestPointOnPolygon(KtPoint& out, const KtArray<KtPoint>& polygon, const KtPoint& q,
                                 float* signedDistance = nullptr, int indices[3] = nullptr);
// Ear clipping by the shortest diagonal: n - 2 triangles of corner indices.
// An ear is taken only when no other corner lies inside it, so a simple
// concave polygon is covered by triangles inside itself; a convex one by the
// shortest diagonals alone. When every ear holds a corner (a self-crossing
// ring) the shortest is taken all the same. When the remaining corners have no
// convex corner even against their own normal, the rest is emitted as a fan.
// Fewer than three corners give no triangles.
void KtTriangulatePolygon(const KtArray<KtPoint>& polygon, KtArray<KtArray<int>>& triangles);
// Bounding box seeded by the first point; an empty array leaves the outputs as they were.
void KtPointArrayBounds(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
                        const KtArray<KtPoint>& points);
// Bounding box seeded by +-KtLargestFloat, so an empty array leaves those seeds.
void KtPointArrayExtent(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
                        const KtArray<KtPoint>& points);
// Writes the eight corners of the box into points[0..7], x varying fastest,
// then y, then z. A shorter array is grown to eight points first.
void KtBoxCorners(KtArray<KtPoint>& points, float x0, float y0, float z0, float x1, float y1, float z1);
// Sum of w_i p_i over sum of w_i; a point without a weight counts with weight 0.
// A zero total weight gives non-finite coordinates.
KtPoint& KtWeightedCentroid(KtPoint& out, const KtArray<KtPoint>& points, const KtArray<float>& weights);
// Smooths the interior points 2 .. n - 3 of an open path from the input points;
// paths of fewer than five points are left unchanged.
void KtSmoothPolyline(KtArray<KtPoint>& points);
