#pragma once
// KhpMinimizer is the state of the bounded minimiser that fits the variable
// values of one body's bone chain to its markers: the chain and its variable
// set (neither owned), the fit settings, four work vectors and the inverse
// Hessian approximation sized to the set's variable count, and the search
// counters that printStatistics writes to standard error and resets.
// The minimiser owns its vectors and matrix; it is not copied.
// On this state run the line searches, the quasi-Newton core with its
// level-by-level driver and two simpler minimisers, and the restart driver,
// each in objective family A and B. They report nothing and end every loop;
// bounds act as penalties of the objective, never as projections.
// KhpCandidate records the start points that a restart driver tried, newest
// first; the list belongs to whoever builds it (KhpFreeCandidates).
// The bound operations move a vector of variable values (variable i at x[i],
// 0-based) with respect to the bounds of a KtActiveSet; values past either the
// vector or the set are left alone.

#include <cstdint>

#include "analysis_kit/KtVectorN.h"
#include "base/KtStr.h"

class KpBone;
class KtActiveSet;
struct KtActiveSetNode;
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

  // --- Line searches (KhpMinimizerSearch.cpp) -----------------------------
  // Each moves x from its entry point along d (normally of unit length) to the
  // step it returns in step, evaluating the family's value objective at
  // base + u·d with (root, variables, reference, boundWeight, referenceWeight);
  // base holds the entry point and x ends at base + step·d. f0 is the value at
  // the entry point. Every loop ends: expansions stop after 60 doublings,
  // halvings at the smallest step, and a step that would not be finite gives
  // way to the best point evaluated. Nothing is allocated.
  //
  // Adds 1 to searchCount and runs method lineSearchMethod of family A
  // (familyA non-zero) or B; a method outside 0-5 changes nothing else.
  // value holds f0; slope (the value's rate of change along d) feeds methods 3
  // and 5, rawLength (the length of d before it was normalised) method 5.
  void lineSearch(int32_t familyA, KtVectorN& x, const KtVectorN& d, double& value, double& step,
                  const KtVectorN* reference, double slope, double rawLength, double referenceWeight);
  // Method 0: golden section after bracketing, down to a bracket of lineTolerance.
  void goldenSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                     double referenceWeight);
  void goldenSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                     double referenceWeight);
  // Method 1: a parabola through three points from 1.5 times the step, halving
  // down to minStep / 3 when the first trial rises, expanding when it falls.
  void quadraticSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                        double referenceWeight);
  void quadraticSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                        double referenceWeight);
  // Method 2: the vertex of the parabola through 0, step and twice the step.
  void parabolaStepA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                     double referenceWeight);
  void parabolaStepB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                     double referenceWeight);
  // Method 3: the parabola of f0, slope and one trial, or the expansion of
  // method 1; never a step below 1e-14.
  void slopeQuadraticSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                             double f0, double slope, double referenceWeight);
  void slopeQuadraticSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                             double f0, double slope, double referenceWeight);
  // Method 4: a bracket from half the step by doubling or halving, then at most
  // 9 steps of Brent's method; never a step below 1e-14 once bracketed.
  void brentSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                    double referenceWeight);
  void brentSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                    double referenceWeight);
  // Method 5: backtracking from min(rawLength, 0.1) until the value falls enough.
  void backtrackSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                        double slope, double rawLength, double referenceWeight);
  void backtrackSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                        double slope, double rawLength, double referenceWeight);

  // --- Minimisation (KhpMinimizerCore.cpp) ---------------------------------
  // Each changes only the active variables of x and never clamps them: bounds
  // act through the objective's penalties. The family's gradient objective
  // writes gradient; the core also leaves previousGradient, direction, the
  // inverse-Hessian block and finalGradientNorm as it ends.
  //
  // The quasi-Newton core with restarts (updateFormula, lineSearchMethod).
  // Ends on a gradient norm at or below gradientTolerance, a first step of a
  // restart at or below minStep, totalIterationLimit iterations or 100
  // restarts. Answers the value at the point reached.
  double minimizeA(KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  double minimizeB(KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  // The core level by level of the bone tree from the root out, each level
  // with the variables of the bones so far free within bounds that open from
  // x's start values toward the real ones; variables is restored at the end.
  // 0.0 without minimising when the deepest level is 0.
  double minimizeByLevelA(KtVectorN& x);
  double minimizeByLevelB(KtVectorN& x);
  // Fletcher-Reeves conjugate gradient with line search 4, at most
  // iterationLimit line searches.
  double conjugateGradientA(KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  double conjugateGradientB(KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  // Steepest descent with line search 2, at most iterationLimit line searches.
  double steepestDescentA(KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  double steepestDescentB(KtVectorN& x, const KtVectorN* reference, double referenceWeight);

  // --- Restart driver (KhpMinimizerDriver.cpp) -----------------------------
  // Minimises from the start points of startMode, then twice restarts around
  // every variable found within tolerance of a bound; x ends as the best
  // solution and the result is its value. Without any candidate x is kept and
  // the result is the value objective at x. The candidates are freed.
  double solveWithRestartsA(KtVectorN& x, int32_t startMode, int32_t restartMode, double tolerance);
  double solveWithRestartsB(KtVectorN& x, int32_t startMode, int32_t restartMode, double tolerance);
  // The start points current, inside and zero chosen by startMode, each
  // clamped and minimised level by level; answers the new head of list.
  KhpCandidate* initialCandidatesA(KtVectorN& x, KhpCandidate* list, int32_t startMode);
  KhpCandidate* initialCandidatesB(KtVectorN& x, KhpCandidate* list, int32_t startMode);
  // Restarts around the critical variables of x until every one of them was
  // covered by a perturbed group; x ends at the best candidate so far.
  KhpCandidate* criticalPassA(KtVectorN& x, KhpCandidate* list, const char* label, int32_t restartMode,
                              double tolerance);
  KhpCandidate* criticalPassB(KtVectorN& x, KhpCandidate* list, const char* label, int32_t restartMode,
                              double tolerance);
  // The group perturbed to zero, inside and far (fraction) as restartMode
  // chooses, each from the same start, clamped and minimised by the core.
  KhpCandidate* restartCandidatesA(KtVectorN& x, KhpCandidate* list, const KtActiveSet& group, const char* label,
                                   int32_t restartMode, double fraction);
  KhpCandidate* restartCandidatesB(KtVectorN& x, KhpCandidate* list, const KtActiveSet& group, const char* label,
                                   int32_t restartMode, double fraction);

private:
  // dst := src, without a new array when the counts agree.
  static void copyValues(KtVectorN& dst, const KtVectorN& src);
  template <bool kFamilyA>
  double trial(KtVectorN& x, const KtVectorN& d, double u, const KtVectorN* reference, double referenceWeight);
  template <bool kFamilyA>
  double counted(KtVectorN& x, const KtVectorN& d, double u, const KtVectorN* reference, double referenceWeight);
  template <bool kFamilyA>
  void goldenSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                    double referenceWeight);
  template <bool kFamilyA>
  void quadraticSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                       double referenceWeight);
  template <bool kFamilyA>
  double expand(KtVectorN& x, const KtVectorN& d, double t, double f0, double f1, const KtVectorN* reference,
                double referenceWeight);
  template <bool kFamilyA>
  void parabolaStep(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                    double referenceWeight);
  template <bool kFamilyA>
  void slopeQuadraticSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                            double slope, double referenceWeight);
  template <bool kFamilyA>
  void brentSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                   double referenceWeight);
  template <bool kFamilyA>
  void backtrackSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference, double f0,
                       double slope, double rawLength, double referenceWeight);
  template <bool kFamilyA>
  double evaluateGradient(const KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  template <bool kFamilyA>
  double minimize(KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  template <bool kFamilyA>
  double minimizeByLevel(KtVectorN& x);
  template <bool kFamilyA>
  double conjugateGradient(KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  template <bool kFamilyA>
  double steepestDescent(KtVectorN& x, const KtVectorN* reference, double referenceWeight);
  template <bool kFamilyA>
  double solveWithRestarts(KtVectorN& x, int32_t startMode, int32_t restartMode, double tolerance);
  template <bool kFamilyA>
  KhpCandidate* initialCandidates(KtVectorN& x, KhpCandidate* list, int32_t startMode);
  template <bool kFamilyA>
  KhpCandidate* criticalPass(KtVectorN& x, KhpCandidate* list, const char* label, int32_t restartMode,
                             double tolerance);
  template <bool kFamilyA>
  KhpCandidate* restartCandidates(KtVectorN& x, KhpCandidate* list, const KtActiveSet& group, const char* label,
                                  int32_t restartMode, double fraction);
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

// --- Critical variables of the restart driver (KhpMinimizerDriver.cpp) -------
// Activates in out (not cleared first) every variable with a dependent bone
// that lies within tolerance of a bound at x: absolute for a one-sided bound,
// a fraction of the range for a doubly bounded one; then out keeps only the
// variables active in set.
void KhpCollectCriticalVariables(const KtVectorN& x, const KtActiveSet& set, KtActiveSet& out, double tolerance);
// The bone of smallest level in a dependents list, the first of equal levels;
// null for an empty list. KhpShallowestLevel answers its level (0 for none).
KpBone* KhpShallowestBone(const KtActiveSetNode* list);
int32_t KhpShallowestLevel(const KtActiveSetNode* list);
// The active variable of critical (1-based) whose dependent bones come
// nearest the root, the first of equal levels; a variable without dependents
// (level 0) yields to any later one. 0 for an empty set.
uint32_t KhpPickShallowestVariable(const KtActiveSet& critical, const KtActiveSet& set);
// k := KhpPickShallowestVariable; group := the variables of the chain of k's
// shallowest bone less those of its great-grandparent's chain (climbing while
// that leaves nothing active), the whole chain within three levels of the
// root. Answers k; 0 leaves group as it was.
uint32_t KhpPickCriticalGroup(const KtActiveSet& set, const KtActiveSet& critical, KtActiveSet& group);
