/*
 * Tests KaModel::triangulate. Polygons with more than three corners become fans from their first
 * corner, and each corner keeps its effects and texture coordinates. Plain polygons lose triangles
 * that lie on a line, textured polygons lose only triangles with two equal corners, and flexible
 * polygons keep all their triangles. The helper prints each element's corners as integer x,y
 * pairs.
 */
#include <gtest/gtest.h>

#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

namespace {

// The corners of each element as "x,y x,y x,y;".
template <class T>
std::string corners(const KaBodyElementList<T>& list) {
  std::string s;
  for (const T* e : list) {
    for (int i = 0; i < e->vertices.count(); ++i)
      s += (i ? " " : "") + std::to_string(int(e->vertices[i].x)) + "," + std::to_string(int(e->vertices[i].y));
    s += ";";
  }
  return s;
}

}  // namespace

TEST(KaModelTriangulate, PolygonsBecomeFans) {
  KaModel m;
  m.reset();
  KaBody* b = m.createBody(1, 0, "a", KtCoordSystem::identity);
  // The fourth argument sets materialId 4. The effect on corner 2 should follow that corner into
  // both triangles.
  KaPolygon quad = elementAt(1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 4);
  quad.vertices[2].addEffect(new KaVertexFlexEffect(0.5f));
  quad.sFlag = 1;
  m.addPolygon(1, quad);
  // The first fan triangle lies on a line: dropped.
  m.addPolygon(1, elementAt(1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}));
  KaPolygon triangle = elementAt(1, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}});
  triangle.sFlag = 1;
  m.addPolygon(1, triangle);
  // The first fan triangle of this polygon lies on a line, but textured polygons keep it.
  KaTexturedPolygon textured = elementAt<KaTexturedPolygon>(1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  KtDArray<KaTextureCoords> st;
  // Corner i gets s = i, so the coordinates show which corners a triangle took.
  for (int i = 0; i < 4; ++i) st.append(KaTextureCoords(float(i), 0.5f));
  textured.setTextureCoords(st);
  m.addTexturedPolygon(1, textured);
  // Corners 1 and 2 are equal, so its first fan triangle is dropped and only (0,0)(1,0)(2,2) is
  // kept.
  m.addTexturedPolygon(1, elementAt<KaTexturedPolygon>(1, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 2, 0}}));
  KaFlexiblePolygon flex;
  flex.bodyId = 1;
  flex.otherBodyId = 0;
  flex.materialId = 3;
  // Corners 1 and 2 share x = 1 and a zero y and z, so they are equal points. Both fan triangles
  // are still kept.
  for (int i : {0, 1, 1, 3}) {
    KaFlexibleVertex v;
    v.x = float(i);
    v.mode = i;
    flex.vertices.append(v);
  }
  KtDArray<KaFlexiblePolygon*> flexes;
  flexes.append(&flex);
  m.setFlexiblePolygons(1, flexes);
  m.addPolygon(0, elementAt(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));

  m.triangulate();
  EXPECT_EQ(corners(b->polygons), "0,0 1,0 1,1;0,0 1,1 0,1;0,0 2,0 2,2;0,0 2,2 0,2;0,0 3,0 0,3;");
  // A split quad's triangles get sFlag 0, while the triangle given whole keeps its 1.
  EXPECT_EQ(b->polygons[0]->sFlag, 0);
  EXPECT_EQ(b->polygons[0]->materialId, 4);
  EXPECT_EQ(b->polygons[0]->vertices[2].effects.count(), 1);
  // Corner 2 of the quad is corner 1 of the second triangle, and its effect is still there.
  EXPECT_EQ(b->polygons[1]->vertices[1].effects.count(), 1);
  EXPECT_EQ(b->polygons[4]->sFlag, 1);
  // Five triangles in body 1 and two from the quad of body 0 make 7.
  EXPECT_EQ(m.polygons.count(), 7);
  EXPECT_EQ(m.bodies[0]->polygons.count(), 2);
  // A line is kept for textured polygons, two equal corners are not.
  EXPECT_EQ(corners(b->texturedPolygons), "0,0 1,0 2,0;0,0 2,0 2,2;0,0 1,0 2,2;");
  EXPECT_EQ(b->texturedPolygons[1]->textureCoords.count(), 3);
  // The second triangle takes corners 0, 2 and 3, so its third s is 3.
  EXPECT_EQ(b->texturedPolygons[1]->textureCoords[2].s, 3.0f);
  EXPECT_EQ(m.texturedPolygons.count(), 3);
  ASSERT_EQ(b->flexiblePolygons.count(), 2);
  // The corner with mode 3 ends as corner 2 of the second flexible triangle.
  EXPECT_EQ(b->flexiblePolygons[1]->vertices[2].mode, 3);
  EXPECT_EQ(b->flexiblePolygons[1]->materialId, 3);
  EXPECT_EQ(m.flexiblePolygons.count(), 2);
  EXPECT_EQ(testsupport::takeMessages(), "");
}

}  // namespace ZTCL_TEST_FILE_ID
