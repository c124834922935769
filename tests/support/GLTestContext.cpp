// Google Test comes before the X headers, whose macros it would trip over.
#include "tests/support/GLTestContext.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace testgl {
namespace {

// One GLX context for the graphics tests lives in a function-local static, made on the first call
// to Start and kept for the rest of the program. Start gives up first when testdisplay::Start
// does. Otherwise it runs create once, under an X error handler that swallows errors, and caches
// the failure reason for every later call. When the context is usable, each Start makes it current
// and resets its state. The pixel readers pack glReadPixels output into 32-bit colours for
// readPixel and regionDiff.
struct Context {
  bool tried = false;
  std::string whyNot;  // empty once the context is usable
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
};

Context& context() {
  static Context c;
  return c;
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Matches only a whole blank-separated word: in "GL_EXT_abgrx GL_EXT_abgr", the first hit is
// rejected because 'x' follows it, and the search resumes past it. A null list gives false.
bool listed(const char* name, const char* list) {
  size_t length = std::strlen(name);
  for (const char* p = list; p && (p = std::strstr(p, name)); p += length)
    if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
  return false;
}

// Waits for the window to be mapped before the context is made current on it; the StructureNotify
// events of other types that arrive first are discarded.
void waitForMap(Display* display, Window window) {
  XEvent event;
  do XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
}

// Opens the display, makes the context and the window and checks the
// extensions; the reason goes to whyNot when one step fails.
void create(Context& c) {
  c.display = XOpenDisplay(nullptr);
  if (!c.display) {
    c.whyNot = "cannot open the X display";
    return;
  }
  int errorBase, eventBase;
  if (!glXQueryExtension(c.display, &errorBase, &eventBase)) {
    c.whyNot = "the X server has no GLX";
    return;
  }
  int attributes[] = {GLX_RGBA,         GLX_DOUBLEBUFFER, GLX_RED_SIZE,   8, GLX_GREEN_SIZE,   8,
                      GLX_BLUE_SIZE,    8,                GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE,   16,
                      GLX_STENCIL_SIZE, 8,                None};
  int screen = DefaultScreen(c.display);
  XVisualInfo* visual = glXChooseVisual(c.display, screen, attributes);
  if (!visual) {
    c.whyNot = "no GLX visual with 8-bit RGBA, depth and 8-bit stencil";
    return;
  }
  // True asks for direct rendering, and an indirect context is refused below.
  c.context = glXCreateContext(c.display, visual, nullptr, True);
  if (!c.context || !glXIsDirect(c.display, c.context)) {
    XFree(visual);
    c.whyNot = "no direct GLX context";
    return;
  }
  Window root = RootWindow(c.display, screen);
  XSetWindowAttributes wa{};
  wa.colormap = XCreateColormap(c.display, root, visual->visual, AllocNone);
  wa.event_mask = StructureNotifyMask;
  c.window = XCreateWindow(c.display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput, visual->visual,
                           CWColormap | CWEventMask, &wa);
  XFree(visual);
  XMapWindow(c.display, c.window);
  waitForMap(c.display, c.window);
  if (!glXMakeCurrent(c.display, c.window, c.context)) {
    c.whyNot = "cannot make the GLX context current";
    return;
  }
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  std::string missing;
  for (const char* name : {"GL_ARB_multitexture", "GL_ARB_texture_cube_map", "GL_EXT_stencil_two_side", "GL_EXT_abgr"})
    if (!listed(name, extensions)) missing += std::string(missing.empty() ? "" : ", ") + name;
  if (!missing.empty()) {
    c.whyNot = "GL lacks " + missing;
    return;
  }
  // The initial state, which every test starts from.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // These pushes are the copies that resetState pops back to.
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
}

void resetState() {
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  // Leaves selection or feedback mode so the test draws normally.
  if (mode != GL_RENDER) glRenderMode(GL_RENDER);
  const GLenum stacks[][2] = {{GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH},
                              {GL_PROJECTION, GL_PROJECTION_STACK_DEPTH},
                              {GL_TEXTURE, GL_TEXTURE_STACK_DEPTH}};
  for (const auto& stack : stacks) {
    glMatrixMode(stack[0]);
    GLint depth = 1;
    glGetIntegerv(stack[1], &depth);
    while (depth-- > 1) glPopMatrix();
    glLoadIdentity();
  }
  GLint depth = 0;
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  while (depth-- > 0) glPopAttrib();
  // Popping every level restores the state pushed at creation; pushing again keeps a copy for the
  // next reset.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  while (depth-- > 0) glPopClientAttrib();
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  // Reads errors until GL_NO_ERROR, so no flag from an earlier test is left pending.
  while (glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace

bool Start(std::string& whyNot) {
  if (!testdisplay::Start()) {
    whyNot = testdisplay::WhyNot();
    return false;
  }
  Context& c = context();
  if (!c.tried) {
    // Set before creating, so a failed creation is not retried; later calls report the cached
    // reason.
    c.tried = true;
    // X errors of the set-up show as the failure of the step that made them.
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    create(c);
    // Flushes requests so their asynchronous errors arrive while the ignoring handler is still
    // installed.
    if (c.display) XSync(c.display, False);
    XSetErrorHandler(previous);
  }
  if (!c.whyNot.empty()) {
    whyNot = c.whyNot;
    return false;
  }
  // A previous test may have released the context.
  makeContextCurrent();
  resetState();
  return true;
}

void releaseContext() {
  Context& c = context();
  if (c.display) glXMakeCurrent(c.display, None, nullptr);
}

void makeContextCurrent() {
  Context& c = context();
  if (c.display && c.context) glXMakeCurrent(c.display, c.window, c.context);
}

std::vector<float> getFloats(unsigned name, int count) {
  // The 16 spare values are headroom for a query that writes more than count values; the vector is
  // cut back to count afterwards.
  std::vector<float> values(size_t(count) + 16);  // room for whatever GL writes
  glGetFloatv(name, values.data());
  values.resize(size_t(count));
  return values;
}

std::string glxExtensions() {
  Context& c = context();
  if (!c.display) return "";
  const char* list = glXQueryExtensionsString(c.display, DefaultScreen(c.display));
  return list ? list : "";
}

namespace {

// The inclusive rectangle as packed colours, bottom row first.
std::vector<uint32_t> readPixels(int x1, int y1, int x2, int y2) {
  // The bounds are inclusive: x1 0 and x2 9 give width 10.
  int width = x2 - x1 + 1, height = y2 - y1 + 1;
  std::vector<GLubyte> bytes(size_t(width) * size_t(height) * 4);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // Alignment 1 packs rows with no padding; the client attribute push restores the caller's pack
  // state.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x1, y1, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glPopClientAttrib();
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const GLubyte* p = &bytes[4 * i];
    // Bytes R, G, B, A land lowest first, so opaque red is 0xFF0000FF.
    pixels[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  return pixels;
}

}  // namespace

uint32_t readPixel(int x, int y) { return readPixels(x, y, x, y)[0]; }

std::string regionDiff(int x1, int y1, int x2, int y2, uint32_t rgba) {
  std::vector<uint32_t> pixels = readPixels(x1, y1, x2, y2);
  int width = x2 - x1 + 1;
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] != rgba) {
      char text[96];
      // Index i maps back to window coordinates: with width 10, i 12 is (x1 + 2, y1 + 1).
      std::snprintf(text, sizeof text, "pixel (%d, %d) is 0x%08X, not 0x%08X", x1 + int(i) % width,
                    y1 + int(i) / width, unsigned(pixels[i]), unsigned(rgba));
      return text;
    }
  return "";
}

}  // namespace testgl
