/*
 * Reads frame ids and body matrices through a source whose model, mapping and motion may each be
 * null. The retiming methods hand the source itself to KaRetimeFrames or KaRetimeFramesEased.
 * retimeByAverageSpeed first derives the frame count from the two speeds and the id range, and
 * reports bad input on the message stack.
 */
#include "motion/KaMotionSource.h"

#include <cmath>

#include "base/KtMessageStack.h"
#include "model/KaGenericBody.h"
#include "motion/KaBodyPose.h"
#include "motion/KaRetimeFrames.h"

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
    // When the motion lacks the frame, out stays at the identity, yet the call still returns true.
    if (const KaFrame* frame = motion->findFrame(frameId)) KaAnimatedBodyMatrix(out, *frame, *mapping, *body);
  } else {
    KaBodyRestMatrix(out, *body);
  }
  return true;
}

bool KaMotionSource::retime(int from, int to, int count, KaMotion& out, const KtInterpCurve* curve,
                            KaRetimeCallback callback, void* context) const {
  return KaRetimeFrames(*this, from, to, count, out, curve, callback, context);
}

bool KaMotionSource::retimeWithSpeeds(int from, int to, int count, KaMotion& out, KaRetimeCallback callback,
                                      void* context, float startSpeed, float endSpeed) const {
  return KaRetimeFramesEased(*this, from, to, count, out, callback, context, startSpeed, endSpeed);
}

bool KaMotionSource::retimeByAverageSpeed(int from, int to, KaMotion& out, KaRetimeCallback callback,
                                          void* context, float startSpeed, float endSpeed) const {
  float a = startSpeed, b = endSpeed;
  if (!std::isfinite(a) || !std::isfinite(b) || !(a + b > 0.0f)) {
    KtPushError("Invalid retiming speeds.");
    return false;
  }
  // The frames spanned at the average speed, plus one end frame, rounded by the added 0.5.
  // Example: from 0 to 10 at speeds 1 and 3 gives 10 / 2 + 1.5 = 6.5, which truncates to 6 frames.
  double count = double(to - from) / ((double(a) + double(b)) * 0.5) + 1.5;
  // Rejects a count at or past the frame id limit, which a tiny speed sum can give, and a count
  // below zero, which a reversed range can give.
  if (!(count < double(kKaMaxFrameId)) || count < 0.0) {
    KtPushError("Invalid retiming range.");
    return false;
  }
  return KaRetimeFramesEased(*this, from, to, int(count), out, callback, context, a, b);
}
