#pragma once
// KtMarkerRecord is the analysis's picture of one marker point: its type, its
// coordinates on a bone of the fitting skeleton, its weight and pair, the
// measured position and rays of the current frame, and the world position that
// the evaluation of the bone chain writes. Records made with a bone hang in the
// bone's creation chain and are owned by the bone (make them with new); a
// record without a bone belongs to its maker. The taking-part chain of a bone
// holds the records that take part in a fit; attach and detach keep it and the
// active-variable set in step.
// A paired record points at its pair and back; destroying either clears the
// other's link. A live record carries kTag in its first field. The record owns
// its dependents nodes, not the records they name. Operations never read
// a variable outside the value vector (such a variable counts as 0) and a
// record whose target needs a missing pair computes nothing.

#include <cstdint>
#include <iosfwd>

#include "analysis_kit/KtRay.h"
#include "analysis_kit/KtVector3d.h"

class KpBone;
class KtActiveSet;
class KtMarkerRecord;
class KtPose;
class KtVectorN;

// Marker types; the names are those of the dump.
enum KtMarkerType : uint32_t {
  kMarkerReal = 0,
  kMarkerFixed = 1,
  kMarkerDouble = 2,
  kMarkerArtificial = 3,
  kMarkerScaling = 4,
  kMarkerGlobalDirection = 5,
  kMarkerDirectionPair = 6,
  kMarkerOneGlobalComponent = 7,
  kMarkerDuplicate = 8,
  kMarkerGenerated = 9,
};

// One entry of a record's dependents list: a record whose flags follow it.
struct KtMarkerRecordNode {
  KtMarkerRecord* record;
  KtMarkerRecordNode* next;
};

class KtMarkerRecord {
public:
  static constexpr uint32_t kTag = 0xF1E2D3;
  // Room for the rays of one marker in one frame.
  static constexpr int kMaxRays = 150;

  // Local and initial coordinates c, weight 1.0, taking part, no rays. With a
  // bone the record goes to the end of the bone's creation chain and store;
  // with a pair, the pair's pair becomes this record.
  KtMarkerRecord(int32_t id, uint32_t type, const KtVector3d& c, KpBone* bone, KtMarkerRecord* pair = nullptr);
  KtMarkerRecord(const KtMarkerRecord&) = delete;
  KtMarkerRecord& operator=(const KtMarkerRecord&) = delete;
  // detachPair, and frees the dependents nodes.
  ~KtMarkerRecord();

  // Clears the pair's link back to this record and this record's tag.
  void detachPair();
  // Pushes a node naming record on the head of the dependents list.
  void addDependent(KtMarkerRecord* record);

  // The world position of the local point p on bone for the values x: the
  // bone's twist about its axis (bit 0), then its stretch along it (bit 1),
  // then p · R + t.
  static void toWorld(KtVector3d& out, const KtPose& pose, const KpBone& bone, const KtVectorN& x,
                      const KtVector3d& p);
  // The inverse of toWorld. The second form uses the record's bone (none: only the pose).
  static void toLocal(KtVector3d& out, const KtPose& pose, const KpBone& bone, const KtVectorN& x,
                      const KtVector3d& q);
  static void toLocal(KtVector3d& out, const KtPose& pose, const KtMarkerRecord& record, const KtVectorN& x,
                      const KtVector3d& q);
  // localShift := the type's target in local coordinates minus localCoordinates
  // (for the direction types 5 and 6: the target turned back by the pose's
  // rotation); unchanged when the type gives no target.
  static void computePosition(KtMarkerRecord& record, const KtPose& pose, const KtVectorN& x);
  // Puts the record and its pair in their bones' taking-part chains, activates
  // in set the variables of each bone that gains its first taking-part record
  // (up to the root), and marks the record, its pair and its dependents as
  // taking part. A record already in its chain is not linked twice.
  static void attach(KtMarkerRecord& record, KtActiveSet& set);
  // The inverse: unlinks them, releases the variables of bones whose last user
  // went, and clears the flags.
  static void detach(KtMarkerRecord& record, KtActiveSet& set);

  uint32_t tag = kTag;
  int32_t id;
  uint32_t type;
  KtVector3d localCoordinates;
  // The local coordinates as the last preparation of the bone chain found them.
  KtVector3d initialLocal;
  // Written by computePosition.
  KtVector3d localShift = KtVector3d::zeros();
  // Sums of the marker calibration.
  double weightSum = 0;
  KtVector3d shiftSum = KtVector3d::zeros();
  KpBone* bone;
  KpBone* savedBone;
  double weight = 1.0;
  KtMarkerRecord* pair;
  // The reference point of type 7, when there is one.
  KtMarkerRecord* reference = nullptr;
  KtMarkerRecordNode* dependents = nullptr;
  // The measured or fixed position of the current frame.
  KtVector3d measured = KtVector3d::zeros();
  // The world position from the last evaluation of the bone chain.
  KtVector3d world = KtVector3d::zeros();
  // The plane normal of type 7.
  KtVector3d direction = KtVector3d::zeros();
  int32_t reserved = 0;
  // Rays observed for the marker in the current frame.
  uint32_t rayCount = 0;
  // Work room of the reconstruction: the rays (weight 1.0 at construction),
  // a weight and a point per ray.
  KtRay rays[kMaxRays];
  double rayWeights[kMaxRays];
  KtVector3d rayPoints[kMaxRays];
  uint8_t takingPart = 1;
  KtMarkerRecord* nextInBone = nullptr;
  KtMarkerRecord* nextTakingPart = nullptr;
};

// Sets (or clears) the taking-part flag of every record of a dependents list
// and of its pair, and walks on into each record's own dependents. A record
// met again below itself is not walked twice.
void KtMarkerRecordListMarkChanged(KtMarkerRecordNode* list);
void KtMarkerRecordListClearChanged(KtMarkerRecordNode* list);

// "Marker Id = ", "Marker Type = ", "Local Coordinates = ", "Attached to ",
// "Weight = " and, with a pair, "Pair marker Id = " lines; numbers after the
// type line with precision 14, restored at the end.
std::ostream& KtMarkerRecordDump(const KtMarkerRecord& record, std::ostream& out);
