/*
 * Drives TclModelObject through the test shell against a model whose bodies are placed by hand,
 * checking body listing, path resolution, relations, argument checks, bounds centres and the
 * refusal to read special files. ".m.bodyN" names the body with id N in the model's table, while a
 * further ".bodyK" below a body names its K-th child counted from 1. Paths are resolved again on
 * each call, so changes made to the model between calls show in the next result. Results are
 * compared as "<code>: <text>" from Shell::eval.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "bindings/TclModelObject.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "tests/bindings/BindingTestShell.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A model filled by hand: 0 (ReferenceSystemZero) > 1 > {2 > 6, 3 > 4}; slot 5
// empty. Members: ".m", ".body1" (a member named like a body) and the
// nameless ".ro", all over the one model, and ".empty" over a model never read.
struct ModelShell : bindingtest::Shell {
  // Shared by ".m", ".body1" and ".ro", so changes to it show under all three paths.
  KagModel model;
  // Never filled, so ".empty" shows how an empty table answers.
  KagModel emptyModel;
  TclModelObject m{&model, KtStr("m")};
  TclModelObject body1{&model, KtStr("body1")};
  // An empty name makes this member read-only: read is refused while queries still answer.
  TclModelObject readOnly{&model, KtStr()};
  TclModelObject empty{&emptyModel, KtStr("empty")};

  ModelShell() {
    TclModelObject::registerCommands(&handler);
    root.add("m", &m);
    root.add("body1", &body1);
    root.add("ro", &readOnly);
    root.add("empty", &empty);
    // Seven slots let ids index the table directly; slot 5 stays null, so it never resolves and is
    // left out of the counts.
    model.bodies().resize(7);
    for (int id : {0, 1, 2, 3, 4, 6}) {
      KagBody* b = new KagBody;
      b->setId(id);
      // Body 4 gets no name and answers with an empty string; the others are "b<id>", except body
      // 0.
      if (id != 4) b->setName(id == 0 ? KtStr("ReferenceSystemZero") : KtStr("b") + KtStr().sprintf("%d", id));
      model.bodies()[id] = b;
    }
    link(0, 1);
    link(1, 2);
    link(1, 3);
    link(2, 6);
    link(3, 4);
  }
  // Child order is the order of these calls, so body 2 is child 1 of body 1 and body 3 is child 2.
  void link(int parent, int child) { model.body(parent)->addChild(model.body(child)); }
  // Six floats are copied as a low and high value per axis, x then y then z; the centre of each
  // axis is the mean of its pair.
  void setBounds(int id, std::initializer_list<float> values) {
    KagBody* b = model.body(id);
    ASSERT_NE(b, nullptr);
    std::copy(values.begin(), values.end(), b->bounds);
    b->boundsValid = 1;
  }
};

TEST(TclModelObject, ListsTheBodiesOfTheTable) {
  ModelShell sh;
  const char* const cases[][2] = {
      {".m.num_bodies", "0: 6"},
      {".m.body_ids", "0: 0 1 2 3 4 6 "},
      {".m.bodies", "0: .m.body0\n.m.body1\n.m.body2\n.m.body3\n.m.body4\n.m.body6\n"},
      {".empty.num_bodies", "0: 0"},
      {".empty.body_ids", "0: "},
      {".empty.bodies", "0: "},
      {".m.num_bodies 1", "1: Model:num_bodies expects 0 parameters"},
  };
  // A trailing argument is refused with code 1 because the method takes none.
  for (const auto& c : cases) EXPECT_EQ(sh.eval(c[0]), c[1]) << c[0];
}

TEST(TclModelObject, BodyPathsNameIdsBelowTheModelAndChildrenBelowABody) {
  ModelShell sh;
  const char* const cases[][2] = {
      {".m.body0.name", "0: ReferenceSystemZero"},
      {".m.body4.name", "0: "},
      {".m.body03.id", "0: 3"},
      {".m.body1.body2.id", "0: 3"},
      {".m.body1.body1.body1.id", "0: 6"},
      {".m.body5.id", "1: Unknown command '.m.body5.id'."},
      {".m.body7.id", "1: Unknown command '.m.body7.id'."},
      {".m.body-1.id", "1: Unknown command '.m.body-1.id'."},
      {".m.body.id", "1: Unknown command '.m.body.id'."},
      {".m.body3x.id", "1: Unknown command '.m.body3x.id'."},
      {".m.body1.body0.id", "1: Unknown command '.m.body1.body0.id'."},
      {".m.body1.body3.id", "1: Unknown command '.m.body1.body3.id'."},
      {".m.body1.x.id", "1: Unknown command '.m.body1.x.id'."},
      // Child components read in place as the first one is read.
      {".m.body1.body02.id", "0: 3"},
      {".m.body1.body+2.id", "0: 3"},
      {".m.body1.body0000000000000000000000000000000000000002.id", "0: 3"},
      {".m.body1.body.id", "1: Unknown command '.m.body1.body.id'."},
      {".m.body1.body2x.id", "1: Unknown command '.m.body1.body2x.id'."},
      {".m.body1.bod.id", "1: Unknown command '.m.body1.bod.id'."},
      {".m.body1.body99999999999999999999.id", "1: Unknown command '.m.body1.body99999999999999999999.id'."},
      {"Body:id .m.body2", "0: 2"},
      {"Model:num_bodies .m.body2", "1: Object is not type 'Model'."},
      {".m.body1.nosuch", "1: Unknown command '.m.body1.nosuch'."},
  };
  // Ids are read leniently in both places ("03", "+2" and leading zeros), but trailing text, an
  // empty number, child 0, a child past the last one and a number too large for an int all fail
  // with an unknown command.
  for (const auto& c : cases) EXPECT_EQ(sh.eval(c[0]), c[1]) << c[0];
}

// A path called again answers for the tree as it is then: after the body it
// named was removed, after its parent lost a child before it, after a body
// id changed.
TEST(TclModelObject, PathsCalledAgainFollowChangesOfTheTree) {
  // The deep path runs 1 to its first child 2 to its first child 6; after 6 is removed the same
  // text no longer resolves.
  ModelShell sh;
  const char* deep = ".m.body1.body1.body1.id";
  EXPECT_EQ(sh.eval(deep), "0: 6");
  EXPECT_EQ(sh.eval(deep), "0: 6");
  sh.model.removeBody(6);
  EXPECT_EQ(sh.eval(deep), std::string("1: Unknown command '") + deep + "'.");

  EXPECT_EQ(sh.eval(".m.body1.body2.id"), "0: 3");
  // Removing body 2 moves body 3 up to first child of body 1, so the index now names a different
  // body.
  sh.model.removeBody(2);
  EXPECT_EQ(sh.eval(".m.body1.body2.id"), "1: Unknown command '.m.body1.body2.id'.");
  EXPECT_EQ(sh.eval(".m.body1.body1.id"), "0: 3");

  EXPECT_EQ(sh.eval(".m.body3.id"), "0: 3");
  // After the id changes, the path is looked up by the new id only.
  sh.model.changeBodyId(3, 5);
  EXPECT_EQ(sh.eval(".m.body3.id"), "1: Unknown command '.m.body3.id'.");
  EXPECT_EQ(sh.eval(".m.body5.id"), "0: 5");
  // Another member over the same model answers for its own paths.
  EXPECT_EQ(sh.eval(".body1.body1.body1.parent"), "0: .body1.body1");
  EXPECT_EQ(sh.eval(".m.body1.body1.parent"), "0: .m.body1");
}

TEST(TclModelObject, RelatedBodiesArePathsUnderTheModel) {
  ModelShell sh;
  // Related bodies are written as ".<member>.body<id>", built from ids, so nested child components
  // are not kept.
  const char* const cases[][2] = {
      {".m.body1.children", "0: .m.body2 .m.body3"},
      {".m.body1.parent", "0: .m.body0"},
      {".m.body0.parent", "0: "},
      {".m.body4.children", "0: "},
      // Nested: the body components are dropped, whatever their count.
      {".m.body1.body1.parent", "0: .m.body1"},
      {".m.body1.body2.children", "0: .m.body4"},
      {".m.body0.body1.body1.body1.parent", "0: .m.body2"},
      // A member named like a body keeps its own path.
      {".body1.body1.children", "0: .body1.body2 .body1.body3"},
      {".body1.body1.body1.parent", "0: .body1.body1"},
      {"Body:parent .m.body2", "0: .m.body1"},
      {".m.body1.descendants_ids", "0: 2 3 6 4 "},
      {".m.body0.descendants_ids", "0: 1 2 3 6 4 "},
      {".m.body6.descendants_ids", "0: "},
  };
  // Descendants come out level by level: children 2 and 3 first, then 6 under 2 and 4 under 3.
  for (const auto& c : cases) EXPECT_EQ(sh.eval(c[0]), c[1]) << c[0];
}

TEST(TclModelObject, NamelessMemberRefusesRead) {
  ModelShell sh;
  // The read is refused before the file is looked at, so no message is pushed, as checked below.
  EXPECT_EQ(sh.eval(".ro.read /nonexistent/model.mdl"), "1: This model cannot be changed.");
  EXPECT_EQ(sh.eval(".ro.body_ids"), "0: 0 1 2 3 4 6 ");
  EXPECT_EQ(sh.eval(".ro.body1.body2.children"), "0: .ro.body4");
  EXPECT_EQ(testsupport::takeMessages(), "");
}

TEST(TclModelObject, BodyMethodsTakeNoArguments) {
  ModelShell sh;
  // Every body method refuses an extra argument with the same message shape, and a plain call
  // still works afterwards.
  for (const char* method : {"name", "center_coordinates", "id", "descendants_ids", "children", "parent"}) {
    EXPECT_EQ(sh.eval(std::string(".m.body1.") + method + " x"),
              std::string("1: Body:") + method + " expects 0 parameters");
  }
  EXPECT_EQ(sh.eval(".m.body1.name"), "0: b1");
}

TEST(TclModelObject, CentreOfTheBounds) {
  ModelShell sh;
  // No elements and no bones: -1 to 1 on every axis.
  EXPECT_EQ(sh.eval(".m.body2.center_coordinates"), "0: 0 0 0");
  sh.setBounds(3, {0, 1, 0, 3, 0, 5});
  EXPECT_EQ(sh.eval(".m.body3.center_coordinates"), "0: 0.5 1.5 2.5");
  sh.setBounds(3, {-3e6f, 1e6f, 1e-5f, 2e-5f, 0.1f, 0.2f});
  EXPECT_EQ(sh.eval(".m.body3.center_coordinates"), "0: -1e+06 1.5e-05 0.15");
  // A NaN in the upper value of any axis makes the whole call fail rather than print a NaN
  // component.
  for (int axis = 0; axis < 3; ++axis) {
    sh.setBounds(3, {0, 1, 0, 1, 0, 1});
    sh.model.body(3)->bounds[2 * axis + 1] = NAN;
    EXPECT_EQ(sh.eval(".m.body3.center_coordinates"), "1: body does not have valid center coordinates (NaN)");
  }
}

TEST(TclModelObject, ReadRefusesWhatIsNotARegularFileAtOnce) {
  ModelShell sh;
  testsupport::TempDir dir;
  const std::string fifo = dir / "fifo.mdl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader that waits for a writer or reads without end never returns: the alarm ends the test.
  alarm(60);
  // A fifo waits for a writer, /dev/zero never ends and a directory cannot be read as a model;
  // each must be refused from the file type before any read.
  for (const std::string& special : {fifo, std::string("/dev/zero"), dir.path()}) {
    std::string result = sh.eval(".m.read " + special);
    EXPECT_EQ(result.substr(0, 3), "1: ") << special;
    EXPECT_NE(result.find("\"" + special + "\" is not a regular file."), std::string::npos) << result;
    // A refused read leaves the hand-built table in place.
    EXPECT_EQ(sh.eval(".m.body_ids"), "0: 0 1 2 3 4 6 ") << special << ": the model stays as it was";
  }
  // Cancels the pending alarm so it cannot end a later test.
  alarm(0);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
