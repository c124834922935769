#include "motion/KaMotionSource.h"

#include <cmath>
#include <cstdint>

#include "base/KtMessageStack.h"
#include "model/KaGenericBody.h"
#include "motion/KaBodyPose.h"
#include "motion/KaInterpolateFrames.h"

namespace {

const int kSpeedSamples = 100;

bool invalidRange() {
  KtPushError("Invalid retiming range.");
  return false;
}

// The id of the source frame after id; -1 past the end.
int nextId(const KaMotion& motion, int id) { return motion.stepFrameId(id, 1); }

// Appends the source frames from `first` on, the first with id newId and the
// others at their distances.
void appendShifted(KaMotion& out, const KaMotion& source, int first, int newId) {
  if (first < 0) return;
  int delta = newId - first;
  for (int i = source.lowerBound(first); i < source.frameCount(); ++i) {
    KaFrame copy(*source.frame(i));
    copy.setId(copy.id() + delta);
    out.appendFrame(copy);
  }
}

}  // namespace

int KaMotionSource::firstFrameId() const {
  return motion && motion->frameCount() > 0 ? motion->frame(0)->id() : -1;
}

int KaMotionSource::lastFrameId() const {
  return motion && motion->frameCount() > 0 ? motion->frame(motion->frameCount() - 1)->id() : -1;
}

int KaMotionSource::nextFrameId(int id) const {
  return motion && motion->frameCount() > 0 ? motion->stepFrameId(id, 1) : -1;
}

bool KaMotionSource::bodyMatrix(KtCoordSystem& out, int bodyIndex, int frameId) const {
  out = KtCoordSystem::identity;
  const KaGenericBody* body = model ? model->body(bodyIndex) : nullptr;
  if (!body) return false;
  if (mapping && motion) {
    if (const KaFrame* frame = motion->findFrame(frameId)) KaAnimatedBodyMatrix(out, *frame, *mapping, *body);
  } else {
    KaBodyRestMatrix(out, *body);
  }
  return true;
}

bool KaMotionSource::retime(int from, int to, int count, KaMotion& out, const KtInterpCurve* curve,
                            KaRetimeCallback callback, void* context) const {
  if (to < from || count < 0 || int64_t(from) + count - 1 > kKaMaxFrameId) return invalidRange();
  if (!motion) {
    KtPushError("The motion has no frame %d.", from);
    return false;
  }
  const KaMotion& source = *motion;
  for (int id = from; id <= to; ++id)
    if (!source.findFrame(id)) {
      KtPushError("The motion has no frame %d.", id);
      return false;
    }
  if (curve && curve->isEmpty()) curve = nullptr;
  // The frames after the stretch, and the id the first of them gets.
  int after = count >= 2 ? to : nextId(source, to);
  int64_t afterId = count >= 2 ? int64_t(from) + count - 1 : count == 1 ? int64_t(from) + 1 : int64_t(from) + count;
  int last = lastFrameId();
  if (after >= 0 && afterId + (int64_t(last) - after) > kKaMaxFrameId) return invalidRange();

  int first = firstFrameId();
  if (count >= 2) KaAppendFrameRange(out, source, first, from);
  else KaAppendFrameRange(out, source, first, from - 1);

  if (count == 1) {
    KaFrame frame(*source.findFrame(from));
    KaInterpolatedFrame(frame, source, mapping, from, to, curve, 0.5f);
    frame.setId(from);
    out.appendFrame(frame);
  }
  for (int k = 1; k <= count - 2; ++k) {
    int id = from + k;
    if (callback && !callback(this, &out, context, id)) return false;
    KaFrame frame(*source.findFrame(from));
    KaInterpolatedFrame(frame, source, mapping, from, to, curve, float(k) / float(count - 1));
    frame.setId(id);
    out.appendFrame(frame);
  }
  appendShifted(out, source, after, int(afterId));
  return true;
}

bool KaMotionSource::retimeWithSpeeds(int from, int to, int count, KaMotion& out, KaRetimeCallback callback,
                                      void* context, float startSpeed, float endSpeed) const {
  if (count >= 2 && to <= from) return invalidRange();
  float a = startSpeed, b = endSpeed;
  if (!std::isfinite(a) || !std::isfinite(b) || !(a + b > 0.0f)) {
    KtPushError("Invalid retiming speeds.");
    return false;
  }
  if (count < 2) return retime(from, to, count, out, nullptr, callback, context);

  // y(x) leaves from with speed a and reaches to after m steps with speed b.
  float d = float(to - from), m = float(count - 1);
  float c1 = (-2.0f * d / m + a + b) / m;
  float c2 = 3.0f * d / m - 2.0f * a - b;
  KtInterpFloatArrayCurve curve;
  KtDArray<float>& s = curve.samples();
  s.resize(kSpeedSamples);
  s[0] = 1.0f;
  s[kSpeedSamples - 1] = 0.0f;
  for (int i = 1; i < kSpeedSamples - 1; ++i) {
    float x = float(i) * m / float(kSpeedSamples - 1);
    float y = ((c1 * x + c2) * x / m + a) * x;
    if (y < 0.0f) y = 0.0f;
    s[i] = 1.0f - std::fmin(d, y) / d;
  }
  return retime(from, to, count, out, &curve, callback, context);
}

bool KaMotionSource::retimeByAverageSpeed(int from, int to, KaMotion& out, KaRetimeCallback callback,
                                          void* context, float startSpeed, float endSpeed) const {
  float a = startSpeed, b = endSpeed;
  if (!std::isfinite(a) || !std::isfinite(b) || !(a + b > 0.0f)) {
    KtPushError("Invalid retiming speeds.");
    return false;
  }
  double count = double(to - from) / ((double(a) + double(b)) * 0.5) + 1.5;
  if (!(count < double(kKaMaxFrameId)) || count < 0.0) return invalidRange();
  return retimeWithSpeeds(from, to, int(count), out, callback, context, a, b);
}

int KaAppendFrameRange(KaMotion& out, const KaMotion& source, int from, int to) {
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
  float pos = float(from) + float(to - from) * f;
  if (!std::isfinite(pos)) return false;
  // A curve that leaves [0, 1] stays within the stretch.
  pos = std::fmax(float(from < to ? from : to), std::fmin(float(from < to ? to : from), pos));
  int k = int(pos);
  const KaFrame* a = source.findFrame(k);
  if (!a) return false;
  float fraction = pos - float(k);
  const KaFrame* b = fraction > 0.0f ? source.findFrame(k + 1) : nullptr;
  if (fraction > 0.0f && !b) return false;
  out = *a;
  if (b) {
    static const KaUnlockedMapping kNoMapping;
    KaInterpolateFrames(out, *a, *b, mapping ? *mapping : kNoMapping, false, fraction);
  }
  return true;
}
