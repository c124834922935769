/*
 * Manages a tree of motion groups in which each KaMotionGroupRef owns one heap group, and each
 * group owns an optional motion and an array of refs. Copies are deep: copying a ref builds a new
 * group, and copying a group builds new motions and new child refs, recursing down the subtree.
 * Every assignment builds its copy before freeing anything, so a source inside the target's own
 * subtree is still read whole.
 */
#include "motion/KaMotionGroup.h"

#include <utility>

// ---- KaMotionGroupRef ----

KaMotionGroupRef::KaMotionGroupRef() : group_(new KaMotionGroup) {}

KaMotionGroupRef::KaMotionGroupRef(const KaMotionGroup& group) : group_(new KaMotionGroup(group)) {}

KaMotionGroupRef::KaMotionGroupRef(const KaMotionGroupRef& other) : group_(new KaMotionGroup(*other.group_)) {}

// Only the array moves references; the moved-from one is destroyed next.
KaMotionGroupRef::KaMotionGroupRef(KaMotionGroupRef&& other) noexcept : group_(other.group_) {
  // other keeps no group, so its destructor deletes nothing.
  other.group_ = nullptr;
}

KaMotionGroupRef::~KaMotionGroupRef() { delete group_; }

KaMotionGroupRef& KaMotionGroupRef::operator=(const KaMotionGroupRef& other) {
  if (group_ != other.group_) *group_ = *other.group_;
  return *this;
}

KaMotionGroupRef& KaMotionGroupRef::operator=(KaMotionGroupRef&& other) noexcept {
  // The swap hands this ref's old group to other, and other's destructor frees it.
  std::swap(group_, other.group_);
  return *this;
}

KaMotionGroupRef& KaMotionGroupRef::operator=(const KaMotionGroup& group) {
  if (&group != group_) {
    // Copy first: the given group may live inside the current one.
    KaMotionGroup* copy = new KaMotionGroup(group);
    delete group_;
    group_ = copy;
  }
  return *this;
}

// ---- KaMotionGroup ----

KaMotionGroup::KaMotionGroup(const KaMotionGroup& other) { *this = other; }

KaMotionGroup& KaMotionGroup::operator=(const KaMotionGroup& other) {
  if (this == &other) return *this;
  // A copy first, so that assigning a group from inside its own subtree works.
  KaMotionGroup copy;
  if (other.motion_) copy.motion_ = new KaMotion(*other.motion_);
  copy.children_.resize(other.children_.count());
  // Each ref that resize adds owns an empty group; assigning a KaMotionGroup replaces that group
  // with a deep copy of the child.
  for (int i = 0; i < other.children_.count(); ++i) copy.children_[i] = other.child(i);
  clear();
  std::swap(motion_, copy.motion_);
  std::swap(children_, copy.children_);
  return *this;
}

KaMotionGroup::~KaMotionGroup() { clear(); }

void KaMotionGroup::setMotion(const KaMotion& motion) {
  if (&motion == motion_) return;
  KaMotion* copy = new KaMotion(motion);
  delete motion_;
  motion_ = copy;
}

void KaMotionGroup::deleteMotion() {
  delete motion_;
  motion_ = nullptr;
}

void KaMotionGroup::clear() {
  deleteMotion();
  children_.clear();
}
