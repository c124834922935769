// Prints the memory that widgets holding content keep once destroyed, round
// after round, as a panel that rebuilds its list on every refresh makes them.
// Each round runs through the script commands of the program on a private
// Xvfb: it makes the widget in a shown form, fills it, handles the events it
// caused (.widget.processevents), destroys it by its own path (or the form
// that holds it) and handles the events again:
//   hlist            createkwhlist, 5,000 additem
//   hlist, form      the same in a form of its own, destroyed with the form
//   kwlist           createkwlist, 5,000 additem
//   combo box        createkwcombobox, 5,000 additem
//   tab box          createtabbox, 20 tabs with a label on each
//   file dialog      createfileselectiondialog on a directory of 2,000 files, shown
//   push button      createpushbutton, whose record every destroyed widget keeps
//   hlist, emptied   the control: one live HList, filled with the same 5,000
//                    items and emptied again (removeallitems) each round
// Each kind runs in a fresh process (this program started again with
// "--one <kind> <directory>"), 5 rounds to warm up and then 20, three times.
// Figures, medians of the three: what the process gained over the 20
// rounds, in bytes a round: heap in use (malloc's count), heap held from the
// system, and resident size; and the resident growth after the 20 rounds.
//
//   widget_memory_bench [kind ...]   kinds: hlist hlist_form kwlist combo tabbox fsdialog button hlist_emptied
#include <unistd.h>

#include <X11/Intrinsic.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchDisplay.h"
#include "bench/BenchProcess.h"
#include "bench/BenchShell.h"

namespace {

struct Kind {
  const char* name;
  const char* label;
  const char* setup;  // once, after the shown form .widget.f
  const char* round;
};

// fill <path> fills a list with 5,000 items; $::dir is the directory of files.
const Kind kKinds[] = {
    {"hlist", "hlist", "",
     ".widget.f.createkwhlist w; fill .widget.f.w; .widget.f.w.manage; .widget.processevents; .widget.f.w.destroy"},
    {"hlist_form", "hlist, form", "",
     ".widget.f.createform g -managed; .widget.f.g.createkwhlist w; fill .widget.f.g.w; .widget.f.g.w.manage; "
     ".widget.processevents; .widget.f.g.destroy"},
    {"kwlist", "kwlist", "",
     ".widget.f.createkwlist w; fill .widget.f.w; .widget.f.w.manage; .widget.processevents; .widget.f.w.destroy"},
    {"combo", "combo box", "",
     ".widget.f.createkwcombobox w; fill .widget.f.w; .widget.f.w.manage; .widget.processevents; "
     ".widget.f.w.destroy"},
    {"tabbox", "tab box", "",
     ".widget.f.createtabbox w; for {set t 0} {$t < 20} {incr t} {.widget.f.w.addtab p$t; "
     ".widget.f.w.p$t.createlabel l -managed -labelString \"take $t\"}; .widget.f.w.manage; .widget.processevents; "
     ".widget.f.w.destroy"},
    {"fsdialog", "file dialog", "",
     ".widget.f.createfileselectiondialog w; .widget.f.w.setdirectory $::dir/; .widget.f.w.manage; "
     ".widget.processevents; .widget.f.w.destroy"},
    {"button", "push button", "",
     ".widget.f.createpushbutton w -managed; .widget.processevents; .widget.f.w.destroy"},
    {"hlist_emptied", "hlist, emptied", ".widget.f.createkwhlist w; .widget.f.w.manage",
     "fill .widget.f.w; .widget.processevents; .widget.f.w.removeallitems"},
};

const int kItems = 5000;
const int kFiles = 2000;
const int kWarmUp = 5;
const int kRounds = 20;
const int kRuns = 3;

// Child mode: the rounds of the kind; prints the heap in use, the heap held
// and the resident bytes after the warm-up and after the rounds.
int runOne(const Kind& kind, const char* dir) {
  char program[] = "widget_memory_bench";
  BenchShell shell(program);
  TclInterp* interp = shell.interp();
  std::string setup = std::string(".widget.createform f -managed -width 500 -height 400\n") + "set dir {" + dir +
                      "}\nproc fill {w} {for {set i 0} {$i < " + std::to_string(kItems) +
                      "} {incr i} {$w.additem \"take $i\"}}\n" + kind.setup;
  std::string rounds =
      std::string("proc rounds {n} {for {set r 0} {$r < $n} {incr r} {") + kind.round + "; .widget.processevents}}";
  bool ok = interp->eval(setup.c_str()) == 0 && interp->eval(rounds.c_str()) == 0;
  if (ok) {
    XtRealizeWidget(shell.holder().shell());
    ok = interp->eval(("rounds " + std::to_string(kWarmUp)).c_str()) == 0;
  }
  size_t heapFirst = benchHeapInUse(), heldFirst = benchHeapHeld(), residentFirst = benchResidentBytes();
  ok = ok && interp->eval(("rounds " + std::to_string(kRounds)).c_str()) == 0;
  if (!ok)
    std::printf("failed: %s\n", interp->resultChars());
  else
    std::printf("%zu %zu %zu %zu %zu %zu\n", heapFirst, benchHeapInUse(), heldFirst, benchHeapHeld(), residentFirst,
                benchResidentBytes());
  std::fflush(stdout);
  _exit(ok ? 0 : 1);
}

struct Run {
  bool ok = false;
  double heapPerRound = 0, heldPerRound = 0, residentPerRound = 0, residentGrowth = 0;
};

Run runChild(const std::string& self, const Kind& kind, const std::string& dir) {
  Run run;
  std::string command = self + " --one " + kind.name + " '" + dir + "'";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char line[512] = "";
  if (!std::fgets(line, sizeof line, p)) line[0] = '\0';
  int status = pclose(p);
  double heapFirst = 0, heapEnd = 0, heldFirst = 0, heldEnd = 0, residentFirst = 0, residentEnd = 0;
  if (status != 0 || std::sscanf(line, "%lf %lf %lf %lf %lf %lf", &heapFirst, &heapEnd, &heldFirst, &heldEnd,
                                 &residentFirst, &residentEnd) != 6) {
    std::printf("%s: %s", kind.name, line);
    return run;
  }
  run.ok = true;
  run.heapPerRound = (heapEnd - heapFirst) / kRounds;
  run.heldPerRound = (heldEnd - heldFirst) / kRounds;
  run.residentPerRound = (residentEnd - residentFirst) / kRounds;
  run.residentGrowth = residentEnd - residentFirst;
  return run;
}

double median(const std::vector<Run>& runs, double Run::*field) {
  return benchMedian(runs, field, [](const Run& run) { return run.ok; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
    for (const Kind& kind : kKinds)
      if (std::strcmp(kind.name, argv[2]) == 0) return runOne(kind, argv[3]);
    return 2;
  }
  XvfbServer server;
  if (!useBenchDisplay(server)) return 1;
  const std::string self = benchSelfPath();
  char pattern[] = "/tmp/widget_memory_bench.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir(pattern);
  for (int i = 0; i < kFiles; ++i) std::ofstream(dir / ("take" + std::to_string(i) + ".mot")) << "x\n";
  std::printf("%d items a list, %d files in the dialog's directory; %d rounds after %d\n", kItems, kFiles, kRounds,
              kWarmUp);
  std::printf("%-16s %11s %11s %11s %13s\n", "kind", "heap B/rd", "held B/rd", "rss B/rd", "rss 20 rd MB");
  bool ok = true;
  for (const Kind& kind : kKinds) {
    bool wanted = argc == 1;
    for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], kind.name) == 0;
    if (!wanted) continue;
    std::vector<Run> runs;
    for (int r = 0; r < kRuns; ++r) runs.push_back(runChild(self, kind, dir.string()));
    if (std::none_of(runs.begin(), runs.end(), [](const Run& run) { return run.ok; })) {
      ok = false;
      continue;
    }
    std::printf("%-16s %11.1f %11.1f %11.1f %13.2f\n", kind.label, median(runs, &Run::heapPerRound),
                median(runs, &Run::heldPerRound), median(runs, &Run::residentPerRound),
                median(runs, &Run::residentGrowth) / 1e6);
    std::fflush(stdout);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return ok ? 0 : 1;
}
