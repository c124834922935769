// Editing a motion over a range of frames: bodies and whole models moved,
// turned and offset through the movable top bodies that carry them.
#include <memory>

#include "animation/KagAnim.h"
#include "animation/KagBodyWorld.h"
#include "animation/KtCoordSystemParts.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaMotionGroup.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Pure translation by d: a default system with only its origin set.
KtCoordSystem translation(const KtPoint& d) {
  KtCoordSystem m;
  m.setOrigin(d);
  return m;
}

// b - a with the masked axes dropped.
KtPoint maskedOffset(const KtPoint& a, const KtPoint& b, const uint8_t* mask) {
  // A null mask keeps every axis; a = (1, 2, 3), b = (4, 6, 3) with mask {1, 0, 1} gives (3, 0,
  // 0).
  KtPoint d(b.x - a.x, b.y - a.y, b.z - a.z);
  if (mask) {
    if (!mask[0]) d.x = 0;
    if (!mask[1]) d.y = 0;
    if (!mask[2]) d.z = 0;
  }
  return d;
}

}  // namespace

// The correction is b's world matrix at frameB, rigidly inverted, followed by a's world matrix at
// frameA. It is applied after the motion matrix of b's movable top body at each data frame in
// from..to. A null a, or no movable top, does nothing.
void KagAnim::alignBodyPose(const KagBody* a, int frameA, const KagBody* b, int frameB, int from, int to) {
  const KagBody* top = movableTopBodyOf(b);
  if (!a || !top) return;
  KtCoordSystem wa, wb;
  bodyWorldMatrixAt(wa, frameRecord(frameA), mapping, *a);
  bodyWorldMatrixAt(wb, frameRecord(frameB), mapping, *b);
  wb.rigidInverse();
  wb *= wa;
  postTransformBodyOverFrames(*top, wb, from, to, true);
}

// The correction is w inverted, then m, then w, where w is the body's world matrix at frame f, so
// m acts in the body's own axes at f.
void KagAnim::transformBodyInOwnFrame(const KagBody* body, const KtCoordSystem& m, int f, int from, int to) {
  const KagBody* top = movableTopBodyOf(body);
  if (!top) return;
  KtCoordSystem w, d;
  bodyWorldMatrixAt(w, frameRecord(f), mapping, *body);
  KtCoordSystem::rigidInverse(d, w);
  d *= m;
  d *= w;
  postTransformBodyOverFrames(*top, d, from, to, true);
}

// At each data frame in from..to, the body's local point p is carried to world as q, and the top
// body is shifted by target - q at that frame only: q = (1, 0, 0) and target = (3, 0, 0) shift by
// (2, 0, 0). Returns the first data frame past to, or -1 when data runs out or there is no movable
// top.
int KagAnim::moveBodyPointTo(const KagBody* body, const KtPoint& p, const KtPoint& target, int from, int to) {
  const KagBody* top = movableTopBodyOf(body);
  if (!top) return -1;
  int f = hasFrameRecord(from) ? from : nextFrameWithData(from);
  for (; f != -1 && f <= to; f = nextFrameWithData(f)) {
    KtPoint q;
    bodyToWorldAt(q, frameRecord(f), mapping, *body, p);
    postTransformBodyOverFrames(*top, translation(KtPoint(target.x - q.x, target.y - q.y, target.z - q.z)), f, f,
                                true);
  }
  return f;
}

void KagAnim::transformBodyAboutPoint(const KagBody* body, const KtCoordSystem& m, const KtPoint& pivot, int from,
                                      int to) {
  const KagBody* top = movableTopBodyOf(body);
  KtCoordSystem about;
  if (top) postTransformBodyOverFrames(*top, KtCoordSystemAboutPoint(about, m, pivot), from, to, true);
}

// The pivot is the top body's motion origin at pivotFrame, read once, so every frame in the range
// turns about the same point.
void KagAnim::transformBodyAboutItsPosition(const KagBody* body, const KtCoordSystem& m, int from, int to,
                                            int pivotFrame) {
  const KagBody* top = movableTopBodyOf(body);
  if (!top) return;
  KtCoordSystem pose, about;
  bodyMotionMatrix(pose, frameRecord(pivotFrame), mapping, *top);
  postTransformBodyOverFrames(*top, KtCoordSystemAboutPoint(about, m, pose.origin()), from, to, true);
}

// Mean translation row of the movable tops' motion matrices at f: tops at x = 0 and x = 4 give 2.
// Returns false, with out untouched, when there is no top, which also keeps n above zero.
bool KagAnim::averageMovableTopPosition(KtPoint& out, int f) const {
  std::unique_ptr<KtList<KagBody*>> tops(movableTopBodies());
  if (tops->count() == 0) return false;
  KtPoint sum(0, 0, 0);
  const KaFrame* record = frameRecord(f);
  for (KtListReadCursor<KagBody*> c(tops.get()); !c.atEnd(); c.next()) {
    KtCoordSystem pose;
    bodyMotionMatrix(pose, record, mapping, *c.item());
    sum.x += pose(3, 0);
    sum.y += pose(3, 1);
    sum.z += pose(3, 2);
  }
  float n = float(tops->count());
  out = KtPoint(sum.x / n, sum.y / n, sum.z / n);
  return true;
}

void KagAnim::transformMovableTopBodies(const KtCoordSystem& m, int from, int to, bool seedFromPrevious) {
  std::unique_ptr<KtList<KagBody*>> tops(movableTopBodies());
  for (KtListReadCursor<KagBody*> c(tops.get()); !c.atEnd(); c.next())
    transformBodyInPlaceOverFrames(*c.item(), m, from, to, seedFromPrevious);
}

// canRotateBody also demands all three translation axes unlocked.
void KagAnim::transformFreeTopBodies(const KtCoordSystem& m, int from, int to, bool seedFromPrevious) {
  std::unique_ptr<KtList<KagBody*>> tops(movableTopBodies());
  for (KtListReadCursor<KagBody*> c(tops.get()); !c.atEnd(); c.next())
    if (canRotateBody(c.item())) transformBodyInPlaceOverFrames(*c.item(), m, from, to, seedFromPrevious);
}

void KagAnim::transformAboutAveragePosition(const KtCoordSystem& m, int from, int to, int pivotFrame) {
  KtPoint pivot;
  KtCoordSystem about;
  if (averageMovableTopPosition(pivot, pivotFrame))
    transformMovableTopBodies(KtCoordSystemAboutPoint(about, m, pivot), from, to, true);
}

// Shifts target's movable tops by the masked offset from the position at frame a to that at b. The
// position is the body's origin if a body is given, else the mean movable top position. Both are
// read from this animation's own motion, before target is swapped in.
void KagAnim::offsetMotionBetweenFrames(KaMotion& target, int from, int to, int a, int b, const uint8_t* mask,
                                        const KagBody* body) {
  KtPoint pa, pb;
  if (body) {
    bodyOriginAt(pa, *body, a);
    bodyOriginAt(pb, *body, b);
  } else if (!averageMovableTopPosition(pa, a) || !averageMovableTopPosition(pb, b)) {
    return;
  }
  KaMotion* own = motion;
  setMotion(&target);
  transformMovableTopBodies(translation(maskedOffset(pa, pb, mask)), from, to, true);
  setMotion(own);
}

// A child with frameOffset 5 gets 10..20 as 5..15, and m followed by the scaled inverse of its
// matrix. Animations without motion still pass the transform on to their children.
void KagAnim::transformTree(const KtCoordSystem& m, int from, int to) {
  if (motion) transformMovableTopBodies(m, from, to, true);
  for (KagAnim* child : children) {
    if (!child) continue;
    KtCoordSystem inverse;
    KtCoordSystem::scaledInverse(inverse, child->matrix);
    KtCoordSystem mk = m;
    mk *= inverse;
    int o = child->frameOffset;
    child->transformTree(mk, from - o, to - o);
  }
}

void KagAnim::offsetMotionGroupBetweenFrames(KaMotionGroup& group, int from, int to, int a, int b,
                                             const uint8_t* mask, const KagAnim* refAnim, const KagBody* refBody) {
  KtPoint pa, pb;
  if (refBody && refAnim) {
    int s = 0;
    // s sums the frame offsets from refAnim up to, not including, this, so a - s is frame a in
    // refAnim's own time.
    for (const KagAnim* x = refAnim; x && x != this; x = x->parentAnim) s += x->frameOffset;
    refAnim->bodyOriginAt(pa, *refBody, a - s);
    refAnim->bodyOriginAt(pb, *refBody, b - s);
    // The points are carried at the current frames, not at a or b.
    pointToAncestor(this, pa, refAnim, KtPoint(pa));
    pointToAncestor(this, pb, refAnim, KtPoint(pb));
  } else {
    uint8_t okA = 0, okB = 0;
    averageMappedTopPosition(pa, a, &okA);
    averageMappedTopPosition(pb, b, &okB);
    if (!okA || !okB) return;
  }
  // Group is loaded, moved and saved back, then the live motions are restored, so the tree ends
  // unchanged.
  KaMotionGroup saved;
  saveMotions(saved);
  restoreMotions(group);
  transformTree(translation(maskedOffset(pa, pb, mask)), from, to);
  saveMotions(group);
  restoreMotions(saved);
}

// A copy of the motions is shifted from a to the last frame so the position at a matches b's. It
// is then spliced with the fade over b..e and the second part taken after a. out gets the copy
// even when the splice fails; returns 1 on success, 0 if a callback stopped it.
int KagAnim::transferFramesWithOffset(KaMotionGroup& out, int b, int e, int a, const uint8_t* mask,
                                      FrameCallback callback, void* callbackData, const KtInterpCurve* easing,
                                      KagSpliceLog* log, const KagAnim* refAnim, const KagBody* refBody) {
  KaMotionGroup saved;
  saveMotions(saved);
  KaMotionGroup moved(saved);
  int last = lastFrameInTree();
  offsetMotionGroupBetweenFrames(moved, a, last, a, b, mask, refAnim, refBody);
  restoreMotions(moved);
  int result = spliceFramesWithin(b, e, a, callback, callbackData, easing, log) ? 1 : 0;
  saveMotions(out);
  restoreMotions(saved);
  return result;
}
