/*
 * Tests KaDominantBody, which weighs a polygon's flex and flex2 effects to pick the body that
 * should own it. It also tests KaModel::movePolygonsByFlexWeight, which moves polygons to that
 * body. Moved polygons are converted into the new body's coordinates and lose their effects. A
 * moved polygon is deleted if two of its corners become equal.
 */
#include "modelfile/KaDominantBody.h"

#include <gtest/gtest.h>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

namespace {

// Root, body 2 at (1, 0, 0) and body 5 at (0, 3, 0), both below the root.
void twoBodies(KaModel& m) {
  m.reset();
  m.createBody(2, 0, "two", translation(1, 0, 0));
  m.createBody(5, 0, "five", translation(0, 3, 0));
}

// Gives each corner of a triangle in body bodyId a flex2 of the given weight towards body towards.
KaPolygon flexedTriangle(int bodyId, float weight, int towards) {
  KaPolygon p = elementAt(bodyId, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  for (KaVertex& v : p.vertices) v.addEffect(new KaVertexFlex2Effect(weight, towards));
  return p;
}

}  // namespace

TEST(KaDominantBody, TotalsAndTies) {
  KaModel m;
  twoBodies(m);
  float w;
  KaPolygon p = flexedTriangle(2, 0.75f, 5);
  // Three corners with 0.75 towards body 5 total 2.25, which beats body 2, so 5 is returned with
  // that weight.
  EXPECT_EQ(KaDominantBody(p.vertices, *m.bodies[2], w), 5);
  EXPECT_FLOAT_EQ(w, 2.25f);
  KaPolygon tie = flexedTriangle(5, 0.5f, 2);
  // The 0.5 weights tie the two bodies, and the lower id, 2, wins.
  EXPECT_EQ(KaDominantBody(tie.vertices, *m.bodies[5], w), 2);
  // A flex effect counts for the parent.
  KaPolygon toParent = elementAt(2, {{0, 0, 0}});
  toParent.vertices[0].addEffect(new KaVertexFlexEffect(0.9f));
  EXPECT_EQ(KaDominantBody(toParent.vertices, *m.bodies[2], w), 0);
  KtDArray<KaVertex> none;
  // No vertices: -1 and a weight of 0.
  EXPECT_EQ(KaDominantBody(none, *m.bodies[2], w), -1);
  EXPECT_EQ(w, 0);

  KaVertex v;
  v.addEffect(new KaVertexFlex2Effect(0.2f, 5));
  v.addEffect(new KaVertexBulgeEffect());
  v.addEffect(new KaVertexFlex2Effect(0.2f, 3));
  v.addEffect(new KaVertexFlex2Effect(0.1f, 5));
  // Every flex2 towards 5 goes, whichever slot it holds; the bulge and the flex2 towards 3 remain.
  KaRemoveFlex2Effects(v, 5);
  ASSERT_EQ(v.effects.count(), 2);
}

TEST(KaDominantBody, PolygonsMoveToTheirDominantBody) {
  KaModel m;
  twoBodies(m);
  m.addPolygon(2, flexedTriangle(2, 0.75f, 5));
  m.addPolygon(2, elementAt(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  // Equal totals: the lower id (2) keeps it.
  m.addPolygon(2, flexedTriangle(2, 0.5f, 5));
  // Moves to 5, where two corners become equal: deleted.
  KaPolygon collapsing = flexedTriangle(2, 0.75f, 5);
  // After conversion to body 5 this corner falls on the same floats as (1, 0, 0), so the polygon
  // is deleted.
  collapsing.vertices[2].setPoint(KtPoint(1, 1e-9f, 0));
  m.addPolygon(2, collapsing);
  KaTexturedPolygon textured = elementAt<KaTexturedPolygon>(5, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  for (KaVertex& v : textured.vertices) v.addEffect(new KaVertexFlex2Effect(0.8f, 2));
  m.addTexturedPolygon(5, textured);

  m.movePolygonsByFlexWeight();
  EXPECT_EQ(m.bodies[2]->polygons.count(), 2);
  ASSERT_EQ(m.bodies[5]->polygons.count(), 1);
  EXPECT_EQ(m.polygons.count(), 3);
  const KaPolygon* moved = m.bodies[5]->polygons[0];
  EXPECT_EQ(moved->bodyId, 5);
  // (0,0,0) of body 2 is (1,0,0) at the root and (1,-3,0) in body 5.
  EXPECT_FLOAT_EQ(moved->vertices[0].x, 1);
  EXPECT_FLOAT_EQ(moved->vertices[0].y, -3);
  for (const KaVertex& v : moved->vertices) EXPECT_EQ(v.effects.count(), 0);
  // Deleted polygons leave no null slots in the model array.
  for (const KaPolygon* p : m.polygons) EXPECT_NE(p, nullptr);
  ASSERT_EQ(m.bodies[2]->texturedPolygons.count(), 1);
  EXPECT_EQ(m.texturedPolygons[0]->textureCoords.count(), 3);
  // The textured triangle with 0.8 towards 2 moved from body 5: (0, 0, 0) there is (0, 3, 0) at
  // the root and (-1, 3, 0) in body 2.
  EXPECT_FLOAT_EQ(m.texturedPolygons[0]->vertices[0].x, -1);
  EXPECT_FLOAT_EQ(m.texturedPolygons[0]->vertices[0].y, 3);
}

}  // namespace ZTCL_TEST_FILE_ID
