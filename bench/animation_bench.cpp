// Times the frame index and the tree-wide frame searches of animations: a
// root and 20 children with assorted frame offsets (-10 to 39), each playing a
// motion with data on every third frame of F frames, for F = 10^4 and 10^5.
// Prints the index rebuild of one animation in ms and the µs per
// nextFrameInTree, stepFramesInTree(f, 100) and countFramesInTree(1, F) on the
// root (best of 5 rounds), and beside them one animation's next frame with
// data through its index against a bisection of the motion (KaMotion::lowerBound).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagRangeFinder.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Best time in seconds of `rounds` runs of fn.
template <class Fn>
double best(int rounds, Fn fn) {
  double t = 1e30;
  for (int r = 0; r < rounds; ++r) {
    double t0 = now();
    fn();
    t = std::min(t, now() - t0);
  }
  return t;
}

volatile long sink;

void run(int frames) {
  KaMotion motion;
  for (int id = 1; id <= frames; id += 3) motion.appendFrame(KaFrame(id, 4));

  KagAnim root;
  std::vector<std::unique_ptr<KagAnim>> children;
  double rebuild = best(5, [&] { root.setMotion(&motion); });
  for (int k = 0; k < 20; ++k) {
    children.push_back(std::make_unique<KagAnim>());
    children.back()->frameOffset = (k * 37) % 50 - 10;
    children.back()->setMotion(&motion);
    root.addChild(children.back().get());
  }

  KagDefaultRangeFinder finder;
  std::mt19937 rng(7);
  std::vector<int> starts(2000);
  for (int& f : starts) f = std::uniform_int_distribution<int>(1, frames)(rng);

  double next = best(5, [&] {
    long s = 0;
    for (int f : starts) s += finder.nextFrameInTree(&root, f);
    sink = s;
  });
  double step = best(5, [&] {
    long s = 0;
    for (int i = 0; i < 200; ++i) s += finder.stepFramesInTree(&root, starts[size_t(i)], 100);
    sink = s;
  });
  int counted = 0;
  double count = best(5, [&] { counted = finder.countFramesInTree(&root, 1, frames); });

  // One animation's next frame with data: the index against a bisection.
  double indexed = best(5, [&] {
    long s = 0;
    for (int f : starts) s += root.nextFrameWithData(f);
    sink = s;
  });
  double bisected = best(5, [&] {
    long s = 0;
    for (int f : starts) {
      int i = motion.lowerBound(f + 1);
      s += i < motion.frameCount() ? motion.frame(i)->id() : -1;
    }
    sink = s;
  });

  std::printf("%7d frames (%d with data, 21 animations)\n", frames, motion.frameCount());
  std::printf("  rebuildFrameIndex              %9.3f ms\n", rebuild * 1e3);
  std::printf("  nextFrameInTree                %9.3f us\n", next / double(starts.size()) * 1e6);
  std::printf("  stepFramesInTree(f, 100)       %9.3f us\n", step / 200.0 * 1e6);
  std::printf("  countFramesInTree(1, %d)  %9.1f us  (%d frames)\n", frames, count * 1e6, counted);
  std::printf("  nextFrameWithData: index %.4f us, bisection %.4f us (x%.1f)\n", indexed / double(starts.size()) * 1e6,
              bisected / double(starts.size()) * 1e6, bisected / indexed);
}

}  // namespace

int main() {
  run(10000);
  run(100000);
  return 0;
}
