// Chain kinematics of the fitting skeleton: forward kinematics, folding of
// constant bones into their parents and back, and the preparation of a chain
// for fitting.

#include <cmath>

#include "analysis_kit/KtVectorN.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"

namespace {

// Applies a record with value v to the pose (R, t): a rotation premultiplies R,
// a translation moves t along the record's axis as R turns it. Answers whether
// the record did anything (an axis code outside 0-2 does nothing).
bool applyRecord(KtPose& p, const KtDofAxis& record, double v) {
  // An axis outside 0-2 does nothing for either kind. Rotations take v in radians. A translation
  // runs along the current rotated axis row, so record order matters: identity R, axis 1 and v 2
  // add (0,2,0) to t.
  if (record.axis < 0 || record.axis > 2) return false;
  if (record.kind == KtDofAxis::kRotate) {
    KpRotateRows(p.rotation, record.axis, std::cos(v), std::sin(v));
    p.hasRotation = 1;
  } else {
    p.translation += p.rotation.row(record.axis) * v;
  }
  return true;
}

// P := the parent's world pose with the local pose in front of it.
void chainPose(KtPose& p, const KpBone& bone, const KpBone& head) {
  // A bone without parent hangs from the head, whose world pose must be set first; without a local
  // rotation the parent's rotation is kept.
  const KpBone* parent = bone.parent ? bone.parent : &head;
  p = parent->world;
  KtPose::accumulateRotated(parent->world.rotation, bone.local.translation, p.translation);
  if (bone.local.hasRotation) {
    KtMatrix3d::multiply(p.rotation, bone.local.rotation, parent->world.rotation);
    p.hasRotation = 1;
  }
}

// The bone's markers chain holds one taking part.
bool hasMarkerTakingPart(const KpBone& bone) {
  for (const KtMarkerRecord* m = bone.markers; m; m = m->nextInBone)
    if (m->takingPart) return true;
  return false;
}

// Takes record out of the store; false when the store does not hold it.
bool removeFromStore(KtDoubleLinkedList& store, const KtMarkerRecord* record) {
  for (KtDLListNode* node = store.head(); node; node = node->next) {
    if (!node->deleted && node->data == record) {
      store.remove(node);
      return true;
    }
  }
  return false;
}

}  // namespace

// The head takes its local pose, not values from x. The list is ordered by level, so each parent
// is posed before its children read it; folded bones keep their last world pose.
void KpBoneForwardKinematics(KpBone* bone, const KtVectorN& x) {
  if (!bone) return;
  KpBone* head = bone->firstInOrder();
  head->world = head->local;
  for (KpBone* b = head->next; b; b = b->next) {
    KtPose p;
    chainPose(p, *b, *head);
    for (KtDofAxis* record = b->dofs; record; record = record->next) {
      if (!applyRecord(p, *record, KpDofValue(*record, x))) continue;
      // The direction is the axis row of the rotation after this record; a rotation's moment is
      // its joint position crossed with that direction. Records that do nothing keep their fields.
      record->direction = p.rotation.row(record->axis);
      if (record->kind == KtDofAxis::kRotate) {
        record->jointPosition = p.translation;
        record->moment = KtVector3d::cross(p.translation, record->direction);
      }
    }
    b->world = p;
  }
}

void KpBone::poseRest() {
  KpBone* head = firstInOrder();
  head->world = head->local;
  for (KpBone* b = head->next; b; b = b->next) {
    KtPose p;
    chainPose(p, *b, *head);
    b->world = p;
  }
}

int KpBone::hasVariableDof() const {
  for (const KtDofAxis* record = dofs; record; record = record->next)
    if (record->var != -1 && record->var != 0) return 1;
  return 0;
}

void KpBone::fixedPose(KtPose& out) const {
  out = local;
  for (const KtDofAxis* record = dofs; record; record = record->next)
    if (record->var == -1) applyRecord(out, *record, record->constant());
}

int KpBone::foldIntoParent() {
  if (!unfolded || !parent || markers) return 0;
  if (active != 0 && hasVariableDof()) return 0;
  KpBone* p = parent;
  KtPose f;
  fixedPose(f);

  // Bones already folded into this one pass to the parent first, and this bone is appended last,
  // which unfoldFromParent checks; children then holds the kinematic children handed over.
  for (KpBone* c : children) {
    p->children.append(c);
    if (c->hasOrientation) c->orientation.postMultiply(f.rotation);
  }
  if (hasOrientation) orientation.postMultiply(f.rotation);
  p->children.append(this);
  children.resize(0);

  for (KpBone* d = next; d; d = d->next) {
    if (d->parent != this) continue;
    children.append(d);
    d->parent = p;
    // buildEvaluationOrder relinks parents by name, so the name must change too, or the child
    // would link back here.
    d->parentName = KtStr(parentName.chars());
    d->local.compose(f);
  }
  unfolded = 0;
  return 1;
}

int KpBone::unfoldFromParent() {
  KpBone* p = parent;
  // Only the bone folded into p most recently may unfold, so folds are undone last first.
  if (unfolded || !p || p->children.count() == 0 || p->children.last() != this) return 0;
  active = 1;
  KtPose f;
  fixedPose(f);
  KtPose g = f;
  g.invert();

  for (KpBone* d : children) {
    d->parent = this;
    if (d->savedParent == this)
      d->local = d->base;
    else
      d->local.compose(g);
    d->parentName = KtStr(name.chars());
  }

  if (markers) {
    // The markers are the tail of the parent's chain from the first of ours.
    KtMarkerRecord** link = &p->markers;
    while (*link && *link != markers) link = &(*link)->nextInBone;
    // When our first marker is not in the parent's chain, nothing moves. Otherwise the chain is
    // cut there, each marker is mapped back through the inverse fixed pose, and both fitMarkers
    // chains are rebuilt.
    if (*link) {
      *link = nullptr;
      for (KtMarkerRecord* m = markers; m; m = m->nextInBone) {
        m->bone = this;
        KtVector3d q = g.translation;
        KtPose::accumulateRotated(g.rotation, m->localCoordinates, q);
        m->localCoordinates = q;
        if (removeFromStore(p->markerStore, m)) markerStore.append(m);
      }
      p->selectFitMarkers();
      selectFitMarkers();
    }
  }

  p->removeChild(this);
  children.resize(0);
  unfolded = 1;
  return 1;
}

void KpBone::unfoldAll(KpBone* bone, KtActiveSet& set) {
  if (!bone) return;
  // Children are walked from the end, since only the last may unfold; the count is checked again
  // because each unfold removes its entry.
  for (KpBone* b = bone; b; b = b->next)
    for (int i = b->children.count() - 1; i >= 0; --i)
      if (i < b->children.count()) b->children[i]->unfoldFromParent();
  set.activateAllAvailable();
  bone->buildEvaluationOrder();
}

void KpBone::saveBaseConfiguration() {
  for (KpBone* b = next; b; b = b->next) {
    b->savedParent = b->parent;
    b->base = b->local;
    for (KtMarkerRecord* m = b->markers; m; m = m->nextInBone) {
      m->initialLocal = m->localCoordinates;
      m->savedBone = m->bone;
    }
  }
}

void KpBone::markActiveBones() {
  for (KpBone* b = next; b; b = b->next) b->active = 0;
  KpBone* head = this;
  // Walking from the tail back, each bone's subtree total is complete before it is added to its
  // parent: head, A, B with one marker taking part on B gives B 1 and A 1. The head is added to,
  // never reset.
  for (KpBone* b = lastInOrder(); b && b != head; b = b->prev) {
    if (hasMarkerTakingPart(*b)) ++b->active;
    (b->parent ? b->parent : head)->active += b->active;
  }
}

void KpBone::collectVariables(KpBone* bone, KtActiveSet& set) {
  set.clear();
  if (!bone) return;
  for (KpBone* b = bone->next; b; b = b->next)
    if (b->active) set.addRecord(b);
}

void KpBone::buildVariableDependents(KpBone* bone, KtActiveSet& set) {
  set.freeLists();
  // moving holds the variables of the bone and all its ancestors; order entries are 0-based, hence
  // the + 1.
  if (!bone || set.n <= 0) return;
  KtActiveSet moving(set.n);
  for (KpBone* b = bone->next; b; b = b->next) {
    moving.setFromList(b);
    for (int32_t k = 0; k < moving.activeCount; ++k) {
      int32_t v = moving.order[k] + 1;
      if (set.isActive(v)) set.addDependent(v, b);
    }
  }
}

void KpBone::selectFitMarkers() {
  KtMarkerRecord** link = &fitMarkers;
  for (KtMarkerRecord* m = markers; m; m = m->nextInBone) {
    if (!m->takingPart) continue;
    *link = m;
    link = &m->nextTakingPart;
  }
  *link = nullptr;
}

void KpBone::foldConstantBones(KpBone* bone, KtActiveSet& set) {
  if (!bone) return;
  // Active counts come first because foldIntoParent reads them; the order is rebuilt after
  // folding, so folded bones leave the list before dependents are listed.
  bone->markActiveBones();
  collectVariables(bone, set);
  for (KpBone* b = bone->next; b; b = b->next) b->foldIntoParent();
  bone->buildEvaluationOrder();
  buildVariableDependents(bone, set);
}

namespace {

// Every marker after the root takes part, with its pair and its dependents;
// then every fitMarkers chain is rebuilt.
void selectAllMarkers(KpBone* root) {
  for (KpBone* b = root->next; b; b = b->next) {
    for (KtMarkerRecord* m = b->markers; m; m = m->nextInBone) {
      m->takingPart = 1;
      // A pair is flagged even when it sits on an earlier bone, so every chain is rebuilt
      // afterwards in a separate pass.
      if (m->pair) m->pair->takingPart = 1;
      KtMarkerRecordListMarkChanged(m->dependents);
    }
  }
  for (KpBone* b = root->next; b; b = b->next) b->selectFitMarkers();
}

}  // namespace

void KpBone::prepareChain(KpBone* root, KtActiveSet& set) {
  if (!root) return;
  // Saved before folding rewrites local poses; the active counts inside folding use the takingPart
  // flags as they stood before this call.
  root->saveBaseConfiguration();
  foldConstantBones(root, set);
  selectAllMarkers(root);
}

void KpBone::prepareChainNoFold(KpBone* root) {
  if (!root) return;
  root->saveBaseConfiguration();
  selectAllMarkers(root);
}
