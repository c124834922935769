/*
 * Tests polygon clipping against a KtClipPlane and against an axis-aligned rectangle. samePolygon
 * compares the corners in order within 1e-5. Each clip is also run with the same array as input
 * and output.
 */
#include "math/KtClipPlane.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "MathTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {


::testing::AssertionResult samePolygon(const KtArray<KtPoint>& got, const KtArray<KtPoint>& want) {
  std::ostringstream s;
  // The actual corners are printed first, so either failure message shows them.
  for (const KtPoint& p : got) KtPrintPoint(s, p) << " ";
  // Counts must match before any corners are compared.
  if (got.count() != want.count()) return ::testing::AssertionFailure() << "got " << s.str();
  for (int i = 0; i < got.count(); ++i)
    if (!pointNear(got[i], want[i], 1e-5)) return ::testing::AssertionFailure() << "corner " << i << ", got " << s.str();
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(KtClipPlane, EdgePointInterpolatesTheOtherCoordinates) {
  KtPoint out;
  KtClipEdgePoint(out, {0, 1, 0}, {0, 0, 0}, {2, 4, 8});
  EXPECT_TRUE(pointNear(out, {1, 2, 4}, 0));
  // The cut lies a quarter of the way from (2,4,8) towards the origin, so z is carried along to 6.
  KtClipEdgePoint(out, {1, 3, 1}, {2, 4, 8}, {0, 0, 0});
  EXPECT_TRUE(pointNear(out, {1.5f, 3, 6}, 1e-6));
}

TEST(KtClipPlane, InsideIncludesTheLine) {
  KtClipPlane above{0, 1, 0}, below{1, 1, 1};
  // A point lying on the boundary counts as inside.
  EXPECT_TRUE(above.inside({1, 5, 0}));
  EXPECT_TRUE(above.inside({2, 5, 0}));
  EXPECT_FALSE(above.inside({0.5f, 5, 0}));
  EXPECT_TRUE(below.inside({9, 1, 0}));
  EXPECT_TRUE(below.inside({9, 0, 0}));
  EXPECT_FALSE(below.inside({9, 2, 0}));
}

TEST(KtClipPlane, HalfPlane) {
  struct Case {
    const char* name;
    KtArray<KtPoint> in;
    KtClipPlane plane;
    KtArray<KtPoint> want;
  } cases[] = {
      {"all inside", poly({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}), {1, 1, 1}, poly({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}})},
      {"all outside", poly({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}), {0, 5, 0}, KtArray<KtPoint>()},
      {"first corner outside, last inside, z carried",
       poly({{0, 0, 0}, {4, 0, 4}, {4, 4, 4}, {2, 4, 2}}), {0, 1, 0},
       poly({{1, 2, 1}, {1, 0, 1}, {4, 0, 4}, {4, 4, 4}, {2, 4, 2}})},
      // A U whose two arms leave the half-plane: exit and entry points for each run.
      {"concave, two outside runs", poly({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}),
       {1, 2, 1},
       poly({{0, 2, 0}, {0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {2, 2, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}})},
      {"corner on the line, inside neighbours", poly({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}), {1, 1, 1},
       poly({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}})},
      // The corner on the line is its own cut point and appears once.
      {"corner on the line entered from outside", poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {-1, 1, 0}}), {0, 0, 0},
       poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 4.0f / 3, 0}})},
      {"corner on the line left to the outside", poly({{0, 0, 0}, {-1, 1, 0}, {2, 2, 0}, {2, 0, 0}}), {0, 0, 0},
       poly({{0, 0, 0}, {0, 4.0f / 3, 0}, {2, 2, 0}, {2, 0, 0}})},
      {"empty", KtArray<KtPoint>(), {0, 0, 0}, KtArray<KtPoint>()},
  };
  for (const Case& c : cases) {
    // out starts with a dummy corner, so each case shows the result replaces the old contents
    // rather than appending to them.
    KtArray<KtPoint> out = poly({{9, 9, 9}});
    KtClipPolygonHalfPlane(out, c.in, c.plane);
    EXPECT_TRUE(samePolygon(out, c.want)) << c.name;
    // In place gives the same.
    KtArray<KtPoint> inPlace = c.in;
    // Input and output are the same array here and must give the same corners.
    KtClipPolygonHalfPlane(inPlace, inPlace, c.plane);
    EXPECT_TRUE(samePolygon(inPlace, c.want)) << c.name << " in place";
  }
}

TEST(KtClipPlane, PolygonToRect) {
  const KtArray<KtPoint> square = poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  KtArray<KtPoint> out;
  // Clipping the 2×2 square to x 1..3 and y -1..1 leaves the unit square from x 1 to 2 and y 0 to
  // 1.
  KtClipPolygonToRect(out, square, 1, 3, -1, 1);
  EXPECT_TRUE(samePolygon(out, poly({{1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}})));

  // Wholly inside: unchanged. The input may be the output.
  KtArray<KtPoint> same = square;
  KtClipPolygonToRect(same, same, -1, 3, -1, 3);
  EXPECT_TRUE(samePolygon(same, square));

  // Wholly beyond each side in turn: emptied.
  const float rects[][4] = {{3, 4, 0, 2}, {-4, -3, 0, 2}, {0, 2, 3, 4}, {0, 2, -4, -3}};
  for (const auto& r : rects) {
    out = poly({{9, 9, 9}});
    KtClipPolygonToRect(out, square, r[0], r[1], r[2], r[3]);
    EXPECT_TRUE(out.isEmpty()) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
  }

  // Every corner passes some side, but the triangle misses the corner region.
  out = poly({{9, 9, 9}});
  // Each corner passes at least one side, so only clipping edge by edge shows that the triangle
  // misses the unit square.
  KtClipPolygonToRect(out, poly({{0, 3, 0}, {3, 0, 0}, {3, 3, 0}}), 0, 1, 0, 1);
  EXPECT_TRUE(out.isEmpty());

  out = poly({{9, 9, 9}});
  KtClipPolygonToRect(out, KtArray<KtPoint>(), 0, 1, 0, 1);
  // An empty input leaves the output as it was, dummy corner included. The half-plane clip instead
  // empties its output.
  EXPECT_TRUE(samePolygon(out, poly({{9, 9, 9}})));
}

}  // namespace ZTCL_TEST_FILE_ID
