/*
 * Tests for how KhpAnalyzeManager sets itself up and predicts marker positions. setup splits the
 * problem into body groups, one per tree hanging under ReferenceSystemZero, and sizes the marker
 * and variable tables from the problem and body definitions. calcPredicted then runs forward
 * kinematics over every group and writes one predicted position per marker id. Global variable ids
 * resolve to a group's active set and a 1-based local index, and limits become bounds in those
 * sets. The four-value settings array becomes the options of each group's minimizer, and failed
 * set-ups leave their messages and mark the manager not ready.
 */
#include "analysis/KhpAnalyzeManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fitting/KhpMinimizer.h"
#include "fitting/KpBone.h"
#include "fitting/KtMarkerRecord.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::MessageStackTest;
using testsupport::takeMessages;

namespace {

// All-zero settings, for tests that only predict and never run a minimizer.
const float kNoSettings[4] = {0, 0, 0, 0};

}  // namespace

class KhpAnalyzeManagerTest : public MessageStackTest {};

// TwoGroups yields two groups, four markers (three real, one fixed) and four variables. Real
// marker 3 sits in group 1 and fixed marker 4 in group 0.
TEST_F(KhpAnalyzeManagerTest, PredictsEveryGroupByTheForwardKinematics) {
  TwoGroups t;
  KhpAnalyzeManager m;
  m.setup(t.p, t.b, t.limits, kNoSettings);
  ASSERT_EQ(takeMessages(), "");
  ASSERT_TRUE(m.isReady());
  EXPECT_EQ(m.numGroups(), 2);
  EXPECT_EQ(m.numMarkers(), 4);
  EXPECT_EQ(m.numRealMarkers(), 3);
  EXPECT_EQ(m.numFixMarkers(), 1);
  EXPECT_EQ(m.numSysVars(), 4);
  EXPECT_EQ(m.groupOfMarker(3), 1);
  EXPECT_TRUE(m.markerInGroup(0, 4));
  EXPECT_EQ(m.markerType(4), uint32_t(kMarkerFixed));
  EXPECT_EQ(m.markerBone(2)->name, "Child");
  EXPECT_TRUE(m.isMarkerValid(1));

  // Three frames, each checked against the kinematics the fixture computes itself. x must come
  // back unchanged, and a repeated call must give bit-identical positions.
  for (KtVectorN x : {values({10, 0.5, -2, 123}), values({-1.5, 2.5, 4, 0}), values({0, -3.5, 0.25, 7})}) {
    KtVectorN before = x;
    double error = m.calcPredicted(x);
    EXPECT_TRUE(std::isfinite(error));
    for (int id = 1; id <= 4; ++id)
      EXPECT_TRUE(vectorNear(*m.predictions().predictedPosition(id), t.expected(id, x), 1e-5)) << id;
    for (uint32_t i = 0; i < x.count; ++i) EXPECT_EQ(x[i], before[i]) << i;
    // The same frame again gives the same positions.
    KtVector3d first = *m.predictedPosition(2);
    m.calcPredicted(x);
    EXPECT_TRUE(vectorNear(*m.predictedPosition(2), first, 0));
  }
  // Ids 0, 5 and -1 lie outside 1..numMarkers and read as the origin instead of failing.
  for (int outside : {0, 5, -1}) EXPECT_TRUE(vectorNear(*m.predictedPosition(outside), KtVector3d(0, 0, 0), 0));
}

// The settings {1, 2, 3, 4} are distinct so each value can be traced to the minimizer field it
// lands in.
TEST_F(KhpAnalyzeManagerTest, GroupsGetTheirBonesVariablesAndMinimisers) {
  TwoGroups t;
  KhpAnalyzeManager m;
  const float settings[4] = {1, 2, 3, 4};
  m.setup(t.p, t.b, t.limits, settings);
  ASSERT_TRUE(m.isReady()) << takeMessages();

  EXPECT_EQ(m.findBone(2)->name, "Child");
  EXPECT_EQ(m.groupOfBone(3), 1);
  // Bone 9 does not exist, so its group is -1.
  EXPECT_EQ(m.groupOfBone(9), -1);
  // Bone 1 belongs to group 0, so looking it up in group 1 finds nothing.
  EXPECT_EQ(m.findBoneInGroup(1, 1), nullptr);
  EXPECT_EQ(m.findBoneByName("Other"), m.findBoneByNameInGroup(1, "Other"));
  EXPECT_EQ(m.findBoneByName("Nobody"), nullptr);

  int index = 0;
  // Global variable 3 is the first variable of group 1. The index comes back 1-based (used as i -
  // 1 further down).
  EXPECT_EQ(m.variableSet(3, index), &m.group(1).activeSet);
  EXPECT_EQ(index, 1);
  // Variable 4 moves no body, so it has no set and the index is -1. Setting its value right after
  // is expected to be a harmless no-op.
  EXPECT_EQ(m.variableSet(4, index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(m.isVariableActive(4));
  m.setVariableValue(4, 5.0f);
  EXPECT_TRUE(m.isVariableActive(2));
  // Variables 1 to 3 are active after setup; variable 4, which belongs to no group, is never
  // counted.
  EXPECT_EQ(m.numActiveVariables(), 3);
  m.deactivateVariable(2);
  EXPECT_FALSE(m.isVariableActive(2));
  m.clearActiveVariables();
  EXPECT_EQ(m.numActiveVariables(), 0);
  m.activateAllVariables();
  EXPECT_EQ(m.numActiveVariables(), 3);
  m.setVariableValue(2, 0.75f);
  // Variable 2 is local index 2 of group 0, which is slot 1 of the 0-based value array.
  EXPECT_EQ(m.group(0).activeSet.value[1], 0.75);

  for (int g = 0; g < 2; ++g) {
    const KhpMinimizer& mini = *m.group(g).minimizer;
    EXPECT_EQ(mini.root, m.group(g).tree);
    EXPECT_EQ(mini.variables, &m.group(g).activeSet);
    // 200 and 2000 are not in the settings array; setup supplies them itself.
    EXPECT_EQ(mini.iterationLimit, 200);
    EXPECT_EQ(mini.totalIterationLimit, 0);
    EXPECT_EQ(mini.boundWeight, 2000.0);
    EXPECT_EQ(mini.initialStep, 3.0);
    EXPECT_EQ(mini.minStep, 2.0);
    EXPECT_EQ(mini.gradientTolerance, 1.0);
    EXPECT_EQ(mini.lineTolerance, 4.0);
    // Each group's gradient has exactly as many entries as its active set.
    EXPECT_EQ(mini.gradient.count, uint32_t(m.group(g).activeSet.n));
  }
  EXPECT_EQ(m.minimizerTolerance(), 1.0);
  EXPECT_EQ(m.objectiveWeight(), 2000.0);
  // The setter must reach every group; it is checked here on group 1.
  m.setMinimizerTolerance(0.5);
  EXPECT_EQ(m.group(1).minimizer->gradientTolerance, 0.5);
  KhpMinimizerOptions options;
  m.minimizerOptions(options);
  EXPECT_EQ(options.tolerance, 0.5);
  options.iterationLimit = 7;
  m.setMinimizerOptions(options);
  EXPECT_EQ(m.group(1).minimizer->iterationLimit, 7);
  // Mode 0 selects update formula 0 in each minimizer (checked on group 0).
  m.setMinimizerMode(0);
  EXPECT_EQ(m.group(0).minimizer->updateFormula, 0);
}

// Drifting hangs under a body that does not exist, so no tree reaches the reference frame and no
// group forms. The marker is still counted, in group -1. calcPredicted returns NaN, leaves x alone
// and predicts the origin.
TEST_F(KhpAnalyzeManagerTest, WithoutABodyUnderTheReferenceFrameThereIsNoGroup) {
  TestProblem t;
  t.vars(1);
  t.body("Drifting", "Elsewhere", {{1, 1}});
  t.real(1, "Drifting", KtVector3d(1, 1, 1));
  KhpAnalyzeManager m;
  m.setup(t.p, t.b, t.limits, kNoSettings);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(m.isEmpty());
  EXPECT_TRUE(m.isReady());
  EXPECT_EQ(m.numMarkers(), 1);
  EXPECT_EQ(m.groupOfMarker(1), -1);
  KtVectorN x = values({3});
  EXPECT_TRUE(std::isnan(m.calcPredicted(x)));
  EXPECT_EQ(x[0], 3);
  EXPECT_TRUE(vectorNear(*m.predictedPosition(1), KtVector3d(0, 0, 0), 0));
}

// Worked values: body A maps code 1 to variable 1, so with x1 = 1 marker 1 at (0,1,0) lands at
// (1,1,0). Id 3 has no marker and marker 5's body is in no group, so both predict the origin.
TEST_F(KhpAnalyzeManagerTest, MarkersInNoGroupPredictTheOrigin) {
  // Real markers 1, 2 and 4: no marker has id 3; marker 5 sits on a body that
  // hangs nowhere.
  TestProblem t;
  t.vars(1);
  t.body("A", "ReferenceSystemZero", {{1, 1}});
  t.body("Lost", "Nowhere", {});
  t.real(1, "A", KtVector3d(0, 1, 0));
  t.real(2, "A", KtVector3d(0, 2, 0));
  t.real(4, "A", KtVector3d(0, 4, 0));
  t.real(5, "Lost", KtVector3d(5, 5, 5));
  KhpAnalyzeManager m;
  m.setup(t.p, t.b, t.limits, kNoSettings);
  ASSERT_TRUE(m.isReady()) << takeMessages();
  KtVectorN x = values({1});
  m.calcPredicted(x);
  EXPECT_EQ(m.numMarkers(), 5);
  struct Row {
    int id;
    KtVector3d at;
  } rows[] = {{1, {1, 1, 0}}, {2, {1, 2, 0}}, {3, {0, 0, 0}}, {4, {1, 4, 0}}, {5, {0, 0, 0}}};
  for (const Row& r : rows) EXPECT_TRUE(vectorNear(*m.predictedPosition(r.id), r.at, 1e-12)) << r.id;
}

// Worked values, as in the rows: marker 1 on A moves by x1 = 10 along X to (11,0,0). Marker 2 on C
// moves by x3 = 30 to (32,0,0). Marker 4 on B moves by x2 = 20 along Y to (4,20,0). Group 0 holds
// C alone and group 1 holds A and B, which are joined by the pair 5/6.
TEST_F(KhpAnalyzeManagerTest, PairsStayWithinTheirGroup) {
  // The artificial pair joins A and B into one group, renumbered with C's
  // markers out; the double marker on C doubles marker 1 of the other group.
  TestProblem t;
  t.vars(3);
  t.body("A", "ReferenceSystemZero", {{1, 1}});
  t.body("C", "ReferenceSystemZero", {{1, 3}});
  t.body("B", "ReferenceSystemZero", {{2, 2}});
  t.real(1, "A", KtVector3d(1, 0, 0));
  t.real(2, "C", KtVector3d(2, 0, 0));
  t.doubled(3, 1, "C", KtVector3d(3, 0, 0));
  t.doubled(4, 1, "B", KtVector3d(4, 0, 0));
  t.pair(5, 6, "A", "B", KtVector3d(0, 0, 5), KtVector3d(0, 0, 6));
  KhpAnalyzeManager m;
  m.setup(t.p, t.b, t.limits, kNoSettings);
  ASSERT_TRUE(m.isReady()) << takeMessages();
  ASSERT_EQ(m.numGroups(), 2);
  EXPECT_EQ(m.groupOfMarker(2), 0);
  EXPECT_EQ(m.groupOfMarker(5), 1);
  EXPECT_EQ(m.pairMarker(4).id, 1);
  EXPECT_EQ(m.pairMarker(1).id, 4);
  EXPECT_EQ(m.pairMarker(6).id, 5);
  // Marker 3 doubles marker 1, but the two sit in different groups, so marker 3 gets no partner
  // (id 0).
  EXPECT_EQ(m.pairMarker(3).id, 0);
  KtVectorN x = values({10, 20, 30});
  m.calcPredicted(x);
  struct Row {
    int id;
    KtVector3d at;
  } rows[] = {{1, {11, 0, 0}}, {2, {32, 0, 0}}, {3, {33, 0, 0}}, {4, {4, 20, 0}}, {5, {10, 0, 5}}, {6, {0, 20, 6}}};
  for (const Row& r : rows) EXPECT_TRUE(vectorNear(*m.predictedPosition(r.id), r.at, 1e-12)) << r.id;
}

// Three failing set-ups, each checked for its message and for how much of the manager survives.
TEST_F(KhpAnalyzeManagerTest, SetupFailuresLeaveTheirMessages) {
  {
    TwoGroups t;
    // One body definition marker fewer than the problem declares: setup stops before any marker is
    // counted.
    t.b.removeLastRealMarker();
    KhpAnalyzeManager m;
    m.setup(t.p, t.b, t.limits, kNoSettings);
    EXPECT_EQ(takeMessages(), "The number of real markers in the problem definition and body definition do not match.");
    EXPECT_EQ(m.numMarkers(), 0);
    EXPECT_TRUE(m.isEmpty());
    EXPECT_FALSE(m.isReady());
  }
  {
    TwoGroups t;
    KhBDBody z;
    z.name = "Z";
    // A body known only to the body definition: the group's tree is never built.
    t.b.addBody(z);
    KhpAnalyzeManager m;
    m.setup(t.p, t.b, t.limits, kNoSettings);
    EXPECT_EQ(takeMessages(), "Model data file references body 'Z'\nbut this body is not in the problem definition file.");
    EXPECT_FALSE(m.isReady());
    EXPECT_EQ(m.group(0).tree, nullptr);
  }
  {
    // A second set-up starts from scratch; two roots of one name make their
    // first group fail validation, after the groups before it were built.
    TwoGroups t;
    KhpAnalyzeManager m;
    m.setup(t.p, t.b, t.limits, kNoSettings);
    ASSERT_TRUE(m.isReady());
    // The second setup on the same manager starts over with four groups. Groups 0 and 1 are built
    // before group 2 (the first Twin) fails validation and is left with no tree and no records.
    t.body("Twin", "ReferenceSystemZero", {});
    t.body("Twin", "ReferenceSystemZero", {});
    m.setup(t.p, t.b, t.limits, kNoSettings);
    EXPECT_EQ(takeMessages(), "Body Twin occurs more than once in the problem definition.");
    EXPECT_FALSE(m.isReady());
    ASSERT_EQ(m.numGroups(), 4);
    EXPECT_NE(m.group(1).tree, nullptr);
    EXPECT_EQ(m.group(2).tree, nullptr);
    EXPECT_EQ(m.group(2).records, nullptr);
  }
}

// The helper sets a weight only when it is given one >= 0. An unset weight reads back as -1.
TEST_F(KhpAnalyzeManagerTest, LimitsBecomeTheBoundsOfTheGroupVariables) {
  TwoGroups t;
  auto limit = [&](int id, int mode, float lower, float upper, float lowerWeight, float upperWeight) {
    KhSysVarLimit l(id);
    l.mode = mode;
    l.lower = lower;
    l.upper = upper;
    if (lowerWeight >= 0) l.lowerWeight.set(lowerWeight);
    if (upperWeight >= 0) l.upperWeight.set(upperWeight);
    t.limits.appendCopy(l);
  };
  limit(1, KhSysVarLimit::kUpper, 0, 5, -1, 3);
  limit(2, KhSysVarLimit::kBoth, -1, 1, -1, -1);
  limit(3, KhSysVarLimit::kLower, -2, 0, 0.5f, -1);
  limit(4, KhSysVarLimit::kBoth, -9, 9, 1, 1);
  KhpAnalyzeManager m;
  m.setup(t.p, t.b, t.limits, kNoSettings);
  ASSERT_TRUE(m.isReady()) << takeMessages();
  struct Row {
    int v;
    int kind;
    double lowerState, upperState;
  } rows[] = {{1, 1, -1, 3}, {2, 2, -1, -1}, {3, -1, 0.5, -1}, {4, 0, 0, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(m.boundKind(r.v), r.kind) << r.v;
    EXPECT_EQ(m.lowerState(r.v), r.lowerState) << r.v;
    EXPECT_EQ(m.upperState(r.v), r.upperState) << r.v;
  }
  int i;
  // i is 1-based, hence the i - 1 indexing of the set's arrays.
  const KtActiveSet& set = *m.variableSet(3, i);
  EXPECT_EQ(set.lowerBound[i - 1], -2.0);
  EXPECT_EQ(set.name[i - 1], "var3");
  m.setUpperBound(3, 8.5f);
  m.setUpperState(3, 0.25f);
  // Variable 4 has no set, so this call must change nothing.
  m.setLowerBound(4, 1.0f);
  EXPECT_EQ(set.upperBound[i - 1], 8.5);
  EXPECT_EQ(m.upperState(3), 0.25);

  // The bound kinds by mode, with a limit outside the set ignored.
  KtActiveSet own(2);
  KhSysVarLimit none(1);
  none.mode = 7;
  KhpApplyLimit(own, none, 1);
  KhpApplyLimit(own, none, 3);
  EXPECT_EQ(own.boundKind[0], KtActiveSet::kNoBound);
  EXPECT_EQ(own.lowerState[0], -1.0);
}

// Settings are read as [0] tolerance, [1] minimum step, [2] initial step, [3] line tolerance. The
// second argument is the iteration limit; the objective weight is always 2000.
TEST(KhpMakeMinimizerOptions, TakesTheSettingsInTheMinimisersOrder) {
  const float settings[4] = {0.5f, 0.25f, 0.125f, 2.0f};
  KhpMinimizerOptions o = KhpMakeMinimizerOptions(settings, 200);
  EXPECT_EQ(o.initialStep, 0.125);
  EXPECT_EQ(o.minStep, 0.25);
  EXPECT_EQ(o.tolerance, 0.5);
  EXPECT_EQ(o.lineTolerance, 2.0);
  EXPECT_EQ(o.iterationLimit, 200);
  EXPECT_EQ(o.totalIterationLimit, 0);
  EXPECT_EQ(o.objectiveWeight, 2000.0);
  EXPECT_EQ(o.reserved, 0.0);
}

}  // namespace ZTCL_TEST_FILE_ID
