// Loads a problem definition with n real markers and 20 INCLUDE blocks (each an
// included file with one body, six system variables and ten markers), merged, for
// n = 1,000 and n = 10,000, and prints the best of several runs of load, save and
// validate side by side, so that the growth with n can be read. The files are
// written by the program itself in a temporary directory, removed at the end.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/KtMessageStack.h"
#include "defs/KhProbDef.h"

namespace {

const int kIncludes = 20;
const int kRuns = 5;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One body on the fixed frame, six variables mapped in turn, `markers` real markers.
KhProbDef makeDefinition(const char* body, int markers) {
  KhProbDef d;
  KtDArray<KhPDDSysVar> vars;
  for (int i = 1; i <= 6; ++i) vars.append(KhPDDSysVar(i, KtStr(body) + " dof " + std::to_string(i).c_str()));
  d.addSysVars(vars);
  KhPDDBodyMap* b = d.addBodyMap(body, kKhReferenceSystemZero, 1);
  for (int k = 0; k < 6; ++k) b->setTransformMap(k, k + 1);
  for (int i = 1; i <= markers; ++i) d.appendRealMarker(KhPDDRealMarker(i, 1, body));
  return d;
}

bool writeFiles(const std::string& dir, int n) {
  for (int i = 0; i < kIncludes; ++i) {
    std::string name = dir + "/part" + std::to_string(i) + ".pd";
    if (!makeDefinition("Part", 10).save(name.c_str())) return false;
  }
  KhProbDef main = makeDefinition("Root", n);
  for (int i = 0; i < kIncludes; ++i) {
    std::string name = dir + "/part" + std::to_string(i) + ".pd";
    main.addInclude(name.c_str(), ("_" + std::to_string(i)).c_str(), 100 * (i + 1), -1);
  }
  return main.save((dir + "/main.pd").c_str());
}

struct Times {
  double load = 1e30, save = 1e30, validate = 1e30;
  int markers = 0;
};

bool measure(const std::string& dir, Times& t) {
  std::string mainName = dir + "/main.pd";
  std::string copyName = dir + "/saved.pd";
  for (int run = 0; run < kRuns; ++run) {
    KhProbDef d;
    double t0 = now();
    if (!d.load(mainName.c_str(), true)) return false;
    double t1 = now();
    if (!d.save(copyName.c_str())) return false;
    double t2 = now();
    d.validate();
    double t3 = now();
    if (KtGlobalMessages().hasError()) return false;
    t.load = std::min(t.load, t1 - t0);
    t.save = std::min(t.save, t2 - t1);
    t.validate = std::min(t.validate, t3 - t2);
    t.markers = d.markerCount();
  }
  return true;
}

void removeDir(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

}  // namespace

int main() {
  const int sizes[] = {1000, 10000};
  Times times[2];
  for (int i = 0; i < 2; ++i) {
    char pattern[] = "/tmp/probdef_benchXXXXXX";
    if (!mkdtemp(pattern)) {
      perror("mkdtemp");
      return 1;
    }
    std::string dir = pattern;
    bool ok = writeFiles(dir, sizes[i]) && measure(dir, times[i]);
    removeDir(dir);
    if (!ok) {
      KtFlushMessages();
      return 1;
    }
  }
  printf("problem definition, %d includes merged, best of %d runs (ms)\n", kIncludes, kRuns);
  printf("%-28s %12s %12s %8s\n", "", "n = 1,000", "n = 10,000", "ratio");
  auto row = [&](const char* what, double a, double b) {
    printf("%-28s %12.3f %12.3f %8.2f\n", what, a * 1e3, b * 1e3, b / a);
  };
  row("load with includes", times[0].load, times[1].load);
  row("save", times[0].save, times[1].save);
  row("validate", times[0].validate, times[1].validate);
  printf("%-28s %12d %12d\n", "markers after the merge", times[0].markers, times[1].markers);
  return 0;
}
