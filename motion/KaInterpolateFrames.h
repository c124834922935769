#pragma once
// Frames between frames, and a body's motion splined through key frames.
// Between two frames a body whose three rotations are all free turns along the
// shortest rotation from one orientation to the other; other transforms and
// the interpolated attributes of the body map are blended linearly, and
// locked variables never change. Nothing here reports on the message stack.

#include "base/KtArray.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"

// The out frame takes the other frame's master timecode (set or unset), its
// percentage and a copy of its user tags with their timecode tags.
void KaCopyFrameTimecodesAndTags(KaFrame& out, const KaFrame& from);

// The combination that stands for a translation-kind, respectively
// rotation-kind, transform under the view's locked set: a combination is
// reduced against the values; a simple transform becomes a combination
// without terms whose constant is its variable's value.
KaCombTranslation KaReducedCombTranslation(const KaTransformView& view, const KaFrameValues& values);
KaCombRotation KaReducedCombRotation(const KaTransformView& view, const KaFrameValues& values);

// Sets the body's transform amounts and interpolated attributes in out to the
// state between a (t = 0) and b (t = 1).
void KaInterpolateBodyTransforms(KaFrame& out, const KaFrame& a, const KaFrame& b,
                                 const KaWritableBodyMapWrapper& wrapper, float t);

// The frame between a and b: values blended (only the indices all three frames
// hold), each body map of the mapping interpolated, the master timecode
// interpolated when both carry one. Without mergeTags, timecode and tags come
// from the nearer frame (b from t = 0.5 on); with it, the tags of a and then b
// are merged in, less the interpolated attributes' tags.
void KaInterpolateFrames(KaFrame& out, const KaFrame& a, const KaFrame& b, const KaUnlockedMapping& mapping,
                         bool mergeTags, float t);

// Refits the body in the frames strictly between the key frames so that it
// follows a Catmull-Rom spline through its coordinate systems at the keys;
// each fit takes the frame before as its reference. Key frames are kept and
// missing frames are not created. Nothing happens when the keys are empty,
// not strictly ascending, or a key has no frame.
void KaSplineBodyMotion(KaMotion& motion, const KtArray<int>& keys, const KaWritableBodyMapWrapper& wrapper);
