/*
 * Checks the polygon helpers: Newell normals, the proper-triangle test, a half-open even-odd
 * point-in-polygon test, and barycentric weights. Also covers closest points on segments and
 * polygons, ray-plane intersection, ear-clipping triangulation, bounds, box corners, weighted
 * centroids and polyline smoothing. Small shapes have exact triangle lists. Concave, star-shaped
 * and random simple polygons instead go through tilesPolygon, which projects along the normal's
 * dominant axis and checks triangle count, winding, edge crossings, centroids and total area.
 */
#include "math/KtPolygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MathTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {


// Builds a 2D polygon by appending the corners in order.
KtArray<KtPoint2D> poly2(std::initializer_list<KtPoint2D> corners) {
  KtArray<KtPoint2D> a;
  for (const KtPoint2D& p : corners) a.append(p);
  return a;
}

// Turns triangles into nested vectors so EXPECT_EQ can compare them and print them on failure.
std::vector<std::vector<int>> asVectors(const KtArray<KtArray<int>>& triangles) {
  std::vector<std::vector<int>> out;
  for (const KtArray<int>& t : triangles) out.emplace_back(t.begin(), t.end());
  return out;
}

// A 2 by 2 square in z = 0, counter-clockwise seen from +z, so its normal is +z. The fan from
// corner 0 gives triangles (0, 1, 2) and (0, 2, 3).
const KtArray<KtPoint> kSquare = poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});

}  // namespace

TEST(KtPolygon, NewellNormal) {
  struct Case {
    const char* name;
    KtArray<KtPoint> polygon;
    KtPoint normal;
  } cases[] = {
      {"unit square", poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), {0, 0, 1}},
      {"clockwise square", poly({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}), {0, 0, -1}},
      {"triangle in yz, off the origin", poly({{5, 0, 0}, {5, 3, 0}, {5, 0, 3}}), {1, 0, 0}},
      {"tilted quad", poly({{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}), {-0.70710678f, 0, 0.70710678f}},
      {"empty", KtArray<KtPoint>(), {0, 0, 0}},
      {"collinear", poly({{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}), {0, 0, 0}},
  };
  for (const Case& c : cases) {
    KtPoint n(9, 9, 9);
    // The output starts at (9, 9, 9), so empty and collinear input must write zeros. The tilted
    // quad lies in the plane z = x, whose unit normal is (-1, 0, 1) / sqrt 2, and the triangle at
    // x = 5 still gets (1, 0, 0).
    EXPECT_TRUE(pointNear(KtPolygonNormal(n, c.polygon), c.normal, 1e-6)) << c.name;
  }
}

TEST(KtPolygon, TriangleIsProper) {
  // A fourth point does not stop the first three from being proper.
  EXPECT_TRUE(KtTriangleIsProper(poly({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {7, 7, 7}})));
  // Collinear or repeated corners, and fewer than three points, are not proper.
  EXPECT_FALSE(KtTriangleIsProper(poly({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}})));
  EXPECT_FALSE(KtTriangleIsProper(poly({{0, 0, 0}, {0, 0, 0}, {2, 2, 0}})));
  EXPECT_FALSE(KtTriangleIsProper(poly({{0, 0, 0}, {1, 0, 0}})));
}

TEST(KtPolygon, PointInPolygonEvenOddHalfOpen) {
  KtArray<KtPoint2D> square = poly2({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  // A U open at the top: the notch between x 1 and 2 above y 1 is outside.
  KtArray<KtPoint2D> u = poly2({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
  struct Case {
    const char* name;
    const KtArray<KtPoint2D>* polygon;
    KtPoint2D p;
    int inside;
  } cases[] = {
      {"interior", &square, {1, 1}, 1},
      {"right of every edge", &square, {3, 1}, 0},
      {"left of every edge", &square, {-1, 1}, 0},
      {"above", &square, {1, 3}, 0},
      {"on the bottom edge", &square, {1, 0}, 1},
      {"on the top edge", &square, {1, 2}, 0},
      {"on the left edge", &square, {0, 1}, 1},
      {"on the right edge", &square, {2, 1}, 0},
      {"at the lower left vertex", &square, {0, 0}, 1},
      {"at the upper right vertex", &square, {2, 2}, 0},
      {"in the U's notch", &u, {1.5f, 2}, 0},
      {"in the U's arm", &u, {2.5f, 2}, 1},
      {"in the U's base", &u, {1.5f, 0.5f}, 1},
  };
  // Half-open rule: points on the bottom or left edge, and the lower left corner, count as inside.
  // Points on the top or right edge, and the upper right corner, do not.
  for (const Case& c : cases) EXPECT_EQ(KtPointInPolygon2D(*c.polygon, c.p), c.inside) << c.name;
  // An empty polygon contains nothing.
  EXPECT_EQ(KtPointInPolygon2D(KtArray<KtPoint2D>(), KtPoint2D(0, 0)), 0);
}

TEST(KtPolygon, BarycentricWeightsInEveryProjection) {
  // One triangle facing each axis, so every choice of kept coordinates is used.
  const KtPoint triangles[][3] = {
      {{0, 0, 1}, {4, 0, 1}, {0, 3, 1}},    // facing z
      {{1, 2, 0}, {1, 2, 4}, {5, 2, 0}},    // facing y
      {{-1, 0, 0}, {-1, 4, 1}, {-1, 1, 5}}, // facing x
      {{0, 0, 0}, {2, 1, 1}, {1, 3, 2}},    // oblique
  };
  for (int t = 0; t < 4; ++t) {
    const KtPoint* tri = triangles[t];
    for (int corner = 0; corner < 3; ++corner) {
      float w[3];
      KtBarycentric(w, tri[corner], tri);
      // Each corner takes weight 1, and the other two take 0.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], k == corner ? 1 : 0, 1e-5) << "triangle " << t << " corner " << corner;
    }
    const float want[3] = {0.2f, 0.3f, 0.5f};
    KtPoint p(want[0] * tri[0].x + want[1] * tri[1].x + want[2] * tri[2].x,
              want[0] * tri[0].y + want[1] * tri[1].y + want[2] * tri[2].y,
              want[0] * tri[0].z + want[1] * tri[1].z + want[2] * tri[2].z);
    float w[3];
    KtBarycentric(w, p, tri);
    // A point built from weights 0.2, 0.3 and 0.5 gives them back whichever pair of coordinates
    // the triangle's facing leaves to work in.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], want[k], 1e-5) << "triangle " << t;
  }
}

TEST(KtPolygon, ClosestPointOnSegment) {
  struct Case {
    const char* name;
    KtPoint a, b, p, want;
  } cases[] = {
      {"a = b", {1, 2, 3}, {1, 2, 3}, {5, 5, 5}, {1, 2, 3}},
      {"before a", {0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {0, 0, 0}},
      {"beyond b", {0, 0, 0}, {2, 0, 0}, {3, -1, 4}, {2, 0, 0}},
      {"between", {0, 0, 0}, {2, 2, 0}, {2, 0, 5}, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    KtPoint out;
    // For 'between', (2, 0, 5) lies at t = (ab . ap) / |ab|^2 = 4 / 8 = 0.5 along (0, 0, 0)-(2, 2,
    // 0), so the foot is (1, 1, 0). Outside [0, 1] the nearer end is taken, and a = b returns a.
    EXPECT_TRUE(pointNear(KtClosestPointOnSegment(out, c.a, c.b, c.p), c.want, 1e-6)) << c.name;
    KtPoint2D o2 = KtClosestPointOnSegment2D({c.a.x, c.a.y}, {c.b.x, c.b.y}, {c.p.x, c.p.y});
    EXPECT_FLOAT_EQ(o2.x, c.want.x) << c.name;
    EXPECT_FLOAT_EQ(o2.y, c.want.y) << c.name;
  }
}

TEST(KtPolygon, RayPlaneIntersection) {
  float t = 42;
  // Reading the arguments as ray origin, ray direction, plane point and plane normal: from z = 5,
  // moving -2 per unit, z = 1 is reached at t = 2. The normal need not be unit length.
  EXPECT_EQ(KtRayPlaneIntersection(t, {0, 0, 5}, {0, 0, -2}, {7, 7, 1}, {0, 0, 3}), 1);
  EXPECT_FLOAT_EQ(t, 2);
  EXPECT_EQ(KtRayPlaneIntersection(t, {0, 0, 5}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}), 1);
  // A hit behind the origin, at t = -4, still returns 1.
  EXPECT_FLOAT_EQ(t, -4);
  t = 42;
  EXPECT_EQ(KtRayPlaneIntersection(t, {0, 0, 5}, {1, 1, 0}, {0, 0, 1}, {0, 0, 1}), 0);
  // A ray parallel to the plane returns 0 and leaves t unchanged.
  EXPECT_EQ(t, 42);
}

TEST(KtPolygon, ClosestPointOnPolygon) {
  struct Case {
    const char* name;
    KtPoint q, foot;
    float distance;
    int k;
  } cases[] = {
      {"above the first fan triangle", {1.5f, 0.5f, 3}, {1.5f, 0.5f, 0}, 3, 2},
      {"below the second fan triangle", {0.5f, 1.5f, -2}, {0.5f, 1.5f, 0}, -2, 3},
      {"beside the right edge", {3, 1, 0}, {2, 1, 0}, 0, 2},
      {"beyond the top left corner", {-1, 3, 1}, {0, 2, 0}, 1, 3},
  };
  for (const Case& c : cases) {
    float d = 99;
    int idx[3] = {9, 9, 9};
    KtPoint out;
    // idx names the fan triangle (0, k - 1, k) that holds the foot. d is the query's signed height
    // above the polygon's plane, not its distance to the foot: (-1, 3, 1) is sqrt 3 from (0, 2,
    // 0), yet d is 1.
    EXPECT_TRUE(pointNear(KtClosestPointOnPolygon(out, kSquare, c.q, &d, idx), c.foot, 1e-5)) << c.name;
    EXPECT_NEAR(d, c.distance, 1e-5) << c.name;
    EXPECT_EQ(idx[0], 0) << c.name;
    EXPECT_EQ(idx[1], c.k - 1) << c.name;
    EXPECT_EQ(idx[2], c.k) << c.name;
  }
  // The query may be the output itself.
  KtPoint q(1.5f, 0.5f, 3);
  EXPECT_TRUE(pointNear(KtClosestPointOnPolygon(q, kSquare, q), {1.5f, 0.5f, 0}, 1e-6));

  // No proper fan triangle: origin, indices (0, -2, -1), distance 0.
  for (const KtArray<KtPoint>& bad : {poly({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}), poly({{1, 1, 1}, {2, 2, 2}})}) {
    float d = 99;
    int idx[3] = {9, 9, 9};
    KtPoint out(5, 5, 5);
    // out is overwritten even though no triangle qualifies.
    KtClosestPointOnPolygon(out, bad, {0, 0, 1}, &d, idx);
    EXPECT_TRUE(pointNear(out, {0, 0, 0}, 0));
    EXPECT_EQ(d, 0);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], -2);
    EXPECT_EQ(idx[2], -1);
  }
}

TEST(KtPolygon, TriangulateByShortestDiagonal) {
  struct Case {
    const char* name;
    KtArray<KtPoint> polygon;
    std::vector<std::vector<int>> triangles;
  } cases[] = {
      {"rectangle: equal diagonals, first corner wins", poly({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}),
       {{0, 1, 2}, {0, 2, 3}}},
      {"triangle", poly({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), {{0, 1, 2}}},
      // A square with a notch at the top: corner 3 is reflex and never an ear.
      {"notched square", poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 1, 0}, {0, 2, 0}}),
       {{1, 2, 3}, {0, 1, 3}, {3, 4, 0}}},
      // Then the ear at 3 has the shortest diagonal, 3 to 2.
      {"clockwise quad", poly({{0, 0, 0}, {0, 1, 0}, {3, 1, 0}, {3, 0, 0}}), {{0, 1, 2}, {3, 0, 2}}},
      // A self-crossing pentagon: the last ring turns against the polygon's
      // normal, has no convex corner, and is clipped against its own normal.
      {"self-crossing pentagon", poly({{1, 3, 0}, {3, 1, 0}, {2, 4, 0}, {2, 0, 0}, {3, 4, 0}}),
       {{2, 3, 4}, {0, 1, 2}, {4, 0, 2}}},
      // No corner is ever convex: the fan goes out and the loop ends.
      {"collinear corners", poly({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), {{0, 1, 2}, {0, 2, 3}}},
      {"coincident corners", poly({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), {{0, 1, 2}}},
      // Convex polygons: every ear holds no other corner, so the shortest
      // diagonal alone decides.
      {"hexagon",
       poly({{1, 0, 0}, {0.5f, 0.866f, 0}, {-0.5f, 0.866f, 0}, {-1, 0, 0}, {-0.5f, -0.866f, 0}, {0.5f, -0.866f, 0}}),
       {{2, 3, 4}, {5, 0, 1}, {1, 2, 4}, {5, 1, 4}}},
      {"tilted heptagon", poly({{3, 0, 1}, {2, 2, 2}, {0, 3, 3}, {-2, 2, 2}, {-3, 0, 1}, {-1, -2, 0}, {2, -2, 0}}),
       {{1, 2, 3}, {6, 0, 1}, {3, 4, 5}, {1, 3, 5}, {6, 1, 5}}},
      {"clockwise pentagon", poly({{0, 0, 0}, {0, 2, 0}, {2, 3, 0}, {4, 2, 0}, {3, 0, 0}}),
       {{2, 3, 4}, {0, 1, 2}, {0, 2, 4}}},
      {"collinear corner", poly({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}),
       {{1, 2, 3}, {1, 3, 4}, {1, 4, 0}}},
      // The shortest ear's diagonal runs through the collinear corner 1.
      {"corner on the diagonal", poly({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 5, 0}}), {{2, 3, 0}, {0, 1, 2}}},
      {"octagon in the yz plane",
       poly({{0, 4, 1}, {0, 5, 3}, {0, 4, 5}, {0, 2, 6}, {0, 0, 5}, {0, -1, 3}, {0, 0, 1}, {0, 2, 0}}),
       {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {6, 7, 0}, {0, 2, 4}, {0, 4, 6}}},
      {"two corners", poly({{0, 0, 0}, {1, 0, 0}}), {}},
      {"empty", KtArray<KtPoint>(), {}},
  };
  for (const Case& c : cases) {
    KtArray<KtArray<int>> triangles(5);  // stale content is replaced
    KtTriangulatePolygon(c.polygon, triangles);
    // The expected lists fix both the order in which triangles come out and each triangle's corner
    // order, as indices into the input.
    EXPECT_EQ(asVectors(triangles), c.triangles) << c.name;
  }
}

namespace {

// The coordinate pair kept when the dominant one of n is dropped.
KtPoint2D projectAlong(const KtPoint& p, const KtPoint& n) {
  // Drops x only when |x| is strictly largest, else y when |y| > |z|, else z; so n = (1, 1, 0)
  // keeps x and z.
  float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ax > ay && ax > az) return KtPoint2D(p.y, p.z);
  if (ay > az) return KtPoint2D(p.x, p.z);
  return KtPoint2D(p.x, p.y);
}

// The z component of (a - o) x (b - o), positive when o, a, b turn counter-clockwise; differences
// and products are taken in double.
double cross2(const KtPoint2D& o, const KtPoint2D& a, const KtPoint2D& b) {
  return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// True when the open segments ab and cd cross at a single inner point.
bool segmentsCross(const KtPoint2D& a, const KtPoint2D& b, const KtPoint2D& c, const KtPoint2D& d) {
  // Signs must be strictly opposite on both segments, so touching at an end, sharing a corner or
  // lying on one line is not a crossing. Shared and adjacent edges therefore pass.
  double d1 = cross2(a, b, c), d2 = cross2(a, b, d), d3 = cross2(c, d, a), d4 = cross2(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Checks that the triangles tile the planar polygon: n - 2 triangles of
// distinct corners, each turning like the polygon, none crossing a polygon
// edge, each centroid inside, and their areas adding up to the polygon's.
::testing::AssertionResult tilesPolygon(const KtArray<KtPoint>& polygon, const KtArray<KtArray<int>>& triangles) {
  int n = polygon.count();
  // A tiling of an n-gon by corner-to-corner triangles has exactly n - 2 of them.
  if (triangles.count() != n - 2) return ::testing::AssertionFailure() << triangles.count() << " triangles";
  KtPoint normal;
  KtPolygonNormal(normal, polygon);
  // Polygon area by Newell's method, unnormalised.
  double nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < n; ++i) {
    const KtPoint& a = polygon[i];
    const KtPoint& b = polygon[(i + 1) % n];
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  // For a planar polygon, half the length of the Newell sum is its area.
  double polygonArea = std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
  KtArray<KtPoint2D> flat;
  // The projection may reverse the winding, but neither the crossing test nor the even-odd test
  // depends on winding.
  for (const KtPoint& p : polygon) flat.append(projectAlong(p, normal));
  double sum = 0;
  for (int t = 0; t < triangles.count(); ++t) {
    const KtArray<int>& tri = triangles[t];
    int a = tri[0], b = tri[1], c = tri[2];
    if (a == b || b == c || a == c) return ::testing::AssertionFailure() << "triangle " << t << " repeats a corner";
    KtPoint e1(polygon[b].x - polygon[a].x, polygon[b].y - polygon[a].y, polygon[b].z - polygon[a].z);
    KtPoint e2(polygon[c].x - polygon[a].x, polygon[c].y - polygon[a].y, polygon[c].z - polygon[a].z);
    KtPoint tn = KtCross(e1, e2);
    // A triangle of zero area also fails here, since its cross product is zero.
    if (KtDot(tn, normal) <= 0) return ::testing::AssertionFailure() << "triangle " << t << " turns backwards";
    sum += KtLength(tn) / 2.0;
    const int corners[3] = {a, b, c};
    for (int e = 0; e < 3; ++e) {
      const KtPoint2D& p = flat[corners[e]];
      const KtPoint2D& q = flat[corners[(e + 1) % 3]];
      // Every triangle edge is checked against every polygon edge, so a diagonal leaving the
      // polygon through its boundary crosses one.
      for (int i = 0; i < n; ++i)
        if (segmentsCross(p, q, flat[i], flat[(i + 1) % n]))
          return ::testing::AssertionFailure() << "triangle " << t << " crosses edge " << i;
    }
    KtPoint2D centroid((flat[a].x + flat[b].x + flat[c].x) / 3, (flat[a].y + flat[b].y + flat[c].y) / 3);
    // Catches a triangle lying wholly outside whose edges meet the boundary only at corners.
    if (!KtPointInPolygon2D(flat, centroid))
      return ::testing::AssertionFailure() << "triangle " << t << " lies outside";
  }
  // Overlaps or gaps change the summed area. The tolerance is relative: 1e-4 of the polygon's
  // area.
  if (std::fabs(sum - polygonArea) > 1e-4 * polygonArea)
    return ::testing::AssertionFailure() << "areas " << sum << " vs " << polygonArea;
  return ::testing::AssertionSuccess();
}

// Corners at the given radii and angles (evenly spaced when none are given),
// counter-clockwise in the plane spanned by u and v.
KtArray<KtPoint> star(const std::vector<float>& radii, const KtPoint& u = KtPoint(1, 0, 0),
                      const KtPoint& v = KtPoint(0, 1, 0), std::vector<float> angles = {}) {
  KtArray<KtPoint> p;
  int n = int(radii.size());
  for (int i = 0; i < n; ++i) {
    // Without given angles, corner i sits at 2 pi i / n; each corner is then placed at x u + y v.
    float a = angles.empty() ? float(2 * M_PI * i / n) : angles[i];
    float x = radii[i] * std::cos(a), y = radii[i] * std::sin(a);
    p.append(KtPoint(u.x * x + v.x * y, u.y * x + v.y * y, u.z * x + v.z * y));
  }
  return p;
}

}  // namespace

TEST(KtPolygon, TriangulateConcaveInsideItself) {
  struct Case {
    const char* name;
    KtArray<KtPoint> polygon;
  } cases[] = {
      {"five-pointed star", star({3, 1, 3, 1, 3, 1, 3, 1, 3, 1})},
      {"L", poly({{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}})},
      {"U", poly({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}})},
      // Short diagonals across the teeth would cut through the gaps.
      {"comb", poly({{0, 0, 0}, {5, 0, 0}, {5, 3, 0}, {4, 3, 0}, {4, 0.5f, 0}, {3, 0.5f, 0}, {3, 3, 0}, {2, 3, 0},
                     {2, 0.5f, 0}, {1, 0.5f, 0}, {1, 3, 0}, {0, 3, 0}})},
      // The ear (0, 1, 2) holds the reflex corner 3.
      {"dart", poly({{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3.9f, 0.2f, 0}, {0, 1, 0}})},
      {"arrow, clockwise", poly({{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {2, 4, 0}})},
      {"tilted star", star({2, 0.5f, 2, 0.5f, 2, 0.5f, 2, 0.5f}, KtPoint(0.6f, 0, 0.8f), KtPoint(0, 1, 0))},
      // The spike's ear has the shortest diagonal and holds the notch's corner 3.
      {"spike over a notch", poly({{0, -1, 0}, {10, 0, 0}, {0, 1, 0}, {5, 0, 0}, {-3, 0, 0}})},
      {"spiky star", star({5, 1, 1.2f, 4, 0.7f, 5, 1, 3, 0.4f, 4.5f, 1, 2})},
  };
  for (const Case& c : cases) {
    KtArray<KtArray<int>> triangles;
    KtTriangulatePolygon(c.polygon, triangles);
    // Concave cases are judged by tilesPolygon rather than exact lists, so any valid tiling
    // passes.
    EXPECT_TRUE(tilesPolygon(c.polygon, triangles)) << c.name;
  }

  // Random star-shaped polygons, some of which the shortest diagonal alone
  // triangulates outside themselves.
  std::mt19937 random(15);
  // Draws one of 10000 evenly spaced values, from low up to just below high. The fixed seed makes
  // every run draw the same polygons.
  auto uniform = [&random](float low, float high) { return low + (high - low) * float(random() % 10000) / 10000; };
  for (int round = 0; round < 1000; ++round) {
    // Corner counts cycle from 5 to 24 across rounds.
    std::vector<float> radii(5 + round % 20), angles;
    for (float& r : radii) r = uniform(0.05f, 5);
    // One corner in each equal sector: every corner sees the origin.
    for (size_t i = 0; i < radii.size(); ++i) angles.push_back(float(2 * M_PI) * (i + uniform(0, 1)) / radii.size());
    KtArray<KtPoint> polygon = star(radii, KtPoint(1, 0, 0), KtPoint(0, 1, 0), angles);
    KtArray<KtArray<int>> triangles;
    KtTriangulatePolygon(polygon, triangles);
    // On failure, the message lists the corners' x and y and the triangles' indices.
    EXPECT_TRUE(tilesPolygon(polygon, triangles)) << "random star " << round << [&] {
      std::ostringstream o;
      for (const KtPoint& q : polygon) o << " (" << q.x << "," << q.y << ")";
      o << "\n";
      for (const KtArray<int>& t : triangles) o << " " << t[0] << "," << t[1] << "," << t[2];
      return o.str();
    }();
  }
}

// Random simple polygons that need not see any one point: random corners
// untangled by reversing the run between two crossing edges until none cross.
TEST(KtPolygon, TriangulateRandomSimplePolygonsInsideThemselves) {
  std::mt19937 random(51);
  int tested = 0;
  for (int round = 0; round < 600; ++round) {
    // Corner counts cycle from 4 to 15. Coordinates are hundredths from 0 to 9.99 in the plane z =
    // 0.
    int n = 4 + round % 12;
    std::vector<KtPoint> p{size_t(n)};
    for (KtPoint& q : p) q = KtPoint(float(random() % 1000) / 100, float(random() % 1000) / 100, 0);
    bool crossed = true;
    // Reversing the corners between edges i and j replaces those two edges with (i, j) and (i + 1,
    // j + 1), which do not cross. After each reversal the scan starts again, for up to 10000
    // passes.
    for (int pass = 0; crossed && pass < 10000; ++pass) {
      crossed = false;
      for (int i = 0; i < n && !crossed; ++i)
        for (int j = i + 2; j < n && !crossed; ++j) {
          // j starts at i + 2, and the pair of edge 0 and edge n - 1 is skipped, so edges sharing
          // a corner are never compared.
          if (i == 0 && j == n - 1) continue;
          KtPoint2D a(p[i].x, p[i].y), b(p[i + 1].x, p[i + 1].y), c(p[j].x, p[j].y),
              d(p[(j + 1) % n].x, p[(j + 1) % n].y);
          if (segmentsCross(a, b, c, d)) {
            std::reverse(p.begin() + i + 1, p.begin() + j + 1);
            crossed = true;
          }
        }
    }
    // A polygon still tangled after the pass limit is skipped.
    if (crossed) continue;
    KtArray<KtPoint> polygon;
    for (const KtPoint& q : p) polygon.append(q);
    // Corners on a line with their neighbours leave triangles of no area.
    bool collinear = false;
    for (int i = 0; i < n; ++i) {
      KtPoint2D a(p[i].x, p[i].y), b(p[(i + 1) % n].x, p[(i + 1) % n].y), c(p[(i + 2) % n].x, p[(i + 2) % n].y);
      // Only an exact zero counts, so nearly collinear corners are kept.
      collinear = collinear || cross2(a, b, c) == 0;
    }
    if (collinear) continue;
    KtArray<KtArray<int>> triangles;
    KtTriangulatePolygon(polygon, triangles);
    EXPECT_TRUE(tilesPolygon(polygon, triangles)) << "random polygon " << round;
    ++tested;
  }
  // At least 401 of the 600 rounds must reach the triangulation, so the filters cannot skip most
  // of them.
  EXPECT_GT(tested, 400);
}

TEST(KtPolygon, BoundsAndExtent) {
  KtArray<KtPoint> points = poly({{1, -2, 3}, {-1, 5, 0}, {0.5f, 0, 7}});
  float b[6];
  // The outputs come in order: x min, x max, y min, y max, z min, z max.
  KtPointArrayBounds(b[0], b[1], b[2], b[3], b[4], b[5], points);
  EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{-1, 1, -2, 5, 0, 7}));
  float e[6];
  KtPointArrayExtent(e[0], e[1], e[2], e[3], e[4], e[5], points);
  EXPECT_EQ(std::vector<float>(e, e + 6), (std::vector<float>{-1, 1, -2, 5, 0, 7}));

  // A single point sets both ends of every range.
  KtPointArrayExtent(e[0], e[1], e[2], e[3], e[4], e[5], poly({{-4, -4, -4}}));
  EXPECT_EQ(std::vector<float>(e, e + 6), (std::vector<float>{-4, -4, -4, -4, -4, -4}));

  KtPointArrayExtent(e[0], e[1], e[2], e[3], e[4], e[5], KtArray<KtPoint>());
  // With no points, Extent leaves the minimums at the largest finite float and the maximums at its
  // negative.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(e[i], i % 2 == 0 ? 3.4028235e38f : -3.4028235e38f) << i;

  float untouched[6] = {1, 2, 3, 4, 5, 6};
  KtPointArrayBounds(untouched[0], untouched[1], untouched[2], untouched[3], untouched[4], untouched[5],
                     KtArray<KtPoint>());
  // Bounds, unlike Extent, leaves its outputs untouched when there are no points.
  EXPECT_EQ(std::vector<float>(untouched, untouched + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(KtPolygon, BoxCornersXFastestThenYThenZ) {
  KtArray<KtPoint> points(10, KtPoint(9, 9, 9));
  // Corner i takes the high x when bit 0 of i is set, the high y for bit 1 and the high z for bit
  // 2.
  KtBoxCorners(points, 0, 1, 2, 10, 11, 12);
  const KtPoint want[8] = {{0, 1, 2},   {10, 1, 2},   {0, 11, 2},  {10, 11, 2},
                           {0, 1, 12}, {10, 1, 12}, {0, 11, 12}, {10, 11, 12}};
  ASSERT_EQ(points.count(), 10);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(pointNear(points[i], want[i], 0)) << i;
  // A longer array keeps its count and its elements past the eighth.
  EXPECT_TRUE(pointNear(points[8], {9, 9, 9}, 0));

  KtArray<KtPoint> shortArray(3);
  KtBoxCorners(shortArray, 0, 1, 2, 10, 11, 12);
  // A shorter array grows to eight.
  ASSERT_EQ(shortArray.count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(pointNear(shortArray[i], want[i], 0)) << i;
}

TEST(KtPolygon, WeightedCentroid) {
  KtArray<KtPoint> points = poly({{0, 0, 0}, {4, 0, 0}, {0, 8, 2}});
  KtArray<float> weights(3);
  weights[0] = 1, weights[1] = 1, weights[2] = 2;
  KtPoint c;
  // The weights total 4: x = 4 / 4 = 1, y = 2 * 8 / 4 = 4 and z = 2 * 2 / 4 = 1.
  EXPECT_TRUE(pointNear(KtWeightedCentroid(c, points, weights), {1, 4, 1}, 1e-6));

  // The third point has no weight and does not count.
  KtArray<float> two(2, 1.0f);
  // With only two weights, the centroid is that of the first two points: x = (0 + 4) / 2 = 2.
  EXPECT_TRUE(pointNear(KtWeightedCentroid(c, points, two), {2, 0, 0}, 1e-6));

  KtArray<float> zero(3, 0.0f);
  KtWeightedCentroid(c, points, zero);
  // A zero total weight is not special-cased, and the result is not finite.
  EXPECT_FALSE(std::isfinite(c.x));
}

TEST(KtPolygon, SmoothPolyline) {
  KtArray<KtPoint> four = poly({{0, 0, 0}, {1, 5, 0}, {2, -5, 0}, {3, 0, 0}});
  KtArray<KtPoint> copy = four;
  KtSmoothPolyline(four);
  // Four points come back exactly as they were.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pointNear(four[i], copy[i], 0)) << i;

  KtArray<KtPoint> line = poly({{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}, {4, 8, 12}});
  copy = line;
  KtSmoothPolyline(line);
  // A straight line is kept within float rounding.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(pointNear(line[i], copy[i], 1e-5)) << i;

  // A bump at 2: both interior points are computed from the input, not from
  // the already smoothed neighbour.
  KtArray<KtPoint> bump = poly({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
  KtSmoothPolyline(bump);
  const KtPoint want[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0.25f, 0}, {3, 0.5f, 0}, {4, 0, 0}, {5, 0, 0}};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(pointNear(bump[i], want[i], 1e-6)) << i;

  KtArray<KtPoint> one = poly({{1, 2, 3}});
  KtSmoothPolyline(one);
  // A single point is left alone.
  EXPECT_TRUE(pointNear(one[0], {1, 2, 3}, 0));
}

}  // namespace ZTCL_TEST_FILE_ID
