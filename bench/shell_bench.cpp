// Prints the cost of one method reached three ways, 3 x 10^5 calls each inside a
// Tcl loop: by object path (.model_set.m1.get, through the program's
// unknown), by its class command (Member:get with the path) directly, and by
// bare name inside `with`; beside them an empty Tcl procedure called the same
// way, the cost a script pays for any call. An empty loop gives the cost of the
// loop itself, taken off every figure. Rounds are interleaved; best and median
// of the thread's CPU time.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "shell/TclHandler.h"

namespace {

const long kCalls = 300000;

class Member : public TclObject {
public:
  const KtDArray<KtStr>& classes(const KtStr& path) override {
    static KtDArray<KtStr> list;
    if (list.count() == 0) {
      list.append("Member");
      appendClassNames(list);
    }
    return path.isNull() ? list : TclObject::classes(path);
  }
  TclObjectRef object(const KtStr& path) override { return path.isNull() ? TclObjectRef{this, 0} : TclObjectRef{}; }
};

// A root with one set holding one member, routed as the shell's sets are.
class Root : public TclObject {
public:
  const KtDArray<KtStr>& classes(const KtStr& path) override {
    KtStr head, rest, member, tail;
    if (TclSplitPath(path, &head, &rest) && head == "model_set" && TclSplitPath(rest, &member, &tail) &&
        member == "m1")
      return m1_.classes(tail);
    return TclObject::classes(path);
  }
  TclObjectRef object(const KtStr& path) override {
    KtStr head, rest, member, tail;
    if (TclSplitPath(path, &head, &rest) && head == "model_set" && TclSplitPath(rest, &member, &tail) &&
        member == "m1")
      return m1_.object(tail);
    return TclObjectRef{};
  }

private:
  Member m1_;
};

int getBody(TclObject*, TclHandler*, const KtStr& method, int, const char**, const char*) {
  return method == "get" ? 0 : 1;
}
int memberProc(int argc, const char** argv, void* record) { return TclRunClassCommand(argc, argv, record, getBody); }

// The thread's CPU time: on a loaded machine the wall clock also counts the
// time the thread waited for a core.
double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double seconds(TclInterp& interp, const char* script) {
  double t0 = cpuSeconds();
  if (interp.eval(script) != 0) std::printf("failed: %s: %s\n", script, interp.resultChars());
  return cpuSeconds() - t0;
}

const int kRounds = 7;

}  // namespace

int main() {
  TclInterp interp;
  TclHandler handler(&interp);
  Root root;
  handler.setRoot(&root);
  static const char* const table[] = {"get/0", nullptr};
  TclObject::registerMethodTable(&handler, "Member", table, memberProc, nullptr);
  interp.eval(
      "proc nothing {} {}\n"
      "proc empty n {for {set i 0} {$i < $n} {incr i} {}}\n"
      "proc viaProc n {for {set i 0} {$i < $n} {incr i} {nothing}}\n"
      "proc viaPath n {for {set i 0} {$i < $n} {incr i} {.model_set.m1.get}}\n"
      "proc direct n {for {set i 0} {$i < $n} {incr i} {Member:get .model_set.m1}}\n"
      "proc viaWith n {with .model_set.m1 {for {set i 0} {$i < $n} {incr i} {get}}}\n");
  struct Run {
    const char* label;
    const char* proc;
  } runs[] = {{"empty loop", "empty"},
              {"Tcl procedure  nothing", "viaProc"},
              {"object path    .model_set.m1.get", "viaPath"},
              {"direct         Member:get .model_set.m1", "direct"},
              {"bare in with   get", "viaWith"}};
  const int kRuns = int(sizeof runs / sizeof runs[0]);
  char script[64];
  for (const Run& r : runs) {
    std::snprintf(script, sizeof script, "%s 1000", r.proc);
    seconds(interp, script);  // compiles the procedure
  }
  // Microseconds per call beyond the loop, per run and round.
  std::vector<std::vector<double>> perCall(kRuns);
  for (int round = 0; round < kRounds; ++round) {
    std::snprintf(script, sizeof script, "empty %ld", kCalls);
    double loop = seconds(interp, script);
    for (int k = 1; k < kRuns; ++k) {
      std::snprintf(script, sizeof script, "%s %ld", runs[k].proc, kCalls);
      perCall[k].push_back((seconds(interp, script) - loop) * 1e6 / double(kCalls));
    }
  }
  std::vector<double> best(kRuns), median(kRuns);
  for (int k = 1; k < kRuns; ++k) {
    std::sort(perCall[k].begin(), perCall[k].end());
    best[k] = perCall[k].front();
    median[k] = perCall[k][perCall[k].size() / 2];
  }
  std::printf("%ld calls per round, %d interleaved rounds; us per call beyond the loop\n", kCalls, kRounds);
  std::printf("%-42s %9s %9s %14s %14s\n", "", "best", "median", "x proc best", "x proc median");
  for (int k = 1; k < kRuns; ++k)
    std::printf("%-42s %9.3f %9.3f %14.2f %14.2f\n", runs[k].label, best[k], median[k], best[k] / best[1],
                median[k] / median[1]);
  return 0;
}
