/*
 * Checks the GL wrapper against the state GL itself reports after each call: inclusive viewport
 * rectangles, matrix stacks, colour masks, numeric codes for blend, depth and polygon modes,
 * pass-through drawing calls, error printing and the hook table. Most tests need a current context
 * and read results back with glGet* queries, or count calls through GLCallRecorder, which records
 * only the functions it is given while it lives. Several tests end by setting the matrix mode back
 * to model-view, the masks to zero or the hook table to empty, so later tests start from that
 * state.
 */
#include "tests/support/GLTestContext.h"

#include "graphics/KgGL.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/GLCallRecorder.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Reads all 16 floats of the given matrix, column-major as GL returns them.
std::vector<float> currentMatrix(GLenum which) { return testgl::getFloats(which, 16); }

// The four-slot buffer covers queries that return several values, and only the first value is
// returned.
GLint integer(GLenum name) {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(name, v);
  return v[0];
}

// Compares two 4x4 matrices element by element within a tolerance, naming the element that fails.
void expectNear(const std::vector<float>& got, const float* want, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[size_t(i)], want[i], tolerance) << "element " << i;
}

}  // namespace

// Corners are inclusive, so x1=10, x2=109 gives width 109 - 10 + 1 = 100 and y1=20, y2=69 gives
// height 50, and KgGetViewport must turn GL's rectangle back into the same corners.
TEST(KgGL, ViewportIsAnInclusiveRectangle) {
  ZTCL_REQUIRE_GL();
  struct {
    int x1, x2, y1, y2;
    GLint gl[4];
  } cases[] = {{0, 639, 0, 479, {0, 0, 640, 480}}, {10, 109, 20, 69, {10, 20, 100, 50}}};
  for (const auto& c : cases) {
    KgViewport(c.x1, c.x2, c.y1, c.y2);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(std::vector<GLint>(v, v + 4), std::vector<GLint>(c.gl, c.gl + 4));
    int x1, x2, y1, y2;
    KgGetViewport(x1, x2, y1, y2);
    EXPECT_EQ(std::vector<int>({x1, x2, y1, y2}), std::vector<int>({c.x1, c.x2, c.y1, c.y2}));
    int64_t width, height;
    KgGetViewportSize(width, height);
    EXPECT_EQ(width, c.gl[2]);
    EXPECT_EQ(height, c.gl[3]);
  }
}

// Model-view pushes past GL's own stack go on in software. Of 40 pushes, 31 reach glPushMatrix and
// take GL's depth from 1 to 32, and the other 9 are kept by the wrapper.
TEST(KgGL, ModelViewStackGoesOnInSoftwarePastGLsOwn) {
  ZTCL_REQUIRE_GL();
  KgMatrixMode(0);
  std::vector<std::vector<float>> saved;
  int peak = 0;
  {
    testgl::GLCallRecorder rec({"glPushMatrix"});
    for (int i = 1; i <= 40; ++i) {
      // Each matrix is saved before its push, so every pop can be checked against the matrix that
      // push preserved.
      saved.push_back(currentMatrix(GL_MODELVIEW_MATRIX));
      // KgPushMatrix returns the new count of pushes, counting software levels too.
      EXPECT_EQ(KgPushMatrix(), i);
      KgTranslatef(float(i), float(2 * i), 0.5f);
      peak = std::max(peak, int(integer(GL_MODELVIEW_STACK_DEPTH)));
    }
    EXPECT_EQ(rec.count("glPushMatrix"), 31);  // 40 - 31 = 9 lived in software
  }
  EXPECT_EQ(peak, 32);
  // The reported depth stays at 32, GL's peak, though 40 pushes are outstanding.
  EXPECT_EQ(KgMatrixStackDepth(0), 32);
  testgl::GLCallRecorder rec({"glPopMatrix", "glLoadMatrixf"});
  // The 9 software levels come back through glLoadMatrixf and the other 31 through glPopMatrix,
  // and each pop must restore exactly the saved matrix.
  for (int i = 40; i >= 1; --i) {
    KgPopMatrix();
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), saved[size_t(i - 1)]) << "after the pop of push " << i;
  }
  EXPECT_EQ(rec.count("glLoadMatrixf"), 9);
  EXPECT_EQ(rec.count("glPopMatrix"), 31);
  EXPECT_EQ(KgMatrixStackDepth(0), 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Projection (1) and texture (2) modes get no software levels: all 40 pushes and pops go to GL,
// whose stack overflows.
TEST(KgGL, ProjectionAndTextureStacksAlwaysUseGLs) {
  ZTCL_REQUIRE_GL();
  for (int mode : {1, 2}) {
    KgMatrixMode(mode);
    testgl::GLCallRecorder rec({"glPushMatrix", "glPopMatrix"});
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(KgPushMatrix(), i);
    EXPECT_EQ(rec.count("glPushMatrix"), 40);
    for (int i = 0; i < 40; ++i) KgPopMatrix();
    EXPECT_EQ(rec.count("glPopMatrix"), 40);
    // Drains every queued error so that later checks start clean.
    while (glGetError() != GL_NO_ERROR) {
    }  // GL's stack overflowed
    // After equal numbers of pushes and pops, the depth is back at 1 even though GL refused some
    // of them.
    EXPECT_EQ(KgMatrixStackDepth(mode), 1);
  }
  KgMatrixMode(0);
}

// A pop with nothing pushed still reaches GL, which raises GL_STACK_UNDERFLOW, and the push count
// does not drop below zero, so the next push returns 1.
TEST(KgGL, UnmatchedPopReachesGLAndKeepsTheDepthAtZero) {
  ZTCL_REQUIRE_GL();
  KgMatrixMode(0);
  KgPopMatrix();
  EXPECT_EQ(glGetError(), GLenum(GL_STACK_UNDERFLOW));
  EXPECT_EQ(KgPushMatrix(), 1);
  KgPopMatrix();
  EXPECT_EQ(KgMatrixStackDepth(0), 1);
}

TEST(KgGL, MatrixStackDepthOfAnUnknownModeAborts) {
  // Mode 3 is outside the three known modes, so the call must abort with "Invalid mode."; the
  // threadsafe style runs the death test in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(KgMatrixStackDepth(3), "Invalid mode\\.");
}

TEST(KgGL, ColoursPassTheMasksAndTurnLightingOff) {
  ZTCL_REQUIRE_GL();
  KgSetColorMasks(0xFF000000, 0x80000000);
  uint32_t clearMask, setMask;
  KgGetColorMasks(clearMask, setMask);
  EXPECT_EQ(clearMask, 0xFF000000u);
  EXPECT_EQ(setMask, 0x80000000u);
  // Masks apply as (colour & ~clear) | set: 0xFF123456 & ~0xFF000000 is 0x00123456, and ORing
  // 0x80000000 gives 0x80123456.
  EXPECT_EQ(KgMaskColor(0xFF123456), 0x80123456u);
  glEnable(GL_LIGHTING);
  // KgSetColor turns lighting off, and the low byte is red, so 0x0000FF gives red 1; the passed
  // alpha of 255 ends up as the set mask's high byte 0x80, read back as 128/255.
  KgSetColor(0x0000FF, 255);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(testgl::getFloats(GL_CURRENT_COLOR, 4), std::vector<float>({1, 0, 0, 128.0f / 255.0f}));
  // The clear colour takes no masks.
  KgClearColor(0x40FF0080);
  // The low byte is red and the high byte alpha: 0x40FF0080 reads as red 0x80, green 0, blue 0xFF
  // and alpha 0x40.
  EXPECT_EQ(testgl::getFloats(GL_COLOR_CLEAR_VALUE, 4), std::vector<float>({128.0f / 255.0f, 0, 1, 64.0f / 255.0f}));
  KgSetColorMasks(0, 0);
  // With both masks zero, the opaque colour keeps full alpha.
  KgSetOpaqueColor(0x00FF00);
  EXPECT_EQ(testgl::getFloats(GL_CURRENT_COLOR, 4), std::vector<float>({0, 1, 0, 1}));
}

// Codes map to GL factors as in the cases. Only (1, 0), which is GL_ONE with GL_ZERO and writes
// the source unchanged, turns blending off.
TEST(KgGL, BlendFunctionDisablesBlendingOnlyForOneZero) {
  ZTCL_REQUIRE_GL();
  struct {
    int source, destination;
    bool blending;
    GLenum glSource, glDestination;
  } cases[] = {
      {1, 0, false, GL_ONE, GL_ZERO},
      {6, 7, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {0, 1, true, GL_ZERO, GL_ONE},
      {2, 5, true, GL_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
      {10, 9, true, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_DST_ALPHA},
  };
  for (const auto& c : cases) {
    KgBlendFunc(c.source, c.destination);
    EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blending) << c.source << ", " << c.destination;
    EXPECT_EQ(GLenum(integer(GL_BLEND_SRC)), c.glSource) << c.source << ", " << c.destination;
    EXPECT_EQ(GLenum(integer(GL_BLEND_DST)), c.glDestination) << c.source << ", " << c.destination;
  }
}

TEST(KgGL, CodesSelectTheirGLState) {
  ZTCL_REQUIRE_GL();
  // Depth codes 0 to 7 follow GL's comparison order, from GL_NEVER to GL_ALWAYS.
  const GLenum depthFunctions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  for (int code = 0; code < 8; ++code) {
    KgDepthFunc(code);
    EXPECT_EQ(GLenum(integer(GL_DEPTH_FUNC)), depthFunctions[code]) << code;
  }
  // Polygon codes 0, 1 and 2 are point, line and fill, set on both faces and read back by
  // KgGetPolygonMode.
  const GLenum polygonModes[] = {GL_POINT, GL_LINE, GL_FILL};
  for (int code = 0; code < 3; ++code) {
    KgSetPolygonMode(code);
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(GLenum(modes[0]), polygonModes[code]);
    EXPECT_EQ(GLenum(modes[1]), polygonModes[code]);
    EXPECT_EQ(KgGetPolygonMode(), code);
  }
  // The back face decides.
  glPolygonMode(GL_FRONT, GL_POINT);
  glPolygonMode(GL_BACK, GL_LINE);
  EXPECT_EQ(KgGetPolygonMode(), 1);

  // Light numbers are offsets from GL_LIGHT0, so 3 affects GL_LIGHT3 and no other light.
  KgEnableLight(3);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
  KgDisableLight(3);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT3));

  KgSetSmoothShading(false);
  EXPECT_EQ(GLenum(integer(GL_SHADE_MODEL)), GLenum(GL_SMOOTH));
  KgSetSmoothShading(true);
  EXPECT_EQ(GLenum(integer(GL_SHADE_MODEL)), GLenum(GL_FLAT));

  // Culling, when on, removes back faces.
  KgSetBackFaceCulling(true);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(GLenum(integer(GL_CULL_FACE_MODE)), GLenum(GL_BACK));
  KgSetBackFaceCulling(false);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

  // Line width reads back as set, and the context is expected to have 8 stencil bits.
  KgLineWidth(3);
  EXPECT_EQ(KgGetLineWidth(), 3);
  EXPECT_EQ(KgStencilBits(), 8);
}

// Each on/off pair drives exactly one capability, and KgSetDepthTest is the flag form of the depth
// pair.
TEST(KgGL, SwitchesTurnTheirCapability) {
  ZTCL_REQUIRE_GL();
  struct {
    void (*on)();
    void (*off)();
    GLenum cap;
  } cases[] = {
      {KgEnableDepthTest, KgDisableDepthTest, GL_DEPTH_TEST},
      {KgEnableLineStipple, KgDisableLineStipple, GL_LINE_STIPPLE},
      {KgEnableLineOffset, KgDisableLineOffset, GL_POLYGON_OFFSET_LINE},
      {KgEnableFillOffset, KgDisableFillOffset, GL_POLYGON_OFFSET_FILL},
  };
  for (const auto& c : cases) {
    c.on();
    EXPECT_TRUE(glIsEnabled(c.cap)) << c.cap;
    c.off();
    EXPECT_FALSE(glIsEnabled(c.cap)) << c.cap;
  }
  KgSetDepthTest(true);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  KgSetDepthTest(false);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST(KgGL, PassThroughsForwardTheirArguments) {
  ZTCL_REQUIRE_GL();
  const float v3[3] = {1, 2, 3};
  const float v2[2] = {4, 5};
  const int i2[2] = {6, 7};
  // The wildcard patterns catch every variant, so the expected sequence shows each wrapper calling
  // the GL function of its own form, scalar or vector, in order.
  testgl::GLCallRecorder rec({"glVertex*", "glNormal3*", "glTexCoord2*", "glTranslatef", "glScalef"});
  glBegin(GL_POINTS);
  KgVertex2f(1, 2);
  KgVertex3f(1, 2, 3);
  KgVertex3fv(v3);
  KgVertex2fv(v2);
  KgVertex2iv(i2);
  KgTexCoord2f(0.5f, 0.25f);
  KgTexCoord2fv(v2);
  KgNormal3f(0, 0, 1);
  KgNormal3fv(v3);
  glEnd();
  KgTranslatef(1, 2, 3);
  KgScalef(2, 3, 4);
  EXPECT_EQ(rec.sequence(),
            "glVertex2f glVertex3f glVertex3fv glVertex2fv glVertex2iv glTexCoord2f glTexCoord2fv glNormal3f "
            "glNormal3fv glTranslatef glScalef");
  // Recorded arguments are held as doubles, so the vector forms are checked by the values they
  // point at.
  const std::vector<std::vector<double>> args = {{1, 2},    {1, 2, 3}, {1, 2, 3}, {4, 5},    {6, 7},   {0.5, 0.25},
                                                 {4, 5},    {0, 0, 1}, {1, 2, 3}, {1, 2, 3}, {2, 3, 4}};
  ASSERT_EQ(rec.calls().size(), args.size());
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(rec.calls()[i].args, args[i]) << rec.calls()[i].name;
}

TEST(KgGL, RasterPositionAndBeginEndAreRemembered) {
  ZTCL_REQUIRE_GL();
  float x, y, z;
  KgRasterPos3f(1, 2, 3);
  KgGetRasterPos(x, y, z);
  EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1, 2, 3}));
  // KgRasterPos2f leaves z at 0, as KgGetRasterPos reports.
  KgRasterPos2f(4, 5);
  KgGetRasterPos(x, y, z);
  EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({4, 5, 0}));

  testgl::GLCallRecorder rec({"glBegin", "glEnd"});
  struct {
    void (*begin)();
    void (*end)();
    GLenum mode;
  } cases[] = {{KgBeginPoints, KgEndPoints, GL_POINTS},
               {KgBeginLineLoop, KgEndLineLoop, GL_LINE_LOOP},
               {KgBeginLineStrip, KgEndLineStrip, GL_LINE_STRIP},
               {KgBeginPolygon, KgEndPolygon, GL_POLYGON}};
  // Each begin sets the inside-begin/end flag and its end clears it, and each pair sends its own
  // primitive mode to GL.
  for (const auto& c : cases) {
    EXPECT_FALSE(KgInBeginEnd());
    c.begin();
    EXPECT_TRUE(KgInBeginEnd());
    c.end();
    EXPECT_FALSE(KgInBeginEnd());
  }
  ASSERT_EQ(rec.primitives().size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rec.primitives()[i].mode, cases[i].mode);
}

// Vertex i lies at angle i·π/16 around centre (10, 20) with radius 5, so vertex 0 is (15, 20) and
// vertex 8 is (10, 25). The line loop closes itself, so the first vertex is not repeated.
TEST(KgGL, CircleIsA32VertexLineLoop) {
  ZTCL_REQUIRE_GL();
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glVertex2f"});
  KgDrawCircle(10, 20, 5);
  EXPECT_FALSE(KgInBeginEnd());
  std::vector<testgl::GLPrimitive> p = rec.primitives();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].mode, unsigned(GL_LINE_LOOP));
  std::vector<testgl::GLCall> v = p[0].vertices();
  ASSERT_EQ(v.size(), 32u);
  for (size_t i = 0; i < 32; ++i) {
    double a = double(i) * M_PI / 16;
    EXPECT_NEAR(v[i].args[0], 10 + 5 * std::cos(a), 1e-5) << i;
    EXPECT_NEAR(v[i].args[1], 20 + 5 * std::sin(a), 1e-5) << i;
  }
}

// With mode 2 selected, KgGetCurrentMatrix still returns the projection matrix, here read after
// the scale.
TEST(KgGL, CurrentMatrixOfTextureModeIsTheProjection) {
  ZTCL_REQUIRE_GL();
  KgMatrixMode(1);
  KgOrtho(-1, 3, -2, 2, 1, 10);
  KgMatrixMode(2);
  KgScalef(2, 2, 2);
  const std::vector<float> projection = currentMatrix(GL_PROJECTION_MATRIX);
  std::vector<float> m(16);
  KgGetCurrentMatrix(m.data());
  EXPECT_EQ(m, projection);
  KgMatrixMode(0);
  KgTranslatef(1, 2, 3);
  KgGetCurrentMatrix(m.data());
  EXPECT_EQ(m, currentMatrix(GL_MODELVIEW_MATRIX));
  KgGetProjectionMatrix(m.data());
  EXPECT_EQ(m, projection);
  KgGetModelViewMatrix(m.data());
  EXPECT_EQ(m, currentMatrix(GL_MODELVIEW_MATRIX));
}

TEST(KgGL, Ortho2DLoadsTheProjectionAndReturnsToModelView) {
  ZTCL_REQUIRE_GL();
  KgMatrixMode(1);
  KgTranslatef(5, 5, 5);  // replaced, not multiplied
  // Width 100 gives an x scale of 2/100 = 0.02 and height 50 gives 0.04, both offsets are -1, and
  // z scales by -1 as for near -1 and far 1; the mode must end up as model-view.
  KgOrtho2D(0, 100, 0, 50);
  EXPECT_EQ(GLenum(integer(GL_MATRIX_MODE)), GLenum(GL_MODELVIEW));
  const float want[16] = {0.02f, 0, 0, 0, 0, 0.04f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  expectNear(currentMatrix(GL_PROJECTION_MATRIX), want, 1e-6f);
}

// Angles are in radians: π/6 must give the matrix that glRotatef makes for 30 degrees about the
// same axis.
TEST(KgGL, RotationsTakeRadians) {
  ZTCL_REQUIRE_GL();
  struct {
    void (*rotate)(float);
    float x, y, z;
  } cases[] = {{KgRotateX, 1, 0, 0}, {KgRotateY, 0, 1, 0}, {KgRotateZ, 0, 0, 1}};
  for (const auto& c : cases) {
    glLoadIdentity();
    glRotatef(30, c.x, c.y, c.z);
    const std::vector<float> want = currentMatrix(GL_MODELVIEW_MATRIX);
    glLoadIdentity();
    c.rotate(float(M_PI / 6));
    expectNear(currentMatrix(GL_MODELVIEW_MATRIX), want.data(), 1e-6f);
  }
}

// KgMakeLookAtMatrix must build the same matrix that KgLookAt multiplies into an identity
// model-view, for rolls of 0, 30 and -75.
TEST(KgGL, LookAtMatrixIsWhatLookAtMultipliesIn) {
  ZTCL_REQUIRE_GL();
  struct {
    float eye[3], centre[3], roll;
  } cases[] = {
      {{0, 0, 10}, {0, 0, 0}, 0},
      {{3, 4, 5}, {-1, 2, 0.5f}, 30},
      {{-20, 7, 1}, {4, -3, 9}, -75},
  };
  for (const auto& c : cases) {
    glLoadIdentity();
    KgLookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.roll);
    float made[16];
    KgMakeLookAtMatrix(made, c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.roll);
    SCOPED_TRACE(c.roll);
    expectNear(currentMatrix(GL_MODELVIEW_MATRIX), made, 1e-4f);
  }
}

// Arguments are x1, x2, y1, y2 with inclusive ends: 5..7 by 8..9 is 3 by 2 = 6 values, the size of
// the buffer.
TEST(KgGL, ReadsTheDepthOfAnInclusiveRectangle) {
  ZTCL_REQUIRE_GL();
  glClearDepth(0.25);
  KgClearDepthBuffer();
  std::vector<float> depth(3 * 2, -1.0f);
  KgReadDepthRect(depth.data(), 5, 7, 8, 9);
  for (float d : depth) EXPECT_NEAR(d, 0.25f, 1e-6f);
}

// A queued error shows as pending, and KgPrintGLErrors prints "label: (code) text" per error. Two
// invalid enables yield one line, and the second call finds nothing and returns false.
TEST(KgGL, PrintsEachPendingErrorOnce) {
  ZTCL_REQUIRE_GL();
  EXPECT_FALSE(KgGLErrorPending());
  glEnable(0xFFFF);
  EXPECT_TRUE(KgGLErrorPending());
  glEnable(0xFFFF);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(KgPrintGLErrors("draw"));
  EXPECT_FALSE(KgPrintGLErrors("again"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "draw: (1280) invalid enumerant\n");
}

namespace {
// Holds the last text passed to hook1, so the test can see that the call arrived.
std::string gHookText;
void recordText(const char* text) { gHookText = text; }
// Returns its argument, so a hook's result can be matched to what was passed in.
void* identity(void* data) { return data; }
}  // namespace

// With an empty KgHooks table, calls do nothing and return null. Once hooks are set, each gets the
// caller's argument and its result comes back, while the unset hook4 still gives null. The table
// is emptied again afterwards.
TEST(KgGL, HooksForwardTheirArgumentsAndResults) {
  int data = 0;
  KgSetHooks(KgHooks());
  KgCallHook1("nobody listens");
  EXPECT_EQ(KgCallHook2(&data), nullptr);
  KgHooks hooks;
  hooks.hook1 = recordText;
  hooks.hook2 = hooks.hook6 = identity;
  KgSetHooks(hooks);
  KgCallHook1("X");
  EXPECT_EQ(gHookText, "X");
  EXPECT_EQ(KgCallHook2(&data), &data);
  EXPECT_EQ(KgCallHook6(&data), &data);
  EXPECT_EQ(KgCallHook4(&data), nullptr);
  KgSetHooks(KgHooks());
  // The state word must read back unchanged, and it is set back to 0 for later tests.
  KgSetStateWord(0xDEADBEEF);
  EXPECT_EQ(KgGetStateWord(), 0xDEADBEEFu);
  KgSetStateWord(0);
}

}  // namespace ZTCL_TEST_FILE_ID
