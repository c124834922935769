#include "app/TclIdleOverride.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/TclInterp.h"

namespace ZTCL_TEST_FILE_ID {

// Idle callbacks made and cancelled through Tcl's public calls run as Tcl's
// own idle list runs them. Passes are single Tcl_DoOneEvent calls.

namespace {

thread_local std::string tTrace;

struct IdleCall {
  const char* name;
  std::function<void()> then = nullptr;  // after the name is noted
};

void noteCall(ClientData data) {
  IdleCall* call = static_cast<IdleCall*>(data);
  tTrace += call->name;
  tTrace += ' ';
  if (call->then) call->then();
}

void whenIdle(IdleCall& call) { Tcl_DoWhenIdle(noteCall, &call); }
void cancelIdle(IdleCall& call) { Tcl_CancelIdleCall(noteCall, &call); }
bool onePass() { return Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0; }

// Runs passes until one finds nothing to run; the calls, each pass closed by "|".
std::string allPasses() {
  tTrace.clear();
  for (int pass = 0; pass < 20 && onePass(); ++pass) tTrace += "| ";
  return tTrace;
}

struct IdleCalls {
  IdleCall a{"A"}, b{"B"}, c{"C"}, d{"D"}, e{"E"};
};

struct IdleRow {
  const char* name;
  std::function<void(IdleCalls&)> setUp;
  const char* passes;
};

}  // namespace

TEST(TclIdleOverride, RunsAsTclRunsItsIdleList) {
  TclInterp interp;  // brings Tcl's notifier up
  const IdleRow rows[] = {
      {"in the order made", [](IdleCalls& k) { whenIdle(k.a), whenIdle(k.b), whenIdle(k.c); }, "A B C | "},
      {"one made during a pass waits for the next",
       [](IdleCalls& k) {
         k.a.then = [&k] { whenIdle(k.d); };
         whenIdle(k.a), whenIdle(k.b);
       },
       "A B | D | "},
      // Passes run by a callback run those waiting behind it and those made
      // before each pass; one made in an inner pass waits for the next.
      {"passes inside a callback",
       [](IdleCalls& k) {
         k.a.then = [&k] {
           onePass();
           whenIdle(k.d);
           onePass();
           tTrace += "/A ";
         };
         k.b.then = [&k] { whenIdle(k.e); };
         whenIdle(k.a), whenIdle(k.b), whenIdle(k.c);
       },
       "A B C E D /A | "},
      {"a cancel removes every match, and only those",
       [](IdleCalls& k) {
         whenIdle(k.a), whenIdle(k.b), whenIdle(k.a), whenIdle(k.c), whenIdle(k.a);
         cancelIdle(k.a), cancelIdle(k.d);
       },
       "B C | "},
      {"a callback cancels one behind it",
       [](IdleCalls& k) {
         k.a.then = [&k] { cancelIdle(k.c); };
         whenIdle(k.a), whenIdle(k.b), whenIdle(k.c), whenIdle(k.d);
       },
       "A B D | "},
      {"a callback cancels its own other entry",
       [](IdleCalls& k) {
         k.a.then = [&k] { cancelIdle(k.a); };
         whenIdle(k.a), whenIdle(k.b), whenIdle(k.a);
       },
       "A B | "},
      // No empty pass is left behind.
      {"a callback cancels all behind it",
       [](IdleCalls& k) {
         k.a.then = [&k] { cancelIdle(k.b), cancelIdle(k.c); };
         whenIdle(k.a), whenIdle(k.b), whenIdle(k.c);
       },
       "A | "},
      {"all cancelled before a pass", [](IdleCalls& k) { whenIdle(k.a), whenIdle(k.b), cancelIdle(k.a), cancelIdle(k.b); }, ""},
      {"made again after a cancel", [](IdleCalls& k) { whenIdle(k.a), cancelIdle(k.a), whenIdle(k.a); }, "A | "},
  };
  for (const IdleRow& row : rows) {
    IdleCalls calls;
    row.setUp(calls);
    EXPECT_EQ(allPasses(), row.passes) << row.name;
  }
}

// The interpreter's `after idle` and `after cancel` reach the same list: its
// callbacks keep their place among those made in C.
TEST(TclIdleOverride, AfterIdleKeepsItsPlaceAmongOthers) {
  TclInterp interp;
  Tcl_CreateObjCommand(
      interp.interp(), "note",
      [](ClientData, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
        tTrace += objc == 2 ? Tcl_GetString(objv[1]) : "?";
        tTrace += ' ';
        return TCL_OK;
      },
      nullptr, nullptr);
  IdleCall a{"A"}, b{"B"}, c{"C"};
  whenIdle(a);
  ASSERT_EQ(Tcl_Eval(interp.interp(), "after idle {note S}; after cancel [after idle {note X}]"), TCL_OK);
  whenIdle(b);
  ASSERT_EQ(Tcl_Eval(interp.interp(), "after idle {note T}"), TCL_OK);
  whenIdle(c);
  EXPECT_EQ(allPasses(), "A S B T C | ");
}

// Thousands of entries, some made twice, a third cancelled, one cancelled from
// a callback midway: the rest run in one pass in the order made.
TEST(TclIdleOverride, ManyEntriesKeepTheirOrderThroughCancels) {
  TclInterp interp;
  const int n = 20000;
  std::vector<int> ran;
  std::vector<std::function<void()>> calls(n);
  auto run = [](ClientData data) { (*static_cast<std::function<void()>*>(data))(); };
  for (int i = 0; i < n; ++i) calls[i] = [&ran, i] { ran.push_back(i); };
  for (int i = 0; i < n; ++i) Tcl_DoWhenIdle(run, &calls[i]);
  for (int i = 0; i < n; i += 7) Tcl_DoWhenIdle(run, &calls[i]);
  for (int i = 0; i < n; i += 3) Tcl_CancelIdleCall(run, &calls[i]);
  calls[n / 2 + 1] = [&] {
    ran.push_back(n / 2 + 1);
    Tcl_CancelIdleCall(run, &calls[n - 1]);
  };
  std::vector<int> expected;
  for (int i = 0; i < n; ++i)
    if (i % 3 && i != n - 1) expected.push_back(i);
  for (int i = 0; i < n; i += 7)
    if (i % 3 && i != n - 1) expected.push_back(i);
  ASSERT_TRUE(onePass());
  EXPECT_EQ(ran, expected);
  EXPECT_FALSE(onePass());
}

// Each thread has its own callbacks; those a thread leaves are freed, unrun,
// when Tcl finalizes it.
TEST(TclIdleOverride, EachThreadRunsItsOwn) {
  TclInterp interp;
  IdleCall a{"A"};
  whenIdle(a);
  std::string inWorker;
  std::thread worker([&inWorker] {
    Tcl_Interp* own = Tcl_CreateInterp();  // the thread's notifier
    IdleCall b{"B"}, c{"C"};
    whenIdle(b);
    inWorker = allPasses();
    whenIdle(c);
    Tcl_DeleteInterp(own);
    Tcl_FinalizeThread();
  });
  worker.join();
  EXPECT_EQ(inWorker, "B | ");
  EXPECT_EQ(allPasses(), "A | ");
}

}  // namespace ZTCL_TEST_FILE_ID
