/*
 * Tests KaMatchModelBodies, which decides whether two models with their mappings share the same
 * moving structure and, when asked, fills a map from one model's body names to the other's. Most
 * cases build two three-body Skeletons and then change one matrix element with nudge, so each test
 * checks one rule: tolerances, agreeing body maps and locked records, naming, static subtrees or
 * free translations. The same file covers KaAttributeRecordsEqual, movingBodies and
 * KaHasMovingDescendant. The last case runs all of them over chains deep enough that they have to
 * work on a reduced stack.
 */
#include "motion/KaMatchModelBodies.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/motion/MappingTestSupport.h"
#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::bodyMap;

// A moving body map: TX TY TZ RZ RY RX on variables from `first` on.
KaUnlockedBodyMap moving(int bodyId, int first = 1) {
  return bodyMap(bodyId, {first, first + 1, first + 2, first + 3, first + 4, first + 5});
}
// Only the rotations move.
KaUnlockedBodyMap turning(int bodyId) { return bodyMap(bodyId, {0, 0, 0, 1, 2, 3}); }

// Writes each pair as "from>to", with a blank between pairs, in the map's iteration order. The
// expected strings show that order is sorted by key.
std::string namesText(const KaBodyNameMap& names) {
  std::string s;
  for (const auto& n : names) s += std::string(s.empty() ? "" : " ") + n.first.chars() + ">" + n.second.chars();
  return s;
}

// A skeleton: root, "pelvis" moving at (0, 0, 1) with two moving thighs at
// x = -0.2 and 0.2, the names given.
struct Skeleton {
  KaModel model;
  KaUnlockedMapping mapping;

  // Body 0 is the root and body 1 hangs under it, with thighs 2 and 3 under body 1. Only body 1
  // maps translations, so a thigh's position still counts when translations are free.
  Skeleton(const char* pelvis, const char* left, const char* right) {
    model.addRootBody();
    addBody(model, 1, 0, pelvis, KtPoint(0, 0, 1));
    addBody(model, 2, 1, left, KtPoint(-0.2f, 0, 0));
    addBody(model, 3, 1, right, KtPoint(0.2f, 0, 0));
    mapping.addBodyMapCopy(moving(1));
    mapping.addBodyMapCopy(turning(2));
    mapping.addBodyMapCopy(turning(3));
  }
};

// Passes a's model and mapping first, so names, when given, maps a's body names to b's.
bool matches(const Skeleton& a, const Skeleton& b, KaBodyNameMap* names = nullptr, bool translationsFree = false) {
  return KaMatchModelBodies(a.model, a.mapping, b.model, b.mapping, names, translationsFree);
}

// Reads the body's matrix, adds by to one element and writes it back with setMatrix. Row 3 holds
// the origin, as the origin cases below use it.
void nudge(KaModel& m, int bodyId, int row, int column, float by) {
  KtCoordSystem matrix = m.body(bodyId)->matrix();
  matrix(row, column) += by;
  m.body(bodyId)->setMatrix(matrix);
}

TEST(KaMatchModelBodiesTest, SameTreesUnderOtherNamesMatchPlaceByPlace) {
  Skeleton a("pelvis", "lthigh", "rthigh"), b("hip", "left", "right");
  KaBodyNameMap names;
  // A stale entry is put in first. The expected text after the match lacks it, so the map is
  // emptied before it is filled.
  names["stale"] = "entry";
  ASSERT_TRUE(matches(a, b, &names));
  // The root appears as ReferenceSystemZero on both sides, so the roots are paired too.
  EXPECT_EQ(namesText(names),
            "ReferenceSystemZero>ReferenceSystemZero lthigh>left pelvis>hip rthigh>right");
  EXPECT_TRUE(matches(a, b));

  // Swapped thigh positions in b: each thigh goes to the body at its place.
  Skeleton swapped("hip", "right", "left");
  // Body 2, named "right", moves from x -0.2 to 0.2, and body 3, named "left", moves to -0.2. a's
  // lthigh at -0.2 therefore pairs with "left" by place, not by body id.
  nudge(swapped.model, 2, 3, 0, 0.4f);
  nudge(swapped.model, 3, 3, 0, -0.4f);
  ASSERT_TRUE(matches(a, swapped, &names));
  EXPECT_EQ(namesText(names),
            "ReferenceSystemZero>ReferenceSystemZero lthigh>left pelvis>hip rthigh>right");

  KaModel empty;
  // A model with no bodies at all matches nothing.
  EXPECT_FALSE(KaMatchModelBodies(empty, a.mapping, b.model, b.mapping, nullptr, false));
}

TEST(KaMatchModelBodiesTest, RotationsAndOriginsAgreeWithinTheTolerance) {
  struct Row {
    const char* what;
    int bodyId, row, column;
    float by;
    bool match;
  } rows[] = {
      {"rotation element 0.0009 off", 1, 0, 1, 0.0009f, true},
      {"rotation element 0.002 off", 1, 0, 1, 0.002f, false},
      {"thigh rotation 0.002 off", 2, 2, 2, 0.002f, false},
      {"thigh origin 0.0015 off", 2, 3, 1, 0.0015f, false},
  };
  // Only the 0.0009 change passes, so the rotation tolerance lies between 0.0009 and 0.002. A
  // thigh's origin already fails at 0.0015.
  for (const Row& r : rows) {
    Skeleton a("p", "l", "r"), b("p", "l", "r");
    nudge(b.model, r.bodyId, r.row, r.column, r.by);
    EXPECT_EQ(matches(a, b), r.match) << r.what;
  }
  for (float by : {0.0005f, 0.0015f}) {
    Skeleton a("p", "l", "r"), b("p", "l", "r");
    KtCoordSystem root;
    // All three root coordinates are off by the same amount. Per the check below, a root 0.0005
    // apart matches and one 0.0015 apart does not.
    root.setOrigin(KtPoint(3 + by, -2 + by, 1 + by));
    b.model.body(0)->setMatrix(root);
    root.setOrigin(KtPoint(3, -2, 1));
    a.model.body(0)->setMatrix(root);
    EXPECT_EQ(matches(a, b), by < 0.001f) << "roots " << by << " apart";
  }
}

TEST(KaMatchModelBodiesTest, BodyMapsAndTheirLockedRecordsMustAgree) {
  Skeleton a("p", "l", "r");
  {
    Skeleton b("p", "l", "r");
    // Body 2's map is replaced by one that moves all six channels on variables 7 to 12, so the
    // body maps differ although the models are equal.
    b.mapping.removeBodyMap(2);
    b.mapping.addBodyMapCopy(moving(2, 7));
    EXPECT_FALSE(matches(a, b)) << "other body map";
  }
  {
    Skeleton b("p", "l", "r");
    b.mapping.removeBodyMap(3);
    EXPECT_FALSE(matches(a, b)) << "body map on one side only";
  }
  // A locked mapping holding ids matches only an equal record.
  KaLockedMapping lockedA(a.mapping), lockedB(a.mapping);
  // Both locked mappings copy a's mapping and carry a present record, but only lockedA gets an id.
  lockedA.lockedSet().present = lockedB.lockedSet().present = true;
  lockedA.lockedSet().ids = {1};
  Skeleton b("p", "l", "r");
  EXPECT_FALSE(KaMatchModelBodies(a.model, lockedA, b.model, b.mapping, nullptr, false));
  EXPECT_TRUE(KaMatchModelBodies(a.model, lockedB, b.model, b.mapping, nullptr, false)) << "empty set counts as absent";
  lockedB.lockedSet().ids = {1};
  EXPECT_TRUE(KaMatchModelBodies(a.model, lockedA, b.model, lockedB, nullptr, false));
}

TEST(KaMatchModelBodiesTest, AttributeRecordsCompareFlagsAndIdsOnlyWhenPresent) {
  // Taken together, the rows show that a null record, an empty one and an empty one marked present
  // all compare equal. Once ids exist, both the ids and the present flag must agree.
  KaLockedSysVarSet empty, emptyFlagged, one, oneFlagged, two;
  emptyFlagged.present = true;
  one.ids = {1};
  oneFlagged.present = true;
  oneFlagged.ids = {1};
  two.ids = {1, 2};
  struct Row {
    const KaLockedSysVarSet* a;
    const KaLockedSysVarSet* b;
    bool equal;
  } rows[] = {
      {nullptr, nullptr, true}, {nullptr, &empty, true},     {&emptyFlagged, &empty, true},
      {nullptr, &one, false},   {&one, &oneFlagged, false},  {&one, &two, false},
      {&two, &two, true},       {&oneFlagged, &oneFlagged, true},
  };
  // &r - rows gives the row index, which names the failing row.
  for (const Row& r : rows) EXPECT_EQ(KaAttributeRecordsEqual(r.a, r.b), r.equal) << &r - rows;
}

TEST(KaMatchModelBodiesTest, TwoFittingChildrenAreResolvedByName) {
  // Both thighs at the same place: each of a's has two candidates.
  auto sameSpot = [](const char* left, const char* right) {
    Skeleton s("p", left, right);
    // Moves the right thigh from x 0.2 to -0.2, onto the left one, so both of b's thighs fit each
    // of a's.
    nudge(s.model, 3, 3, 0, -0.4f);
    return s;
  };
  Skeleton a = sameSpot("l", "r");
  KaBodyNameMap names;
  // With two candidates by place, the name decides: a's "l" pairs with b's "l", even though that
  // is b's body 3.
  ASSERT_TRUE(matches(a, sameSpot("r", "l"), &names));
  EXPECT_EQ(namesText(names), "ReferenceSystemZero>ReferenceSystemZero l>l p>p r>r");
  EXPECT_FALSE(matches(a, sameSpot("x", "y"))) << "neither candidate has the name";
  EXPECT_FALSE(matches(a, sameSpot("l", "l"))) << "two candidates have the name";
}

TEST(KaMatchModelBodiesTest, StaticSubtreesMatchWhateverTheirShape) {
  Skeleton a("p", "l", "r"), b("p", "l", "r");
  // Bodies 4 and 5 have no body map, so they are static. a hangs a two-body chain under thigh 2,
  // and b hangs one differently placed body there.
  addBody(a.model, 4, 2, "foot", KtPoint(0, 0, -1));
  addBody(a.model, 5, 4, "toes", KtPoint(0, 1, 0));
  addBody(b.model, 4, 2, "shoe", KtPoint(0, 5, 0));
  EXPECT_TRUE(matches(a, b));
  // Once the foot moves, the shapes count.
  a.mapping.addBodyMapCopy(turning(4));
  EXPECT_FALSE(matches(a, b));
}

TEST(KaMatchModelBodiesTest, FreeTranslationsLetMovedBodiesSitElsewhere) {
  Skeleton a("p", "l", "r"), b("p", "l", "r");
  // Row 3 column 2 is the origin's z. With translationsFree the translating pelvis is not compared
  // by position.
  nudge(b.model, 1, 3, 2, 0.5f);  // the pelvis, which translates, sits higher
  EXPECT_FALSE(matches(a, b, nullptr, false));
  EXPECT_TRUE(matches(a, b, nullptr, true));
  nudge(b.model, 2, 3, 2, 0.5f);  // a thigh only turns: its position still counts
  EXPECT_FALSE(matches(a, b, nullptr, true));
}

TEST(KaMatchModelBodiesTest, MovingBodiesAreTheTopmostInDepthFirstOrder) {
  KaModel m;
  m.addRootBody();
  addBody(m, 1, 0, "static");
  addBody(m, 2, 1, "moving under static");
  addBody(m, 3, 2, "moving under moving");
  addBody(m, 4, 0, "moving");
  addBody(m, 5, 0, "static leaf");
  KaUnlockedMapping mapping;
  mapping.addBodyMapCopy(turning(2));
  mapping.addBodyMapCopy(turning(3));
  mapping.addBodyMapCopy(bodyMap(4, {1, 0, 0, 0, 0, 0}));
  mapping.addBodyMapCopy(bodyMap(5, {0, 0, 0, 0, 0, 0}));  // locked: does not move

  KtList<KaGenericBody*> list;
  // Only topmost moving bodies are listed. Body 2 sits under static body 1, and body 4 sits under
  // the root. Body 3 lies under moving body 2, and body 5's all-zero map does not move.
  m.movingBodies(list, mapping);
  std::string got;
  for (KtListReadCursor<KaGenericBody*> c(&list); !c.atEnd(); c.next()) got += std::to_string(c.item()->id());
  EXPECT_EQ(got, "24");

  // Body 1 has moving descendants 2 and 3. Body 2 has 3. Body 3 is a leaf and body 5 has no
  // children.
  EXPECT_TRUE(KaHasMovingDescendant(*m.body(1), mapping));
  EXPECT_TRUE(KaHasMovingDescendant(*m.body(2), mapping));
  EXPECT_FALSE(KaHasMovingDescendant(*m.body(3), mapping));
  EXPECT_FALSE(KaHasMovingDescendant(*m.body(5), mapping));

  KaModel empty;
  empty.movingBodies(list, mapping);
  // The list still holds the two earlier entries, so movingBodies on an empty model adds nothing
  // and does not clear the list first.
  EXPECT_EQ(list.count(), 2u);
}

TEST(KaMatchModelBodiesTest, DeepChainsMatchOnASmallStack) {
  // Far deeper than a 1 MB stack would take one call per level.
  const int depth = 20000, step = 20;
  KaModel a, b;
  KaUnlockedMapping mappingA, mappingB;
  a.addRootBody();
  b.addRootBody();
  // Each body sits one unit along y from its parent. The names differ on every level, so the
  // pairing rests on place alone.
  for (int id = 1; id <= depth; ++id) {
    addBody(a, id, id - 1, ("a" + std::to_string(id)).c_str(), KtPoint(0, 1, 0));
    addBody(b, id, id - 1, ("z" + std::to_string(id)).c_str(), KtPoint(0, 1, 0));
  }
  // Every 20th body turns, with the same maps on both sides.
  for (int id = step; id <= depth; id += step) {
    mappingA.addBodyMapCopy(turning(id));
    mappingB.addBodyMapCopy(turning(id));
  }
  KaBodyNameMap names;
  bool matched = false, moves = false;
  KtList<KaGenericBody*> topmost;
  testsupport::onSmallStack([&] {
    matched = KaMatchModelBodies(a, mappingA, b, mappingB, &names, false);
    moves = KaHasMovingDescendant(*a.body(0), mappingA);
    a.movingBodies(topmost, mappingA);
  });
  EXPECT_TRUE(matched);
  // One entry for each of the 20000 bodies plus the root.
  EXPECT_EQ(names.size(), size_t(depth) + 1);
  EXPECT_STREQ(names[KtStr(("a" + std::to_string(depth)).c_str())].chars(), ("z" + std::to_string(depth)).c_str());
  EXPECT_TRUE(moves);
  ASSERT_EQ(topmost.count(), 1u);
  // Body 20 is the only topmost moving body, because every later moving body lies below it.
  EXPECT_EQ(topmost.at(0)->id(), step);

  // The deepest body turned in b: no match.
  nudge(b, depth, 0, 1, 0.01f);
  testsupport::onSmallStack([&] { matched = KaMatchModelBodies(a, mappingA, b, mappingB, nullptr, false); });
  EXPECT_FALSE(matched);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
