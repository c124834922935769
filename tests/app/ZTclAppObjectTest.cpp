// Google Test comes before the X headers, whose None macro it would trip over.
#include <gtest/gtest.h>

#include "app/ZTclAppObject.h"


#include <cstdlib>
#include <string>

#include "shell/TclHandler.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Joins the names with one space between them and none before the first, so {"ModelSet", "Object"}
// gives "ModelSet Object" and an empty list gives "".
std::string joined(const KtDArray<KtStr>& list) {
  std::string s;
  for (const KtStr& name : list) s += std::string(s.empty() ? "" : " ") + name.chars();
  return s;
}

// The program's objects as main builds them, on the installed Tcl library.
struct Program {
  // The holder gets argc 1 and argv. This works only because program and argv are declared above
  // holder, so they are built first. TCL_LIBRARY is set before the handler is made so that its
  // interpreter finds the installed scripts.
  Program() : holder(1, argv, "ZTclAppObjectTest"), root(&holder) {
    setenv("TCL_LIBRARY", ZTCL_TCL_SCRIPT_DIR, 1);
    handler = new TclHandler;
    handler->setRoot(&root);
    ZTclAppObject::registerCommands(handler);
  }
  // The handler is deleted in the destructor body, before the root and holder it points into are
  // destroyed.
  ~Program() { delete handler; }

  // A writable array, because argv holds char*. It is sized for "ztcl" and its NUL.
  char program[5] = "ztcl";
  char* argv[2] = {program, nullptr};
  XtAppHolder holder;
  ZTclAppObject root;
  TclHandler* handler;
};

}  // namespace

TEST(ZTclAppObject, ClassListsOfTheChildren) {
  // With DISPLAY unset, nothing in this test may reach an X server.
  unsetenv("DISPLAY");
  Program p;
  struct Case {
    const char* path;
    const char* classes;
  } cases[] = {
      {"", "ZTclApp App Object"},
      {".model_set", "ModelSet Object"},
      {".probdef_set", "ProbDefSet Object"},
      {".bodydef_set", "BodyDefSet Object"},
      {".motion_set", "MotionSet Object"},
      {".tmf_set", "TakeMetaDataSet Object"},
      {".3ddata_set", "3DDataSet Object"},
      {".scaling_set", "ScalingSet Object"},
      {".zrvp_client", "ZRVPClient Object"},
      {".zrvp_server", "ZRVPServer Object"},
      {".widget", "Widget Object"},
      {".widget.child", ""},
      {".zrvp_client.x", ""},
      {".nosuch", ""},
      {".model_set.nosuch", ""},
  };
  // The root answers for the empty path. Paths below leaf children, unknown names and unknown
  // names under a set all give an empty list.
  for (const Case& c : cases) EXPECT_EQ(joined(p.handler->classesOf(c.path)), c.classes) << c.path;
  // Class lists never open the X Toolkit, so no display was needed.
  EXPECT_FALSE(p.holder.isInitialized());
  // An empty name resolves to the root itself, and unknown names at either depth give null.
  EXPECT_EQ(p.root.object(KtStr()).object, &p.root);
  EXPECT_EQ(p.root.object("nosuch").object, nullptr);
  EXPECT_EQ(p.root.object("model_set.nosuch").object, nullptr);
}

TEST(ZTclAppObject, MembersAnswerThroughTheirSet) {
  unsetenv("DISPLAY");
  Program p;
  TclInterp* interp = p.handler->interp();
  // The set's create command makes a member reached by a path below the set. The member is an
  // object of its own, its reference has owned 0, and nothing resolves below it.
  ASSERT_EQ(interp->eval(".probdef_set.create m1"), 0);
  EXPECT_EQ(joined(p.handler->classesOf(".probdef_set.m1")), "ProbDef Object");
  TclObjectRef set = p.root.object("probdef_set");
  TclObjectRef member = p.root.object("probdef_set.m1");
  ASSERT_NE(member.object, nullptr);
  EXPECT_NE(member.object, set.object);
  EXPECT_EQ(member.owned, 0);
  EXPECT_EQ(p.root.object("probdef_set.m1.below").object, nullptr);
}

TEST(ZTclAppObject, TheWidgetRootOpensTheXToolkitOnce) {
  ZTCL_REQUIRE_DISPLAY();
  Program p;
  EXPECT_EQ(joined(p.handler->classesOf(".widget")), "Widget Object");
  // Asking for the class list leaves the toolkit closed; only resolving the object opens it.
  EXPECT_FALSE(p.holder.isInitialized());
  TclObjectRef first = p.root.object("widget");
  ASSERT_TRUE(p.holder.isInitialized());
  Widget shell = p.holder.shell();
  auto* widgetRoot = static_cast<TclwWidgetObject*>(first.object);
  EXPECT_EQ(widgetRoot->widget(), shell);
  EXPECT_EQ(widgetRoot->name(), "widget");
  // A second lookup gives the same object and the same shell, so the toolkit is opened only once.
  TclObjectRef again = p.root.object("widget");
  EXPECT_EQ(again.object, first.object);
  EXPECT_EQ(p.holder.shell(), shell);
}

TEST(ZTclAppObject, WithoutADisplayTheWidgetRootIsAnError) {
  unsetenv("DISPLAY");
  Program p;
  // The failed open is left as a message, and the same text becomes the Tcl error of a command on
  // the widget root; the holder stays uninitialized.
  EXPECT_EQ(p.root.object("widget").object, nullptr);
  EXPECT_EQ(testsupport::takeMessages(), "Can't open display: ");
  TclInterp* interp = p.handler->interp();
  EXPECT_EQ(interp->eval(".widget.setsensitive 1"), TclInterp::kError);
  EXPECT_STREQ(interp->resultChars(), "Can't open display: ");
  EXPECT_FALSE(p.holder.isInitialized());
  // With no widget root, the main loop refuses with an error of its own.
  EXPECT_EQ(interp->eval(".main_loop"), TclInterp::kError);
  EXPECT_STREQ(interp->resultChars(), "No widgets");
}

}  // namespace ZTCL_TEST_FILE_ID
