#include <gtest/gtest.h>

#include "bindings/TclScalingObject.h"
#include "model/KaBodyId.h"
#include "model/KaScaling.h"
#include "tests/bindings/BindingTestShell.h"
#include "tests/support/TestSupport.h"

namespace {

// A scaling holding bodies 1 and 5 (recorded count 2), as a read-only member
// ".ro" and a named member ".s" of one shell.
struct ScalingShell : bindingtest::Shell {
  KaScaling scaling;
  TclScalingObject readOnly{&scaling, KtStr()};
  TclScalingObject named{&scaling, KtStr("s")};

  ScalingShell() {
    TclScalingObject::registerCommands(&handler);
    root.add("ro", &readOnly);
    root.add("s", &named);
    for (int id : {1, 5}) {
      KaBodyScaling body(id, 0);
      body.scaling = KtPoint(2, 1, 1);
      scaling.addBodyScaling(body);
    }
    testsupport::TempDir dir;
    std::string path = dir / "two.scl";
    EXPECT_TRUE(scaling.save(path.c_str()));
    EXPECT_TRUE(scaling.load(path.c_str(), true));
  }
};

TEST(TclScalingObject, NamelessMemberRefusesChangesAndStillSaves) {
  ScalingShell sh;
  // Refused before the argument is looked at.
  EXPECT_EQ(sh.eval(".ro.read /nonexistent/file.scl"), "1: This scaling cannot be changed.");
  EXPECT_EQ(sh.eval(".ro.remove_body 1"), "1: This scaling cannot be changed.");
  EXPECT_EQ(sh.eval(".ro.remove_body x"), "1: This scaling cannot be changed.");
  EXPECT_EQ(sh.eval(".ro.body5.set_id 9"), "1: This body can not be changed.");
  EXPECT_EQ(sh.eval(".ro.body5.id"), "0: 5");
  EXPECT_EQ(sh.eval(".ro.body_ids"), "0: 1 5 ");
  EXPECT_EQ(sh.eval(".ro.num_bodies"), "0: 2");

  testsupport::TempDir dir;
  std::string path = dir / "copy.scl";
  EXPECT_EQ(sh.eval(".ro.save " + path), "0: ");
  KaScaling back;
  ASSERT_TRUE(back.load(path.c_str(), true));
  EXPECT_TRUE(back == sh.scaling);
  EXPECT_EQ(testsupport::takeMessages(), "");
}

TEST(TclScalingObject, SetIdRefusesIdsThatNoScalingFileHolds) {
  ScalingShell sh;
  int size = sh.scaling.tableSize();
  for (long long id : {0LL, -1LL, kKaMaxBodyId + 1LL, 2000000000LL}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(sh.eval(".s.body5.set_id " + std::to_string(id)), "1: Invalid body id");
    EXPECT_EQ(sh.scaling.tableSize(), size);
    EXPECT_TRUE(sh.scaling.hasBodyScaling(5));
  }
  EXPECT_EQ(sh.eval(".s.body5.set_id 1"), "1: A body already exists with that id.");
  EXPECT_EQ(sh.eval(".s.body5.set_id 7"), "0: ");
  EXPECT_EQ(sh.scaling.bodyScaling(7)->bodyId, 7);
  EXPECT_FALSE(sh.scaling.hasBodyScaling(5));
  EXPECT_EQ(sh.scaling.bodyCount(), 2);
  EXPECT_EQ(testsupport::takeMessages(), "");
}

TEST(TclScalingObject, RemoveBodyKeepsTheRecordedCount) {
  ScalingShell sh;
  EXPECT_EQ(sh.eval(".s.remove_body 5"), "0: ");
  EXPECT_FALSE(sh.scaling.hasBodyScaling(5));
  EXPECT_EQ(sh.eval(".s.num_bodies"), "0: 2");
  EXPECT_EQ(sh.eval(".s.bodies"), "0: .s.body1\n");
  EXPECT_EQ(sh.eval(".s.body5.id"), "1: Unknown command '.s.body5.id'.");
}

}  // namespace
