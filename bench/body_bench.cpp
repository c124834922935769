// Times the per-frame deformation of a graphic body: 100,000 vertices of
// which 30,000 carry effects (a third blend, a third flex, a third flex2 and
// some all three), in ms per frame for deformAllVertices, beside
// resetAllVertices alone (the floor every frame pays).
#include <chrono>
#include <cstdio>
#include <random>

#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "tests/support/BodyTestSupport.h"

namespace {

// Seconds on the steady clock as a double; only differences between two calls are used.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
  const int kVertices = 100000;
  const int kWithEffects = 30000;
  const int kFrames = 200;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-10.0f, 10.0f);

  KagModel model;
  // Bodies 0, 1 and 2 form a chain root → 1 → 2, and only body 2 gets vertices.
  testbody::fillBodyTable(model, 3);
  model.bodies()[0]->model = &model;
  model.bodies()[0]->addChild(model.bodies()[1]);
  model.bodies()[1]->addChild(model.bodies()[2]);
  KagBody& body = *model.bodies()[2];
  body.localTransform.setOrigin(KtPoint(0, 1, 0));
  model.bodies()[1]->localTransform.setOrigin(KtPoint(0, 0, 2));

  KagSliderGroup group;
  group.sliders.resize(16);
  for (int i = 0; i < kVertices; ++i) {
    auto* v = new KagVertex;
    v->x = coord(rng);
    v->y = coord(rng);
    v->z = coord(rng);
    v->normal = KtPoint(0, 0, 1);
    // The step is 100000 / 30000 = 3, so every third vertex qualifies, and i / 3 < 30000 stops at
    // i = 90000, giving exactly 30000 vertices with effects.
    if (i % (kVertices / kWithEffects) == 0 && i / (kVertices / kWithEffects) < kWithEffects) {
      // Since i is a multiple of 3, i % 4 cycles 0, 3, 2, 1 (i = 0, 3, 6, 9), so each of the four
      // mixes falls on 7500 vertices.
      int mix = i % 4;
      if (mix == 0 || mix == 3) {
        auto* blend = new KagVertexBlendEffect;
        blend->offset = KtPoint(0.1f, 0.2f, 0.3f);
        blend->sliderIndex = i % 16;
        blend->sliderGroup = &group;
        v->addEffect(blend);
      }
      if (mix == 1 || mix == 3) v->addEffect(new KagVertexFlexEffect(0.5f));
      // Body 1 is the parent of the deformed body.
      if (mix == 2 || mix == 3) v->addEffect(new KagVertexFlex2Effect(0.25f, 1));
    }
    body.vertices.append(v);
  }
  body.buildEffectVertices();
  model.bodies()[0]->updateRestWorldTransforms();

  KtCoordSystem flex;
  double t0 = now();
  for (int f = 0; f < kFrames; ++f) {
    // Values run 0 to 0.9, e.g. frame 3, slider 9 gives 12 % 10 / 10 = 0.2.
    for (int s = 0; s < 16; ++s) group.sliders[s].value = float((f + s) % 10) / 10.0f;
    KtCoordSystem pose;
    pose.rotateZ(0.01f * float(f));
    model.bodies()[0]->computeWorldMatrix(KtCoordSystem());
    model.bodies()[1]->computeWorldMatrix(pose);
    body.computeWorldMatrix(KtCoordSystem());
    // flex is never reset, so each frame's rotateX acts on top of the earlier ones.
    flex.rotateX(0.005f);
    body.deformAllVertices(&flex);
  }
  // This per-frame figure also covers the slider writes and the three world-matrix updates, not
  // deformAllVertices alone.
  double deform = (now() - t0) / kFrames;

  t0 = now();
  for (int f = 0; f < kFrames; ++f) body.resetAllVertices();
  double reset = (now() - t0) / kFrames;

  std::printf("%d vertices, %d records: deformAllVertices %.3f ms/frame; resetAllVertices alone %.3f ms/frame\n",
              kVertices, body.effectVertices.count(), deform * 1e3, reset * 1e3);
  return 0;
}
