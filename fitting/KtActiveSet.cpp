/*
 * Holds n numbered variables, 1 to n at index v − 1, each with an availability flag, an active
 * flag, a value, optional bounds, a name and a list of dependent bones. The active variables are
 * indexed in ascending order in order[0..activeCount), and position holds each one's 1-based
 * place, or 0 when inactive. activate and deactivate keep that index up to date step by step,
 * while the bulk operations set flags and then call rebuildIndex. addRecord and setFromList turn a
 * bone's records into active variables, and KpBone's chain preparation fills the dependents lists.
 * Assignment copies every array and every list.
 */
#include "fitting/KtActiveSet.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "analysis_kit/KtDofAxis.h"
#include "base/KtDoubleLinkedList.h"
#include "fitting/KpBone.h"

KtActiveSet::KtActiveSet(int32_t count) { reset(count); }

KtActiveSet::KtActiveSet(const KtActiveSet& other) { *this = other; }

// Arrays built with () start at zero; the rest are filled by reset or by assignment.
void KtActiveSet::allocate(int32_t count) {
  n = count;
  dependents = new KtActiveSetNode*[count]();
  boundKind = new int32_t[count]();
  lowerBound = new double[count]();
  lowerState = new double[count];
  upperBound = new double[count]();
  upperState = new double[count];
  name = new KtStr[count];
  active = new int32_t[count]();
  available = new int32_t[count];
  value = new double[count];
  position = new int32_t[count]();
  order = new int32_t[count]();
}

// A count of 0 or less leaves the set empty. Otherwise every variable is available and inactive,
// with value 1 and state −1.
void KtActiveSet::reset(int32_t count) {
  release();
  if (count <= 0) return;
  allocate(count);
  std::fill(lowerState, lowerState + count, -1.0);
  std::fill(upperState, upperState + count, -1.0);
  std::fill(available, available + count, 1);
  std::fill(value, value + count, 1.0);
}

// The lists are freed first, while n still bounds the dependents array.
void KtActiveSet::release() {
  freeLists();
  delete[] dependents;
  delete[] boundKind;
  delete[] lowerBound;
  delete[] lowerState;
  delete[] upperBound;
  delete[] upperState;
  delete[] name;
  delete[] active;
  delete[] available;
  delete[] value;
  delete[] position;
  delete[] order;
  dependents = nullptr;
  boundKind = nullptr;
  lowerBound = lowerState = upperBound = upperState = value = nullptr;
  name = nullptr;
  active = available = position = order = nullptr;
  activeCount = 0;
  n = 0;
}

// Bounds are copied by kind: upper ones for any kind of 1 or above, lower ones only for both or
// lower-only. Each dependents list is copied by pushing at the front, so it comes out reversed.
KtActiveSet& KtActiveSet::operator=(const KtActiveSet& other) {
  if (this == &other) return *this;
  release();
  if (other.n <= 0) return *this;
  allocate(other.n);
  activeCount = other.activeCount;
  for (int32_t i = 0; i < n; ++i) {
    value[i] = other.value[i];
    active[i] = other.active[i];
    available[i] = other.available[i];
    position[i] = other.position[i];
    order[i] = other.order[i];
    int32_t kind = boundKind[i] = other.boundKind[i];
    upperState[i] = lowerState[i] = -1.0;
    if (kind >= 1) {
      upperBound[i] = other.upperBound[i];
      upperState[i] = other.upperState[i];
    }
    if (kind == kBothBounds || kind == kLowerOnly) {
      lowerBound[i] = other.lowerBound[i];
      lowerState[i] = other.lowerState[i];
    }
    name[i] = other.name[i];
    for (const KtActiveSetNode* node = other.dependents[i]; node; node = node->next)
      dependents[i] = new KtActiveSetNode{node->bone, dependents[i]};
  }
  return *this;
}

// An out-of-range, already active or unavailable variable is left as it is. The new entry goes
// right after the nearest active variable below it, and later entries shift up. With indices 0 and
// 4 active, activating variable 3 (index 2) finds index 0 at place 1. That gives order [0,2,4] and
// moves position[4] from 2 to 3.
void KtActiveSet::activate(int32_t v) {
  if (!inRange(v)) return;
  int32_t i = v - 1;
  if (active[i] || !available[i]) return;
  active[i] = 1;
  int32_t j = i - 1;
  while (j >= 0 && !active[j]) --j;
  int32_t place = j >= 0 ? position[j] : 0;
  int32_t last = activeCount > 0 ? order[activeCount - 1] : -1;
  std::memmove(order + place + 1, order + place, size_t(activeCount - place) * sizeof(int32_t));
  order[place] = i;
  position[i] = place + 1;
  for (int32_t k = i + 1; k <= last; ++k)
    if (active[k]) ++position[k];
  ++activeCount;
}

// The value is stored for any in-range variable, even one that stayed inactive.
void KtActiveSet::activate(int32_t v, double x) {
  activate(v);
  if (inRange(v)) value[v - 1] = x;
}

void KtActiveSet::deactivate(int32_t v) {
  if (!inRange(v)) return;
  int32_t i = v - 1;
  if (!active[i]) return;
  --activeCount;
  // After the decrement, order[activeCount] is the largest active index, which bounds the
  // renumbering: deactivating index 2 of [0,2,4] gives [0,4], with the freed slot zeroed and
  // position[4] back to 2.
  int32_t last = order[activeCount];
  int32_t place = position[i] - 1;
  std::memmove(order + place, order + place + 1, size_t(activeCount - place) * sizeof(int32_t));
  order[activeCount] = 0;
  active[i] = 0;
  position[i] = 0;
  for (int32_t k = i + 1; k <= last; ++k)
    if (active[k]) --position[k];
}

void KtActiveSet::rebuildIndex() {
  activeCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (active[i]) {
      order[activeCount++] = i;
      position[i] = activeCount;
    } else {
      position[i] = 0;
    }
  }
}

void KtActiveSet::clear() {
  if (n > 0) std::fill(active, active + n, 0);
  rebuildIndex();
}

void KtActiveSet::activateAllAvailable() {
  for (int32_t i = 0; i < n; ++i)
    if (available[i]) active[i] = 1;
  rebuildIndex();
}

// Only the common prefix of the two sizes is read; unavailable variables stay off.
void KtActiveSet::addFrom(const KtActiveSet& other) {
  for (int32_t i = 0, m = std::min(n, other.n); i < m; ++i)
    if (other.active[i] && available[i]) active[i] = 1;
  rebuildIndex();
}

void KtActiveSet::intersect(const KtActiveSet& other) {
  for (int32_t i = 0; i < n; ++i)
    if (!other.isActive(i + 1)) active[i] = 0;
  rebuildIndex();
}

// Unavailable inactive variables stay inactive.
void KtActiveSet::invert() {
  for (int32_t i = 0; i < n; ++i) {
    if (active[i])
      active[i] = 0;
    else if (available[i])
      active[i] = 1;
  }
  rebuildIndex();
}

void KtActiveSet::addRecord(const KpBone* bone) {
  if (bone->bodyType & 1) activate(bone->twistVariable);
  if (bone->bodyType & 2) activate(bone->stretchVariable);
  for (const KtDofAxis* axis = bone->dofs; axis; axis = axis->next) {
    if (axis->var >= 1) {
      activate(axis->var);
    } else if (axis->var <= -2 && axis->termIds) {
      for (int64_t t = 0, terms = axis->termCount(); t < terms; ++t)
        if (axis->termIds[t] <= uint32_t(n)) activate(int32_t(axis->termIds[t]));
    }
  }
}

void KtActiveSet::setFromList(const KpBone* bone) {
  clear();
  // forEachInChain stops on a loop of parent links; answering true keeps the walk going.
  KpBone::forEachInChain(bone, [this](const KpBone* b) {
    addRecord(b);
    return true;
  });
  rebuildIndex();
}

void KtActiveSet::setName(int32_t v, const char* text) {
  if (inRange(v)) name[v - 1] = KtStr(text);
}

// Pushes at the front without checking for duplicates, so lists read newest first.
void KtActiveSet::addDependent(int32_t v, KpBone* bone) {
  if (inRange(v)) dependents[v - 1] = new KtActiveSetNode{bone, dependents[v - 1]};
}

KtActiveSetNode* KtActiveSet::removeDependent(int32_t v, const KpBone* bone) {
  if (!inRange(v)) return nullptr;
  // Only the first match is removed; answers the new head, which is null when the list empties.
  for (KtActiveSetNode** link = &dependents[v - 1]; *link; link = &(*link)->next) {
    if ((*link)->bone == bone) {
      KtActiveSetNode* node = *link;
      *link = node->next;
      delete node;
      break;
    }
  }
  return dependents[v - 1];
}

void KtActiveSet::freeLists() {
  for (int32_t i = 0; i < n; ++i) {
    while (KtActiveSetNode* node = dependents[i]) {
      dependents[i] = node->next;
      delete node;
    }
  }
}

// The caller owns the list and each int; the values are 1-based, in ascending order.
KtDoubleLinkedList* KtActiveSet::activeList() const {
  KtDoubleLinkedList* list = new KtDoubleLinkedList;
  for (int32_t k = 0; k < activeCount; ++k) list->append(new int(order[k] + 1));
  return list;
}

int KtActiveSet::printVariable(std::ostream& out, int32_t v) const {
  if (!inRange(v)) return -1;
  int32_t i = v - 1;
  out << v << "  " << value[i] << "  " << active[i] << "  " << position[i] << "  " << boundKind[i];
  if (boundKind[i] == kBothBounds || boundKind[i] == kLowerOnly) out << "  " << lowerBound[i];
  if (boundKind[i] > 0) out << "  " << upperBound[i];
  if (!name[i].isNull()) out << "  " << name[i];
  return 0;
}

void KtActiveSet::print(std::ostream& out) const {
  out << n << "  " << activeCount << std::endl;
  for (int32_t v = 1; v <= n; ++v) {
    if (v > 1) out << std::endl;
    printVariable(out, v);
  }
}
