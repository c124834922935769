// Google Test comes before the X headers, whose None macro it would trip over.
#include <gtest/gtest.h>

#include "app/XtTimerOverride.h"


#include <dlfcn.h>
#include <tcl.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/TclInterp.h"

namespace ZTCL_TEST_FILE_ID {

// The time-outs and work procedures of the X Toolkit run on Tcl's notifier:
// none of these tests needs a display, since the application context is unused.

namespace {

std::vector<std::string> gFired;

void record(XtPointer data, XtIntervalId* id) {
  gFired.push_back(std::string(static_cast<const char*>(data)) + " " + std::to_string(*id));
}

// Serves Tcl timer events until `count` procedures have fired (at most ten
// seconds), then a little longer to catch any that should not fire.
void serveTimers(size_t count) {
  using Clock = std::chrono::steady_clock;
  auto end = Clock::now() + std::chrono::seconds(10);
  while (gFired.size() < count && Clock::now() < end) Tcl_DoOneEvent(TCL_TIMER_EVENTS | TCL_DONT_WAIT);
  end = Clock::now() + std::chrono::milliseconds(20);
  while (Clock::now() < end) Tcl_DoOneEvent(TCL_TIMER_EVENTS | TCL_DONT_WAIT);
}

// One pass over the idle callbacks; true when any ran.
bool serveIdle() { return Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0; }

class XtOverride : public testing::Test {
protected:
  void SetUp() override { gFired.clear(); }
  TclInterp interp;  // brings Tcl's notifier up
};

}  // namespace

TEST_F(XtOverride, TimeOutIdsAreSlotsFromOneAndReused) {
  char a[] = "a", b[] = "b", c[] = "c";
  EXPECT_EQ(XtAppAddTimeOut(nullptr, 0, record, a), 1u);
  EXPECT_EQ(XtAppAddTimeOut(nullptr, 0, record, b), 2u);
  XtRemoveTimeOut(1);
  EXPECT_EQ(XtAppAddTimeOut(nullptr, 0, record, c), 1u);
  serveTimers(2);
  EXPECT_EQ(gFired, (std::vector<std::string>{"b 2", "c 1"}));
  // Fired and removed ids are free again; removing them changes nothing.
  XtRemoveTimeOut(1);
  XtRemoveTimeOut(2);
  XtRemoveTimeOut(0);
  XtRemoveTimeOut(77);
  char d[] = "d";
  EXPECT_EQ(XtAppAddTimeOut(nullptr, 0, record, d), 1u);
  serveTimers(3);
  EXPECT_EQ(gFired.back(), "d 1");
}

namespace {

XtIntervalId gAddedInside = 0;

void removeItselfAndAddAnother(XtPointer, XtIntervalId* id) {
  XtRemoveTimeOut(*id);  // its own: nothing happens
  static char late[] = "late";
  gAddedInside = XtAppAddTimeOut(nullptr, 0, record, late);
  gFired.push_back("self " + std::to_string(*id));
}

}  // namespace

TEST_F(XtOverride, ProcedureMayRemoveItselfAndAddTimeOuts) {
  EXPECT_EQ(XtAppAddTimeOut(nullptr, 0, removeItselfAndAddAnother, nullptr), 1u);
  serveTimers(2);
  EXPECT_EQ(gAddedInside, 2u);  // its own slot was still taken
  EXPECT_EQ(gFired, (std::vector<std::string>{"self 1", "late 2"}));
}

TEST_F(XtOverride, RemovedTimeOutNeverFires) {
  char a[] = "a", later[] = "later";
  XtIntervalId id = XtAppAddTimeOut(nullptr, 10, record, a);
  XtAppAddTimeOut(nullptr, 30, record, later);
  XtRemoveTimeOut(id);
  serveTimers(1);
  EXPECT_EQ(gFired, (std::vector<std::string>{"later 2"}));
}

namespace {

struct Work {
  int runs = 0;
  int doneAfter = 0;
  bool removeItself = false;
  XtWorkProcId id = 0;
};

Boolean work(XtPointer data) {
  Work* w = static_cast<Work*>(data);
  ++w->runs;
  if (w->removeItself) XtRemoveWorkProc(w->id);
  return w->runs >= w->doneAfter ? True : False;
}

}  // namespace

TEST_F(XtOverride, WorkProcedureRunsOncePerIdleTimeUntilDone) {
  Work w;
  w.doneAfter = 4;
  XtAppAddWorkProc(nullptr, work, &w);
  for (int pass = 1; pass <= 6; ++pass) {
    serveIdle();
    EXPECT_EQ(w.runs, pass < 4 ? pass : 4) << "pass " << pass;
  }
}

TEST_F(XtOverride, RemovedWorkProcedureNeverRunsAgain) {
  Work never, itself;
  never.doneAfter = itself.doneAfter = 100;
  itself.removeItself = true;
  XtRemoveWorkProc(XtAppAddWorkProc(nullptr, work, &never));
  itself.id = XtAppAddWorkProc(nullptr, work, &itself);
  for (int pass = 0; pass < 3; ++pass) serveIdle();
  EXPECT_EQ(never.runs, 0);
  EXPECT_EQ(itself.runs, 1);
}

TEST_F(XtOverride, LibXtCallsTheProgramsOwnEntryPoints) {
  // The process-wide name is the program's definition, not libXt's.
  void* global = dlsym(RTLD_DEFAULT, "XtAppAddTimeOut");
  EXPECT_EQ(global, reinterpret_cast<void*>(&XtAppAddTimeOut));
  void* xt = dlopen("libXt.so.6", RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(xt, nullptr);
  EXPECT_NE(dlsym(xt, "XtAppAddTimeOut"), global);
  dlclose(xt);
  for (const char* name : {"XtRemoveTimeOut", "XtAppAddWorkProc", "XtRemoveWorkProc"})
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;

  // libXt's own XtAddTimeOut and XtAddWorkProc go through them to Tcl.
  char viaXt[] = "libXt";
  XtIntervalId id = XtAddTimeOut(0, record, viaXt);
  EXPECT_EQ(id, 1u);
  serveTimers(1);
  EXPECT_EQ(gFired, (std::vector<std::string>{"libXt 1"}));
  Work w;
  w.doneAfter = 2;
  XtAddWorkProc(work, &w);
  serveIdle();
  serveIdle();
  serveIdle();
  EXPECT_EQ(w.runs, 2);
}

}  // namespace ZTCL_TEST_FILE_ID
