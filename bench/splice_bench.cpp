// Times KagSpliceMotions on two motions of 10^5 frames × 60 variables with a
// 1000-frame cross-fade in the middle (no mapping), beside a plain copy of
// one motion (KaMotion assignment), in ms; and pairBoxCorners for 1000
// (animation, body) pairs (10 animations of a 100-body model, posed by a
// motion), in µs per call. Best and median of 7 interleaved rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Seconds from the steady clock as a double; only differences between two calls are meaningful.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Times {
  std::vector<double> t;
  double best() const { return *std::min_element(t.begin(), t.end()); }
  double median() const {
    std::vector<double> s = t;
    std::sort(s.begin(), s.end());
    // With 7 rounds the sorted copy has 7 entries and index 3 is the middle one; the copy keeps
    // `t` in the order the rounds were recorded.
    return s[s.size() / 2];
  }
};

template <class Fn>
void timeInto(Times& times, Fn fn) {
  double t0 = now();
  fn();
  times.t.push_back(now() - t0);
}

KaMotion makeMotion(int frames, int vars, float phase) {
  KaMotion motion;
  KaFrame f(1, vars);
  for (int id = 1; id <= frames; ++id) {
    f.setId(id);
    // Each value depends on frame and variable, so frames differ: phase 5, id 2, v 3 gives 5 +
    // 0.002 + 3 = 8.002.
    for (int v = 0; v < vars; ++v) f.values()[v].value = phase + 0.001f * id + v;
    motion.appendFrame(f);
  }
  return motion;
}

const int kBodies = 100;

// A chain of bodies below the root, every body turning about Z by its own variable.
void buildModel(KagModel& model, KaUnlockedMapping& mapping) {
  // Bodies are indexed by id 0..kBodies, so the vector needs kBodies + 1 slots; body 0 stays at
  // the origin and each later body sits 1 unit along Y from its parent.
  model.bodies().resize(kBodies + 1);
  for (int id = 0; id <= kBodies; ++id) {
    auto* body = new KagBody;
    body->setId(id);
    body->localTransform.setOrigin(KtPoint(0, id ? 1.0f : 0.0f, 0));
    model.bodies()[id] = body;
    if (id > 0) {
      model.bodies()[id - 1]->addChild(body);
      auto* map = new KaUnlockedBodyMap(id);
      map->appendTransform(6, id);
      mapping.addBodyMap(map);
    }
  }
}

}  // namespace

int main() {
  const int frames = 100000, vars = 60, rounds = 7;
  KaMotion first = makeMotion(frames, vars, 0), second = makeMotion(frames, vars, 5);
  Times splice, copy;
  // `sink` adds up the frame counts so the timed work is not dropped; at the end `sink == -1` is
  // false and `main` returns 0.
  volatile int sink = 0;
  // Splice and copy alternate within each round, so drift in machine load affects both series
  // alike.
  for (int r = 0; r < rounds; ++r) {
    timeInto(splice, [&] {
      KaMotion out;
      KagSpliceMotions(first, 50000, 51000, second, 40000, nullptr, out, nullptr, nullptr, nullptr, nullptr);
      sink = sink + out.frameCount();
    });
    timeInto(copy, [&] {
      KaMotion out;
      out = first;
      sink = sink + out.frameCount();
    });
  }
  std::printf("splice of 2 x %d frames x %d variables, 1000-frame fade: best %.1f ms, median %.1f ms\n", frames, vars,
              splice.best() * 1e3, splice.median() * 1e3);
  std::printf("plain copy of one motion:                            best %.1f ms, median %.1f ms\n",
              copy.best() * 1e3, copy.median() * 1e3);

  KagModel model;
  KaUnlockedMapping mapping;
  buildModel(model, mapping);
  // Ten frames with one variable per body; `setFrame(5)` below poses every animation from the same
  // frame.
  KaMotion motion = makeMotion(10, kBodies, 0);
  std::vector<std::unique_ptr<KagAnim>> anims;
  KagAnim reference;
  for (int a = 0; a < 10; ++a) {
    anims.push_back(std::make_unique<KagAnim>(&model, &mapping, nullptr, nullptr));
    anims.back()->setMotion(&motion);
    anims.back()->matrix.setOrigin(KtPoint(float(a), 0, 0));
    reference.addChild(anims.back().get());
  }
  reference.setFrame(5);
  KtArray<KagAnimBody_t> pairs(1000);
  // Pair k takes animation k % 10 and body 1 + k / 10: k = 0..9 use body 1 in each animation, k =
  // 999 uses animation 9 and body 100, so all 10 × 100 pairs appear once and body 0 never does.
  for (int k = 0; k < 1000; ++k) pairs[k] = {anims[k % 10].get(), model.bodies()[1 + k / 10]};
  KtArray<KtPoint> corners;
  Times box;
  // Each timed round makes 20 calls; the report divides by `calls` to give µs per call.
  const int calls = 20;
  for (int r = 0; r < rounds; ++r)
    timeInto(box, [&] {
      for (int c = 0; c < calls; ++c) reference.pairBoxCorners(corners, pairs);
    });
  std::printf("pairBoxCorners of 1000 pairs (%d corners): best %.0f us, median %.0f us per call\n", corners.count(),
              box.best() * 1e6 / calls, box.median() * 1e6 / calls);
  return sink == -1;
}
