/*
 * Keeps (animation, body) pairs as a map from each animation to its own set of bodies, and
 * provides helpers that collect animations into plain sets or lists. Pair counts are summed over
 * the body sets, and animations are visited as map keys in ascending pointer order.
 */
#include "animation/KagAnimBodySet.h"

// operator[] creates an empty body set for a new animation before the insert; insert reports false
// for a body the animation already holds.
bool KagAnimBodySet::add(KagAnim* anim, KagBody* body) { return pairs_[anim].insert(body).second; }

bool KagAnimBodySet::contains(KagAnim* anim, KagBody* body) const {
  auto it = pairs_.find(anim);
  return it != pairs_.end() && it->second.count(body) != 0;
}

// Sums the body-set sizes and narrows the total to int.
int KagAnimBodySet::count() const {
  size_t n = 0;
  for (const auto& entry : pairs_) n += entry.second.size();
  return int(n);
}

bool KagAnimBodySet::hasPairs() const {
  for (const auto& entry : pairs_)
    if (!entry.second.empty()) return true;
  return false;
}

// A pair that repeats in the array is stored once.
void KagAnimBodySet::assign(const KtArray<KagAnimBody_t>& pairs) {
  pairs_.clear();
  for (const KagAnimBody_t& pair : pairs) add(pair.anim, pair.body);
}

// The const_cast only matches the set's non-const key type for the lookup; nothing is changed.
bool KagAnimSetContains(const KagAnimSet& set, const KagAnim* anim) {
  return set.count(const_cast<KagAnim*>(anim)) != 0;
}

void KagAnimSetAddFromPairs(KagAnimSet& set, const KtArray<KagAnimBody_t>& pairs) {
  for (const KagAnimBody_t& pair : pairs) set.insert(pair.anim);
}

void KagAnimSetUnion(const KagAnimSet& source, KagAnimSet& target) { target.insert(source.begin(), source.end()); }

// Each animation is inserted once, whatever the number of its bodies.
void KagAnimSetUnion(const KagAnimBodySet& source, KagAnimSet& target) {
  for (const auto& entry : source.pairs()) target.insert(entry.first);
}

void KagAnimSetToList(const KagAnimSet& source, KtList<KagAnim*>& list) {
  for (KagAnim* anim : source) list.append(anim);
}

void KagAnimSetToList(const KagAnimBodySet& source, KtList<KagAnim*>& list) {
  for (const auto& entry : source.pairs()) list.append(entry.first);
}
