/*
 * Sets up the minimiser and its bookkeeping. Construction picks the root bone and the active set,
 * and setup sizes four work vectors and an n×n matrix to the set's count. A singly linked
 * candidate list, newest first, has each record own copies of its start and solution vectors. The
 * bound operations edit a value vector in place, only for indices held by both the vector and the
 * set.
 */
#include "fitting/KhpMinimizer.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "base/KtMessageStack.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"
#include "fitting/KtMarkerRecord.h"

// Every work vector starts with count 1 until setup resizes it to the set's count.
KhpMinimizer::KhpMinimizer() : base(1), gradient(1), previousGradient(1), direction(1) {}

// Stores the bone that the given bone reports as first in order; selectMarkers later walks the
// bones after it.
KhpMinimizer::KhpMinimizer(KpBone* bone, KtActiveSet* set) : KhpMinimizer() {
  root = bone ? bone->firstInOrder() : nullptr;
  variables = set;
  initialStep = 0.03;
  minStep = 0;
  gradientTolerance = 0.2;
  lineTolerance = 0.00005;
  iterationLimit = 100;
  totalIterationLimit = 0;
  boundWeight = 0;
  // The result of setup is dropped here; on failure inverseHessian stays null and an error is on
  // the message stack.
  setup();
}

KhpMinimizer::~KhpMinimizer() { freeMatrix(); }

bool KhpMinimizer::setup() {
  // freeMatrix deletes gradient.count rows, so it must run before the resizes below change that
  // count.
  freeMatrix();
  // A null set or a negative count gives n = 0, which leaves no matrix.
  uint32_t n = variables && variables->n > 0 ? uint32_t(variables->n) : 0;
  gradient.resize(n);
  previousGradient.resize(n);
  direction.resize(n);
  base.resize(n);
  if (n == 0) return true;
  // Row pointers are zero-initialised, so after a partial failure freeMatrix deletes only the rows
  // that were allocated.
  inverseHessian = new (std::nothrow) double*[n]();
  bool ok = inverseHessian != nullptr;
  for (uint32_t i = 0; ok && i < n; ++i) ok = (inverseHessian[i] = new (std::nothrow) double[n]()) != nullptr;
  if (!ok) {
    freeMatrix();
    KtGlobalMessages().pushError("Unable to allocate the minimiser's matrix for %u variables.", n);
  }
  return ok;
}

void KhpMinimizer::freeMatrix() {
  if (!inverseHessian) return;
  for (uint32_t i = 0; i < gradient.count; ++i) delete[] inverseHessian[i];
  delete[] inverseHessian;
  inverseHessian = nullptr;
}

void KhpMinimizer::printStatistics() {
  std::fprintf(stderr, "1D searches:              %u\n", searchCount);
  std::fprintf(stderr, "mean square error calls:  %u\n", valueCount);
  std::fprintf(stderr, "concave up occurances:    %u\n", concaveUpCount);
  std::fprintf(stderr, "concave up mse calls:     %u\n", concaveUpValueCount);
  std::fprintf(stderr, "concave down occurances:  %u\n", concaveDownCount);
  std::fprintf(stderr, "concave down mse calls:   %u\n", concaveDownValueCount);
  std::fflush(stderr);
  // The counters are cleared after printing, so each report covers only the calls since the
  // previous one.
  searchCount = valueCount = 0;
  concaveUpCount = concaveUpValueCount = 0;
  concaveDownCount = concaveDownValueCount = 0;
}

// Each non-null record and its pair are marked as taking part and its dependents are marked
// changed; each bone after root then selects its own markers.
void KhpMinimizer::selectMarkers(uint32_t count, KtMarkerRecord* const* records) {
  for (uint32_t i = 0; records && i < count; ++i) {
    KtMarkerRecord* r = records[i];
    if (!r) continue;
    r->takingPart = 1;
    if (r->pair) r->pair->takingPart = 1;
    KtMarkerRecordListMarkChanged(r->dependents);
  }
  if (!root) return;
  for (KpBone* b = root->next; b; b = b->next) b->selectFitMarkers();
}

// When the counts match, the existing storage is reused element by element; otherwise the whole
// vector is assigned.
void KhpMinimizer::copyValues(KtVectorN& dst, const KtVectorN& src) {
  if (dst.count != src.count) {
    dst = src;
    return;
  }
  for (uint32_t i = 0; i < src.count; ++i) dst[i] = src[i];
}

// --- Candidates ---------------------------------------------------------------

KhpCandidate::KhpCandidate(const KtVectorN& x, const char* text, KhpCandidate* older)
    : label(text ? text : ""), start(new KtVectorN(x)), solution(new KtVectorN(x.count)), next(older) {}

KhpCandidate::~KhpCandidate() {
  delete start;
  delete solution;
}

// The new record becomes the head and the old list becomes its next, so callers must keep the
// returned pointer.
KhpCandidate* KhpMinimizer::addCandidate(KhpCandidate* list, const KtVectorN& x, const char* label) {
  return new KhpCandidate(x, label, list);
}

// The index is 0-based from the head, and the result is null when k runs past the end.
KhpCandidate* KhpCandidateAt(KhpCandidate* list, uint32_t k) {
  for (; list && k > 0; --k) list = list->next;
  return list;
}

// An empty list gives HUGE_VAL and leaves x unchanged. With the strict comparison, a tie keeps the
// record nearer the head.
double KhpBestCandidate(const KhpCandidate* list, KtVectorN& x) {
  if (!list) return HUGE_VAL;
  const KhpCandidate* best = list;
  for (const KhpCandidate* c = list->next; c; c = c->next)
    if (c->error < best->error) best = c;
  x = *best->solution;
  return best->error;
}

void KhpSetCandidateResult(KhpCandidate* record, const KtVectorN& x, double error) {
  *record->solution = x;
  record->error = error;
}

// Frees every record from list to the end of its chain.
void KhpFreeCandidates(KhpCandidate* list) {
  while (list) {
    KhpCandidate* older = list->next;
    delete list;
    list = older;
  }
}

// --- Bound operations ---------------------------------------------------------

namespace {

// The number of variables that both x and set hold.
int32_t sharedCount(const KtVectorN& x, const KtActiveSet& set) {
  // For example, set.n 5 and x.count 3 give 3, and set.n −1 gives 0.
  return set.n < 0 ? 0 : int32_t(uint32_t(set.n) < x.count ? uint32_t(set.n) : x.count);
}

double midpoint(const KtActiveSet& set, int32_t i) { return (set.lowerBound[i] + set.upperBound[i]) * 0.5; }

}  // namespace

// Only active variables are clamped, and only against a bound whose state is negative. With both
// bounds, the lower bound is checked first.
void KhpClampToBounds(KtVectorN& x, const KtActiveSet& set) {
  for (int32_t i = 0, n = sharedCount(x, set); i < n; ++i) {
    if (!set.active[i]) continue;
    double& v = x[uint32_t(i)];
    switch (set.boundKind[i]) {
      case KtActiveSet::kUpperOnly:
        if (set.upperState[i] < 0 && v > set.upperBound[i]) v = set.upperBound[i];
        break;
      case KtActiveSet::kBothBounds:
        if (set.lowerState[i] < 0 && v < set.lowerBound[i])
          v = set.lowerBound[i];
        else if (set.upperState[i] < 0 && v > set.upperBound[i])
          v = set.upperBound[i];
        break;
      case KtActiveSet::kLowerOnly:
        if (set.lowerState[i] < 0 && v < set.lowerBound[i]) v = set.lowerBound[i];
        break;
      default:
        break;
    }
  }
}

// With both bounds the value always moves to the midpoint, even when it is already inside; for
// example, bounds 2 and 6 give 4. One-sided bounds move the value 1.0 inside only when it lies
// outside.
void KhpMoveInsideBounds(KtVectorN& x, const KtActiveSet& set) {
  for (int32_t i = 0, n = sharedCount(x, set); i < n; ++i) {
    if (!set.active[i]) continue;
    double& v = x[uint32_t(i)];
    switch (set.boundKind[i]) {
      case KtActiveSet::kUpperOnly:
        if (v > set.upperBound[i]) v = set.upperBound[i] - 1.0;
        break;
      case KtActiveSet::kBothBounds:
        v = midpoint(set, i);
        break;
      case KtActiveSet::kLowerOnly:
        if (v < set.lowerBound[i]) v = set.lowerBound[i] + 1.0;
        break;
      default:
        break;
    }
  }
}

void KhpZeroActiveVariables(KtVectorN& x, const KtActiveSet& set) {
  for (int32_t i = 0, n = sharedCount(x, set); i < n; ++i)
    if (set.active[i]) x[uint32_t(i)] = 0;
}

// This touches inactive variables too. For example, with bounds 0 and 10, margin 1 and v = 9.5,
// mode 2 gives 1, mode 1 gives 5 and mode 0 gives 0.
void KhpPerturbNearBounds(KtVectorN& x, const KtActiveSet& set, int32_t mode, double margin) {
  if (mode < 0 || mode > 2) return;
  for (int32_t i = 0, n = sharedCount(x, set); i < n; ++i) {
    double& v = x[uint32_t(i)];
    double lower = set.lowerBound[i], upper = set.upperBound[i];
    switch (set.boundKind[i]) {
      case KtActiveSet::kUpperOnly:
        if (v > upper - margin) v = mode == 0 ? 0 : mode == 1 ? upper - 1.0 : upper - 2.0;
        break;
      case KtActiveSet::kBothBounds:
        if (v > upper - margin)
          v = mode == 0 ? 0 : mode == 1 ? midpoint(set, i) : lower + margin;
        else if (v < lower + margin)
          v = mode == 0 ? 0 : mode == 1 ? midpoint(set, i) : upper - margin;
        break;
      case KtActiveSet::kLowerOnly:
        if (v < lower + margin) v = mode == 0 ? 0 : mode == 1 ? lower + 1.0 : lower + 2.0;
        break;
      default:
        break;
    }
  }
}

void KhpPerturbGroup(KtVectorN& x, const KtActiveSet& set, const KtActiveSet& group, int32_t mode,
                     double fraction) {
  // A mode outside 0 to 2 leaves x unchanged.
  if (mode < 0 || mode > 2) return;
  int32_t n = sharedCount(x, set);
  // Indices come from the group's active order, and any outside the shared count are skipped.
  for (int32_t k = 0; k < group.activeCount; ++k) {
    int32_t i = group.order[k];
    if (i < 0 || i >= n) continue;
    double& v = x[uint32_t(i)];
    double lower = set.lowerBound[i], upper = set.upperBound[i];
    switch (set.boundKind[i]) {
      case KtActiveSet::kUpperOnly:
        v = mode == 0 ? 0 : mode == 1 ? upper - 1.0 : upper - 2.0;
        break;
      case KtActiveSet::kBothBounds:
        if (mode == 0)
          v = 0;
        else if (mode == 1)
          v = midpoint(set, i);
        else if (std::fabs(v - lower) > std::fabs(v - upper))
          v = lower + fraction * (upper - lower) * 0.5;
        else
          v = upper - fraction * (upper - lower) * 0.5;
        break;
      case KtActiveSet::kLowerOnly:
        v = mode == 0 ? 0 : mode == 1 ? lower + 1.0 : lower + 2.0;
        break;
      default:
        break;
    }
  }
}
