#pragma once
// KtActiveSet describes, for the n system variables of a skeleton, which ones
// are available and which are active (free to change in a fit). It keeps the
// active ones in ascending order with a position map, and per variable the
// bounds, a start value, an optional name and a list of the bones whose
// observed markers depend on the variable.
// Variable numbers are 1-based in every interface; the arrays are indexed by
// number − 1. Invariant: order[0 .. activeCount − 1] holds exactly the active
// indices, ascending, and position[order[k]] = k + 1 (0 for inactive ones).
// The set owns every array, name and dependents node. Numbers outside 1 .. n
// change nothing. Nothing here reports failure.

#include <cstdint>
#include <iosfwd>

#include "base/KtStr.h"

class KpBone;
class KtDoubleLinkedList;

// One entry of a variable's dependents list.
struct KtActiveSetNode {
  KpBone* bone;
  KtActiveSetNode* next;
};

class KtActiveSet {
public:
  // Bound kinds.
  static constexpr int32_t kNoBound = 0;
  static constexpr int32_t kLowerOnly = -1;
  static constexpr int32_t kUpperOnly = 1;
  static constexpr int32_t kBothBounds = 2;

  // No variables, no arrays.
  KtActiveSet() = default;
  // n variables: none active, all available, no bounds (states −1.0), value
  // 1.0, no names, empty dependents lists. n <= 0 allocates nothing.
  explicit KtActiveSet(int32_t n);
  KtActiveSet(const KtActiveSet& other);
  // Releases, then copies everything; each dependents list is copied node by
  // node onto the head, so the copy holds the same bones in reverse order.
  // Assigning a set to itself leaves it unchanged.
  KtActiveSet& operator=(const KtActiveSet& other);
  ~KtActiveSet() { release(); }

  // Releases, then n variables as the construction makes them.
  void reset(int32_t n);
  // Frees every array, name and node: no variables afterwards.
  void release();

  // Activates an available inactive variable and inserts it into the order;
  // anything else changes nothing.
  void activate(int32_t v);
  // activate(v), then value[v − 1] = x whether or not v was activated.
  void activate(int32_t v, double x);
  void deactivate(int32_t v);
  bool isActive(int32_t v) const { return v >= 1 && v <= n && active[v - 1]; }

  // Recomputes activeCount, order and position from the active flags.
  void rebuildIndex();
  // Every variable inactive.
  void clear();
  // Every available variable active (active unavailable ones stay active).
  void activateAllAvailable();
  // Every variable active in other and available here becomes active.
  void addFrom(const KtActiveSet& other);
  // A variable stays active only when other has it active too.
  void intersect(const KtActiveSet& other);
  // Active variables become inactive, inactive available ones active.
  void invert();

  // Activates the variables that move the bone itself: its twist variable when
  // bit 0 of its body type is set, its stretch variable for bit 1, then for
  // each of its axes in chain order var (var >= 1) or the term variables (var <= −2).
  void addRecord(const KpBone* bone);
  // clear, then addRecord for the bone and every kinematic ancestor: the
  // variables that move the bone. A null bone leaves the set empty.
  void setFromList(const KpBone* bone);

  // Stores a copy of text as the name of v, replacing the one there.
  void setName(int32_t v, const char* text);

  // Pushes a node naming bone on the head of v's dependents list.
  void addDependent(int32_t v, KpBone* bone);
  // Unlinks and frees the node of v's list naming bone and returns the new head
  // (null when the list became empty); a bone not in the list changes nothing.
  KtActiveSetNode* removeDependent(int32_t v, const KpBone* bone);
  // Frees every dependents node; every list becomes empty.
  void freeLists();

  // A new list of new ints: the numbers of the active variables, ascending.
  // The caller owns the list and the ints.
  KtDoubleLinkedList* activeList() const;

  // v, value, active, position, bound kind, then the lower bound (kinds 2 and
  // −1), the upper bound (kinds above 0) and the name when present, separated
  // by two spaces, no end of line. −1 and nothing written for v outside 1 .. n.
  int printVariable(std::ostream& out, int32_t v) const;
  // n, two spaces, activeCount, end of line, then one printVariable line per
  // variable with no end of line after the last.
  void print(std::ostream& out) const;

  int32_t activeCount = 0;
  int32_t n = 0;
  KtActiveSetNode** dependents = nullptr;
  int32_t* boundKind = nullptr;
  double* lowerBound = nullptr;
  // The minimiser enforces the lower bound while this is negative.
  double* lowerState = nullptr;
  double* upperBound = nullptr;
  double* upperState = nullptr;
  KtStr* name = nullptr;
  int32_t* active = nullptr;
  int32_t* available = nullptr;
  double* value = nullptr;
  // 1-based place in order; 0 when inactive.
  int32_t* position = nullptr;
  // 0-based indices of the active variables, ascending.
  int32_t* order = nullptr;

private:
  void allocate(int32_t count);
  bool inRange(int32_t v) const { return v >= 1 && v <= n; }
};
