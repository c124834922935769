/*
 * Tests KhProbDef::validate and the single checks it is built from. Small helpers fill in
 * variables, top-level bodies and marker tables, setting the fix and double tables through
 * temporary tables that are deleted right after. Each table case builds a definition, runs
 * validate, fetches what it reported through takeMessages and compares it with the expected text,
 * empty when nothing is wrong; it also checks that validate left the definition equal to an
 * untouched copy. The cases show that only the first broken rule is reported: in "markers from 2"
 * the fix marker also sits on a missing body, yet the numbering rule is the one named.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DefsTestSupport.h"
#include "defs/KhProbDef.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Each pair is an id and its description.
void vars(KhProbDef& d, std::vector<std::pair<int, const char*>> list) {
  KtDArray<KhPDDSysVar> values;
  for (auto& v : list) values.append(KhPDDSysVar(v.first, v.second));
  d.addSysVars(values);
}

// Every body hangs off the reference system, with ids 1, 2, 3 in list order.
void bodies(KhProbDef& d, std::vector<const char*> names) {
  int id = 0;
  for (const char* n : names) d.addBodyMap(n, kKhReferenceSystemZero, ++id);
}

void reals(KhProbDef& d, std::vector<std::pair<int, const char*>> list) {
  for (auto& m : list) d.appendRealMarker(KhPDDRealMarker(m.first, 1, m.second));
}

void fixes(KhProbDef& d, std::vector<std::pair<int, const char*>> list) {
  KtDArray<KhPDDFixMarker*> table;
  for (auto& m : list) table.append(new KhPDDFixMarker(m.first, 1, m.second));
  d.setFixMarkers(table);
  table.deleteAll();
}

void doubles(KhProbDef& d, std::vector<std::pair<int, const char*>> list) {
  KtDArray<KhPDDDoubleMarker*> table;
  for (auto& m : list) table.append(new KhPDDDoubleMarker(m.first, 1, m.second, 0));
  d.setDoubleMarkers(table);
  table.deleteAll();
}

void pair(KhProbDef& d, int id, int second, const char* body, const char* secondBody) {
  d.appendArtificialMarker(KhPDDArtificialMarker(id, second, 1, body, secondBody));
}

// Shared tail of every message about markers on missing bodies.
const char* const kMissing = "that does not exist in the problem definition.";

}  // namespace

TEST(KhProbDefValidate, ReportsTheFirstRuleBroken) {
  struct Case {
    const char* what;
    void (*build)(KhProbDef&);
    std::string message;
  };
  const Case cases[] = {
      {"empty", [](KhProbDef&) {}, ""},
      {"valid",
       [](KhProbDef& d) {
         vars(d, {{1, "x"}, {2, "y"}});
         bodies(d, {"a", "b"});
         d.addBodyMap("c", "a", 3);
         reals(d, {{1, "a"}, {2, "c"}});
         fixes(d, {{3, "b"}});
         doubles(d, {{4, "a"}});
         pair(d, 6, 5, "a", "b");
       },
       ""},
      {"missing parent, later checks skipped",
       [](KhProbDef& d) {
         // The variables start at 2, which breaks a rule too, yet only the missing parent is
         // reported.
         vars(d, {{2, "x"}});
         d.addBodyMap("arm", "torso", 1);
       },
       "The parent (torso) of body 'arm' does not exist."},
      {"variables with a gap", [](KhProbDef& d) { vars(d, {{1, "a"}, {2, "b"}, {4, "c"}}); },
       "The system variables are not consecutively numbered in the problem definition."},
      {"variables from 2", [](KhProbDef& d) { vars(d, {{2, "a"}, {3, "b"}}); },
       "The system variables do not start at 1 in the problem definition."},
      {"variable names", [](KhProbDef& d) { vars(d, {{1, "a"}, {2, "b"}, {3, "a"}}); },
       "The system variables do not have unique names in the problem definition."},
      {"body names", [](KhProbDef& d) { bodies(d, {"b", "a", "b", "a"}); },
       "Body a occurs more than once in the problem definition."},
      {"markers from 2", [](KhProbDef& d) { fixes(d, {{2, "a"}}); },
       "The marker ids do not start at 1 in the problem definition."},
      {"real then fix with a gap",
       [](KhProbDef& d) {
         bodies(d, {"a"});
         // Ids 1, 2 and then 4: numbering runs across the real and fix tables together.
         reals(d, {{1, "a"}, {2, "a"}});
         fixes(d, {{4, "a"}});
       },
       "The markers do not have consecutive ids in the problem definition."},
      {"only pairs, 2/1 and 3/4",
       [](KhProbDef& d) {
         bodies(d, {"a"});
         // Second ids count too: 2/1 and 3/4 cover 1 to 4 with no gap, so this is valid.
         pair(d, 2, 1, "a", "a");
         pair(d, 3, 4, "a", "a");
       },
       ""},
      {"pairs without 1", [](KhProbDef& d) { pair(d, 2, 3, "a", "a"); },
       "The marker ids do not start at 1 in the problem definition."},
      {"pairs with a gap",
       [](KhProbDef& d) {
         bodies(d, {"a"});
         pair(d, 1, 2, "a", "a");
         // Ids 1, 2, 4, 5 leave 3 out.
         pair(d, 4, 5, "a", "a");
       },
       "The markers do not have consecutive ids in the problem definition."},
      {"two fix markers off bodies",
       [](KhProbDef& d) {
         bodies(d, {"a"});
         reals(d, {{1, "a"}, {2, "a"}, {3, "a"}, {4, "a"}});
         // Two offenders take the plural wording, listing ids and bodies in parentheses.
         fixes(d, {{5, "X"}, {6, "Y"}});
       },
       std::string("Fix markers (5,6) reference bodies (X,Y) ") + kMissing},
      {"one fix marker off its body",
       [](KhProbDef& d) {
         bodies(d, {"a"});
         // A single offender switches to the singular wording.
         fixes(d, {{1, "X"}});
       },
       std::string("Fix marker (1) references a body (X) ") + kMissing},
      {"one real marker off its body",
       [](KhProbDef& d) {
         bodies(d, {"a"});
         reals(d, {{1, "a"}, {2, "a"}, {3, "gone"}});
       },
       std::string("Real marker 3 references a body ") + kMissing},
      {"two double markers",
       [](KhProbDef& d) {
         // No body exists at all, while the ids 1, 2 pass the numbering rules.
         doubles(d, {{1, "p"}, {2, "q"}});
       },
       std::string("Double markers 1, 2 reference bodies ") + kMissing},
      {"one pair", [](KhProbDef& d) {
         bodies(d, {"a"});
         pair(d, 1, 2, "a", "Z");
       },
       std::string("Artificial marker (1) references a body (a,Z) ") + kMissing},
      {"two pairs", [](KhProbDef& d) {
         bodies(d, {"a"});
         pair(d, 1, 2, "Y", "a");
         // Pair 3/4 has both bodies present and is left out of the list.
         pair(d, 3, 4, "a", "a");
         pair(d, 5, 6, "a", "Z");
       },
       std::string("Artificial markers (1,5) reference bodies (Y,a),(a,Z) ") + kMissing},
      {"fix reported before real",
       [](KhProbDef& d) {
         // Both tables break a body rule, and the fix marker is the one reported.
         reals(d, {{1, "gone"}});
         fixes(d, {{2, "X"}});
       },
       std::string("Fix marker (2) references a body (X) ") + kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KhProbDef d;
    c.build(d);
    KhProbDef before(d);
    d.validate();
    EXPECT_EQ(takeMessages(), c.message);
    // validate must leave the definition as it was.
    EXPECT_TRUE(d == before);
  }
}

TEST(KhProbDefValidate, SingleChecks) {
  KhProbDef d;
  bodies(d, {"b", "a", "b", "a"});
  KtStr duplicate;
  // The name reported is "a", not "b" whose repeat comes first in table order; the out argument
  // may be left off.
  EXPECT_FALSE(d.bodyNamesUnique(&duplicate));
  EXPECT_EQ(duplicate, "a");
  EXPECT_FALSE(d.bodyNamesUnique());

  KtDArray<KtStr> sorted;
  d.sortedBodyNames(sorted);
  // Every body sits under the reference system, so the parent check passes despite the duplicates.
  EXPECT_TRUE(d.checkParents(sorted));
  fixes(d, {{1, "a"}, {2, "nope"}, {3, "b"}});
  KtList<KhPDDFixMarker*> off;
  // Only marker 2, on "nope", has no body in the sorted name list.
  d.fixMarkersOffBodies(sorted, off);
  ASSERT_EQ(off.count(), 1u);
  EXPECT_EQ(off.at(0)->id, 2);

  EXPECT_TRUE(KhProbDef::firstIdIsOne(d.fixMarkers()));
  EXPECT_TRUE(KhProbDef::idsConsecutive(d.fixMarkers()));
  // An empty table counts as starting at 1.
  EXPECT_TRUE(KhProbDef::firstIdIsOne(KtDArray<KhPDDRealMarker*>()));
  KhProbDef e;
  reals(e, {{3, "a"}, {5, "a"}});
  EXPECT_FALSE(KhProbDef::firstIdIsOne(e.realMarkers()));
  // Ids 3 and 5 fail both: the first id is not 1 and 4 is missing.
  EXPECT_FALSE(KhProbDef::idsConsecutive(e.realMarkers()));
}

}  // namespace ZTCL_TEST_FILE_ID
