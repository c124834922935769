#pragma once
// What the benches that time each size in a fresh process share: their own
// path (to start themselves again in child mode), the process's CPU time and
// memory, one child run read back as its "seconds cpu" line, and a median
// over runs.

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The median of one figure over the runs that `kept` accepts; 0 when none.
template <class Run, class Kept>
double benchMedian(const std::vector<Run>& runs, double Run::*field, Kept kept) {
  std::vector<double> values;
  for (const Run& run : runs)
    if (kept(run)) values.push_back(run.*field);
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The running executable; "" when /proc cannot tell.
inline std::string benchSelfPath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  return path;
}

// CPU seconds of the whole process so far.
inline double benchCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Heap bytes in use (malloc's arena and its mapped blocks).
inline size_t benchHeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Heap bytes malloc holds from the system, in use or free.
inline size_t benchHeapHeld() {
  struct mallinfo2 info = mallinfo2();
  return info.arena + info.hblkhd;
}

// The process's resident bytes; 0 when /proc cannot tell.
inline size_t benchResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// Runs the command, whose first output line is "<seconds> <cpu seconds>", and
// answers the seconds with the CPU seconds in *cpu; -1 when it failed, after
// printing the label, n and what it said.
inline double benchTimeChild(const std::string& command, const char* label, int n, double* cpu) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char line[256] = "";
  if (!std::fgets(line, sizeof line, p)) line[0] = '\0';
  int status = pclose(p);
  double seconds = -1;
  if (status != 0 || std::sscanf(line, "%lf %lf", &seconds, cpu) != 2) {
    std::printf("%s at %d: %s", label, n, line);
    return -1;
  }
  return seconds;
}
