// The minimiser state: its two constructors and set-up, the statistics
// report, the candidate records and the bound operations.

#include <gtest/gtest.h>

#include <cmath>

#include "FittingTestSupport.h"
#include "fitting/KhpMinimizer.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

std::vector<double> asVector(const KtVectorN& x) { return std::vector<double>(x.values, x.values + x.count); }

// The exact report printStatistics writes when all six counters are zero, compared byte for byte,
// so the labels must match the printed text as spelled, "occurances" included.
const char* const kZeroStatistics =
    "1D searches:              0\nmean square error calls:  0\nconcave up occurances:    0\n"
    "concave up mse calls:     0\nconcave down occurances:  0\nconcave down mse calls:   0\n";

// Five variables, all active: 1 upper only (≤ 2), 2 both ([−1, 3]), 3 lower
// only (≥ −2), 4 unbounded, 5 both ([0, 10]).
KtActiveSet boundedSet() {
  // Index i holds variable i + 1, so index 3 is the variable the comment above calls unbounded; it
  // only keeps the set's default bound kind.
  KtActiveSet set(5);
  set.boundKind[0] = KtActiveSet::kUpperOnly;
  set.upperBound[0] = 2;
  set.boundKind[1] = KtActiveSet::kBothBounds;
  set.lowerBound[1] = -1;
  set.upperBound[1] = 3;
  set.boundKind[2] = KtActiveSet::kLowerOnly;
  set.lowerBound[2] = -2;
  set.boundKind[4] = KtActiveSet::kBothBounds;
  set.lowerBound[4] = 0;
  set.upperBound[4] = 10;
  // Activation comes after the bounds are set, and the set is returned with every one of its five
  // variables active.
  set.activateAllAvailable();
  return set;
}

}  // namespace

TEST(KhpMinimizer, DefaultAndChainConstruction) {
  // A default minimiser has no chain, no variable set and no matrix, yet each of its four vectors
  // holds one element rather than none.
  KhpMinimizer plain;
  EXPECT_EQ(plain.root, nullptr);
  EXPECT_EQ(plain.variables, nullptr);
  EXPECT_EQ(plain.initialStep, 0);
  EXPECT_EQ(plain.iterationLimit, 0);
  for (const KtVectorN* v : {&plain.base, &plain.gradient, &plain.previousGradient, &plain.direction})
    EXPECT_EQ(v->count, 1u);
  EXPECT_EQ(plain.inverseHessian, nullptr);
  EXPECT_EQ(plain.updateFormula, 1);
  EXPECT_EQ(plain.lineSearchMethod, 1);
  EXPECT_EQ(plain.levelCallback, nullptr);

  Skeleton s;
  KpBone* b = s.add("b", kRoot);
  s.root->buildEvaluationOrder();
  KtActiveSet set(3);
  // Built from the bone b, the minimiser still records the skeleton's root, and sizes its four
  // vectors and its matrix to the set's three variables.
  KhpMinimizer chain(b, &set);
  EXPECT_EQ(chain.root, s.root);
  EXPECT_EQ(chain.variables, &set);
  EXPECT_EQ(chain.initialStep, 0.03);
  EXPECT_EQ(chain.minStep, 0);
  EXPECT_EQ(chain.gradientTolerance, 0.2);
  EXPECT_EQ(chain.lineTolerance, 0.00005);
  EXPECT_EQ(chain.iterationLimit, 100);
  EXPECT_EQ(chain.totalIterationLimit, 0);
  EXPECT_EQ(chain.boundWeight, 0);
  EXPECT_EQ(chain.updateFormula, 1);
  EXPECT_EQ(chain.lineSearchMethod, 1);
  for (const KtVectorN* v : {&chain.base, &chain.gradient, &chain.previousGradient, &chain.direction})
    EXPECT_EQ(asVector(*v), std::vector<double>(3, 0.0));
  ASSERT_NE(chain.inverseHessian, nullptr);
  // Writing the last column of each of the three rows shows that the matrix is three by three.
  for (int i = 0; i < 3; ++i) chain.inverseHessian[i][2] = 1;  // rows of three

  // Set-up again, for another size, releases the old rows by the old count.
  KtActiveSet bigger(5);
  chain.variables = &bigger;
  EXPECT_TRUE(chain.setup());
  EXPECT_EQ(chain.gradient.count, 5u);
  // Element [4][4] is writable only because setup rebuilt the matrix as five by five.
  chain.inverseHessian[4][4] = 1;

  // No variables: four empty vectors and no matrix.
  KtActiveSet none(0);
  chain.variables = &none;
  // Zero variables is not a failure: setup still returns true.
  EXPECT_TRUE(chain.setup());
  for (const KtVectorN* v : {&chain.base, &chain.gradient, &chain.previousGradient, &chain.direction}) {
    EXPECT_EQ(v->count, 0u);
    EXPECT_EQ(v->values, nullptr);
  }
  EXPECT_EQ(chain.inverseHessian, nullptr);
  // The matrix is already null here, and freeMatrix must accept that.
  chain.freeMatrix();
}

TEST(KhpMinimizer, StatisticsGoToStandardErrorAndReset) {
  KhpMinimizer m;
  testing::internal::CaptureStderr();
  m.printStatistics();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kZeroStatistics);
  testing::internal::CaptureStderr();
  m.printStatistics();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kZeroStatistics);

  m.searchCount = 12;
  m.valueCount = 345;
  m.concaveUpCount = 6;
  m.concaveUpValueCount = 7;
  m.concaveDownCount = 8;
  // A count above the range of a 32-bit signed int checks that the counters are printed as
  // unsigned.
  m.concaveDownValueCount = 4000000000u;
  testing::internal::CaptureStderr();
  m.printStatistics();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "1D searches:              12\nmean square error calls:  345\nconcave up occurances:    6\n"
            "concave up mse calls:     7\nconcave down occurances:  8\nconcave down mse calls:   4000000000\n");
  // Printing also resets every counter, so the second report is all zeros again.
  testing::internal::CaptureStderr();
  m.printStatistics();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kZeroStatistics);
}

TEST(KhpMinimizer, CandidatesKeepTheNewestFirstAndTheBestWins) {
  KtVectorN x = values({1, 2});
  // A null label gives an empty one; the start is a copy of x, and the solution has x's length and
  // starts at zero.
  KhpCandidate* list = KhpMinimizer::addCandidate(nullptr, x, nullptr);
  EXPECT_STREQ(list->label.chars(), "");
  EXPECT_EQ(asVector(*list->start), std::vector<double>({1, 2}));
  EXPECT_EQ(asVector(*list->solution), std::vector<double>({0, 0}));
  EXPECT_EQ(list->next, nullptr);
  KhpSetCandidateResult(list, values({10, 10}), 5.0);

  x[0] = 3;
  // New records go on the head, so the list runs newest first.
  list = KhpMinimizer::addCandidate(list, x, "restart 1");
  EXPECT_STREQ(list->label.chars(), "restart 1");
  EXPECT_EQ(asVector(*list->start), std::vector<double>({3, 2}));
  KhpSetCandidateResult(list, values({20, 20}), 2.0);
  list = KhpMinimizer::addCandidate(list, x, "restart 2");
  KhpSetCandidateResult(list, values({30, 30}), 2.0);

  // Index 0 is "restart 2", index 2 the oldest, unlabelled record, and index 3 lies past the end.
  EXPECT_EQ(KhpCandidateAt(list, 0), list);
  EXPECT_STREQ(KhpCandidateAt(list, 2)->label.chars(), "");
  EXPECT_EQ(KhpCandidateAt(list, 3), nullptr);
  EXPECT_EQ(KhpCandidateAt(nullptr, 0), nullptr);

  // Equal errors: the record nearer the head stays.
  KtVectorN best;
  EXPECT_EQ(KhpBestCandidate(list, best), 2.0);
  EXPECT_EQ(asVector(best), std::vector<double>({30, 30}));
  // list->next->next is the oldest record; giving it error 1.0 makes it the best.
  KhpSetCandidateResult(list->next->next, values({40, 40}), 1.0);
  EXPECT_EQ(KhpBestCandidate(list, best), 1.0);
  EXPECT_EQ(asVector(best), std::vector<double>({40, 40}));
  // An empty list yields HUGE_VAL, so any real error beats it.
  EXPECT_EQ(KhpBestCandidate(nullptr, best), HUGE_VAL);
  KhpFreeCandidates(list);
  KhpFreeCandidates(nullptr);
}

TEST(KhpMinimizer, BoundOperations) {
  KtActiveSet set = boundedSet();
  // Variable 5 is inactive and left alone by the operations on active ones.
  set.deactivate(5);
  const std::vector<double> start = {5, -4, -7, 9, 20};

  // Clamping: only hard bounds (negative weights); 2's lower weight is 0.
  set.lowerState[1] = 0;
  KtVectorN x(5);
  x.setValues(start.data());
  KhpClampToBounds(x, set);
  EXPECT_EQ(asVector(x), std::vector<double>({2, -4, -2, 9, 20}));
  // Once that weight is −1, the value 8 of variable 2 is pulled down to its upper bound 3.
  set.lowerState[1] = -1;
  x.setValues(start.data());
  x[1] = 8;
  KhpClampToBounds(x, set);
  EXPECT_EQ(x[1], 3);

  // Inside: the midpoint whatever the value; one-sided bounds only when outside.
  const double inside[] = {1, 0, 5, 9, 20};
  x.setValues(inside);
  KhpMoveInsideBounds(x, set);
  EXPECT_EQ(asVector(x), std::vector<double>({1, 1, 5, 9, 20}));
  x.setValues(start.data());
  // Outside a one-sided bound a value moves one unit inside it: 5 above the upper bound 2 becomes
  // 1, and −7 below the lower bound −2 becomes −1.
  KhpMoveInsideBounds(x, set);
  EXPECT_EQ(asVector(x), std::vector<double>({1, 1, -1, 9, 20}));

  x.setValues(start.data());
  // Variables 1 to 4 are zeroed; the inactive variable 5 keeps 20.
  KhpZeroActiveVariables(x, set);
  EXPECT_EQ(asVector(x), std::vector<double>({0, 0, 0, 0, 20}));

  // A vector shorter than the set is walked only as far as it goes.
  KtVectorN shorter = values({5, -4});
  // Clamping gives 2 and −1, then both are zeroed, and nothing is written past the vector's two
  // elements.
  KhpClampToBounds(shorter, set);
  KhpZeroActiveVariables(shorter, set);
  EXPECT_EQ(asVector(shorter), std::vector<double>({0, 0}));
}

TEST(KhpMinimizer, PerturbationsByModeAndBound) {
  KtActiveSet set = boundedSet();
  KtActiveSet group(5);
  group.activate(1);
  group.activate(2);
  group.activate(3);
  group.activate(4);
  // Each row gives a mode, a start, the result of KhpPerturbGroup over variables 1 to 4, and the
  // result of KhpPerturbNearBounds over all five; the unbounded variable 4 keeps 7 in every row.
  struct Row {
    int mode;
    std::vector<double> start, group, nearBounds;
  };
  // Near-bound margin 0.5 and group fraction 0.5.
  const Row rows[] = {
      {0, {1.8, 2.9, -1.9, 7, 0.2}, {0, 0, 0, 7, 0.2}, {0, 0, 0, 7, 0}},
      {1, {1.8, 2.9, -1.9, 7, 0.2}, {1, 1, -1, 7, 0.2}, {1, 1, -1, 7, 5}},
      {2, {1.8, 2.9, -1.9, 7, 0.2}, {0, -1 + 0.5 * 4 * 0.5, 0, 7, 0.2}, {0, -1 + 0.5, 0, 7, 10 - 0.5}},
      {2, {0, -0.8, 0, 7, 5}, {0, 3 - 0.5 * 4 * 0.5, 0, 7, 5}, {0, 3 - 0.5, 0, 7, 5}},
      // The exact midpoint goes to the upper side (the test is strict).
      {2, {0, 1, 0, 7, 5}, {0, 3 - 0.5 * 4 * 0.5, 0, 7, 5}, {0, 1, 0, 7, 5}},
      {3, {1.8, 2.9, -1.9, 7, 0.2}, {1.8, 2.9, -1.9, 7, 0.2}, {1.8, 2.9, -1.9, 7, 0.2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    KtVectorN x(5);
    x.setValues(row.start.data());
    KhpPerturbGroup(x, set, group, row.mode, 0.5);
    EXPECT_EQ(asVector(x), row.group);
    x.setValues(row.start.data());
    // Variable 5 lies outside the group, so only this call moves it: 0.2 lies within 0.5 of its
    // lower bound 0, and it goes to 0, to the midpoint 5 or to 9.5 near the far bound for modes 0,
    // 1 and 2.
    KhpPerturbNearBounds(x, set, row.mode, 0.5);
    EXPECT_EQ(asVector(x), row.nearBounds);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
