// Times the end of a run left with pending `after` events or many global
// variables: from the script's last line to the end of the process, for
// 10,000, 30,000 and 100,000 of them, in ztcl and in tclsh beside it. Four
// layouts: one interpreter whose timers each fire later than the last
// (making them takes Tcl a search of its queue each, in both programs
// alike, and is timed apart), a child interpreter's timers behind as many of
// the main interpreter's, each made the soonest so far (quick to make), one
// interpreter's `after idle` events, and global variables. The script prints
// the clock at its last line; the end is the time from there to the exit the
// bench waits for. Prints for each layout, size and program the best of the
// rounds (seconds to make, seconds to end) and the ratio of the two
// programs' ends. Run under LD_LIBRARY_PATH naming another libtcl (the test
// tree's tests/app/own_calls_tcl, whose calls stay inside it), both programs
// load that one.
//
//   end_bench [--ztcl path] [--tclsh path] [--rounds n]
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchProcess.h"

namespace {

const char kScript[] = R"(lassign $argv n layout
proc make {n base step} {
  for {set i 0} {$i < $n} {incr i} { after [expr {$base + $step * $i}] {} }
}
set start [clock microseconds]
if {$layout eq "one"} {
  make $n 1000000 1
} elseif {$layout eq "idle"} {
  for {set i 0} {$i < $n} {incr i} { after idle {} }
} elseif {$layout eq "vars"} {
  for {set i 0} {$i < $n} {incr i} { set ::g$i $i }
} else {
  interp create child
  child eval [list proc make [info args make] [info body make]]
  child eval [list make $n 4000000 -1]
  make $n 2000000 -1
}
puts "[expr {[clock microseconds] - $start}] [clock microseconds]"
flush stdout
)";

double nowMicroseconds() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return double(tv.tv_sec) * 1e6 + double(tv.tv_usec);
}

struct Timing {
  double make = -1;  // seconds
  double end = -1;   // seconds
};

// Runs the program on the script; the child's figures, or -1s when it failed.
Timing runOnce(const std::string& program, const std::string& script, int n, const char* layout) {
  Timing timing;
  std::string output;
  if (!benchRunChild({program, script, std::to_string(n), layout}, &output, true)) return timing;
  double ended = nowMicroseconds();
  double made = 0, lastLine = 0;
  if (sscanf(output.c_str(), "%lf %lf", &made, &lastLine) != 2) return timing;
  timing.make = made / 1e6;
  timing.end = (ended - lastLine) / 1e6;
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  std::string ztcl = ZTCL_PROGRAM, tclsh = "tclsh";
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--ztcl")) ztcl = argv[i + 1];
    else if (!strcmp(argv[i], "--tclsh")) tclsh = argv[i + 1];
    else if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
  }
  char dir[] = "/tmp/end_bench.XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string script = std::string(dir) + "/timers.tcl";
  FILE* f = fopen(script.c_str(), "w");
  if (!f || fputs(kScript, f) < 0 || fclose(f) != 0) return 1;

  printf("%-6s %7s  %-6s %9s %9s  %s\n", "layout", "events", "prog", "make s", "end s", "end ztcl/tclsh");
  for (const char* layout : {"one", "two", "idle", "vars"}) {
    for (int n : {10000, 30000, 100000}) {
      Timing best[2];
      for (int round = 0; round < rounds; ++round) {
        // Interleaved, so that both programs meet the same machine.
        for (int p = 0; p < 2; ++p) {
          Timing t = runOnce(p ? tclsh : ztcl, script, n, layout);
          if (t.end < 0) continue;
          if (best[p].end < 0 || t.end < best[p].end) best[p].end = t.end;
          if (best[p].make < 0 || t.make < best[p].make) best[p].make = t.make;
        }
      }
      for (int p = 0; p < 2; ++p) {
        printf("%-6s %7d  %-6s %9.3f %9.3f", layout, n, p ? "tclsh" : "ztcl", best[p].make, best[p].end);
        if (p == 1 && best[1].end > 0) printf("  %.1f", best[0].end / best[1].end);
        printf("\n");
      }
      fflush(stdout);
    }
  }
  unlink(script.c_str());
  rmdir(dir);
  return 0;
}
