// Prints the calls per second of one method reached three ways, 10^5 calls
// each inside a Tcl loop: by object path (.model_set.m1.get, through the
// program's unknown), by its class command (Member:get with the path)
// directly, and by bare name inside `with`. An empty loop gives the cost of the loop itself.
#include <chrono>
#include <cstdio>

#include "shell/TclHandler.h"

namespace {

const long kCalls = 100000;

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

double seconds(TclInterp& interp, const char* script) {
  auto t0 = std::chrono::steady_clock::now();
  if (interp.eval(script) != 0) std::printf("failed: %s: %s\n", script, interp.resultChars());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  TclInterp interp;
  TclHandler handler(&interp);
  Root root;
  handler.setRoot(&root);
  static const char* const table[] = {"get/0", nullptr};
  TclObject::registerMethodTable(&handler, "Member", table, memberProc, nullptr);
  interp.eval(
      "proc empty n {for {set i 0} {$i < $n} {incr i} {}}\n"
      "proc viaPath n {for {set i 0} {$i < $n} {incr i} {.model_set.m1.get}}\n"
      "proc direct n {for {set i 0} {$i < $n} {incr i} {Member:get .model_set.m1}}\n"
      "proc viaWith n {with .model_set.m1 {for {set i 0} {$i < $n} {incr i} {get}}}\n");
  struct Run {
    const char* label;
    const char* proc;
  } runs[] = {{"empty loop", "empty"},
              {"object path  .model_set.m1.get", "viaPath"},
              {"direct       Member:get .model_set.m1", "direct"},
              {"bare in with get", "viaWith"}};
  char script[64];
  double loop = 0;
  for (const Run& r : runs) {
    std::snprintf(script, sizeof script, "%s 1000", r.proc);
    seconds(interp, script);  // compiles the procedure
    std::snprintf(script, sizeof script, "%s %ld", r.proc, kCalls);
    double s = seconds(interp, script);
    if (loop == 0) {
      loop = s;
      std::printf("%-40s %10ld iterations %8.4f s\n", r.label, kCalls, s);
      continue;
    }
    std::printf("%-40s %10ld calls %8.4f s %12.0f calls/s %8.3f us/call beyond the loop\n", r.label, kCalls, s,
                double(kCalls) / s, (s - loop) * 1e6 / double(kCalls));
  }
  return 0;
}
