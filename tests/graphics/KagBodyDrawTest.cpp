/*
 * Draws bodies against a GL test context and checks the recorded GL calls. The tests cover which
 * bodies each pass visits, the matrix pushes and the factor's scale on children, which draws get
 * the normal array under flat or smooth shading, the six faces of the bounding box, how far the
 * axes and the selection box reach, and how an override colour picks the pass. Each recorder
 * captures only the calls named to it, and every test first requires GL.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagBodyDrawContext.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/KgGL.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testbody::addVertex;

// Adds four new vertices to the body, forming a unit square at depth z, and one polygon over them.
void addSquare(KagBody& body, float z) {
  auto* p = new KagPolygon;
  KtArray<KagVertex*> list;
  for (auto [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}})
    list.append(addVertex(body, x, y, z));
  p->setVertices(list);
  body.addElement(p);
}

// The strip lies at z = 3, its vertices in strip order, and it has no swap flags.
void addStrip(KagBody& body) {
  auto* s = new KagTMesh;
  KtArray<KagVertex*> list;
  for (auto [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})
    list.append(addVertex(body, x, y, 3));
  s->setStrip(list, KtArray<int>());
  body.addElement(s);
}

struct Visits {
  std::vector<int> ids;
  std::vector<float> xScales;
};

// Records the body's id and element 0 of the current matrix, which shows the x scale in force when
// the body is reached.
bool recordVisit(KagBody* body, KagBodyDrawContext*, KtCoordSystem&, void* data) {
  auto* visits = static_cast<Visits*>(data);
  visits->ids.push_back(body->id());
  float m[16];
  KgGetCurrentMatrix(m);
  visits->xScales.push_back(m[0]);
  return false;
}

// Body 0 with children 1 and 2; body 2 alone holds something translucent.
struct Tree {
  KagBody root, one, two;
  Tree() {
    root.setId(0);
    one.setId(1);
    two.setId(2);
    root.addChild(&one);
    root.addChild(&two);
    // Only root and two are marked, so one is an opaque subtree under a translucent root.
    root.subtreeTranslucent = 1;
    two.subtreeTranslucent = 1;
  }
  ~Tree() { root.children.resize(0); }
};

TEST(KagBodyDraw, TranslucentPassSkipsOpaqueSubtrees) {
  ZTCL_REQUIRE_GL();
  Tree tree;
  Visits visits;
  KagBodyDrawContext context;
  context.preDraw = recordVisit;
  context.preDrawData = &visits;
  context.translucentPass = true;
  tree.root.drawTree(context, true);
  // The translucent pass skips body 1, while the opaque pass visits all three in order.
  EXPECT_EQ(visits.ids, (std::vector<int>{0, 2}));
  visits.ids.clear();
  context.translucentPass = false;
  tree.root.drawTree(context, true);
  EXPECT_EQ(visits.ids, (std::vector<int>{0, 1, 2}));
}

TEST(KagBodyDraw, LastChildSharesThePushAndTheFactorScalesChildren) {
  ZTCL_REQUIRE_GL();
  Tree tree;
  tree.root.setFactor(2.0f);
  Visits visits;
  KagBodyDrawContext context;
  context.preDraw = recordVisit;
  context.preDrawData = &visits;
  testgl::GLCallRecorder rec({"glPushMatrix", "glPopMatrix", "glScalef"});
  tree.root.drawTree(context, true);
  // Root and two children take two pushes, not three, since the last child shares one. The root is
  // seen at scale 1 and both children at scale 2, and the matrix stack ends at depth 1.
  EXPECT_EQ(rec.count("glPushMatrix"), 2);
  EXPECT_EQ(rec.count("glPopMatrix"), 2);
  EXPECT_EQ(visits.xScales, (std::vector<float>{1, 2, 2}));
  EXPECT_EQ(KgMatrixStackDepth(0), 1);
}

TEST(KagBodyDraw, FlatShadingGivesNormalsToStripsOnly) {
  ZTCL_REQUIRE_GL();
  KagBody body;
  addSquare(body, 0);
  addStrip(body);
  // Render elements must be rebuilt before drawSelf has anything to draw.
  body.rebuildRenderElements();
  ASSERT_EQ(body.renderElementCount, 2);
  // drawGeometry is set again before every drawSelf call in these tests.
  body.drawGeometry = 1;
  body.flatShading = 1;
  KagBodyDrawContext context;
  testgl::GLCallRecorder rec({"glEnableClientState", "glDisableClientState", "glDrawElements"});
  body.drawSelf(context);
  bool normals = false;
  int draws = 0;
  for (const testgl::GLCall& c : rec.calls()) {
    if (c.args.empty()) continue;
    if (c.name == "glEnableClientState" && c.args[0] == GL_NORMAL_ARRAY) normals = true;
    if (c.name == "glDisableClientState" && c.args[0] == GL_NORMAL_ARRAY) normals = false;
    if (c.name == "glDrawElements") {
      ++draws;
      // Under flat shading the normal array is on only for the triangle strip draw.
      EXPECT_EQ(normals, c.args[0] == GL_TRIANGLE_STRIP) << c.args[0];
    }
  }
  EXPECT_EQ(draws, 2);
  EXPECT_FALSE(normals);

  // Smooth shading: both arrays on for every element.
  body.drawGeometry = 1;
  body.flatShading = 0;
  rec.clear();
  body.drawSelf(context);
  // Under smooth shading both arrays are enabled once, both elements are drawn, and both arrays
  // are disabled.
  EXPECT_EQ(rec.sequence(),
            "glEnableClientState glEnableClientState glDrawElements glDrawElements glDisableClientState "
            "glDisableClientState");
}

TEST(KagBodyDraw, BoundingBoxFacesFollowTheTable) {
  ZTCL_REQUIRE_GL();
  KagBody body;
  addSquare(body, 0);
  // Bounds are min and max per axis: x from -1 to 2, y from -3 to 4, z from -5 to 6.
  const float b[6] = {-1, 2, -3, 4, -5, 6};
  std::copy(b, b + 6, body.bounds);
  body.boundsValid = 1;
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glNormal3fv", "glVertex3fv"});
  body.drawBoundingBox();
  auto faces = rec.primitives();
  ASSERT_EQ(faces.size(), 6u);
  using V = std::vector<double>;
  // Each face gives its normal, then four corners, in the order -z, +z, -x, +x, +y, -y.
  const std::vector<std::vector<V>> expected = {
      {{0, 0, -1}, {-1, -3, -5}, {-1, 4, -5}, {2, 4, -5}, {2, -3, -5}},
      {{0, 0, 1}, {2, 4, 6}, {-1, 4, 6}, {-1, -3, 6}, {2, -3, 6}},
      {{-1, 0, 0}, {-1, -3, -5}, {-1, -3, 6}, {-1, 4, 6}, {-1, 4, -5}},
      {{1, 0, 0}, {2, 4, -5}, {2, 4, 6}, {2, -3, 6}, {2, -3, -5}},
      {{0, 1, 0}, {-1, 4, 6}, {2, 4, 6}, {2, 4, -5}, {-1, 4, -5}},
      {{0, -1, 0}, {-1, -3, 6}, {-1, -3, -5}, {2, -3, -5}, {2, -3, 6}},
  };
  for (size_t f = 0; f < 6; ++f) {
    EXPECT_EQ(faces[f].mode, unsigned(GL_POLYGON));
    ASSERT_EQ(faces[f].calls.size(), 5u);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(faces[f].calls[k].args, expected[f][k]) << f << " " << k;
  }

  // Without elements or bones nothing is drawn.
  KagBody empty;
  rec.clear();
  empty.drawBoundingBox();
  EXPECT_EQ(rec.calls().size(), 0u);
}

TEST(KagBodyDraw, AxesReachFromTheBounds) {
  ZTCL_REQUIRE_GL();
  KagBody body;
  body.setId(4);
  addSquare(body, 0);
  const float b[6] = {1, 3, -2, 5, -1, 1};
  std::copy(b, b + 6, body.bounds);
  body.boundsValid = 1;
  {
    testgl::GLCallRecorder rec({"glVertex3fv", "glVertex3f"});
    // For these bounds, the largest x among the axis vertices is expected to be 9.
    body.drawAxes(false);
    double maxX = -1e9;
    for (const testgl::GLCall& c : rec.calls()) maxX = std::max(maxX, c.args[0]);
    EXPECT_FLOAT_EQ(float(maxX), 9.0f);
  }

  // The selection box of a body without elements is -2..2.
  KagBody empty;
  testgl::GLCallRecorder box({"glVertex3fv"});
  empty.drawSelectionBox();
  double lo = 1e9, hi = -1e9;
  for (const testgl::GLCall& c : box.calls())
    for (double v : c.args) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  EXPECT_EQ(lo, -2.0);
  EXPECT_EQ(hi, 2.0);
}

TEST(KagBodyDraw, OverrideColourDecidesThePass) {
  ZTCL_REQUIRE_GL();
  KagBody body;
  addSquare(body, 0);
  // Alpha 128, as the check below notes, so this is a translucent colour.
  body.setOverrideColor(0x80FF0000);
  KagBodyDrawContext context;
  testgl::GLCallRecorder rec({"glBegin"});
  body.drawGeometry = 1;
  body.drawSelf(context);
  EXPECT_EQ(rec.count("glBegin"), 0);  // alpha 128: nothing in the opaque pass
  context.translucentPass = true;
  body.drawGeometry = 1;
  body.drawSelf(context);
  EXPECT_EQ(rec.count("glBegin"), 0);  // its elements are in the opaque list
  // A hidden body is drawn once invertHidden is set.
  context.invertHidden = true;
  body.hidden = 1;
  body.drawGeometry = 1;
  body.drawSelf(context);
  EXPECT_EQ(rec.count("glBegin"), 1);
  // An alpha of 0xFF draws in the default pass, which is the opaque one.
  body.setOverrideColor(0xFF00FF00);
  context = KagBodyDrawContext();
  body.hidden = 0;
  body.drawGeometry = 1;
  rec.clear();
  body.drawSelf(context);
  EXPECT_EQ(rec.count("glBegin"), 1);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
