#pragma once
// Script loops timed in whole programs, for the benches that put ztcl beside
// tclsh: a script written to a temporary file, the user CPU a program takes
// on it, and a table of loops, each run alone in a fresh program, rounds
// interleaved across the programs, the start-up (an empty script) taken off.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchProcess.h"

// The command line of a bench beside tclsh: --ztcl, --before (a second ztcl,
// for a before-and-after), --tclsh, --rounds and --parts (the digits of the
// parts to run).
struct BenchBesideTclsh {
  std::string ztcl;
  std::string before;
  std::string tclsh = "tclsh8.6";
  int rounds = 5;
  std::string parts;

  BenchBesideTclsh(int argc, char** argv, const char* program, const char* allParts) : ztcl(program), parts(allParts) {
    for (int i = 1; i + 1 < argc; i += 2) {
      std::string option = argv[i];
      if (option == "--ztcl") ztcl = argv[i + 1];
      else if (option == "--before") before = argv[i + 1];
      else if (option == "--tclsh") tclsh = argv[i + 1];
      else if (option == "--rounds") rounds = std::max(1, atoi(argv[i + 1]));
      else if (option == "--parts") parts = argv[i + 1];
    }
  }
  bool runs(char part) const { return parts.find(part) != std::string::npos; }
  // The programs compared (name, path), tclsh first.
  std::vector<std::pair<std::string, std::string>> programs() const {
    std::vector<std::pair<std::string, std::string>> all = {{"tclsh", tclsh}};
    if (!before.empty()) all.push_back({"ztcl before", before});
    all.push_back({"ztcl", ztcl});
    return all;
  }
};

// A loop timed: its name in the table and its script.
struct BenchLoopForm {
  const char* name;
  const char* script;
};

// User CPU seconds of the children waited for so far.
inline double benchChildrenUserCpu() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6;
}

// The user CPU seconds a program takes on a script file; negative when it failed.
inline double benchUserCpuOf(const std::string& program, const std::string& path) {
  double before = benchChildrenUserCpu();
  if (!benchRunChild({program, path}, nullptr, true)) return -1;
  return benchChildrenUserCpu() - before;
}

// Writes the text to a new temporary ".tcl" file; its path, or "" on failure.
inline std::string benchWriteScript(const std::string& text, const char* stem) {
  std::string pattern = std::string("/tmp/") + stem + "_XXXXXX.tcl";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = mkstemps(path.data(), 4);
  if (fd < 0) return "";
  if (write(fd, text.data(), text.size()) != ssize_t(text.size())) perror("write");
  close(fd);
  return path.data();
}

// Runs every form in every program (name, path; tclsh first), interleaved,
// `rounds` times; each run is a fresh program on `setup`, the form and `end`,
// and the setup alone run the same way gives the start-up cost, which is
// subtracted. Prints the user CPU in milliseconds, best and median of the
// rounds, and the ratio of each program's best to tclsh's.
inline void benchLoopTable(const std::vector<std::pair<std::string, std::string>>& programs,
                           const std::vector<BenchLoopForm>& forms, const std::string& setup, const std::string& end,
                           int rounds, const char* stem) {
  std::vector<std::string> scripts = {benchWriteScript(setup + end, stem)};
  for (const BenchLoopForm& form : forms) scripts.push_back(benchWriteScript(setup + form.script + end, stem));
  // program -> script -> user CPU of the rounds
  std::vector<std::vector<std::vector<double>>> cpu(programs.size(), std::vector<std::vector<double>>(scripts.size()));
  for (int r = 0; r < rounds; ++r)
    for (size_t s = 0; s < scripts.size(); ++s)
      for (size_t k = 0; k < programs.size(); ++k) {
        size_t p = (k + size_t(r)) % programs.size();
        double seconds = benchUserCpuOf(programs[p].second, scripts[s]);
        if (seconds >= 0) cpu[p][s].push_back(seconds * 1000);
      }
  for (const std::string& path : scripts) unlink(path.c_str());
  auto best = [](const std::vector<double>& v) { return v.empty() ? -1.0 : *std::min_element(v.begin(), v.end()); };
  auto median = [](std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  printf("\nLoops: user CPU in ms less the start-up (an empty script), best / median of %d rounds (ratio of the best "
         "to tclsh's):\n",
         rounds);
  printf("  %-36s", "start-up (subtracted)");
  for (const auto& program : programs) printf(" %24s", program.first.c_str());
  printf("\n  %-36s", "");
  for (size_t p = 0; p < programs.size(); ++p) {
    char cell[64];
    snprintf(cell, sizeof cell, "%.1f / %.1f", best(cpu[p][0]), median(cpu[p][0]));
    printf(" %24s", cell);
  }
  printf("\n");
  for (size_t s = 1; s < scripts.size(); ++s) {
    printf("  %-36s", forms[s - 1].name);
    double tcl = best(cpu[0][s]) - best(cpu[0][0]);
    for (size_t p = 0; p < programs.size(); ++p) {
      if (cpu[p][s].empty() || cpu[p][0].empty()) {
        printf(" %24s", "failed");
        continue;
      }
      double start = best(cpu[p][0]);
      double b = best(cpu[p][s]) - start;
      char cell[64];
      snprintf(cell, sizeof cell, "%.0f / %.0f (%.2f)", b, median(cpu[p][s]) - start, tcl > 0 ? b / tcl : 0);
      printf(" %24s", cell);
    }
    printf("\n");
  }
}
