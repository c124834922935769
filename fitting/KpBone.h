#pragma once
// KpBone is one segment of a body's fitting skeleton. This is the record's
// least form: the fields that the numeric kit of the analysis reads and
// changes (identity, deformation, kinematic parent and level, the axis and
// marker chains, the record-user counter). The name tree, the evaluation list,
// the poses and the kinematics come with the fitting library.
// A bone owns its KtDofAxis records (dofStore) and its KtMarkerRecord records
// (markerStore) and destroys them, last first, when it goes; the chains dofs,
// markers and fitMarkers are views into the stores. The parent link owns nothing.

#include <cstdint>

#include "analysis/KtDofAxis.h"
#include "analysis/KtMarkerRecord.h"
#include "analysis/KtVector3d.h"
#include "base/KtDoubleLinkedList.h"
#include "base/KtStr.h"

class KpBone {
public:
  static constexpr uint64_t kTag = 0x123ABC;

  // Body type 0 (rigid), no deformation, no parent, level 0, empty chains,
  // record-user counter 1.
  KpBone(const char* boneName, const char* parentBoneName, int32_t boneId)
      : id(boneId), name(boneName), parentName(parentBoneName) {}
  KpBone(const KpBone&) = delete;
  KpBone& operator=(const KpBone&) = delete;
  ~KpBone() {
    while (KtDLListNode* node = dofStore.tail()) delete static_cast<KtDofAxis*>(dofStore.remove(node));
    while (KtDLListNode* node = markerStore.tail()) delete static_cast<KtMarkerRecord*>(markerStore.remove(node));
    // Volatile, so the store outlives the end of the object's lifetime.
    *static_cast<volatile uint64_t*>(&tag) = 0;
  }

  // Appends every axis of the list (walked in order) to the end of the dofs
  // chain and to dofStore; the bone then owns them.
  void addDofs(const KtDoubleLinkedList& list) {
    KtDofAxis** link = &dofs;
    while (*link) link = &(*link)->next;
    for (KtDLListRange r(&list); !r.done(); r.next()) {
      KtDofAxis* axis = static_cast<KtDofAxis*>(r.data());
      dofStore.append(axis);
      *link = axis;
      link = &axis->next;
    }
  }

  // Calls visit(b) for the bone and then each kinematic ancestor, until there is
  // no parent, visit answers false, or the parent links loop back to a bone
  // already visited (each bone is visited once).
  template <class Bone, class Visit>
  static void forEachInChain(Bone* bone, Visit&& visit) {
    for (Bone* b = bone; b;) {
      if (!visit(b)) return;
      Bone* next = b->parent;
      for (Bone* seen = bone; next && seen != b; seen = seen->parent)
        if (seen == next) next = nullptr;
      if (next == b) next = nullptr;
      b = next;
    }
  }

  uint64_t tag = kTag;
  int32_t id;
  // Bit 0: axial twist driven by twistVariable over foreArmLength; bit 1: axial
  // stretch driven by stretchVariable over stretchLength; both along the unit axis.
  uint32_t bodyType = 0;
  int32_t twistVariable = 0;
  int32_t stretchVariable = 0;
  double foreArmLength = 0;
  double stretchLength = 0;
  KtVector3d axis = KtVector3d::zeros();
  KtStr name;
  KtStr parentName;
  // Kinematic parent; null at the end of the chain.
  KpBone* parent = nullptr;
  // Depth below the root: 0 for a bone without parent.
  int32_t level = 0;
  KtDoubleLinkedList dofStore;
  KtDoubleLinkedList markerStore;
  // Head of the axis chain, in the order the axes apply.
  KtDofAxis* dofs = nullptr;
  // Head of the chain of every marker record on the bone, in creation order.
  KtMarkerRecord* markers = nullptr;
  // Head of the chain of the records that take part in the fit.
  KtMarkerRecord* fitMarkers = nullptr;
  // Record-user counter: how many users keep the bone's variables active.
  uint32_t active = 1;
};
