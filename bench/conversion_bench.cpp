// Times the two whole-motion conversions and prints frames/s of each:
// convertMotion of 10,000 frames of 100 system variables from one mapping of
// a model to another that numbers the variables differently, and
// KaConvertFrames of 10,000 frames of a 40-body skeleton, every body moving
// in six degrees of freedom, onto a second model of the same body names; and
// KaConvertFrames of one frame over a chain of 20,000 bodies, every 100th
// turning, where finding each target body's source by name weighs most.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/KtMessageStack.h"
#include "modelfile/KaModel.h"
#include "motion/KaConvertMotion.h"

namespace {

const int kFrames = 10000;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Body b drives TX TY TZ RZ RY RX with its variables first + 0..5 (reversed
// when reversed is set); a variable past last leaves that transform locked.
KaUnlockedBodyMap sixDof(int body, int first, int last, bool reversed) {
  KaUnlockedBodyMap map(body);
  static const int kOrder[6] = {1, 2, 3, 6, 5, 4};
  for (int i = 0; i < 6; ++i) {
    int id = first + (reversed ? 5 - i : i);
    map.appendTransform(kOrder[i], id <= last ? id : 0);
  }
  return map;
}

void fillMotion(KaMotion& motion, int numVars, float rotationScale) {
  for (int f = 1; f <= kFrames; ++f) {
    KaFrame frame(f, numVars);
    for (int v = 0; v < numVars; ++v) {
      float phase = 0.01f * float(f) + 0.37f * float(v);
      frame.values()[v] = (v % 6 < 3 ? 2.0f : rotationScale) * std::sin(phase);
    }
    motion.appendFrame(frame);
  }
}

void benchConvertMotion() {
  const int numVars = 100;
  // Sixteen six-DOF bodies and a seventeenth with four variables; the target
  // hands each six-DOF body the variables of the next one.
  KaLockedMapping source, target;
  for (int b = 1; b <= 17; ++b) {
    source.addBodyMapCopy(sixDof(b, 6 * b - 5, numVars, false));
    target.addBodyMapCopy(sixDof(b, b == 17 ? 97 : 6 * (b % 16) + 1, numVars, false));
  }
  KaMotion motion;
  fillMotion(motion, numVars, 0.5f);
  double start = now();
  KaMotion out;
  convertMotion(out, motion, source, target);
  double seconds = now() - start;
  std::printf("convertMotion   %d frames x %d variables: %.3f s, %.0f frames/s\n", out.frameCount(), numVars,
              seconds, double(out.frameCount()) / seconds);
}

// A skeleton of 40 bodies: a spine of 10 with three limbs of 10 hanging from it.
void buildSkeleton(KaModel& model, float spacing) {
  model.addRootBody();
  KtCoordSystem m;
  for (int b = 1; b <= 40; ++b) {
    int parent = b == 1 ? 0 : (b - 1) % 10 == 0 ? (b / 10) * 3 : b - 1;
    m = KtCoordSystem::identity;
    m.setOrigin(KtPoint(b % 2 ? spacing : 0.0f, b % 2 ? 0.0f : spacing, 0.5f));
    char name[32];
    std::snprintf(name, sizeof name, "body%d", b);
    model.createBody(b, parent, name, m);
  }
}

void benchConvertFrames() {
  KaModel sourceModel, targetModel;
  buildSkeleton(sourceModel, 1.0f);
  buildSkeleton(targetModel, 1.0f);
  KaUnlockedMapping source;
  KaLockedMapping target;
  for (int b = 1; b <= 40; ++b) {
    source.addBodyMapCopy(sixDof(b, 6 * b - 5, 240, false));
    target.addBodyMapCopy(sixDof(b, 6 * b - 5, 240, true));
  }
  KaMotion motion;
  fillMotion(motion, 240, 0.4f);
  KaFitOptions options;
  double start = now();
  KaMotion out;
  KaConvertFrames(out, sourceModel, source, motion, targetModel, target, true, true, options, false, 1.0f);
  double seconds = now() - start;
  if (KtGlobalMessages().hasMessages()) std::printf("conversion failed: %s\n", KtGlobalMessages().top()->text().chars());
  std::printf("KaConvertFrames %d frames x 40 six-DOF bodies: %.3f s, %.0f frames/s\n", out.frameCount(), seconds,
              double(out.frameCount()) / seconds);
}

void benchConvertLongChain() {
  const int bodies = 20000;
  KaModel sourceModel, targetModel;
  KaUnlockedMapping source;
  KaLockedMapping target;
  for (KaModel* model : {&sourceModel, &targetModel}) {
    model->addRootBody();
    KtCoordSystem m = KtCoordSystem::identity;
    m.setOrigin(KtPoint(0.0f, 0.0f, 0.1f));
    for (int b = 1; b <= bodies; ++b) {
      char name[32];
      std::snprintf(name, sizeof name, "link%d", b);
      model->createBody(b, b - 1, name, m);
    }
  }
  // Every 100th body turns: RZ RY RX on three variables of its own.
  const int step = 100;
  for (int b = step; b <= bodies; b += step) {
    KaUnlockedBodyMap map(b);
    static const int kOrder[6] = {1, 2, 3, 6, 5, 4};
    int first = 3 * (b / step - 1) + 1;
    for (int i = 0; i < 6; ++i) map.appendTransform(kOrder[i], i < 3 ? 0 : first + i - 3);
    source.addBodyMapCopy(map);
    target.addBodyMapCopy(map);
  }
  KaMotion motion;
  KaFrame frame(1, 3 * (bodies / step));
  for (int v = 0; v < frame.values().count(); ++v) frame.values()[v] = 0.01f * float(v % 7);
  motion.appendFrame(frame);
  double start = now();
  KaMotion out;
  KaConvertFrames(out, sourceModel, source, motion, targetModel, target, true, false, KaFitOptions(), false, 1.0f);
  double seconds = now() - start;
  if (KtGlobalMessages().hasMessages()) std::printf("conversion failed: %s\n", KtGlobalMessages().top()->text().chars());
  std::printf("KaConvertFrames %d frame x %d-body chain: %.3f s\n", out.frameCount(), bodies, seconds);
}

}  // namespace

int main() {
  benchConvertMotion();
  benchConvertFrames();
  benchConvertLongChain();
  return 0;
}
