// What idle callbacks cost while a program runs (app/TclIdleOverride keeps
// them in a list of its own).
//
// Part 1 calls the functions directly, in this process (which links the
// program's overrides, as ztcl does), beside Tcl's own definitions of the
// same functions: ns per callback made and run, one a pass and a thousand a
// pass, and per callback made and cancelled, a thousand at a time, oldest or
// newest first; then ns per run of an Xt work procedure that runs a thousand
// times, and per one added and removed (Xt's calls are the program's, made on
// whichever Tcl_DoWhenIdle the program has). Best of 7 rounds.
//
// Part 2 measures the user CPU of script loops, each alone in a fresh program,
// less the start-up (the same program on an empty script): `after idle` events
// made and run by `update idletasks`, a thousand at a time and one at a time,
// `update idletasks` with nothing waiting, and events made and cancelled,
// newest first; in ztcl as built, in an earlier ztcl given with --before, and
// in tclsh; best and median of several interleaved rounds, and each program's
// ratio to tclsh.
//
//   idle_bench [--ztcl path] [--before path] [--tclsh path] [--rounds n] [--parts 12]
#include <X11/Intrinsic.h>
#include <dlfcn.h>

#include <tcl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchScriptLoops.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

using WhenFn = void(Tcl_IdleProc*, ClientData);
using CancelFn = void(Tcl_IdleProc*, ClientData);

long gLeft = 0;
// Data of its own for each callback of a batch, as `after idle` events have.
std::vector<char> gData(1000);

void countDown(ClientData) { --gLeft; }

bool onePass() { return Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0; }

// Times `round` (which handles `count` callbacks) 7 times: the best ns per callback.
template <class Round>
double bestOf7(long count, Round round) {
  double best = 1e9;
  for (int r = 0; r < 7; ++r) {
    double t = now();
    round();
    best = std::min(best, (now() - t) / double(count) * 1e9);
  }
  return best;
}

// ns per callback made through `when` and run, `perPass` to each pass.
double madeAndRun(WhenFn* when, int perPass) {
  const long kCount = 1000000;
  return bestOf7(kCount, [&] {
    gLeft = kCount;
    while (gLeft > 0) {
      for (int i = 0; i < perPass; ++i) when(countDown, &gData[size_t(i)]);
      onePass();
    }
  });
}

// ns per callback made and cancelled, a thousand at a time.
double madeAndCancelled(WhenFn* when, CancelFn* cancel, bool newestFirst) {
  const int kBatch = 1000, kBatches = 500;
  return bestOf7(long(kBatch) * kBatches, [&] {
    for (int b = 0; b < kBatches; ++b) {
      for (char& d : gData) when(countDown, &d);
      if (newestFirst)
        for (int i = kBatch - 1; i >= 0; --i) cancel(countDown, &gData[size_t(i)]);
      else
        for (char& d : gData) cancel(countDown, &d);
    }
  });
}

Boolean workUntilDone(XtPointer data) { return --*static_cast<long*>(data) <= 0; }

// ns per run of a work procedure that runs a thousand times.
double workProcRuns() {
  const long kRuns = 1000, kProcs = 1000;
  return bestOf7(kRuns * kProcs, [&] {
    for (long p = 0; p < kProcs; ++p) {
      long left = kRuns;
      XtAppAddWorkProc(nullptr, workUntilDone, &left);
      while (left > 0) onePass();
    }
  });
}

// ns per work procedure added and removed, a thousand at a time, newest first.
double workProcsAddedAndRemoved() {
  const int kBatch = 1000, kBatches = 500;
  std::vector<XtWorkProcId> ids(kBatch);
  long never = 0;
  return bestOf7(long(kBatch) * kBatches, [&] {
    for (int b = 0; b < kBatches; ++b) {
      for (XtWorkProcId& id : ids) id = XtAppAddWorkProc(nullptr, workUntilDone, &never);
      for (int i = kBatch - 1; i >= 0; --i) XtRemoveWorkProc(ids[i]);
    }
  });
}

void partOne() {
  auto* tclWhen = reinterpret_cast<WhenFn*>(dlsym(RTLD_NEXT, "Tcl_DoWhenIdle"));
  auto* tclCancel = reinterpret_cast<CancelFn*>(dlsym(RTLD_NEXT, "Tcl_CancelIdleCall"));
  if (!tclWhen || !tclCancel) {
    printf("Tcl's own idle functions not found\n");
    return;
  }
  Tcl_Interp* interp = Tcl_CreateInterp();  // the notifier
  printf("Idle functions called directly, ns per callback (best of 7 rounds): Tcl's own / the program's (ratio)\n");
  for (int perPass : {1, 1000}) {
    double own = madeAndRun(tclWhen, perPass);
    double ours = madeAndRun(Tcl_DoWhenIdle, perPass);
    printf("  made and run, %4d a pass:              %6.1f / %6.1f (%.2f)\n", perPass, own, ours, ours / own);
  }
  for (bool newestFirst : {false, true}) {
    double own = madeAndCancelled(tclWhen, tclCancel, newestFirst);
    double ours = madeAndCancelled(Tcl_DoWhenIdle, Tcl_CancelIdleCall, newestFirst);
    printf("  made and cancelled, 1000, %s first: %6.1f / %6.1f (%.2f)\n", newestFirst ? "newest" : "oldest", own,
           ours, ours / own);
  }
  printf("Xt work procedures, ns each (the program's):\n");
  printf("  run, a thousand times each:             %6.1f\n", workProcRuns());
  printf("  added and removed, 1000, newest first:  %6.1f\n", workProcsAddedAndRemoved());
  Tcl_DeleteInterp(interp);
}

const char kLoopEnd[] = "\nexit 0\n";

const std::vector<BenchLoopForm> kLoopForms = {
    {"after idle, update, 1000 a pass",
     "for {set r 0} {$r < 300} {incr r} {\n"
     "  for {set i 0} {$i < 1000} {incr i} {after idle {incr ::k}}\n"
     "  update idletasks\n"
     "}"},
    {"after idle, update, 1 a pass",
     "for {set i 0} {$i < 300000} {incr i} {after idle {incr ::k}; update idletasks}"},
    {"update idletasks, none waiting", "for {set i 0} {$i < 1000000} {incr i} {update idletasks}"},
    {"after idle, cancel, 1000, newest first",
     "for {set r 0} {$r < 300} {incr r} {\n"
     "  set ids {}\n"
     "  for {set i 0} {$i < 1000} {incr i} {lappend ids [after idle {incr ::k}]}\n"
     "  foreach id [lreverse $ids] {after cancel $id}\n"
     "}"},
};

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  const BenchBesideTclsh options(argc, argv, ZTCL_PROGRAM, "12");
  if (options.runs('1')) partOne();
  if (options.runs('2'))
    benchLoopTable(options.programs(), kLoopForms, "set ::k 0\n", kLoopEnd, options.rounds, "idle_bench");
  return 0;
}
