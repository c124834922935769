// Reads a 50 MB tagged text file, plain and stored as .gz, and prints MB/s:
// the tagged reader over the plain file, the decompressing stream alone and
// with the tagged reader over the .gz file, beside `gzip -dc` of the same file
// to /dev/null (and the writing beside `gzip -9c`). The files are written by the program itself in a temporary
// directory, which is removed at the end.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/KtCompStream.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtTaggedText.h"

namespace {

const double kMB = 1024.0 * 1024.0;
const long kTargetBytes = 50L * 1024 * 1024;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Writes records of values and nested blocks until `bytes` are written.
long writeTaggedText(std::ostream& out, long bytes) {
  long written = 0;
  char record[512];
  for (long i = 0; written < bytes; ++i) {
    int n = snprintf(record, sizeof record,
                     "# record %ld\n"
                     "MARKER {\n"
                     "  NAME: \"marker_%ld\"\n"
                     "  ID: %ld\n"
                     "  POSITION: %.4f %.4f %.4f\n"
                     "  OPTIONS {\n"
                     "    FIXED: %s\n"
                     "    COLOR: 0x%06lx\n"
                     "  }\n"
                     "}\n"
                     "FRAME: %02ld:%02ld:%02ld:%02ld/30\n",
                     i, i, i, i * 0.25, i * -0.5, i * 0.125, i % 2 ? "yes" : "no", (i * 2654435761UL) & 0xffffff,
                     (i / 108000) % 24, (i / 1800) % 60, (i / 30) % 60, i % 30);
    out.write(record, n);
    written += n;
  }
  return written;
}

// Reads every item the way the file readers do; returns the item count.
long readTagged(const std::string& path) {
  KtCompIFStream in(path.c_str());
  long items = 0;
  for (;;) {
    KtStr tag, value;
    KtReadTaggedBlock(in, tag, value);
    if (KtGlobalMessages().hasError() || in.eof()) break;
    ++items;
  }
  if (KtGlobalMessages().hasError() || !in.closeChecked()) {
    KtFlushMessages();
    return -1;
  }
  return items;
}

long readRaw(const std::string& path) {
  KtCompIFStream in(path.c_str());
  static char buf[1 << 16];
  long total = 0;
  while (in.read(buf, sizeof buf) || in.gcount() > 0) total += long(in.gcount());
  if (!in.closeChecked()) {
    KtFlushMessages();
    return -1;
  }
  return total;
}

// Runs `gzip <option> path` with its output to /dev/null; true on success.
bool gzipToNull(const char* option, const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    execlp("gzip", "gzip", option, path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void removeTree(const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    execlp("rm", "rm", "-rf", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

void report(const char* what, long bytes, double seconds) {
  printf("%-44s %8.1f MB/s  (%.3f s)\n", what, bytes / kMB / seconds, seconds);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/datafile_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  std::string dir = tmpl;
  std::string plain = dir + "/take.txt", packed = dir + "/take.txt.gz";
  int rc = 0;

  long bytes = 0;
  {
    KtCompOFStream out(plain.c_str());
    bytes = writeTaggedText(out, kTargetBytes);
    if (!out.closeChecked()) rc = 1;
  }
  double t0 = now();
  {
    KtCompOFStream out(packed.c_str());
    writeTaggedText(out, kTargetBytes);
    if (!out.closeChecked()) rc = 1;
  }
  double writeGz = now() - t0;
  if (rc) {
    KtFlushMessages();
    removeTree(dir);
    return rc;
  }
  printf("tagged text: %.1f MB plain, %.1f MB as .gz\n", bytes / kMB, KtFileSize(packed.c_str()) / kMB);
  report("write .gz through KtCompOFStream (gzip -9)", bytes, writeGz);
  t0 = now();
  bool gzWrite = gzipToNull("-9c", plain);
  report("gzip -9c of the same text to /dev/null", bytes, now() - t0);

  t0 = now();
  long items = readTagged(plain);
  report("tagged reader, plain file", bytes, now() - t0);

  t0 = now();
  long raw = readRaw(packed);
  report("KtCompIFStream read of .gz (gunzip -c)", bytes, now() - t0);

  t0 = now();
  bool gz = gzipToNull("-dc", packed) && gzWrite;
  report("gzip -dc of the same file to /dev/null", bytes, now() - t0);

  t0 = now();
  long gzItems = readTagged(packed);
  report("tagged reader, .gz file", bytes, now() - t0);

  if (items <= 0 || gzItems != items || raw != bytes || !gz) {
    printf("check failed: items %ld / %ld, bytes %ld / %ld, gzip %d\n", items, gzItems, raw, bytes, int(gz));
    rc = 1;
  } else {
    printf("%ld items read from each file\n", items);
  }
  removeTree(dir);
  return rc;
}
