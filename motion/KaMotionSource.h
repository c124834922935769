#pragma once
// KaMotionSource ties a model, a body mapping and a motion together for the
// model animation, which builds and owns the record; the source owns none of
// the three, and each may be null. The model is seen as its bodies by index.
// The retiming members hand the source to KaRetimeFrames (KaRetimeFrames.h).

#include "math/KtCoordSystem.h"
#include "math/KtInterpCurve.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"

struct KaMotionSource;

// Called before each new in-between frame; false stops the retiming.
using KaRetimeCallback = bool (*)(const KaMotionSource* source, KaMotion* out, void* context, int newFrameId);

struct KaMotionSource {
  const KaBodyTable* model = nullptr;
  const KaUnlockedMapping* mapping = nullptr;
  const KaMotion* motion = nullptr;

  // -1 without a motion or frames.
  int firstFrameId() const;
  int lastFrameId() const;
  int nextFrameId(int id) const;

  // The animated matrix of the model's body for the frame (the identity when
  // the motion lacks the frame), or its rest matrix without a mapping or a
  // motion. False, out the identity, when the model has no body of the index.
  bool bodyMatrix(KtCoordSystem& out, int bodyIndex, int frameId) const;

  // KaRetimeFrames of this source.
  bool retime(int from, int to, int count, KaMotion& out, const KtInterpCurve* curve = nullptr,
              KaRetimeCallback callback = nullptr, void* context = nullptr) const;
  // KaRetimeFramesEased of this source, the speeds as its rates.
  bool retimeWithSpeeds(int from, int to, int count, KaMotion& out, KaRetimeCallback callback, void* context,
                        float startSpeed, float endSpeed) const;
  // The same with the count that the average of the two speeds gives.
  // "Invalid retiming speeds." for a speed that is not finite or a sum not above 0.
  bool retimeByAverageSpeed(int from, int to, KaMotion& out, KaRetimeCallback callback, void* context,
                            float startSpeed, float endSpeed) const;
};
