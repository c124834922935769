// What the program's hash-table overrides (app/TclHashScanOverride) cost.
//
// Part 1 calls them directly, in this process (which links them, as ztcl
// does), beside Tcl's own definitions of the same functions: ns per entry
// made and deleted in a small table and in a large one that has a resume
// place, and per first-entry search of a small table. Best of 7 rounds.
//
// Part 2 measures the user CPU of script loops, each alone in a fresh program,
// less the start-up (the same program on an empty script): array elements
// and dictionary keys set and unset, global variables set and unset, and a
// namespace of 20,000 variables made and deleted; in ztcl as built, in an
// earlier ztcl given with --before, and in tclsh; best and median of several
// interleaved rounds, and each program's ratio to tclsh.
//
//   hash_bench [--ztcl path] [--before path] [--tclsh path] [--rounds n] [--parts 12]
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchScriptLoops.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

using DeleteFn = void(Tcl_HashEntry*);
using FirstFn = Tcl_HashEntry*(Tcl_HashTable*, Tcl_HashSearch*);

// ns per entry made and deleted through `deleteEntry`, best of 7 rounds, in
// a table of `size` entries (made and searched once first through `first`,
// so that a large one has its resume place).
double makeAndDelete(int size, DeleteFn* deleteEntry, FirstFn* first) {
  Tcl_HashTable table;
  Tcl_InitHashTable(&table, TCL_ONE_WORD_KEYS);
  for (int i = 0; i < size; ++i) {
    int isNew = 0;
    Tcl_CreateHashEntry(&table, reinterpret_cast<const char*>(intptr_t(i + 1)), &isNew);
  }
  Tcl_HashSearch search;
  first(&table, &search);
  const int kCount = 1000000;
  double best = 1e9;
  for (int round = 0; round < 7; ++round) {
    double t = now();
    for (int i = 0; i < kCount; ++i) {
      int isNew = 0;
      Tcl_HashEntry* entry = Tcl_CreateHashEntry(&table, reinterpret_cast<const char*>(intptr_t(-1 - i)), &isNew);
      deleteEntry(entry);
    }
    best = std::min(best, (now() - t) / kCount * 1e9);
  }
  Tcl_DeleteHashTable(&table);
  return best;
}

// ns per first-entry search of a table of 100 entries, best of 7 rounds.
double firstSearch(FirstFn* first) {
  Tcl_HashTable table;
  Tcl_InitHashTable(&table, TCL_ONE_WORD_KEYS);
  for (int i = 0; i < 100; ++i) {
    int isNew = 0;
    Tcl_CreateHashEntry(&table, reinterpret_cast<const char*>(intptr_t(i + 1)), &isNew);
  }
  const int kCount = 5000000;
  double best = 1e9;
  volatile intptr_t sink = 0;
  for (int round = 0; round < 7; ++round) {
    double t = now();
    for (int i = 0; i < kCount; ++i) {
      Tcl_HashSearch search;
      sink = sink + reinterpret_cast<intptr_t>(first(&table, &search));
    }
    best = std::min(best, (now() - t) / kCount * 1e9);
  }
  Tcl_DeleteHashTable(&table);
  return best;
}

void partOne() {
  auto* tclDelete = reinterpret_cast<DeleteFn*>(dlsym(RTLD_NEXT, "Tcl_DeleteHashEntry"));
  auto* tclFirst = reinterpret_cast<FirstFn*>(dlsym(RTLD_NEXT, "Tcl_FirstHashEntry"));
  if (!tclDelete || !tclFirst) {
    printf("Tcl's own hash functions not found\n");
    return;
  }
  printf("Hash functions called directly, ns per call (best of 7 rounds): Tcl's own / the program's (ratio)\n");
  for (int size : {100, 20000}) {
    double own = makeAndDelete(size, tclDelete, tclFirst);
    double ours = makeAndDelete(size, Tcl_DeleteHashEntry, Tcl_FirstHashEntry);
    printf("  entry made and deleted, table of %6d: %6.1f / %6.1f (%.2f)\n", size, own, ours, ours / own);
  }
  double own = firstSearch(tclFirst);
  double ours = firstSearch(Tcl_FirstHashEntry);
  printf("  first entry of a table of 100:         %6.1f / %6.1f (%.2f)\n", own, ours, ours / own);
}

const char kLoopEnd[] = "\nexit 0\n";

const std::vector<BenchLoopForm> kLoopForms = {
    {"array element set and unset", "for {set i 0} {$i < 300000} {incr i} {set a($i) 1; unset a($i)}"},
    {"dict key set and unset", "set d {}\nfor {set i 0} {$i < 300000} {incr i} {dict set d $i 1; dict unset d $i}"},
    {"global set and unset",
     "proc f {} {for {set i 0} {$i < 300000} {incr i} {set ::g$i 1; unset ::g$i}}\nf"},
    {"namespace of 20,000 made, deleted",
     "for {set i 0} {$i < 20000} {incr i} {set ::n::v$i 1}\nnamespace delete ::n"},
};

void partTwo(const std::vector<std::pair<std::string, std::string>>& programs, int rounds) {
  benchLoopTable(programs, kLoopForms, "namespace eval ::n {}\n", kLoopEnd, rounds, "hash_bench");
}

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  const BenchBesideTclsh options(argc, argv, ZTCL_PROGRAM, "12");
  if (options.runs('1')) partOne();
  if (options.runs('2')) partTwo(options.programs(), options.rounds);
  return 0;
}
