#pragma once
// Changing a body's motion (and, when asked, its descendants') from another
// model's body over a range of frames. Where the two mappings drive paired
// bodies with matching system variables the values are copied variable by
// variable; otherwise each destination body is fitted to the source body's
// pose. The destination mapping's locked variables never change. Failures are
// errors on the message stack, closed by "Unable to change the motion of body
// '<name>'." (with " and descendants" when recursive); no frame changes then.
//
// Channels number the six transforms 0, 1, 2 for the translations along X,
// Y, Z and 3, 4, 5 for the rotations about them. A null channel list means
// "by pose".

#include <map>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"

class KaGenericBody;

// One use of a system variable by a body's transform.
struct KaSysVarUse {
  int sysVarId = 0;
  // The degree-of-freedom index of the transform (0-2 RX-RZ, 3-5 TX-TZ).
  int dof = 0;
  // 1.0 for a simple transform.
  float coefficient = 1.0f;
  int bodyId = 0;
};

// System-variable id to its uses, in the order found.
using KaSysVarUseTable = std::map<int, KtList<KaSysVarUse>>;
// Source body id to destination body id.
using KaBodyPairing = std::map<int, int>;

// The value of source variable sourceIds[k] goes to every destination variable in targets[k].
struct KaSysVarPairs {
  KtDArray<int> sourceIds;
  KtDArray<KtDArray<int>> targets;

  int count() const { return sourceIds.count(); }
  void clear() {
    sourceIds.clear();
    targets.clear();
  }
};

// Changes the destination frames firstDest..lastDest in place from the source
// frames at the same distance from firstSource. With a base motion, each
// changed pose is added onto the base frame of the same id (a destination frame
// whose id the base lacks stays as it was).
void KaChangeBodyMotion(const KaGenericBody& destBody, const KaLockedMapping& destMapping, KaMotion& destMotion,
                        const KaGenericBody& sourceBody, const KaUnlockedMapping& sourceMapping,
                        const KaMotion& sourceMotion, int firstDest, int lastDest, int firstSource, bool recursive,
                        const KaMotion* base, int mode, const KtArray<int>* channels);

// Adds the uses of the body's transforms (and its descendants' when recursive)
// whose channel is listed (all without a list); a combination or a locked
// variable adds the terms left after reducing it.
void KaCollectSysVarUses(KaSysVarUseTable& table, const KaGenericBody& body, const KaLockedMapping& mapping,
                         bool recursive, const KtArray<int>* channels);
// Records source id → destination id (an id recorded keeps its first
// partner), then the children in order when recursive; false when two paired
// bodies differ in child count.
bool KaPairBodies(KaBodyPairing& pairing, const KaGenericBody& destBody, const KaGenericBody& sourceBody,
                  bool recursive);
// Pairs the variables of the two bodies' transforms by position. False after
// an error when the bodies or their transform lists do not correspond.
bool KaPairSysVarsByOrder(KaSysVarPairs& pairs, const KaGenericBody& destBody, const KaLockedMapping& destMapping,
                          const KaGenericBody& sourceBody, const KaUnlockedMapping& sourceMapping, bool recursive,
                          const KtArray<int>* channels);
void KaAddSysVarPair(KaSysVarPairs& pairs, int sourceId, int destId);
// Recursive only: false after an error when some paired bodies differ in child count.
bool KaCheckChildCounts(const KaGenericBody& sourceBody, const KaGenericBody& destBody, bool recursive);
// The key values of one body for splining: without relative, the body's
// unlocked variables take their values in other; with relative, the body gets
// the pose of other relative to frame (KaSetBodyRelativeMotion, mode 1), to be
// added back onto frame's pose. Other variables of work are left alone;
// nothing happens without a body map.
void KaCopyBodyValues(KaFrameValues& work, const KaWritableBodyMapWrapper& wrapper, const KaFrameValues& frame,
                      const KaFrameValues& other, bool relative);
// Fits the destination body's values to the source body's pose (and, when
// recursive, each child i to child i).
void KaCopyBodyPoses(const KaGenericBody& sourceBody, const KaUnlockedMapping& sourceMapping,
                     const KaFrameValues& sourceValues, const KaGenericBody& destBody,
                     const KaLockedMapping& destMapping, KaFrameValues& destValues, bool recursive);
