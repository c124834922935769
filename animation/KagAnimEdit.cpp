// Motion editing through an animation: frames filled in between frames with data.
#include "animation/KagAnim.h"
#include "math/KtInterpCurve.h"
#include "math/KtRotMatrix.h"
#include "motion/KaFrame.h"
#include "motion/KaInterpolateFrames.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"

bool KagCallback::call(KagAnim*, KaMotion& destination, void* record, int counter) {
  auto* callback = static_cast<KagCallback*>(record);
  if (!callback || !callback->function) return true;
  return callback->function(callback->context, destination, callback->data, counter);
}

int KagFrameCount(float f0, float f1, float a, float b) { return int((f1 - f0) / ((a + b) * 0.5f) + 1.5f); }

KtCoordSystem& KtExtrapolateCoordSystem(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b) {
  KtRotMatrix ra, rb;
  a.getRotation(ra);
  b.getRotation(rb);
  KtRotMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // (R_B R_A^T)(i, j)
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += rb(i, k) * ra(j, k);
      r(i, j) = sum;
    }
  KtRotMatrix result;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += r(i, k) * rb(k, j);
      result(i, j) = sum;
    }
  out = KtCoordSystem::identity;
  out.setRotation(result);
  out(0, 3) = out(1, 3) = out(2, 3) = 0.0f;
  out.setOrigin(KtPoint(2 * b(3, 0) - a(3, 0), 2 * b(3, 1) - a(3, 1), 2 * b(3, 2) - a(3, 2)));
  out(3, 3) = 1.0f;
  return out;
}

bool KagAnim::resampleFrames(int from, int to, KaMotion& destination, const KtInterpCurve* easing,
                             FrameCallback callback, void* data) {
  if (!motion || motion->frameCount() == 0) return true;
  KaUnlockedMapping none;
  const KaUnlockedMapping& map = mapping ? *mapping : none;
  int f = motion->frame(0)->id();
  while (f < from) {
    if (const KaFrame* record = frameRecord(f)) destination.appendFrame(*record);
    f = nextFrameWithData(f);
    if (f == -1) return true;
  }
  int prev = f, next = f;
  for (int k = f; k < to && next != -1; ++k) {
    if (k == next) {
      destination.appendFrame(*frameRecord(k));
      prev = k;
      next = nextFrameWithData(k);
      continue;
    }
    if (callback && !callback(this, destination, data, k)) return false;
    const KaFrame* a = frameRecord(prev);
    const KaFrame* b = frameRecord(next);
    KaFrame frame(*a);
    frame.setId(k);
    float t = float(k - prev) / float(next - prev);
    if (easing) t = easing->value(t);
    KaInterpolateFrames(frame, *a, *b, map, false, t);
    destination.appendFrame(frame);
  }
  // From the first frame with data at or after `to` (a frame already written stays single).
  int g = frameRecord(to) ? to : nextFrameWithData(to);
  for (; g != -1; g = nextFrameWithData(g))
    if (destination.frameCount() == 0 || destination.frame(destination.frameCount() - 1)->id() < g)
      destination.appendFrame(*frameRecord(g));
  return true;
}
