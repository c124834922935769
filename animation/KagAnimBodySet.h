#pragma once
// Sets of (animation, body) pairs and of animations, ordered by pointer
// value, in which the tree operations gather what they work on. A body is
// held at most once per animation. Nothing here is owned.

#include <cstdint>
#include <map>
#include <set>

#include "animation/KagAnim.h"
#include "base/KtArray.h"
#include "base/KtList.h"

class KagBody;

// Which bodies a filtered collection takes.
struct KagBodyFilter {
  // Do not look below a rejected body.
  uint8_t stopBelowRejected = 0;
  // The body's map has an unlocked translation or rotation.
  uint8_t movable = 0;
  // Unlocked translations along X, Y and Z.
  uint8_t translates = 0;
  // Unlocked rotations about X, Y and Z.
  uint8_t rotates = 0;
  // Hidden bodies are rejected.
  uint8_t rejectHidden = 0;
};

class KagAnimBodySet {
public:
  using Bodies = std::set<KagBody*>;
  using Map = std::map<KagAnim*, Bodies>;

  // True when the pair was new.
  bool add(KagAnim* anim, KagBody* body);
  bool contains(KagAnim* anim, KagBody* body) const;
  // The number of pairs.
  int count() const;
  bool hasPairs() const;
  // Empties the set, then adds every pair of the array in order.
  void assign(const KtArray<KagAnimBody_t>& pairs);
  void clear() { pairs_.clear(); }
  const Map& pairs() const { return pairs_; }

private:
  Map pairs_;
};

using KagAnimSet = std::set<KagAnim*>;

bool KagAnimSetContains(const KagAnimSet& set, const KagAnim* anim);
// Inserts the animation of every pair.
void KagAnimSetAddFromPairs(KagAnimSet& set, const KtArray<KagAnimBody_t>& pairs);
// Inserts every animation of the source (the keys of a pair set).
void KagAnimSetUnion(const KagAnimSet& source, KagAnimSet& target);
void KagAnimSetUnion(const KagAnimBodySet& source, KagAnimSet& target);
// Appends every animation of the source in ascending pointer order.
void KagAnimSetToList(const KagAnimSet& source, KtList<KagAnim*>& list);
void KagAnimSetToList(const KagAnimBodySet& source, KtList<KagAnim*>& list);
