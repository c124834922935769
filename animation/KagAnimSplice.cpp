// Motion splices with a cross-fade, and motion snapshots over an animation tree.
#include <algorithm>
#include <memory>

#include "animation/KagAnim.h"
#include "animation/KagSpliceRecord.h"
#include "math/KtInterpCurve.h"
#include "motion/KaFrame.h"
#include "motion/KaInterpolateFrames.h"
#include "motion/KaMotion.h"
#include "motion/KaMotionGroup.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Timecode name whose presence on each motion is recorded in splice logs.
const KtStr kMaster("master");

// Appends a copy of the frame with the given id and n values.
void appendResized(KaMotion& destination, const KaFrame& frame, int id, int n) {
  // When the value count already matches, the frame is appended directly and its id set in place;
  // otherwise a resized copy is made.
  if (frame.numValues() == n) {
    destination.appendFrame(frame)->setId(id);
    return;
  }
  KaFrame copy(frame);
  copy.setId(id);
  copy.resizeValues(n);
  destination.appendFrame(copy);
}

// -1 for a motion with no frames, otherwise the id of the frame at the last index.
int lastFrameId(const KaMotion& motion) {
  return motion.frameCount() > 0 ? motion.frame(motion.frameCount() - 1)->id() : -1;
}

// The child groups for the animation's children: one group per child, the
// surplus deleted.
void sizeChildGroups(KaMotionGroup& snapshot, int children) {
  KtDArray<KaMotionGroupRef>& groups = snapshot.children();
  if (groups.count() < children) groups.resize(children + 10);
  groups.resize(children);
}

}  // namespace

// First's frames with id up to fadeStart are copied; then first and second are blended frame by
// frame while first's ids stay below fadeEnd; then second's remaining frames follow. The blend's
// first id is above fadeStart, so t starts above zero and the loop never runs when fadeEnd equals
// fadeStart. Returns false only when the callback refuses a frame, with destination holding what
// was written so far.
bool KagSpliceMotions(const KaMotion& first, int fadeStart, int fadeEnd, const KaMotion& second, int secondStart,
                      const KaUnlockedMapping* mapping, KaMotion& destination, KagSpliceCallback callback,
                      KagAnim* context, void* data, const KtInterpCurve* easing) {
  const KaUnlockedMapping none;
  const KaUnlockedMapping& map = mapping ? *mapping : none;
  // The result takes the larger system variable count, and frames with fewer values are resized to
  // it.
  int n = std::max(first.numSysVars(), second.numSysVars());
  destination.setNumSysVars(n);

  // Frames are walked by index: a and b are the indices of the current
  // frames i and j of the two motions, which step through every frame.
  int a = 0;
  const int firstCount = first.frameCount();
  while (a < firstCount && first.frame(a)->id() <= fadeStart) {
    appendResized(destination, *first.frame(a), first.frame(a)->id(), n);
    ++a;
  }
  int b = second.lowerBound(secondStart);
  // A frame of second exactly at secondStart is stepped over, so second contributes only frames
  // after it; if none remain, destination holds just the copied first part.
  if (b < second.frameCount() && second.frame(b)->id() == secondStart) ++b;
  if (b >= second.frameCount()) return true;

  const int secondCount = second.frameCount();
  int i = a < firstCount ? first.frame(a)->id() : -1;
  if (i != -1) {
    while (i < fadeEnd) {
      if (callback && !callback(context, destination, data, i)) return false;
      KaFrame frame(i, n);
      // fadeStart = 10, fadeEnd = 20 and i = 15 give t = 0.5 before easing; an empty curve leaves
      // t linear.
      float t = float(i - fadeStart) / float(fadeEnd - fadeStart);
      if (easing && !easing->isEmpty()) t = easing->value(t);
      KaInterpolateFrames(frame, *first.frame(a), *second.frame(b), map, true, t);
      destination.appendFrame(frame);
      ++a;
      // Both motions advance one frame per blended frame, whatever their id spacing.
      ++b;
      if (b >= secondCount) return true;
      i = a < firstCount ? first.frame(a)->id() : -1;
      if (i == -1) break;
    }
  }
  // The first motion ran out: the second's frames follow the last one written.
  if (i == -1) {
    int last = lastFrameId(destination);
    // An empty destination starts the tail at id 1.
    i = last == -1 ? 1 : last + 1;
  }
  for (;;) {
    const KaFrame& frame = *second.frame(b);
    appendResized(destination, frame, i, n);
    if (++b >= secondCount) return true;
    // The tail keeps second's id spacing: second ids 30 and 32 after i = 21 give 21 then 23.
    i += second.frame(b)->id() - frame.id();
  }
}

// Splices this motion with itself: fadeStart..fadeEnd fades into the frames after secondStart. For
// 10, 20 and 40, frames up to 20 and 50 must exist, otherwise this motion is left alone. Children
// get all three frames less their frameOffset. A false from a child stops the walk, with this
// animation and earlier children already changed.
bool KagAnim::spliceFramesWithin(int fadeStart, int fadeEnd, int secondStart, FrameCallback callback,
                                 void* callbackData, const KtInterpCurve* easing, KagSpliceLog* log) {
  if (motion && motion->frameCount() > 0) {
    int last = lastFrameId(*motion);
    int secondEnd = secondStart + (fadeEnd - fadeStart);
    if (fadeEnd <= last && secondEnd <= last) {
      KaMotion result;
      if (!KagSpliceMotions(*motion, fadeStart, fadeEnd, *motion, secondStart, mapping, result, callback, this,
                            callbackData, easing))
        return false;
      if (log) {
        bool master = motion->hasTimecode(kMaster);
        log->append(KagSpliceRecord{this, fadeStart, fadeEnd, master, this, secondStart, secondEnd, master, this});
      }
      *motion = result;
      rebuildFrameIndex();
    }
  }
  for (KagAnim* child : children) {
    if (!child) continue;
    int o = child->frameOffset;
    if (!child->spliceFramesWithin(fadeStart - o, fadeEnd - o, secondStart - o, callback, callbackData, easing, log))
      return false;
  }
  return true;
}

// The fade covers count frames inclusive: fadeStart 10 with count 5 fades 10..14 into d's frames
// after secondStart. The result goes to r, whose motion is created if missing. Children of the
// three trees are paired by index up to the shortest list, and each side's start is shifted by its
// own child's frameOffset.
bool KagAnim::spliceFramesBetween(KagAnim* resultTree, int fadeStart, int count, KagAnim* dstTree, int secondStart,
                                  FrameCallback callback, void* callbackData, const KtInterpCurve* easing,
                                  KagSpliceLog* log) {
  if (!resultTree || !dstTree) return true;
  KagAnim* d = dstTree;
  KagAnim* r = resultTree;
  // A motion is usable when it has frames and at least firstFrame of them.
  auto usable = [](const KagAnim* a) {
    return a->motion && a->motion->frameCount() >= 1 && a->motion->frameCount() >= a->firstFrame;
  };
  int fadeEnd = fadeStart + count - 1;
  int secondEnd = secondStart + count - 1;
  if (usable(this) && usable(d) && fadeEnd <= lastFrameId(*motion) && secondEnd <= lastFrameId(*d->motion)) {
    KaMotion result;
    if (!KagSpliceMotions(*motion, fadeStart, fadeEnd, *d->motion, secondStart, mapping, result, callback, this,
                          callbackData, easing))
      return false;
    if (r->motion)
      *r->motion = result;
    else
      r->setMotion(new KaMotion(result));
    if (log)
      log->append(KagSpliceRecord{this, fadeStart, fadeEnd, motion->hasTimecode(kMaster), d, secondStart, secondEnd,
                                  d->motion->hasTimecode(kMaster), r});
    r->rebuildFrameIndex();
  }
  int n = std::min({children.count(), r->children.count(), d->children.count()});
  for (int i = 0; i < n; ++i) {
    KagAnim* s = children[i];
    KagAnim* rc = r->children[i];
    KagAnim* dc = d->children[i];
    if (!s || !rc || !dc) continue;
    if (!s->spliceFramesBetween(rc, fadeStart - s->frameOffset, count, dc, secondStart - dc->frameOffset, callback,
                                callbackData, easing, log))
      return false;
  }
  return true;
}

// Copies the motions into snapshot recursively, one child group per child index. A null child slot
// leaves its group as it was, and an animation without motion clears the group's motion.
void KagAnim::saveMotions(KaMotionGroup& snapshot) const {
  sizeChildGroups(snapshot, children.count());
  for (int i = 0; i < children.count(); ++i)
    if (children[i]) children[i]->saveMotions(snapshot.child(i));
  if (motion)
    snapshot.setMotion(*motion);
  else
    snapshot.deleteMotion();
}

// Only overwrites motions that exist on both sides; it never creates or deletes one, and extra
// children on either side are ignored.
void KagAnim::restoreMotions(const KaMotionGroup& snapshot) {
  int n = std::min(children.count(), snapshot.childCount());
  for (int i = 0; i < n; ++i)
    if (children[i]) children[i]->restoreMotions(snapshot.child(i));
  if (motion && snapshot.motion()) {
    *motion = *snapshot.motion();
    rebuildFrameIndex();
  }
}

// Like saveMotions, but each group holds a motion with only the frame at f, in each child's own
// frames, or no frames if f has no record.
void KagAnim::saveFrame(KaMotionGroup& snapshot, int f) const {
  sizeChildGroups(snapshot, children.count());
  for (int i = 0; i < children.count(); ++i)
    if (children[i]) children[i]->saveFrame(snapshot.child(i), f - children[i]->frameOffset);
  if (!motion) {
    snapshot.deleteMotion();
    return;
  }
  KaMotion single;
  if (const KaFrame* record = frameRecord(f)) single.insertFrame(*record);
  snapshot.setMotion(single);
}

// True when every child and this animation agree at the two frames. A missing saved frame matches
// only a missing live record, and an animation without motion matches anything.
bool KagAnim::frameMatchesSnapshot(const KaMotionGroup& snapshot, int snapshotFrame, int f) const {
  int n = std::min(children.count(), snapshot.childCount());
  for (int i = 0; i < n; ++i) {
    const KagAnim* child = children[i];
    if (!child) continue;
    int o = child->frameOffset;
    if (!child->frameMatchesSnapshot(snapshot.child(i), snapshotFrame - o, f - o)) return false;
  }
  if (!motion) return true;
  const KaFrame* saved = snapshot.motion() ? snapshot.motion()->findFrame(snapshotFrame) : nullptr;
  const KaFrame* record = frameRecord(f);
  if (!saved) return !record;
  return record && *record == *saved;
}

void KagAnim::restoreFrame(const KaMotionGroup& snapshot, int snapshotFrame, int f) {
  int n = std::min(children.count(), snapshot.childCount());
  for (int i = 0; i < n; ++i) {
    KagAnim* child = children[i];
    if (!child) continue;
    int o = child->frameOffset;
    child->restoreFrame(snapshot.child(i), snapshotFrame - o, f - o);
  }
  // Only a frame that already has a record at f is replaced, and only when the snapshot has a
  // frame at snapshotFrame.
  if (!motion || !hasFrameRecord(f) || !snapshot.motion()) return;
  if (const KaFrame* saved = snapshot.motion()->findFrame(snapshotFrame)) motion->replaceFrame(*saved);
}
