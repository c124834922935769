// Times the posing of a model through an animation. A 31-body skeleton-like
// tree (body 1 under the root moves and turns, every other body turns about
// three axes) carries 100,000 vertices, 30,000 of them with effects as in
// body_bench (a third blend on 16 sliders bound to motion variables, a third
// flex, a third flex2 toward the parent, some all three). Prints frames per
// second of KagAnim::poseModel over a motion of 100 frames, beside
// KagBody::deformAllVertices alone over the same bodies and vertices (the
// floor: no world matrices, no slider values, no body maps), best and median
// of interleaved rounds. Then µs per KagAnim::bodyWorldMatrixAt, averaged
// over every body of a chain of 20 and of 100 bodies, each moved by six body
// map transforms, and for the deepest body of each chain alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/BodyTestSupport.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Figures {
  double best = 0, median = 0;
};

Figures summarize(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

volatile float sink;

const int kSliders = 16;

// Root 0 and bodies 1 .. n: body k hangs under body k / 2 (body 1 under the
// root) when tree, under body k - 1 when a chain. Each body is placed a step
// away from its parent. The model owns the bodies and the slider group.
void buildBodies(KagModel& model, int n, bool tree) {
  testbody::fillBodyTable(model, n + 1);
  model.bodies()[0]->model = &model;
  for (int id = 1; id <= n; ++id) {
    KagBody* b = model.bodies()[id];
    model.bodies()[tree ? id / 2 : id - 1]->addChild(b);
    b->localTransform.setOrigin(KtPoint(0.1f * float(id % 3), 1.0f, 0.05f * float(id % 5)));
  }
}

// Body 1 by TX, TY, TZ, RX, RY, RZ; every other body (all six when `all`) by RX, RY, RZ.
// Returns the number of variables used.
int buildMapping(KaUnlockedMapping& mapping, int n, bool all) {
  int var = 0;
  for (int id = 1; id <= n; ++id) {
    auto* map = new KaUnlockedBodyMap(id);
    for (int code = (id == 1 || all) ? 1 : 4; code <= 6; ++code) map->appendTransform(code, ++var);
    mapping.addBodyMap(map);
  }
  return var;
}

void fillMotion(KaMotion& motion, int frames, int vars, std::mt19937& rng) {
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  for (int id = 1; id <= frames; ++id) {
    KaFrame f(id, vars);
    for (int v = 0; v < vars; ++v) f.values()[v].value = value(rng);
    motion.appendFrame(f);
  }
}

void posing() {
  const int kBodies = 31;
  const int kVertices = 100000;
  const int kWithEffects = 30000;
  const int kFrames = 100;
  const int kRounds = 7;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-1.0f, 1.0f);

  KagModel model;
  buildBodies(model, kBodies, true);
  auto* group = new KagSliderGroup;
  group->name = "face";
  group->sliders.resize(kSliders);
  model.sliderGroups().append(group);
  for (int i = 0; i < kVertices; ++i) {
    int id = 1 + i % kBodies;
    KagBody* body = model.bodies()[id];
    auto* v = new KagVertex;
    v->x = coord(rng);
    v->y = coord(rng);
    v->z = coord(rng);
    v->normal = KtPoint(0, 0, 1);
    int step = kVertices / kWithEffects;
    if (i % step == 0 && i / step < kWithEffects) {
      int mix = (i / step) % 4;
      if (mix == 0 || mix == 3) {
        auto* blend = new KagVertexBlendEffect;
        blend->offset = KtPoint(0.1f, 0.2f, 0.3f);
        blend->sliderIndex = i % kSliders;
        blend->sliderGroup = group;
        v->addEffect(blend);
      }
      if (mix == 1 || mix == 3) v->addEffect(new KagVertexFlexEffect(0.5f));
      if (mix == 2 || mix == 3) v->addEffect(new KagVertexFlex2Effect(0.25f, body->parent()->id()));
    }
    body->vertices.append(v);
  }
  int records = 0;
  for (int id = 1; id <= kBodies; ++id) {
    model.bodies()[id]->buildEffectVertices();
    records += model.bodies()[id]->effectVertices.count();
  }
  model.bodies()[0]->updateRestWorldTransforms();

  KaUnlockedMapping mapping;
  int vars = buildMapping(mapping, kBodies, false);
  KaMotion motion;
  fillMotion(motion, kFrames, vars + kSliders, rng);
  KagAnim anim(&model, &mapping, &motion, nullptr);
  anim.setMotion(&motion);
  KagSliderGroupMap sliders;
  sliders.group = group;
  for (int s = 0; s < kSliders; ++s) sliders.sliders.append(KagSliderMap{s, vars + 1 + s});
  anim.sliderGroupMaps.append(sliders);

  KtCoordSystem flex;
  flex.rotateX(0.01f);
  std::vector<double> pose, deform;
  for (int r = 0; r < kRounds; ++r) {
    double t0 = now();
    for (int f = 0; f < kFrames; ++f) anim.poseModel(motion.frame(f));
    pose.push_back(now() - t0);
    t0 = now();
    for (int f = 0; f < kFrames; ++f)
      for (int id = 1; id <= kBodies; ++id) model.bodies()[id]->deformAllVertices(&flex);
    deform.push_back(now() - t0);
  }
  Figures p = summarize(pose), d = summarize(deform);
  std::printf("%d bodies, %d vertices, %d effect records; best / median of %d rounds of %d frames\n", kBodies,
              kVertices, records, kRounds, kFrames);
  std::printf("  poseModel               %8.1f / %8.1f frames/s\n", kFrames / p.best, kFrames / p.median);
  std::printf("  deformAllVertices alone %8.1f / %8.1f frames/s  (poseModel takes %.2fx its time)\n",
              kFrames / d.best, kFrames / d.median, p.best / d.best);
}

void worldMatrices(int n) {
  const int kFrames = 64;
  const int kRounds = 7;
  std::mt19937 rng(5);
  KagModel model;
  buildBodies(model, n, false);
  model.bodies()[0]->updateRestWorldTransforms();
  KaUnlockedMapping mapping;
  int vars = buildMapping(mapping, n, true);
  KaMotion motion;
  fillMotion(motion, kFrames, vars, rng);

  KtCoordSystem m;
  std::vector<double> all, deepest;
  const KagBody& last = *model.bodies()[n];
  for (int r = 0; r < kRounds; ++r) {
    float s = 0;
    double t0 = now();
    for (int f = 0; f < kFrames; ++f)
      for (int id = 1; id <= n; ++id)
        s += KagAnim::bodyWorldMatrixAt(m, motion.frame(f), &mapping, *model.bodies()[id]).m[12];
    all.push_back((now() - t0) / (kFrames * n));
    t0 = now();
    for (int k = 0; k < 4; ++k)
      for (int f = 0; f < kFrames; ++f) s += KagAnim::bodyWorldMatrixAt(m, motion.frame(f), &mapping, last).m[12];
    deepest.push_back((now() - t0) / (4 * kFrames));
    sink = s;
  }
  Figures a = summarize(all), d = summarize(deepest);
  std::printf("  chain of %3d bodies: %7.3f / %7.3f µs per body on average, %7.3f / %7.3f µs for the deepest\n", n,
              a.best * 1e6, a.median * 1e6, d.best * 1e6, d.median * 1e6);
}

}  // namespace

int main() {
  posing();
  std::printf("bodyWorldMatrixAt, six transforms per body; best / median of 7 rounds\n");
  worldMatrices(20);
  worldMatrices(100);
  return 0;
}
