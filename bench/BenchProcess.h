#pragma once
// What the benches that time each size in a fresh process share: their own
// path (to start themselves again in child mode), a child run from an
// argument vector with its output read back, the process's CPU time and
// memory, one child run read back as its "seconds cpu" line, and a median
// over runs.

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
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

// Runs the program args[0] (looked up on PATH) with the arguments, no shell
// between, its standard output into *output or thrown away, its standard
// error thrown away when `quiet`. Answers true when it ran and exited 0.
inline bool benchRunChild(const std::vector<std::string>& args, std::string* output = nullptr, bool quiet = false) {
  int fds[2] = {-1, -1};
  if (args.empty() || (output && pipe(fds) != 0)) return false;
  pid_t pid = fork();
  if (pid == 0) {
    int out = output ? fds[1] : open("/dev/null", O_WRONLY);
    if (out < 0 || dup2(out, 1) < 0) _exit(127);
    if (quiet) {
      int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 2) < 0) _exit(127);
    }
    if (output) close(fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (output) {
    close(fds[1]);
    char buf[4096];
    for (ssize_t n; pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) output->append(buf, size_t(n));
    close(fds[0]);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first line of a child's output, its line end included; "" when none.
inline std::string benchFirstLine(const std::string& output) {
  size_t end = output.find('\n');
  return end == std::string::npos ? output : output.substr(0, end + 1);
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

// Runs the child, whose first output line is "<seconds> <cpu seconds>", and
// answers the seconds with the CPU seconds in *cpu; -1 when it failed, after
// printing the label, n and what it said.
inline double benchTimeChild(const std::vector<std::string>& args, const char* label, int n, double* cpu) {
  std::string output;
  bool ran = benchRunChild(args, &output);
  const std::string line = benchFirstLine(output);
  double seconds = -1;
  if (!ran || std::sscanf(line.c_str(), "%lf %lf", &seconds, cpu) != 2) {
    std::printf("%s at %d: %s", label, n, line.c_str());
    return -1;
  }
  return seconds;
}
