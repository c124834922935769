// Prints what making and dropping a tab page costs, round after round, beside
// plain widgets made and destroyed the same way: each round of a kind runs
// through the script commands of the program on a private Xvfb, then handles
// the events it caused (.widget.processevents):
//   tab page         `addtab X` on a shown tab box, then `destroy` of X
//   tab page, kept   the same on a box that keeps a tab A beside X
//   push button      `createpushbutton b -managed` in a shown form, then `destroy`
//   label            `createlabel l -managed`, then `destroy`
// Each kind runs 2,000 and 10,000 rounds, each in a fresh process (this
// program started again with "--one <kind> <rounds>"), after 200 rounds to
// warm up; sizes interleaved, five runs of each. Time: the wall and the CPU
// seconds of the rounds (best of the runs) and the ratio of 10,000 rounds to
// 2,000 (5 when a round costs the same throughout); on a busy machine the
// long runs meet more of the other work, so the same ratios are given within
// each run of 10,000 rounds, where the first 2,000 rounds meet the same: the
// CPU time of all 10,000 over that of the first 2,000 (5 when flat), and of
// the last 2,000 over the first 2,000 (1 when the 10,000th round costs what
// the first did); medians of the runs. Memory: what the process gained from
// round 2,000 to round 10,000, in bytes a round: heap in use (malloc's
// count), heap held from the system, and resident size; medians of the runs.
//
//   tabbox_page_bench [kind ...]     kinds: tab tab_kept button label
#include <unistd.h>

#include <X11/Intrinsic.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchDisplay.h"
#include "bench/BenchProcess.h"
#include "bench/BenchShell.h"

namespace {

struct Kind {
  const char* name;
  const char* label;
  const char* setup;
  const char* round;
};

const Kind kKinds[] = {
    {"tab", "tab page", ".widget.f.createtabbox tb -left {} -right {} -top {} -bottom {}; .widget.f.tb.manage",
     ".widget.f.tb.addtab X; .widget.f.tb.X.destroy"},
    {"tab_kept", "tab page, kept",
     ".widget.f.createtabbox tb -left {} -right {} -top {} -bottom {}; .widget.f.tb.addtab A; .widget.f.tb.manage",
     ".widget.f.tb.addtab X; .widget.f.tb.X.destroy"},
    {"button", "push button", "", ".widget.f.createpushbutton b -managed; .widget.f.b.destroy"},
    {"label", "label", "", ".widget.f.createlabel l -managed; .widget.f.l.destroy"},
};

const int kWarmUp = 200;
const int kSmall = 2000;
const int kLarge = 10000;
const int kRuns = 5;

// The seconds and CPU seconds of a stretch of rounds.
struct Stretch {
  double seconds, cpu;
};

// Child mode: n rounds of the kind; prints the seconds and CPU seconds of
// all, of the first 2,000 and of the last 2,000 (the same rounds when n is
// 2,000), then the heap in use, the heap held and the resident bytes at
// round 2,000 and at the end.
int runOne(const Kind& kind, int n) {
  char program[] = "tabbox_page_bench";
  BenchShell shell(program);
  TclInterp* interp = shell.interp();
  std::string setup = std::string(".widget.createform f -managed -width 400 -height 200\n") + kind.setup;
  std::string rounds = std::string("proc rounds {n} {for {set i 0} {$i < $n} {incr i} {") + kind.round +
                       "; .widget.processevents}}";
  bool ok = interp->eval(setup.c_str()) == 0 && interp->eval(rounds.c_str()) == 0;
  if (ok) {
    XtRealizeWidget(shell.holder().shell());
    ok = interp->eval(("rounds " + std::to_string(kWarmUp)).c_str()) == 0;
  }
  auto timed = [&](int rounds, Stretch* stretch) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = benchCpuSeconds();
    ok = ok && (rounds == 0 || interp->eval(("rounds " + std::to_string(rounds)).c_str()) == 0);
    *stretch = {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                benchCpuSeconds() - c0};
  };
  int first = std::min(n, kSmall), last = std::min(n - first, kSmall);
  Stretch head, middle, tail;
  timed(first, &head);
  size_t heapFirst = benchHeapInUse(), heldFirst = benchHeapHeld(), residentFirst = benchResidentBytes();
  timed(n - first - last, &middle);
  timed(last, &tail);
  Stretch all = {head.seconds + middle.seconds + tail.seconds, head.cpu + middle.cpu + tail.cpu};
  if (last == 0) tail = head;
  if (!ok)
    std::printf("failed: %s\n", interp->resultChars());
  else
    std::printf("%.6f %.6f %.6f %.6f %.6f %.6f %zu %zu %zu %zu %zu %zu\n", all.seconds, all.cpu, head.seconds,
                head.cpu, tail.seconds, tail.cpu, heapFirst, benchHeapInUse(), heldFirst, benchHeapHeld(), residentFirst,
                benchResidentBytes());
  std::fflush(stdout);
  _exit(ok ? 0 : 1);
}

struct Run {
  double seconds = -1, cpu = -1;
  // CPU time of all the rounds, and of the last 2,000, over the first 2,000.
  double allOverFirst = 0, lastOverFirst = 0;
  double heapPerRound = 0, heldPerRound = 0, residentPerRound = 0;
};

Run runChild(const std::string& self, const Kind& kind, int n) {
  Run run;
  std::string output;
  bool ran = benchRunChild({self, "--one", kind.name, std::to_string(n)}, &output);
  const std::string line = benchFirstLine(output);
  double firstSeconds = 0, firstCpu = 0, lastSeconds = 0, lastCpu = 0;
  double heapFirst = 0, heapEnd = 0, heldFirst = 0, heldEnd = 0, residentFirst = 0, residentEnd = 0;
  if (!ran ||
      std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &run.seconds, &run.cpu, &firstSeconds,
                  &firstCpu, &lastSeconds, &lastCpu, &heapFirst, &heapEnd, &heldFirst, &heldEnd, &residentFirst,
                  &residentEnd) != 12) {
    std::printf("%s at %d: %s", kind.name, n, line.c_str());
    run.seconds = -1;
    return run;
  }
  run.allOverFirst = firstCpu > 0 ? run.cpu / firstCpu : 0;
  run.lastOverFirst = firstCpu > 0 ? lastCpu / firstCpu : 0;
  if (n > kSmall) {
    run.heapPerRound = (heapEnd - heapFirst) / (n - kSmall);
    run.heldPerRound = (heldEnd - heldFirst) / (n - kSmall);
    run.residentPerRound = (residentEnd - residentFirst) / (n - kSmall);
  }
  return run;
}

double best(const std::vector<Run>& runs, double Run::*field) {
  double b = -1;
  for (const Run& run : runs)
    if (run.seconds > 0 && (b < 0 || run.*field < b)) b = run.*field;
  return b;
}

double median(const std::vector<Run>& runs, double Run::*field) {
  return benchMedian(runs, field, [](const Run& run) { return run.seconds > 0; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
    for (const Kind& kind : kKinds)
      if (std::strcmp(kind.name, argv[2]) == 0) return runOne(kind, std::atoi(argv[3]));
    return 2;
  }
  XvfbServer server;
  if (!useBenchDisplay(server)) return 1;
  const std::string self = benchSelfPath();
  bool ok = true;
  std::printf("%-16s %8s %8s %8s %8s %6s %6s %7s %7s %9s %9s %9s\n", "kind", "2,000 s", "10,000 s", "2,000 cpu",
              "10k cpu", "ratio", "cpu", "in run", "last", "heap B/rd", "held B/rd", "rss B/rd");
  for (const Kind& kind : kKinds) {
    bool wanted = argc == 1;
    for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], kind.name) == 0;
    if (!wanted) continue;
    std::vector<Run> small, large;
    for (int r = 0; r < kRuns; ++r) {
      small.push_back(runChild(self, kind, kSmall));
      large.push_back(runChild(self, kind, kLarge));
    }
    double a = best(small, &Run::seconds), b = best(large, &Run::seconds);
    double ca = best(small, &Run::cpu), cb = best(large, &Run::cpu);
    if (a <= 0 || b <= 0) {
      ok = false;
      continue;
    }
    std::printf("%-16s %8.3f %8.3f %8.3f %8.3f %6.2f %6.2f %7.2f %7.2f %9.1f %9.1f %9.1f\n", kind.label, a, b, ca,
                cb, b / a, cb / ca, median(large, &Run::allOverFirst), median(large, &Run::lastOverFirst),
                median(large, &Run::heapPerRound), median(large, &Run::heldPerRound),
                median(large, &Run::residentPerRound));
    std::fflush(stdout);
  }
  return ok ? 0 : 1;
}
