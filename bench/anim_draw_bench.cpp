// Times an animation's drawing on a private Xvfb (software GL: indicative
// only): a model of 31 bodies under the root with 100,000 vertices in all,
// 30,000 of them with vertex effects as in body_bench (blend, flex, flex2 and
// all three), each body a grid of triangles turned by its own variable. Prints
// frames per second of setFrame + draw through the animation, beside
// KagModel::drawDefault of the same model (geometry switched on, no posing)
// and the animation's poseModel alone, and ms per pick over the first body.
// Each figure is the best of three interleaved rounds.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KagPicker.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/XvfbServer.h"

namespace {

const int kBodies = 31;
const int kVertices = 100000;
const int kWithEffects = 30000;
const int kFrames = 100;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A body's grid of vertices (rows of 50) and its triangles, under the material.
void addGrid(KagBody& body, int count, int firstIndex, KagSliderGroup& group, KagMaterial* material) {
  const int columns = 50;
  const int step = kVertices / kWithEffects;
  std::vector<KagVertex*> grid;
  for (int i = 0; i < count; ++i) {
    auto* v = new KagVertex;
    v->x = float(i % columns) * 0.02f;
    v->y = float(i / columns) * 0.02f;
    v->z = 0.1f * float((i * 7) % 5);
    v->normal = KtPoint(0, 0, 1);
    int global = firstIndex + i;
    if (global % step == 0 && global / step < kWithEffects) {
      int mix = global % 4;
      if (mix == 0 || mix == 3) {
        auto* blend = new KagVertexBlendEffect;
        blend->offset = KtPoint(0.01f, 0.02f, 0.03f);
        blend->sliderIndex = global % 16;
        blend->sliderGroup = &group;
        v->addEffect(blend);
      }
      if (mix == 1 || mix == 3) v->addEffect(new KagVertexFlexEffect(0.5f));
      if (mix == 2 || mix == 3) v->addEffect(new KagVertexFlex2Effect(0.25f, 1));
    }
    body.vertices.append(v);
    grid.push_back(v);
  }
  int rows = count / columns;
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c + 1 < columns; ++c) {
      KagVertex* a = grid[size_t(r * columns + c)];
      KagVertex* b = grid[size_t(r * columns + c + 1)];
      KagVertex* d = grid[size_t((r + 1) * columns + c)];
      KagVertex* e = grid[size_t((r + 1) * columns + c + 1)];
      KtArray<KagVertex*> first(3), second(3);
      first[0] = a, first[1] = b, first[2] = e;
      second[0] = a, second[1] = e, second[2] = d;
      for (KtArray<KagVertex*>* list : {&first, &second}) {
        auto* p = new KagPolygon;
        p->setVertices(*list);
        p->material = material;
        body.addElement(p);
      }
    }
}

// Best time in seconds of one call of fn over three interleaved rounds.
struct Timer {
  std::vector<std::function<void()>> runs;
  std::vector<double> best;
  void add(std::function<void()> fn) {
    runs.push_back(std::move(fn));
    best.push_back(1e30);
  }
  void run(int rounds) {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < runs.size(); ++i) {
        double t0 = now();
        runs[i]();
        best[i] = std::min(best[i], now() - t0);
      }
  }
};

}  // namespace

int main() {
  XvfbServer server;
  if (server.display().empty()) {
    std::printf("Xvfb could not be started\n");
    return 0;
  }
  Display* display = XOpenDisplay(server.display().c_str());
  if (!display) return 1;
  int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, None};
  XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  if (!visual) {
    std::printf("no GL visual\n");
    return 1;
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
  glOrtho(-8, 8, -6, 6, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHT0);

  // The model: the root, then 31 bodies, each under the previous one but
  // every fourth under the root's first child, one unit apart.
  KagModel model;
  auto* material = new KagMaterial;
  material->addDiffuseAttr()->r = 0.8f;
  model.materials().append(material);
  auto* group = new KagSliderGroup;
  group->sliders.resize(16);
  model.sliderGroups().append(group);
  model.bodies().resize(kBodies + 1);
  KaUnlockedMapping mapping;
  int made = 0;
  for (int id = 0; id <= kBodies; ++id) {
    auto* body = new KagBody;
    body->setId(id);
    body->model = &model;
    model.bodies()[id] = body;
    if (id == 0) continue;
    KagBody* parent = model.bodies()[id % 4 == 0 ? 1 : id - 1];
    parent->addChild(body);
    body->localTransform.setOrigin(KtPoint(id == 1 ? -6.0f : 0.35f, id % 4 == 0 ? -0.4f : 0.0f, 0));
    body->baseTransform = body->localTransform;
    int count = id < kBodies ? kVertices / kBodies : kVertices - made;
    addGrid(*body, count, made, *group, material);
    made += count;
    auto* map = new KaUnlockedBodyMap(id);
    map->appendTransform(6, id);  // RZ by variable id
    mapping.addBodyMap(map);
  }
  for (KagBody* b : model.bodies()) b->buildEffectVertices();
  model.bodies()[0]->updateRestWorldTransforms();
  model.rebuildRenderElements();

  KaMotion motion;
  for (int f = 1; f <= kFrames; ++f) {
    KaFrame frame(f, kBodies);
    for (int v = 0; v < kBodies; ++v) frame.values()[v].value = 0.02f * float((f + v) % 20) - 0.2f;
    motion.appendFrame(frame);
  }
  KagAnim anim(&model, &mapping, &motion, nullptr);
  anim.setMotion(&motion);
  anim.compileMaterials(false);
  model.prepareForDrawing();

  int effects = 0;
  for (KagBody* b : model.bodies()) effects += b->effectVertices.count();

  Timer timer;
  timer.add([&] {
    for (int f = 1; f <= kFrames; ++f) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      anim.setFrame(f);
      anim.draw(true);
      glXSwapBuffers(display, window);
    }
    glFinish();
  });
  timer.add([&] {
    for (int f = 1; f <= kFrames; ++f) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      for (KagBody* b : model.bodies()) b->drawGeometry = 1;
      model.drawDefault();
      glXSwapBuffers(display, window);
    }
    glFinish();
  });
  timer.add([&] {
    for (int f = 1; f <= kFrames; ++f) anim.poseModel(motion.frame(f - 1));
  });
  const int picks = 20;
  int hits = 0;
  timer.add([&] {
    KagPicker& picker = KagPicker::instance();
    for (int i = 0; i < picks; ++i) {
      picker.beginPick(110, 250);  // on the first body
      anim.draw(true);
      picker.endPick();
      hits = picker.hitCount();
    }
  });
  timer.run(3);

  std::printf("%d bodies, %d vertices, %d with effects, %s\n", kBodies, made, effects,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("setFrame + draw:          %8.2f frames/s\n", kFrames / timer.best[0]);
  std::printf("KagModel::drawDefault:    %8.2f frames/s\n", kFrames / timer.best[1]);
  std::printf("poseModel alone:          %8.2f frames/s\n", kFrames / timer.best[2]);
  std::printf("pick:                     %8.3f ms per pick (%d hits)\n", timer.best[3] / picks * 1e3, hits);
  anim.releaseMaterials(false);
  // The context and the display stay: Mesa's software driver leaks when a context goes.
  XFree(visual);
  return 0;
}
