// The line searches: the dispatcher, each method's own rules and counters,
// the guards that end every loop, and the steps that are never NaN.

#include <gtest/gtest.h>

#include <cmath>

#include "FittingTestSupport.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// One bone moved along X by variable 1, so that the objective along the
// direction (1) is a function of the step u alone:
// - bowl(c): (u − c)²;
// - line(): Fixed markers at 1 and 0.5 with weights 1 and −1 sum to 0, so the
//   sum stays undivided: (u − 1)² − (u − 0.5)² = 0.75 − u, exactly for small u;
// - cliff(): a Fixed marker of weight −1 at 0 and one of weight 2 on a bone
//   that nothing moves: 2 − u², falling ever faster;
// - flat(): no marker at all.
struct Line : Skeleton {
  Line() : set(1) {
    bone = add("B1", kRoot);
    addDof(bone, kTranslate, 0, 1);
  }
  Line& bowl(double c) { return fixed(c, 1); }
  Line& line() { return fixed(1, 1).fixed(0.5, -1); }
  Line& cliff() {
    KtMarkerRecord* still = new KtMarkerRecord(0, kMarkerFixed, KtVector3d(0, 0, 0), add("still", kRoot));
    still->weight = 2;
    still->measured = KtVector3d(0, 1, 0);
    return fixed(0, -1);
  }
  Line& flat() { return *this; }
  Line& fixed(double at, double weight) {
    KtMarkerRecord* m = new KtMarkerRecord(0, kMarkerFixed, KtVector3d(0, 0, 0), bone);
    m->weight = weight;
    m->measured = KtVector3d(at, 0, 0);
    return *this;
  }
  // The minimiser, set up once the markers are there.
  KhpMinimizer& minimizer() {
    root->buildEvaluationOrder();
    KpBone::prepareChainNoFold(root);
    set.activate(1);
    m.reset(new KhpMinimizer(root, &set));
    return *m;
  }
  double f(double u) { return KhpMarkerFitErrorB(root, values({u}), set, nullptr, 0, 0); }

  KpBone* bone;
  KtActiveSet set;
  std::unique_ptr<KhpMinimizer> m;
};

const KtVectorN kForward = values({1});
const KtVectorN kBackward = values({-1});

}  // namespace

TEST(KhpMinimizerSearch, DispatcherCountsAndPicksTheMethod) {
  Line l;
  KhpMinimizer& m = l.bowl(1).minimizer();
  for (int32_t method : {6, -1}) {
    m.lineSearchMethod = method;
    KtVectorN x = values({0.25});
    double value = l.f(0.25), step = 0.5;
    m.lineSearch(0, x, kForward, value, step, nullptr, -1.5, 1, 0);
    EXPECT_EQ(x[0], 0.25);
    EXPECT_EQ(step, 0.5);
  }
  EXPECT_EQ(m.searchCount, 2u);
  EXPECT_EQ(m.valueCount, 0u);

  // Every method, in both families, lowers the bowl (u − 1)² from 0, x ends
  // at base + step · d, and all but the backtracking land on the vertex.
  struct Row {
    int32_t method;
    double entry, tolerance;
  };
  const Row rows[] = {{0, 0.1, 1e-4}, {1, 0.1, 1e-12}, {2, 0.2, 1e-12}, {3, 1.5, 1e-12}, {4, 0.2, 1e-6}, {5, 1, 1}};
  for (const Row& row : rows)
    for (int32_t family : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "method " << row.method << " family " << family);
      m.lineSearchMethod = row.method;
      KtVectorN x = values({0});
      double value = 1, step = row.entry;
      m.lineSearch(family, x, kForward, value, step, nullptr, -2, 1, 0);
      EXPECT_EQ(x[0], m.base[0] + step);
      EXPECT_EQ(m.base[0], 0.0);
      EXPECT_NEAR(step, 1.0, row.tolerance);
      EXPECT_LT(l.f(x[0]), 1.0);
      EXPECT_EQ(value, 1.0);  // f0 is the caller's
    }
  EXPECT_EQ(m.searchCount, 14u);
}

TEST(KhpMinimizerSearch, CountersOfEachMethod) {
  // Methods 0 and 2 count no value; 1 and 3 count their branches.
  struct Row {
    int32_t method;
    double minimum;
    bool countsValues;
    uint32_t up, down;
    bool upValues;
  };
  // Method 3 takes its concave-up step from the slope without a further value.
  const Row rows[] = {{0, 1, false, 0, 0, false},   {2, 1, false, 0, 0, false}, {4, 1, true, 0, 0, false},
                      {5, 1, true, 0, 0, false},    {1, 0.01, true, 1, 0, true}, {1, 5, true, 0, 1, false},
                      {3, 0.01, true, 1, 0, false}, {3, 5, true, 0, 1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "method " << row.method << " minimum " << row.minimum);
    Line l;
    KhpMinimizer& m = l.bowl(row.minimum).minimizer();
    m.lineSearchMethod = row.method;
    KtVectorN x = values({0});
    double value = l.f(0), step = 0.1;
    m.lineSearch(0, x, kForward, value, step, nullptr, -2 * row.minimum, 1, 0);
    EXPECT_EQ(m.valueCount > 0, row.countsValues);
    EXPECT_EQ(m.concaveUpCount, row.up);
    EXPECT_EQ(m.concaveDownCount, row.down);
    EXPECT_EQ(m.concaveUpValueCount > 0, row.upValues);
    EXPECT_EQ(m.concaveDownValueCount > 0, row.down > 0);
  }
}

TEST(KhpMinimizerSearch, GoldenSection) {
  Line l;
  KhpMinimizer& m = l.bowl(0.7).minimizer();
  KtVectorN x = values({0});
  double step;

  // A first step whose bracket is already within the tolerance: one more
  // evaluation and a step of 0.
  m.lineTolerance = 1;
  x = values({0});
  step = 0.5;
  m.goldenSearchA(x, kForward, step, nullptr, l.f(0), 0);
  EXPECT_EQ(step, 0.0);
  EXPECT_EQ(x[0], 0.0);

  // A negative tolerance: the bracket shrinks to nothing and the search ends.
  m.lineTolerance = -1;
  x = values({0});
  step = 0.1;
  m.goldenSearchB(x, kForward, step, nullptr, l.f(0), 0);
  EXPECT_NEAR(step, 0.7, 1e-6);
}

TEST(KhpMinimizerSearch, QuadraticSearch) {
  {
    // Rising both ways with minStep 0.3: halving stops at a step at or below
    // 0.1 and returns half of it: 1.5, 0.75, 0.375, 0.1875, 0.09375, then 0.046875.
    Line l;
    KhpMinimizer& m = l.bowl(0).minimizer();
    m.minStep = 0.3;
    KtVectorN x = values({0});
    double step = 1;
    m.quadraticSearchA(x, kForward, step, nullptr, 0, 0);
    EXPECT_EQ(step, 0.046875);
    EXPECT_EQ(m.concaveUpValueCount, 4u);
    EXPECT_EQ(x[0], 0.046875);
    // A negative minStep: the halving ends when the step reaches 0.
    m.minStep = -1;
    step = 1;
    m.quadraticSearchB(x, kForward, step, nullptr, 0, 0);
    EXPECT_EQ(step, 0.0);
  }
  {
    // A first trial equal to f0 takes the concave-down branch.
    Line l;
    KhpMinimizer& m = l.bowl(0.375).minimizer();
    KtVectorN x = values({0});
    double step = 0.5;  // tries 0.75, where the value equals f0
    m.quadraticSearchB(x, kForward, step, nullptr, l.f(0), 0);
    EXPECT_EQ(m.concaveDownCount, 1u);
  }
  {
    // Falling for ever: the expansion stops after 60 doublings.
    Line l;
    KhpMinimizer& m = l.cliff().minimizer();
    KtVectorN x = values({0});
    double step = 0.1;
    m.quadraticSearchB(x, kForward, step, nullptr, l.f(0), 0);
    EXPECT_EQ(m.concaveDownValueCount, 61u);
    EXPECT_EQ(m.valueCount, 62u);
    EXPECT_TRUE(std::isfinite(step));
    EXPECT_GT(step, 1e17);
  }
}

TEST(KhpMinimizerSearch, ParabolaThroughThreePoints) {
  // A straight line has no vertex: the best point evaluated, 2t.
  Line straight;
  KhpMinimizer& s = straight.line().minimizer();
  KtVectorN x = values({0});
  double step = 0.5;
  s.parabolaStepA(x, kForward, step, nullptr, straight.f(0), 0);
  EXPECT_EQ(step, 1.0);
  EXPECT_EQ(x[0], 1.0);
  // Flat: x stays where it was.
  Line flat;
  KhpMinimizer& f = flat.flat().minimizer();
  x = values({0.3});
  step = 0.5;
  f.parabolaStepB(x, kForward, step, nullptr, flat.f(0.3), 0);
  EXPECT_EQ(step, 0.0);
  EXPECT_EQ(x[0], 0.3);
}

TEST(KhpMinimizerSearch, SlopeQuadratic) {
  // Never below 1e-14: f(2) lies far above the nearly flat tangent.
  Line l;
  KhpMinimizer& m = l.bowl(0.7).minimizer();
  KtVectorN x = values({0});
  double step = 2;
  m.slopeQuadraticSearchA(x, kForward, step, nullptr, l.f(0), -1e-30, 0);
  EXPECT_EQ(step, 1e-14);

  // Along the rising line with its own slope the denominator is 0: the best
  // point evaluated, the start.
  Line straight;
  KhpMinimizer& s = straight.line().minimizer();
  x = values({0});
  step = 0.5;
  s.slopeQuadraticSearchB(x, kBackward, step, nullptr, straight.f(0), 1, 0);
  EXPECT_EQ(step, 0.0);
  EXPECT_EQ(x[0], 0.0);

  // Falling for ever: 60 doublings at most.
  Line cliff;
  KhpMinimizer& c = cliff.cliff().minimizer();
  x = values({0});
  step = 0.1;
  c.slopeQuadraticSearchA(x, kForward, step, nullptr, cliff.f(0), 0, 0);
  EXPECT_EQ(c.concaveDownValueCount, 61u);
}

TEST(KhpMinimizerSearch, BracketingThenBrent) {
  // A minimum below 1e-14: the step stays at 1e-14.
  Line tiny;
  KhpMinimizer& t = tiny.bowl(1e-16).minimizer();
  KtVectorN x = values({0});
  double step = 0.2;
  t.brentSearchA(x, kForward, step, nullptr, tiny.f(0), 0);
  EXPECT_EQ(step, 1e-14);

  // Falling for ever: the doubling stops after 60 doublings, then 9 Brent
  // steps at most, even with the bracket still wide.
  Line cliff;
  KhpMinimizer& c = cliff.cliff().minimizer();
  x = values({0});
  step = 0.2;
  c.brentSearchB(x, kForward, step, nullptr, cliff.f(0), 0);
  EXPECT_EQ(c.valueCount, 1u + 60u + 9u);
  EXPECT_TRUE(std::isfinite(step));
  EXPECT_GT(step, 1e17);

  // Nothing lower along d: the halving stops at minStep / 3 and returns that
  // step, or at 0 when minStep is 0.
  Line flat;
  KhpMinimizer& f = flat.flat().minimizer();
  f.minStep = 0.75;
  x = values({0});
  step = 2;  // halved to 1, then 0.5 and 0.25
  f.brentSearchB(x, kForward, step, nullptr, 0, 0);
  EXPECT_EQ(step, 0.25);
  EXPECT_EQ(x[0], 0.25);
  f.minStep = 0;
  step = 2;
  f.brentSearchA(x, kForward, step, nullptr, 0, 0);
  EXPECT_EQ(step, 0.0);
}

TEST(KhpMinimizerSearch, Backtracking) {
  // The first trial is the raw length up to 0.1, whatever the entry step.
  struct Row {
    double rawLength, firstStep;
  };
  for (Row row : {Row{0.05, 0.05}, Row{3, 0.1}}) {
    Line l;
    KhpMinimizer& m = l.bowl(1).minimizer();
    KtVectorN x = values({0});
    double step = 7;
    m.backtrackSearchB(x, kForward, step, nullptr, l.f(0), -2, row.rawLength, 0);
    EXPECT_EQ(step, row.firstStep);
    EXPECT_EQ(m.valueCount, 1u);
  }
  // Too far: the step backs off until the value falls enough.
  Line l;
  KhpMinimizer& m = l.bowl(0.01).minimizer();
  KtVectorN x = values({0});
  double step = 0;
  m.backtrackSearchA(x, kForward, step, nullptr, l.f(0), -0.02, 1, 0);
  EXPECT_LT(step, 0.02);
  EXPECT_LE(l.f(x[0]), l.f(0));
  EXPECT_GT(m.valueCount, 1u);

  // A start value that compares with nothing: the factor shrinks to 0 and the search ends.
  x = values({0});
  m.backtrackSearchB(x, kForward, step, nullptr, std::nan(""), -0.02, 1, 0);
  EXPECT_EQ(step, 0.0);
}

}  // namespace ZTCL_TEST_FILE_ID
