// Writes and reads a motion of 100,000 frames x 96 system variables in the
// text, binary and gzip-compressed forms, and prints for each the MB/s and
// frames/s of the write and of the read, the read's speed against `cat` of the
// same file (against `gzip -dc` to /dev/null for the compressed forms, and
// against numpy.fromfile in a fresh python and a bare read(2) of the bytes
// for the binary form), best and
// median of interleaved rounds, and the peak
// resident memory of the reading process beside the budget of 1.5 x the bytes
// of the values plus 20 MB. Every read runs in a fresh process (this program
// started again with "--read <file>"), so that its peak memory is the read's
// own (its VmHWM: a forked child's own accounting would count the memory of
// the parent it was forked from). The files live in a temporary directory, removed at the end.
//
//   motion_bench [--frames N] [--forms text,binary,text.gz,binary.gz]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/KtFileUtil.h"
#include "base/KtHugeArea.h"
#include "base/KtMessageStack.h"
#include "base/KtTimecode.h"
#include "bench/BenchProcess.h"
#include "motion/KaMotion.h"

namespace {

const int kSysVars = 96;
const double kMB = 1024.0 * 1024.0;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Values like those of a capture: a root translation in inches, then joint
// angles in radians, each a smooth curve with a little noise, so that the
// floats use all their digits; a master timecode at 30 frames per second for
// a 120 frames per second take, and a tag on every 100th frame.
KaMotion buildMotion(int frames) {
  KaMotion m;
  KaFrame f(0, kSysVars);
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24) - 0.5;
  };
  for (int id = 1; id <= frames; ++id) {
    f.setId(id);
    double t = id / 120.0;
    for (int k = 0; k < kSysVars; ++k) {
      double v = k < 3 ? 40.0 * std::sin(0.3 * t + k) + (k == 1 ? 36.0 : 0.0) + 0.01 * noise()
                       : 1.2 * std::sin(t * (0.5 + 0.07 * k) + k) + 0.002 * noise();
      f.values()[k] = float(v);
    }
    int tc = (id - 1) / 4;
    f.setTimecode("master", KtTimecodePackFields((tc / 108000) % 24, (tc / 1800) % 60, (tc / 30) % 60, tc % 30, 30),
                  0);
    f.removeUserTag("take");
    if (id % 100 == 0) f.setUserTag("take", "walk_12");
    m.appendFrame(f);
  }
  return m;
}

// Runs the argument vector with its output to /dev/null and no shell.
// Returns the seconds it took, or -1; `output` receives what it printed.
double runChild(const std::vector<std::string>& args, std::string* output = nullptr) {
  double t0 = now();
  if (!benchRunChild(args, output)) return -1;
  return now() - t0;
}

// The peak resident memory of this process in KiB, from /proc/self/status; 0 when unknown.
long peakRssKb() {
  FILE* f = fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  fclose(f);
  return kb;
}

// Child mode: loads the file and prints the seconds, frames, system variables
// and peak memory.
int readOnly(const char* path) {
  KaMotion m;
  double t0 = now(), c0 = benchCpuSeconds();
  bool ok = m.load(path);
  double t = now() - t0, c = benchCpuSeconds() - c0;
  if (!ok) {
    KtFlushMessages();
    return 1;
  }
  printf("%.6f %d %d %ld %.6f\n", t, m.frameCount(), m.numSysVars(), peakRssKb(), c);
  return 0;
}

// Child mode: reads the whole file with read(2) into a buffer mapped as the
// motion's value blocks are (huge pages, faulted in at once), and prints the
// seconds: the least any reader of the bytes pays in a fresh process.
int readRaw(const char* path) {
  double t0 = now();
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 1;
  off_t size = lseek(fd, 0, SEEK_END);
  if (size <= 0 || lseek(fd, 0, SEEK_SET) != 0) return 1;
  auto* buffer = static_cast<char*>(KtMapHugeArea(size_t(size), true));
  if (!buffer) return 1;
  off_t got = 0;
  for (ssize_t n; got < size && (n = read(fd, buffer + got, size_t(size - got))) > 0;) got += n;
  double t = now() - t0;
  close(fd);
  KtUnmapHugeArea(buffer, size_t(size));
  if (got != size) return 1;
  printf("%.6f\n", t);
  return 0;
}

struct Form {
  const char* name;
  const char* file;
  int format;
  bool compressed;
};

double mbs(double bytes, double seconds) { return bytes / kMB / seconds; }

const int kRounds = 5;

struct Figures {
  double best = 0;
  double median = 0;
};

// Best and median of the times; zeros when there is none.
Figures figures(std::vector<double> times) {
  Figures f;
  if (times.empty()) return f;
  std::sort(times.begin(), times.end());
  f.best = times.front();
  f.median = times[times.size() / 2];
  return f;
}

// Saves, then reads back in a fresh process; prints one block. False on a failure.
bool run(const KaMotion& source, const Form& form, const std::string& dir, const std::string& self) {
  int frames = source.frameCount();
  KaMotion m(source);
  m.setFormat(form.format);
  std::string path = dir + "/" + form.file;
  double t0 = now();
  if (!m.save(path.c_str())) return false;
  double write = now() - t0;
  double bytes = double(KtFileSize(path.c_str()));

  // The same warm page cache for every reader: each runs once first, then in
  // interleaved rounds, every reader a fresh process.
  std::vector<std::string> cat = {"cat", path};
  std::vector<std::string> gzip = {"gzip", "-dc", path};
  std::vector<std::string> numpy = {"/usr/bin/python3", "-c",
                                    "import sys, time, numpy\n"
                                    "t, c = time.perf_counter(), time.process_time()\n"
                                    "a = numpy.fromfile(sys.argv[1], dtype=numpy.uint8)\n"
                                    "print(time.perf_counter() - t, time.process_time() - c, a.size)\n",
                                    path};
  bool withNumpy = form.format == kKaMotionFormatBinary && !form.compressed;
  runChild(cat);
  if (form.compressed) runChild(gzip);
  std::string out;
  runChild({self, "--read", path});
  std::vector<double> reads, cats, gzips, numpys, readCpus, numpyCpus, raws;
  long rssKb = 0;
  for (int round = 0; round < kRounds; ++round) {
    cats.push_back(runChild(cat));
    if (form.compressed) gzips.push_back(runChild(gzip));
    out.clear();
    if (runChild({self, "--read", path}, &out) < 0) return false;
    double read = 0, readCpu = 0;
    int readFrames = 0, readVars = 0;
    if (sscanf(out.c_str(), "%lf %d %d %ld %lf", &read, &readFrames, &readVars, &rssKb, &readCpu) != 5 ||
        readFrames != frames ||
        readVars != kSysVars) {
      printf("check failed: %s\n", out.c_str());
      return false;
    }
    reads.push_back(read);
    readCpus.push_back(readCpu);
    if (withNumpy) {
      out.clear();
      double raw = 0;
      if (runChild({self, "--read-raw", path}, &out) >= 0 && sscanf(out.c_str(), "%lf", &raw) == 1)
        raws.push_back(raw);
      out.clear();
      double t = 0, c = 0;
      if (runChild(numpy, &out) >= 0 && sscanf(out.c_str(), "%lf %lf", &t, &c) == 2) {
        numpys.push_back(t);
        numpyCpus.push_back(c);
      }
    }
  }
  Figures read = figures(reads), catTime = figures(cats), gzipTime = figures(gzips), numpyTime = figures(numpys);
  Figures readCpu = figures(readCpus), numpyCpu = figures(numpyCpus), raw = figures(raws);

  double values = 4.0 * frames * kSysVars;
  printf("%s form: %.1f MB, %d frames x %d system variables; best / median of %d rounds\n", form.name, bytes / kMB,
         frames, kSysVars, kRounds);
  printf("  write  %8.1f MB/s  %10.0f frames/s  (%.3f s)\n", mbs(bytes, write), frames / write, write);
  printf("  read   %8.1f MB/s  %10.0f frames/s  (%.3f / %.3f s, fresh process)\n", mbs(bytes, read.best),
         frames / read.best, read.best, read.median);
  printf("  cat    %8.1f MB/s  (%.3f / %.3f s)  cat/read %.2f / %.2f\n", mbs(bytes, catTime.best), catTime.best,
         catTime.median, catTime.best / read.best, catTime.median / read.median);
  if (form.compressed)
    printf("  gzip -dc to /dev/null %6.1f MB/s  (%.3f / %.3f s)  gzip -dc/read %.2f / %.2f\n",
           mbs(bytes, gzipTime.best), gzipTime.best, gzipTime.median, gzipTime.best / read.best,
           gzipTime.median / read.median);
  if (withNumpy && numpyTime.best > 0) {
    printf("  numpy.fromfile %6.1f MB/s  (%.3f / %.3f s, fresh python)  numpy/read %.2f / %.2f\n",
           mbs(bytes, numpyTime.best), numpyTime.best, numpyTime.median, numpyTime.best / read.best,
           numpyTime.median / read.median);
    printf("  CPU time of the read %.3f / %.3f s, of numpy.fromfile %.3f / %.3f s; numpy/read %.2f / %.2f\n",
           readCpu.best, readCpu.median, numpyCpu.best, numpyCpu.median, numpyCpu.best / readCpu.best,
           numpyCpu.median / readCpu.median);
    printf("  read(2) of the bytes alone into huge pages (%.3f / %.3f s)  raw/read %.2f / %.2f\n", raw.best,
           raw.median, raw.best / read.best, raw.median / read.median);
  }
  printf("  peak RSS of the read %.1f MB  (budget %.1f MB)\n", rssKb / 1024.0, (1.5 * values + 20 * kMB) / kMB);
  fflush(stdout);
  return true;
}

void removeTree(const std::string& dir) { runChild({"rm", "-rf", dir}); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--read") == 0) return readOnly(argv[2]);
  if (argc == 3 && strcmp(argv[1], "--read-raw") == 0) return readRaw(argv[2]);
  int frames = 100000;
  std::string forms = "text,binary,text.gz,binary.gz";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--frames") == 0) frames = atoi(argv[i + 1]);
    if (strcmp(argv[i], "--forms") == 0) forms = argv[i + 1];
  }
  const Form all[] = {{"text", "take.mot", kKaMotionFormatText, false},
                      {"binary", "take.bin", kKaMotionFormatBinary, false},
                      {"text.gz", "take.mot.gz", kKaMotionFormatText, true},
                      {"binary.gz", "take.bin.gz", kKaMotionFormatBinary, true}};
  char tmpl[] = "/tmp/motion_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  std::string dir = tmpl;
  std::string self = benchSelfPath();
  KaMotion m = buildMotion(frames);
  bool ok = true;
  for (const Form& form : all)
    if (ok && ("," + forms + ",").find(std::string(",") + form.name + ",") != std::string::npos)
      ok = run(m, form, dir, self);
  if (!ok) KtFlushMessages();
  removeTree(dir);
  return ok ? 0 : 1;
}
