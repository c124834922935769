/*
 * Drives the Tcl scaling commands through a test shell and checks both the text each command
 * returns and the KaScaling it leaves behind. Each test builds a ScalingShell, whose one KaScaling
 * is reachable under two members. ".ro" was built with an empty name and refuses changes while
 * still answering queries and saving; ".s" takes changes. Every result comes back as "status:
 * text", with 0 for success and 1 for an error. The constructor saves and reloads the scaling
 * once, so each test starts from what a load produces.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bindings/TclScalingObject.h"
#include "model/KaBodyId.h"
#include "model/KaScaling.h"
#include "tests/bindings/BindingTestShell.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A scaling holding bodies 1 and 5 (recorded count 2), as a read-only member
// ".ro" and a named member ".s" of one shell.
struct ScalingShell : bindingtest::Shell {
  // The scaling both members point at, so a change made through ".s" is seen through ".ro" and in
  // direct checks on sh.scaling.
  KaScaling scaling;
  // The empty name is what makes this member refuse changes, as the first test shows.
  TclScalingObject readOnly{&scaling, KtStr()};
  TclScalingObject named{&scaling, KtStr("s")};

  ScalingShell() {
    // Commands are registered on the handler before any eval, and the members are added under root
    // so ".ro..." and ".s..." resolve.
    TclScalingObject::registerCommands(&handler);
    root.add("ro", &readOnly);
    root.add("s", &named);
    // Two bodies with ids 1 and 5, each scaled by (2,1,1); the gap between the ids leaves free ids
    // for set_id and remove_body to use.
    for (int id : {1, 5}) {
      KaBodyScaling body(id, 0);
      body.scaling = KtPoint(2, 1, 1);
      scaling.addBodyScaling(body);
    }
    // The save and reload make num_bodies report the count read from the file (2), and it keeps
    // reporting that count after a body is removed.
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
  // The per-body command answers with its own wording, "can not", while reading its id still
  // works.
  EXPECT_EQ(sh.eval(".ro.body5.set_id 9"), "1: This body can not be changed.");
  EXPECT_EQ(sh.eval(".ro.body5.id"), "0: 5");
  // body_ids follows every id with a space, hence the trailing space.
  EXPECT_EQ(sh.eval(".ro.body_ids"), "0: 1 5 ");
  EXPECT_EQ(sh.eval(".ro.num_bodies"), "0: 2");

  testsupport::TempDir dir;
  std::string path = dir / "copy.scl";
  // Saving is allowed on the read-only member; the file is loaded into a fresh scaling and
  // compared whole.
  EXPECT_EQ(sh.eval(".ro.save " + path), "0: ");
  KaScaling back;
  ASSERT_TRUE(back.load(path.c_str(), true));
  EXPECT_TRUE(back == sh.scaling);
  // None of these commands may leave a message on the global stack.
  EXPECT_EQ(testsupport::takeMessages(), "");
}

TEST(TclScalingObject, SetIdRefusesIdsThatNoScalingFileHolds) {
  ScalingShell sh;
  // The table size is kept so each refused id can be shown to leave the table as it was.
  int size = sh.scaling.tableSize();
  for (long long id : {0LL, -1LL, kKaMaxBodyId + 1LL, 2000000000LL}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(sh.eval(".s.body5.set_id " + std::to_string(id)), "1: Invalid body id");
    EXPECT_EQ(sh.scaling.tableSize(), size);
    EXPECT_TRUE(sh.scaling.hasBodyScaling(5));
  }
  // Id 1 is held by the other body, so moving body 5 onto it is refused with its own message.
  EXPECT_EQ(sh.eval(".s.body5.set_id 1"), "1: A body already exists with that id.");
  // A free id moves the body: 7 then holds it, 5 is gone and the count stays 2.
  EXPECT_EQ(sh.eval(".s.body5.set_id 7"), "0: ");
  EXPECT_EQ(sh.scaling.bodyScaling(7)->bodyId, 7);
  EXPECT_FALSE(sh.scaling.hasBodyScaling(5));
  EXPECT_EQ(sh.scaling.bodyCount(), 2);
  EXPECT_EQ(testsupport::takeMessages(), "");
}

TEST(TclScalingObject, RemoveBodyKeepsTheRecordedCount) {
  ScalingShell sh;
  // remove_body drops body 5 from the table while num_bodies still reports the recorded 2; bodies
  // lists only ".s.body1", and the ".s.body5" command no longer exists.
  EXPECT_EQ(sh.eval(".s.remove_body 5"), "0: ");
  EXPECT_FALSE(sh.scaling.hasBodyScaling(5));
  EXPECT_EQ(sh.eval(".s.num_bodies"), "0: 2");
  EXPECT_EQ(sh.eval(".s.bodies"), "0: .s.body1\n");
  EXPECT_EQ(sh.eval(".s.body5.id"), "1: Unknown command '.s.body5.id'.");
}

}  // namespace

TEST(TclScalingObject, ExtremeNumbersReadBackAfterASave) {
  ScalingShell sh;
  testsupport::TempDir dir;
  const std::string file = dir / "extreme.scl";
  // A hand-written file whose body 3 holds values near both ends of the float range, plus decimals
  // with more digits than a float keeps.
  testsupport::writeFile(file,
                         "Kem Graphic Scaling File\nv1\n"
                         "0 0 3\n4\n"
                         "1 0 0\n"
                         "0 0.70710678118654752440 0.70710678118654752440\n"
                         "0 -0.70710678118654752440 0.70710678118654752440\n"
                         "3.4e38 1.2345678901234567 0.0012345678\n"
                         "2 7 8\n"
                         "0 3\n1e-30 -3.4028234e38 0.1234567890123\n");
  ASSERT_EQ(sh.eval(".s.read " + file), "0: ");
  const KaBodyScaling* read = sh.scaling.bodyScaling(3);
  ASSERT_NE(read, nullptr);
  // Each value is compared with the float literal of the same text, so the read must round to the
  // nearest float just as the compiler does.
  EXPECT_EQ(read->scaling.x, 3.4e38f);
  EXPECT_EQ(read->scaling.y, 1.2345678901234567f);
  EXPECT_EQ(read->originToOrigin.x, 1e-30f);
  EXPECT_EQ(read->originToOrigin.y, -3.4028234e38f);
  // A copy of the first read, to compare against what a save and a re-read produce.
  KaScaling first;
  first = sh.scaling;

  // Saved and read again, every value is the one first read; a second save
  // writes the same bytes.
  const std::string copy = dir / "copy.scl", again = dir / "again.scl";
  EXPECT_EQ(sh.eval(".s.save " + copy), "0: ");
  EXPECT_EQ(sh.eval(".s.read " + copy), "0: ");
  // On a mismatch the saved text is printed, showing which value drifted.
  EXPECT_TRUE(sh.scaling == first) << testsupport::readFile(copy);
  EXPECT_EQ(sh.eval(".s.save " + again), "0: ");
  // Byte-equal saves show that the written form is stable once values have gone through one round
  // trip.
  EXPECT_EQ(testsupport::readFile(again), testsupport::readFile(copy));
  EXPECT_EQ(testsupport::takeMessages(), "");
}

TEST(TclScalingObject, ReadRefusesWhatIsNotARegularFileAtOnce) {
  ScalingShell sh;
  testsupport::TempDir dir;
  const std::string fifo = dir / "fifo.scl";
  // A FIFO blocks an open or a read until a writer appears.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  KaScaling before;
  // A snapshot, so a refused read can be shown to leave the scaling unchanged.
  before = sh.scaling;
  // A reader that waits for a writer or reads without end never returns: the alarm ends the test.
  alarm(60);
  // A FIFO, a device that yields bytes without end, and a directory: each must fail at once with a
  // message that quotes the path.
  for (const std::string& special : {fifo, std::string("/dev/zero"), dir.path()}) {
    std::string result = sh.eval(".s.read " + special);
    EXPECT_EQ(result.substr(0, 3), "1: ") << special;
    EXPECT_NE(result.find("\"" + special + "\" is not a regular file."), std::string::npos) << result;
    EXPECT_TRUE(sh.scaling == before) << special;
  }
  // Cancels the pending alarm so it cannot fire during a later test.
  alarm(0);
}

}  // namespace ZTCL_TEST_FILE_ID
