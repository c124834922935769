/*
 * Tests the point grid and flexVertices: point keys in cells of a set size, and the pairing of
 * vertices of different bodies that coincide or lie within the tolerance, which marks each side
 * with a flex or flex2 effect. The tests follow the effects, the warning for close pairs across a
 * cell border, the body list that limits pairs, and how the effects are written.
 */
#include "modelfile/KaVertexGrid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

namespace {

// The effects of a vertex as "flex 0.5" / "flex2 0.5>2" / "bulge", joined by ", ".

void fillIds(KtList<int>& l, std::initializer_list<int> ids) {
  // Ids are appended in the order given.
  for (int i : ids) l.append(i);
}

}  // namespace

TEST(KaVertexGrid, KeysTruncateTowardZero) {
  KaSetGridCellSize(0.001f);
  // With cells of 0.001, -0.0014 and 0.0004 both give key 0, while 0.0016 gives 2 and -0.0016
  // gives -1.
  EXPECT_EQ(KaPointGridKey::of(KtPoint(-0.0014f, 0.0004f, 0)).x, 0);
  EXPECT_EQ(KaPointGridKey::of(KtPoint(-0.0014f, 0.0004f, 0)).y, 0);
  EXPECT_EQ(KaPointGridKey::of(KtPoint(0.0016f, -0.0016f, 0)).x, 2);
  EXPECT_EQ(KaPointGridKey::of(KtPoint(0.0016f, -0.0016f, 0)).y, -1);
  // Far outside the int range: held at its ends, no overflow.
  EXPECT_EQ(KaPointGridKey::of(KtPoint(1e30f, -1e30f, NAN)).x, INT_MAX);
  EXPECT_EQ(KaPointGridKey::of(KtPoint(1e30f, -1e30f, NAN)).y, INT_MIN);
  // A NaN coordinate gives key 0.
  EXPECT_EQ(KaPointGridKey::of(KtPoint(1e30f, -1e30f, NAN)).z, 0);
}

TEST(KaVertexGrid, TwoBodiesMeetingAtTheOrigin) {
  KaModel m;
  m.reset();
  m.createBody(1, 0, "a", KtCoordSystem::identity);
  m.createBody(2, 1, "b", KtCoordSystem::identity);
  KaPolygon p = elementAt(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  p.vertices[0].addEffect(new KaVertexBulgeEffect());
  m.addPolygon(1, p);
  m.addPolygon(2, elementAt(2, {{0, 0, 0}, {-1, 0, 0}, {0, -1, 0}}));
  // An empty body list with the root as start, and tolerance 0.001.
  m.flexVertices(*m.bodies[0], KtList<int>(), 0.001f);
  EXPECT_EQ(testsupport::takeMessages(), "");
  // flexVertices sets the grid cell size to the tolerance.
  EXPECT_EQ(KaGridCellSize(), 0.001f);
  // Body 1's vertex gets flex2 naming its child body 2, and body 2's vertex a plain flex, both at
  // 0.5; the bulge on body 1's vertex does not survive.
  EXPECT_EQ(effectsOf(m.polygons[0]->vertices[0]), "flex2 0.5>2");
  EXPECT_EQ(effectsOf(m.polygons[1]->vertices[0]), "flex 0.5");
  EXPECT_EQ(effectsOf(m.polygons[0]->vertices[1]), "");
  EXPECT_EQ(effectsOf(m.polygons[1]->vertices[2]), "");
  std::string text = written(m);
  // Written, flex2 is code 3 with weight and body id, plain flex is code 2 with weight, and -1
  // ends each list.
  EXPECT_NE(text.find("0.000000   0.000000   0.000000   3 0.500000 2 -1"), std::string::npos);
  EXPECT_NE(text.find("0.000000   0.000000   0.000000   2 0.500000 -1"), std::string::npos);
}

TEST(KaVertexGrid, ClosePairsArePulledTogether) {
  const float t = 0.001f;
  KaModel m;
  m.reset();
  m.createBody(1, 0, "a", KtCoordSystem::identity);
  // Body 2 sits 5 up, so its local y of -5 is world 0 and the first pair is 0.0002 apart in world
  // space.
  m.createBody(2, 0, "b", translation(0, 5, 0));
  m.addPolygon(1, elementAt(1, {{1.4f * t, 0, 0}, {1, 1, 0}, {1, 2, 0}}));
  m.addPolygon(2, elementAt(2, {{1.6f * t, -5, 0}, {-1, 1, 0}, {-1, 2, 0}}));
  // Across a (+1, -1) border: never pulled.
  m.addPolygon(1, elementAt(1, {{3, 3.0016f, 0}, {4, 4, 4}, {5, 5, 5}}));
  // In world space this pair is (3, 3.0016) against (3.0006, 3.0014), in cells that differ by one
  // on both axes.
  m.addPolygon(2, elementAt(2, {{3.0006f, 3.0014f - 5, 0}, {6, 6, 6}, {7, 7, 7}}));
  m.flexVertices(*m.bodies[0], KtList<int>(), t);
  // The pair across the border is counted in the warning and given no effect.
  EXPECT_EQ(testsupport::takeMessages(true), "Warning: 1 close pairs unflexed, the tolerance is too high.");
  EXPECT_EQ(effectsOf(m.polygons[0]->vertices[0]), "flex2 0.5>2");
  // Sibling bodies both get flex2 naming the other.
  EXPECT_EQ(effectsOf(m.polygons[1]->vertices[0]), "flex2 0.5>1");
  // The vertex keeps its own position.
  EXPECT_EQ(m.polygons[1]->vertices[0].x, 1.6f * t);
  EXPECT_EQ(effectsOf(m.polygons[2]->vertices[0]), "");
}

TEST(KaVertexGrid, BodyListLimitsThePairs) {
  KaModel m;
  m.reset();
  for (int id : {2, 3, 5}) {
    m.createBody(id, 0, "x", KtCoordSystem::identity);
    // All three bodies have a vertex at the origin, and polygons get the indices 0, 1 and 2 in
    // creation order.
    m.addPolygon(id, elementAt(id, {{0, 0, 0}, {float(id), 1, 0}, {float(id), 2, 0}}));
  }
  // Coinciding vertices of one body give nothing.
  m.addPolygon(3, elementAt(3, {{9, 9, 9}, {3, 1, 0}, {3, 5, 0}}));
  KtList<int> only5;
  fillIds(only5, {5});
  m.flexVertices(*m.bodies[0], only5, 0.001f);
  EXPECT_EQ(testsupport::takeMessages(), "");
  // Three bodies meet, so each weight is one third; body 5, the only listed one, pairs with both
  // others.
  EXPECT_EQ(effectsOf(m.polygons[2]->vertices[0]), "flex2 0.333333>2, flex2 0.333333>3");
  EXPECT_EQ(effectsOf(m.polygons[0]->vertices[0]), "flex2 0.333333>5");
  // Bodies 2 and 3 pair only with body 5, not with each other.
  EXPECT_EQ(effectsOf(m.polygons[1]->vertices[0]), "flex2 0.333333>5");
  // Vertex (3, 1, 0) appears in two polygons of body 3 and gains nothing.
  EXPECT_EQ(effectsOf(m.polygons[1]->vertices[1]), "");
}

}  // namespace ZTCL_TEST_FILE_ID
