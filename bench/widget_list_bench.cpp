// Prints how the cost of the list commands grows with the number of items:
// selecting every position of a list (selectitempositions) and of a
// hierarchical list, filling a hierarchical list item by item (additem), and
// removing items from the middle of a full one (removeitem). Each runs at
// 10,000 and 40,000 items, each size in a fresh process (this program started
// again with "--one <operation> <size>"), through the script commands on
// shown widgets of a private Xvfb, timed around the operation alone with the
// redraw it asks for. The slope is that of log time against log size (best
// of three runs of each size); 1 is linear growth, 2 quadratic. The CPU
// time's slope stands beside it.
//
// The removal operations run at 20,000 and 200,000 items, in a list of
// top-level items and in one of 100 parents that share the items as their
// children (the items of a parent in one run of rows, under a long children
// list), with three of the items selected: removing one item with the redraw
// it asks for (the time of one, out of 100 such removals of scattered items),
// and removing 10,000 scattered items one by one, then the redraw (the time
// of all). A slope near 0 means that a removal costs the same at both sizes.
//
//   widget_list_bench [operation ...]
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Intrinsic.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/ZTclAppObject.h"
#include "bench/BenchDisplay.h"
#include "bench/BenchProcess.h"
#include "shell/TclHandler.h"
#include "shell/XtAppHolder.h"

namespace {

// An operation: a set-up script and the timed script, both with %N for the size.
struct Operation {
  const char* name;
  const char* setup;
  const char* timed;
  int small = 10000, large = 40000;
  int repeats = 1;  // the times printed are of one of these
};

// A hierarchical list of %N items, shown, with three of them selected; ids
// holds 10,000 of the item ids (0 ... %N-1 in the order they were added) in
// a scattered order. Flat: all at the top
// level; nested: 100 top-level parents (ids 0 ... 99) with the items (ids
// 100 on, so that the timed scripts add 100) as their children in runs.
#define HLIST_REMOVE_SETUP(ADD)                                                                          \
  ".widget.createform f -managed\n"                                                                      \
  ".widget.f.createkwhlist h -visibleItemCount 20 -selectionPolicy extended\n" ADD                        \
  ".widget.f.h.manage; .widget.f.h.selectitempositions {1 2 3}\n"                                         \
  "set ids {}; set x 12345\n"                                                                            \
  "for {set i 0} {$i < %N} {incr i} {lappend ids $i}\n"                                                  \
  "for {set i 0} {$i < 10000} {incr i} {\n"                                                              \
  "  set x [expr {($x * 1103515245 + 12345) % 2147483648}]; set j [expr {$i + $x % (%N - $i)}]\n"         \
  "  set t [lindex $ids $j]; lset ids $j [lindex $ids $i]; lset ids $i $t\n"                              \
  "}\n"                                                                                                  \
  "set ids [lrange $ids 0 9999]"
#define HLIST_FLAT "for {set i 0} {$i < %N} {incr i} {.widget.f.h.additem \"take $i\"}\n"
#define HLIST_NESTED                                                                                     \
  "for {set p 0} {$p < 100} {incr p} {.widget.f.h.additem \"subject $p\"}\n"                             \
  "for {set i 0} {$i < %N} {incr i} {.widget.f.h.additem \"take $i\" [expr {$i * 100 / %N}]}\n"

const Operation kOperations[] = {
    {"list_select_all",
     ".widget.createform f -managed; .widget.f.createkwlist l -selectionPolicy multiple -visibleItemCount 20\n"
     "for {set i 1} {$i <= %N} {incr i} {.widget.f.l.additem \"take $i\"; lappend rows $i}\n"
     ".widget.f.l.manage",
     ".widget.f.l.selectitempositions $rows"},
    {"hlist_select_all",
     ".widget.createform f -managed; .widget.f.createkwhlist h -selectionPolicy multiple -visibleItemCount 20\n"
     "for {set i 0} {$i < %N} {incr i} {.widget.f.h.additem \"take $i\"; lappend rows $i}\n"
     ".widget.f.h.manage",
     ".widget.f.h.selectitempositions $rows"},
    {"hlist_add",
     ".widget.createform f -managed; .widget.f.createkwhlist h -visibleItemCount 20; .widget.f.h.manage",
     "for {set i 0} {$i < %N} {incr i} {.widget.f.h.additem \"take $i\"}"},
    {"hlist_add_children",
     ".widget.createform f -managed; .widget.f.createkwhlist h -visibleItemCount 20; .widget.f.h.manage\n"
     "for {set i 0} {$i < 100} {incr i} {.widget.f.h.additem \"subject $i\"}",
     "for {set i 0} {$i < %N} {incr i} {.widget.f.h.additem \"take $i\" [expr {$i % 100}]}"},
    // Twenty items from the middle: each removal's own cost, which grows with the list.
    {"hlist_remove_20",
     ".widget.createform f -managed; .widget.f.createkwhlist h -visibleItemCount 20\n"
     "for {set i 0} {$i < %N} {incr i} {.widget.f.h.additem \"take $i\"}; .widget.f.h.manage",
     "for {set i 0} {$i < 20} {incr i} {.widget.f.h.removeitem [expr {%N / 2 + $i}]}"},
    {"hlist_remove_one", HLIST_REMOVE_SETUP(HLIST_FLAT),
     "foreach id [lrange $ids 0 99] {.widget.f.h.removeitem $id; .widget.processevents}", 20000, 200000, 100},
    {"hlist_remove_10000", HLIST_REMOVE_SETUP(HLIST_FLAT), "foreach id $ids {.widget.f.h.removeitem $id}", 20000,
     200000},
    {"hlist_remove_one_child", HLIST_REMOVE_SETUP(HLIST_NESTED),
     "foreach id [lrange $ids 0 99] {.widget.f.h.removeitem [expr {$id + 100}]; .widget.processevents}", 20000,
     200000, 100},
    {"hlist_remove_10000_children", HLIST_REMOVE_SETUP(HLIST_NESTED),
     "foreach id $ids {.widget.f.h.removeitem [expr {$id + 100}]}", 20000, 200000},
};

const int kRounds = 3;

std::string substitute(std::string text, int n) {
  for (size_t at; (at = text.find("%N")) != std::string::npos;) text.replace(at, 2, std::to_string(n));
  return text;
}

// Handles what the server has sent, so that the widgets are drawn and idle.
void settle(XtAppContext app, Display* display) {
  for (int i = 0; i < 3; ++i) {
    XSync(display, False);
    while (XtAppPending(app) & XtIMXEvent) XtAppProcessEvent(app, XtIMXEvent);
  }
}

// Child mode: runs one operation at one size and prints its seconds, wall and CPU.
int runOne(const Operation& op, int n) {
  setenv("TCL_LIBRARY", ZTCL_TCL_SCRIPT_DIR, 1);
  char program[] = "widget_list_bench";
  char* args[] = {program, nullptr};
  XtAppHolder holder(1, args, program);
  ZTclAppObject root(&holder);
  TclHandler* handler = new TclHandler;
  handler->setRoot(&root);
  ZTclAppObject::registerCommands(handler);
  TclInterp* interp = handler->interp();
  std::string setup = substitute(op.setup, n);
  std::string timed = substitute(op.timed, n);
  bool ok = interp->eval(("proc setup {} {global rows ids; " + setup + "}").c_str()) == 0 &&
            interp->eval(("proc timed {} {global rows ids; " + timed + "}").c_str()) == 0 &&
            interp->eval("setup") == 0;
  if (ok) {
    XtRealizeWidget(holder.shell());
    settle(holder.appContext(), XtDisplay(holder.shell()));
  }
  auto t0 = std::chrono::steady_clock::now();
  double c0 = benchCpuSeconds();
  ok = ok && interp->eval("timed") == 0;
  if (ok) settle(holder.appContext(), XtDisplay(holder.shell()));  // the redraw it asked for
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double cpu = benchCpuSeconds() - c0;
  if (!ok)
    std::printf("failed: %s\n", interp->resultChars());
  else
    std::printf("%.6f %.6f\n", seconds, cpu);
  std::fflush(stdout);
  _exit(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
    for (const Operation& op : kOperations)
      if (std::strcmp(op.name, argv[2]) == 0) return runOne(op, std::atoi(argv[3]));
    return 2;
  }
  XvfbServer server;
  if (!useBenchDisplay(server)) return 1;
  const std::string self = benchSelfPath();
  bool ok = true;
  std::printf("%-28s %8s %8s %11s %11s %6s %11s %11s %6s\n", "operation", "small", "large", "small ms", "large ms",
              "slope", "small cpu", "large cpu", "slope");
  for (const Operation& op : kOperations) {
    bool wanted = argc == 1;
    for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], op.name) == 0;
    if (!wanted) continue;
    // The best of a few runs of each size, sizes interleaved.
    double a = -1, b = -1, ca = -1, cb = -1;
    for (int round = 0; round < kRounds; ++round) {
      double cpuA = 0, cpuB = 0;
      auto command = [&](int n) { return std::vector<std::string>{self, "--one", op.name, std::to_string(n)}; };
      double ta = benchTimeChild(command(op.small), op.name, op.small, &cpuA);
      double tb = benchTimeChild(command(op.large), op.name, op.large, &cpuB);
      if (ta > 0 && (a < 0 || ta < a)) a = ta;
      if (tb > 0 && (b < 0 || tb < b)) b = tb;
      if (ta > 0 && cpuA > 0 && (ca < 0 || cpuA < ca)) ca = cpuA;
      if (tb > 0 && cpuB > 0 && (cb < 0 || cpuB < cb)) cb = cpuB;
    }
    if (a <= 0 || b <= 0 || ca <= 0 || cb <= 0) {
      ok = false;
      continue;
    }
    double sizes = std::log(double(op.large) / op.small);
    double ms = 1e3 / op.repeats;
    std::printf("%-28s %8d %8d %11.3f %11.3f %6.2f %11.3f %11.3f %6.2f\n", op.name, op.small, op.large, a * ms,
                b * ms, std::log(b / a) / sizes, ca * ms, cb * ms, std::log(cb / ca) / sizes);
    std::fflush(stdout);
  }
  return ok ? 0 : 1;
}
