/*
 * Tests for KagPolygon and KagTexturedPolygon. They check extents and the face normal set by
 * setVertices, flipping the winding, reading from text into a shared vertex tree, building from
 * model polygons, and the GL calls each draw mode sends. Reads and model builds pool vertices in a
 * KtRBTree ordered by KagCompareVertexPosition, so an equal position in two polygons gives one
 * shared KagVertex pointer. VertexSet owns those pooled vertices. Drawing tests begin with
 * ZTCL_REQUIRE_GL and compare recorded GL call names and arguments.
 */
#include "graphics/KagPolygon.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KtRBTree.h"
#include "graphics/KagVertex.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaPolygon.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::takeMessages;

namespace {

// Node callback for KtRBTree::destroyNodes: deletes the KagVertex stored in a node and ignores the
// context pointer.
void deleteVertex(void* v, void*) { delete static_cast<KagVertex*>(v); }

// A body's vertex set for one test: owns what ends up in it.
struct VertexSet {
  KtRBTree tree{KagCompareVertexPosition};
  // Each test declares its VertexSet before its polygons, so the set is destroyed after them and
  // no polygon outlives the vertices it points to.
  ~VertexSet() { tree.destroyNodes(tree.root(), deleteVertex); }
};

// Four vertices of the unit square in z = 0, counter-clockwise seen from +z.
struct Square {
  // Stored inline: the polygon holds pointers into this array, and the tests compare those
  // pointers by address.
  KagVertex v[4];
  KagPolygon polygon;
  Square() {
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    KtArray<KagVertex*> corners(4);
    for (int i = 0; i < 4; ++i) {
      v[i].x = xy[i][0];
      v[i].y = xy[i][1];
      // A per-vertex normal, which drawSmooth sends before each vertex.
      v[i].normal = KtPoint(0, 0, 1);
      corners[i] = &v[i];
    }
    // setVertices derives count, extents and faceNormal; for this winding the normal is +z, as the
    // first test checks.
    polygon.setVertices(corners);
  }
};

// Hands the text to KagPolygon::read as a FILE through testsupport::readFromFile, inserting or
// reusing vertices in set.tree, and returns read's result.
bool readPolygon(KagPolygon& p, VertexSet& set, const std::string& text) {
  return testsupport::readFromFile(text, [&](FILE* in) { return p.read(in, set.tree); });
}

// Arguments of one recorded call, e.g. the x, y, z passed to glVertex3fv.
std::vector<double> point(const testgl::GLCall& c) { return c.args; }

// Failures are checked through the exact text that takeMessages returns after each read.
class KagPolygonTest : public testsupport::MessageStackTest {};

TEST_F(KagPolygonTest, ExtentsNormalAndFlip) {
  KagPolygon empty;
  // An empty polygon reports FLT_MAX for its min extents and -FLT_MAX for its max extents, and it
  // is not deformable.
  EXPECT_EQ(empty.minX(), 3.4028235e38f);
  EXPECT_EQ(empty.minZ(), 3.4028235e38f);
  EXPECT_EQ(empty.maxY(), -3.4028235e38f);
  EXPECT_FALSE(empty.isDeformable());

  Square s;
  EXPECT_EQ(s.polygon.count, 4);
  EXPECT_EQ(s.polygon.maxX(), 1.0f);
  EXPECT_EQ(s.polygon.minY(), 0.0f);
  EXPECT_EQ(s.polygon.faceNormal.z, 1.0f);
  EXPECT_TRUE(s.polygon.isValid());
  int n = 0;
  // Called through the Kag_BodyElement base, vertices(n) returns the pointer array and writes the
  // count into n.
  const Kag_BodyElement& element = s.polygon;
  EXPECT_EQ(element.vertices(n)[2], &s.v[2]);
  EXPECT_EQ(n, 4);

  // flip reverses the vertex order, so v0..v3 become v3..v0, and negates the normal; a second flip
  // restores both.
  s.polygon.flip();
  EXPECT_EQ(s.polygon.vertices[0], &s.v[3]);
  EXPECT_EQ(s.polygon.vertices[3], &s.v[0]);
  EXPECT_EQ(s.polygon.faceNormal.z, -1.0f);
  s.polygon.flip();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.polygon.vertices[i], &s.v[i]);
  EXPECT_EQ(s.polygon.faceNormal.z, 1.0f);

  // A flex effect on one vertex (v1) is enough to make the whole polygon deformable.
  s.v[1].addEffect(new KagVertexFlexEffect(0.5f));
  EXPECT_TRUE(s.polygon.isDeformable());

  // Building a textured polygon from a plain one sets kind to kTexturedPolygon and starts it with
  // no texture coordinates.
  KagTexturedPolygon t(s.polygon);
  EXPECT_EQ(t.kind, Kag_BodyElement::kTexturedPolygon);
  EXPECT_TRUE(t.texCoords.isEmpty());
  KtArray<KaTextureCoords> pairs(4);
  for (int i = 0; i < 4; ++i) pairs[i] = KaTextureCoords(float(i), 0);
  t.setTextureCoords(pairs);
  // flip reverses texCoords together with the vertices, so s values 0,1,2,3 become 3,2,1,0.
  t.flip();
  EXPECT_EQ(t.vertices[0], &s.v[3]);
  EXPECT_EQ(t.texCoords[0].s, 3.0f);
  EXPECT_EQ(t.texCoords[3].s, 0.0f);
}

TEST_F(KagPolygonTest, ReadsVerticesIntoTheVertexSet) {
  VertexSet set;
  KagPolygon a, b;
  // Each vertex line is x y z followed by effect ids, with -1 ending the list. The third vertex
  // starts an effect with id 0 instead, so it has effects.
  ASSERT_TRUE(readPolygon(a, set, "3\n0 0 0 -1\n1 0 0 -1\n0 1 0\n0 0 0\n0 0 0\n0.5 2 0.25\n")) << takeMessages();
  ASSERT_EQ(a.count, 3);
  // The winding (0,0,0), (1,0,0), (0,1,0) gives a +z normal.
  EXPECT_EQ(a.faceNormal.z, 1.0f);
  EXPECT_TRUE(a.vertices[2]->hasEffects());
  // The second polygon shares the vertices of equal position.
  ASSERT_TRUE(readPolygon(b, set, "2\n1 0 0 -1\n5 5 5 -1")) << takeMessages();
  // Position (1,0,0) is already in the tree, so b reuses a's vertex; only (5,5,5) is new, giving 3
  // + 1 = 4 pooled vertices.
  EXPECT_EQ(b.vertices[0], a.vertices[1]);
  EXPECT_EQ(set.tree.count(), 4u);

  KagTexturedPolygon t;
  // Textured vertices put s t before x y z. (0,0,0) is pooled with a's first vertex, and (7,7,7)
  // is added.
  ASSERT_TRUE(readPolygon(t, set, "2\n0.5 0.25 0 0 0 -1\n1 1 7 7 7 -1\n")) << takeMessages();
  EXPECT_EQ(t.vertices[0], a.vertices[0]);
  ASSERT_EQ(t.texCoords.count(), 2);
  EXPECT_EQ(t.texCoords[0].t, 0.25f);
  EXPECT_EQ(t.texCoords[1].s, 1.0f);
  EXPECT_EQ(t.vertices[1]->x, 7.0f);
}

TEST_F(KagPolygonTest, ReadFailuresLeaveNoVertices) {
  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {"", "Unable to read polygon vertex count."},
      {"-1\n", "Invalid polygon vertex count -1."},
      {"100001\n", "Invalid polygon vertex count 100001."},
      {"2\n0 0 0 -1\n", "Unable to read vertex."},
      {"1\n0 0 0 0\n1 2 3\n", "Unable to read Buldge effect."},
      {"1\n0 0 0 7\n", "Invalid body element vertex effect id 7."},
  };
  // Each row starts with a fresh vertex set. A failed read must leave both count and the vertices
  // array at zero and push the row's message.
  for (const Row& r : rows) {
    VertexSet set;
    KagPolygon p;
    EXPECT_FALSE(readPolygon(p, set, r.text)) << r.text;
    EXPECT_EQ(p.count, 0) << r.text;
    EXPECT_EQ(p.vertices.count(), 0) << r.text;
    EXPECT_EQ(takeMessages(), r.message) << r.text;
  }
  VertexSet set;
  KagTexturedPolygon t;
  // The text ends after the first of the vertex's two texture numbers.
  EXPECT_FALSE(readPolygon(t, set, "1\n0.5\n"));
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(takeMessages(), "Unable to read texture coordinates.");
}

TEST_F(KagPolygonTest, FromModelDataPoolsVertices) {
  VertexSet set;
  KtDArray<KagSliderGroup*> groups;
  KaPolygon quad;
  KtDArray<KaVertex> corners;
  corners.append(KaVertex(0, 0, 0));
  corners.append(KaVertex(1, 0, 0));
  corners.append(KaVertex(1, 1, 0));
  corners.append(KaVertex(0, 1, 0));
  quad.setVertices(corners);
  KagPolygon a;
  a.fromModelData(quad, set.tree, groups);
  EXPECT_EQ(a.count, 4);
  EXPECT_EQ(a.faceNormal.z, 1.0f);

  // The model gives two texture pairs for four vertices, and the sFlag of 1 shows up as
  // facesViewer.
  KaTexturedPolygon textured(quad, KtArray<KaTextureCoords>(2, KaTextureCoords(0.5f, 0.5f)));
  textured.sFlag = 1;
  KagTexturedPolygon t;
  t.fromModelData(textured, set.tree, groups);
  // The textured copy of the same quad reuses the pooled vertices, e.g. the fourth.
  EXPECT_EQ(t.vertices[3], a.vertices[3]);
  EXPECT_EQ(t.facesViewer, 1u);
  ASSERT_EQ(t.texCoords.count(), 4);
  EXPECT_EQ(t.texCoords[1].s, 0.5f);
  EXPECT_EQ(t.texCoords[3].s, 0.0f);  // the model gave only two pairs

  KaFlexiblePolygon flexible;
  flexible.vertices.resize(3);
  flexible.vertices[0].setPoint(KtPoint(0, 0, 2));
  // Mode -1 gives the first vertex one flex effect with weight sum 1; the vertices left at their
  // default mode get none.
  flexible.vertices[0].mode = -1;
  flexible.vertices[1].setPoint(KtPoint(1, 0, 2));
  flexible.vertices[2].setPoint(KtPoint(0, 1, 2));
  KagPolygon f;
  f.fromFlexiblePolygon(flexible, set.tree, groups);
  ASSERT_EQ(f.vertices[0]->effects.count(), 1);
  EXPECT_EQ(f.vertices[0]->flexWeightSum(), 1.0f);
  EXPECT_FALSE(f.vertices[1]->hasEffects());
  // At z = 2 these three positions differ from the four earlier ones, so the tree holds 4 + 3 = 7.
  EXPECT_EQ(set.tree.count(), 7u);
}

TEST_F(KagPolygonTest, DrawsQuad) {
  ZTCL_REQUIRE_GL();
  Square s;
  // Records only the named GL entry points.
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glNormal3fv", "glVertex3fv", "glTexCoord2fv", "glColor4ub"});
  // drawSmooth sends a normal before each vertex, all inside one GL_POLYGON.
  s.polygon.drawSmooth();
  EXPECT_EQ(rec.sequence(),
            "glBegin glNormal3fv glVertex3fv glNormal3fv glVertex3fv glNormal3fv glVertex3fv glNormal3fv glVertex3fv "
            "glEnd");
  auto prims = rec.primitives();
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].mode, unsigned(GL_POLYGON));
  // Within the primitive, calls[3] is the second glVertex3fv, which is vertex v1 at (1,0,0).
  EXPECT_EQ(point(prims[0].calls[3]), (std::vector<double>{1, 0, 0}));

  rec.clear();
  // drawFlat sends the face normal once and then the four vertices.
  s.polygon.drawFlat();
  EXPECT_EQ(rec.sequence(), "glBegin glNormal3fv glVertex3fv glVertex3fv glVertex3fv glVertex3fv glEnd");

  rec.clear();
  // drawOutline sets an opaque white colour and draws a GL_LINE_LOOP with no normals.
  s.polygon.drawOutline();
  EXPECT_EQ(rec.sequence(), "glColor4ub glBegin glVertex3fv glVertex3fv glVertex3fv glVertex3fv glEnd");
  EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{255, 255, 255, 255}));
  EXPECT_EQ(rec.primitives()[0].mode, unsigned(GL_LINE_LOOP));

  KagTexturedPolygon t(s.polygon);
  KtArray<KaTextureCoords> pairs(4);
  for (int i = 0; i < 4; ++i) pairs[i] = KaTextureCoords(float(i), 1);
  t.setTextureCoords(pairs);
  rec.clear();
  // Flat textured drawing sends one normal, then a texture pair before each vertex. calls[4] is
  // the second pair, (1, 1).
  t.drawFlat();
  EXPECT_EQ(rec.sequence(),
            "glBegin glNormal3fv glTexCoord2fv glVertex3fv glTexCoord2fv glVertex3fv glTexCoord2fv glVertex3fv "
            "glTexCoord2fv glVertex3fv glEnd");
  EXPECT_EQ(rec.calls()[4].args, (std::vector<double>{1, 1}));
  rec.clear();
  t.drawSmooth();
  EXPECT_EQ(rec.count("glNormal3fv"), 4);
  EXPECT_EQ(rec.count("glTexCoord2fv"), 4);
  rec.clear();
  // drawUntextured keeps the per-vertex normals but sends no texture pairs.
  t.drawUntextured();
  EXPECT_EQ(rec.count("glTexCoord2fv"), 0);
  EXPECT_EQ(rec.count("glNormal3fv"), 4);
}

TEST_F(KagPolygonTest, FacingTheViewer) {
  ZTCL_REQUIRE_GL();
  Square s;
  KagTexturedPolygon t(s.polygon);
  // facesViewer = 1 makes drawing wrap the polygon in a push, a matrix load and a pop of the
  // model-view matrix.
  t.facesViewer = 1;
  std::vector<float> before = testgl::getFloats(GL_MODELVIEW_MATRIX, 16);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  {
    testgl::GLCallRecorder rec({"glPushMatrix", "glPopMatrix", "glLoadMatrixf", "glBegin"});
    t.drawSmooth();
    // Under an identity model-view matrix the loaded matrix is also the identity.
    EXPECT_EQ(rec.sequence(), "glPushMatrix glLoadMatrixf glBegin glPopMatrix");
    std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(rec.calls()[1].args, identity);
  }
  // Drawing restores both the model-view matrix and the stack depth.
  EXPECT_EQ(testgl::getFloats(GL_MODELVIEW_MATRIX, 16), before);
  GLint after = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
  EXPECT_EQ(after, depth);

  // Turned about y by 90 degrees: the loaded matrix keeps the centroid in place.
  const float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  // glLoadMatrixf reads column-major, so columns 0 and 2 of m are (0,0,-1) and (1,0,0).
  glLoadMatrixf(m);
  testgl::GLCallRecorder rec({"glLoadMatrixf"});
  t.drawSmooth();
  ASSERT_EQ(rec.calls().size(), 1u);
  const std::vector<double>& l = rec.calls()[0].args;
  // Columns 0 and 2 become x = u × w and w = unit((1, 0, 0) × u) with u = (0, 1, 0).
  EXPECT_EQ((std::vector<double>(l.begin(), l.begin() + 3)), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ((std::vector<double>(l.begin() + 8, l.begin() + 11)), (std::vector<double>{0, 0, 1}));
  // R·c of the centroid (0.5, 0.5, 0) is (0, 0.5, -0.5) before and (0.5, 0.5, 0) after.
  EXPECT_FLOAT_EQ(float(l[12]), -0.5f);
  EXPECT_FLOAT_EQ(float(l[13]), 0.0f);
  EXPECT_FLOAT_EQ(float(l[14]), -0.5f);
  // Restores the identity for the tests that follow.
  glLoadIdentity();
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
