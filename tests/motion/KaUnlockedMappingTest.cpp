/*
 * Tests for KaUnlockedMapping, a set of per-body maps of system variable ids together with slider
 * groups, material texture index maps and includes. The tests cover counting, compacting and
 * renumbering those ids, the table indexed by body id, deep copies and equality, queries for
 * shared variables, locked views, compatibility checks and merging. Each test builds body maps
 * with the bodyMap helper, whose six ids sit in transform slots from translation X to rotation Z,
 * with 0 meaning no variable. Results are compared as joined id strings, and errors are compared
 * through takeMessages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/KaBodyObj.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using mappingtest::arrayOf;
using mappingtest::bodyMap;
using mappingtest::joined;
using motiontest::takeMessages;

namespace {

class KaUnlockedMappingTest : public testsupport::MessageStackTest {};

// A mapping holding copies of the body maps, made by adding them one by one.
KaUnlockedMapping mappingOf(std::initializer_list<KaUnlockedBodyMap> maps) {
  KaUnlockedMapping m;
  for (const KaUnlockedBodyMap& map : maps) m.addBodyMapCopy(map);
  return m;
}

// Keeps the given order, because tests index the resulting sliders by position.
KtArray<KaUnlockedMapping::SliderVar> sliders(std::initializer_list<std::pair<const char*, int>> items) {
  KtArray<KaUnlockedMapping::SliderVar> out;
  for (const auto& item : items) {
    KaUnlockedMapping::SliderVar s;
    s.name = item.first;
    s.sysVarId = item.second;
    out.append(s);
  }
  return out;
}

// Gives one group per body map in list order, joined by " | ", so "1 2 | 3 1" means two maps. A
// first map with no ids leaves s empty, so the next group gets no separator.
std::string allIds(const KaUnlockedMapping& m) {
  std::string s;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&m.bodyMaps()); !c.atEnd(); c.next()) {
    KtArray<int> ids;
    c.item()->sysVarIds(ids);
    s += (s.empty() ? "" : " | ") + joined(ids);
  }
  return s;
}

TEST_F(KaUnlockedMappingTest, SystemVariablesCountedUpdatedAndCompacted) {
  KtList<KaUnlockedBodyMap*> list;
  KaUnlockedBodyMap a = bodyMap(1, {0, 2, 0, 5, 0, 0});
  KaUnlockedBodyMap b = bodyMap(4, {0, 0, 9, 0, 0, 2});
  list.append(&a);
  list.append(&b);
  // Counts distinct ids: 2, 5, 9 and a repeated 2 give 3.
  EXPECT_EQ(KaUnlockedMapping::countSysVars(list), 3);

  // Straight after construction the count (3) is below the largest id (9).
  KaUnlockedMapping fresh(list);
  EXPECT_EQ(fresh.numSysVars(), 3);
  // Ascending old ids become 1..n (2→1, 5→2, 9→3), and the old ids are returned in their new
  // order. This turns map a into "1 2" and map b into "3 1".
  EXPECT_EQ(joined(fresh.compactSysVars()), "2 5 9");
  EXPECT_EQ(allIds(fresh), "1 2 | 3 1");
  EXPECT_EQ(fresh.numSysVars(), 3);

  KaUnlockedMapping m(list);
  // Recomputes the count as the largest id in use, 9, not the number of distinct ids.
  m.updateNumSysVars();
  EXPECT_EQ(m.numSysVars(), 9);
  KtArray<int> used;
  m.usedSysVarIds(used);
  EXPECT_EQ(joined(used), "2 5 9");
  // Slider variables: a used id follows it, an unused one inside the table
  // becomes 0, one past the table is kept.
  m.addBlendEffectMap("face", sliders({{"jaw", 5}, {"lip", 4}, {"brow", 12}}));
  // Here jaw 5 becomes 2, lip 4 is inside the 9-entry table but unused so it becomes 0, and brow
  // 12 is kept. That kept 12 is why the count ends at 12.
  EXPECT_EQ(joined(m.compactSysVars()), "2 5 9");
  EXPECT_EQ(allIds(m), "1 2 | 3 1");
  EXPECT_EQ(m.numSysVars(), 12);
  const KaUnlockedMapping::BlendEffectMap* face = m.findBlendEffectMap("face");
  ASSERT_TRUE(face);
  EXPECT_EQ(face->sliders[0].sysVarId, 2);
  EXPECT_EQ(face->sliders[1].sysVarId, 0);
  EXPECT_EQ(face->sliders[2].sysVarId, 12);

  // Attributes and locked transforms count; combination ids count too.
  KaUnlockedMapping n = mappingOf({bodyMap(2, {0, 0, 0, 0, 0, 0})});
  // A map whose ids are all 0 adds no variables.
  EXPECT_EQ(n.numSysVars(), 0);
  KaUnlockedBodyMap withAttribute = bodyMap(3, {0, 0, 0, 0, 0, 0});
  withAttribute.attributes().append(KaBodyMapAttribute("speed", 14, 1));
  withAttribute.replaceTransform(0, KaCombTranslation(0, arrayOf<float>({1.0f}), arrayOf<int>({6}), 0.0f));
  n.addBodyMapCopy(withAttribute);
  // The attribute id 14 and the combination id 6 both count, so the total becomes the larger of
  // the two, 14.
  EXPECT_EQ(n.numSysVars(), 14);
}

TEST_F(KaUnlockedMappingTest, RenumberingKeepsIdsOutsideTheTable) {
  KaUnlockedMapping m = mappingOf({bodyMap(1, {1, 2, 3, 0, 0, 8})});
  m.addBlendEffectMap("face", sliders({{"jaw", 2}, {"lip", 7}}));
  // Old id k becomes table[k-1]: 1, 2 and 3 become 11, 12 and 13, while 8 lies past the three
  // entries and stays. Slider jaw 2 becomes 12, and lip 7 stays.
  m.renumberSysVars(arrayOf<int>({11, 12, 13}));
  EXPECT_EQ(allIds(m), "11 12 13 8");
  EXPECT_EQ(m.sliderSysVar("face", "jaw"), 12);
  EXPECT_EQ(m.sliderSysVar("face", "lip"), 7);

  KtArray<KaUnlockedMapping::SliderVar> group = sliders({{"a", 1}, {"b", 3}, {"c", -1}});
  // Applies the same rule to a bare slider array: 1 becomes 5, while 3 is past the two entries and
  // -1 is not a table position, so both stay.
  KaRenumberSliderVars(group, arrayOf<int>({5, 6}));
  EXPECT_EQ(group[0].sysVarId, 5);
  EXPECT_EQ(group[1].sysVarId, 3);
  EXPECT_EQ(group[2].sysVarId, -1);
}

TEST_F(KaUnlockedMappingTest, BodyMapTable) {
  KaUnlockedMapping m = mappingOf({bodyMap(4, {1, 0, 0, 0, 0, 0}), bodyMap(2, {0, 0, 0, 0, 0, 0})});
  // The table has one slot for each id up to the largest body id, so id 4 gives 5 slots.
  EXPECT_EQ(m.bodyMapTable().count(), 5);
  EXPECT_EQ(m.bodyMap(4)->bodyId(), 4);
  EXPECT_EQ(m.bodyMap(3), nullptr);
  EXPECT_EQ(m.bodyMap(-1), nullptr);
  EXPECT_EQ(m.bodyMap(99), nullptr);

  // None of these four calls changes anything: they give the same id, an unknown source -1, a
  // negative target and an absent source 7.
  m.changeBodyId(4, 4);
  m.changeBodyId(-1, 3);
  m.changeBodyId(4, -3);
  m.changeBodyId(7, 3);
  EXPECT_EQ(m.bodyMapTable().count(), 5);
  EXPECT_EQ(m.bodyMap(4)->bodyId(), 4);
  // Moving body 4 to id 30 grows the table to 31 slots and empties slot 4.
  m.changeBodyId(4, 30);
  EXPECT_EQ(m.bodyMapTable().count(), 31);
  EXPECT_EQ(m.bodyMap(4), nullptr);
  EXPECT_EQ(m.bodyMap(30)->bodyId(), 30);
  KtArray<int> ids;
  m.bodyIds(ids);
  // The list order is kept across the id change, so 30 still comes before 2.
  EXPECT_EQ(joined(ids), "30 2");

  // Here body 2, whose ids are all 0, is removed, and body 30 is kept.
  m.removeLockedBodyMaps();
  m.bodyIds(ids);
  EXPECT_EQ(joined(ids), "30");
  EXPECT_EQ(m.bodyMap(2), nullptr);
  m.removeBodyMap(30);
  EXPECT_EQ(m.bodyMapCount(), 0);
  // Removing body maps never shrinks the table.
  EXPECT_EQ(m.bodyMapTable().count(), 31);

  // A body id no table may take is refused.
  EXPECT_FALSE(m.addBodyMap(new KaUnlockedBodyMap(-1)));
  EXPECT_FALSE(m.addBodyMapCopy(KaUnlockedBodyMap(2000000000)));
  // The later message comes first in the returned string.
  EXPECT_EQ(takeMessages(), "Invalid body id 2000000000. | Invalid body id -1.");
  EXPECT_EQ(m.bodyMapCount(), 0);
}

TEST_F(KaUnlockedMappingTest, CopiesAreDeepAndClearEmptiesEverything) {
  KaUnlockedMapping m = mappingOf({bodyMap(1, {1, 2, 3, 4, 5, 6})});
  m.addBlendEffectMap("face", sliders({{"jaw", 2}}));
  m.addMaterialTextureIndexMap(3, 4);
  m.addInclude("sub.map", 10, -1);
  KaUnlockedMapping copy(m);
  EXPECT_TRUE(copy == m);
  // The copy holds its own body map objects, not the same pointers.
  EXPECT_NE(copy.bodyMap(1), m.bodyMap(1));
  EXPECT_EQ(copy.numSysVars(), 6);
  KaUnlockedMapping& self = m;
  // Self-assignment must leave the contents intact.
  m = self;
  EXPECT_TRUE(copy == m);

  EXPECT_TRUE(m.isValid());
  m.clear();
  EXPECT_EQ(m.bodyMapCount(), 0);
  EXPECT_EQ(m.bodyMap(1), nullptr);
  // Clearing keeps the table size, 2 slots for body id 1, but drops every entry and resets the
  // count.
  EXPECT_EQ(m.bodyMapTable().count(), 2);
  EXPECT_EQ(m.numSysVars(), 0);
  EXPECT_EQ(m.blendEffectMaps().count() + m.materialTextureIndexMaps().count() + m.includes().count(), 0u);
  EXPECT_TRUE(copy.bodyMap(1));
}

TEST_F(KaUnlockedMappingTest, Equality) {
  KaUnlockedBodyMap a = bodyMap(1, {1, 0, 0, 0, 0, 0}), b = bodyMap(2, {0, 2, 0, 0, 0, 0});
  EXPECT_TRUE(KaUnlockedMapping() == KaUnlockedMapping());
  KaUnlockedMapping ab = mappingOf({a, b}), ba = mappingOf({b, a});
  EXPECT_TRUE(ab == ba);
  ba.setNumSysVars(40);
  EXPECT_TRUE(ab == ba);
  EXPECT_FALSE(ab == mappingOf({a, bodyMap(2, {0, 3, 0, 0, 0, 0})}));
  EXPECT_FALSE(ab == mappingOf({a, bodyMap(3, {0, 2, 0, 0, 0, 0})}));
  EXPECT_FALSE(ab == mappingOf({a}));

  KaUnlockedMapping x = ab, y = ab;
  x.addBlendEffectMap("face", sliders({{"jaw", 1}}));
  x.addBlendEffectMap("hand", sliders({{"grip", 2}}));
  y.addBlendEffectMap("hand", sliders({{"grip", 2}}));
  y.addBlendEffectMap("face", sliders({{"jaw", 1}}));
  // Slider group order does matter: face then hand is not equal to hand then face.
  EXPECT_FALSE(x == y);
  y.removeBlendEffectMaps("face");
  y.addBlendEffectMap("face", sliders({{"jaw", 1}}));
  EXPECT_FALSE(x == y);
  x.removeBlendEffectMaps("face");
  x.addBlendEffectMap("face", sliders({{"jaw", 1}}));
  // After each side removes and re-adds face, both hold hand then face, so they are equal.
  EXPECT_TRUE(x == y);

  x.addMaterialTextureIndexMap(1, 2);
  EXPECT_FALSE(x == y);
  y.addMaterialTextureIndexMap(1, 2);
  x.addInclude("a.map", 0, -1);
  y.addInclude("a.map", 0, 3);
  // The include offset takes part in the comparison.
  EXPECT_FALSE(x == y);
}

TEST_F(KaUnlockedMappingTest, SharingAndUsingSystemVariables) {
  KaUnlockedBodyMap own = bodyMap(1, {0, 0, 0, 0, 0, 4});
  KaUnlockedBodyMap seven = bodyMap(7, {4, 0, 0, 4, 0, 0});
  KaUnlockedBodyMap three = bodyMap(3, {0, 0, 0, 0, 0, 0});
  three.replaceTransform(2, KaCombTranslation(2, arrayOf<float>({1.0f, 2.0f}), arrayOf<int>({8, 4}), 0.0f));
  KaUnlockedMapping m = mappingOf({own, seven, three, bodyMap(9, {1, 2, 3, 5, 6, 7})});
  const KaUnlockedTransform* rz = m.bodyMap(1)->rotationZ();
  KtArray<int> bodies;
  // Lists the other bodies that use body 1's rotation Z id 4, excluding body 1 itself. Body 3
  // matches through its combination ids 8 and 4, and it comes before body 7 even though body 7 was
  // added first.
  m.bodiesSharingSysVars(bodies, *rz);
  EXPECT_EQ(joined(bodies), "3 7");
  EXPECT_TRUE(m.sharesSysVar(*rz));
  // Body 9's id 7 is used nowhere else.
  EXPECT_FALSE(m.sharesSysVar(*m.bodyMap(9)->rotationZ()));

  m.bodiesUsingSysVar(bodies, 4);
  // Unlike the sharing query, this one includes body 1 and lists bodies in the order they were
  // added, each body once even though body 7 uses 4 twice.
  EXPECT_EQ(joined(bodies), "1 7 3");
  // Id 0 matches nothing.
  m.bodiesUsingSysVar(bodies, 0);
  EXPECT_EQ(bodies.count(), 0);
  KtList<KaUnlockedTransform*> transforms;
  m.transformsUsingSysVar(transforms, 4);
  // The four matches are body 1's rotation Z, two slots of body 7 and body 3's combination.
  EXPECT_EQ(transforms.count(), 4u);
  EXPECT_EQ(transforms.at(0), rz);

  KaLockedMapping locked(m);
  locked.lockedSet().ids = {4, 8};
  // The locked ids take no effect until present is set.
  EXPECT_EQ(locked.lockedSysVarIds(3).count(), 0);
  locked.lockedSet().present = true;
  // Lists the body's ids that are locked, in slot order, and keeps duplicates, as body 7's "4 4"
  // shows.
  EXPECT_EQ(joined(locked.lockedSysVarIds(3)), "8 4");
  EXPECT_EQ(joined(locked.lockedSysVarIds(7)), "4 4");
  EXPECT_EQ(joined(locked.lockedCodes(3)), "3");
  // Here each code is one more than the slot of a locked transform: slot 2 gives 3, and slots 0
  // and 3 give 1 and 4.
  EXPECT_EQ(joined(locked.lockedCodes(7)), "1 4");
  EXPECT_EQ(locked.lockedCodes(5).count(), 0);
  // An absent body and an id past the table both give nothing.
  EXPECT_EQ(locked.lockedCodes(500).count(), 0);
  locked.bodiesUsingSysVar(bodies, 4);
  // The locked view skips locked id 4, so even body 1 is not listed, while the unlocked id 7 still
  // finds body 9.
  EXPECT_EQ(bodies.count(), 0);
  locked.bodiesUsingSysVar(bodies, 7);
  EXPECT_EQ(joined(bodies), "9");
}

TEST_F(KaUnlockedMappingTest, SlidersAndIncludes) {
  KaUnlockedMapping m;
  m.addBlendEffectMap("face", sliders({{"jaw", 1}}));
  m.addBlendEffectMap("hand", sliders({{"lip", 5}}));
  // A second face group is added rather than merged. Lookups take the first match, so jaw stays 1
  // and lip comes from the second group.
  m.addBlendEffectMap("face", sliders({{"lip", 2}, {"jaw", 9}}));
  EXPECT_EQ(m.sliderSysVar("face", "lip"), 2);
  EXPECT_EQ(m.sliderSysVar("face", "jaw"), 1);
  EXPECT_EQ(m.sliderSysVar("face", "brow"), 0);
  // A missing slider and a name with different case both give 0.
  EXPECT_EQ(m.sliderSysVar("Face", "jaw"), 0);
  // Removes every group named face and leaves hand.
  m.removeBlendEffectMaps("face");
  EXPECT_EQ(m.blendEffectMaps().count(), 1u);
  EXPECT_EQ(m.findBlendEffectMap("face"), nullptr);
  m.addInclude("a.map", 3, -1);
  m.addInclude("b.map", 4, 2);
  EXPECT_EQ(m.includes().count(), 2u);
  EXPECT_EQ(m.includes().at(1)->sysVarIdOffset, 2);
  m.deleteIncludes();
  EXPECT_EQ(m.includes().count(), 0u);
}

TEST_F(KaUnlockedMappingTest, CheckCompatible) {
  KaBodyObj root, arm;
  arm.setName("arm");
  // Bodies are found by their position in this array, so arm has id 2 and id 1 has no body.
  std::vector<KaBodyObj*> bodyVector = {&root, nullptr, &arm};
  KtArray<KaBodyObj*> bodies;
  for (KaBodyObj* b : bodyVector) bodies.append(b);
  KaBodyArrayTable<KaBodyObj> model(bodies);

  KaUnlockedMapping target = mappingOf({bodyMap(1, {1, 2, 3, 4, 5, 6})});
  KaUnlockedMapping source = mappingOf({bodyMap(2, {0, 0, 0, 0, 0, 1}), bodyMap(1, {1, 2, 3, 4, 5, 6})});
  // The argument's bodies must all exist and match in the receiver, but the receiver may hold
  // extras. The messages use the body's name when a model is given and its id otherwise.
  EXPECT_TRUE(source.checkCompatible(target, nullptr));
  EXPECT_FALSE(target.checkCompatible(source, nullptr));
  EXPECT_EQ(takeMessages(), "The source model has extra transformations for body with id of 2.");
  EXPECT_FALSE(target.checkCompatible(source, &model));
  EXPECT_EQ(takeMessages(), "The source model has extra transformations for body \"arm\".");

  KaUnlockedMapping other = mappingOf({bodyMap(1, {1, 2, 3, 4, 5, 7})});
  EXPECT_FALSE(target.checkCompatible(other, &model));
  EXPECT_EQ(takeMessages(), "The transformations do not match for body with id of 1.");
  KaUnlockedMapping other2 = mappingOf({bodyMap(2, {1, 2, 3, 4, 5, 7})});
  EXPECT_FALSE(source.checkCompatible(other2, &model));
  EXPECT_EQ(takeMessages(), "The transformations do not match for body \"arm\".");
}

TEST_F(KaUnlockedMappingTest, CheckMergeShiftsBodiesAndVariables) {
  KaUnlockedMapping base;
  for (int id = 1; id <= 20; ++id) base.addBodyMapCopy(bodyMap(id, {0, 0, 0, 0, 0, id <= 10 ? id : 0}));
  base.addInclude("x.map", 0, -1);
  base.addMaterialTextureIndexMap(1, 2);
  ASSERT_EQ(base.numSysVars(), 10);
  KaUnlockedMapping sub = mappingOf({bodyMap(3, {1, 0, 0, 0, 0, 6}), bodyMap(4, {0, 0, 0, 0, 0, 0})});
  sub.addBlendEffectMap("face", sliders({{"jaw", 2}}));
  ASSERT_EQ(sub.numSysVars(), 6);

  KaUnlockedMapping merged;
  // Body ids are shifted by 20, so 3 becomes 23. An offset of -1 shifts variables by base's count,
  // 10, so 1 becomes 11 and 6 becomes 16. Includes and sub's slider group are not carried over,
  // while base's material map is.
  merged.checkMerge(base, sub, 20, -1);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(merged.bodyMapCount(), 22);
  ASSERT_TRUE(merged.bodyMap(23));
  EXPECT_EQ(merged.bodyMap(23)->translationXSysVar(), 11);
  EXPECT_EQ(merged.bodyMap(23)->rotationZSysVar(), 16);
  EXPECT_TRUE(merged.bodyMap(24));
  EXPECT_EQ(merged.numSysVars(), 16);
  EXPECT_EQ(merged.includes().count(), 0u);
  EXPECT_EQ(merged.materialTextureIndexMaps().count(), 1u);
  EXPECT_EQ(merged.blendEffectMaps().count(), 0u);

  // An offset of 5 maps sub's ids 1..6 onto 6..11, which overlap base's 1..10. The failed merge
  // stops with only base's 20 maps in place.
  merged.checkMerge(base, sub, 20, 5);
  EXPECT_EQ(takeMessages(), "The resulting mapping would have overlapping system variable ids.");
  EXPECT_EQ(merged.bodyMapCount(), 20);

  merged.checkMerge(base, sub, 20, 10);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(merged.bodyMap(23)->translationXSysVar(), 11);

  merged.checkMerge(base, sub, -5, -1);
  EXPECT_EQ(takeMessages(), "The resulting body id -2 would be invalid.");
  merged.checkMerge(base, sub, 1, -1);
  EXPECT_EQ(takeMessages(), "The resulting mapping would contain two mappings for body id 4.");
  // The body maps merged before the failing one stay.
  KaUnlockedMapping late = mappingOf({bodyMap(30, {0, 0, 0, 0, 0, 0}), bodyMap(1, {0, 0, 0, 0, 0, 1})});
  merged.checkMerge(base, late, 0, -1);
  EXPECT_EQ(takeMessages(), "The resulting mapping would contain two mappings for body id 1.");
  // Body 30 went in before body 1 collided, so the count is 21.
  EXPECT_EQ(merged.bodyMapCount(), 21);
  EXPECT_TRUE(merged.bodyMap(30));
  merged.checkMerge(base, sub, 2000000000, -1);
  EXPECT_EQ(takeMessages(), "The resulting body id 2000000003 would be invalid.");
  merged.checkMerge(base, sub, 20, 2147483645);
  // 6 + 2147483645 is reported as 2147483651, past the int range, rather than wrapping.
  EXPECT_EQ(takeMessages(), "The resulting system variable id 2147483651 would be invalid.");

  // The result may be one of the arguments.
  KaUnlockedMapping self = base;
  self.checkMerge(self, sub, 30, -1);
  EXPECT_EQ(self.bodyMapCount(), 22);
  KaUnlockedMapping subSelf = sub;
  subSelf.checkMerge(base, subSelf, 30, -1);
  EXPECT_EQ(subSelf.bodyMapCount(), 22);
  EXPECT_TRUE(self == subSelf);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
