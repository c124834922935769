/*
 * Keeps each marker record tied to its bone, its pair and the fit's active variables, and maps the
 * record's points between bone-local and world coordinates. The constructor appends the record to
 * its bone's creation chain and links the pair back to it. toWorld applies the bone's twist and
 * stretch before the pose, and toLocal and undeform undo them in reverse order. computePosition
 * uses these to turn each type's target into localShift. attach and detach keep a bone's
 * taking-part chain, its user count in KpBone::active and the active set's variables in step, then
 * set the flags along the dependents lists.
 */
#include "fitting/KtMarkerRecord.h"

#include <cmath>
#include <ostream>

#include "analysis_kit/KtPose.h"
#include "analysis_kit/KtVectorN.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"

namespace {

// Indexed by the type value in KtMarkerType order, from kMarkerReal at 0 to kMarkerGenerated at 9.
const char* const kTypeNames[] = {"Real",           "Fixed",         "Double",
                                  "Artificial",     "Scaling",       "GlobalDirection",
                                  "DirectionPair",  "OneGlobalComponent", "Duplicate",
                                  "Generated"};

// p rotated about the unit axis a by angle.
KtVector3d rotateAbout(const KtVector3d& p, const KtVector3d& a, double angle) {
  // Rodrigues' formula: p cos θ + (a × p) sin θ + a (a·p)(1 − cos θ); an angle of 0 returns p
  // unchanged, and the component along a is never altered.
  double c = std::cos(angle), s = std::sin(angle);
  return p * c + KtVector3d::cross(a, p) * s + a * (KtVector3d::dot(a, p) * (1 - c));
}

KtVector3d midpointOf(const KtVector3d& a, const KtVector3d& b) { return (a + b) * 0.5; }

// A fixed marker counts as observed without rays, because its measured position is set directly.
bool hasObservation(const KtMarkerRecord& r) { return r.type == kMarkerFixed || r.rayCount != 0; }

// A bone gained its first taking-part record: it and its ancestors below the
// root count one more user, and a bone whose count was 0 activates the
// variables that move it, each with a dependents node naming it.
void addChainUser(KpBone* bone, KtActiveSet& set) {
  KpBone::forEachInChain(bone, [&set](KpBone* b) {
    // A level-0 bone ends the walk and never counts users.
    if (b->level == 0) return false;
    // The post-increment tests the old count, so only the change from 0 to 1 adds nodes; later
    // users just raise the count.
    if (b->active++ == 0) {
      // Built with the same n so that the variable numbers in moving match those in set.
      KtActiveSet moving(set.n);
      moving.setFromList(b);
      for (int32_t k = 0; k < moving.activeCount; ++k) {
        int32_t v = moving.order[k] + 1;
        set.addDependent(v, b);
        set.activate(v);
      }
    }
    return true;
  });
}

// A bone lost its last taking-part record: the inverse of addChainUser.
void removeChainUser(KpBone* bone, KtActiveSet& set) {
  KpBone::forEachInChain(bone, [&set](KpBone* b) {
    if (b->level == 0) return false;
    // Only the change from 1 to 0 releases variables, and a count already at 0 is not driven
    // negative.
    if (b->active > 0 && --b->active == 0) {
      KtActiveSet moving(set.n);
      moving.setFromList(b);
      for (int32_t k = 0; k < moving.activeCount; ++k) {
        int32_t v = moving.order[k] + 1;
        // removeDependent returns the list's new head, so a non-null result means other bones
        // still need v and v stays active.
        if (set.isActive(v) && !set.removeDependent(v, b)) set.deactivate(v);
      }
    }
    return true;
  });
}

void linkTakingPart(KtMarkerRecord& r, KtActiveSet& set) {
  KpBone* bone = r.bone;
  if (!bone) return;
  // Guards against linking the same record twice, which would also count its bone's chain twice.
  for (KtMarkerRecord* m = bone->fitMarkers; m; m = m->nextTakingPart)
    if (m == &r) return;
  // Only the first record on an empty chain makes the bone and its ancestors gain a user.
  bool wasEmpty = bone->fitMarkers == nullptr;
  r.nextTakingPart = bone->fitMarkers;
  bone->fitMarkers = &r;
  if (wasEmpty) addChainUser(bone, set);
}

void unlinkTakingPart(KtMarkerRecord& r, KtActiveSet& set) {
  KpBone* bone = r.bone;
  if (!bone) return;
  // Walking the link pointers lets one path unlink the head and inner nodes alike.
  for (KtMarkerRecord** link = &bone->fitMarkers; *link; link = &(*link)->nextTakingPart) {
    if (*link == &r) {
      *link = r.nextTakingPart;
      r.nextTakingPart = nullptr;
      // An empty chain means the last taking-part record has left the bone.
      if (!bone->fitMarkers) removeChainUser(bone, set);
      return;
    }
  }
}

// The records on the way down from the list where the walk began.
struct WalkPath {
  // Each frame lives on the stack of one setFlagAlong call, and up points to its caller's frame.
  const KtMarkerRecord* record;
  const WalkPath* up;
  bool contains(const KtMarkerRecord* r) const {
    for (const WalkPath* p = this; p; p = p->up)
      if (p->record == r) return true;
    return false;
  }
};

void setFlagAlong(KtMarkerRecordNode* list, uint8_t flag, const WalkPath* path) {
  for (KtMarkerRecordNode* node = list; node; node = node->next) {
    KtMarkerRecord* r = node->record;
    // The flag is set before the cycle test, so a record met again still gets the flag but its
    // dependents are not walked again; with A → B → A, the second B is flagged and the walk stops.
    r->takingPart = flag;
    if (r->pair) r->pair->takingPart = flag;
    if (path && path->contains(r)) continue;
    WalkPath here{r, path};
    setFlagAlong(r->dependents, flag, &here);
  }
}

// Undoes the bone's stretch, then its twist (the twist angle depends on the
// unstretched axial coordinate).
void undeform(KtVector3d& p, const KpBone& bone, const KtVectorN& x) {
  const KtVector3d& a = bone.axis;
  if (bone.bodyType & 2) {
    // Undoes the axial scale 1 + s from toWorld: with s = 0.5, an axial coordinate of 3 became
    // 4.5, and 4.5 − 4.5·(0.5/1.5) gives back 3.
    double s = x.variable(bone.stretchVariable) / bone.stretchLength;
    s = s / (1 + s);
    p = p - a * (s * KtVector3d::dot(a, p));
  }
  if (bone.bodyType & 1) {
    // Rotating about a keeps a·p, so after unstretching this is the same d that toWorld used, and
    // the angle is negated.
    double d = KtVector3d::dot(a, p);
    p = rotateAbout(p, a, -(d / bone.foreArmLength * x.variable(bone.twistVariable)));
  }
}

}  // namespace

KtMarkerRecord::KtMarkerRecord(int32_t markerId, uint32_t markerType, const KtVector3d& c, KpBone* onBone,
                               KtMarkerRecord* pairRecord)
    : id(markerId),
      type(markerType),
      localCoordinates(c),
      initialLocal(c),
      bone(onBone),
      savedBone(onBone),
      pair(pairRecord) {
  // Every ray starts with weight 1.0.
  for (KtRay& ray : rays) ray.weight = 1.0;
  if (bone) {
    bone->markerStore.append(this);
    // The walk goes to the tail so that the chain keeps creation order.
    KtMarkerRecord** link = &bone->markers;
    while (*link) link = &(*link)->nextInBone;
    *link = this;
  }
  if (pair) pair->pair = this;
}

KtMarkerRecord::~KtMarkerRecord() {
  detachPair();
  // Frees only the nodes; the records they name belong to others.
  while (KtMarkerRecordNode* node = dependents) {
    dependents = node->next;
    delete node;
  }
}

void KtMarkerRecord::detachPair() {
  // The link is cleared only while the pair still points back at this record, so a pair already
  // linked to another record is left alone.
  if (pair && pair->pair == this) pair->pair = nullptr;
  // Volatile, so the store outlives the end of the object's lifetime.
  *static_cast<volatile uint32_t*>(&tag) = 0;
}

// New dependents go on the head, so the newest comes first.
void KtMarkerRecord::addDependent(KtMarkerRecord* record) { dependents = new KtMarkerRecordNode{record, dependents}; }

void KtMarkerRecord::toWorld(KtVector3d& out, const KtPose& pose, const KpBone& bone, const KtVectorN& x,
                             const KtVector3d& p) {
  KtVector3d q = p;
  const KtVector3d& a = bone.axis;
  if (bone.bodyType & 1) {
    double d = KtVector3d::dot(a, p);
    q = rotateAbout(p, a, d / bone.foreArmLength * x.variable(bone.twistVariable));
  }
  if (bone.bodyType & 2) {
    // The twist keeps a·q equal to a·p, so the stretch sees the unstretched axial coordinate.
    double s = KtVector3d::dot(a, q) / bone.stretchLength * x.variable(bone.stretchVariable);
    q = q + a * s;
  }
  // out starts at the translation, and accumulateRotated adds the rotated point onto it.
  out = pose.translation;
  KtPose::accumulateRotated(pose.rotation, q, out);
}

void KtMarkerRecord::toLocal(KtVector3d& out, const KtPose& pose, const KpBone& bone, const KtVectorN& x,
                             const KtVector3d& q) {
  KtPose::applyInverse(out, pose, q);
  undeform(out, bone, x);
}

void KtMarkerRecord::toLocal(KtVector3d& out, const KtPose& pose, const KtMarkerRecord& record, const KtVectorN& x,
                             const KtVector3d& q) {
  KtPose::applyInverse(out, pose, q);
  if (record.bone) undeform(out, *record.bone, x);
}

void KtMarkerRecord::computePosition(KtMarkerRecord& r, const KtPose& pose, const KtVectorN& x) {
  const KtMarkerRecord* pair = r.pair;
  KtVector3d target;
  bool isDirection = false;
  switch (r.type) {
    // A real marker with rays aims at its measurement. Without rays it aims at the midpoint of its
    // own and its pair's world positions. With neither it aims at nothing.
    case kMarkerReal:
      if (r.rayCount != 0)
        target = r.measured;
      else if (pair)
        target = midpointOf(r.world, pair->world);
      else
        return;
      break;
    case kMarkerFixed: target = r.measured; break;
    case kMarkerDouble:
      if (!pair) return;
      target = hasObservation(*pair) ? pair->measured : midpointOf(r.world, pair->world);
      break;
    case kMarkerArtificial:
      if (!pair) return;
      target = midpointOf(r.world, pair->world);
      break;
    case kMarkerGlobalDirection:
      target = r.measured;
      isDirection = true;
      break;
    case kMarkerDirectionPair:
      if (!pair) return;
      target = r.world + pair->world;
      target.normalize();
      isDirection = true;
      break;
    case kMarkerOneGlobalComponent: {
      if (r.reference && !hasObservation(*r.reference)) return;
      KtVector3d origin = r.reference ? r.reference->measured : r.measured;
      // Projects the world position onto the plane through origin with normal direction: with
      // world (1,2,3), origin at zero and direction (0,0,1), the target is (1,2,0).
      target = r.world - r.direction * KtVector3d::dot(r.world - origin, r.direction);
      break;
    }
    case kMarkerDuplicate:
      if (!pair) return;
      target = hasObservation(*pair) ? pair->measured : pair->world;
      break;
    case kMarkerGenerated:
      if (!pair) return;
      target = pair->world;
      break;
    // kMarkerScaling and any unknown type give no target, so localShift keeps its old value.
    default: return;
  }
  KtVector3d local;
  // Directions only turn back by the pose's rotation, with no translation and no twist or stretch.
  if (isDirection)
    KtPose::rotateColumn(local, pose.rotation, target);
  else
    toLocal(local, pose, r, x, target);
  r.localShift = local - r.localCoordinates;
}

void KtMarkerRecord::attach(KtMarkerRecord& r, KtActiveSet& set) {
  // The links come first so that the bone counts and variables follow before the flags change.
  linkTakingPart(r, set);
  if (r.pair) linkTakingPart(*r.pair, set);
  r.takingPart = 1;
  if (r.pair) r.pair->takingPart = 1;
  // Sets the flag on the dependents, their pairs, and so on downward.
  KtMarkerRecordListMarkChanged(r.dependents);
}

void KtMarkerRecord::detach(KtMarkerRecord& r, KtActiveSet& set) {
  unlinkTakingPart(r, set);
  if (r.pair) unlinkTakingPart(*r.pair, set);
  r.takingPart = 0;
  if (r.pair) r.pair->takingPart = 0;
  // The flags are cleared through the same walk that attach uses to set them.
  KtMarkerRecordListClearChanged(r.dependents);
}

void KtMarkerRecordListMarkChanged(KtMarkerRecordNode* list) { setFlagAlong(list, 1, nullptr); }

void KtMarkerRecordListClearChanged(KtMarkerRecordNode* list) { setFlagAlong(list, 0, nullptr); }

std::ostream& KtMarkerRecordDump(const KtMarkerRecord& r, std::ostream& out) {
  out << "Marker Id = " << r.id << std::endl;
  out << "Marker Type = ";
  // The guard keeps the index inside kTypeNames, so an unknown type prints only the label.
  if (r.type <= kMarkerGenerated) out << kTypeNames[r.type];
  out << std::endl;
  // The old precision is kept so that it can be restored after the numeric lines.
  std::streamsize precision = out.precision(14);
  out << "Local Coordinates = ";
  KtPrintVector3d(r.localCoordinates, out) << std::endl;
  out << "Attached to ";
  if (r.bone && !r.bone->name.isNull()) out << r.bone->name;
  out << std::endl;
  out << "Weight = " << r.weight << std::endl;
  if (r.pair) {
    out << "Pair marker Id = " << r.pair->id << "   attached to body ";
    if (r.pair->bone && !r.pair->bone->name.isNull()) out << r.pair->bone->name;
    out << std::endl;
  }
  out.precision(precision);
  return out;
}
