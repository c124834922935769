/*
 * Records the GL calls that KgDrawArrow makes and checks the shape they describe: a solid arrow
 * made of polygons, a line shaft with or without a head, and a label drawn through a hook. It also
 * covers the triangle and normalize helpers. faces turns each recorded primitive into its vertices
 * plus the last normal it set. The geometry checks use the small vector helpers.
 */
#include "tests/support/GLTestContext.h"

#include "graphics/KgArrow.h"

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/KgGL.h"
#include "tests/support/GLCallRecorder.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using Vec = std::vector<double>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec& a) { return std::sqrt(dot(a, a)); }

// The normal given to a recorded polygon and its vertices.
struct Face {
  Vec normal;
  std::vector<Vec> vertices;
};

std::vector<Face> faces(const testgl::GLCallRecorder& rec) {
  std::vector<Face> out;
  for (const testgl::GLPrimitive& p : rec.primitives()) {
    Face f;
    for (const testgl::GLCall& call : p.calls)
      if (call.name == "glNormal3fv") f.normal = call.args;
    for (const testgl::GLCall& v : p.vertices()) f.vertices.push_back(v.args);
    out.push_back(f);
  }
  return out;
}

// A shaft 10 long on +x with half width 0.1; head and lineWidth choose what kind of arrow gets
// drawn.
KgArrow arrowAlongX(int head, int lineWidth) {
  KgArrow a;
  a.halfWidth = 0.1f;
  a.direction[0] = 10;
  a.head = head;
  a.lineWidth = lineWidth;
  return a;
}

std::string gLabel;
float gLabelPosition[3];
// The hook keeps the text and the raster position current when it is called, which is where the
// label was placed.
void recordLabel(const char* text) {
  gLabel = text;
  KgGetRasterPos(gLabelPosition[0], gLabelPosition[1], gLabelPosition[2]);
}

}  // namespace

TEST(KgArrow, SolidArrowIsATubeWithAFootCapAndAPyramidHead) {
  ZTCL_REQUIRE_GL();
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glVertex3fv", "glNormal3fv"});
  KgDrawArrow(arrowAlongX(1, 0));
  std::vector<testgl::GLPrimitive> primitives = rec.primitives();
  std::vector<Face> f = faces(rec);
  // Ten polygons: four side quads, the foot cap, four head triangles, and the head's base quad.
  ASSERT_EQ(f.size(), 10u);
  for (size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(primitives[i].mode, unsigned(GL_POLYGON)) << i;
    EXPECT_EQ(f[i].vertices.size(), (i >= 5 && i < 9) ? 3u : 4u) << i;
    EXPECT_NEAR(length(f[i].normal), 1.0, 1e-6) << i;
  }
  // Four sides from x 0 to 8 within the half width, then the foot cap.
  for (size_t i = 0; i < 4; ++i)
    for (const Vec& v : f[i].vertices) {
      EXPECT_TRUE(v[0] == 0 || std::fabs(v[0] - 8) < 1e-5) << i;
      // Side vertices sit at distance 0.1 from the x axis, which is the half width.
      EXPECT_NEAR(std::hypot(v[1], v[2]), 0.1, 1e-6) << i;
    }
  for (const Vec& v : f[4].vertices) EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(f[4].normal, Vec({-1, 0, 0}));
  // The head: triangles to the tip over a base four times as wide, at x 8.
  for (size_t i = 5; i < 9; ++i) EXPECT_EQ(f[i].vertices[0], Vec({10, 0, 0})) << i;
  for (const Vec& v : f[9].vertices) {
    EXPECT_NEAR(v[0], 8, 1e-5);
    // The head base is 0.4 from the axis, four times the half width, at x 8.
    EXPECT_NEAR(std::hypot(v[1], v[2]), 0.4, 1e-6);
  }
  EXPECT_EQ(f[9].normal, Vec({-1, 0, 0}));
  // Every face turns outwards: its normal leaves the arrow's axis and agrees
  // with the winding of its vertices.
  for (size_t i = 0; i < f.size(); ++i) {
    Vec centre = {0, 0, 0};
    for (const Vec& v : f[i].vertices)
      for (int k = 0; k < 3; ++k) centre[size_t(k)] += v[size_t(k)] / double(f[i].vertices.size());
    // The two caps face -x; the other faces should point away from the axis through their centre.
    Vec outward = (i == 4 || i == 9) ? Vec({-1, 0, 0}) : Vec({0, centre[1], centre[2]});
    EXPECT_GT(dot(f[i].normal, outward), 0) << "face " << i;
    // (v1 - v0) × (v2 - v0) follows the vertex order, so a normal that agrees with it means
    // counter-clockwise winding seen from outside.
    Vec winding = cross(sub(f[i].vertices[1], f[i].vertices[0]), sub(f[i].vertices[2], f[i].vertices[0]));
    EXPECT_GT(dot(f[i].normal, winding), 0) << "face " << i;
  }
}

TEST(KgArrow, LineShaftWithAndWithoutHead) {
  ZTCL_REQUIRE_GL();
  {
    testgl::GLCallRecorder rec({"glBegin", "glEnd", "glVertex3fv", "glNormal3fv"});
    KgDrawArrow(arrowAlongX(1, 2));
    std::vector<testgl::GLPrimitive> p = rec.primitives();
    // A line width of 2 draws the shaft as one line strip; the head remains five polygons.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].mode, unsigned(GL_LINE_STRIP));
    ASSERT_EQ(p[0].vertices().size(), 2u);
    EXPECT_EQ(p[0].vertices()[0].args, Vec({0, 0, 0}));
    EXPECT_NEAR(p[0].vertices()[1].args[0], 8, 1e-5);
    // The arrow's line width stays set after the call.
    EXPECT_EQ(KgGetLineWidth(), 2);
  }
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glVertex3fv"});
  // With no head the line runs all the way to the tip at 10 and is the only primitive.
  KgDrawArrow(arrowAlongX(0, 1));
  std::vector<testgl::GLPrimitive> p = rec.primitives();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].vertices()[1].args, Vec({10, 0, 0}));
}

TEST(KgArrow, LabelIsDrawnInWhiteThroughHookOne) {
  ZTCL_REQUIRE_GL();
  KgHooks hooks;
  hooks.hook1 = recordLabel;
  KgSetHooks(hooks);
  KgArrow a = arrowAlongX(1, 0);
  a.label = "X";
  a.labelPosition[0] = 11;
  a.labelPosition[1] = 0.5f;
  gLabel.clear();
  // Black and lighting on beforehand show that drawing the label leaves the colour white and
  // lighting off.
  glColor4f(0, 0, 0, 0);
  glEnable(GL_LIGHTING);
  KgDrawArrow(a);
  // The default hooks are restored so later arrows do not call recordLabel.
  KgSetHooks(KgHooks());
  EXPECT_EQ(gLabel, "X");
  // The label is placed exactly at labelPosition, with z 0.
  EXPECT_EQ(std::vector<float>(gLabelPosition, gLabelPosition + 3), std::vector<float>({11, 0.5f, 0}));
  EXPECT_EQ(testgl::getFloats(GL_CURRENT_COLOR, 4), std::vector<float>({1, 1, 1, 1}));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  // Without a label the hook is not called.
  gLabel.clear();
  KgSetHooks(hooks);
  KgDrawArrow(arrowAlongX(1, 0));
  KgSetHooks(KgHooks());
  EXPECT_EQ(gLabel, "");
}

TEST(KgArrow, TriangleNormalFollowsTheWinding) {
  ZTCL_REQUIRE_GL();
  const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 3, 0};
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glVertex3fv", "glNormal3fv"});
  KgDrawTriangle(a, b, c);
  EXPECT_FALSE(KgInBeginEnd());
  std::vector<Face> f = faces(rec);
  ASSERT_EQ(f.size(), 1u);
  // Going a → b → c is counter-clockwise in the xy plane, so the normal is +z.
  EXPECT_EQ(f[0].normal, Vec({0, 0, 1}));
  EXPECT_EQ(f[0].vertices, std::vector<Vec>({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}));
}

TEST(KgArrow, Normalize3) {
  struct {
    float in[3], out[3];
  } cases[] = {{{3, 4, 0}, {0.6f, 0.8f, 0}}, {{0, 0, -2}, {0, 0, -1}}, {{0, 0, 0}, {0, 0, 0}}};
  for (const auto& c : cases) {
    float out[3];
    KgNormalize3(c.in, out);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.out[i]);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
