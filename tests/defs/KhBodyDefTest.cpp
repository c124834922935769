/*
 * Tests KhBodyDef and KhBDBody: copying, equality, inserting and removing markers, merging, id
 * numbering checks, validation against a KhProbDef, renumbering and body lookup. Marker tables are
 * built by setKind, which hands a heap-allocated temporary table to one of the four per-kind
 * setters and then deletes its markers, so every assertion afterwards reads markers that d itself
 * holds. probDef and bodyDef build matching definitions from counts, numbering markers from 1 in
 * the order real, fixed, double, artificial. Checks report through messages that takeMessages
 * reads back and joins with " | ".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DefsTestSupport.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

KhBDBody body(const char* name) {
  KhBDBody b;
  b.name = name;
  return b;
}

std::vector<int> ids(const KtDArray<KhBDMarker*>& markers) {
  std::vector<int> out;
  // A null slot becomes -99, so it shows up as a wrong id in the comparison instead of crashing
  // the test.
  for (const KhBDMarker* m : markers) out.push_back(m ? m->id : -99);
  return out;
}

std::vector<float> xs(const KtDArray<KhBDMarker*>& markers) {
  std::vector<float> out;
  // Dereferences every entry, so it is only used on arrays without null slots.
  for (const KhBDMarker* m : markers) out.push_back(m->x);
  return out;
}

// Markers of one kind with the given ids; x tells them apart (x = tag + index).
KtDArray<KhBDMarker*> markers(std::vector<int> idList, float tag = 0) {
  KtDArray<KhBDMarker*> out;
  // Each marker is allocated with new and owned by the caller until freed. With ids {1, 2} and tag
  // 10 the x values are 10 and 11.
  for (size_t i = 0; i < idList.size(); ++i) out.append(new KhBDMarker(idList[i], tag + float(i), 0, 0));
  return out;
}

// Sets one kind from a temporary table and frees the table.
template <class Setter>
void setKind(KhBodyDef& d, Setter set, std::vector<int> idList, float tag = 0) {
  KtDArray<KhBDMarker*> table = markers(idList, tag);
  (d.*set)(table);
  // The table is freed right after the setter. The tests only read markers back through d, so they
  // rely on d keeping markers of its own.
  table.deleteAll();
}

// A problem definition with the named bodies, n real, fix and double markers and pairs.
KhProbDef probDef(std::vector<const char*> bodies, int real, int fix, int dbl, int pairs) {
  KhProbDef p;
  int id = 1;
  // Bodies get problem-definition ids 1, 2, … in list order, all in reference system zero.
  for (const char* name : bodies) p.addBodyMap(name, kKhReferenceSystemZero, id++);
  int marker = 1;
  // Ids run on across kinds and every marker sits on the first body. For example, counts 2, 1, 1,
  // 1 give real 1 and 2, fix 3, double 4 and the pair 5/6.
  for (int i = 0; i < real; ++i) p.appendRealMarker(KhPDDRealMarker(marker++, 1, bodies[0]));
  KtDArray<KhPDDFixMarker*> fixed;
  for (int i = 0; i < fix; ++i) fixed.append(new KhPDDFixMarker(marker++, 1, bodies[0]));
  p.setFixMarkers(fixed);
  fixed.deleteAll();
  KtDArray<KhPDDDoubleMarker*> doubles;
  for (int i = 0; i < dbl; ++i) doubles.append(new KhPDDDoubleMarker(marker++, 1, bodies[0]));
  p.setDoubleMarkers(doubles);
  doubles.deleteAll();
  for (int i = 0; i < pairs; ++i) {
    KhPDDArtificialMarker pair;
    pair.id = marker++;
    // Each artificial pair takes two consecutive ids.
    pair.secondId = marker++;
    pair.body = bodies[0];
    pair.secondBody = bodies[0];
    p.appendArtificialMarker(pair);
  }
  return p;
}

// A body definition with the named bodies and markers numbered from 1 by kind.
KhBodyDef bodyDef(std::vector<const char*> bodies, int real, int fix, int dbl, int pairs) {
  KhBodyDef d;
  for (const char* name : bodies) d.addBody(body(name));
  int id = 1;
  // The counter is shared across calls, so each kind's ids continue where the previous kind
  // stopped.
  auto next = [&id](int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(id++);
    return out;
  };
  setKind(d, &KhBodyDef::setRealMarkers, next(real));
  setKind(d, &KhBodyDef::setFixedMarkers, next(fix));
  setKind(d, &KhBodyDef::setDoubleMarkers, next(dbl));
  // Artificial markers are stored flat, two per pair, hence 2 * pairs ids.
  setKind(d, &KhBodyDef::setArtificialMarkers, next(2 * pairs));
  return d;
}

}  // namespace

TEST(KhBodyDef, StartsEmptyAndStrict) {
  KhBodyDef d;
  EXPECT_TRUE(d.isEmpty());
  EXPECT_TRUE(d.isStrict());
  EXPECT_EQ(d.cameraCount(), 0);
  EXPECT_EQ(d.probDef(), nullptr);
  EXPECT_EQ(d.lastMarkerId(), 0);
  EXPECT_EQ(d.lastRealMarkerId(), 0);
  KhBDBody b;
  EXPECT_TRUE(b.baseMatrix == KtCoordSystem::identity);
  EXPECT_EQ(b.typeOneLength, 0.0f);
}

// Assignment and copy construction copy bodies and markers deeply and keep the problem-definition
// pointer and camera count. The copy is strict again even though d is not. clear() empties d but
// keeps its camera count and problem definition.
TEST(KhBodyDef, CopiesDeeplyWithoutTheStrictFlag) {
  KhProbDef p;
  KhBodyDef d = bodyDef({"Hips", "Chest"}, 2, 1, 1, 1);
  d.setProbDef(&p);
  d.setCameraCount(3);
  d.setStrict(false);

  KhBodyDef copy;
  copy = d;
  EXPECT_TRUE(copy == d);
  EXPECT_EQ(copy.probDef(), &p);
  EXPECT_EQ(copy.cameraCount(), 3);
  EXPECT_TRUE(copy.isStrict());
  // Distinct pointers for the same body show that the bodies were copied, not shared.
  EXPECT_NE(copy.bodies()[0], d.bodies()[0]);

  copy.findBody("Hips")->name = "Pelvis";
  EXPECT_FALSE(copy == d);
  EXPECT_NE(d.findBody("Hips"), nullptr);
  copy = d;
  // With counts 2, 1, 1, 1, id 5 is the first artificial marker, so findMarker searches beyond the
  // real kind.
  copy.findMarker(5)->z = 1;
  EXPECT_FALSE(copy == d);

  copy = copy;  // self-assignment keeps everything
  EXPECT_EQ(copy.bodies().count(), 2);

  KhBodyDef constructed(d);
  EXPECT_TRUE(constructed == d);
  d.clear();
  EXPECT_TRUE(d.isEmpty());
  EXPECT_EQ(d.cameraCount(), 3);
  EXPECT_EQ(d.probDef(), &p);
  // 2 real + 1 fixed + 1 double + 2 artificial = 6 markers, unaffected by clearing the source.
  EXPECT_EQ(constructed.markerCount(), 6);
}

// The base matrix is compared with a tolerance between 0.0004 and 0.0006. typeOneLength is
// compared exactly, and NaN never compares equal.
TEST(KhBDBody, ComparesMatricesWithinATolerance) {
  struct Row {
    const char* what;
    float delta;
    float length;
    bool equal;
  } rows[] = {
      {"matrix off by 0.0004", 0.0004f, 1.0f, true},
      {"matrix off by 0.0006", 0.0006f, 1.0f, false},
      {"length 1.0000001", 0.0f, 1.0000001f, false},
      {"length NaN", 0.0f, std::nanf(""), false},
  };
  for (const Row& r : rows) {
    KhBDBody a = body("Arm"), b = body("Arm");
    // Both bodies get the same non-zero entry, so only the delta separates them.
    a.baseMatrix(3, 1) = 10.0f;
    b.baseMatrix(3, 1) = 10.0f + r.delta;
    a.typeOneLength = 1.0f;
    b.typeOneLength = r.length;
    EXPECT_EQ(a == b, r.equal) << r.what;
  }
  // Name comparison is case sensitive.
  KhBDBody a = body("Arm"), b = body("arm");
  EXPECT_FALSE(a == b);
  b.name = "Arm";
  // A 1e-7 difference in the direction already breaks equality, unlike the tolerant matrix
  // comparison.
  b.typeOneDirection.z = 1e-7f;
  EXPECT_FALSE(a == b);
}

// addRealMarker puts the marker at the position given by its id and shifts every later id of every
// kind up by one. Real 1, 2, 3 (x 10, 11, 12) plus id 2 with x 99 become ids 1 to 4 with x 10, 99,
// 11, 12, and fixed 4, 5 become 5, 6.
TEST(KhBodyDef, AddRealMarkerInsertsAndRenumbersTheRest) {
  KhBodyDef d;
  setKind(d, &KhBodyDef::setRealMarkers, {1, 2, 3}, 10);
  setKind(d, &KhBodyDef::setFixedMarkers, {4, 5}, 20);
  setKind(d, &KhBodyDef::setDoubleMarkers, {6}, 30);
  setKind(d, &KhBodyDef::setArtificialMarkers, {7, 8}, 40);
  d.addRealMarker(KhBDMarker(2, 99, 0, 0));
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(xs(d.realMarkers()), (std::vector<float>{10, 99, 11, 12}));
  EXPECT_EQ(ids(d.fixedMarkers()), (std::vector<int>{5, 6}));
  EXPECT_EQ(ids(d.doubleMarkers()), (std::vector<int>{7}));
  EXPECT_EQ(ids(d.artificialMarkers()), (std::vector<int>{8, 9}));

  // The binding's use: id real count + 1 lands at the end.
  d.addRealMarker(KhBDMarker(5, 98, 0, 0));
  // Inserting id 5 into four real markers appends it, and fixed 5, 6 shift to 6, 7.
  EXPECT_EQ(xs(d.realMarkers()).back(), 98);
  EXPECT_EQ(ids(d.fixedMarkers()), (std::vector<int>{6, 7}));
  EXPECT_EQ(d.lastRealMarkerId(), 5);
  // Real 1–5, fixed 6–7, double 8 and artificial 9–10 make 10 the last id.
  EXPECT_EQ(d.lastMarkerId(), 10);
  // Id 7 is now the second fixed marker, tagged 20 + 1.
  EXPECT_EQ(d.findMarker(7)->x, 21);
}

// Removing by id ignores absent ids, and removeLastRealMarker does nothing on an empty array.
// appendRealMarker and addArtificialPair keep the ids they are given and renumber nothing.
TEST(KhBodyDef, RemovesRealMarkersOnlyWhenPresent) {
  KhBodyDef d;
  setKind(d, &KhBodyDef::setRealMarkers, {1, 2, 3});
  d.removeRealMarker(7);
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 2, 3}));
  d.removeRealMarker(2);
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 3}));
  d.removeLastRealMarker();
  d.removeLastRealMarker();
  d.removeLastRealMarker();  // on an empty array: nothing happens
  EXPECT_TRUE(d.realMarkers().isEmpty());
  d.appendRealMarker(KhBDMarker(9, 0, 0, 0));
  d.addArtificialPair(KhBDMarker(10, 1, 0, 0), KhBDMarker(11, 2, 0, 0));
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{9}));
  EXPECT_EQ(ids(d.artificialMarkers()), (std::vector<int>{10, 11}));
}

TEST(KhBodyDef, MergeRenumbersEachKindAfterTheOther) {
  KhBodyDef a;
  a.addBody(body("Hips"));
  setKind(a, &KhBodyDef::setRealMarkers, {1, 2}, 10);
  setKind(a, &KhBodyDef::setFixedMarkers, {3}, 20);
  KhBodyDef b;
  b.addBody(body("arm"));
  setKind(b, &KhBodyDef::setRealMarkers, {1}, 30);
  setKind(b, &KhBodyDef::setFixedMarkers, {2, 3}, 40);
  setKind(b, &KhBodyDef::setArtificialMarkers, {4, 5}, 50);

  KhBodyDef m;
  m.setCameraCount(4);
  // Only the second body gets a suffix, "_R". Per kind, a's markers come before b's, and ids run
  // on across kinds: real 1, 2 from a and 3 from b; fixed 4 from a and 5, 6 from b; artificial 7,
  // 8 from b. m keeps its own camera count of 4.
  m.merge(a, b, "", "_R");
  EXPECT_EQ(m.cameraCount(), 4);
  ASSERT_EQ(m.bodies().count(), 2);
  EXPECT_EQ(m.bodies()[0]->name, "Hips");
  EXPECT_EQ(m.bodies()[1]->name, "arm_R");
  EXPECT_EQ(ids(m.realMarkers()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(xs(m.realMarkers()), (std::vector<float>{10, 11, 30}));
  EXPECT_EQ(ids(m.fixedMarkers()), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(xs(m.fixedMarkers()), (std::vector<float>{20, 40, 41}));
  EXPECT_EQ(ids(m.artificialMarkers()), (std::vector<int>{7, 8}));
  EXPECT_TRUE(m.markerIdsStartAtOne());
  EXPECT_TRUE(m.markerIdsConsecutive());

  // Merging into one of the inputs works on copies.
  a.merge(a, a, "_L", "_R");
  // Each copy of a contributes 2 real and 1 fixed marker, giving real 1–4 and fixed 5–6.
  ASSERT_EQ(a.bodies().count(), 2);
  EXPECT_EQ(a.bodies()[0]->name, "Hips_L");
  EXPECT_EQ(a.bodies()[1]->name, "Hips_R");
  EXPECT_EQ(ids(a.realMarkers()), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ids(a.fixedMarkers()), (std::vector<int>{5, 6}));
}

// Both checks span all kinds together. The start check looks at the first id over every kind, and
// a gap between kinds counts as a gap. With no markers at all, both checks pass.
TEST(KhBodyDef, ChecksMarkerNumbering) {
  struct Row {
    const char* what;
    std::vector<int> real, fixed, dbl, artificial;
    bool startsAtOne, consecutive;
  } rows[] = {
      {"no markers", {}, {}, {}, {}, true, true},
      {"fixed from 2 without real", {}, {2, 3}, {}, {}, false, false},
      {"real 5 6, fixed 7", {5, 6}, {7}, {}, {}, false, true},
      {"all kinds from 1", {1, 2}, {3}, {4}, {5, 6}, true, true},
      {"gap before double", {1}, {}, {3}, {}, true, false},
      {"gap inside real", {1, 3}, {}, {}, {}, true, false},
  };
  for (const Row& r : rows) {
    KhBodyDef d;
    setKind(d, &KhBodyDef::setRealMarkers, r.real);
    setKind(d, &KhBodyDef::setFixedMarkers, r.fixed);
    setKind(d, &KhBodyDef::setDoubleMarkers, r.dbl);
    setKind(d, &KhBodyDef::setArtificialMarkers, r.artificial);
    EXPECT_EQ(d.markerIdsStartAtOne(), r.startsAtOne) << r.what;
    EXPECT_EQ(d.markerIdsConsecutive(), r.consecutive) << r.what;
  }
  KhBodyDef d;
  // Unlike markerIdsStartAtOne, the real-only check fails when there are no real markers.
  EXPECT_FALSE(d.realIdsStartAtOne());  // empty
  EXPECT_TRUE(d.realIdsConsecutive());
}

// p has 2 real, 1 fix, 1 double and 1 artificial pair, and each row changes exactly one of these
// counts.
TEST(KhBodyDef, ChecksAgainstTheProblemDefinition) {
  KhProbDef p = probDef({"Hips", "Chest"}, 2, 1, 1, 1);
  struct Row {
    const char* what;
    int real, fix, dbl, pairs;
    std::string message;
  } rows[] = {
      {"real", 1, 1, 1, 1, "The number of real markers in the problem definition and body definition do not match."},
      {"fix", 2, 0, 1, 1, "The number of fix markers in the problem definition and body definition do not match."},
      {"double", 2, 1, 2, 1,
       "The number of double markers in the problem definition and body definition do not match."},
      {"artificial", 2, 1, 1, 0,
       "The number of artificial markers in the problem definition and body definition do not match."},
  };
  for (const Row& r : rows) {
    KhBodyDef d = bodyDef({"Hips", "Chest"}, r.real, r.fix, r.dbl, r.pairs);
    EXPECT_FALSE(KhBodyDef::checkAgainstProbDef(&p, d)) << r.what;
    EXPECT_EQ(takeMessages(), r.message) << r.what;
  }

  KhBodyDef missing = bodyDef({"Hips", "Head"}, 2, 1, 1, 1);
  EXPECT_FALSE(KhBodyDef::checkAgainstProbDef(&p, missing));
  EXPECT_EQ(takeMessages(), "Body \"Chest\" is in the problem definition but not in the body definition.");

  // Extra bodies and a different order are accepted without any message. Only problem-definition
  // bodies that are missing fail the check.
  KhBodyDef extra = bodyDef({"Chest", "Head", "Hips"}, 2, 1, 1, 1);
  EXPECT_TRUE(KhBodyDef::checkAgainstProbDef(&p, extra));
  EXPECT_EQ(takeMessages(), "");
}

// validate posts only the first failing check. The "duplicate" row also has the wrong body and
// marker counts, yet only the duplicate message appears.
TEST(KhBodyDef, ValidateReportsTheFirstFailingTest) {
  KhProbDef p = probDef({"Hips", "Chest"}, 2, 1, 0, 0);
  struct Row {
    const char* what;
    KhBodyDef d;
    std::string message;
  };
  std::vector<Row> rows;
  // Duplicates come before the (also wrong) counts.
  rows.push_back(
      {"duplicate", bodyDef({"Hips", "Hips", "Hips"}, 1, 0, 0, 0), "There are duplicate body names in the bodydef."});
  rows.push_back({"bodies", bodyDef({"Hips"}, 2, 1, 0, 0),
                  "The number of bodies in the bodydef does not match the problem definition."});
  rows.push_back({"ok", bodyDef({"Hips", "Chest"}, 2, 1, 0, 0), ""});
  rows.push_back({"markers", bodyDef({"Hips", "Chest"}, 2, 0, 0, 0),
                  "The number of markers in the bodydef does not match the problem definition."});
  // Three real markers match p's total of 3 (2 real + 1 fix), so the marker-count check passes and
  // the start check is reached. This shows that the count is a total, not a per-kind count.
  KhBodyDef shifted = bodyDef({"Hips", "Chest"}, 0, 0, 0, 0);
  setKind(shifted, &KhBodyDef::setRealMarkers, {2, 3, 4});
  rows.push_back({"start", shifted, "The marker ids do not start at 1 in the bodydef."});
  KhBodyDef gap = bodyDef({"Hips", "Chest"}, 0, 0, 0, 0);
  setKind(gap, &KhBodyDef::setRealMarkers, {1, 2});
  setKind(gap, &KhBodyDef::setFixedMarkers, {4});
  rows.push_back({"gap", gap, "The markers are not consecutively numbered in the bodydef."});
  for (Row& r : rows) {
    // validate compares against the problem definition set here.
    r.d.setProbDef(&p);
    r.d.validate();
    EXPECT_EQ(takeMessages(), r.message) << r.what;
  }

  KhBodyDef d = bodyDef({"Hips"}, 1, 0, 0, 0);
  // The compare functions return -1 when the body definition has fewer items: 1 body against 2,
  // and 1 marker against 3.
  EXPECT_EQ(d.compareBodyCount(&p), -1);
  EXPECT_EQ(d.compareMarkerCount(&p), -1);
  d.addBody(body("Chest"));
  d.addBody(body("Head"));
  EXPECT_EQ(d.compareBodyCount(&p), 1);
  EXPECT_EQ(d.compareBodyCount(), 1);  // no problem definition: an empty one
}

// Equal counts post nothing. A mismatch posts two messages, as errors in strict mode and as
// "Warning: "-prefixed text without the error flag in non-strict mode.
TEST(KhBodyDef, CheckBodyCountPushesErrorsOrWarnings) {
  KhProbDef p = probDef({"Hips", "Chest"}, 0, 0, 0, 0);
  KhBodyDef d;
  d.checkBodyCount(2, &p);
  EXPECT_EQ(takeMessages(), "");
  d.checkBodyCount(3, &p);
  EXPECT_EQ(takeMessages(),
            "The body def does not match the previously loaded problem def. | The number of bodies in this body "
            "def (3) does not match the number of bodies in the given problem def (2).");
  d.setStrict(false);
  d.checkBodyCount(1, &p);
  EXPECT_FALSE(KtGlobalMessages().hasError());
  EXPECT_EQ(takeMessages(),
            "Warning: The body def does not match the previously loaded problem def. | Warning: The number of "
            "bodies in this body def (1) does not match the number of bodies in the given problem def (2).");
}

// The map's entry k is the new id for old id k + 1, so old 1→3, 2→1, 3→2, 4→6, 5→4, 6→5. Each kind
// is then sorted by its new id: real x values 10, 11, 12 end in the order 11, 12, 10.
TEST(KhBodyDef, RenumbersAndRemoves) {
  KhBodyDef d;
  setKind(d, &KhBodyDef::setRealMarkers, {1, 2, 3}, 10);
  setKind(d, &KhBodyDef::setFixedMarkers, {4, 9}, 20);
  setKind(d, &KhBodyDef::setArtificialMarkers, {5, 6}, 30);
  KtDArray<int> map;
  for (int v : {3, 1, 2, 6, 4, 5}) map.append(v);
  d.applyMarkerIdMap(map);
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(xs(d.realMarkers()), (std::vector<float>{11, 12, 10}));
  // 9 is beyond the map: it becomes 0 and sorts first.
  EXPECT_EQ(ids(d.fixedMarkers()), (std::vector<int>{0, 6}));
  EXPECT_EQ(ids(d.artificialMarkers()), (std::vector<int>{4, 5}));

  KtArray<int> gone;
  gone.append(2);
  gone.append(4);
  gone.append(0);
  // Ids are removed from whichever kind holds them: 2 from real, 4 from artificial and 0 from
  // fixed.
  d.removeMarkers(gone);
  EXPECT_EQ(ids(d.realMarkers()), (std::vector<int>{1, 3}));
  EXPECT_EQ(ids(d.fixedMarkers()), (std::vector<int>{6}));
  EXPECT_EQ(ids(d.artificialMarkers()), (std::vector<int>{5}));

  d.addBody(body("Hips"));
  d.addBody(body("arm"));
  d.addBody(body("Arm"));
  KtArray<KtStr> names;
  names.append("arm");
  names.append("Head");
  // Body names are matched case sensitively: "arm" removes only the lowercase body, and the absent
  // "Head" is ignored.
  d.removeBodies(names);
  ASSERT_EQ(d.bodies().count(), 2);
  EXPECT_EQ(d.bodies()[1]->name, "Arm");
}

TEST(KhBodyDef, FindsBodiesAndDuplicates) {
  KhBodyDef d;
  for (const char* name : {"a", "b", "a", "c", "a"}) d.addBody(body(name));
  KtList<KhBDBody*> dups;
  // The list is not deduplicated. With "a" at indices 0, 2 and 4 it holds b0, b2, b4, b2, b4, and
  // the unique names "b" and "c" add nothing.
  d.duplicateBodies(dups);
  std::vector<const KhBDBody*> got;
  for (KtListReadCursor<KhBDBody*> c(&dups); !c.atEnd(); c.next()) got.push_back(c.item());
  const KtDArray<KhBDBody*>& b = d.bodies();
  EXPECT_EQ(got, (std::vector<const KhBDBody*>{b[0], b[2], b[4], b[2], b[4]}));
  EXPECT_EQ(d.findBody("a"), b[0]);
  // findBody is case sensitive.
  EXPECT_EQ(d.findBody("A"), nullptr);

  KhProbDef p = probDef({"Hips", "Arm_R"}, 0, 0, 0, 0);
  // probDefBodyId ignores case, so "arm_r" finds "Arm_R", the second body with id 2. An absent
  // name gives -1.
  EXPECT_EQ(KhBodyDef::probDefBodyId("arm_r", p.bodies()), 2);
  EXPECT_EQ(KhBodyDef::probDefBodyId("Leg", p.bodies()), -1);
}

}  // namespace ZTCL_TEST_FILE_ID
