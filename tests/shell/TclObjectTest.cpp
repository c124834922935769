/*
 * Tests TclObject's command layer through the test tree's Shell, where commands are written as
 * "Class:method path args" or as ".path.method". Method-table entries take the form
 * "name/min-max", and object paths split at the first dot into a head and a rest. The tests cover
 * argument-count checks, which come before any object lookup, class checks on the object found,
 * and temporary ".tmp" objects that are deleted after each call. They also check that the first
 * registration of a method stays and that pushed messages become the result.
 */
#include "shell/TclObject.h"

#include <gtest/gtest.h>

#include "tests/shell/TclTestTree.h"

namespace ZTCL_TEST_FILE_ID {

using testtree::Node;
using testtree::Shell;

// With no slash a method takes any count; "-2" means 0 to 2; a bound that is not a number reads as
// 0; a bound that overflows is clamped to INT32_MAX.
TEST(TclObject, ArgSpecs) {
  struct Row {
    const char* entry;
    const char* method;
    int32_t min, max;
  } rows[] = {
      {"who", "who", 0, INT32_MAX}, {"read/1", "read", 1, 1},      {"open/2-", "open", 2, INT32_MAX},
      {"msgbox/3-4", "msgbox", 3, 4}, {"some/-2", "some", 0, 2},   {"none/", "none", 0, 0},
      {"any/-", "any", 0, INT32_MAX}, {"odd/x", "odd", 0, 0},      {"odd2/2-x", "odd2", 2, 0},
      {"big/99999999999", "big", INT32_MAX, INT32_MAX},
  };
  for (const Row& r : rows) {
    KtStr method;
    // Both start at -1, so each row shows that parseArgSpec writes both bounds.
    int32_t min = -1, max = -1;
    TclObject::parseArgSpec(r.entry, &method, &min, &max);
    EXPECT_EQ(method, r.method) << r.entry;
    EXPECT_EQ(min, r.min) << r.entry;
    EXPECT_EQ(max, r.max) << r.entry;
  }
}

TEST(TclObject, SplitPath) {
  KtStr head, rest;
  EXPECT_FALSE(TclSplitPath(KtStr(), &head, &rest));
  struct Row {
    const char* path;
    const char* head;
    const char* rest;  // null for none
  } rows[] = {{"", "", nullptr}, {"a", "a", nullptr}, {".a.b", "", "a.b"}, {"a.b", "a", "b"}, {".", "", ""}};
  for (const Row& r : rows) {
    ASSERT_TRUE(TclSplitPath(r.path, &head, &rest));
    EXPECT_EQ(head, r.head) << r.path;
    EXPECT_EQ(rest.isNull(), r.rest == nullptr) << r.path;
    if (r.rest) {
      EXPECT_EQ(rest, r.rest) << r.path;
    }
  }
}

TEST(TclObject, ClassLists) {
  Shell sh;
  EXPECT_TRUE(sh.root.isA("TestApp"));
  EXPECT_TRUE(sh.root.isA("Object"));
  EXPECT_FALSE(sh.root.isA("C"));
  EXPECT_EQ(sh.root.mostDerivedClass("b"), "D");
  // A null path asks for the root's own class.
  EXPECT_EQ(sh.root.mostDerivedClass(KtStr()), "TestApp");
  EXPECT_TRUE(sh.root.mostDerivedClass("nosuch").isNull());
  TclObject plain;
  EXPECT_EQ(plain.classes(KtStr()).count(), 0);
  EXPECT_EQ(plain.object(KtStr()).object, nullptr);
}

TEST(TclObject, CountChecksAndLookups) {
  Shell sh;
  struct Row {
    const char* script;
    int code;
    const char* result;
  } rows[] = {
      {"C:read .a", 1, "C:read expects 1 parameters"},
      {"C:read .a 1 2", 1, "C:read expects 1 parameters"},
      {"C:create .a 1 2", 1, "C:create expects no more than 1 parameters"},
      {"C:msgbox .a 1 2", 1, "C:msgbox expects at least 3 parameters"},
      {"C:msgbox .a 1 2 3 4 5", 1, "C:msgbox expects no more than 4 parameters"},
      {"C:read", 1, "C:read expects 1 parameters"},
      {"C:create", 1, "C:create expects at least 0 parameters"},
      {"C:read .nosuch 1", 1, "Invalid object '.nosuch'."},
      {"C:read . 1", 1, "Invalid object '.'."},
      {"C:read a 1", 1, "Invalid object 'a'."},
      {"C:read {} 1", 1, "Object is not type 'C'."},
      {"D:who .a", 1, "Object is not type 'D'."},
      {"C:read .a 1", 0, ""},
      {"C:msgbox .a.x 1 2 3", 0, ""},
      {"C:who .b 1 {2 3}", 0, "C .b 1 {2 3}"},
      {"TestApp:who {}", 0, "TestApp "},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(sh.eval(r.script), r.code) << r.script;
    EXPECT_EQ(sh.result, r.result) << r.script;
  }
}

// Three calls reach a lookup, so three temporaries are made and each is deleted, even when the
// body or the class check fails; a count failure stops before any object is made.
TEST(TclObject, OwnedObjectsLiveForOneCall) {
  Shell sh;
  int before = testtree::deletedTemporaries;
  EXPECT_EQ(sh.eval("C:who .tmp x"), 0);
  EXPECT_EQ(sh.result, "C .tmp x");
  EXPECT_EQ(sh.eval("C:stack .tmp"), 1);  // a failing body
  EXPECT_EQ(sh.eval("D:who .tmp"), 1);    // the wrong class
  EXPECT_EQ(sh.result, "Object is not type 'D'.");
  EXPECT_EQ(testtree::deletedTemporaries, before + 3);
  EXPECT_EQ(sh.eval("C:read .tmp"), 1);  // refused before any lookup
  EXPECT_EQ(testtree::deletedTemporaries, before + 3);
}

// "who" keeps its first spec, which takes any count, while the new name "fresh" is added with its
// count of 1.
TEST(TclObject, FirstRegistrationStays) {
  Shell sh;
  static const char* const again[] = {"who/0", "fresh/1", nullptr};
  TclObject::registerMethodTable(sh.handler.get(), "C", again, testtree::dProc, nullptr);
  EXPECT_EQ(sh.eval("C:who .a 1 2"), 0);
  EXPECT_EQ(sh.result, "C .a 1 2");
  EXPECT_EQ(sh.eval("C:fresh .a"), 1);
  EXPECT_EQ(sh.result, "C:fresh expects 1 parameters");
}

// Errors and warnings come out newest first; a stack that ends in a warning counts as recovered,
// and all its messages are dropped.
TEST(TclObject, StackedMessagesBecomeTheResult) {
  Shell sh;
  EXPECT_EQ(sh.eval(".a.stack"), 1);
  EXPECT_EQ(sh.result, "B\nWarning: W\nA");
  EXPECT_EQ(sh.eval(".a.recovered"), 0);
  EXPECT_EQ(sh.result, "");
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

}  // namespace ZTCL_TEST_FILE_ID
