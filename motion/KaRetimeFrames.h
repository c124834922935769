#pragma once
// Retiming rebuilds a stretch of a motion with another number of frames,
// optionally along an ease curve, and writes the whole retimed motion to an
// output motion; the source motion is not changed. The source record gives
// the motion and the mapping through which in-between frames are blended
// (the model is not used). Arguments are checked before anything is
// appended; failures are pushed on the message stack. Here too: the frame
// ranges and interpolated frames that retiming builds on.

#include "math/KtInterpCurve.h"
#include "motion/KaMotion.h"
#include "motion/KaMotionSource.h"
#include "motion/KaUnlockedMapping.h"

// Writes to out the source's motion with the frames first..last replaced by
// count frames taken at even steps of the curve (linear without one; a
// curve without samples counts as none):
// - count >= 2: the frames up to and including first, count - 2 in-between
//   frames with ids first + 1 .., then the frame last with id
//   first + count - 1;
// - count 1: the frames before first, then the frame halfway with id first;
// - count 0: the frames before first;
// then every frame after the stretch, keeping its distance to the one
// before. The callback, when given, runs before each in-between frame with
// its new id; false stops the retiming with false and out keeps what it has.
// False, with nothing appended, after "Invalid retiming range." (last < first,
// count < 0, or an id past kKaMaxFrameId) or "The motion has no frame %d."
// (every id first..last needs a frame).
// The frames are appended to out, which is normally empty.
bool KaRetimeFrames(const KaMotionSource& source, int first, int last, int count, KaMotion& out,
                    const KtInterpCurve* curve, KaRetimeCallback callback, void* context);

// KaRetimeFrames along the cubic f over [0, count - 1] that leaves first at
// startRate and reaches last at endRate (source frames per output frame),
// sampled 100 times; without a curve when count < 2. Also "Invalid retiming
// range." for count >= 2 and last <= first, and "Invalid retiming speeds."
// for a rate that is not finite or rates whose sum is not above 0.
bool KaRetimeFramesEased(const KaMotionSource& source, int first, int last, int count, KaMotion& out,
                         KaRetimeCallback callback, void* context, float startRate, float endRate);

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
