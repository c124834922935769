/*
 * Tests KaBodyMesh, which gathers a body's polygons, strips and textured elements into one vertex
 * array with faces that index into it. vertexIndex decides when equal positions share one vertex,
 * controlled by the scoped SharingScope switch. The strip, bone, split and normal tests then check
 * the faces built on top of that pooling. Helpers turn faces into text and build polygons and
 * strips from point lists.
 */
#include "modelfile/KaBodyMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "math/KtPoint.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Lists a face's vertex indices as '(a, b, c)'.
std::string faceText(const KaBodyMesh::Face& f) {
  std::string s = "(";
  for (int i = 0; i < f.indices.count(); ++i) s += (i ? ", " : "") + std::to_string(f.indices[i]);
  return s + ")";
}

std::string facesText(const KaBodyMesh& m) {
  std::string s;
  for (const KaBodyMesh::Face& f : m.faces) s += (s.empty() ? "" : " ") + faceText(f);
  return s;
}

// The default material is 1; setVertices takes the whole vertex array at once.
KaPolygon polygonAt(std::initializer_list<KtPoint> points, int materialId = 1) {
  KaPolygon p;
  p.materialId = materialId;
  KtDArray<KaVertex> v;
  for (const KtPoint& q : points) v.append(KaVertex(q));
  p.setVertices(v);
  return p;
}

KaTMesh stripOf(std::initializer_list<KtPoint> points) {
  KaTMesh m;
  m.materialId = 4;
  for (const KtPoint& q : points) m.vertices.append(KaVertex(q));
  // One swap flag per vertex, left at its default; tests set a flag to change the triangle order.
  m.swapFlags.resize(m.vertices.count());
  return m;
}

bool near(const KtPoint& a, const KtPoint& b) { return KtPointsNear(a, b); }

}  // namespace

TEST(KaBodyMeshTest, SharingPoolsEqualPositions) {
  KaVertex v(1, 2, 3);
  {
    // With sharing on, the same position returns the first index and adds no vertex.
    KaBodyMesh m(-1, -1);
    EXPECT_EQ(m.vertexIndex(v), 0);
    EXPECT_EQ(m.vertexIndex(v), 0);
    EXPECT_EQ(m.vertices.count(), 1);
  }
  {
    // SharingScope turns pooling off for its lifetime; the check after the block shows it is back
    // on once the scope ends.
    KaBodyMesh::SharingScope off(false);
    KaBodyMesh m(-1, -1);
    EXPECT_EQ(m.vertexIndex(v), 0);
    EXPECT_EQ(m.vertexIndex(v), 1);
    EXPECT_EQ(m.vertices.count(), 2);
    // indexOf still finds the first vertex at a position when pooling is off.
    EXPECT_EQ(m.indexOf(KtPoint(1, 2, 3)), 0);
  }
  EXPECT_TRUE(KaBodyMesh::sharing());

  // Exact positions only; a NaN never matches, not even itself.
  KaBodyMesh m(-1, -1);
  m.vertexIndex(v);
  // Positions are compared exactly, so a difference of 0.0001 in z is no match.
  EXPECT_EQ(m.indexOf(KtPoint(1, 2, 3.0001f)), -1);
  KaVertex nan(NAN, 0, 0);
  // NaN compares unequal to itself, so each NaN vertex gets a new index and indexOf never finds
  // one.
  EXPECT_EQ(m.vertexIndex(nan), 1);
  EXPECT_EQ(m.vertexIndex(nan), 2);
  EXPECT_EQ(m.indexOf(nan), -1);
  // The copy keeps the vertex's effects.
  KaVertex flexed(5, 5, 5);
  flexed.addEffect(new KaVertexFlex2Effect(0.5f, 7));
  // With sharing on, the new index 3 shows that (5, 5, 5) matched no earlier vertex.
  EXPECT_EQ(m.vertexIndex(flexed), 3);
  ASSERT_EQ(m.vertices[3].effects.count(), 1);
  EXPECT_EQ(m.vertices[3].effects[0]->kind, Ka_VertexEffect::kFlex2);
}

TEST(KaBodyMeshTest, StripsGiveTheirTriangles) {
  KaBodyMesh m(-1, -1);
  m.addTMesh(stripOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}}));
  // Triangles alternate winding: (0, 1, 2), then (2, 1, 3) with the first two swapped, then (2, 3,
  // 4).
  EXPECT_EQ(facesText(m), "(0, 1, 2) (2, 1, 3) (2, 3, 4)");
  EXPECT_EQ(m.faces[0].materialId, 4);

  // The iterator walks the same triangles.
  KaTMesh strip = stripOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}});
  KaTMeshTriangleIterator it(strip);
  std::string walked;
  while (it.more()) {
    int t[3];
    it.next(t);
    walked += "(" + std::to_string(t[0]) + ", " + std::to_string(t[1]) + ", " + std::to_string(t[2]) + ") ";
  }
  EXPECT_EQ(walked, "(0, 1, 2) (2, 1, 3) (2, 3, 4) ");

  // A swap flag flips the alternation; a triangle with two corners at one
  // position is skipped; a strip of two vertices adds nothing.
  KaBodyMesh swapped(-1, -1);
  KaTMesh s = stripOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  // The flag on vertex 2 changes the second triangle from (2, 1, 3) to (0, 2, 3), which keeps the
  // first corner.
  s.swapFlags[2] = 1;
  swapped.addTMesh(s);
  EXPECT_EQ(facesText(swapped), "(0, 1, 2) (0, 2, 3)");
  KaBodyMesh degenerate(-1, -1);
  // (0, 0, 0) pools to index 0, so the first triangle is (0, 1, 0) and is skipped. The second,
  // over points (0,0,0), (1,0,0) and (1,1,0), becomes (0, 1, 2).
  degenerate.addTMesh(stripOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}}));
  EXPECT_EQ(facesText(degenerate), "(0, 1, 2)");
  KaBodyMesh two(-1, -1);
  two.addTMesh(stripOf({{0, 0, 0}, {1, 0, 0}}));
  // Vertices enter the mesh only with a face, so a strip without a triangle leaves it empty.
  EXPECT_EQ(two.vertices.count(), 0);
  EXPECT_EQ(two.faces.count(), 0);

  // A textured strip's faces take the pairs of their corners.
  KaTexturedTMesh t;
  static_cast<KaTMesh&>(t) = stripOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  KtDArray<KaTextureCoords> pairs;
  for (int i = 0; i < 4; ++i) pairs.append(KaTextureCoords(float(i), 0));
  t.setTextureCoords(pairs);
  KaBodyMesh textured(-1, -1);
  textured.addTexturedTMesh(t);
  ASSERT_EQ(textured.faces.count(), 2);
  // The second triangle uses strip vertices 2, 1, 3 and takes their pairs, with s = 2, 1 and 3.
  EXPECT_EQ(textured.faces[1].textureCoords[0].s, 2);
  EXPECT_EQ(textured.faces[1].textureCoords[1].s, 1);
  EXPECT_EQ(textured.faces[1].textureCoords[2].s, 3);
}

TEST(KaBodyMeshTest, BodyMeshTakesTheSurfaceOnly) {
  KaModel model;
  model.reset();
  model.createBody(1, 0, "b", KtCoordSystem::identity);
  model.addPolygon(1, polygonAt({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  model.addPolygon(1, polygonAt({{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
  KaBone bone;
  bone.bodyId = 1;
  model.addBone(bone);
  // The two triangles share two corners, so pooling yields four vertices; the bone of body 1 adds
  // nothing.
  KaBodyMesh m(*model.body(1));
  EXPECT_EQ(m.bodyId, 1);
  EXPECT_EQ(m.parentId, 0);
  EXPECT_EQ(m.vertices.count(), 4);
  EXPECT_EQ(facesText(m), "(0, 1, 2) (1, 2, 3)");
  // The root has no parent and gets -1.
  EXPECT_EQ(KaBodyMesh(*model.body(0)).parentId, -1);
}

TEST(KaBodyMeshTest, BonePrism) {
  KaBone bone;
  bone.materialId = 3;
  bone.end = KtPoint(0, 0, 10);
  // A bone from the origin to (0, 0, 10) becomes a prism of eight corners 0.25 from its axis and
  // six faces in the bone's material, with no body id.
  KaBodyMesh m(bone);
  EXPECT_EQ(m.vertices.count(), 8);
  ASSERT_EQ(m.faces.count(), 6);
  EXPECT_EQ(m.faces[0].materialId, 3);
  EXPECT_EQ(m.bodyId, -1);
  for (const KaVertex& v : m.vertices) {
    EXPECT_NEAR(std::hypot(v.x, v.y), 0.25, 1e-6);
    EXPECT_TRUE(v.z == 0 || v.z == 10);
  }

  // A bone without length gets the fixed box.
  KaBone point;
  point.start = point.end = KtPoint(1, 1, 1);
  // A bone whose start equals its end has no axis, so the mesh is a box around the point.
  KaBodyMesh box(point);
  EXPECT_EQ(box.vertices.count(), 8);
  EXPECT_TRUE(near(box.vertices[box.faces[0].indices[1]], KtPoint(1.625f, 1, 0.375f)));
  EXPECT_TRUE(near(box.vertices[box.faces[1].indices[0]], KtPoint(1.625f, 1, 1.625f)));
}

TEST(KaBodyMeshTest, SplitFacesCutsFans) {
  struct Row {
    // corners counts a regular polygon's corners; maximum is the most corners a piece may keep.
    int corners;
    int maximum;
    const char* faces;
  } rows[] = {
      {5, 3, "(0, 1, 2) (0, 2, 3) (0, 3, 4)"},
      {6, 4, "(0, 1, 2, 3) (0, 3, 4, 5)"},
      {3, 3, "(0, 1, 2)"},
      {5, 2, "(0, 1, 2, 3, 4)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.corners);
    KaBodyMesh m(-1, -1);
    KaPolygon p;
    p.materialId = 2;
    KtDArray<KaVertex> v;
    for (int i = 0; i < r.corners; ++i) {
      double a = 2 * M_PI * i / r.corners;
      v.append(KaVertex(float(std::cos(a)), float(std::sin(a)), 0));
    }
    p.setVertices(v);
    m.addPolygon(p);
    // Faces are cut as a fan from corner 0: five corners with maximum 3 give three triangles, and
    // six with maximum 4 give two quads sharing edge 0-3. A maximum below 3 leaves the face whole,
    // and the result is 1 in every row.
    EXPECT_EQ(m.splitFaces(r.maximum), 1);
    EXPECT_EQ(facesText(m), r.faces);
    for (const KaBodyMesh::Face& f : m.faces) EXPECT_EQ(f.materialId, 2);
  }
  // A piece on one line is dropped again; texture pairs follow their corners.
  KaBodyMesh m(-1, -1);
  KaTexturedPolygon quad(polygonAt({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 0.5f, 0}}),
                         KtDArray<KaTextureCoords>(4, KaTextureCoords(1, 2)));
  m.addTexturedPolygon(quad);
  m.splitFaces(3);
  // The fan gives (0, 1, 2) and (0, 2, 3); the second lies on the line y = x/2 and is dropped.
  EXPECT_EQ(facesText(m), "(0, 1, 2)");
  EXPECT_EQ(m.faces[0].textureCoords.count(), 3);
  KaBodyMesh fan(-1, -1);
  KaTexturedPolygon pentagon(polygonAt({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}),
                             KtDArray<KaTextureCoords>());
  for (int i = 0; i < 5; ++i) pentagon.textureCoords.append(KaTextureCoords(float(i), 0));
  fan.addTexturedPolygon(pentagon);
  fan.splitFaces(3);
  ASSERT_EQ(fan.faces.count(), 3);
  // The third triangle is corners 0, 3, 4 and takes their pairs.
  EXPECT_EQ(fan.faces[2].textureCoords[0].s, 0);
  EXPECT_EQ(fan.faces[2].textureCoords[1].s, 3);
  EXPECT_EQ(fan.faces[2].textureCoords[2].s, 4);
}

TEST(KaBodyMeshTest, VertexNormals) {
  KaBodyMesh m(-1, -1);
  m.addPolygon(polygonAt({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  m.vertexIndex(KaVertex(9, 9, 9));
  // Each face gets a unit normal, and each vertex's normal comes from the faces that use it.
  m.computeVertexNormals();
  ASSERT_EQ(m.normals.count(), 4);
  EXPECT_TRUE(near(m.faces[0].normal, KtPoint(0, 0, 1)));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(m.normals[i], KtPoint(0, 0, 1)));
  // A vertex no face names keeps a zero normal rather than a NaN.
  EXPECT_TRUE(near(m.normals[3], KtPoint(0, 0, 0)));

  // A mesh made of the faces of one material.
  m.addPolygon(polygonAt({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, 8));
  // The constructor keeps only faces of material 8 and only the vertices they use, renumbered from
  // 0.
  KaBodyMesh eight(m, 8);
  EXPECT_EQ(eight.faces.count(), 1);
  EXPECT_EQ(eight.vertices.count(), 3);
  EXPECT_EQ(eight.faces[0].materialId, 8);
}

}  // namespace ZTCL_TEST_FILE_ID
