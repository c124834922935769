/*
 * Stateless single-precision geometry on point arrays. Several routines turn a 3D test into 2D by
 * dropping the coordinate along which a normal is largest. KtClosestPointOnPolygon runs over a fan
 * of triangles from corner 0, combining the triangle check, the normal, the 2D inside test and the
 * segment clamp. KtTriangulatePolygon clips ears from a linked ring of corner indices.
 */
#include "math/KtPolygon.h"

#include <cmath>

namespace {

KtPoint sub(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
KtPoint add(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
KtPoint scaled(const KtPoint& a, float s) { return KtPoint(a.x * s, a.y * s, a.z * s); }
float distance(const KtPoint& a, const KtPoint& b) { return KtLength(sub(a, b)); }

// The coordinate pair kept when the dominant one of n is dropped.
KtPoint2D project(const KtPoint& p, const KtPoint& n) {
  // Ties never drop x. n = (0, 1, 1) fails ay > az, so z is dropped and (x, y) is kept.
  float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ax > ay && ax > az) return KtPoint2D(p.y, p.z);
  if (ay > az) return KtPoint2D(p.x, p.z);
  return KtPoint2D(p.x, p.y);
}

}  // namespace

// The sums are Newell's method, which also works on non-planar rings. For (0,0,0), (1,0,0),
// (0,1,0) only nz gains, from the middle edge, and the result is (0, 0, 1), counterclockwise seen
// from the normal. Empty or degenerate input gives the zero vector.
KtPoint& KtPolygonNormal(KtPoint& out, const KtArray<KtPoint>& polygon) {
  float nx = 0, ny = 0, nz = 0;
  int n = polygon.count();
  for (int i = 0; i < n; ++i) {
    const KtPoint& a = polygon[i];
    const KtPoint& b = polygon[i + 1 < n ? i + 1 : 0];
    nx += (a.y - b.y) * (a.z + b.z);
    ny += (a.z - b.z) * (a.x + b.x);
    nz += (a.x - b.x) * (a.y + b.y);
  }
  float len = KtLength(KtPoint(nx, ny, nz));
  out = len > 0 ? KtPoint(nx / len, ny / len, nz / len) : KtPoint();
  return out;
}

bool KtTriangleIsProper(const KtArray<KtPoint>& polygon) {
  // Only the first three points are tested, and they pass when they are not collinear.
  if (polygon.count() < 3) return false;
  KtPoint c = KtCross(sub(polygon[1], polygon[0]), sub(polygon[2], polygon[0]));
  return KtLength(c) > 0;
}

int KtPointInPolygon2D(const KtArray<KtPoint2D>& polygon, const KtPoint2D& p) {
  int n = polygon.count();
  if (n == 0) return 0;
  int crossings = 0;
  const KtPoint2D* prev = &polygon[n - 1];
  for (int i = 0; i < n; ++i) {
    const KtPoint2D& c = polygon[i];
    // This is an even-odd ray cast toward +x. The half-open y test counts a vertex at p.y's height
    // once, and it is only true when c.y differs from prev->y, so the division is never by zero.
    // The result is 1 inside and 0 outside.
    if ((c.y > p.y) != (prev->y > p.y) && (c.x - prev->x) * (p.y - prev->y) / (c.y - prev->y) + prev->x > p.x)
      ++crossings;
    prev = &c;
  }
  return crossings % 2;
}

void KtBarycentric(float out[3], const KtPoint& p, const KtPoint triangle[3]) {
  const KtPoint& a = triangle[0];
  const KtPoint& b = triangle[1];
  const KtPoint& c = triangle[2];
  KtPoint n;
  KtTriangleNormal(n, a, b, c);
  float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // Component pickers for the two coordinates kept.
  auto pick = [](const KtPoint& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  int i, j;
  // Dropping the dominant axis keeps the two coordinates in cyclic order: (x, y), (z, x) or (y,
  // z).
  if (az > ay && az > ax) {
    i = 0, j = 1;
  } else if (ay > ax) {
    i = 2, j = 0;
  } else {
    i = 1, j = 2;
  }
  KtPoint e1 = sub(c, a), e2 = sub(b, c), r = sub(p, c);
  float det = pick(e2, i) * pick(e1, j) - pick(e2, j) * pick(e1, i);
  // Solving r = u(a − c) + v(b − c) gives p = u·a + v·b + (1 − u − v)·c. For a = (0,0,0), b =
  // (1,0,0), c = (0,1,0) and p = (0.25, 0.25, 0), det = 1 and out = (0.5, 0.25, 0.25).
  float u = (pick(e2, j) * pick(r, i) - pick(e2, i) * pick(r, j)) / det;
  float v = (pick(e1, j) * pick(r, i) - pick(r, j) * pick(e1, i)) / det;
  out[0] = u;
  out[1] = v;
  out[2] = 1 - u - v;
}

KtPoint& KtClosestPointOnSegment(KtPoint& out, const KtPoint& a, const KtPoint& b, const KtPoint& p) {
  KtPoint d = sub(b, a);
  float dd = KtDot(d, d);
  // A zero-length segment returns a. Otherwise s is clamped to [0, 1]: with a = (0,0,0), b =
  // (2,0,0) and p = (3,1,0), s = 1.5 and the result is b.
  if (dd == 0) return out = a;
  float s = KtDot(d, sub(p, a)) / dd;
  if (s < 0) return out = a;
  if (s > 1) return out = b;
  return out = add(a, scaled(d, s));
}

KtPoint2D KtClosestPointOnSegment2D(const KtPoint2D& a, const KtPoint2D& b, const KtPoint2D& p) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float dd = dx * dx + dy * dy;
  if (dd == 0) return a;
  // Same clamp as the 3D version, in two dimensions.
  float s = (dx * (p.x - a.x) + dy * (p.y - a.y)) / dd;
  if (s < 0) return a;
  if (s > 1) return b;
  return KtPoint2D(a.x + dx * s, a.y + dy * s);
}

int KtRayPlaneIntersection(float& t, const KtPoint& origin, const KtPoint& direction, const KtPoint& planePoint,
                           const KtPoint& planeNormal) {
  float nd = KtDot(planeNormal, direction);
  // A direction parallel to the plane returns 0 and leaves t untouched. Otherwise origin +
  // t·direction is on the plane: origin (0,0,5), direction (0,0,-1) and the plane z = 0 give t =
  // 5.
  if (nd == 0) return 0;
  t = -(KtDot(planeNormal, origin) - KtDot(planeNormal, planePoint)) / nd;
  return 1;
}

KtPoint& KtClosestPointOnPolygon(KtPoint& out, const KtArray<KtPoint>& polygon, const KtPoint& q,
                                 float* signedDistance, int indices[3]) {
  KtPoint result;  // out may be q itself
  float best = KtLargestFloat;
  int bestIndex = -1;
  float signedDist = 0;
  KtArray<KtPoint> tri(3);
  KtArray<KtPoint2D> flat(3);
  for (int k = 2; k < polygon.count(); ++k) {
    tri[0] = polygon[0];
    tri[1] = polygon[k - 1];
    tri[2] = polygon[k];
    // Collinear fan triangles are skipped. With no proper triangle, the result is the zero point,
    // the signed distance 0 and the indices 0, -2, -1.
    if (!KtTriangleIsProper(tri)) continue;
    KtPoint n;
    KtPolygonNormal(n, tri);
    // n has unit length, so this removes q's offset along the normal and leaves its foot on the
    // triangle's plane.
    KtPoint onPlane = sub(q, scaled(n, KtDot(sub(q, tri[0]), n)));
    for (int c = 0; c < 3; ++c) flat[c] = project(tri[c], n);
    KtPoint candidate;
    float dist;
    if (KtPointInPolygon2D(flat, project(onPlane, n))) {
      candidate = onPlane;
      dist = distance(candidate, q);
    } else {
      // Outside the triangle, the nearest point lies on an edge. The edges are walked as (2,0),
      // (0,1), (1,2).
      candidate = tri[2];
      dist = distance(candidate, q);
      for (int c = 0, prev = 2; c < 3; prev = c++) {
        KtPoint near;
        KtClosestPointOnSegment(near, tri[prev], tri[c], q);
        float d = distance(near, q);
        if (d < dist) {
          candidate = near;
          dist = d;
        }
      }
    }
    // The comparison is strict, so the earliest fan triangle wins ties. The signed distance is
    // positive on the side the triangle's winding normal points to.
    if (dist < best) {
      best = dist;
      result = candidate;
      signedDist = KtDot(n, sub(q, candidate));
      bestIndex = k;
    }
  }
  if (indices) {
    indices[0] = 0;
    indices[1] = bestIndex - 1;
    indices[2] = bestIndex;
  }
  if (signedDistance) *signedDistance = signedDist;
  return out = result;
}

void KtTriangulatePolygon(const KtArray<KtPoint>& polygon, KtArray<KtArray<int>>& triangles) {
  int n = polygon.count();
  triangles.clear();
  if (n < 3) return;
  // Each emitted ear removes one corner, from n down to 2, so exactly n − 2 triangles of polygon
  // indices fill the array in order.
  triangles.resize(n - 2);
  KtArray<int> next(n);
  for (int i = 0; i < n; ++i) next[i] = i + 1 < n ? i + 1 : 0;
  KtPoint normal;
  KtPolygonNormal(normal, polygon);
  int start = 0, remaining = n, emitted = 0;
  auto emit = [&](int i, int j, int k) {
    KtArray<int>& t = triangles[emitted++];
    t.resize(3);
    t[0] = i;
    t[1] = j;
    t[2] = k;
  };
  // Whether corner m lies strictly inside the triangle (a, b, c), which turns
  // like normal: inside each edge seen along the normal.
  auto inside = [&](int m, int a, int b, int c) {
    const KtPoint& p = polygon[m];
    return KtDot(KtCross(sub(polygon[b], polygon[a]), sub(p, polygon[a])), normal) > 0 &&
           KtDot(KtCross(sub(polygon[c], polygon[b]), sub(p, polygon[b])), normal) > 0 &&
           KtDot(KtCross(sub(polygon[a], polygon[c]), sub(p, polygon[c])), normal) > 0;
  };
  KtArray<char> convex(n);
  KtArray<int> reflex;
  bool renormalised = false;
  while (remaining > 2) {
    // Only a corner that is not convex can lie inside an ear of a simple polygon.
    reflex.resize(0);
    for (int m = 0, i = start; m < remaining; ++m, i = next[i]) {
      int j = next[i], k = next[j];
      KtPoint tn;
      KtTriangleNormal(tn, polygon[i], polygon[j], polygon[k]);
      // A corner whose triangle normal disagrees with the polygon normal, or is zero because the
      // corner is collinear, is not convex and is tested as a possible blocker.
      convex[j] = KtDot(tn, normal) > 0;
      if (!convex[j]) reflex.append(j);
    }
    // The convex corner with the shortest diagonal whose ear holds no other
    // corner; when every ear holds one (a self-crossing ring), the shortest.
    int found = -1, any = -1;
    float shortest = 0, shortestAny = 0;
    for (int m = 0, i = start; m < remaining; ++m, i = next[i]) {
      int j = next[i], k = next[j];
      if (!convex[j]) continue;
      float d = distance(polygon[i], polygon[k]);
      if (any < 0 || d < shortestAny) {
        any = i;
        shortestAny = d;
      }
      // A corner no shorter than the best empty ear so far skips the containment test.
      if (found >= 0 && d >= shortest) continue;
      bool empty = true;
      for (int r : reflex)
        if (r != i && r != k && inside(r, i, j, k)) {
          empty = false;
          break;
        }
      if (empty) {
        found = i;
        shortest = d;
      }
    }
    if (found < 0) found = any;
    if (found >= 0) {
      int j = next[found], k = next[j];
      emit(found, j, k);
      next[found] = k;
      --remaining;
      // If the clipped corner was start, the ring walk moves its start past the corner.
      if (j == start) start = k;
      renormalised = false;
      continue;
    }
    // No convex corner, for example when the whole normal opposes the ring's turning, triggers one
    // retry with the leftover ring's own normal. Each clipped ear clears the flag.
    if (!renormalised) {
      // Try again against the normal of what is left of the ring.
      KtArray<KtPoint> ring(remaining);
      for (int m = 0, i = start; m < remaining; ++m, i = next[i]) ring[m] = polygon[i];
      KtPolygonNormal(normal, ring);
      renormalised = true;
      continue;
    }
    // No convex corner even then: the rest goes out as a fan.
    int j = next[start];
    // This fan from start emits the remaining remaining − 2 triangles.
    while (remaining > 2) {
      emit(start, j, next[j]);
      j = next[j];
      --remaining;
    }
  }
}

void KtPointArrayBounds(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
                        const KtArray<KtPoint>& points) {
  // An empty array leaves all six outputs untouched.
  if (points.isEmpty()) return;
  xmin = xmax = points[0].x;
  ymin = ymax = points[0].y;
  zmin = zmax = points[0].z;
  for (int i = 1; i < points.count(); ++i) {
    const KtPoint& p = points[i];
    if (p.x < xmin) xmin = p.x;
    if (p.x > xmax) xmax = p.x;
    if (p.y < ymin) ymin = p.y;
    if (p.y > ymax) ymax = p.y;
    if (p.z < zmin) zmin = p.z;
    if (p.z > zmax) zmax = p.z;
  }
}

void KtPointArrayExtent(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
                        const KtArray<KtPoint>& points) {
  // An empty array leaves an inverted box, with each minimum at KtLargestFloat and each maximum at
  // its negation.
  xmin = ymin = zmin = KtLargestFloat;
  xmax = ymax = zmax = -KtLargestFloat;
  for (const KtPoint& p : points) {
    if (p.x < xmin) xmin = p.x;
    if (p.x > xmax) xmax = p.x;
    if (p.y < ymin) ymin = p.y;
    if (p.y > ymax) ymax = p.y;
    if (p.z < zmin) zmin = p.z;
    if (p.z > zmax) zmax = p.z;
  }
}

void KtBoxCorners(KtArray<KtPoint>& points, float x0, float y0, float z0, float x1, float y1, float z1) {
  // The array only grows to 8, and longer arrays keep their extra points.
  if (points.count() < 8) points.resize(8);
  // Bit 0 picks x1, bit 1 picks y1 and bit 2 picks z1, so corner 5 is (x1, y0, z1).
  for (int c = 0; c < 8; ++c) points[c] = KtPoint(c & 1 ? x1 : x0, c & 2 ? y1 : y0, c & 4 ? z1 : z0);
}

KtPoint& KtWeightedCentroid(KtPoint& out, const KtArray<KtPoint>& points, const KtArray<float>& weights) {
  // Only pairs up to the shorter of the two arrays count.
  int n = points.count() < weights.count() ? points.count() : weights.count();
  float sx = 0, sy = 0, sz = 0, sw = 0;
  for (int i = 0; i < n; ++i) {
    float w = weights[i];
    sx += w * points[i].x;
    sy += w * points[i].y;
    sz += w * points[i].z;
    sw += w;
  }
  out = KtPoint(sx / sw, sy / sw, sz / sw);
  return out;
}

void KtSmoothPolyline(KtArray<KtPoint>& points) {
  int n = points.count();
  // The two points at each end keep their positions, so fewer than five points change nothing.
  if (n < 5) return;
  KtArray<KtPoint> smooth(points);
  for (int i = 2; i <= n - 3; ++i) {
    const KtPoint& a = points[i - 2];
    const KtPoint& b = points[i - 1];
    const KtPoint& c = points[i];
    const KtPoint& d = points[i + 1];
    const KtPoint& e = points[i + 2];
    auto one = [](float pa, float pb, float pc, float pd, float pe) {
      // The weights are -1/8, 1/2, 1/4, 1/2, -1/8 and sum to 1. Linear data 0, 1, 2, 3, 4 keeps 2,
      // and a spike 0, 0, 1, 0, 0 drops to 0.25. The values are read from the unsmoothed points,
      // so results never feed back.
      return (pb + pd) / 4 + ((2 * pb - pa) + (2 * pd - pe)) / 8 + pc / 4;
    };
    smooth[i] = KtPoint(one(a.x, b.x, c.x, d.x, e.x), one(a.y, b.y, c.y, d.y, e.y), one(a.z, b.z, c.z, d.z, e.z));
  }
  points = std::move(smooth);
}
