// The quasi-Newton core and the minimisers around it: the known-answer fit
// with and without a bound, their ends, level-by-level minimisation,
// conjugate gradient and steepest descent.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FittingTestSupport.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Bone "B1" under the root, moved along X and Y by variables 1 and 2 and
// turned about Z by variable 3; three Fixed markers measured where
// (0.3, −0.2, 0.5) puts them.
struct KnownFit : Skeleton {
  KnownFit() : set(3) {
    KpBone* b1 = add("B1", kRoot);
    addDof(b1, kTranslate, 0, 1);
    addDof(b1, kTranslate, 1, 2);
    addDof(b1, kRotate, 2, 3);
    const KtVector3d local[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const KtVector3d measured[3] = {{1.1775825618903728, 0.279425538604203, 0},
                                    {-0.17942553860420302, 0.6775825618903728, 0},
                                    {0.3, -0.2, 1}};
    for (int i = 0; i < 3; ++i) (new KtMarkerRecord(i + 1, kMarkerFixed, local[i], b1))->measured = measured[i];
    root->buildEvaluationOrder();
    KpBone::prepareChain(root, set);
    m.reset(new KhpMinimizer(root, &set));
    m->gradientTolerance = 1e-8;
    m->minStep = 1e-12;
    m->iterationLimit = 200;
    m->initialStep = 0.03;
    m->boundWeight = 2000;
  }
  // Variable 3 within [−0.2, 0.2] by the default bound weight.
  void boundTheTurn() {
    set.boundKind[2] = KtActiveSet::kBothBounds;
    set.lowerBound[2] = -0.2;
    set.upperBound[2] = 0.2;
  }
  double value(const KtVectorN& x) { return KhpMarkerFitErrorB(root, x, set, nullptr, m->boundWeight, 0); }

  KtActiveSet set;
  std::unique_ptr<KhpMinimizer> m;
};

const double kBounded[3] = {0.1722791, -0.1405930, 0.2000657};
const double kBoundedValue = 0.03969227;

}  // namespace

TEST(KhpMinimizerCore, KnownAnswerInBothFamilies) {
  for (bool familyA : {false, true}) {
    SCOPED_TRACE(familyA ? "A" : "B");
    KnownFit fit;
    KtVectorN x(3);
    double f = familyA ? fit.m->minimizeA(x, nullptr, 0) : fit.m->minimizeB(x, nullptr, 0);
    EXPECT_NEAR(x[0], 0.3, 1e-6);
    EXPECT_NEAR(x[1], -0.2, 1e-6);
    EXPECT_NEAR(x[2], 0.5, 1e-6);
    EXPECT_LE(f, 1e-12);
    EXPECT_LE(fit.m->finalGradientNorm, 1e-8);

    // Bounds are penalties: the fit ends a little past the bound.
    KnownFit bounded;
    bounded.boundTheTurn();
    KtVectorN y(3);
    f = familyA ? bounded.m->minimizeA(y, nullptr, 0) : bounded.m->minimizeB(y, nullptr, 0);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(y[i], kBounded[i], 1e-5) << i;
    EXPECT_NEAR(f, kBoundedValue, kBoundedValue * 1e-6);
    EXPECT_GT(y[2], 0.2);
  }

  // The restart driver as the analysis calls it reaches the same value.
  KnownFit fit;
  fit.boundTheTurn();
  KtVectorN x(3);
  double f = fit.m->solveWithRestartsB(x, -2, 3, 0.0001);
  EXPECT_NEAR(f, 0.0396922749841, 1e-9);
  EXPECT_EQ(f, fit.value(x));
}

TEST(KhpMinimizerCore, EndsOfTheCore) {
  {
    // Already within the gradient tolerance: one gradient, no line search.
    KnownFit fit;
    KtVectorN x = values({0.3, -0.2, 0.5});
    KtVectorN g(3);
    double expected = KhpMarkerFitErrorGradientB(fit.root, x, fit.set, g, nullptr, 2000, 0);
    fit.m->gradientTolerance = 1e-6;
    EXPECT_EQ(fit.m->minimizeB(x, nullptr, 0), expected);
    EXPECT_EQ(fit.m->searchCount, 0u);
    EXPECT_EQ(fit.m->finalGradientNorm, g.norm());
    EXPECT_EQ(x[0], 0.3);
  }
  {
    // A total of 5 iterations: 5 line searches, then the next restart test ends it.
    KnownFit fit;
    fit.m->totalIterationLimit = 5;
    fit.m->iterationLimit = 100;
    KtVectorN x(3);
    fit.m->minimizeB(x, nullptr, 0);
    EXPECT_EQ(fit.m->searchCount, 5u);
  }
  {
    // One iteration per restart: a steepest-descent step each, at most 100 restarts.
    KnownFit fit;
    fit.m->iterationLimit = 1;
    KtVectorN x(3);
    double f = fit.m->minimizeA(x, nullptr, 0);
    EXPECT_LE(fit.m->searchCount, 100u);
    EXPECT_LT(f, fit.value(KtVectorN(3)));
  }
  {
    // No update: every direction is the normalised negative gradient.
    KnownFit fit;
    fit.m->updateFormula = 2;
    fit.m->iterationLimit = 3;
    KtVectorN x(3);
    fit.m->minimizeB(x, nullptr, 0);
    KtVectorN steepest = fit.m->previousGradient;
    steepest.scale(-1);
    steepest.normalize();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(fit.m->direction[i], steepest[i], 1e-15) << i;
  }
  {
    // Inactive variables stay where they are; with none active the core
    // returns the start value at once.
    KnownFit fit;
    fit.set.deactivate(2);
    KtVectorN x = values({0, 0.25, 0});
    fit.m->minimizeB(x, nullptr, 0);
    EXPECT_EQ(x[1], 0.25);
    fit.set.clear();
    x = values({0.1, 0.2, 0.3});
    uint32_t searches = fit.m->searchCount;
    EXPECT_EQ(fit.m->minimizeA(x, nullptr, 0), KhpMarkerFitErrorA(fit.root, x, fit.set, nullptr, 2000, 0));
    EXPECT_EQ(fit.m->searchCount, searches);
    EXPECT_EQ(x[2], 0.3);
  }
}

TEST(KhpMinimizerCore, AReferencePullsTheFit) {
  // A heavy reference term at (0, 0, 0) keeps the fit near it.
  KnownFit fit;
  KtVectorN reference(3);
  KtVectorN x(3);
  fit.m->minimizeB(x, &reference, 100);
  EXPECT_LT(std::fabs(x[0]), 0.01);
  EXPECT_LT(std::fabs(x[2]), 0.01);
}

TEST(KhpMinimizerCore, LevelByLevel) {
  {
    // Only the root: 0.0, nothing moves.
    Skeleton s;
    s.root->buildEvaluationOrder();
    KtActiveSet set(1);
    set.activate(1);
    KhpMinimizer m(s.root, &set);
    KtVectorN x = values({0.5});
    EXPECT_EQ(m.minimizeByLevelB(x), 0.0);
    EXPECT_EQ(x[0], 0.5);
  }
  // A chain of three bones, each turned about Z by its own variable;
  // variable 1, on the first, starts at 0 within [−3, 6].
  Skeleton s;
  KpBone* b1 = s.add("b1", kRoot);
  KpBone* b2 = s.add("b2", "b1", KtPose(KtVector3d(1, 0, 0)));
  KpBone* b3 = s.add("b3", "b2", KtPose(KtVector3d(1, 0, 0)));
  addDof(b1, kRotate, 2, 1);
  addDof(b2, kRotate, 2, 2);
  addDof(b3, kRotate, 2, 3);
  // The chain folds back on itself: (0, 1), (−1, 1), (−1, 0).
  const KtVector3d targets[3] = {{0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}};
  int i = 0;
  for (KpBone* b : {b1, b2, b3})
    (new KtMarkerRecord(0, kMarkerFixed, KtVector3d(1, 0, 0), b))->measured = targets[i++];
  s.root->buildEvaluationOrder();
  KtActiveSet set(3);
  KpBone::prepareChain(s.root, set);
  set.boundKind[0] = KtActiveSet::kBothBounds;
  set.lowerBound[0] = -3;
  set.upperBound[0] = 6;
  KhpMinimizer m(s.root, &set);
  m.gradientTolerance = 1e-6;
  struct Seen {
    int32_t active;
    double lower, upper, value;
  };
  std::vector<Seen> seen;
  m.levelCallbackData = &seen;
  m.levelCallback = [](KhpMinimizer* self, void* data, double value) {
    const KtActiveSet& t = *self->variables;
    static_cast<std::vector<Seen>*>(data)->push_back({t.activeCount, t.lowerBound[0], t.upperBound[0], value});
  };
  KtVectorN x(3);
  double f = m.minimizeByLevelA(x);
  ASSERT_EQ(seen.size(), 3u);
  const Seen expected[3] = {{1, -1, 2, 0}, {2, -2, 4, 0}, {3, -3, 6, 0}};
  for (int L = 0; L < 3; ++L) {
    EXPECT_EQ(seen[L].active, expected[L].active) << L;
    EXPECT_EQ(seen[L].lower, expected[L].lower) << L;
    EXPECT_EQ(seen[L].upper, expected[L].upper) << L;
  }
  EXPECT_EQ(f, seen[2].value);
  EXPECT_LT(seen[1].value, seen[0].value);
  EXPECT_LT(seen[2].value, 1e-10);
  EXPECT_NEAR(x[0], M_PI / 2, 1e-5);
  EXPECT_NEAR(x[1], M_PI / 2, 1e-5);
  EXPECT_EQ(m.variables, &set);
  EXPECT_EQ(set.upperBound[0], 6.0);
}

TEST(KhpMinimizerCore, ConjugateGradientAndSteepestDescent) {
  {
    // The new direction mixes the previous unit direction with the gradient,
    // so the method slows down as the gradient shrinks; it still descends.
    KnownFit fit;
    fit.m->iterationLimit = 20;
    KtVectorN x(3);
    double f = fit.m->conjugateGradientB(x, nullptr, 0);
    EXPECT_LT(f, 0.002);
    EXPECT_EQ(fit.m->searchCount, 0u);
    EXPECT_GT(fit.m->valueCount, 0u);
  }
  {
    // A tolerance that can never be met: iterationLimit line searches end it.
    KnownFit fit;
    fit.m->gradientTolerance = -1;
    fit.m->iterationLimit = 7;
    KtVectorN x(3);
    double f = fit.m->conjugateGradientA(x, nullptr, 0);
    EXPECT_LT(f, 0.01);
  }
  {
    KnownFit fit;
    fit.m->gradientTolerance = 1e-4;
    KtVectorN x(3);
    double f = fit.m->steepestDescentA(x, nullptr, 0);
    EXPECT_LT(f, 1e-6);
  }
  {
    // iterationLimit 1: the one parabola step along the steepest descent.
    KnownFit fit;
    fit.m->iterationLimit = 1;
    KtVectorN x(3);
    double f = fit.m->steepestDescentB(x, nullptr, 0);
    KnownFit again;
    KtVectorN y(3), g(3);
    double f0 = KhpMarkerFitErrorGradientB(again.root, y, again.set, g, nullptr, 2000, 0);
    g.scale(-1);
    g.normalize();
    double step = 0.03;
    again.m->parabolaStepB(y, g, step, nullptr, f0, 0);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(x[i], y[i]);
    EXPECT_EQ(f, again.value(y));
  }
}

}  // namespace ZTCL_TEST_FILE_ID
