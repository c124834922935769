/*
 * Tests the vertex visitors over one body's polygons and meshes: bounding sphere, bounding box,
 * moving vertices into body frames, and a body's matrix up to the root. Only elements whose body
 * id names the body are visited.
 */
#include "modelfile/KaVertexVisitor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

TEST(KaVertexVisitor, BoundingSphereOfATriangle) {
  KaModel m;
  m.reset();
  KaBody* b = m.createBody(1, 0, "a", KtCoordSystem::identity);
  m.addPolygon(1, elementAt(1, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}));
  // An element of another body and a stray body id are never visited.
  m.addPolygon(0, elementAt(0, {{50, 50, 50}, {51, 50, 50}, {50, 51, 50}}));
  m.addTMesh(9, elementAt<KaTMesh>(9, {{-50, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
  float c[3], r;
  KaBodyBoundingSphere(m, *b, c, r);
  // The sphere's centre (1, 1, 0) lies at distance sqrt 2 from each of the three corners.
  EXPECT_FLOAT_EQ(c[0], 1);
  EXPECT_FLOAT_EQ(c[1], 1);
  EXPECT_FLOAT_EQ(c[2], 0);
  EXPECT_FLOAT_EQ(r, std::sqrt(2.0f));
}

TEST(KaVertexVisitor, BodyWithoutVisitedVerticesHasTheUnitSphere) {
  KaModel m;
  m.reset();
  KaBody* b = m.createBody(1, 0, "a", KtCoordSystem::identity);
  KaBone bone;
  bone.bodyId = 1;
  m.addBone(bone);
  float c[3] = {5, 5, 5}, r = 0;
  // The body's only element is a bone, which is not visited.
  KaBodyBoundingSphere(m, *b, c, r);
  // With no vertex the centre is set to the origin and the radius to 1, replacing the values
  // passed in.
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 0);
  EXPECT_EQ(r, 1.0f);
}

TEST(KaVertexVisitor, BoundingBoxSkipsNaNAndCoversEveryKind) {
  KaModel m;
  m.reset();
  KaBody* b = m.createBody(1, 0, "a", KtCoordSystem::identity);
  // Only the NaN y is left out; the vertex's x of 1 still sets the upper x bound.
  m.addPolygon(1, elementAt(1, {{0, 0, 0}, {1, NAN, 0}, {0, 1, 0}}));
  // Each of the four element kinds adds one extreme: x -3, y 7 and z -4.
  m.addTexturedPolygon(1, elementAt<KaTexturedPolygon>(1, {{-3, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
  m.addTMesh(1, elementAt<KaTMesh>(1, {{0, 7, 0}, {0, 0, 0}, {0, 1, 0}}));
  m.addTexturedTMesh(1, elementAt<KaTexturedTMesh>(1, {{0, 0, -4}, {0, 0, 0}, {0, 1, 0}}));
  float x0, x1, y0, y1, z0, z1;
  KaBodyBoundingBox(m, *b, x0, x1, y0, y1, z0, z1);
  EXPECT_EQ(x0, -3);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(y1, 7);
  EXPECT_EQ(z0, -4);
  EXPECT_EQ(z1, 0);
}

TEST(KaVertexVisitor, LocalizeMovesVerticesIntoTheBodyFrames) {
  KaModel m;
  m.reset();
  m.createBody(1, 0, "a", translation(5, 0, 0));
  // Body 2 scales by 2 and is a child of body 1, which moves by 5 in x.
  KtCoordSystem scaled(2.0f);
  scaled(3, 3) = 1;
  m.createBody(2, 1, "b", scaled);
  // Body 3 names parent 7, which does not exist.
  m.createBody(3, 7, "stray", translation(1, 1, 1));
  m.addPolygon(1, elementAt(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  m.addPolygon(2, elementAt(2, {{9, 0, 0}, {5, 4, 0}, {5, 0, 2}}));
  m.addPolygon(3, elementAt(3, {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}));
  m.addPolygon(0, elementAt(0, {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}));
  KaLocalizeModel(m);
  const KtDArray<KaVertex>& a = m.polygons[0]->vertices;
  // Body 1 moves by 5 in x, so x 0 and 1 become -5 and -4.
  EXPECT_EQ(a[0].x, -5);
  EXPECT_EQ(a[1].x, -4);
  // Body 2's world matrix is scale 2 then translation 5: (9,0,0) -> (2,0,0).
  const KtDArray<KaVertex>& b = m.polygons[1]->vertices;
  EXPECT_FLOAT_EQ(b[0].x, 2);
  // The corner (5, 4, 0) gives y 2 and (5, 0, 2) gives z 1.
  EXPECT_FLOAT_EQ(b[1].y, 2);
  EXPECT_FLOAT_EQ(b[2].z, 1);
  // A body off the tree and the root stay as they were.
  EXPECT_EQ(m.polygons[2]->vertices[0].x, 1);
  EXPECT_EQ(m.polygons[3]->vertices[0].x, 1);
}

TEST(KaVertexVisitor, BodyToRootMatrix) {
  KaModel m;
  m.reset();
  // The root's own translation of 100 is left out of every result below.
  m.bodies[0]->setMatrix(translation(100, 0, 0));
  KaBody* a = m.createBody(1, 0, "a", translation(1, 0, 0));
  KtCoordSystem turn;  // a quarter turn about z: x -> y
  turn(0, 0) = 0;
  turn(0, 1) = 1;
  turn(1, 0) = -1;
  turn(1, 1) = 0;
  KaBody* b = m.createBody(2, 1, "b", turn);
  EXPECT_EQ(KaBodyToRootMatrix(*m.bodies[0]), KtCoordSystem::identity);
  // A child of the root: its own matrix only.
  EXPECT_EQ(KaBodyToRootMatrix(*a), translation(1, 0, 0));
  KtCoordSystem expected;
  // A grandchild's matrix is its own matrix times its parent's, in that order.
  KtCoordSystem::multiply(expected, turn, translation(1, 0, 0));
  EXPECT_EQ(KaBodyToRootMatrix(*b), expected);
  // A body with no parent before the root: its own matrix.
  KaBody* stray = m.createBody(3, 8, "c", translation(0, 2, 0));
  EXPECT_EQ(KaBodyToRootMatrix(*stray), translation(0, 2, 0));
}

}  // namespace ZTCL_TEST_FILE_ID
