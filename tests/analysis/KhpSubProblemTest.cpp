/*
 * Tests the splitting of a body problem into independent groups, plus the helpers used for the
 * split. KhpFindBodyGroups walks the bodies hanging under ReferenceSystemZero and merges roots
 * whose subtrees share a variable or are linked by an artificial pair across subtrees. For each
 * group it returns body names, marker flags and variable flags. KhpExtractSubProblem takes one
 * group's three lists and builds a renumbered sub-problem, returning maps from new ids to old
 * ones. TestProblem fills the problem definition, and Groups runs the search in its constructor so
 * the three lists always come from one call.
 */
#include "analysis/KhpSubProblem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::MessageStackTest;
using testsupport::takeMessages;

namespace {

std::vector<std::string> strings(const KtDArray<KtStr>& names) {
  std::vector<std::string> out;
  for (const KtStr& n : names) out.push_back(n.chars());
  return out;
}

std::vector<int> ints(const KtArray<int>& values) { return std::vector<int>(values.begin(), values.end()); }

struct Groups {
  // names, markers and vars are parallel: entry g of each describes group g. The flag arrays are
  // indexed by id − 1.
  explicit Groups(const KhProbDef& p) { KhpFindBodyGroups(names, markers, vars, p); }
  KtDArray<KtDArray<KtStr>> names;
  KtDArray<KtDArray<int>> markers;
  KtDArray<KtDArray<int>> vars;
};

using Names = std::vector<std::vector<std::string>>;

Names allNames(const Groups& g) {
  Names out;
  for (const KtDArray<KtStr>& n : g.names) out.push_back(strings(n));
  return out;
}

}  // namespace

TEST(KhpFindBodyGroups, RootsSharingAVariableFormOneGroupAfterTheLoneRoot) {
  // Roots A, B, C in body order; A and C use variable 3, B only its own.
  TestProblem t;
  t.vars(4);
  // Mappings read as {slot, variable}: A uses variables 1 and 3, A1 uses 2, B uses 4 and C uses 3,
  // so A and C merge through variable 3.
  t.body("A", "ReferenceSystemZero", {{1, 1}, {6, 3}});
  t.body("A1", "A", {{4, 2}});
  t.body("B", "ReferenceSystemZero", {{2, 4}});
  t.body("C", "ReferenceSystemZero", {{5, 3}});
  t.body("A2", "A1", {});
  t.real(1, "A2");
  t.real(2, "B");
  t.real(3, "C");
  t.fix(4, "A");

  Groups g(t.p);
  EXPECT_EQ(allNames(g), (Names{{"B"}, {"A", "A1", "A2", "C"}}));
  ASSERT_EQ(g.markers.count(), 2);
  // Only marker 2 (real, on B) is in the lone group; markers 1, 3 and 4 sit on A2, C and A.
  EXPECT_EQ(ints(g.markers[0]), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(ints(g.markers[1]), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_EQ(ints(g.vars[0]), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(ints(g.vars[1]), (std::vector<int>{1, 1, 1, 0}));
}

TEST(KhpFindBodyGroups, ArtificialPairsLinkRootsOnlyAcrossSubtrees) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    Names groups;
  } cases[] = {
      {"within one subtree", "A1", "A", {{"A", "A1"}, {"B"}}},
      {"across subtrees", "B", "A1", {{"A", "A1", "B"}}},
      {"second body nowhere", "A", "Nowhere", {{"A", "A1"}, {"B"}}},
  };
  for (const Case& c : cases) {
    TestProblem t;
    t.vars(2);
    t.body("A", "ReferenceSystemZero", {{1, 1}});
    t.body("A1", "A", {});
    t.body("B", "ReferenceSystemZero", {{1, 2}});
    t.pair(1, 2, c.first, c.second);
    Groups g(t.p);
    EXPECT_EQ(allNames(g), c.groups) << c.name;
    // Both points go with the group of the pair's first body.
    int withPair = c.groups.size() == 1 || std::string(c.first) != "B" ? 0 : 1;
    EXPECT_EQ(ints(g.markers[withPair]), (std::vector<int>{1, 1})) << c.name;
  }
}

TEST(KhpFindBodyGroups, BodiesThatHangNowhereBelongToNoGroup) {
  TestProblem t;
  t.vars(3);
  // Loop1 and Loop2 are each other's parent, and Lost has an unknown parent, so none of them
  // reaches the reference frame.
  t.body("Loop1", "Loop2", {{1, 1}});
  t.body("Loop2", "Loop1", {{1, 2}});
  t.body("Lost", "Nowhere", {{1, 3}});
  t.real(1, "Loop1");
  Groups none(t.p);
  EXPECT_EQ(none.names.count(), 0);

  t.body("Root", "ReferenceSystemZero", {{1, 3}});
  t.body("Child", "Root", {});
  Groups g(t.p);
  EXPECT_EQ(allNames(g), (Names{{"Root", "Child"}}));
  // Marker 1 sits on Loop1, which is outside the group. Lost also uses variable 3, but only Root
  // counts.
  EXPECT_EQ(ints(g.markers[0]), (std::vector<int>{0}));
  EXPECT_EQ(ints(g.vars[0]), (std::vector<int>{0, 0, 1}));

  KtDArray<int> roots;
  roots.append(3);
  // roots holds body indices: Root is body 3. The result is the index into roots, or −1 when the
  // body is under no listed root, including the reference name itself.
  EXPECT_EQ(KhpRootOfBody(t.p, roots, "Child"), 0);
  EXPECT_EQ(KhpRootOfBody(t.p, roots, "Loop1"), -1);
  EXPECT_EQ(KhpRootOfBody(t.p, roots, "Lost"), -1);
  EXPECT_EQ(KhpRootOfBody(t.p, roots, "ReferenceSystemZero"), -1);
}

TEST(KhpFindBodyGroups, ChildListsAndSubtreeWalks) {
  TestProblem t;
  t.vars(4);
  t.body("Hips", "ReferenceSystemZero", {{1, 2}, {2, 1}});
  t.body("Spine", "Hips", {{6, 3}, {4, 2}});
  t.body("Orphan", "Missing", {{4, 4}});
  t.body("Head", "Spine", {{6, 4}});
  t.body("Leg", "Hips", {});
  KtDArray<KtDArray<int>> lists;
  KhpBuildChildLists(t.p, lists);
  ASSERT_EQ(lists.count(), 6);
  // Entry 0 lists the bodies directly under the reference frame, and entry i + 1 lists the
  // children of body i. Orphan, whose parent is missing, appears in no list.
  std::vector<std::vector<int>> expected{{0}, {1, 4}, {3}, {}, {}, {}};
  for (int i = 0; i < lists.count(); ++i) EXPECT_EQ(ints(lists[i]), expected[size_t(i)]) << "entry " << i;

  KtDArray<KtStr> names;
  KhpAppendSubtreeNames(names, t.p, 0, lists);
  // Descendants in depth-first order, without the starting body itself.
  EXPECT_EQ(strings(names), (std::vector<std::string>{"Spine", "Head", "Leg"}));
  KtDArray<int> ids;
  ids.append(4);
  KhpSubtreeSysVarIds(ids, t.p, 0, lists);
  // The subtree's variables include Hips' own (1 and 2, with 3 from Spine). New ids are appended
  // in ascending order after the 4 already present, which is not repeated.
  EXPECT_EQ(ints(ids), (std::vector<int>{4, 1, 2, 3}));
}

TEST(KhpFindBodyGroups, NoBodyUnderTheReferenceFrameGivesNoGroup) {
  TestProblem t;
  t.vars(1);
  t.body("Floating", "Elsewhere", {{1, 1}});
  Groups g(t.p);
  EXPECT_EQ(g.names.count(), 0);
  EXPECT_EQ(g.markers.count(), 0);
  EXPECT_EQ(g.vars.count(), 0);
}

TEST(KhpIdMaps, ZeroFlagsAndInverseMaps) {
  KtDArray<int> flags;
  for (int f : {1, 0, 1, 0, 0}) flags.append(f);
  // Returns the 1-based ids of the zero entries.
  EXPECT_EQ(ints(KhpZeroFlagIds(flags)), (std::vector<int>{2, 4, 5}));
  KtDArray<int> map;
  for (int m : {0, 2, 1, 0, 7}) map.append(m);
  // map[i] is the new id of old id i + 1. New 1 comes from old 3 and new 2 from old 2; new 3 has
  // no source and gets 0. Entries 0, and 7 (past the size), are ignored.
  EXPECT_EQ(ints(KhpInvertIdMap(map, 3)), (std::vector<int>{3, 2, 0}));
  EXPECT_EQ(ints(KhpInvertIdMap(map, 0)), std::vector<int>{});
}

TEST(KhpExtractSubProblem, RenumbersTheGroupsMarkersBodiesAndVariables) {
  // The second group, [B, B1]: its markers 2, 5, 6, 7 and 8 become 1 .. 5, its
  // variables 2 and 4 become 1 and 2; variable 3 is used by no body.
  TestProblem whole;
  whole.vars(4);
  whole.body("A", "ReferenceSystemZero", {{1, 1}});
  whole.body("B", "ReferenceSystemZero", {{2, 4}, {6, 2}});
  whole.body("B1", "B", {});
  whole.real(1, "A", KtVector3d(1, 0, 0));
  whole.real(2, "B1", KtVector3d(2, 0, 0));
  whole.fix(3, "A");
  whole.doubled(4, 1, "A");
  whole.doubled(5, 2, "B");
  whole.doubled(6, 1, "B");
  whole.pair(7, 8, "B1", "B", KtVector3d(7, 0, 0), KtVector3d(8, 0, 0));
  // The limit on variable 4 must follow it to variable 2 in the sub-problem.
  KhSysVarLimit limit(4);
  limit.mode = KhSysVarLimit::kUpper;
  limit.upper = 2.5f;
  whole.limits.appendCopy(limit);
  KhBDBody extra;
  extra.name = "NotInProblem";
  whole.b.addBody(extra);

  Groups g(whole.p);
  ASSERT_EQ(allNames(g), (Names{{"A"}, {"B", "B1"}}));
  EXPECT_EQ(ints(g.vars[1]), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(ints(g.vars[0]), (std::vector<int>{1, 0, 0, 0}));

  KhpSubProblem whole3{whole.p, whole.b, whole.limits};
  KhpSubProblem sub;
  KtDArray<int> markerIds, sysVarIds;
  KhpExtractSubProblem(sub, markerIds, sysVarIds, whole3, g.names[1], g.markers[1], g.vars[1]);
  // Extraction logs no messages.
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(ints(markerIds), (std::vector<int>{2, 5, 6, 7, 8}));
  EXPECT_EQ(ints(sysVarIds), (std::vector<int>{2, 4}));

  const KhProbDef& p = sub.probDef;
  EXPECT_EQ(p.lastSysVarId(), 2);
  ASSERT_EQ(p.bodies().count(), 2);
  // mappings is indexed by slot − 1: slot 2 held variable 4, now 2, and slot 6 held variable 2,
  // now 1.
  EXPECT_EQ(p.bodies()[0]->mappings[1].var, 2);
  EXPECT_EQ(p.bodies()[0]->mappings[5].var, 1);
  ASSERT_EQ(p.realMarkers().count(), 1);
  EXPECT_EQ(p.realMarkers()[0]->id, 1);
  ASSERT_EQ(p.doubleMarkers().count(), 2);
  // The doubled numbers follow; marker 1 of the whole problem is not in the group.
  EXPECT_EQ(p.doubleMarkers()[0]->doublePointNumber, 1);
  EXPECT_EQ(p.doubleMarkers()[1]->doublePointNumber, 0);
  ASSERT_EQ(p.artificialMarkers().count(), 1);
  EXPECT_EQ(p.artificialMarkers()[0]->id, 4);
  EXPECT_EQ(p.artificialMarkers()[0]->secondId, 5);

  const KhBodyDef& b = sub.bodyDef;
  std::vector<std::string> bodies;
  for (const KhBDBody* body : b.bodies()) bodies.push_back(body->name.chars());
  // The body definition keeps bodies not in the problem, such as NotInProblem, beside the group's
  // bodies.
  EXPECT_EQ(bodies, (std::vector<std::string>{"B", "B1", "NotInProblem"}));
  ASSERT_EQ(b.artificialMarkers().count(), 2);
  EXPECT_EQ(b.artificialMarkers()[0]->id, 4);
  // The artificial markers 7 and 8 of the body definition become 4 and 5 and keep their x
  // positions.
  EXPECT_EQ(b.artificialMarkers()[0]->x, 7);
  EXPECT_EQ(b.artificialMarkers()[1]->id, 5);
  EXPECT_EQ(b.artificialMarkers()[1]->x, 8);

  ASSERT_EQ(sub.limits.count(), 1);
  EXPECT_NE(sub.limits.find(2), nullptr);
}

}  // namespace ZTCL_TEST_FILE_ID
