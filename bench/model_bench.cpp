// Times the graphic model: loading a "v2.00" file of 50 bodies with 200,000
// vertices (200,200) and 300,000 triangles (with the peak memory of the process),
// combining the vertex normals of a 200 x 200 grid on the plane z = 0 and on
// x + y + z = 1 (split between two bodies along a shared middle row), and,
// on a private Xvfb, the frames per second of KagModel::drawDefault for the
// loaded model with every body's geometry switched on, as an animation does
// (software GL: indicative only).
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/KtMessageStack.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "modelfile/KaModelText.h"
#include "tests/support/XvfbServer.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

KaMDBody bodyRecord(const std::string& name, int id) {
  KaMDBody b;
  b.name = name.c_str();
  b.id.set(id);
  b.parentName = "GLOBAL";
  b.coordinateSystem.translation = KtPoint(float(id), 0, 0);
  for (int i = 0; i < 3; ++i) b.coordinateSystem.rotationOrder[i] = 3 - i;
  return b;
}

// A body's grid of columns x rows points (z from the function) as a vertex
// group, and up to `triangles` triangles of it as a geometry record.
template <class Height>
void addGrid(KaModelText& text, const std::string& body, int columns, int rows, float y0, int triangles,
             Height height) {
  KaMDVertexGroup group;
  group.name = (body + "_vertices").c_str();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      float x = c * 0.05f, y = y0 + r * 0.05f;
      group.coordinates.append(KtPoint(x, y, height(x, y)));
    }
  text.addVertexGroup(group);
  KaMDMaterialGroup elements;
  elements.material = "skin";
  int made = 0;
  for (int r = 0; r + 1 < rows && made < triangles; ++r)
    for (int c = 0; c + 1 < columns && made < triangles; ++c) {
      int a = r * columns + c + 1;
      KtDArray<int> t;
      t.append(a);
      t.append(a + 1);
      t.append(a + columns + 1);
      elements.polygons.append(t);
      if (++made == triangles) break;
      KtDArray<int> u;
      u.append(a);
      u.append(a + columns + 1);
      u.append(a + columns);
      elements.polygons.append(u);
      ++made;
    }
  KaMDGeometry geometry;
  geometry.body = body.c_str();
  geometry.vertices = group.name;
  geometry.addMaterialGroup(elements);
  text.addGeometry(geometry);
}

void addMaterial(KaModelText& text) {
  KaMDMaterial skin;
  skin.name = "skin";
  skin.diffuse.set(KtFColor(0.8f, 0.6f, 0.5f));
  text.addMaterial(skin);
}

// Model of 50 bodies of 4 x 1001 points and 6,000 triangles each.
std::string writeLargeModel() {
  KaModelText text;
  addMaterial(text);
  for (int b = 1; b <= 50; ++b) {
    std::string name = "body" + std::to_string(b);
    text.addBody(bodyRecord(name, b));
    addGrid(text, name, 4, 1001, 0, 6000, [b](float x, float y) { return 0.01f * b * (x - y); });
  }
  char pattern[] = "/tmp/model_bench_XXXXXX";
  int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  std::string path = std::string(pattern) + ".mdl";
  unlink(pattern);
  if (!text.save(path.c_str())) {
    KtPrintMessages(std::cerr, KtGlobalMessages().top());
    return "";
  }
  return path;
}

template <class Height>
void timeCombine(const char* label, Height height) {
  KaModelText text;
  addMaterial(text);
  text.addBody(bodyRecord("lower", 1));
  text.addBody(bodyRecord("upper", 2));
  text.bodies.at(0)->coordinateSystem.translation = KtPoint();
  text.bodies.at(1)->coordinateSystem.translation = KtPoint();
  // Rows 0-100 and 100-199: the middle row lies in both bodies.
  addGrid(text, "lower", 200, 101, 0, 1 << 30, height);
  addGrid(text, "upper", 200, 100, 100 * 0.05f, 1 << 30, height);
  text.combineVertexNormals = false;
  KagModel model;
  model.buildFromModelData(text);
  double t0 = now();
  model.combineVertexNormals();
  double t1 = now();
  std::printf("combine normals, 200 x 200 grid on %-11s %8.3f s\n", label, t1 - t0);
}

void timeDrawing(KagModel& model) {
  XvfbServer server;
  if (server.display().empty()) {
    std::printf("drawDefault: Xvfb could not be started\n");
    return;
  }
  Display* display = XOpenDisplay(server.display().c_str());
  if (!display) return;
  int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, None};
  XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  if (!visual) {
    std::printf("drawDefault: no GL visual\n");
    XCloseDisplay(display);
    return;
  }
  Window root = RootWindow(display, visual->screen);
  XSetWindowAttributes wa{};
  wa.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  Window window = XCreateWindow(display, root, 0, 0, 640, 480, 0, visual->depth, InputOutput, visual->visual,
                                CWColormap, &wa);
  XMapWindow(display, window);
  GLXContext context = glXCreateContext(display, visual, nullptr, True);
  glXMakeCurrent(display, window, context);
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glOrtho(-5, 60, -5, 10, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHT0);
  model.prepareForDrawing();
  const int frames = 5;
  double t0 = now();
  for (int i = 0; i < frames; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The per-draw switch an animation sets for every body; a draw resets it.
    for (KagBody* b : model.bodies())
      if (b) b->drawGeometry = 1;
    model.drawDefault();
    glXSwapBuffers(display, window);
  }
  glFinish();
  double t1 = now();
  std::printf("drawDefault, 300,000 triangles:         %8.2f frames/s (%s)\n", frames / (t1 - t0),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  model.deleteMaterialLists();
  // The context and the display stay, as in the GL tests: Mesa's software
  // driver leaks when a context goes.
  XFree(visual);
}

}  // namespace

int main() {
  std::string path = writeLargeModel();
  if (path.empty()) return 1;
  long before = peakKilobytes();
  KagModel model;
  double t0 = now();
  model.load(path.c_str());
  double t1 = now();
  unlink(path.c_str());
  if (KtGlobalMessages().hasError()) {
    KtPrintMessages(std::cerr, KtGlobalMessages().top());
    return 1;
  }
  int vertices = 0, elements = 0;
  for (const KagBody* b : model.bodies())
    if (b) {
      vertices += b->vertices.count();
      elements += b->elementCount;
    }
  std::printf("load, %d bodies, %d vertices, %d triangles: %8.3f s, peak memory %ld MB (%ld MB before)\n",
              model.bodyCount(), vertices, elements, t1 - t0, peakKilobytes() / 1024, before / 1024);

  timeCombine("z = 0", [](float, float) { return 0.0f; });
  timeCombine("x + y + z = 1", [](float x, float y) { return 1.0f - x - y; });
  timeDrawing(model);
  return 0;
}
