#pragma once
// Splicing two motions with a cross-fade, and the log record each splice of
// an animation tree leaves (KagAnim::spliceFramesWithin and
// spliceFramesBetween append one per animation whose motion changed; the
// caller owns the log).

#include "base/KtList.h"

class KagAnim;
class KaMotion;
class KaUnlockedMapping;
class KtInterpCurve;

struct KagSpliceRecord {
  KagAnim* source = nullptr;
  int sourceFirst = 0;
  int sourceLast = 0;
  // The source motion has a "master" timecode.
  bool sourceHasMaster = false;
  KagAnim* destination = nullptr;
  int destinationFirst = 0;
  int destinationLast = 0;
  bool destinationHasMaster = false;
  // The animation whose motion received the result.
  KagAnim* result = nullptr;
};

using KagSpliceLog = KtList<KagSpliceRecord>;

// Called before each cross-faded frame with the context, the motion being
// built, the caller's data and the frame id; false stops the splice.
using KagSpliceCallback = bool (*)(KagAnim* context, KaMotion& destination, void* data, int frame);

// Appends to destination the first motion's frames up to fadeStart, then the
// frames before fadeEnd cross-faded from the first motion into the second
// motion's frames after secondStart (t from fadeStart to fadeEnd, eased when
// a curve is given), then the rest of the second motion at its own spacing.
// Every appended frame has the larger of the two motions' variable counts.
// When the first motion has run out, the second's frames are numbered from
// one past the last id written. Without a mapping only the values are
// blended. False when the callback stopped it (the frames written so far stay).
bool KagSpliceMotions(const KaMotion& first, int fadeStart, int fadeEnd, const KaMotion& second, int secondStart,
                      const KaUnlockedMapping* mapping, KaMotion& destination, KagSpliceCallback callback,
                      KagAnim* context, void* data, const KtInterpCurve* easing);
