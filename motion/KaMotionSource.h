#pragma once
// KaMotionSource ties a model, a body mapping and a motion together for the
// model animation, which builds and owns the record; the source owns none of
// the three, and each may be null. The model is seen as its bodies by index.
// Here too: the frame ranges and interpolated frames that retiming builds on.
// Retiming rebuilds a stretch of the motion with another number of frames,
// optionally along an ease curve; it checks its arguments before it appends
// anything and pushes its failures on the message stack.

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

  // Builds in out a copy of the motion in which the frames from..to are
  // replaced by count frames taken at even steps of the curve (linear without
  // one): count 1 gives the frame halfway, count 0 removes the stretch. The
  // frames after the stretch keep their spacing. False, appending nothing,
  // after "Invalid retiming range." (to < from, count < 0, or an id past
  // kKaMaxFrameId) or "The motion has no frame %d."; false too when the
  // callback stops it, with the frames built so far left in out.
  bool retime(int from, int to, int count, KaMotion& out, const KtInterpCurve* curve = nullptr,
              KaRetimeCallback callback = nullptr, void* context = nullptr) const;
  // Retiming along the cubic that leaves from at startSpeed and reaches to at
  // endSpeed (source frames per output frame). Also "Invalid retiming range."
  // for count >= 2 and to <= from, and "Invalid retiming speeds." for a speed
  // that is not finite or a sum not above 0.
  bool retimeWithSpeeds(int from, int to, int count, KaMotion& out, KaRetimeCallback callback, void* context,
                        float startSpeed, float endSpeed) const;
  // The same with the count that the average of the two speeds gives.
  bool retimeByAverageSpeed(int from, int to, KaMotion& out, KaRetimeCallback callback, void* context,
                            float startSpeed, float endSpeed) const;
};

// Appends copies of the source's frames from the frame from through the last
// one with an id at most to; returns the id of the source frame after them (-1
// at the end). Nothing, returning from, when from > to or from has no frame.
// Requires: ids in out below from.
int KaAppendFrameRange(KaMotion& out, const KaMotion& source, int from, int to);

// The frame at t of the stretch from..to: the source frame at position
// from + (to - from) · curve(t) (t without a curve), blended with the next one
// for a fractional position (KaInterpolateFrames, without merging tags); a
// position outside the stretch is held at its end. False, out unchanged, when
// the position is not finite or the source lacks a frame it needs.
bool KaInterpolatedFrame(KaFrame& out, const KaMotion& source, const KaUnlockedMapping* mapping, int from, int to,
                         const KtInterpCurve* curve, float t);
