#pragma once
// KaMotionGroup is a node of a tree that organises motions: it may own one motion
// and owns its child groups, in order. Copying a group copies the whole subtree
// with deep copies of its motions; destroying a group destroys the subtree.
// Motions and groups are never shared between groups.

#include "base/KtArray.h"
#include "motion/KaMotion.h"

class KaMotionGroup;

// An owning reference to a group, the element of a children array. A reference
// is never null: the default one owns a new empty group, and copying one builds
// a deep copy of the referenced group.
class KaMotionGroupRef {
public:
  KaMotionGroupRef();
  explicit KaMotionGroupRef(const KaMotionGroup& group);
  KaMotionGroupRef(const KaMotionGroupRef& other);
  KaMotionGroupRef(KaMotionGroupRef&& other) noexcept;
  ~KaMotionGroupRef();

  // Assigns the other's group to this one's (nothing when they are the same).
  KaMotionGroupRef& operator=(const KaMotionGroupRef& other);
  KaMotionGroupRef& operator=(KaMotionGroupRef&& other) noexcept;
  // Replaces the group by a new copy of the given one.
  KaMotionGroupRef& operator=(const KaMotionGroup& group);

  KaMotionGroup& group() const { return *group_; }
  KaMotionGroup* operator->() const { return group_; }
  KaMotionGroup& operator*() const { return *group_; }

private:
  KaMotionGroup* group_;
};

class KaMotionGroup {
public:
  KaMotionGroup() = default;
  KaMotionGroup(const KaMotionGroup& other);
  // Clears, then copies the other's motion and children deeply.
  KaMotionGroup& operator=(const KaMotionGroup& other);
  ~KaMotionGroup();

  // Null when the group has no motion.
  KaMotion* motion() const { return motion_; }
  // Owns a new copy of the motion in place of the current one.
  void setMotion(const KaMotion& motion);
  void deleteMotion();
  // Deletes the motion and every child group.
  void clear();

  // The children; resizing destroys the surplus groups or adds empty ones.
  KtDArray<KaMotionGroupRef>& children() { return children_; }
  const KtDArray<KaMotionGroupRef>& children() const { return children_; }
  int childCount() const { return children_.count(); }
  KaMotionGroup& child(int i) const { return children_[i].group(); }

private:
  KaMotion* motion_ = nullptr;
  KtDArray<KaMotionGroupRef> children_;
};
