#pragma once
// KhpMinimizer is the state of the bounded minimiser that fits the variable
// values of one body's bone chain to its markers: the chain and its variable
// set (neither owned), the fit settings, four work vectors and the inverse
// Hessian approximation sized to the set's variable count, and the search
// counters that printStatistics writes to standard error and resets.
// The minimiser owns its vectors and matrix; it is not copied.
// KhpCandidate records the start points that a restart driver tried, newest
// first; the list belongs to whoever builds it (KhpFreeCandidates).
// The bound operations move a vector of variable values (variable i at x[i],
// 0-based) with respect to the bounds of a KtActiveSet; values past either the
// vector or the set are left alone.

#include <cstdint>

#include "analysis/KtVectorN.h"
#include "base/KtStr.h"

class KpBone;
class KtActiveSet;
class KtMarkerRecord;
class KhpMinimizer;

// A start point that a restart driver tried, with the solution reached from it.
struct KhpCandidate {
  KhpCandidate(const KtVectorN& x, const char* text, KhpCandidate* older);
  ~KhpCandidate();
  KhpCandidate(const KhpCandidate&) = delete;
  KhpCandidate& operator=(const KhpCandidate&) = delete;

  // Empty for the initial candidates; a restart's pass label and critical variables.
  KtStr label;
  KtVectorN* start;
  KtVectorN* solution;
  double error = 0;
  KhpCandidate* next;
};

using KhpLevelCallback = void (*)(KhpMinimizer* minimizer, void* data, double value);

class KhpMinimizer {
public:
  // No chain, no set, settings 0, vectors of one value, no matrix, BFGS update
  // and line search 1. Set root and variables and run setup before a fit.
  KhpMinimizer();
  // The chain that bone's evaluation list heads and the set, the chain
  // settings (step 0.03, gradient tolerance 0.2, line tolerance 0.00005, 100
  // iterations), then setup.
  KhpMinimizer(KpBone* bone, KtActiveSet* set);
  KhpMinimizer(const KhpMinimizer&) = delete;
  KhpMinimizer& operator=(const KhpMinimizer&) = delete;
  ~KhpMinimizer();

  // Sizes the four vectors (all 0) and the n × n matrix to the variable count n
  // of the set (0 without a set; no matrix for n = 0). False, with an error on
  // the message stack and no matrix, when the matrix cannot be allocated.
  bool setup();
  // Releases the matrix, its rows counted by the current size of gradient.
  void freeMatrix();
  // The six counters to standard error, one labelled line each, then resets them.
  void printStatistics();
  // Marks the records (with their pairs and dependents) as taking part, then
  // rebuilds the fitMarkers chain of every bone after root. Null records are skipped.
  void selectMarkers(uint32_t count, KtMarkerRecord* const* records);

  KpBone* root = nullptr;
  KtActiveSet* variables = nullptr;
  double initialStep = 0;
  double minStep = 0;
  double gradientTolerance = 0;
  double lineTolerance = 0;
  int32_t iterationLimit = 0;
  // 0: no limit.
  int32_t totalIterationLimit = 0;
  // The weight of a violated bound whose own weight is negative.
  double boundWeight = 0;
  KtVectorN base;
  KtVectorN gradient;
  KtVectorN previousGradient;
  KtVectorN direction;
  // n rows of n doubles; only the upper triangle of the leading block of the
  // active variables is used.
  double** inverseHessian = nullptr;
  double finalGradientNorm = 0;
  // 0 DFP, 1 BFGS, any other value no update.
  int32_t updateFormula = 1;
  // Line-search method 0 to 5.
  int32_t lineSearchMethod = 1;
  KhpLevelCallback levelCallback = nullptr;
  void* levelCallbackData = nullptr;
  uint32_t searchCount = 0;
  uint32_t valueCount = 0;
  uint32_t concaveUpCount = 0;
  uint32_t concaveUpValueCount = 0;
  uint32_t concaveDownCount = 0;
  uint32_t concaveDownValueCount = 0;

  // A new candidate in front of list: start a copy of x, solution zeros of the
  // same size, label a copy of the text (null reads as empty); error is the
  // caller's to set. Returns the new head.
  static KhpCandidate* addCandidate(KhpCandidate* list, const KtVectorN& x, const char* label);
};

// The k-th record of the list (k = 0: the list itself); null past the end.
KhpCandidate* KhpCandidateAt(KhpCandidate* list, uint32_t k);
// The smallest error of the list, its solution copied into x; on a tie the
// record nearer the head wins. An empty list leaves x and answers infinity.
double KhpBestCandidate(const KhpCandidate* list, KtVectorN& x);
// solution := x, error := error.
void KhpSetCandidateResult(KhpCandidate* record, const KtVectorN& x, double error);
// Frees every record of the list.
void KhpFreeCandidates(KhpCandidate* list);

// Active variables past a hard bound (negative bound weight) go onto it.
void KhpClampToBounds(KtVectorN& x, const KtActiveSet& set);
// The "inside" start point: active variables above an upper-only bound go 1
// below it, below a lower-only bound 1 above it; doubly bounded ones go to the
// midpoint whatever their value.
void KhpMoveInsideBounds(KtVectorN& x, const KtActiveSet& set);
// Every active variable becomes 0.
void KhpZeroActiveVariables(KtVectorN& x, const KtActiveSet& set);
// Variables (active or not) within margin of a bound: mode 0 to zero, mode 1
// inside, mode 2 to the far side; any other mode changes nothing.
void KhpPerturbNearBounds(KtVectorN& x, const KtActiveSet& set, int32_t mode, double margin);
// The variables active in group, by their bounds in set: mode 0 zero, 1 inside,
// 2 far (a doubly bounded variable goes fraction of half the range inside the
// bound it lies farther from); any other mode changes nothing.
void KhpPerturbGroup(KtVectorN& x, const KtActiveSet& set, const KtActiveSet& group, int32_t mode,
                     double fraction);
