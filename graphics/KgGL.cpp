/*
 * Thin wrappers over OpenGL and GLU that map small integer codes onto GL enums through fixed
 * tables. Beside GL it keeps some state of its own: colour masks applied to each colour set
 * through KgSetColor, the last raster position set here, whether a Kg begin/end pair is open, the
 * matrix mode, push counts per mode, a state word and caller hooks. The matrix mode must be set
 * through KgMatrixMode so that push, pop and KgGetCurrentMatrix act on the right stack. Model-view
 * pushes beyond GL's stack are held in a software stack of matrices. Packed colours hold red in
 * the low byte, then green, blue and alpha.
 */
#include "graphics/KgGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"

namespace {

// GL's model-view stack holds at least 32 entries with the base one, so the
// first 31 nested pushes fit in it.
const int kGLModelViewPushes = 31;

// Bits in gClearMask are cleared from each masked colour, then the bits in gSetMask are set.
uint32_t gClearMask = 0;
uint32_t gSetMask = 0;
float gRasterPos[3] = {0, 0, 0};
bool gInBeginEnd = false;
uint32_t gStateWord = 0;
KgHooks gHooks;
// The index into kMatrixModes of the mode last set through KgMatrixMode.
int gMatrixMode = 0;
// The number of KgPushMatrix calls not yet popped, per matrix mode, with the same indices as
// kMatrixModes.
uint16_t gPushDepth[3] = {0, 0, 0};

// Model-view matrices pushed past GL's stack, the newest last.
KtArray<KtCoordSystem>& softwareStack() {
  // Only model-view pushes beyond kGLModelViewPushes land here.
  static KtArray<KtCoordSystem> stack;
  return stack;
}

// The integer codes that callers pass are indices into these tables.
const GLenum kMatrixModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
const GLenum kPolygonModes[] = {GL_POINT, GL_LINE, GL_FILL};
const GLenum kDepthFunctions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// For example, code 0 is zero, 1 is one, 6 is source alpha and 7 is one minus source alpha.
const GLenum kBlendFactors[] = {GL_ZERO,
                                GL_ONE,
                                GL_DST_COLOR,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE,
                                GL_CONSTANT_COLOR};

// KgRotateX, KgRotateY and KgRotateZ take radians; glRotatef wants degrees.
const float kDegreesPerRadian = 57.29578f;

void beginPrimitive(GLenum mode) {
  // Only the Kg begin/end wrappers update this flag; KgDrawCircle calls glBegin directly and
  // leaves it alone.
  gInBeginEnd = true;
  glBegin(mode);
}

void endPrimitive() {
  gInBeginEnd = false;
  glEnd();
}

}  // namespace

void KgPolygonOffset(float factor, float units) { glPolygonOffset(factor, units); }
void KgPixelZoom(float x, float y) { glPixelZoom(x, y); }
void KgVertex2f(float x, float y) { glVertex2f(x, y); }
void KgVertex3f(float x, float y, float z) { glVertex3f(x, y, z); }
void KgVertex3fv(const float* v) { glVertex3fv(v); }
void KgVertex2fv(const float* v) { glVertex2fv(v); }
void KgVertex2iv(const int* v) { glVertex2iv(v); }
void KgTexCoord2f(float s, float t) { glTexCoord2f(s, t); }
void KgTexCoord2fv(const float* v) { glTexCoord2fv(v); }
void KgNormal3f(float x, float y, float z) { glNormal3f(x, y, z); }
void KgNormal3fv(const float* v) { glNormal3fv(v); }
void KgIndexi(int index) { glIndexi(index); }
void KgLoadName(unsigned name) { glLoadName(name); }
void KgPopName() { glPopName(); }
void KgPushName(unsigned name) { glPushName(name); }
void KgInitNames() { glInitNames(); }
void KgScalef(float x, float y, float z) { glScalef(x, y, z); }
void KgTranslatef(float x, float y, float z) { glTranslatef(x, y, z); }
void KgOrtho(float left, float right, float bottom, float top, float zNear, float zFar) {
  glOrtho(left, right, bottom, top, zNear, zFar);
}
void KgFrustum(float left, float right, float bottom, float top, float zNear, float zFar) {
  glFrustum(left, right, bottom, top, zNear, zFar);
}
void KgColorMask(bool red, bool green, bool blue, bool alpha) { glColorMask(red, green, blue, alpha); }
void KgDepthMask(bool on) { glDepthMask(on); }
void KgLoadIdentity() { glLoadIdentity(); }
void KgLoadMatrixf(const float* m) { glLoadMatrixf(m); }
void KgMultMatrixf(const float* m) { glMultMatrixf(m); }
void KgLineStipple(int factor, uint16_t pattern) { glLineStipple(factor, pattern); }

void KgSetColorMasks(uint32_t clearMask, uint32_t setMask) {
  gClearMask = clearMask;
  gSetMask = setMask;
}

void KgGetColorMasks(uint32_t& clearMask, uint32_t& setMask) {
  clearMask = gClearMask;
  setMask = gSetMask;
}

// For example, with clear mask 0xFF000000 and set mask 0x80000000, the colour 0xFF123456 becomes
// 0x80123456.
uint32_t KgMaskColor(uint32_t color) { return (color & ~gClearMask) | gSetMask; }

void KgSetColor(uint32_t rgb, uint8_t alpha) {
  // Alpha is placed in the top byte before masking, so the masks can force alpha as well. Lighting
  // is turned off so that the plain colour is used.
  uint32_t c = KgMaskColor((uint32_t(alpha) << 24) | rgb);
  glDisable(GL_LIGHTING);
  glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
}

void KgSetOpaqueColor(uint32_t rgb) { KgSetColor(rgb, 255); }

// For example, 0x80FF0000 gives red 0, green 0, blue 1 and alpha 128/255, about 0.5.
void KgClearColor(uint32_t rgba) {
  glClearColor(float(rgba & 0xFF) / 255.0f, float((rgba >> 8) & 0xFF) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f,
               float(rgba >> 24) / 255.0f);
}

void KgClearIndex(unsigned index) { glClearIndex(float(index)); }
void KgClearColorBuffer() { glClear(GL_COLOR_BUFFER_BIT); }
void KgClearDepthBuffer() { glClear(GL_DEPTH_BUFFER_BIT); }

void KgRasterPos2f(float x, float y) {
  glRasterPos2f(x, y);
  // The position is mirrored so that KgGetRasterPos answers without asking GL; only positions set
  // through these two functions are tracked.
  gRasterPos[0] = x;
  gRasterPos[1] = y;
  // The 2D form records z as 0.
  gRasterPos[2] = 0;
}

void KgRasterPos3f(float x, float y, float z) {
  glRasterPos3f(x, y, z);
  gRasterPos[0] = x;
  gRasterPos[1] = y;
  gRasterPos[2] = z;
}

void KgGetRasterPos(float& x, float& y, float& z) {
  x = gRasterPos[0];
  y = gRasterPos[1];
  z = gRasterPos[2];
}

void KgBeginPoints() { beginPrimitive(GL_POINTS); }
void KgBeginLineLoop() { beginPrimitive(GL_LINE_LOOP); }
void KgBeginLineStrip() { beginPrimitive(GL_LINE_STRIP); }
void KgBeginPolygon() { beginPrimitive(GL_POLYGON); }
void KgEndPoints() { endPrimitive(); }
void KgEndLineLoop() { endPrimitive(); }
void KgEndLineStrip() { endPrimitive(); }
void KgEndPolygon() { endPrimitive(); }
bool KgInBeginEnd() { return gInBeginEnd; }

void KgDrawCircle(float x, float y, float radius) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 32; ++i) {
    // 32 vertices at steps of π/16 make a closed 32-sided outline of the circle.
    double a = i * M_PI / 16.0;
    glVertex2f(x + radius * float(std::cos(a)), y + radius * float(std::sin(a)));
  }
  glEnd();
}

void KgReadDepthRect(float* buffer, int x1, int x2, int y1, int y2) {
  // The corners are inclusive, so the buffer must hold (x2 − x1 + 1) × (y2 − y1 + 1) floats.
  glReadPixels(x1, y1, x2 - x1 + 1, y2 - y1 + 1, GL_DEPTH_COMPONENT, GL_FLOAT, buffer);
}

int KgStencilBits() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  return bits;
}

void KgSetPolygonMode(int mode) { glPolygonMode(GL_FRONT_AND_BACK, kPolygonModes[mode]); }

int KgGetPolygonMode() {
  GLint modes[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  // GL reports two modes; the second one decides the code returned. Anything other than point or
  // line reads as 2.
  if (modes[1] == GL_POINT) return 0;
  if (modes[1] == GL_LINE) return 1;
  return 2;
}

// The corners are inclusive; for example, x1 = 0 and x2 = 99 give a width of 100.
void KgViewport(int x1, int x2, int y1, int y2) { glViewport(x1, y1, x2 - x1 + 1, y2 - y1 + 1); }

void KgGetViewport(int& x1, int& x2, int& y1, int& y2) {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  x1 = v[0];
  // Converts GL's origin and size back into inclusive corners.
  x2 = v[0] + v[2] - 1;
  y1 = v[1];
  y2 = v[1] + v[3] - 1;
}

void KgGetViewportSize(int64_t& width, int64_t& height) {
  int x1, x2, y1, y2;
  KgGetViewport(x1, x2, y1, y2);
  // The sum is computed in 64 bits, so a large corner cannot overflow int.
  width = int64_t(x2) + 1 - x1;
  height = int64_t(y2) + 1 - y1;
}

void KgEnableDepthTest() { glEnable(GL_DEPTH_TEST); }
void KgDisableDepthTest() { glDisable(GL_DEPTH_TEST); }
void KgSetDepthTest(bool on) { on ? KgEnableDepthTest() : KgDisableDepthTest(); }
void KgEnableLineStipple() { glEnable(GL_LINE_STIPPLE); }
void KgDisableLineStipple() { glDisable(GL_LINE_STIPPLE); }
void KgEnableLineOffset() { glEnable(GL_POLYGON_OFFSET_LINE); }
void KgDisableLineOffset() { glDisable(GL_POLYGON_OFFSET_LINE); }
void KgEnableFillOffset() { glEnable(GL_POLYGON_OFFSET_FILL); }
void KgDisableFillOffset() { glDisable(GL_POLYGON_OFFSET_FILL); }
void KgEnableLight(int light) { glEnable(GLenum(GL_LIGHT0 + light)); }
void KgDisableLight(int light) { glDisable(GLenum(GL_LIGHT0 + light)); }
void KgDepthFunc(int function) { glDepthFunc(kDepthFunctions[function]); }

void KgBlendFunc(int source, int destination) {
  // The pair (1, 0), one and zero, just replaces the destination, so blending is switched off for
  // it. The factors are still set for every pair.
  if (source == 1 && destination == 0)
    glDisable(GL_BLEND);
  else
    glEnable(GL_BLEND);
  glBlendFunc(kBlendFactors[source], kBlendFactors[destination]);
}

void KgLineWidth(int width) { glLineWidth(float(width)); }

int KgGetLineWidth() {
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  // A fractional GL line width is truncated.
  return int(width);
}

// true selects flat shading and false smooth.
void KgSetSmoothShading(bool flat) { glShadeModel(flat ? GL_FLAT : GL_SMOOTH); }

void KgSetBackFaceCulling(bool on) {
  if (on) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
}

void KgRotateX(float angle) { glRotatef(angle * kDegreesPerRadian, 1, 0, 0); }
void KgRotateY(float angle) { glRotatef(angle * kDegreesPerRadian, 0, 1, 0); }
void KgRotateZ(float angle) { glRotatef(angle * kDegreesPerRadian, 0, 0, 1); }

void KgLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float roll) {
  // Here the roll is in degrees and is passed straight to glRotatef. The up direction is fixed at
  // +y, and the roll turns the view about its z axis after the look-at.
  glRotatef(-roll, 0, 0, 1);
  gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, 0, 1, 0);
}

void KgMakeLookAtMatrix(float out[16], float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                        float centreZ, float roll) {
  KtPoint eye(eyeX, eyeY, eyeZ);
  KtPoint forward(centreX - eyeX, centreY - eyeY, centreZ - eyeZ);
  auto normalise = [](KtPoint& v) {
    float length = KtLength(v);
    if (length != 0) v = KtPoint(v.x / length, v.y / length, v.z / length);
  };
  normalise(forward);
  // forward and side are normalised before up is built from them, so up comes out unit length.
  KtPoint side = KtCross(forward, KtPoint(0, 1, 0));
  normalise(side);
  KtPoint up = KtCross(side, forward);
  // The look-at matrix in GL's memory order: the eye axes as columns, then the
  // eye moved to the origin.
  const float lookAt[16] = {side.x, up.x, -forward.x, 0,
                            side.y, up.y, -forward.y, 0,
                            side.z, up.z, -forward.z, 0,
                            -KtDot(side, eye), -KtDot(up, eye), KtDot(forward, eye), 1};
  float rollMatrix[16];
  // Converts the roll from degrees to radians, negated as in KgLookAt.
  KtMatrix4RotationZ(rollMatrix, -roll / 180.0f * 3.1415927f);
  // GL multiplies the roll in first, so in memory order the look-at comes first.
  KtMatrix4Multiply(out, lookAt, rollMatrix);
}

void KgOrtho2D(float left, float right, float bottom, float top) {
  // Replaces the projection matrix and leaves the model-view mode selected.
  KgMatrixMode(1);
  glLoadIdentity();
  gluOrtho2D(left, right, bottom, top);
  KgMatrixMode(0);
}

void KgMatrixMode(int mode) {
  glMatrixMode(kMatrixModes[mode]);
  gMatrixMode = mode;
}

void KgGetCurrentMatrix(float out[16]) {
  glGetFloatv(gMatrixMode == 0 ? GL_MODELVIEW_MATRIX : GL_PROJECTION_MATRIX, out);
}

int KgPushMatrix() {
  int depth = ++gPushDepth[gMatrixMode];
  // For example, the first 31 model-view pushes go to GL, and the 32nd saves the current matrix in
  // the software stack. The GL matrix stays in place either way, and the new depth is returned.
  if (gMatrixMode == 0 && depth > kGLModelViewPushes) {
    KtCoordSystem m;
    KgGetCurrentMatrix(m.m);
    softwareStack().append(m);
  } else {
    glPushMatrix();
  }
  return depth;
}

void KgPopMatrix() {
  uint16_t& depth = gPushDepth[gMatrixMode];
  KtArray<KtCoordSystem>& stack = softwareStack();
  // Above the limit, the saved matrix is loaded back and dropped; otherwise GL pops. The count
  // never goes below zero.
  if (gMatrixMode == 0 && depth > kGLModelViewPushes && !stack.isEmpty()) {
    glLoadMatrixf(stack.last().m);
    stack.resize(stack.count() - 1);
  } else {
    glPopMatrix();
  }
  if (depth > 0) --depth;
}

int KgMatrixStackDepth(int mode) {
  static const GLenum depths[] = {GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH, GL_TEXTURE_STACK_DEPTH};
  // This asks GL for the actual stack depth, which is separate from the counts kept here; an
  // unknown mode prints a message and aborts.
  if (mode < 0 || mode > 2) {
    std::fputs("Invalid mode.\n", stderr);
    std::abort();
  }
  GLint depth = 0;
  glGetIntegerv(depths[mode], &depth);
  return depth;
}

void KgGetProjectionMatrix(float out[16]) { glGetFloatv(GL_PROJECTION_MATRIX, out); }
void KgGetModelViewMatrix(float out[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, out); }

// glGetError clears the flag it returns, so this consumes one pending error.
bool KgGLErrorPending() { return glGetError() != GL_NO_ERROR; }

bool KgPrintGLErrors(const char* label) {
  bool printed = false;
  // Drains every queued GL error, printing the label, the numeric code and the GLU text for each.
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
    const char* text = reinterpret_cast<const char*>(gluErrorString(code));
    std::fprintf(stderr, "%s: (%d) %s\n", label, int(code), text ? text : "");
    printed = true;
  }
  return printed;
}

// glGenLists returns 0 when no list can be made.
unsigned KgNewDisplayList() { return glGenLists(1); }
void KgDeleteDisplayList(unsigned list) { glDeleteLists(list, 1); }

unsigned KgGenTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}

void KgDeleteTexture(unsigned texture) {
  GLuint name = texture;
  glDeleteTextures(1, &name);
}

// Hooks are copied in; unset hooks are skipped, and hooks 2 to 6 then return null.
void KgSetHooks(const KgHooks& hooks) { gHooks = hooks; }

void KgCallHook1(const char* text) {
  if (gHooks.hook1) gHooks.hook1(text);
}

void* KgCallHook2(void* data) { return gHooks.hook2 ? gHooks.hook2(data) : nullptr; }
void* KgCallHook3(void* data) { return gHooks.hook3 ? gHooks.hook3(data) : nullptr; }
void* KgCallHook4(void* data) { return gHooks.hook4 ? gHooks.hook4(data) : nullptr; }
void* KgCallHook5(void* data) { return gHooks.hook5 ? gHooks.hook5(data) : nullptr; }
void* KgCallHook6(void* data) { return gHooks.hook6 ? gHooks.hook6(data) : nullptr; }

// The word is only stored and returned, never read by the code here.
void KgSetStateWord(uint32_t word) { gStateWord = word; }
uint32_t KgGetStateWord() { return gStateWord; }
