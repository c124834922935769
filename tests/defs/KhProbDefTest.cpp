/*
 * Exercises KhProbDef with GoogleTest across its marker tables (real, fix and artificial pairs),
 * body maps with their variable mappings, system variables, equality, deep copying, removal,
 * renumbering and the merging of two definitions. The helpers in the anonymous namespace build
 * small definitions and flatten tables into std::vector lists, so each expectation compares a
 * plain sequence in table order. Every test starts from a fresh definition or from markerDef, so
 * no state carries between tests. The last test re-derives each look-up by brute force after each
 * kind of change, checking that the queries stay in step with the tables.
 */
#include "defs/KhProbDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DefsTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Gives each variable the description "v" followed by its id, so id 7 becomes "v7"; the combine
// test relies on this to see which suffix was appended. All ids reach addSysVars in one call.
void addVars(KhProbDef& d, std::vector<int> ids) {
  KtDArray<KhPDDSysVar> values;
  for (int id : ids) values.append(KhPDDSysVar(id, KtStr("v") + KtStr(std::to_string(id).c_str())));
  d.addSysVars(values);
}

// Reads the id through each pointer in table order, so the table must hold no null entries.
template <class M>
std::vector<int> ids(const KtDArray<M*>& table) {
  std::vector<int> out;
  for (const M* m : table) out.push_back(m->id);
  return out;
}

// Flattens every artificial pair into its first and then its second id in table order, so a single
// pair 5/6 yields {5, 6}.
std::vector<int> pairIds(const KhProbDef& d) {
  std::vector<int> out;
  for (const KhPDDArtificialMarker* m : d.artificialMarkers()) {
    out.push_back(m->id);
    out.push_back(m->secondId);
  }
  return out;
}

// Collects body names in table order, duplicates included.
std::vector<std::string> names(const KhProbDef& d) {
  std::vector<std::string> out;
  for (const KhPDDBodyMap* b : d.bodies()) out.push_back(b->name.chars());
  return out;
}

std::vector<int> vec(const KtArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// Real 1, 2, 3, fix 4, artificial 5/6.
KhProbDef markerDef() {
  KhProbDef d;
  for (int id = 1; id <= 3; ++id) d.appendRealMarker(KhPDDRealMarker(id, 1, "a"));
  KtDArray<KhPDDFixMarker*> fix;
  fix.append(new KhPDDFixMarker(4, 1, "a"));
  d.setFixMarkers(fix);
  // The tests read fixMarkers after this delete, so they depend on setFixMarkers keeping copies of
  // its own.
  fix.deleteAll();
  d.appendArtificialMarker(KhPDDArtificialMarker(5, 6, 1, "a", "b"));
  return d;
}

}  // namespace

TEST(KhProbDef, NewDefinitionIsEmpty) {
  KhProbDef d;
  // A default definition reports 0 for each last id; hasOnlyIncludes is false with neither records
  // nor includes and turns true once a single include is the only content.
  EXPECT_EQ(d.lastSysVarId(), 0);
  EXPECT_EQ(d.lastMarkerId(), 0);
  EXPECT_EQ(d.lastBodyId(), 0);
  EXPECT_EQ(d.markerCount(), 0);
  EXPECT_TRUE(d.isEmpty());
  EXPECT_TRUE(d.hasNoRecords());
  EXPECT_FALSE(d.hasOnlyIncludes());
  d.addInclude("x.pd", "_L", 0, -1);
  EXPECT_FALSE(d.isEmpty());
  EXPECT_TRUE(d.hasOnlyIncludes());
}

TEST(KhProbDef, AddRealMarkerInsertsInIdOrderAndShiftsTheOthers) {
  KhProbDef d = markerDef();
  // Inserting id 2 puts the new marker at index 1 and raises every id from 2 up by one across all
  // three tables: real 2, 3 become 3, 4, fix 4 becomes 5 and the pair 5/6 becomes 6/7, giving 7
  // markers.
  d.addRealMarker(KhPDDRealMarker(2, 0.5f, "new"));
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(d.realMarkers()[1]->body, "new");
  EXPECT_EQ(ids(d.fixMarkers()), std::vector<int>{5});
  EXPECT_EQ(pairIds(d), (std::vector<int>{6, 7}));
  EXPECT_EQ(d.markerCount(), 7);
  EXPECT_EQ(d.lastMarkerId(), 7);

  KhProbDef e = markerDef();
  // Id 9 is kept and lands at the end of the real table, yet the fix marker and the pair still
  // move up by one, to 5 and 6/7.
  e.addRealMarker(KhPDDRealMarker(9, 1, "end"));
  EXPECT_EQ(ids(e.realMarkers()), (std::vector<int>{1, 2, 3, 9}));
  EXPECT_EQ(ids(e.fixMarkers()), std::vector<int>{5});
  EXPECT_EQ(pairIds(e), (std::vector<int>{6, 7}));

  KhProbDef empty;
  // With nothing to shift, the marker is simply stored.
  empty.addRealMarker(KhPDDRealMarker(1, 1, "a"));
  EXPECT_EQ(ids(empty.realMarkers()), std::vector<int>{1});
}

TEST(KhProbDef, RealMarkerRemoval) {
  KhProbDef d = markerDef();
  // Removal matches by id and leaves the remaining ids as they are, so 3 stays 3.
  d.removeRealMarker(2);
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 3}));
  // An unknown id changes nothing.
  d.removeRealMarker(42);
  d.removeLastRealMarker();
  EXPECT_EQ(ids(d.realMarkers()), std::vector<int>{1});
  d.removeLastRealMarker();
  // Runs on an already empty table and leaves it empty.
  d.removeLastRealMarker();
  EXPECT_TRUE(d.realMarkers().isEmpty());
}

TEST(KhProbDef, BodyDefaults) {
  KhPDDBodyMap plain;
  // A bare body map has six mapping slots, an all-zero order and id -1; addBodyMap instead fills
  // order with 1, 2, 3 followed by 6, 5, 4.
  EXPECT_EQ(vec(plain.order), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(plain.id, -1);
  EXPECT_EQ(plain.mappings.count(), 6);

  KhProbDef d;
  KhPDDBodyMap* b = d.addBodyMap("Hips", kKhReferenceSystemZero, 3);
  EXPECT_EQ(vec(b->order), (std::vector<int>{1, 2, 3, 6, 5, 4}));
  EXPECT_EQ(b->type, 0);
  EXPECT_EQ(b->typeOneVar, 0);
  EXPECT_EQ(d.findBodyByName("Hips"), b);
  EXPECT_EQ(d.findBodyById(3), b);
  // Name look-up is case-sensitive, so "hips" finds nothing.
  EXPECT_EQ(d.findBodyByName("hips"), nullptr);
  // Slots run from 0 to 5, so index 5 is accepted and 6 refused.
  EXPECT_TRUE(b->setTransformMap(5, 4));
  EXPECT_FALSE(b->setTransformMap(6, 4));
  EXPECT_EQ(b->mappings[5].var, 4);
  EXPECT_EQ(d.lastBodyId(), 3);
}

TEST(KhProbDef, EqualityIgnoresDescriptionsFileNamesAndTypeTwo) {
  KhProbDef a;
  addVars(a, {1, 2});
  KhPDDBodyMap* b = a.addBodyMap("Hips", kKhReferenceSystemZero, 1);
  b->type = 2;
  b->typeTwoVar = 1;
  a.appendRealMarker(KhPDDRealMarker(1, 1, "Hips"));
  a.addInclude("one.pd", "_L", 0, -1);

  // The copy then gets new variable descriptions, a different typeTwoVar on this type 2 body and
  // another include file with the same suffix, and must still compare equal.
  KhProbDef c(a);
  EXPECT_TRUE(c == a);
  KtDArray<KhPDDSysVar*> renamed;
  renamed.append(new KhPDDSysVar(1, "other"));
  renamed.append(new KhPDDSysVar(2, "names"));
  c.setSysVars(renamed);
  renamed.deleteAll();
  c.findBodyByName("Hips")->typeTwoVar = 2;
  c.clearIncludes();
  c.addInclude("two.pd", "_L", 0, -1);
  EXPECT_TRUE(c == a);

  struct Change {
    const char* what;
    void (*apply)(KhProbDef&);
  };
  // Each change alters one field that equality does compare, applied to a fresh copy of a.
  const Change changes[] = {
      {"weight", [](KhProbDef& d) { d.setRealMarkers(KtDArray<KhPDDRealMarker*>()); }},
      {"mapping", [](KhProbDef& d) { d.findBodyByName("Hips")->setTransformMap(0, 2); }},
      {"order", [](KhProbDef& d) { d.findBodyByName("Hips")->order[0] = 2; }},
      {"suffix", [](KhProbDef& d) { d.appendIncludeSuffix("x"); }},
      {"parent", [](KhProbDef& d) { d.findBodyByName("Hips")->parent = "Other"; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    KhProbDef e(a);
    change.apply(e);
    EXPECT_FALSE(e == a);
  }

  // Assigning a to itself through a reference must keep its two variables and one include.
  KhProbDef& self = a;
  a = self;
  EXPECT_EQ(a.sysVars().count(), 2);
  EXPECT_EQ(a.includes().count(), 1u);
}

TEST(KhProbDef, CopiesAreDeep) {
  KhProbDef a = markerDef();
  a.addBodyMap("a", kKhReferenceSystemZero, 1);
  // The copy must not share bodies or markers with a: renaming and reweighting in b leave a's body
  // "a" and weight 1 untouched.
  KhProbDef b(a);
  b.findBodyByName("a")->name = "changed";
  b.realMarkers()[0]->weight = 9;
  EXPECT_TRUE(a.hasBody("a"));
  EXPECT_EQ(a.realMarkers()[0]->weight, 1);

  KtDArray<KhPDDRealMarker*> withGap;
  withGap.append(new KhPDDRealMarker(1, 1, "a"));
  withGap.append(nullptr);
  KtDArray<KhPDDRealMarker*> copy;
  // copyElements keeps a null entry as null and clones the rest, so copy[0] is a separate object
  // whose id change does not reach withGap.
  copy.copyElements(withGap);
  ASSERT_EQ(copy.count(), 2);
  EXPECT_EQ(copy[1], nullptr);
  EXPECT_NE(copy[0], withGap[0]);
  copy[0]->id = 5;
  EXPECT_EQ(withGap[0]->id, 1);
  // Each table deletes only its own objects; afterwards copy counts 0.
  copy.deleteAll();
  withGap.deleteAll();
  EXPECT_EQ(copy.count(), 0);
}

TEST(KhProbDef, BodyAndMarkerQueries) {
  KhProbDef d;
  // Duplicate names are accepted here: "a" and "b" each appear twice.
  for (const char* n : {"b", "a", "b", "c", "a"}) d.addBodyMap(n, kKhReferenceSystemZero, 1);
  // Each repeated name is listed once, in the order of its second occurrence: "b" repeats at index
  // 2, before "a" at index 4.
  KtDArray<KtStr> dup = d.duplicateBodyNames();
  ASSERT_EQ(dup.count(), 2);
  EXPECT_EQ(dup[0], "b");
  EXPECT_EQ(dup[1], "a");
  KtDArray<KtStr> sorted;
  // Sorting keeps every duplicate, giving five names.
  d.sortedBodyNames(sorted);
  std::vector<std::string> s;
  for (const KtStr& n : sorted) s.push_back(n.chars());
  EXPECT_EQ(s, (std::vector<std::string>{"a", "a", "b", "b", "c"}));
  EXPECT_FALSE(d.hasCombinedMappings());
  KhVarMapping constant;
  constant.setVar(-1);
  // Setting var -1 on one slot of body c is enough for hasCombinedMappings to turn true.
  d.findBodyByName("c")->setMapping(2, constant);
  EXPECT_TRUE(d.hasCombinedMappings());

  KhProbDef m = markerDef();
  m.appendArtificialMarker(KhPDDArtificialMarker(7, 8, 1, "b", "a"));
  KtList<int> onA;
  // For each pair the id whose body is "a" is collected: 5 from pair 5/6 by its first body and 8
  // from pair 7/8 by its second.
  m.artificialPointIdsOnBody(onA, "a");
  EXPECT_EQ(onA.count(), 2u);
  EXPECT_EQ(onA.at(0), 5);
  EXPECT_EQ(onA.at(1), 8);
  KtList<KhPDDRealMarker*> real;
  m.realMarkersOnBody(real, "a");
  EXPECT_EQ(real.count(), 3u);
  EXPECT_TRUE(m.artificialSecondIdsFree());
  // Second id 3 is already held by a real marker, so the second ids are no longer free.
  m.appendArtificialMarker(KhPDDArtificialMarker(9, 3, 1, "b", "a"));
  EXPECT_FALSE(m.artificialSecondIdsFree());
  EXPECT_EQ(m.artificialMarkerIndex(7), 1);
  // Look-up goes by first id only; 8 is a second id and finds nothing.
  EXPECT_EQ(m.findArtificialMarker(8), nullptr);
  EXPECT_EQ(m.realMarkerIndex(3), 2);
  EXPECT_TRUE(m.hasFixMarker(4));
  EXPECT_FALSE(m.hasDoubleMarker(4));
  EXPECT_EQ(KhProbDef::findMarkerOnBody(m.fixMarkers(), "a"), m.fixMarkers()[0]);
  // Only the id sequences are compared: a fresh markerDef has the same real ids 1, 2, 3, while the
  // fix table holds just 4.
  EXPECT_TRUE(KhProbDef::sameMarkerIds(m.realMarkers(), markerDef().realMarkers()));
  EXPECT_FALSE(KhProbDef::sameMarkerIds(m.realMarkers(), m.fixMarkers()));
}

TEST(KhProbDef, RenumberSysVarsMapsOldIdsToNew) {
  KhProbDef d;
  addVars(d, {2, 5, 9});
  KhPDDBodyMap* b = d.addBodyMap("a", kKhReferenceSystemZero, 1);
  b->setTransformMap(0, 5);
  KhVarMapping combined;
  combined.setVar(-1);
  combined.appendTerm(9, 1);
  combined.appendTerm(3, 1);  // no such variable
  b->setMapping(1, combined);
  b->type = 3;
  b->typeOneVar = 2;
  b->typeTwoVar = 40;  // beyond the highest id

  // The map is indexed by old id minus one and spans up to the highest old id 9, with 0 in the
  // gaps. Old 2, 5, 9 become 1, 2, 3, so mapping 0 goes from 5 to 2, the combined terms 9 and 3
  // become 3 and 0, typeOneVar 2 becomes 1, and typeTwoVar 40, past the map's end, becomes 0.
  KtDArray<int> map = d.renumberSysVars();
  EXPECT_EQ(vec(map), (std::vector<int>{0, 1, 0, 0, 2, 0, 0, 0, 3}));
  EXPECT_EQ(ids(d.sysVars()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(b->mappings[0].var, 2);
  EXPECT_EQ(vec(b->mappings[1].sysVarIds()), (std::vector<int>{3, 0}));
  EXPECT_EQ(b->typeOneVar, 1);
  EXPECT_EQ(b->typeTwoVar, 0);
}

TEST(KhProbDef, RemoveSysVarsDropsReferencesButNotTypeVariables) {
  KhProbDef d;
  addVars(d, {1, 2, 3});
  KhPDDBodyMap* b = d.addBodyMap("a", kKhReferenceSystemZero, 1);
  b->setTransformMap(0, 2);
  b->setTransformMap(1, 3);
  KhVarMapping combined;
  combined.setVar(-1);
  combined.appendTerm(2, 1);
  combined.appendTerm(1, 1);
  b->setMapping(2, combined);
  b->type = 1;
  b->typeOneVar = 2;

  KtArray<int> drop;
  drop.append(2);
  // Dropping var 2 sets the direct mapping to it to 0 and takes its term out of the combined
  // mapping, which keeps term 1 and then reads -2 as var; var 3 keeps its number because removal
  // does not renumber, and typeOneVar keeps the stale 2.
  d.removeSysVars(drop);
  EXPECT_EQ(ids(d.sysVars()), (std::vector<int>{1, 3}));
  EXPECT_EQ(b->mappings[0].var, 0);
  EXPECT_EQ(b->mappings[1].var, 3);
  EXPECT_EQ(b->mappings[2].var, -2);
  EXPECT_EQ(vec(b->mappings[2].sysVarIds()), std::vector<int>{1});
  EXPECT_EQ(b->typeOneVar, 2);
  // Renumbering then maps old 3 to 2, while typeOneVar 2, no longer a variable, becomes 0.
  d.renumberSysVars();
  EXPECT_EQ(b->typeOneVar, 0);
  EXPECT_EQ(b->mappings[1].var, 2);
}

TEST(KhProbDef, OrphansAndUse) {
  KhProbDef d;
  addVars(d, {1, 2, 3, 4, 5});
  KhPDDBodyMap* b = d.addBodyMap("a", kKhReferenceSystemZero, 1);
  b->setTransformMap(0, 1);
  KhVarMapping combined;
  combined.setVar(-1);
  combined.appendTerm(3, 1);
  b->setMapping(1, combined);
  b->type = 1;
  b->typeOneVar = 5;
  b->typeTwoVar = 2;  // type bit 1 is not set: unused
  // Var 1 is used by a transform, 3 by a combined term and 5 by typeOneVar, so only 2 and 4 are
  // orphans; sysVarIds and usesSysVar, by contrast, do count typeTwoVar 2.
  EXPECT_EQ(vec(d.orphanSysVarIds()), (std::vector<int>{2, 4}));
  EXPECT_TRUE(d.hasOrphanSysVars());
  EXPECT_EQ(vec(b->sysVarIds()), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_TRUE(d.usesSysVar(2));
  EXPECT_FALSE(d.usesSysVar(4));
}

TEST(KhProbDef, RemoveMarkersAndRenumber) {
  KhProbDef d = markerDef();
  KtArray<int> drop;
  drop.append(2);
  drop.append(6);  // the second id of the pair: the pair stays
  // Real marker 2 goes; nothing is renumbered yet, so 3, the fix 4 and the pair 5/6 keep their
  // numbers.
  d.removeMarkers(drop);
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 3}));
  EXPECT_EQ(pairIds(d), (std::vector<int>{5, 6}));
  // Indexed by old id minus one: old 1 to 6 become 1, 0 for the removed 2, then 2, 3, 4, 5.
  KtDArray<int> map = d.renumberMarkers();
  EXPECT_EQ(vec(map), (std::vector<int>{1, 0, 2, 3, 4, 5}));
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 2}));
  EXPECT_EQ(ids(d.fixMarkers()), std::vector<int>{3});
  EXPECT_EQ(pairIds(d), (std::vector<int>{4, 5}));

  // Ids the map does not hold become 0 instead of reading outside it.
  KhProbDef odd;
  odd.appendRealMarker(KhPDDRealMarker(-4, 1, "a"));
  odd.appendRealMarker(KhPDDRealMarker(2, 1, "a"));
  KtDArray<int> small;
  small.append(7);
  // The one-entry map covers only old id 1.
  odd.applyMarkerIdMap(small);
  EXPECT_EQ(ids(odd.realMarkers()), (std::vector<int>{0, 0}));
}

TEST(KhProbDef, RemoveBodyTakesSubtreeAndMarkers) {
  KhProbDef d;
  d.addBodyMap("P", kKhReferenceSystemZero, 1);
  d.addBodyMap("C", "P", 2);
  d.addBodyMap("Other", kKhReferenceSystemZero, 3);
  d.addBodyMap("G", "C", 4);
  d.appendRealMarker(KhPDDRealMarker(1, 1, "C"));
  d.appendRealMarker(KhPDDRealMarker(2, 1, "Other"));
  d.appendArtificialMarker(KhPDDArtificialMarker(3, 4, 1, "Other", "G"));
  d.appendArtificialMarker(KhPDDArtificialMarker(5, 6, 1, "Other", "Other"));
  // Removing C takes its child G too, along with real marker 1 on C and pair 3/4 whose second body
  // is G; pair 5/6 lies wholly on Other and stays, as do P and Other.
  d.removeBody("C");
  EXPECT_EQ(names(d), (std::vector<std::string>{"P", "Other"}));
  EXPECT_EQ(ids(d.realMarkers()), std::vector<int>{2});
  EXPECT_EQ(pairIds(d), (std::vector<int>{5, 6}));
  // An unknown name removes nothing.
  d.removeBody("nobody");
  EXPECT_EQ(d.bodies().count(), 2);

  KtArray<KtStr> drop;
  drop.append("Other");
  d.removeBodies(drop);
  EXPECT_EQ(names(d), std::vector<std::string>{"P"});
  EXPECT_EQ(d.realMarkers().count(), 1);  // markers stay with removeBodies
}

TEST(KhProbDef, RemoveBodyEndsOnParentCyclesAndDeepTrees) {
  KhProbDef cycle;
  // a and b are each other's parent and self is its own; removing a must stop after taking both.
  cycle.addBodyMap("a", "b", 1);
  cycle.addBodyMap("b", "a", 2);
  cycle.addBodyMap("self", "self", 3);
  cycle.removeBody("a");
  EXPECT_EQ(names(cycle), std::vector<std::string>{"self"});
  cycle.removeBody("self");
  EXPECT_TRUE(cycle.bodies().isEmpty());

  // A chain deeper than any call stack would take.
  KhProbDef chain;
  const int n = 200000;
  chain.addBodyMap("b0", kKhReferenceSystemZero, 0);
  // Each body's parent is the one before it, so removing b0 has to take all 200000.
  for (int i = 1; i < n; ++i)
    chain.addBodyMap(("b" + std::to_string(i)).c_str(), ("b" + std::to_string(i - 1)).c_str(), i);
  chain.removeBody("b0");
  EXPECT_TRUE(chain.bodies().isEmpty());
}

TEST(KhProbDef, CombineAppliesSuffixesAndOffsets) {
  KhProbDef a, b;
  addVars(a, {1, 2});
  a.addBodyMap("P", kKhReferenceSystemZero, 1);
  a.appendRealMarker(KhPDDRealMarker(1, 1, "P"));
  addVars(b, {1});
  KhPDDBodyMap* t = b.addBodyMap("T", kKhReferenceSystemZero, 1);
  t->setTransformMap(0, 1);
  t->type = 1;
  t->typeOneVar = 1;
  KhPDDBodyMap* u = b.addBodyMap("U", "T", 2);
  KhVarMapping combined;
  combined.setVar(-1);
  combined.appendTerm(1, 2);
  u->setMapping(3, combined);
  b.appendRealMarker(KhPDDRealMarker(1, 1, "T"));
  b.appendArtificialMarker(KhPDDArtificialMarker(2, 3, 1, "T", "U"));

  KhProbDef c;
  // Suffix "" leaves a's names alone and "_L" marks b's; offset 10 is added to b's body ids, so T
  // becomes 11. With -1, b's variable 1 is appended after a's two as 3, its description gains the
  // suffix, and every reference to it follows: transform, typeOneVar and combined term. b's
  // markers come after a's, so real 1 becomes 2 and pair 2/3 becomes 3/4. The reference-system
  // parent keeps its name, while U's parent becomes T_L.
  c.combine(a, b, "", "_L", 10, -1);
  EXPECT_EQ(ids(c.sysVars()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.sysVars()[2]->description, "v1_L");
  EXPECT_EQ(names(c), (std::vector<std::string>{"P", "T_L", "U_L"}));
  const KhPDDBodyMap* tl = c.findBodyByName("T_L");
  const KhPDDBodyMap* ul = c.findBodyByName("U_L");
  EXPECT_EQ(tl->parent, kKhReferenceSystemZero);
  EXPECT_EQ(ul->parent, "T_L");
  EXPECT_EQ(tl->id, 11);
  EXPECT_EQ(tl->mappings[0].var, 3);
  EXPECT_EQ(tl->typeOneVar, 3);
  EXPECT_EQ(vec(ul->mappings[3].sysVarIds()), std::vector<int>{3});
  EXPECT_EQ(ids(c.realMarkers()), (std::vector<int>{1, 2}));
  EXPECT_EQ(c.realMarkers()[1]->body, "T_L");
  EXPECT_EQ(pairIds(c), (std::vector<int>{3, 4}));
  EXPECT_EQ(c.artificialMarkers()[0]->secondBody, "U_L");

  KhProbDef shared;
  // With 1 instead, b's variable 1 becomes 2, which a already has, so no variable is added and a's
  // description "v1" stays without suffix; both sides take their own suffix here.
  shared.combine(a, b, "_A", "_R", 0, 1);
  EXPECT_EQ(ids(shared.sysVars()), (std::vector<int>{1, 2}));
  EXPECT_EQ(shared.sysVars()[0]->description, "v1");
  EXPECT_EQ(names(shared), (std::vector<std::string>{"P_A", "T_R", "U_R"}));
  EXPECT_EQ(shared.realMarkers()[0]->body, "P_A");
  EXPECT_EQ(shared.findBodyByName("T_R")->mappings[0].var, 2);

  // Combining into one of the sources works on a copy.
  a.combine(a, b, "", "_X", 0, -1);
  EXPECT_EQ(names(a), (std::vector<std::string>{"P", "T_X", "U_X"}));
}

TEST(KhProbDef, ConcatMarkersSuffixesEachSide) {
  KtDArray<KhPDDArtificialMarker*> a, b, out;
  a.append(new KhPDDArtificialMarker(1, 2, 1, "x", "y"));
  b.append(new KhPDDArtificialMarker(1, 2, 1, "x", "y"));
  b.append(new KhPDDArtificialMarker(3, 4, 1, "z", "x"));
  // a's markers come first with "_A" on both bodies, then b's with "_B"; ids are copied unchanged,
  // and out holds its own copies, so it is deleted separately at the end.
  KhConcatArtificialMarkers(out, a, b, "_A", "_B");
  ASSERT_EQ(out.count(), 3);
  EXPECT_EQ(out[0]->body, "x_A");
  EXPECT_EQ(out[0]->secondBody, "y_A");
  EXPECT_EQ(out[2]->body, "z_B");
  EXPECT_EQ(out[2]->secondBody, "x_B");
  EXPECT_EQ(out[2]->secondId, 4);
  EXPECT_NE(out[1], b[0]);
  KtDArray<KhPDDRealMarker*> r, none, realOut;
  r.append(new KhPDDRealMarker(1, 1, "p", 3));
  // An empty left table and empty suffixes leave the body name as it is and carry predictionType
  // over.
  KhConcatRealMarkers(realOut, none, r, KtStr(), "");
  ASSERT_EQ(realOut.count(), 1);
  EXPECT_EQ(realOut[0]->body, "p");
  EXPECT_EQ(realOut[0]->predictionType, 3);
  for (auto* t : {&a, &b, &out}) t->deleteAll();
  r.deleteAll();
  realOut.deleteAll();
}

// The look-ups answer from what the tables hold after every kind of change,
// found the slow way: the first body of a name or id, the highest ids.
TEST(KhProbDef, LookUpsFollowEveryChange) {
  auto check = [](const KhProbDef& d, const char* step) {
    SCOPED_TRACE(step);
    // For each body the expected answer is the first body in table order with the same name or id.
    for (const KhPDDBodyMap* b : d.bodies()) {
      const KhPDDBodyMap* byName = nullptr;
      const KhPDDBodyMap* byId = nullptr;
      for (const KhPDDBodyMap* c : d.bodies()) {
        if (!byName && c->name == b->name) byName = c;
        if (!byId && c->id == b->id) byId = c;
      }
      EXPECT_EQ(d.findBodyByName(b->name), byName) << b->name.chars();
      EXPECT_EQ(d.findBodyById(b->id), byId) << b->id;
    }
    EXPECT_EQ(d.findBodyByName("nobody"), nullptr);
    EXPECT_EQ(d.findBodyById(-5), nullptr);
    // The highest id found across the tables, or 0 when they are empty, must match the last-id
    // queries.
    int vars = 0;
    for (const KhPDDSysVar* v : d.sysVars()) vars = std::max(vars, v->id);
    EXPECT_EQ(d.lastSysVarId(), vars);
    int markers = 0;
    for (int id : ids(d.realMarkers())) markers = std::max(markers, id);
    for (int id : ids(d.fixMarkers())) markers = std::max(markers, id);
    for (int id : pairIds(d)) markers = std::max(markers, id);
    EXPECT_EQ(d.lastMarkerId(), markers);
  };
  KhProbDef d;
  check(d, "empty");
  addVars(d, {1, 2});
  d.addBodyMap("P", kKhReferenceSystemZero, 1);
  d.addBodyMap("Q", "P", 2);
  check(d, "bodies added");
  // A second Q with id 3 must not hide the first: the name look-up still returns the body with id
  // 2.
  d.addBodyMap("Q", "P", 3);
  addVars(d, {7});
  d.addRealMarker(KhPDDRealMarker(1, 1, "P"));
  d.addRealMarker(KhPDDRealMarker(2, 1, "Q"));
  check(d, "a second Q, a variable and markers appended");
  // Id 1 goes in front, raising the two markers already there.
  d.addRealMarker(KhPDDRealMarker(1, 1, "Q"));
  d.appendArtificialMarker(KhPDDArtificialMarker(4, 5, 1, "P", "Q"));
  check(d, "a marker inserted before the others, a pair");
  // Id 4 is the pair's first id, so the pair moves to 5/6 and the highest marker id rises to 6.
  d.addRealMarker(KhPDDRealMarker(4, 1, "P"));
  check(d, "a marker inserted with a pair after it");
  d.removeBody("Q");
  check(d, "the first Q removed");
  d.removeSysVars(KtArray<int>(1, 7));
  d.renumberMarkers();
  check(d, "variable 7 removed, markers renumbered");
  KhProbDef copy;
  copy = d;
  check(copy, "a copy");
  KhProbDef both;
  both.combine(d, copy, "", "_R", 10, -1);
  check(both, "combined");
  // After clearing, the last ids must fall back to 0 and both look-ups must find nothing.
  both.clear();
  check(both, "cleared");
}

}  // namespace ZTCL_TEST_FILE_ID
