/*
 * Tests the body-scaling record and the set that holds records indexed by body id. The record is
 * checked for its zero defaults, deep copies, field-by-field equality, scaling matrix and printed
 * form. The set is checked for adding, looking up, removing and moving records, limit checks,
 * assignment, equality and combining two sets with an id offset. The local helpers build sets
 * either with or without a recorded body count, because only combining records that count.
 * Messages the code reports are collected by the fixture and read back with takeMessages, so each
 * check of a message also clears it for the next one.
 */
#include "model/KaScaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/KaBodyId.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::takeMessages;

namespace {

// Gives the record a unit scaling vector in place of the all-zero default that the first test
// checks.
KaBodyScaling scalingOf(int id, int weightedId = 0) {
  KaBodyScaling s(id, weightedId);
  s.scaling = KtPoint(1, 1, 1);
  return s;
}

// A set holding the ids, each with weighted id 100 + id.
void fill(KaScaling& set, const std::vector<int>& ids) {
  // The distinct weighted ids let later tests see which record ended up where: after a move from 3
  // to 9, id 9 still carries 103.
  for (int id : ids) set.addBodyScaling(scalingOf(id, 100 + id));
}

// Scans every slot from 0 to tableSize - 1, so the ids come back in ascending order and empty
// slots are skipped.
std::vector<int> scalingIds(const KaScaling& set) {
  std::vector<int> ids;
  for (int i = 0; i < set.tableSize(); ++i)
    if (set.hasBodyScaling(i)) ids.push_back(i);
  return ids;
}

// A set with the ids and their recorded body count (combining records it).
void fillCounted(KaScaling& set, const std::vector<int>& ids) {
  // Combining with an empty first set and offset 0 keeps the ids unchanged, while addBodyScaling
  // alone would leave bodyCount at 0.
  KaScaling parts, empty;
  fill(parts, ids);
  set.combine(empty, parts, 0);
}

using KaScalingTest = testsupport::MessageStackTest;

}  // namespace

TEST_F(KaScalingTest, BodyScalingDefaultsAndDeepCopies) {
  KaBodyScaling s;
  EXPECT_EQ(s.bodyId, 0);
  EXPECT_EQ(s.weightedBodyId, 0);
  EXPECT_EQ(s.childIds.count(), 0);
  EXPECT_EQ(s.rotation, KtRotMatrix::identity);
  EXPECT_EQ(s.scaling.x + s.scaling.y + s.scaling.z, 0.0f);
  EXPECT_EQ(s.originToOrigin.x + s.originToOrigin.y + s.originToOrigin.z, 0.0f);

  // The copy, the assignment and the original each own their child-id list, so changing the copy
  // or the assignment must leave s holding only 3.
  s.childIds.append(3);
  KaBodyScaling copy(s);
  copy.childIds[0] = 4;
  KaBodyScaling assigned;
  assigned = s;
  assigned.childIds.append(5);
  EXPECT_EQ(s.childIds.count(), 1);
  EXPECT_EQ(s.childIds[0], 3);
}

TEST_F(KaScalingTest, BodyScalingEqualityComparesEveryField) {
  KaBodyScaling base(5, 3);
  base.childIds.append(2);
  base.scaling = KtPoint(1.2f, 1, 1);
  base.originToOrigin = KtPoint(0, 2.5f, 0);
  EXPECT_TRUE(base == KaBodyScaling(base));

  // Each case changes one field of a copy of base, and both == and != must then report a
  // difference.
  struct Case {
    const char* name;
    void (*change)(KaBodyScaling&);
  } cases[] = {
      {"body id", [](KaBodyScaling& s) { s.bodyId = 6; }},
      {"weighted id", [](KaBodyScaling& s) { s.weightedBodyId = 4; }},
      {"child id", [](KaBodyScaling& s) { s.childIds[0] = 9; }},
      {"child count", [](KaBodyScaling& s) { s.childIds.append(2); }},
      {"rotation", [](KaBodyScaling& s) { s.rotation(1, 2) = 0.5f; }},
      {"scaling", [](KaBodyScaling& s) { s.scaling.z = 2; }},
      {"origin to origin", [](KaBodyScaling& s) { s.originToOrigin.x = 1; }},
      {"NaN", [](KaBodyScaling& s) { s.scaling.x = std::nanf(""); }},
  };
  for (const Case& c : cases) {
    KaBodyScaling other(base);
    c.change(other);
    EXPECT_FALSE(other == base) << c.name;
    EXPECT_TRUE(other != base) << c.name;
  }
  // A NaN in the rotation makes a record unequal even to its own copy, which shows that the fields
  // are compared with float equality and not bit by bit.
  KaBodyScaling withNaN(base);
  withNaN.rotation(0, 0) = std::nanf("");
  EXPECT_FALSE(withNaN == KaBodyScaling(withNaN));
}

TEST_F(KaScalingTest, ScalingMatrixScalesAlongTheRotatedAxes) {
  KaBodyScaling s;
  s.scaling = KtPoint(2, 3, 1);
  KtCoordSystem m;
  s.scalingMatrix(m);
  KtCoordSystem diagonal;
  diagonal(0, 0) = 2;
  diagonal(1, 1) = 3;
  EXPECT_TRUE(m == diagonal);

  // Axis 0 along world Y, axis 1 along world -X: Y is scaled by 2, X by 3.
  KtRotMatrix r(0);
  // The zero-filled matrix gets one entry per row, which maps axis 0 to world Y and axis 1 to
  // world -X, with Z left unchanged.
  r(0, 1) = 1;
  r(1, 0) = -1;
  r(2, 2) = 1;
  s.setRotation(r);
  s.scalingMatrix(m);
  const struct {
    KtPoint in, out;
  } cases[] = {
      {{0, 1, 0}, {0, 2, 0}},
      {{1, 0, 0}, {3, 0, 0}},
      {{0, 0, 1}, {0, 0, 1}},
      {{1, 1, 1}, {3, 2, 1}},
  };
  for (const auto& c : cases) {
    KtPoint p;
    // KtPointsNear allows for float rounding in the matrix product; an exact match is not
    // required.
    KtCoordSystem::transformPoint(p, c.in, m);
    EXPECT_TRUE(KtPointsNear(p, c.out)) << p.x << " " << p.y << " " << p.z;
  }
}

TEST_F(KaScalingTest, PrintoutListsTheFieldsAndEndsWithoutLineEnd) {
  KaBodyScaling s(7, 2);
  s.childIds.append(3);
  s.childIds.append(4);
  std::ostringstream out;
  out << s;
  const std::string text = out.str();
  // An rfind that starts at position 0 can match only there, so this is a prefix check.
  EXPECT_EQ(text.rfind(">--- body scaling for body id = 7\n  weighted body id = 2\n  rotation matrix  = [\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\n  scaling vector   = [ 0  0  0 ]\n  oto correction   = [ 0  0  0 ]\n"), std::string::npos)
      << text;
  const std::string tail = "\n  child bodies     = [  3  4  ]\n<---";
  // Guards the substr below against text that is shorter than the expected tail.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  std::ostringstream none;
  none << KaBodyScaling();
  // An empty child list still prints its brackets, with two spaces between them.
  EXPECT_NE(none.str().find("  child bodies     = [  ]\n<---"), std::string::npos);
}

TEST_F(KaScalingTest, AddsLooksUpAndFindsTheHighestId) {
  KaScaling set;
  EXPECT_EQ(set.maxBodyId(), 0);
  EXPECT_TRUE(set.addBodyScaling(scalingOf(3, 1)));
  // The table grows to id + 1 slots, so adding id 3 gives 4.
  EXPECT_EQ(set.tableSize(), 4);
  EXPECT_TRUE(set.hasBodyScaling(3));
  EXPECT_EQ(set.bodyScaling(3)->weightedBodyId, 1);
  // The ids -1 and 4 lie outside the table, and 0 and 2 are empty slots inside it; all four must
  // report no record.
  for (int id : {-1, 0, 2, 4}) {
    EXPECT_FALSE(set.hasBodyScaling(id)) << id;
    EXPECT_EQ(set.bodyScaling(id), nullptr) << id;
  }

  // A duplicate is refused with a message, and the stored record with weighted id 1 is kept.
  EXPECT_FALSE(set.addBodyScaling(scalingOf(3, 2)));
  EXPECT_EQ(takeMessages(), "There is already a body scaling for body 3.");
  EXPECT_EQ(set.bodyScaling(3)->weightedBodyId, 1);
  EXPECT_EQ(set.maxBodyId(), 3);
  EXPECT_EQ(set.bodyCount(), 0);  // a recorded number, not a live count

  // A set that holds only id 0 reports the same maxBodyId as an empty set.
  KaScaling rootOnly;
  rootOnly.addBodyScaling(scalingOf(0));
  EXPECT_TRUE(rootOnly.hasBodyScaling(0));
  EXPECT_EQ(rootOnly.maxBodyId(), 0);

  KaScaling top;
  // The limit itself is a valid id, so the table reaches kKaMaxBodyId + 1 slots.
  EXPECT_TRUE(top.addBodyScaling(scalingOf(kKaMaxBodyId)));
  EXPECT_EQ(top.tableSize(), kKaMaxBodyId + 1);
}

TEST_F(KaScalingTest, RefusesBodyIdsOutsideTheLimit) {
  KaScaling set;
  fill(set, {1, 5});
  KaScaling before;
  // The snapshot taken by assignment lets every failed call below be checked for leaving the set
  // exactly as it was.
  before = set;
  const struct {
    const char* name;
    bool (*call)(KaScaling&);
    const char* message;
  } cases[] = {
      {"add -1", [](KaScaling& s) { return s.addBodyScaling(scalingOf(-1)); }, "Invalid body id -1."},
      {"add limit + 1", [](KaScaling& s) { return s.addBodyScaling(scalingOf(kKaMaxBodyId + 1)); },
       "Invalid body id 1000001."},
      {"move to 2000000000", [](KaScaling& s) { return s.moveBodyScaling(5, 2000000000); },
       "Invalid body id 2000000000."},
      {"move to -1", [](KaScaling& s) { return s.moveBodyScaling(5, -1); }, "Invalid body id -1."},
      {"move from -7", [](KaScaling& s) { return s.moveBodyScaling(-7, 2); }, "Invalid body id -7."},
      {"move to an occupied id", [](KaScaling& s) { return s.moveBodyScaling(5, 1); }, ""},
      {"move from an empty id", [](KaScaling& s) { return s.moveBodyScaling(2, 3); }, ""},
  };
  // Out-of-range ids report a message, while a move to an occupied id or from an empty one fails
  // without any message.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.call(set)) << c.name;
    EXPECT_EQ(takeMessages(), c.message) << c.name;
    EXPECT_TRUE(set == before) << c.name;
  }
}

TEST_F(KaScalingTest, RemoveAndMoveLeaveTheBodyCount) {
  KaScaling set;
  fillCounted(set, {1, 3, 4});
  EXPECT_EQ(set.bodyCount(), 3);

  set.removeBodyScaling(4);
  // Removing an id beyond the table does nothing and reports nothing.
  set.removeBodyScaling(40);
  EXPECT_EQ(scalingIds(set), (std::vector<int>{1, 3}));
  EXPECT_EQ(set.maxBodyId(), 3);

  // The move grows the table to 10 slots, and moving a record onto its own id still succeeds.
  EXPECT_TRUE(set.moveBodyScaling(3, 9));
  EXPECT_TRUE(set.moveBodyScaling(9, 9));
  EXPECT_EQ(scalingIds(set), (std::vector<int>{1, 9}));
  EXPECT_EQ(set.tableSize(), 10);
  // A move rewrites bodyId to the new slot but keeps weightedBodyId at 103.
  EXPECT_EQ(set.bodyScaling(9)->bodyId, 9);
  EXPECT_EQ(set.bodyScaling(9)->weightedBodyId, 103);
  // Removing and moving records do not change the recorded count of 3.
  EXPECT_EQ(set.bodyCount(), 3);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KaScalingTest, AssignmentCopiesEverythingAndEqualityChecksIt) {
  KaScaling a;
  fillCounted(a, {2, 4});
  a.bodyScaling(2)->childIds.append(7);
  a.addInclude("/data/arms", 20);
  a.addInclude("/data/legs", -1);

  KaScaling b;
  fill(b, {9});
  // Assignment replaces b's record at id 9 and takes over a's table of 5 slots, since a's highest
  // id is 4.
  b = a;
  EXPECT_TRUE(b == a);
  EXPECT_EQ(b.bodyCount(), 2);
  EXPECT_EQ(b.includes().count(), 2);
  b.bodyScaling(2)->childIds[0] = 8;  // deep: a keeps its own
  EXPECT_EQ(a.bodyScaling(2)->childIds[0], 7);
  // Self-assignment must leave the content and the table size unchanged.
  b = b;
  EXPECT_EQ(b.tableSize(), 5);

  const struct {
    const char* name;
    void (*change)(KaScaling&);
  } cases[] = {
      {"a scaling", [](KaScaling& s) { s.bodyScaling(4)->scaling.x = 3; }},
      {"a missing scaling", [](KaScaling& s) { s.removeBodyScaling(4); }},
      {"the table size", [](KaScaling& s) {
         // Moving the record away and back leaves the same records but a table of 6 slots, so
         // equality also compares the table size.
         s.moveBodyScaling(4, 5);
         s.moveBodyScaling(5, 4);
       }},
      {"the body count", [](KaScaling& s) {
         KaScaling one;
         one.addBodyScaling(scalingOf(1));
         // With offset 0, ids 2, 4 and 1 do not clash and the count becomes 3; removing 1 then
         // restores the records but not the count of 2.
         s.combine(s, one, 0);
         s.removeBodyScaling(1);
       }},
      {"include order", [](KaScaling& s) {
         s.clearIncludes();
         s.addInclude("/data/legs", -1);
         s.addInclude("/data/arms", 20);
       }},
      {"include offset", [](KaScaling& s) {
         s.clearIncludes();
         s.addInclude("/data/arms", 21);
         s.addInclude("/data/legs", -1);
       }},
  };
  for (const auto& c : cases) {
    KaScaling other;
    other = a;
    c.change(other);
    EXPECT_FALSE(other == a) << c.name;
  }
}

TEST_F(KaScalingTest, CombineShiftsTheSecondSetsIds) {
  KaScaling first, second;
  fillCounted(first, {1, 2});
  first.addInclude("/data/first", 0);
  fill(second, {1, 3});
  second.bodyScaling(1)->childIds.append(4);
  second.addInclude("/data/second", 0);

  KaScaling out;
  // With offset 20, second's ids 1 and 3 become 21 and 23, and only first's includes are carried
  // over.
  EXPECT_TRUE(out.combine(first, second, 20));
  EXPECT_EQ(scalingIds(out), (std::vector<int>{1, 2, 21, 23}));
  EXPECT_EQ(out.bodyCount(), 4);
  EXPECT_EQ(out.bodyScaling(21)->bodyId, 21);
  EXPECT_EQ(out.bodyScaling(21)->weightedBodyId, 101);  // ids inside the record keep their values
  EXPECT_EQ(out.bodyScaling(21)->childIds[0], 4);
  ASSERT_EQ(out.includes().count(), 1);
  EXPECT_EQ(out.includes().at(0).fileName, "/data/first");

  // An offset of -1 shifts by first's highest id, here 2, giving 3 and 5; out's earlier content is
  // replaced and not merged.
  EXPECT_TRUE(out.combine(first, second, -1));  // past first's highest id
  EXPECT_EQ(scalingIds(out), (std::vector<int>{1, 2, 3, 5}));

  KaScaling self;
  fillCounted(self, {1, 2});
  // The same set may serve as both inputs and as the target.
  EXPECT_TRUE(self.combine(self, self, 10));
  EXPECT_EQ(scalingIds(self), (std::vector<int>{1, 2, 11, 12}));
  EXPECT_EQ(self.bodyCount(), 4);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KaScalingTest, CombineStopsAtAClashOrAnIdPastTheLimit) {
  KaScaling first, second;
  fillCounted(first, {1, 21});
  fill(second, {0, 1, 2});

  KaScaling out;
  // With offset 20, second's ids 0, 1 and 2 become 20, 21 and 22, and 21 clashes with first's
  // record.
  EXPECT_FALSE(out.combine(first, second, 20));
  EXPECT_EQ(takeMessages(), "Combining would result in two scalings for body 21");
  // On failure out keeps first's records and the 20 stored before the clash, and its count stays
  // at first's 2.
  EXPECT_EQ(scalingIds(out), (std::vector<int>{1, 20, 21}));  // the scalings stored before the clash
  EXPECT_EQ(out.bodyCount(), 2);

  KaScaling far;
  fill(far, {5});
  // Id 5 shifted by 2147483647 is reported as 2147483652, so the sum does not wrap around in int;
  // out then holds only first's records.
  EXPECT_FALSE(out.combine(first, far, 2147483647));
  EXPECT_EQ(takeMessages(), "Invalid body id 2147483652.");
  EXPECT_EQ(scalingIds(out), (std::vector<int>{1, 21}));
}

}  // namespace ZTCL_TEST_FILE_ID
