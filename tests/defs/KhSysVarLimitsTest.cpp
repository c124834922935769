/*
 * Checks the per-system-variable limit records and the set that holds them. It covers how one
 * limit compares and clears, how setters add limits and widen their mode, and how ids are found,
 * removed and renumbered through a map. It also covers how copies and equality treat includes and
 * inactive limits, and how merge shifts the second set's ids and empties the target on a conflict.
 * The helpers build sets whose limits have bounds id - 1 and id + 1, and they read the ids back in
 * list order, so each expectation compares the stored order directly.
 */
#include "defs/KhSysVarLimits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "DefsTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Walks the list with a read cursor in stored order, so duplicates and ordering show up in the
// result.
std::vector<int> limitIds(const KhSysVarLimits& set) {
  std::vector<int> ids;
  for (KtListReadCursor<KhSysVarLimit> c(&set.limits()); !c.atEnd(); c.next()) ids.push_back(c.item().id);
  return ids;
}

// Limits with the ids given, each with both bounds (id - 1, id + 1).
KhSysVarLimits withIds(std::initializer_list<int> ids) {
  KhSysVarLimits set;
  for (int id : ids) {
    // Lower then upper on the same id finds the existing limit, which becomes kBoth; a repeated id
    // only overwrites the bounds of its first limit.
    set.setLower(id, float(id - 1));
    set.setUpper(id, float(id + 1));
  }
  return set;
}

// Keeps the given order and any duplicates, because removeSysVars and applySysVarIdMap are tested
// with both.
KtArray<int> arrayOf(std::initializer_list<int> values) {
  KtArray<int> a;
  for (int v : values) a.append(v);
  return a;
}

}  // namespace

TEST(KhSysVarLimit, DefaultsClearAndCompare) {
  KhSysVarLimit a(4);
  EXPECT_EQ(a.id, 4);
  EXPECT_EQ(a.mode, KhSysVarLimit::kNone);
  EXPECT_FALSE(a.upperWeight.isSet());
  EXPECT_FALSE(a.lowerWeight.isSet());

  KhSysVarLimit b(a);
  b.upper = 7;  // inactive in mode 0
  b.lower = -7;
  // Equality compares only the bounds that the mode makes active, so the differing upper and lower
  // still compare equal in kNone.
  EXPECT_TRUE(a == b);
  a.mode = b.mode = KhSysVarLimit::kLower;
  // Under kLower the lower bound counts, and b's is -7 while a's was never set.
  EXPECT_FALSE(a == b);
  b.lower = a.lower;
  EXPECT_TRUE(a == b);
  b.lowerWeight.set(1);
  EXPECT_FALSE(a == b);  // set on one side only
  a.lowerWeight.set(1);
  EXPECT_TRUE(a == b);
  // NaN never compares equal to itself, so two limits that both hold NaN differ.
  a.lower = b.lower = NAN;
  EXPECT_FALSE(a == b);

  // After clear, b equals a default-constructed limit and its weight flags are unset.
  b.clear();
  EXPECT_TRUE(b == KhSysVarLimit());
  EXPECT_FALSE(b.lowerWeight.isSet());
}

TEST(KhSysVarLimits, SettersWidenTheMode) {
  KhSysVarLimits set;
  set.setUpper(3, 2);
  set.setLower(3, -1);
  ASSERT_EQ(set.count(), 1);
  // The second setter finds the limit made by the first instead of appending one, and each setter
  // adds its own bound to the mode.
  EXPECT_EQ(set.find(3)->mode, KhSysVarLimit::kBoth);
  EXPECT_EQ(set.find(3)->upper, 2);
  EXPECT_EQ(set.find(3)->lower, -1);

  // A weight setter creates the limit but leaves the mode at kNone; only setLower and setUpper
  // widen it.
  set.setLowerWeight(8, 0.5f);
  KhSysVarLimit* w = set.find(8);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->mode, KhSysVarLimit::kNone);
  EXPECT_EQ(*w->lowerWeight.constValue(), 0.5f);
  set.setUpperWeight(8, 2);
  EXPECT_EQ(w->mode, KhSysVarLimit::kNone);
  set.setLower(8, 1);
  EXPECT_EQ(w->mode, KhSysVarLimit::kLower);
  set.setUpper(8, 4);
  EXPECT_EQ(w->mode, KhSysVarLimit::kBoth);
  set.setLower(8, 0);  // stays
  EXPECT_EQ(w->mode, KhSysVarLimit::kBoth);

  EXPECT_EQ(set.find(99), nullptr);
  // For an id that is present, findOrAdd returns the existing limit and appends nothing.
  EXPECT_EQ(set.findOrAdd(3), set.find(3));
  EXPECT_EQ(limitIds(set), (std::vector<int>{3, 8}));
  // appendCopy appends even when the id already exists, which leaves two limits with id 3.
  KhSysVarLimit* copy = set.appendCopy(*set.find(3));
  EXPECT_NE(copy, set.find(3));  // find gives the first
  EXPECT_EQ(*copy, *set.find(3));
}

TEST(KhSysVarLimits, HighestRemoveAndRenumber) {
  // An empty set reports 0 as its highest id.
  EXPECT_EQ(KhSysVarLimits().highestSysVarId(), 0);
  KhSysVarLimits set = withIds({4, 2, 9, 2, 5});
  // setLower on an existing id changes that limit: four limits.
  EXPECT_EQ(limitIds(set), (std::vector<int>{4, 2, 9, 5}));
  EXPECT_EQ(set.highestSysVarId(), 9);

  set.appendCopy(KhSysVarLimit(2));
  // Both limits with id 2, the original and the appended copy, are removed.
  set.removeSysVar(2);
  EXPECT_EQ(limitIds(set), (std::vector<int>{4, 9, 5}));
  // The duplicate 5 and the unknown 77 are taken without a message.
  set.removeSysVars(arrayOf({5, 4, 5, 77}));
  EXPECT_EQ(limitIds(set), (std::vector<int>{9}));

  KhSysVarLimits renumber = withIds({1, 3});
  // The map is indexed by id - 1: id 1 takes entry 0 (10) and id 3 takes entry 2 (30).
  EXPECT_TRUE(renumber.applySysVarIdMap(arrayOf({10, 20, 30})));
  EXPECT_EQ(limitIds(renumber), (std::vector<int>{10, 30}));
  // An id outside the map is refused and nothing changes.
  KhSysVarLimits outside = withIds({1, 4});
  EXPECT_FALSE(outside.applySysVarIdMap(arrayOf({10, 20, 30})));
  // Id 4 would need entry 3 of a three-entry map; id 1, which the map covers, keeps its old number
  // too.
  EXPECT_EQ(takeMessages(), "System variable id 4 has no entry in the id map.");
  EXPECT_EQ(limitIds(outside), (std::vector<int>{1, 4}));
}

TEST(KhSysVarLimits, CopyAssignAndCompare) {
  KhSysVarLimits set = withIds({1, 2});
  set.addInclude("sub.lim", 3);
  set.setIncludeOffset(7);
  KhSysVarLimits copy(set);
  EXPECT_TRUE(copy == set);
  EXPECT_EQ(copy.includes().count(), 1u);
  EXPECT_EQ(copy.includes().at(0).fileName, "sub.lim");
  EXPECT_EQ(copy.includes().at(0).offset, 3);
  EXPECT_EQ(copy.includeOffset(), -1);  // not copied
  // Self-assignment keeps both limits.
  copy = copy;
  EXPECT_EQ(copy.count(), 2);
  copy.find(1)->lower = -5;  // a deep copy
  EXPECT_FALSE(copy == set);

  // Limits of mode 0 do not count.
  KhSysVarLimits a = withIds({1, 2});
  KhSysVarLimits b = withIds({1, 2});
  a.appendCopy(KhSysVarLimit(5));
  b.setUpperWeight(0, 3);
  // a has an extra kNone limit for id 5, and b has one for id 0 that only holds a weight; equality
  // skips both.
  EXPECT_TRUE(a == b);
  b.appendCopy(*b.find(2));
  // A second active limit for id 2 makes the sets differ in both directions, so the counts of
  // active limits matter and not just membership.
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(b == a);

  // clearIncludes leaves the limits; clear then empties the limits.
  set.clearIncludes();
  EXPECT_TRUE(set.includes().isEmpty());
  EXPECT_EQ(set.count(), 2);
  set.clear();
  EXPECT_EQ(set.count(), 0);
}

TEST(KhSysVarLimits, Merge) {
  KhSysVarLimits base = withIds({1, 2});
  KhSysVarLimits other = withIds({1, 2});
  base.addInclude("kept.lim", -1);

  KhSysVarLimits merged;
  // With offset -1, the second set's ids are placed after the first set's highest id (2), so 1 and
  // 2 become 3 and 4.
  ASSERT_TRUE(merged.merge(base, other, -1));
  EXPECT_EQ(limitIds(merged), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(merged.find(3)->lower, 0);  // other's id 1, shifted
  // The include comes over from the first argument.
  EXPECT_EQ(merged.includes().count(), 1u);

  // A non-negative offset is added as it stands: 1 + 10 = 11 and 2 + 10 = 12.
  ASSERT_TRUE(merged.merge(merged, other, 10));
  EXPECT_EQ(limitIds(merged), (std::vector<int>{1, 2, 3, 4, 11, 12}));
  ASSERT_TRUE(merged.merge(base, merged, 100));  // either argument may be this set
  EXPECT_EQ(limitIds(merged), (std::vector<int>{1, 2, 101, 102, 103, 104, 111, 112}));

  struct Row {
    int offset;
    const char* message;
  } failures[] = {
      {1, "Sys var id 2 cannot have more than one set of limits."},
      {0, "Sys var id 1 cannot have more than one set of limits."},
      {-5, "Sys var id 1 with offset -5 is out of range."},
      {INT_MAX, "Sys var id 1 with offset 2147483647 is out of range."},
  };
  // Offset 1 maps id 1 to 2 and offset 0 keeps 1, both clashing with the first set's ids; -5 gives
  // -4; 1 + INT_MAX overflows and is reported out of range.
  for (const Row& r : failures) {
    KhSysVarLimits m = withIds({7});
    EXPECT_FALSE(m.merge(base, other, r.offset)) << r.offset;
    EXPECT_EQ(takeMessages(), r.message);
    // A failed merge leaves the target empty, not as it was; its own limit 7 is gone as well.
    EXPECT_EQ(m.count(), 0) << r.offset;
    EXPECT_TRUE(m.includes().isEmpty());
  }
  KhSysVarLimits self = withIds({1, 2});
  // With offset 1, the copy of ids 1 and 2 becomes 2 and 3, and 2 clashes with the first copy.
  EXPECT_FALSE(self.merge(self, self, 1));
  EXPECT_EQ(takeMessages(), "Sys var id 2 cannot have more than one set of limits.");
  EXPECT_EQ(self.count(), 0);
}

}  // namespace ZTCL_TEST_FILE_ID
