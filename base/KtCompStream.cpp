#include "base/KtCompStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSystem.h"

namespace {

struct KtCommandSpec {
  const char* kind;
  const char* name;
  const char* option;
};

// The same commands and options both ways; the data goes through standard
// input and output.
const KtCommandSpec kCompressors[] = {{"Z", "compress", nullptr}, {"gz", "gzip", "-9"}, {"jpeg", "cjpeg", "-gsi"}};
const KtCommandSpec kDecompressors[] = {{"Z", "uncompress", "-c"}, {"gz", "gunzip", "-c"}, {"jpeg", "djpeg", "-gsi"}};

const KtCommandSpec* findCommand(const KtCommandSpec (&table)[3], const KtStr& kind) {
  for (const KtCommandSpec& entry : table)
    if (kind == entry.kind) return &entry;
  KtPushError("Unknown compression extension '%s'.", kind.isNull() ? "" : kind.chars());
  return nullptr;
}

void pushSystemError(int error) { KtPushErrorStr(KtErrorText(error)); }

// While a compressor is attached, SIGPIPE stays blocked, so that a compressor
// that exits early makes the writes fail with EPIPE instead of ending the
// program. Nested holds share one block; the last release discards a pending
// SIGPIPE and restores the mask.
class KtSigPipeHold {
public:
  static void acquire() {
    if (count_++ > 0) return;
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    wasBlocked_ = sigismember(&old, SIGPIPE) == 1;
  }
  static void release() {
    if (count_ == 0 || --count_ > 0 || wasBlocked_) return;
    sigset_t set, pending;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      struct timespec zero = {0, 0};
      sigtimedwait(&set, nullptr, &zero);
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }

private:
  static int count_;
  static bool wasBlocked_;
};

int KtSigPipeHold::count_ = 0;
bool KtSigPipeHold::wasBlocked_ = false;

// The standard streams reopen a pipe end through /proc; the descriptor they
// get must not leak into other children, or the pipe would never reach its end.
void markCloseOnExec(int pipeFd) {
  struct stat pipeStat;
  if (fstat(pipeFd, &pipeStat) != 0) return;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  int dirFd = dirfd(dir);
  while (struct dirent* e = readdir(dir)) {
    char* end = nullptr;
    long fd = strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end || fd == dirFd) continue;
    struct stat st;
    if (fstat(int(fd), &st) == 0 && st.st_dev == pipeStat.st_dev && st.st_ino == pipeStat.st_ino)
      fcntl(int(fd), F_SETFD, FD_CLOEXEC);
  }
  closedir(dir);
}

void closeDescriptorsFrom(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first, ~0u, 0) == 0) return;
#endif
  long max = sysconf(_SC_OPEN_MAX);
  if (max < 0 || max > 65536) max = 65536;
  for (int fd = first; fd < max; ++fd) close(fd);
}

// Starts `path` with the argument vector, standard input from inFd and
// standard output to outFd. Returns the child's id, or -1 with errno set.
pid_t spawnFilter(const char* path, char* const argv[], int inFd, int outFd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  // Child: move the two descriptors out of the way before placing them.
  int in = fcntl(inFd, F_DUPFD, 3);
  int out = fcntl(outFd, F_DUPFD, 3);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
  closeDescriptorsFrom(3);
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path, argv);
  _exit(127);
}

// Waits for the child; true when its status counts as success.
bool waitForChild(pid_t pid, const KtStr& command, const KtStr& fileName, bool reading) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  const char* cmd = command.chars();
  const char* file = fileName.chars();
  if (r < 0) {
    pushSystemError(errno);
  } else if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    // compress says 2 when the data did not shrink; its output is still valid.
    if (code == 0 || (code == 2 && command == "compress")) return true;
    KtPushError("Command '%s' failed on \"%s\" with exit status %d.", cmd, file, code);
  } else if (WIFSIGNALED(status)) {
    // A reader that stops early closes the pipe and the decompressor ends by SIGPIPE.
    if (reading && WTERMSIG(status) == SIGPIPE) return true;
    KtPushError("Command '%s' on \"%s\" was ended by signal %d.", cmd, file, WTERMSIG(status));
  }
  KtPushError(reading ? "Unable to decompress file." : "Unable to compress file.");
  return false;
}

const char* nameOrEmpty(const char* name) { return name ? name : ""; }

}  // namespace

// ---- writing ----

// The buffer is handed over before any open; the destructors close the file
// before the buffer goes.
KtCompOFStream::KtCompOFStream() : buffer_(new char[kKtCompStreamBufferSize]) {
  rdbuf()->pubsetbuf(buffer_.get(), kKtCompStreamBufferSize);
}

KtCompOFStream::KtCompOFStream(const char* name, std::ios::openmode mode) : KtCompOFStream() {
  open(name, mode | std::ios::out);
}

KtCompOFStream::~KtCompOFStream() {
  if (is_open() || child_ >= 0) closeChecked();
}

void KtCompOFStream::open(const char* name, std::ios::openmode mode) {
  name = nameOrEmpty(name);
  if (is_open() || child_ >= 0) {
    setstate(std::ios::failbit);
    return;
  }
  KtStr kind;
  if (!KtCompressionKind(name, &kind)) {
    if (!KtCheckWritable(name)) {
      setstate(std::ios::failbit);
      return;
    }
    std::ofstream::open(name, mode | std::ios::out);
    if (!is_open()) {
      pushSystemError(errno);
      KtPushError("File \"%s\" is unwritable.", name);
      setstate(std::ios::failbit);
    }
    return;
  }
  if (!KtCheckWritable(name) || !startCompressor(name, kind, mode)) {
    setstate(std::ios::failbit);
    return;
  }
  clear();
}

bool KtCompOFStream::startCompressor(const char* name, const KtStr& kind, std::ios::openmode mode) {
  const KtCommandSpec* entry = findCommand(kCompressors, kind);
  if (!entry) return false;
  KtStr commandPath;
  if (!KtCommandOnPath(entry->name, &commandPath)) {
    KtPushError("Cannot find command '%s' to compress\n'%s'.\nThis command needs to be in your path.", entry->name,
                name);
    return false;
  }
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | ((mode & std::ios::app) ? O_APPEND : O_TRUNC);
  int fileFd = ::open(name, flags, 0666);
  if (fileFd < 0) {
    pushSystemError(errno);
    KtPushError("File \"%s\" is unwritable.", name);
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    pushSystemError(errno);
    ::close(fileFd);
    return false;
  }
  char pipePath[64];
  snprintf(pipePath, sizeof pipePath, "/proc/self/fd/%d", fds[1]);
  std::ofstream::open(pipePath, std::ios::out | std::ios::binary);
  int error = errno;
  pid_t pid = -1;
  if (is_open()) {
    markCloseOnExec(fds[1]);
    KtSigPipeHold::acquire();
    char* argv[] = {const_cast<char*>(entry->name), const_cast<char*>(entry->option), nullptr};
    pid = spawnFilter(commandPath.chars(), argv, fds[0], fileFd);
    error = errno;
    if (pid < 0) {
      std::ofstream::close();
      KtSigPipeHold::release();
    }
  }
  ::close(fds[0]);
  ::close(fds[1]);
  ::close(fileFd);
  if (pid < 0) {
    pushSystemError(error);
    return false;
  }
  child_ = pid;
  command_ = entry->name;
  fileName_ = name;
  return true;
}

bool KtCompOFStream::closeChecked() {
  if (child_ < 0) return KtOFStream::closeChecked();
  bool ok = true;
  if (is_open()) {
    flush();
    ok = !fail();
    std::ofstream::close();
    ok = ok && !fail();
  }
  // The pipe is closed: the compressor sees the end of its input and finishes.
  ok = waitForChild(child_, command_, fileName_, false) && ok;
  child_ = -1;
  KtSigPipeHold::release();
  if (!ok) setstate(std::ios::failbit);
  return ok;
}

// ---- reading ----

KtCompIFStream::KtCompIFStream() : buffer_(new char[kKtCompStreamBufferSize]) {
  rdbuf()->pubsetbuf(buffer_.get(), kKtCompStreamBufferSize);
}

KtCompIFStream::KtCompIFStream(const char* name, std::ios::openmode mode) : KtCompIFStream() {
  open(name, mode | std::ios::in);
}

KtCompIFStream::~KtCompIFStream() {
  if (is_open() || child_ >= 0) closeChecked();
}

void KtCompIFStream::open(const char* name, std::ios::openmode mode) {
  name = nameOrEmpty(name);
  if (is_open() || child_ >= 0) {
    setstate(std::ios::failbit);
    return;
  }
  KtStr path(name);
  if (!KtCompressionKind(name)) path = KtResolveCompressedPath(name);
  KtStr kind;
  compressed_ = KtCompressionKind(path.chars(), &kind);
  if (compressed_ && KtFileExists(path.chars())) {
    if (KtCheckReadable(path.chars()) && startDecompressor(path.chars(), kind))
      clear();
    else
      setstate(std::ios::failbit);
    return;
  }
  if (!KtCheckReadable(name)) {
    setstate(std::ios::failbit);
    return;
  }
  std::ifstream::open(path.chars(), mode | std::ios::in);
  if (!is_open()) {
    pushSystemError(errno);
    KtPushError("Unable to open \"%s\".", path.chars());
    setstate(std::ios::failbit);
  }
}

bool KtCompIFStream::startDecompressor(const char* path, const KtStr& kind) {
  const KtCommandSpec* entry = findCommand(kDecompressors, kind);
  if (!entry) return false;
  KtStr commandPath;
  if (!KtCommandOnPath(entry->name, &commandPath)) {
    KtPushError("Cannot find command '%s' to uncompress\n'%s'.\nThis command needs to be in your path.", entry->name,
                path);
    return false;
  }
  int fileFd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fileFd < 0) {
    pushSystemError(errno);
    KtPushError("Unable to decompress file.");
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    pushSystemError(errno);
    KtPushError("Unable to decompress file.");
    ::close(fileFd);
    return false;
  }
  char pipePath[64];
  snprintf(pipePath, sizeof pipePath, "/proc/self/fd/%d", fds[0]);
  std::ifstream::open(pipePath, std::ios::in | std::ios::binary);
  int error = errno;
  pid_t pid = -1;
  if (is_open()) {
    markCloseOnExec(fds[0]);
    char* argv[] = {const_cast<char*>(entry->name), const_cast<char*>(entry->option), nullptr};
    pid = spawnFilter(commandPath.chars(), argv, fileFd, fds[1]);
    error = errno;
    if (pid < 0) std::ifstream::close();
  }
  ::close(fds[0]);
  ::close(fds[1]);
  ::close(fileFd);
  if (pid < 0) {
    pushSystemError(error);
    KtPushError("Unable to decompress file.");
    return false;
  }
  child_ = pid;
  command_ = entry->name;
  fileName_ = path;
  return true;
}

bool KtCompIFStream::closeChecked() {
  if (child_ < 0) {
    if (!is_open()) return false;
    std::ifstream::close();
    return true;
  }
  if (is_open()) std::ifstream::close();
  bool ok = waitForChild(child_, command_, fileName_, true);
  child_ = -1;
  if (!ok) setstate(std::ios::failbit);
  return ok;
}

bool KtCheckReadableResolved(const char* name) {
  return KtCheckReadable(KtResolveCompressedPath(nameOrEmpty(name)).chars());
}
