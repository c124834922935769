// The stack that deep text and long patterns take in Tcl, and what the
// program's checks cost.
//
// Part 1 measures, in this process (which links Tcl's own parser and
// matchers, not the program's overrides), how many bytes of stack each level
// of each shape takes: the parse, the compile and the direct evaluation of
// nested array indices and brackets, Tcl's glob matchers per "*", `glob` per
// brace group and directory, and Tcl's regular-expression code per element.
// Each shape runs on a fresh 1 GB thread stack at two depths; the stack used
// is the lowest page the thread touched. The program's matchers, which keep
// no stack per "*", are measured the same way.
//
// Part 2 measures the user CPU of loops, each form alone in a fresh program,
// less the start-up (the same program on a script that only sets up): match
// loops (string match with a literal and a variable pattern, lsearch -glob,
// switch -glob, regexp with a literal and a variable pattern) and parse
// loops (eval and subst of text that differs every time, so that each is
// parsed and compiled), in ztcl as built, in an earlier ztcl given with
// --before, and in tclsh, which has no checks at all; best and median of
// several interleaved rounds, and each program's ratio to tclsh.
// Part 3 calls Tcl's own matchers and the program's directly on the same
// patterns.
// Part 4 measures what deep script text costs to run or to refuse on an 8 MB
// stack: each program, in a fresh process, builds the text and evals it, and
// times the eval alone in CPU time of its thread; beside it, tclsh's parse of
// the same text (`info complete`) and the shallowest text each ztcl refuses
// on its first parse. The outcome tells who ended it: ran, refused for the
// stack, or Tcl's own error (nested compilations past its recursion limit).
//
//   deep_bench [--ztcl path] [--before path] [--tclsh path] [--rounds n] [--parts 1234]
#include <pthread.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <unistd.h>

#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchScriptLoops.h"
#include "shell/TclGlobMatch.h"

extern "C" int TclUniCharMatch(const Tcl_UniChar*, int, const Tcl_UniChar*, int, int);

namespace {

const size_t kStack = size_t(1) << 30;

std::string repeat(const std::string& text, int n) {
  std::string out;
  out.reserve(text.size() * size_t(n));
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// The stack `work` takes on a fresh thread.
size_t stackUsed(const std::function<void()>& work) {
  char* block = static_cast<char*>(
      mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (block == MAP_FAILED) return 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, block, kStack);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    Tcl_FinalizeThread();
    return nullptr;
  };
  pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(kStack / page);
  mincore(block, kStack, resident.data());
  size_t lowest = 0;
  while (lowest < resident.size() && !(resident[lowest] & 1)) ++lowest;
  munmap(block, kStack);
  return kStack - lowest * page;
}

// Evaluates the setup, then the script (as a compiled object or directly),
// in a fresh interpreter; the script must come out as `expect`.
void evalIn(const std::string& setup, const std::string& script, bool direct, const char* expect) {
  Tcl_Interp* interp = Tcl_CreateInterp();
  Tcl_Eval(interp, "interp recursionlimit {} 1000000");
  Tcl_Eval(interp, setup.c_str());
  int code;
  if (direct) {
    code = Tcl_EvalEx(interp, script.data(), int(script.size()), 0);
  } else {
    Tcl_Obj* obj = Tcl_NewStringObj(script.data(), int(script.size()));
    Tcl_IncrRefCount(obj);
    code = Tcl_EvalObjEx(interp, obj, 0);
    Tcl_DecrRefCount(obj);
  }
  std::string result = Tcl_GetStringResult(interp);
  if (expect && (code != TCL_OK || result != expect))
    fprintf(stderr, "  (unexpected: %d %.60s)\n", code, result.c_str());
  Tcl_DeleteInterp(interp);
}

void perLevel(const char* name, int n1, int n2, const std::function<void(int)>& shape) {
  size_t a = stackUsed([&] { shape(n1); });
  size_t b = stackUsed([&] { shape(n2); });
  // Within a page of each other: the stack does not grow with the depth.
  if (b <= a + size_t(sysconf(_SC_PAGESIZE)))
    printf("  %-50s    flat            (%d levels: %zu KB)\n", name, n2, b >> 10);
  else
    printf("  %-50s %7.0f bytes/level  (%d levels: %zu KB)\n", name, double(b - a) / double(n2 - n1), n2, b >> 10);
  fflush(stdout);
}

void partOne() {
  printf("Stack per level in Tcl %s (Tcl's own code), and in the program's matchers:\n", TCL_PATCH_LEVEL);
  const std::string arr = "set a(1) 1";
  auto index = [](int n) { return "set x " + repeat("$a(", n) + "1" + repeat(")", n); };
  auto brackets = [](int n) { return "set x " + repeat("[list ", n) + "1" + repeat("]", n); };
  perLevel("array index: parse (info complete)", 2000, 6000,
           [&](int n) { evalIn(arr, "info complete {" + index(n) + "}", true, "1"); });
  perLevel("array index: compile (eval)", 2000, 6000, [&](int n) { evalIn(arr, index(n), false, "1"); });
  perLevel("array index: compile in expr", 2000, 6000,
           [&](int n) { evalIn(arr, "expr {" + repeat("$a(", n) + "1" + repeat(")", n) + "}", false, "1"); });
  perLevel("array index: direct evaluation (source, prompt)", 2000, 6000,
           [&](int n) { evalIn(arr, index(n), true, "1"); });
  perLevel("bracket: parse", 2000, 6000, [&](int n) { evalIn("", "info complete {" + brackets(n) + "}", true, "1"); });
  perLevel("bracket: compile (eval)", 200, 800, [&](int n) { evalIn("", brackets(n), false, "1"); });
  // The costliest bracket to compile among Tcl's commands.
  perLevel("bracket holding dict for: compile (eval)", 200, 800, [&](int n) {
    evalIn("", "set x " + repeat("[dict for {k v} ", n) + "{}" + repeat(" {}]", n), false, "");
  });
  perLevel("bracket: direct evaluation", 2000, 6000, [&](int n) { evalIn("", brackets(n), true, "1"); });
  perLevel("glob match, UTF-8 (Tcl_StringCaseMatch), per *", 20000, 60000, [&](int n) {
    std::string p = repeat("*?", n), s = repeat("a", n);
    Tcl_StringCaseMatch(s.c_str(), p.c_str(), 0);
  });
  perLevel("glob match, Tcl_UniChar (TclUniCharMatch), per *", 20000, 60000, [&](int n) {
    std::vector<Tcl_UniChar> p(size_t(2 * n + 1), '*'), s(size_t(n + 1), 'a');
    for (int i = 0; i < n; ++i) p[size_t(2 * i + 1)] = '?';
    p.back() = s.back() = 0;
    TclUniCharMatch(s.data(), n, p.data(), 2 * n, 0);
  });
  perLevel("glob match, bytes (compiled string match), per *", 20000, 60000, [&](int n) {
    evalIn("", "proc m {p s} {string match $p $s}; m [string repeat *? " + std::to_string(n) +
                   "] [binary format a* [string repeat a " + std::to_string(n) + "]]",
           false, "1");
  });
  perLevel("program's glob match (TclGlobMatchUtf), per *", 20000, 60000, [&](int n) {
    std::string p = repeat("*?", n), s = repeat("a", n);
    TclGlobMatchUtf(s.c_str(), p.c_str(), 0);
  });
  perLevel("glob: nested brace groups", 500, 1500, [&](int n) {
    evalIn("", "glob -nocomplain " + repeat("{a", n) + repeat("}", n), true, "");
  });
  perLevel("glob: directories", 500, 1500, [&](int n) {
    evalIn("", "glob -nocomplain /" + repeat("a/", n) + "b", true, "");
  });
  auto re = [&](const char* name, int n1, int n2, std::function<std::string(int)> pattern, const char* text,
                const char* expect) {
    perLevel(name, n1, n2,
             [&](int n) { evalIn("set p {" + pattern(n) + "}", std::string("regexp $p ") + text, false, expect); });
  };
  re("regexp: literal character (***=)", 2000, 8000, [](int n) { return "***=" + repeat("a", n); }, "b", "0");
  re("regexp: any character", 2000, 8000, [](int n) { return repeat(".", n); }, "b", "0");
  re("regexp: bracket expression", 2000, 6000, [](int n) { return repeat("[ab]", n); }, "b", "0");
  re("regexp: alternative", 2000, 6000, [](int n) { return repeat("a|", n) + "b"; }, "b", "1");
  re("regexp: quantified atom (a*)", 500, 1500, [](int n) { return repeat("a*", n); }, "b", "1");
  re("regexp: nested group", 500, 1500, [](int n) { return repeat("(", n) + "a" + repeat(")", n); }, "a", "1");
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What every loop script starts with: words to match, an array to read.
const char kLoopSetup[] = R"TCL(
set a(1) 1
set words {}
for {set i 0} {$i < 2000} {incr i} {lappend words "word$i[string repeat x [expr {$i % 17}]]end"}
)TCL";

// Every loop script ends by `exit`, so that the program's teardown of the
// interpreter is not timed: tclsh leaves it to the process's end.
const char kLoopEnd[] = "\nexit 0\n";

// The forms timed, each a loop run alone in a fresh program after kLoopSetup
// and before kLoopEnd.
const std::vector<BenchLoopForm> kLoopForms = {
    {"string match, literal pattern",
     "proc f {words} {set n 0; foreach w $words {if {[string match *1*x*end $w]} {incr n}}; return $n}\n"
     "for {set i 0} {$i < 400} {incr i} {f $words}"},
    {"string match, variable pattern",
     "proc f {words p} {set n 0; foreach w $words {if {[string match $p $w]} {incr n}}; return $n}\n"
     "for {set i 0} {$i < 400} {incr i} {f $words *1*x*end}"},
    {"lsearch -glob", "for {set i 0} {$i < 400} {incr i} {lsearch -all -glob $words *1*x*end}"},
    {"switch -glob",
     "proc f {words} {set n 0; foreach w $words {switch -glob -- $w {*1*x*end {incr n} *2* {incr n 2}}}; return $n}\n"
     "for {set i 0} {$i < 400} {incr i} {f $words}"},
    {"regexp, literal pattern",
     "proc f {words} {set n 0; foreach w $words {if {[regexp {1.*x+end$} $w]} {incr n}}; return $n}\n"
     "for {set i 0} {$i < 100} {incr i} {f $words}"},
    {"regexp, variable pattern",
     "proc f {words p} {set n 0; foreach w $words {if {[regexp $p $w]} {incr n}}; return $n}\n"
     "for {set i 0} {$i < 100} {incr i} {f $words {1.*x+end$}}"},
    {"eval of fresh text",
     "for {set i 0} {$i < 60000} {incr i} {eval \"set x \\[list \\$a(1) \\[expr {$i + 1}\\]\\]\"}"},
    {"subst of fresh text",
     "for {set i 0} {$i < 60000} {incr i} {subst \"\\[list $i \\$a(1) \\[string length $i\\]\\]\"}"},
};

// Runs every form in every program, interleaved, `rounds` times.
void partTwo(const std::vector<std::pair<std::string, std::string>>& programs, int rounds) {
  benchLoopTable(programs, kLoopForms, kLoopSetup, kLoopEnd, rounds, "deep_bench");
}

// Tcl's own matchers against the program's, called directly.
void partThree() {
  printf("\nMatchers called directly, ns per match (best of 5):\n");
  std::vector<std::string> words;
  for (int i = 0; i < 2000; ++i) words.push_back("word" + std::to_string(i) + repeat("x", i % 17) + "end");
  const char* patterns[] = {"*1*x*end", "word1*", "*[0-9]?x*", "*END"};
  for (int nocase = 0; nocase <= 1; ++nocase)
    for (const char* p : patterns) {
      auto timeIt = [&](int (*match)(const char*, const char*, int)) {
        double best = 1e9;
        volatile int sink = 0;
        for (int round = 0; round < 5; ++round) {
          double t = now();
          for (int k = 0; k < 50; ++k)
            for (const std::string& w : words) sink = sink + match(w.c_str(), p, nocase);
          best = std::min(best, (now() - t) / (50.0 * double(words.size())) * 1e9);
        }
        return best;
      };
      double own = timeIt(Tcl_StringCaseMatch);
      double ours = timeIt(TclGlobMatchUtf);
      printf("  %-12s nocase %d: Tcl %6.1f  program %6.1f  (%.2f)\n", p, nocase, own, ours, ours / own);
    }
}

// What a child of part four runs: `tclsh-or-ztcl script open inner close
// levels op`. The text is `levels` copies of `open`, then `inner`, then as
// many of `close`; op "eval" runs `set x <text>` through eval, "parse" parses
// it (`info complete`), "limit" finds the fewest levels refused on the first
// parse (a refused parse ends before an open brace put after the text, and
// `info complete` then answers 1). Prints the CPU milliseconds of the op
// alone and its outcome: ran, refused (for the stack), Tcl (Tcl's refusal of
// nested compilations past its recursion limit) or the start of another error.
const char kTextScript[] = R"TCL(
lassign $argv open inner close levels op
set a(1) 1
proc deepText {n} {
  return "[string repeat $::open $n]$::inner[string repeat $::close $n]"
}
proc cpu {} {
  set f [open /proc/thread-self/schedstat]
  set ns [lindex [read $f] 0]
  close $f
  return $ns
}
set t [deepText $levels]
set start [cpu]
switch $op {
  parse { set code [catch {info complete $t} r] }
  eval { set code [catch {eval [list set x] $t} r] }
  limit {
    set ran 1
    set past 100000
    if {![info complete "[deepText $past] \{"]} {
      set code 0
      set r none
    } else {
      while {$past - $ran > 1} {
        set mid [expr {($ran + $past) / 2}]
        if {[info complete "[deepText $mid] \{"]} { set past $mid } else { set ran $mid }
      }
      set code 1
      set r $past
    }
  }
}
set ms [expr {([cpu] - $start) / 1e6}]
if {$op eq "limit"} {
  puts "$ms $r"
} elseif {$code == 0} {
  puts "$ms ran"
} elseif {$r eq "Script nested too deeply for the stack."} {
  puts "$ms refused"
} elseif {$r eq "too many nested compilations (infinite loop?)"} {
  puts "$ms Tcl"
} else {
  puts "$ms [list [string range $r 0 30]]"
}
exit 0
)TCL";

// The texts of part four, and the depths each is run at: from what runs to
// past every program's limit on 8 MB.
struct DeepText {
  const char* name;
  const char* open;
  const char* inner;
  const char* close;
  std::vector<int> levels;
};

// One child run of kTextScript: the CPU milliseconds and the outcome; a
// negative time when the child failed.
std::pair<double, std::string> runText(const std::string& program, const std::string& script, const DeepText& text,
                                       int levels, const char* op) {
  std::string output;
  bool ran = benchRunChild({program, script, text.open, text.inner, text.close, std::to_string(levels), op}, &output,
                           true);
  double ms = -1;
  char outcome[128] = "";
  if (!ran || std::sscanf(output.c_str(), "%lf %127[^\n]", &ms, outcome) < 1) return {-1, ran ? output : "died"};
  return {ms, outcome};
}

void partFour(const std::vector<std::pair<std::string, std::string>>& programs, int rounds) {
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0) {
    const rlim_t want = rlim_t(8) << 20;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= want ? want : limit.rlim_max;
    setrlimit(RLIMIT_STACK, &limit);
  }
  const std::string script = benchWriteScript(kTextScript, "deep_bench");
  const DeepText texts[] = {
      {"brackets [list [list ...]]", "[list ", "1", "]", {1000, 2000, 4000, 8000, 12500, 13000, 20000}},
      {"brackets in an index $a([list ...])", "$a([list ", "1", "])", {1000, 2000, 3000, 6400, 10000}},
      {"array indices $a($a(...))", "$a(", "1", ")", {6000, 12800, 13100, 20000}},
  };
  printf("\nDeep text on an 8 MB stack: CPU ms of the eval alone, best of %d rounds, and its outcome (ran; refused\n"
         "for the stack; Tcl: too many nested compilations; died), beside tclsh's parse of the same text:\n",
         rounds);
  for (const DeepText& text : texts) {
    printf("  %s; first refused on the first parse:", text.name);
    for (const auto& program : programs) {
      if (program.first == "tclsh") continue;
      printf(" %s %s", program.first.c_str(), runText(program.second, script, text, 0, "limit").second.c_str());
    }
    printf("\n    %8s %14s", "levels", "tclsh parse");
    for (const auto& program : programs) printf(" %20s", program.first.c_str());
    printf("\n");
    for (int levels : text.levels) {
      auto best = [&](const std::string& program, const char* op) {
        auto out = runText(program, script, text, levels, op);
        for (int r = 1; r < rounds; ++r) {
          auto run = runText(program, script, text, levels, op);
          if (run.first >= 0 && (out.first < 0 || run.first < out.first)) out = run;
        }
        return out;
      };
      printf("    %8d %14.0f", levels, best(programs[0].second, "parse").first);
      for (const auto& program : programs) {
        auto out = best(program.second, "eval");
        char cell[96];
        if (out.first < 0) snprintf(cell, sizeof cell, "%s", out.second.c_str());
        else snprintf(cell, sizeof cell, "%.0f %s", out.first, out.second.c_str());
        printf(" %20s", cell);
      }
      printf("\n");
      fflush(stdout);
    }
  }
  unlink(script.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  const BenchBesideTclsh options(argc, argv, ZTCL_PROGRAM, "1234");
  if (options.runs('1')) partOne();
  if (options.runs('2')) partTwo(options.programs(), options.rounds);
  if (options.runs('3')) partThree();
  if (options.runs('4')) partFour(options.programs(), std::min(options.rounds, 3));
  return 0;
}
