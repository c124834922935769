/*
 * Checks how KagBodyTriangleIterator walks a body's elements and how KagNearestSurfacePoint finds
 * the closest point on a body's surface. walk() drains the iterator into vertex lists, so each
 * test states a body's whole walk as one expected value. Strips come out one triangle per new
 * vertex, polygons come out whole and bones give nothing. The nearest-point tests share a fixture
 * square of side 2 in the z = 0 plane, and a body with no usable surface shows what the function
 * returns when it finds nothing.
 */
#include "animation/KagBodyTriangleIterator.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagBone.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "tests/support/BodyTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testbody::addVertex;

// Builds a plain or textured strip element from the vertices and one flag per vertex, then adds it
// to the body.
void addStrip(KagBody& body, const std::vector<KagVertex*>& vertices, const std::vector<int>& flags,
              bool textured = false) {
  KagTMesh* strip = textured ? new KagTexturedTMesh : new KagTMesh;
  KtArray<KagVertex*> list;
  for (KagVertex* v : vertices) list.append(v);
  KtArray<int> f;
  for (int x : flags) f.append(x);
  strip->setStrip(list, f);
  body.addElement(strip);
}

using testbody::addPolygon;

using Walk = std::vector<std::vector<KagVertex*>>;

// Each next() call sets count and returns that many vertex pointers, which are copied out before
// the iterator moves on.
Walk walk(KagBody& body) {
  Walk out;
  for (KagBodyTriangleIterator it(&body); !it.atEnd();) {
    int count = 0;
    KagVertex* const* v = it.next(count);
    out.emplace_back(v, v + count);
  }
  return out;
}

}  // namespace

TEST(KagBodyTriangleIterator, StripsKeepOneWindingAndFlagsKeepTheSlot) {
  KagBody body;
  KagVertex* v[6];
  // x grows with i and y alternates between 0 and 1, a zigzag so no strip triangle is flat.
  for (int i = 0; i < 6; ++i) v[i] = addVertex(body, float(i), float(i % 2), 0.0f);
  auto [P, Q, R, S, T, U] = v;
  struct Row {
    const char* name;
    std::vector<int> flags;
    Walk expected;
  } rows[] = {
      {"no flags", {0, 0, 0, 0, 0, 0}, {{P, Q, R}, {R, Q, S}, {R, S, T}, {T, S, U}}},
      // S keeps the slot, so T pushes out the same corner as S did.
      {"flag on S", {0, 0, 0, 1, 0, 0}, {{P, Q, R}, {R, Q, S}, {S, Q, T}, {S, T, U}}},
  };
  // Without flags every second triangle swaps its first two corners, R Q S after P Q R and T S U
  // after R S T, so all keep one winding.
  for (const Row& row : rows) {
    KagBody b;
    // A fresh body per row holds only the strip; the vertices themselves stay in body.
    addStrip(b, {P, Q, R, S, T, U}, row.flags);
    EXPECT_EQ(walk(b), row.expected) << row.name;
  }
}

TEST(KagBodyTriangleIterator, PolygonsOnceBonesSkippedShortStripMovesOn) {
  KagBody body;
  KagVertex* a = addVertex(body, 0, 0, 0);
  KagVertex* b = addVertex(body, 1, 0, 0);
  KagVertex* c = addVertex(body, 1, 1, 0);
  KagVertex* d = addVertex(body, 0, 1, 0);
  body.addElement(new KagBone);
  addPolygon(body, {a, b, c, d});
  addStrip(body, {a, b, c}, {0, 0, 0}, true);
  addPolygon(body, {d, c, b});
  // The bone gives nothing and the square comes out as one four-corner group, not split into
  // triangles; the three-vertex strip gives exactly one triangle before the walk moves on to the
  // last polygon.
  EXPECT_EQ(walk(body), (Walk{{a, b, c, d}, {a, b, c}, {d, c, b}}));

  KagBody empty;
  KagBodyTriangleIterator it(&empty);
  // An empty body is at its end before any next() call.
  EXPECT_TRUE(it.atEnd());
}

class KagNearestSurfacePointTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A square of side 2 around the origin in z = 0, facing +z.
    corners[0] = addVertex(square, -1, -1, 0);
    corners[1] = addVertex(square, 1, -1, 0);
    corners[2] = addVertex(square, 1, 1, 0);
    corners[3] = addVertex(square, -1, 1, 0);
    addPolygon(square, {corners[0], corners[1], corners[2], corners[3]});
  }
  KagBody square;
  KagVertex* corners[4];
};

TEST_F(KagNearestSurfacePointTest, PointAndSignedDistance) {
  struct Row {
    const char* name;
    KtPoint query, point;
    float distance;
  } rows[] = {
      {"above", {0.5f, 0.25f, 2}, {0.5f, 0.25f, 0}, 2},
      {"below", {0, 0, -3}, {0, 0, 0}, -3},
      {"beside", {2, 0, 1}, {1, 0, 0}, 1},
      {"on it", {0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, 0},
  };
  // The expected distance equals the query's z in every row, positive above the face and negative
  // below; beside the square the point clamps to the edge x = 1.
  for (const Row& row : rows) {
    KtPoint out;
    float distance = 99;
    KagVertex* triangle[3] = {};
    KagNearestSurfacePoint(out, &square, row.query, &distance, triangle);
    EXPECT_NEAR(out.x, row.point.x, 1e-5f) << row.name;
    EXPECT_NEAR(out.y, row.point.y, 1e-5f) << row.name;
    EXPECT_NEAR(out.z, row.point.z, 1e-5f) << row.name;
    EXPECT_NEAR(distance, row.distance, 1e-5f) << row.name;
    // The triangle that holds the point is made of square corners and starts at corners[0].
    for (KagVertex* v : triangle) EXPECT_TRUE(v == corners[0] || v == corners[1] || v == corners[2] || v == corners[3]);
    EXPECT_EQ(triangle[0], corners[0]) << row.name;
  }
}

TEST_F(KagNearestSurfacePointTest, FirstOfEqualPrimitivesWins) {
  // A second square at the same place, drawn the other way round.
  addPolygon(square, {corners[3], corners[2], corners[1], corners[0]});
  KtPoint out;
  float distance = 0;
  KagVertex* triangle[3] = {};
  KagNearestSurfacePoint(out, &square, KtPoint(0, 0, 2), &distance, triangle);
  EXPECT_NEAR(distance, 2, 1e-5f);
  // The reversed copy would start at corners[3], so corners[0] together with a distance of +2
  // shows the first polygon was kept.
  EXPECT_EQ(triangle[0], corners[0]);
}

TEST(KagNearestSurfacePoint, NoSurface) {
  KagBody body;
  body.addElement(new KagBone);
  KagVertex* a = addVertex(body, 5, 5, 5);
  KagVertex* b = addVertex(body, 6, 5, 5);
  // A strip too short for a triangle, and a degenerate polygon.
  addStrip(body, {a, b}, {0, 0});
  addPolygon(body, {a, b, a});
  KtPoint out(9, 9, 9);
  float distance = 99;
  KagVertex* sentinel = a;
  KagVertex* triangle[3] = {sentinel, sentinel, sentinel};
  KagNearestSurfacePoint(out, &body, KtPoint(1, 2, 3), &distance, triangle);
  // With no triangle anywhere, point and distance come back as zero and the triangle array is left
  // as it was.
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
  EXPECT_EQ(out.z, 0);
  EXPECT_EQ(distance, 0);
  for (KagVertex* v : triangle) EXPECT_EQ(v, sentinel);
  // The call also works without the distance and triangle outputs.
  KagNearestSurfacePoint(out, &body, KtPoint(1, 2, 3));
}

}  // namespace ZTCL_TEST_FILE_ID
