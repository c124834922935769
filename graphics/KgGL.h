#pragma once
// The GL call layer: the only road by which the drawing code changes OpenGL's
// matrix stacks and sets unlit colours. Most functions hand their arguments to
// one GL or GLU call; the others add small index codes in place of GL
// enumerations, inclusive window rectangles (width = x2 - x1 + 1), angles in
// radians, packed colours filtered through two process-wide masks, a remembered
// raster position and begin/end flag, and a model-view stack that goes on in
// software once the first 31 nested pushes have filled GL's own.
//
// Every function needs a current GL context and checks for none. The codes are
// the caller's to get right; a code outside its table is the caller's error.
// All state here is process-wide, zero at start, and belongs to the thread
// that draws.
//
// Codes:
//   matrix mode     0 GL_MODELVIEW, 1 GL_PROJECTION, 2 GL_TEXTURE
//   polygon mode    0 GL_POINT, 1 GL_LINE, 2 GL_FILL
//   light           0-7: GL_LIGHT0 + code
//   depth function  0 NEVER, 1 LESS, 2 EQUAL, 3 LEQUAL, 4 GREATER, 5 NOTEQUAL,
//                   6 GEQUAL, 7 ALWAYS
//   blend factor    0 ZERO, 1 ONE, 2 DST_COLOR, 3 SRC_COLOR, 4 ONE_MINUS_DST_COLOR,
//                   5 ONE_MINUS_SRC_COLOR, 6 SRC_ALPHA, 7 ONE_MINUS_SRC_ALPHA,
//                   8 DST_ALPHA, 9 ONE_MINUS_DST_ALPHA, 10 SRC_ALPHA_SATURATE,
//                   11 CONSTANT_COLOR
// Packed colours: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.

#include <cstdint>

// Plain forwarding to the GL call of the same name; floats widen to doubles
// where GL takes doubles.
void KgPolygonOffset(float factor, float units);
void KgPixelZoom(float x, float y);
void KgVertex2f(float x, float y);
void KgVertex3f(float x, float y, float z);
void KgVertex3fv(const float* v);
void KgVertex2fv(const float* v);
void KgVertex2iv(const int* v);
void KgTexCoord2f(float s, float t);
void KgTexCoord2fv(const float* v);
void KgNormal3f(float x, float y, float z);
void KgNormal3fv(const float* v);
void KgIndexi(int index);
void KgLoadName(unsigned name);
void KgPopName();
void KgPushName(unsigned name);
void KgInitNames();
void KgScalef(float x, float y, float z);
void KgTranslatef(float x, float y, float z);
void KgOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
void KgFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
void KgColorMask(bool red, bool green, bool blue, bool alpha);
void KgDepthMask(bool on);
void KgLoadIdentity();
void KgLoadMatrixf(const float* m);
void KgMultMatrixf(const float* m);
void KgLineStipple(int factor, uint16_t pattern);

// Colours. Every packed colour the layer sends passes as
// (colour & ~clear mask) | set mask; the masks stay until changed.
void KgSetColorMasks(uint32_t clearMask, uint32_t setMask);
void KgGetColorMasks(uint32_t& clearMask, uint32_t& setMask);
uint32_t KgMaskColor(uint32_t color);
// Lighting off, then the colour (alpha << 24) | rgb through the masks as four bytes.
void KgSetColor(uint32_t rgb, uint8_t alpha);
void KgSetOpaqueColor(uint32_t rgb);
// The clear colour, each byte / 255; the masks do not apply.
void KgClearColor(uint32_t rgba);
void KgClearIndex(unsigned index);
void KgClearColorBuffer();
void KgClearDepthBuffer();

// Raster position, remembered for KgGetRasterPos (z = 0 for the 2D form).
void KgRasterPos2f(float x, float y);
void KgRasterPos3f(float x, float y, float z);
void KgGetRasterPos(float& x, float& y, float& z);

// Begin and end, tracked by a flag that KgInBeginEnd reads.
void KgBeginPoints();
void KgBeginLineLoop();
void KgBeginLineStrip();
void KgBeginPolygon();
void KgEndPoints();
void KgEndLineLoop();
void KgEndLineStrip();
void KgEndPolygon();
bool KgInBeginEnd();
// A 32-vertex line loop; the begin/end flag is left alone.
void KgDrawCircle(float x, float y, float radius);

// Depth values of the inclusive rectangle into `buffer` (width × height floats).
void KgReadDepthRect(float* buffer, int x1, int x2, int y1, int y2);
int KgStencilBits();
void KgSetPolygonMode(int mode);
// The back-face polygon mode as a code; 2 for anything else.
int KgGetPolygonMode();

// Viewport as an inclusive rectangle.
void KgViewport(int x1, int x2, int y1, int y2);
void KgGetViewport(int& x1, int& x2, int& y1, int& y2);
void KgGetViewportSize(int64_t& width, int64_t& height);

void KgEnableDepthTest();
void KgDisableDepthTest();
void KgSetDepthTest(bool on);
void KgEnableLineStipple();
void KgDisableLineStipple();
void KgEnableLineOffset();
void KgDisableLineOffset();
void KgEnableFillOffset();
void KgDisableFillOffset();
void KgEnableLight(int light);
void KgDisableLight(int light);
void KgDepthFunc(int function);
// Blending is off for (1, 0) and on for anything else; the factors are set either way.
void KgBlendFunc(int source, int destination);
void KgLineWidth(int width);
// GL_LINE_WIDTH cut to an integer.
int KgGetLineWidth();
// Flat shading when `flat` is true, smooth when false.
void KgSetSmoothShading(bool flat);
void KgSetBackFaceCulling(bool on);

// Rotations by an angle in radians about the X, Y or Z axis.
void KgRotateX(float angle);
void KgRotateY(float angle);
void KgRotateZ(float angle);
// Multiplies in a roll of `roll` degrees about z, then the look-at from eye to
// centre with up (0, 1, 0).
void KgLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float roll);
// The matrix KgLookAt multiplies in, computed without GL, in GL's memory order.
void KgMakeLookAtMatrix(float out[16], float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                        float centreZ, float roll);
// Loads a 2D orthographic projection and leaves model-view mode current.
void KgOrtho2D(float left, float right, float bottom, float top);

// Matrix mode and stacks.
void KgMatrixMode(int mode);
// The model-view matrix in mode 0, the projection matrix in any other mode.
void KgGetCurrentMatrix(float out[16]);
// Pushes the current mode's matrix and returns that mode's new push depth. In
// model-view mode, from depth 32 on the matrix goes on the software stack
// instead of GL's; the projection and texture stacks are always GL's.
int KgPushMatrix();
// Pops what the matching push saved. A pop without a push reaches GL (which
// reports the underflow) and leaves the depth at 0.
void KgPopMatrix();
// GL's stack depth for a mode code; any other code prints "Invalid mode." and aborts.
int KgMatrixStackDepth(int mode);
void KgGetProjectionMatrix(float out[16]);
void KgGetModelViewMatrix(float out[16]);

// Errors. KgGLErrorPending fetches one error code and answers whether there
// was one; KgPrintGLErrors fetches them all, prints each on standard error as
// "<label>: (<code>) <text>" and answers whether it printed any.
bool KgGLErrorPending();
bool KgPrintGLErrors(const char* label);

// GL objects, one name at a time: a new display list (glGenLists of 1) and
// its deletion; a new texture name (glGenTextures of 1) and its deletion.
unsigned KgNewDisplayList();
void KgDeleteDisplayList(unsigned list);
unsigned KgGenTexture();
void KgDeleteTexture(unsigned texture);

// Hooks installed by the program; hook 1 draws a text at the current raster
// position. The layer gives them no other meaning. Calling a hook that is not
// installed does nothing and gives null.
struct KgHooks {
  void (*hook1)(const char* text) = nullptr;
  void* (*hook2)(void* data) = nullptr;
  void* (*hook3)(void* data) = nullptr;
  void* (*hook4)(void* data) = nullptr;
  void* (*hook5)(void* data) = nullptr;
  void* (*hook6)(void* data) = nullptr;
};
void KgSetHooks(const KgHooks& hooks);
void KgCallHook1(const char* text);
void* KgCallHook2(void* data);
void* KgCallHook3(void* data);
void* KgCallHook4(void* data);
void* KgCallHook5(void* data);
void* KgCallHook6(void* data);

// A word kept for callers; nothing here reads it.
void KgSetStateWord(uint32_t word);
uint32_t KgGetStateWord();
