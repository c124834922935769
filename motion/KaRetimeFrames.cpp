/*
 * KaRetimeFrames checks its arguments, copies the frames before the stretch with
 * KaAppendFrameRange, builds each new frame with KaInterpolatedFrame at evenly spaced t, and
 * appends the frames after the stretch with appendShifted. KaRetimeFramesEased turns the two rates
 * into a sampled cubic curve and passes it on to KaRetimeFrames. KaInterpolatedFrame maps t
 * through the curve to a fractional source position and blends the two frames around it.
 */
#include "motion/KaRetimeFrames.h"

#include <cmath>
#include <cstdint>

#include "base/KtMessageStack.h"
#include "motion/KaInterpolateFrames.h"

namespace {

// Each sample stores 1 minus the share of the stretch covered at that point.
const int kEaseSamples = 100;

bool invalidRange() {
  KtPushError("Invalid retiming range.");
  return false;
}

bool validRates(float a, float b) {
  if (std::isfinite(a) && std::isfinite(b) && a + b > 0.0f) return true;
  KtPushError("Invalid retiming speeds.");
  return false;
}

// The id of the source frame after id; -1 past the end.
int nextId(const KaMotion& motion, int id) { return motion.stepFrameId(id, 1); }

// Appends the source frames from `first` on, the first with id newId and the
// others at their distances.
void appendShifted(KaMotion& out, const KaMotion& source, int first, int newId) {
  // A negative first is nextId's end marker, meaning no frames follow the stretch.
  if (first < 0) return;
  // For example, first 12 and newId 9 give delta -3, so frame 15 becomes 12.
  int delta = newId - first;
  for (int i = source.lowerBound(first); i < source.frameCount(); ++i) {
    KaFrame copy(*source.frame(i));
    copy.setId(copy.id() + delta);
    out.appendFrame(copy);
  }
}

}  // namespace

bool KaRetimeFrames(const KaMotionSource& source, int first, int last, int count, KaMotion& out,
                    const KtInterpCurve* curve, KaRetimeCallback callback, void* context) {
  // Computed in 64 bits so that first + count cannot overflow int before the comparison.
  if (last < first || count < 0 || int64_t(first) + count - 1 > kKaMaxFrameId) return invalidRange();
  if (!source.motion) {
    KtPushError("The motion has no frame %d.", first);
    return false;
  }
  const KaMotion& motion = *source.motion;
  for (int id = first; id <= last; ++id)
    if (!motion.findFrame(id)) {
      KtPushError("The motion has no frame %d.", id);
      return false;
    }
  if (curve && curve->isEmpty()) curve = nullptr;
  // The frames after the stretch, and the id the first of them gets.
  int after = count >= 2 ? last : nextId(motion, last);
  int64_t afterId = count >= 2 ? int64_t(first) + count - 1 : int64_t(first) + count;
  int lastId = source.lastFrameId();
  // This is the id the source's final frame would get, which must stay within kKaMaxFrameId.
  if (after >= 0 && afterId + (int64_t(lastId) - after) > kKaMaxFrameId) return invalidRange();

  int firstId = source.firstFrameId();
  KaAppendFrameRange(out, motion, firstId, count >= 2 ? first : first - 1);
  if (count == 1) {
    KaFrame frame(*motion.findFrame(first));
    KaInterpolatedFrame(frame, motion, source.mapping, first, last, curve, 0.5f);
    frame.setId(first);
    out.appendFrame(frame);
  }
  for (int k = 1; k <= count - 2; ++k) {
    int id = first + k;
    if (callback && !callback(&source, &out, context, id)) return false;
    // If KaInterpolatedFrame fails it leaves frame unchanged, so the copy of frame first is
    // appended.
    KaFrame frame(*motion.findFrame(first));
    KaInterpolatedFrame(frame, motion, source.mapping, first, last, curve, float(k) / float(count - 1));
    frame.setId(id);
    out.appendFrame(frame);
  }
  appendShifted(out, motion, after, int(afterId));
  return true;
}

bool KaRetimeFramesEased(const KaMotionSource& source, int first, int last, int count, KaMotion& out,
                         KaRetimeCallback callback, void* context, float startRate, float endRate) {
  // With last equal to first, d would be 0, and d is a divisor below.
  if (count >= 2 && last <= first) return invalidRange();
  float a = startRate, b = endRate;
  if (!validRates(a, b)) return false;
  if (count < 2) return KaRetimeFrames(source, first, last, count, out, nullptr, callback, context);

  // f(x) leaves first with rate a and reaches last after m steps with rate b.
  float d = float(last - first), m = float(count - 1);
  // f(x) = c1·x³/m + c2·x²/m + a·x gives f(0) = 0, f'(0) = a, f(m) = d and f'(m) = b. For d = m =
  // 10 and a = b = 1, both c1 and c2 are 0 and f is linear.
  float c1 = (-2.0f * d / m + a + b) / m;
  float c2 = 3.0f * d / m - 2.0f * a - b;
  KtInterpFloatArrayCurve curve;
  KtDArray<float>& s = curve.samples();
  s.resize(kEaseSamples);
  s[0] = 1.0f;
  s[kEaseSamples - 1] = 0.0f;
  for (int i = 1; i < kEaseSamples - 1; ++i) {
    // x runs from 0 at the first sample to m at the last.
    float x = float(i) * m / float(kEaseSamples - 1);
    float y = ((c1 * x + c2) * x / m + a) * x;
    // An overshoot of the cubic below 0 or past d is clamped, which keeps every sample within [0,
    // 1].
    if (y < 0.0f) y = 0.0f;
    s[i] = 1.0f - std::fmin(d, y) / d;
  }
  return KaRetimeFrames(source, first, last, count, out, &curve, callback, context);
}

int KaAppendFrameRange(KaMotion& out, const KaMotion& source, int from, int to) {
  // When nothing is appended, from is returned unchanged.
  if (from > to || !source.findFrame(from)) return from;
  int id = from;
  int last = from;
  while (id != -1 && id <= to) {
    out.appendFrame(*source.findFrame(id));
    last = id;
    id = source.stepFrameId(id, 1);
  }
  return nextId(source, last);
}

bool KaInterpolatedFrame(KaFrame& out, const KaMotion& source, const KaUnlockedMapping* mapping, int from, int to,
                         const KtInterpCurve* curve, float t) {
  float f = curve && !curve->isEmpty() ? curve->value(t) : t;
  // For example, from 10, to 20 and f 0.35 give position 13.5.
  float pos = float(from) + float(to - from) * f;
  if (!std::isfinite(pos)) return false;
  // A curve that leaves [0, 1] stays within the stretch.
  pos = std::fmax(float(from < to ? from : to), std::fmin(float(from < to ? to : from), pos));
  // Position 13.5 gives k 13 and fraction 0.5, so frames 13 and 14 are blended halfway.
  int k = int(pos);
  const KaFrame* a = source.findFrame(k);
  if (!a) return false;
  float fraction = pos - float(k);
  const KaFrame* b = fraction > 0.0f ? source.findFrame(k + 1) : nullptr;
  if (fraction > 0.0f && !b) return false;
  out = *a;
  if (b) {
    // Stands in when no mapping is passed, because KaInterpolateFrames takes a reference.
    static const KaUnlockedMapping kNoMapping;
    KaInterpolateFrames(out, *a, *b, mapping ? *mapping : kNoMapping, false, fraction);
  }
  return true;
}
