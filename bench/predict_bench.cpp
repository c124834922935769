// Runs 3DData calc_predicted through the shell's objects over the 1,000 frames
// of a motion, on a skeleton of 40 bodies, 60 system variables and 80 markers
// (a root with six degrees of freedom and three chains of 13 bodies, two
// markers per body), and prints the milliseconds per call and the peak
// resident size before and after the calls. The data files live in a
// temporary directory, removed at the end.
// Usage: predict_bench [frames]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/KtMessageStack.h"
#include "bench/BenchShell.h"
#include "bench/BenchSkeleton.h"
#include "motion/KaMotion.h"

namespace {

long peakKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

KaMotion buildMotion(int frames, int sysVars) {
  KaMotion motion;
  KaFrame f(0, sysVars);
  for (int id = 1; id <= frames; ++id) {
    f.setId(id);
    for (int k = 0; k < sysVars; ++k)
      f.values()[k] = float(benchSkeletonValue(id, k));
    motion.appendFrame(f);
  }
  return motion;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: predict_bench [frames > 0]\n");
    return 1;
  }
  char tmpl[] = "/tmp/predict_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  const std::string dir = tmpl;
  KhProbDef p;
  KhBodyDef b;
  buildSkeleton(p, b);
  KaMotion motion = buildMotion(frames, p.lastSysVarId());
  bool ok = p.save((dir + "/skeleton.pd").c_str()) && b.save((dir + "/skeleton.bd").c_str(), &p) &&
            motion.save((dir + "/take.mot").c_str());

  unsetenv("DISPLAY");
  char program[] = "predict_bench";
  auto shell = std::make_unique<BenchShell>(program);
  TclInterp* interp = shell->interp();
  std::string load = "set p [.probdef_set.create p]; $p.read " + dir + "/skeleton.pd\n" +
                     "set b [.bodydef_set.create b]; $b.read " + dir + "/skeleton.bd $p\n" +
                     "set m [.motion_set.create m]; $m.read " + dir + "/take.mot\n" +
                     "set d [.3ddata_set.create d]\n" +
                     "proc predictAll {} {foreach f [$::m.frame_ids] {$::d.calc_predicted $::p $::b $::m $f}}";
  ok = ok && interp->eval(load.c_str()) == 0;
  long before = peakKilobytes();
  auto start = std::chrono::steady_clock::now();
  ok = ok && interp->eval("predictAll") == 0;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ok = ok && interp->eval("$d.num_points") == 0 && std::string(interp->resultChars()) == "80";
  if (ok) {
    std::printf("skeleton: %d bodies, %d system variables, %d markers; %d frames\n", p.bodies().count(),
                p.lastSysVarId(), p.lastMarkerId(), frames);
    std::printf("calc_predicted:     %8.3f ms per call\n", 1000.0 * seconds / frames);
    std::printf("peak resident size: %8ld kB before the calls, %ld kB after\n", before, peakKilobytes());
  } else {
    std::printf("failed: %s\n", interp->resultChars());
    KtFlushMessages();
  }
  shell.reset();
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
