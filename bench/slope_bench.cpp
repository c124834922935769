// Prints how the cost of script operations grows with their work: each
// operation runs at two sizes, each size in a fresh process (this program
// started again with "--one <operation> <size> <dir>"), timed inside around the
// operation alone, with the same shell objects ztcl uses. The slope is that of
// log time against log size between the two (best of three runs of each
// size); 1 is linear growth. The slope of the process's CPU time is printed
// beside it: on a busy machine the wall clock also counts the waits for a core.
//
//   slope_bench [operation ...]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/KtMessageStack.h"
#include "bench/BenchProcess.h"
#include "bench/BenchShell.h"
#include "defs/KhProbDef.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModel.h"

namespace {

// An operation: a set-up script and the timed script, both with %N for the
// size and %D for the scratch directory, and the two sizes.
struct Operation {
  const char* name;
  const char* setup;
  const char* timed;
  int small;
  int large;
};

const Operation kOperations[] = {
    {"create_unnamed", "", "for {set i 0} {$i < %N} {incr i} {.model_set.create}", 2000, 8000},
    {"create_named", "", "for {set i 0} {$i < %N} {incr i} {.model_set.create m$i}", 16000, 64000},
    {"destroy_newest", "for {set i 0} {$i < %N} {incr i} {.model_set.create m$i}",
     "for {set i [expr {%N - 1}]} {$i >= 0} {incr i -1} {.model_set.destroy m$i}", 16000, 64000},
    {"calls_on_member", "for {set i 0} {$i < %N} {incr i} {.probdef_set.create p$i}",
     "set last .probdef_set.p[expr {%N - 1}]; for {set i 0} {$i < %N} {incr i} {$last.last_sys_var_id}", 16000,
     64000},
    {"add_sysvar", "set p [.probdef_set.create p]", "for {set i 0} {$i < %N} {incr i} {$p.add_sysvar v$i}", 16000,
     64000},
    {"add_real_marker", "set p [.probdef_set.create p]; $p.read %D/root.pd",
     "for {set i 0} {$i < %N} {incr i} {$p.add_real_marker b0 1}", 16000, 64000},
    {"add_body_map", "set p [.probdef_set.create p]; $p.read %D/root.pd",
     "for {set i 1} {$i < %N} {incr i} {$p.add_body_map b$i b[expr {$i - 1}] [expr {$i + 1}]}", 16000, 64000},
    {"probdef_save",
     "set p [.probdef_set.create p]; $p.read %D/root.pd\n"
     "for {set i 1} {$i < %N} {incr i} {$p.add_body_map b$i b[expr {$i - 1}] [expr {$i + 1}];"
     " $p.set_transform_map b$i 1 1}",
     "$p.save %D/p.pd", 16000, 64000},
    {"model_v1_read", "set m [.model_set.create m]", "$m.read %D/materials%N.mdl", 16000, 64000},
    {"deep_path_call",
     "set m [.model_set.create m]; $m.read %D/chain%N.mdl\n"
     "set path $m.body1[string repeat .body1 [expr {%N - 1}]]",
     "for {set i 0} {$i < 20} {incr i} {$path.name}", 16000, 64000},
    // The same calls once the path was called before: the body found is
    // remembered, and what is left is Tcl's and the dispatcher's work on the name.
    {"deep_path_again",
     "set m [.model_set.create m]; $m.read %D/chain%N.mdl\n"
     "set path $m.body1[string repeat .body1 [expr {%N - 1}]]; $path.name; $path.name",
     "for {set i 0} {$i < 20} {incr i} {$path.name}", 16000, 64000},
};

const int kRounds = 3;

std::string substitute(std::string text, int n, const std::string& dir) {
  for (size_t at; (at = text.find("%N")) != std::string::npos;) text.replace(at, 2, std::to_string(n));
  for (size_t at; (at = text.find("%D")) != std::string::npos;) text.replace(at, 2, dir);
  return text;
}

// A definition of one system variable and one body, "b0" (the script
// methods add bodies only below another).
bool writeRootDefinition(const std::string& path) {
  KhProbDef p;
  KtDArray<KhPDDSysVar> vars;
  vars.append(KhPDDSysVar(1, "v"));
  p.addSysVars(vars);
  p.addBodyMap("b0", kKhReferenceSystemZero, 1);
  return p.save(path.c_str());
}

// A version-1 model of n materials.
bool writeMaterialModel(const std::string& path, int n) {
  KaModel model;
  for (int i = 1; i <= n; ++i) {
    auto* m = new KaMaterial;
    m->id = i;
    m->name = ("mat" + std::to_string(i)).c_str();
    m->addDiffuseAttr();
    model.materials.append(m);
  }
  std::ofstream out(path);
  model.writeV1(out);
  out.close();
  return bool(out);
}

// A text model of n bodies, each the only child of the one before.
bool writeChainModel(const std::string& path, int n) {
  std::ofstream out(path);
  out << "Kem Graphic Model File\nv2.00\n";
  for (int i = 1; i <= n; ++i)
    out << "BODY {\n  NAME: b" << i << "\n  ID: " << i
        << "\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: "
        << (i == 1 ? "GLOBAL" : "b") << (i == 1 ? "" : std::to_string(i - 1)) << "\n}\n";
  out.close();
  return bool(out);
}

// Child mode: runs one operation at one size and prints its seconds, wall and CPU.
int runOne(const Operation& op, int n, const std::string& dir) {
  unsetenv("DISPLAY");
  char program[] = "slope_bench";
  BenchShell shell(program);
  TclInterp* interp = shell.interp();
  std::string setup = substitute(op.setup, n, dir);
  std::string timed = substitute(op.timed, n, dir);
  // Procedures, so that both scripts run compiled, as a script's loops do.
  bool ok = interp->eval(("proc setup {} {global p m path; " + setup + "}").c_str()) == 0 &&
            interp->eval(("proc timed {} {global p m path; " + timed + "}").c_str()) == 0 &&
            interp->eval("setup") == 0;
  auto t0 = std::chrono::steady_clock::now();
  double c0 = benchCpuSeconds();
  ok = ok && interp->eval("timed") == 0;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double cpu = benchCpuSeconds() - c0;
  if (!ok) {
    std::printf("failed: %s\n", interp->resultChars());
    KtFlushMessages();
  } else {
    std::printf("%.6f %.6f\n", seconds, cpu);
  }
  std::fflush(stdout);
  // The objects go with the process.
  _exit(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--one") == 0) {
    for (const Operation& op : kOperations)
      if (std::strcmp(op.name, argv[2]) == 0) return runOne(op, std::atoi(argv[3]), argv[4]);
    return 2;
  }
  char tmpl[] = "/tmp/slope_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  const std::string dir = tmpl;
  const std::string self = benchSelfPath();
  bool ok = writeRootDefinition(dir + "/root.pd");
  std::printf("%-16s %8s %8s %11s %11s %6s %11s %11s %6s\n", "operation", "small", "large", "small ms", "large ms",
              "slope", "small cpu", "large cpu", "slope");
  for (const Operation& op : kOperations) {
    bool wanted = argc == 1;
    for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], op.name) == 0;
    if (!wanted) continue;
    for (int n : {op.small, op.large}) {
      if (std::strcmp(op.name, "model_v1_read") == 0 &&
          !writeMaterialModel(dir + "/materials" + std::to_string(n) + ".mdl", n))
        ok = false;
      if (std::strncmp(op.name, "deep_path_", 10) == 0 &&
          !writeChainModel(dir + "/chain" + std::to_string(n) + ".mdl", n))
        ok = false;
    }
    // The best of a few runs of each size, sizes interleaved.
    double a = -1, b = -1, ca = -1, cb = -1;
    for (int round = 0; round < kRounds; ++round) {
      double cpuA = 0, cpuB = 0;
      auto command = [&](int n) { return std::vector<std::string>{self, "--one", op.name, std::to_string(n), dir}; };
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
    std::printf("%-16s %8d %8d %11.1f %11.1f %6.2f %11.1f %11.1f %6.2f\n", op.name, op.small, op.large, a * 1e3,
                b * 1e3, std::log(b / a) / sizes, ca * 1e3, cb * 1e3, std::log(cb / ca) / sizes);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
