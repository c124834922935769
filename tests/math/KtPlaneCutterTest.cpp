/*
 * Checks KtPlaneCutter, which takes a plane as a point and a normal of any length. It files
 * polygon corners and cut points in one vertex list, looked up by position and by cut edge, and
 * keeps the part of each added polygon above the plane, with one segment per cut. capLoop links
 * those segments into a closed loop of vertex indices. collect (std::vector) and results (KtArray)
 * hand out the kept polygons' points and tags, followed by a cap under the caller's tag when the
 * loop closes.
 */
#include "math/KtPlaneCutter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "MathTestSupport.h"
#include "math/KtPolygon.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const float kOrigin[3] = {0, 0, 0};
const float kUp[3] = {0, 0, 2};  // not unit length on purpose

// Tags are opaque pointers; small integers cast to pointers keep them distinct and comparable.
void* tag(intptr_t n) { return reinterpret_cast<void*>(n); }


// The faces of the cube [-1, 1]^3, counter-clockwise seen from outside.
std::vector<KtArray<KtPoint>> cubeFaces() {
  // Each face's Newell normal equals its centre, which the box test checks before relying on the
  // winding.
  return {
      poly({{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}),  // bottom
      poly({{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}),      // top
      poly({{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}),  // front
      poly({{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}),      // back
      poly({{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}),  // left
      poly({{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}),      // right
  };
}

bool contains(const KtArray<int>& a, int v) {
  for (int x : a)
    if (x == v) return true;
  return false;
}

}  // namespace

TEST(KtPlaneCutter, VerticesAreSharedAndSidedByThePlane) {
  const float point[3] = {0, 0, 5}, normal[3] = {0, 0, 3};
  KtPlaneCutter cutter(point, normal);
  // The normal (0, 0, 3) is not unit length, yet z = 5 lies on the plane (side 0) and z = 5.5
  // above it (side 1).
  int onPlane = cutter.vertexIndex({1, 1, 5});
  int above = cutter.vertexIndex({1, 1, 5.5f});
  // Looking up a known position returns its index instead of appending, so only two vertices
  // exist.
  EXPECT_EQ(cutter.vertexIndex({1, 1, 5}), onPlane);
  EXPECT_NE(above, onPlane);
  ASSERT_EQ(cutter.vertices.count(), 2);
  EXPECT_EQ(cutter.vertices[onPlane].side, 0);
  EXPECT_EQ(cutter.vertices[above].side, 1);
}

TEST(KtPlaneCutter, SharedEdgeGetsOneCutVertexWhicheverComesFirst) {
  const KtArray<KtPoint> t1 = poly({{0, 0, -1}, {0, 0, 1}, {1, 0, 0.5f}});
  const KtArray<KtPoint> t2 = poly({{0, 0, 1}, {0, 0, -1}, {-1, 0, 0.5f}});
  for (bool firstT1 : {true, false}) {
    KtPlaneCutter cutter(kOrigin, kUp);
    cutter.addPolygon(firstT1 ? t1 : t2, tag(1));
    cutter.addPolygon(firstT1 ? t2 : t1, tag(2));
    // Four corners, the shared cut point and one more cut point per triangle.
    EXPECT_EQ(cutter.vertices.count(), 7) << firstT1;
    // Three edges cross the plane. The shared one, walked in opposite directions by the two
    // triangles, is stored once.
    EXPECT_EQ(cutter.edgeMap.size(), 3u) << firstT1;
    auto shared = cutter.positionMap.find(KtPoint(0, 0, 0));
    ASSERT_NE(shared, cutter.positionMap.end());
    ASSERT_EQ(cutter.polygons.count(), 2);
    EXPECT_TRUE(contains(cutter.polygons[0].indices, shared->second));
    EXPECT_TRUE(contains(cutter.polygons[1].indices, shared->second));
    // One cut segment per triangle.
    EXPECT_EQ(cutter.segments.count(), 2);
  }
}

TEST(KtPlaneCutter, PolygonsWhollyOnOneSideOrTouching) {
  KtPlaneCutter cutter(kOrigin, kUp);
  cutter.addPolygon(poly({{0, 0, 1}, {1, 0, 1}, {0, 1, 2}}), tag(7));
  // A polygon wholly above keeps its tag and its three corners uncut, and adds no segment.
  ASSERT_EQ(cutter.polygons.count(), 1);
  EXPECT_EQ(cutter.polygons[0].tag, tag(7));
  EXPECT_EQ(std::vector<int>(cutter.polygons[0].indices.begin(), cutter.polygons[0].indices.end()),
            (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(cutter.segments.isEmpty());

  KtPlaneCutter below(kOrigin, kUp);
  below.addPolygon(poly({{0, 0, -1}, {1, 0, -1}, {0, 1, -2}}), tag(1));
  // Touching the plane at one corner: a point on the plane counts as negative.
  below.addPolygon(poly({{0, 0, 0}, {1, 0, -1}, {0, 1, -1}}), tag(2));
  below.addPolygon(KtArray<KtPoint>(), tag(3));
  // An empty array and a null pointer with count 0 add nothing.
  below.addPolygon(nullptr, 0, tag(4));
  EXPECT_TRUE(below.polygons.isEmpty());
  EXPECT_TRUE(below.segments.isEmpty());
  std::vector<std::vector<KtPoint>> lists{{{1, 1, 1}}};
  std::vector<void*> tags{tag(9)};
  // collect clears both outputs first. With nothing kept and no segments, it adds no cap, even
  // under tag 5.
  below.collect(lists, tag(5), tags);
  EXPECT_TRUE(lists.empty());
  EXPECT_TRUE(tags.empty());
}

TEST(KtPlaneCutter, BoxCutThroughTheMiddleIsCapped) {
  std::vector<KtArray<KtPoint>> faces = cubeFaces();
  for (const KtArray<KtPoint>& f : faces) {  // the fixture itself: outward normals
    KtPoint n;
    KtPolygonNormal(n, f);
    KtPoint centre;
    for (const KtPoint& p : f) centre = KtPoint(centre.x + p.x / 4, centre.y + p.y / 4, centre.z + p.z / 4);
    ASSERT_TRUE(pointNear(n, centre, 1e-6));
  }
  KtPlaneCutter cutter(kOrigin, kUp);
  for (size_t i = 0; i < faces.size(); ++i) cutter.addPolygon(faces[i], tag(intptr_t(i) + 1));
  EXPECT_EQ(cutter.vertices.count(), 12);  // eight corners, four cut points on the vertical edges
  // Only the four side faces cross the plane, giving one segment each.
  EXPECT_EQ(cutter.segments.count(), 4);

  std::vector<std::vector<KtPoint>> lists;
  std::vector<void*> tags;
  cutter.collect(lists, tag(99), tags);
  // Top and the four sides, then the cap.
  ASSERT_EQ(lists.size(), 6u);
  // The bottom face, tag 1, lies wholly below and is dropped. Kept faces stay in the order they
  // were added, and the cap comes last under the caller's tag.
  EXPECT_EQ(tags, (std::vector<void*>{tag(2), tag(3), tag(4), tag(5), tag(6), tag(99)}));
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(lists[i].size(), 4u) << i;
    // Each side face is trimmed to its upper half, with four corners at z >= 0.
    for (const KtPoint& p : lists[i]) EXPECT_GE(p.z, 0) << i;
  }
  const std::vector<KtPoint>& cap = lists[5];
  // The cap turns clockwise seen from +z, so its normal points down, out of the kept upper part.
  const KtPoint want[4] = {{1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  ASSERT_EQ(cap.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pointNear(cap[size_t(i)], want[i], 1e-6)) << i;

  // The program's arrays receive the same lists.
  KtArray<KtArray<KtPoint>> arrays(1);
  KtArray<void*> arrayTags(8);
  // results replaces the stale contents of both arrays, one and eight elements, rather than
  // appending.
  cutter.results(arrays, tag(99), arrayTags);
  ASSERT_EQ(arrays.count(), 6);
  ASSERT_EQ(arrayTags.count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(arrayTags[i], tags[size_t(i)]);
    ASSERT_EQ(arrays[i].count(), int(lists[size_t(i)].size()));
    for (int k = 0; k < arrays[i].count(); ++k) EXPECT_TRUE(pointNear(arrays[i][k], lists[size_t(i)][size_t(k)], 0));
  }

  // Without the right face the cut is open: no cap.
  KtPlaneCutter open(kOrigin, kUp);
  for (size_t i = 0; i < 5; ++i) open.addPolygon(faces[i], tag(1));
  std::vector<int> loop{42};
  // An open chain of cut segments links into no loop, and the stale 42 is cleared.
  open.capLoop(loop);
  EXPECT_TRUE(loop.empty());
  open.collect(lists, tag(99), tags);
  // Top, front, back and left remain with no cap, and the six earlier lists are gone.
  EXPECT_EQ(lists.size(), 4u);
}

TEST(KtPlaneCutter, CapLoopLinksSegments) {
  struct Case {
    const char* name;
    std::vector<KtPlaneCutter::Segment> segments;
    std::vector<int> loop;
  } cases[] = {
      {"no segments", {}, {}},
      {"one loop out of order", {{2, 3}, {1, 2}, {3, 1}}, {2, 3, 1}},
      {"open chain", {{1, 2}, {2, 3}}, {}},
      {"closed loop and a stray segment", {{1, 2}, {2, 1}, {7, 8}}, {}},
      // Both loops link, but only the one through segment 0 is given.
      {"two separate loops", {{1, 2}, {2, 1}, {5, 6}, {6, 5}}, {1, 2}},
      // The second loop meets the first at vertex 1 and is spliced into it.
      {"figure eight", {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {4, 5}, {5, 1}}, {1, 2, 3, 1, 4, 5}},
  };
  for (const Case& c : cases) {
    KtPlaneCutter cutter(kOrigin, kUp);
    for (const KtPlaneCutter::Segment& s : c.segments) cutter.segments.append(s);
    std::vector<int> loop{42};
    // Segments are pairs of vertex indices. The loop lists each linked segment's first vertex,
    // starting from segment 0, and every case must clear the stale 42, failures included.
    cutter.capLoop(loop);
    EXPECT_EQ(loop, c.loop) << c.name;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
