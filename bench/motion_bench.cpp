// Writes and reads a motion of 100,000 frames x 60 system variables in the text
// and the binary form and prints MB/s and frames/s of each, beside the time
// `cat` takes to copy the same file to /dev/null. The files live in a temporary
// directory, removed at the end.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtTimecode.h"
#include "motion/KaMotion.h"

namespace {

const int kFrames = 100000;
const int kSysVars = 60;
const double kMB = 1024.0 * 1024.0;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Values like those of a capture: angles in radians and translations in inches,
// with a master timecode at 30 frames per second and a tag on every 100th frame.
KaMotion buildMotion() {
  KaMotion m;
  KaFrame f(0, kSysVars);
  for (int id = 1; id <= kFrames; ++id) {
    f.setId(id);
    for (int k = 0; k < kSysVars; ++k)
      f.values()[k] = k < 6 ? float(100.0 * std::sin(id * 0.001 + k)) : float(std::sin(id * 0.01 * (k + 1)));
    int t = (id - 1) / 4;
    f.setTimecode("master", KtTimecodePackFields((t / 108000) % 24, (t / 1800) % 60, (t / 30) % 60, t % 30, 30), 0);
    f.removeUserTag("take");
    if (id % 100 == 0) f.setUserTag("take", "take 12");
    m.appendFrame(f);
  }
  return m;
}

// `cat path` with its output to /dev/null, started without a shell; seconds or -1.
double catSeconds(const std::string& path) {
  double t0 = now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return now() - t0;
}

void removeTree(const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    execlp("rm", "rm", "-rf", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

void report(const char* what, long long bytes, double seconds) {
  printf("  %-6s %8.1f MB/s  %10.0f frames/s  (%.3f s)\n", what, bytes / kMB / seconds, kFrames / seconds, seconds);
}

// Saves, loads and compares one form; false on any failure.
bool run(const KaMotion& source, int format, const std::string& path) {
  KaMotion m(source);
  m.setFormat(format);
  double t0 = now();
  if (!m.save(path.c_str())) return false;
  double write = now() - t0;
  long long bytes = KtFileSize(path.c_str());

  // Warm the page cache the same way for both readers.
  double cat = catSeconds(path);
  cat = catSeconds(path);
  KaMotion back;
  t0 = now();
  if (!back.load(path.c_str())) return false;
  double read = now() - t0;

  printf("%s form: %.1f MB, %d frames x %d system variables\n", format == kKaMotionFormatText ? "text" : "binary",
         bytes / kMB, kFrames, kSysVars);
  report("write", bytes, write);
  report("read", bytes, read);
  printf("  cat    %8.1f MB/s  (%.3f s)\n", bytes / kMB / cat, cat);
  if (back.frameCount() != kFrames || back.numSysVars() != kSysVars) {
    printf("check failed: %d frames, %d system variables read\n", back.frameCount(), back.numSysVars());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/motion_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  std::string dir = tmpl;
  KaMotion m = buildMotion();
  bool ok = run(m, kKaMotionFormatText, dir + "/take.mot") && run(m, kKaMotionFormatBinary, dir + "/take.bin");
  if (!ok) KtFlushMessages();
  removeTree(dir);
  return ok ? 0 : 1;
}
