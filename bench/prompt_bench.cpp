// Times commands typed over many lines at the ztcl prompt, fed to a fresh
// ztcl on standard input, in three shapes: a braced word (`set y {`), a
// quoted word that opens with a dollar sign before a non-ASCII letter
// (`set y "$é`), and 5,000 nested brackets (`set y "[string length
// [list [list ...`); each opener is followed by 500, 2,000, 8,000, 16,000 and
// 17,000 lines of 1 KB and the line that closes it. The brackets close in a
// quoted word with a character after it, so that Tcl rejects the command
// before it evaluates any of it ("extra characters after close-quote"): Tcl
// itself takes seconds to evaluate 5,000 levels, and the figures are to show
// the collection. 17,000 lines pass the 16 MB limit, so that command is
// refused: its lines after the limit are scanned through its end, and not
// stored. Every line of data is a comment when read alone, so a refused
// command that ends too early shows as more results than one.
// Prints for each shape and size the best wall and CPU seconds of a few runs
// (interleaved), the same less a ztcl given empty input (start-up and
// teardown), the slope of log net time against log lines from the 500-line
// row (1 is linear growth), how many results ztcl printed and the first one.
// A run past the time limit is stopped and shown as such.
//
//   prompt_bench [--ztcl path] [--limit seconds] [--rounds n] [--shape name]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Run {
  double seconds = -1;  // -1: stopped at the limit or failed
  double cpu = -1;
  std::string answer;  // ztcl's first result, cut
  int results = 0;     // result lines printed
};

// Runs ztcl with the file as standard input; standard error (the prompts) is dropped.
Run runZtcl(const std::string& ztcl, const std::string& input, const std::string& output, double limit) {
  Run run;
  double start = now();
  pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || null < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(null, 2);
    execl(ztcl.c_str(), ztcl.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  bool stopped = false;
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return run;
    if (!stopped && now() - start > limit) {
      kill(pid, SIGKILL);
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  double seconds = now() - start;
  if (stopped || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.seconds = seconds;
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  std::ifstream in(output);
  std::getline(in, run.answer);
  if (run.answer.size() > 40) run.answer = run.answer.substr(0, 40) + "...";
  run.results = in ? 1 : 0;
  for (std::string line; std::getline(in, line);) ++run.results;
  return run;
}

// A command that a first line opens, lines of data keep open and a last
// line closes.
struct Shape {
  const char* name;
  std::string first;
  std::string last;
};

std::vector<Shape> shapes() {
  const int kDepth = 5000;
  std::string deep = "set y \"[string length ";
  for (int i = 0; i < kDepth; ++i) deep += "[list ";
  return {
      {"braces", "set y {", "}; string length $y"},
      {"quote$\xc3\xa9", "set y \"$\xc3\xa9", "\"; string length $y"},
      {"brackets", deep, std::string(kDepth + 1, ']') + "\"x"},
  };
}

// The command of `lines` lines of 1 KB; each is a comment when read alone.
void writeInput(const std::string& path, const Shape& shape, int lines) {
  std::ofstream out(path, std::ios::binary);
  const std::string line = "# " + std::string(1021, 'x') + "\n";
  out << shape.first << "\n";
  for (int i = 0; i < lines; ++i) out << line;
  out << shape.last << "\n";
}

double slope(double t1, double t2, int n1, int n2) {
  if (t1 <= 0 || t2 <= 0) return NAN;
  return std::log(t2 / t1) / std::log(double(n2) / double(n1));
}

}  // namespace

int main(int argc, char** argv) {
  std::string ztcl = ZTCL_PROGRAM;
  double limit = 60;
  int rounds = 3;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--ztcl") == 0) ztcl = argv[i + 1];
    if (std::strcmp(argv[i], "--limit") == 0) limit = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--shape") == 0) only = argv[i + 1];
  }
  char tmpl[] = "/tmp/prompt_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  const std::string dir = tmpl;
  const std::vector<int> sizes = {500, 2000, 8000, 16000, 17000};
  std::vector<Shape> all = shapes();
  struct Row {
    const Shape* shape;
    int lines;
    std::string input;
    double bytes;
    Run best;
  };
  std::vector<Row> rows;
  for (const Shape& shape : all) {
    if (!only.empty() && only != shape.name) continue;
    for (int n : sizes) {
      Row row{&shape, n, dir + "/in" + std::to_string(rows.size()), 0, Run()};
      writeInput(row.input, shape, n);
      row.bytes = double(std::filesystem::file_size(row.input));
      rows.push_back(row);
    }
  }
  {
    std::ofstream(dir + "/empty");
  }

  std::printf("ztcl: %s\n", ztcl.c_str());
  // The best of the rounds; a row stopped at the limit is not run again.
  Run bare;
  for (int round = 0; round < rounds; ++round) {
    Run r = runZtcl(ztcl, dir + "/empty", dir + "/out", limit);
    if (r.seconds >= 0 && (bare.seconds < 0 || r.seconds < bare.seconds)) bare = r;
    for (Row& row : rows) {
      if (round > 0 && row.best.seconds < 0) continue;
      r = runZtcl(ztcl, row.input, dir + "/out", limit);
      if (r.seconds >= 0 && (row.best.seconds < 0 || r.seconds < row.best.seconds)) row.best = r;
    }
  }
  std::printf("empty input: %.3f s wall, %.3f s cpu\n", bare.seconds, bare.cpu);
  std::printf("%-10s %7s %7s %9s %9s %9s %9s %7s %7s %7s  %s\n", "shape", "lines", "MB", "wall s", "cpu s",
              "net wall", "net cpu", "slope", "cpu", "results", "first result");
  double firstWall = -1, firstCpu = -1;
  for (const Row& row : rows) {
    const Run& r = row.best;
    const int n = row.lines;
    const double mb = row.bytes / (1024.0 * 1024.0);
    if (n == sizes[0]) firstWall = firstCpu = -1;
    if (r.seconds < 0) {
      std::printf("%-10s %7d %7.2f  stopped at %.0f s or failed\n", row.shape->name, n, mb, limit);
      continue;
    }
    const double wall = std::max(r.seconds - bare.seconds, 1e-4);
    const double cpu = std::max(r.cpu - bare.cpu, 1e-4);
    std::printf("%-10s %7d %7.2f %9.3f %9.3f %9.3f %9.3f", row.shape->name, n, mb, r.seconds, r.cpu, wall, cpu);
    if (n != sizes[0] && firstWall > 0)
      std::printf(" %7.2f %7.2f", slope(firstWall, wall, sizes[0], n), slope(firstCpu, cpu, sizes[0], n));
    else
      std::printf(" %7s %7s", "", "");
    std::printf(" %7d  %s\n", r.results, r.answer.c_str());
    if (n == sizes[0]) {
      firstWall = wall;
      firstCpu = cpu;
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
