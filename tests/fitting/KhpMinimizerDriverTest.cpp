// The restart driver: critical variables, the choice of the variable and of
// the group to perturb, the start points and restarts chosen by the modes,
// and the whole driver without candidates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FittingTestSupport.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

std::vector<int32_t> activeOf(const KtActiveSet& set) {
  return std::vector<int32_t>(set.order, set.order + set.activeCount);
}

KtActiveSet setOf(int32_t n, std::initializer_list<int32_t> variables) {
  KtActiveSet set(n);
  for (int32_t v : variables) set.activate(v);
  return set;
}

// A chain of five bones b1 … b5, each below the last, bone bi turned about Z
// by variable i + 1; variable 1 moves nothing. A marker on b5 keeps the chain
// from folding. Each bone's variable lies within [−1, 1].
struct Chain : Skeleton {
  Chain() : set(6) {
    const char* names[5] = {"b1", "b2", "b3", "b4", "b5"};
    const char* parent = kRoot;
    for (int i = 0; i < 5; ++i) {
      bones[i] = add(names[i], parent, KtPose(KtVector3d(1, 0, 0)));
      addDof(bones[i], kRotate, 2, i + 2);
      parent = names[i];
    }
    (new KtMarkerRecord(1, kMarkerFixed, KtVector3d(1, 0, 0), bones[4]))->measured = KtVector3d(2, 3, 0);
    root->buildEvaluationOrder();
    KpBone::prepareChain(root, set);
    for (int32_t i = 1; i < 6; ++i) {
      set.boundKind[i] = KtActiveSet::kBothBounds;
      set.lowerBound[i] = -1;
      set.upperBound[i] = 1;
    }
    set.activate(1);
    m.reset(new KhpMinimizer(root, &set));
    m->gradientTolerance = 1e-6;
    m->boundWeight = 100;
  }
  KpBone* bones[5];
  KtActiveSet set;
  std::unique_ptr<KhpMinimizer> m;
};

}  // namespace

TEST(KhpMinimizerDriver, CriticalVariables) {
  Chain c;
  // Doubly bounded: a fraction of the range [−1, 1]; one-sided: absolute.
  c.set.boundKind[5] = KtActiveSet::kUpperOnly;
  c.set.upperBound[5] = 2;
  c.set.boundKind[4] = KtActiveSet::kLowerOnly;
  c.set.lowerBound[4] = 0;
  struct Row {
    double x2, x5, x6;
    std::vector<int32_t> critical;
  };
  const Row rows[] = {
      {-1 + 0.00005 * 2, 1, 0, {}},          // variable 2 at lower + 0.00005 · range
      {-1 + 0.0002 * 2, 0.00009, 1.99991, {}},
      {0.99995, 0.00005, 1.99995, {}},
  };
  // Row by row, the indices of variables 2, 5 and 6 that are critical with tolerance 0.0001.
  const std::vector<int32_t> expected[] = {{1}, {4, 5}, {1, 4, 5}};
  for (size_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    KtVectorN x = values({5, rows[r].x2, 0, 0, rows[r].x5, rows[r].x6});
    KtActiveSet out(6);
    KhpCollectCriticalVariables(x, c.set, out, 0.0001);
    EXPECT_EQ(activeOf(out), expected[r]);
  }
  // Variable 1 has no dependent bone; an inactive variable drops out; the
  // output keeps what it had.
  KtVectorN x = values({1, 1, 0, 0, 0, 0});
  c.set.boundKind[0] = KtActiveSet::kBothBounds;
  c.set.upperBound[0] = 1;
  KtActiveSet out = setOf(6, {4});
  KhpCollectCriticalVariables(x, c.set, out, 0.0001);
  EXPECT_EQ(activeOf(out), (std::vector<int32_t>{1, 3, 4}));
  c.set.deactivate(2);
  KtActiveSet fewer(6);
  KhpCollectCriticalVariables(x, c.set, fewer, 0.0001);
  EXPECT_EQ(activeOf(fewer), std::vector<int32_t>{4});
}

TEST(KhpMinimizerDriver, ShallowestVariableAndItsGroup) {
  Chain c;
  EXPECT_EQ(KhpShallowestBone(c.set.dependents[3]), c.bones[2]);
  EXPECT_EQ(KhpShallowestLevel(c.set.dependents[3]), 3);
  EXPECT_EQ(KhpShallowestBone(c.set.dependents[0]), nullptr);
  EXPECT_EQ(KhpShallowestLevel(c.set.dependents[0]), 0);

  struct Row {
    std::initializer_list<int32_t> critical;
    uint32_t picked;
  };
  // The nearest to the root wins; one without dependents (level 0) yields to
  // any later one; an empty set gives 0.
  const Row rows[] = {{{6, 4}, 4}, {{3, 5}, 3}, {{1, 6}, 6}, {{1}, 1}, {{}, 0}};
  for (const Row& row : rows) EXPECT_EQ(KhpPickShallowestVariable(setOf(6, row.critical), c.set), row.picked);

  struct Group {
    int32_t variable;
    std::vector<int32_t> group;
  };
  // b5 (level 5): itself, its parent and grandparent. Within three levels of
  // the root, the whole chain: b3's great-grandparent and b2's grandparent
  // are the root.
  const Group groups[] = {{6, {3, 4, 5}}, {5, {2, 3, 4}}, {4, {1, 2, 3}}, {3, {1, 2}}, {2, {1}}};
  for (const Group& g : groups) {
    SCOPED_TRACE(g.variable);
    KtActiveSet group(6);
    EXPECT_EQ(KhpPickCriticalGroup(c.set, setOf(6, {g.variable}), group), uint32_t(g.variable));
    EXPECT_EQ(activeOf(group), g.group);
  }
  KtActiveSet untouched = setOf(6, {2});
  EXPECT_EQ(KhpPickCriticalGroup(c.set, KtActiveSet(6), untouched), 0u);
  EXPECT_EQ(activeOf(untouched), std::vector<int32_t>{1});
}

TEST(KhpMinimizerDriver, StartPointsByMode) {
  Chain c;
  struct Row {
    int32_t startMode;
    size_t made;
  };
  for (Row row : {Row{-3, 0}, Row{-2, 2}, Row{-1, 1}, Row{0, 1}, Row{1, 1}, Row{2, 2}, Row{3, 2}, Row{4, 3},
                  Row{9, 1}}) {
    SCOPED_TRACE(row.startMode);
    KtVectorN x = values({0, 0.5, 0.5, 0.5, 0.5, 0.5});
    KhpCandidate* list = c.m->initialCandidatesB(x, nullptr, row.startMode);
    size_t made = 0;
    for (KhpCandidate* k = list; k; k = k->next) ++made;
    EXPECT_EQ(made, row.made);
    KhpFreeCandidates(list);
  }
  // −2: inside (the midpoints), then the first result with its active variables at 0.
  KtVectorN x = values({0, 0.5, 0.9, 0.5, 0.5, 0.5});
  KhpCandidate* list = c.m->initialCandidatesA(x, nullptr, -2);
  ASSERT_NE(KhpCandidateAt(list, 1), nullptr);
  KhpCandidate* inside = KhpCandidateAt(list, 1);
  for (uint32_t i = 1; i < 6; ++i) EXPECT_EQ((*inside->start)[i], 0.0) << i;
  KhpCandidate* zero = list;
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ((*zero->start)[i], 0.0) << i;
  EXPECT_STREQ(zero->label.chars(), "");
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(x[i], (*zero->solution)[i]);
  EXPECT_EQ(zero->error, KhpMarkerFitErrorA(c.root, x, c.set, nullptr, 100, 0));
  KhpFreeCandidates(list);
}

TEST(KhpMinimizerDriver, RestartsByMode) {
  Chain c;
  KtActiveSet group = setOf(6, {5, 6});
  struct Row {
    int32_t restartMode;
    size_t made;
  };
  for (Row row : {Row{0, 1}, Row{1, 1}, Row{2, 1}, Row{3, 3}, Row{4, 2}, Row{5, 2}, Row{6, 2}, Row{7, 0},
                  Row{-1, 0}}) {
    SCOPED_TRACE(row.restartMode);
    KtVectorN x = values({0, 0.5, 0.5, 0.5, 0.9, 0.5});
    KtVectorN before = x;
    KhpCandidate* list = c.m->restartCandidatesB(x, nullptr, group, "label", row.restartMode, 0.1);
    size_t made = 0;
    for (KhpCandidate* k = list; k; k = k->next, ++made) EXPECT_STREQ(k->label.chars(), "label");
    EXPECT_EQ(made, row.made);
    if (made == 0) {
      for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(x[i], before[i]);
    }
    KhpFreeCandidates(list);
  }
  // Mode 3: zero, inside and far, each from the same start.
  KtVectorN x = values({0, 0.5, 0.5, 0.5, 0.9, 0.5});
  KhpCandidate* list = c.m->restartCandidatesA(x, nullptr, group, "", 3, 0.1);
  KhpCandidate* far = list;
  KhpCandidate* inside = far->next;
  KhpCandidate* zero = inside->next;
  const double expected[3][2] = {{0, 0}, {0, 0}, {-0.9, -0.9}};  // x5 and x6 of zero, inside, far
  KhpCandidate* made[3] = {zero, inside, far};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ((*made[k]->start)[4], expected[k][0]);
    EXPECT_EQ((*made[k]->start)[5], expected[k][1]);
    EXPECT_EQ((*made[k]->start)[1], 0.5);  // outside the group
  }
  KhpFreeCandidates(list);
}

TEST(KhpMinimizerDriver, CriticalPassAndTheWholeDriver) {
  // The chain bent to (2, 3) within turns of 0.2: the fit presses variables
  // onto their bounds, and the passes restart around them with labelled candidates.
  Chain c;
  for (int32_t i = 1; i < 6; ++i) {
    c.set.lowerBound[i] = -0.2;
    c.set.upperBound[i] = 0.2;
  }
  KtVectorN x(6);
  KhpCandidate* list = c.m->initialCandidatesB(x, nullptr, 1);
  KhpBestCandidate(list, x);
  KtActiveSet critical(6);
  KhpCollectCriticalVariables(x, c.set, critical, 0.0001);
  ASSERT_GT(critical.activeCount, 0);
  list = c.m->criticalPassB(x, list, "Pass 1,", 3, 0.0001);
  ASSERT_NE(list->next, nullptr);
  std::string label = list->label.chars();
  EXPECT_EQ(label.rfind("Pass 1, Variable    ", 0), 0u) << label;
  EXPECT_EQ(label.substr(label.size() - 11), " critical, ");
  KhpFreeCandidates(list);

  KtVectorN y(6);
  double f = c.m->solveWithRestartsB(y, -2, 3, 0.0001);
  EXPECT_EQ(f, KhpMarkerFitErrorB(c.root, y, c.set, nullptr, 100, 0));

  // Without any candidate: x as it was and the value there.
  Chain free;
  free.set.boundKind[1] = KtActiveSet::kNoBound;
  KtVectorN z = values({0, 0.1, 0.2, 0.3, 0.4, 0.5});
  for (int32_t i = 2; i < 6; ++i) free.set.boundKind[i] = KtActiveSet::kNoBound;
  double g = free.m->solveWithRestartsA(z, -3, 3, 0.0001);
  EXPECT_EQ(z[4], 0.4);
  EXPECT_EQ(g, KhpMarkerFitErrorA(free.root, z, free.set, nullptr, 100, 0));
}

}  // namespace ZTCL_TEST_FILE_ID
