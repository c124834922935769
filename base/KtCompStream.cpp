#include "base/KtCompStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/KtEndSignals.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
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
  KtPushError("Unknown compression extension '%s'.", KtEscapeForMessage(kind).chars());
  return nullptr;
}

void pushSystemError(int error) { KtPushErrorStr(KtErrorText(error)); }

// While a compressor is attached, SIGPIPE stays blocked in the thread that
// writes to it, so that a compressor that exits early makes the writes fail
// with EPIPE instead of ending the program. Nested holds of a thread share one
// block; its last release discards a pending SIGPIPE and restores its mask.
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
  static thread_local int count_;
  static thread_local bool wasBlocked_;
};

thread_local int KtSigPipeHold::count_ = 0;
thread_local bool KtSigPipeHold::wasBlocked_ = false;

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

// Makes a data pipe hold 1 MiB, so that the command and the stream pass it
// in large pieces and wait on each other rarely. Best effort: a smaller pipe
// only costs speed.
void widenPipe(int fd) {
#ifdef F_SETPIPE_SZ
  fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
  (void)fd;
#endif
}

// The commands now running, for the duty that ends them when a signal ends
// the program: a command is noted as it starts, and forgotten only once it has
// exited and before it is reaped, so that its process id is never another
// process's while noted. The duty claims each noted command, kills it and
// reaps it; a claimed slot is never freed or taken again. A command beyond the
// slots still runs; it then ends by its parent-death signal only.
enum RunningCommandState : int { kCommandFree, kCommandFilling, kCommandNoted, kCommandClaimed };
struct RunningCommand {
  std::atomic<int> state{kCommandFree};
  std::atomic<pid_t> pid{0};
};
static_assert(std::atomic<pid_t>::is_always_lock_free, "the duty reads the commands lock-free");
const int kCommandSlots = 64;
RunningCommand gCommands[kCommandSlots];

// Claimed commands the duty has reaped (or that were gone already).
bool claimedReaped() {
  for (RunningCommand& command : gCommands) {
    if (command.state.load() != kCommandClaimed) continue;
    pid_t pid = command.pid.load();
    if (pid == 0) continue;
    pid_t r = waitpid(pid, nullptr, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return false;
    command.pid.store(0);
  }
  return true;
}

// Kills every running command and reaps it, waiting a bounded time. Uses only
// what a signal handler may.
void endCommands() {
  int saved = errno;
  for (RunningCommand& command : gCommands) {
    int noted = kCommandNoted;
    if (command.state.compare_exchange_strong(noted, kCommandClaimed)) kill(command.pid.load(), SIGKILL);
  }
  KtSignalSafeWaitFor(claimedReaped);
  errno = saved;
}

void noteCommand(pid_t pid) {
  for (RunningCommand& command : gCommands) {
    int empty = kCommandFree;
    if (!command.state.compare_exchange_strong(empty, kCommandFilling)) continue;
    command.pid.store(pid);
    command.state.store(kCommandNoted);
    return;
  }
}

// Frees the command's slot; false when the duty has claimed it, which then
// reaps it.
bool forgetCommand(pid_t pid) {
  for (RunningCommand& command : gCommands) {
    if (command.state.load() == kCommandFilling || command.pid.load() != pid) continue;
    int noted = kCommandNoted;
    if (command.state.compare_exchange_strong(noted, kCommandFree)) return true;
    if (noted == kCommandClaimed) return false;
  }
  return true;
}

// Starts `path` with the argument vector, standard input from inFd, standard
// output to outFd and standard error to errFd. Returns the child's id, or -1
// with errno set. The child is noted for the end-signal duty before any
// signal can come in this thread (every signal is blocked around the fork),
// and a duty in another thread waits for it.
pid_t spawnFilter(const char* path, char* const argv[], int inFd, int outFd, int errFd) {
  KtAddEndSignalDuty(endCommands);
  KtEndSignalHold hold;
  if (hold.ending()) {
    errno = EINTR;
    return -1;
  }
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) {
    int error = errno;
    if (pid > 0) noteCommand(pid);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return pid;
  }
  // Child: until the exec, a signal ends it without the program's last duties
  // (KtEndSignals knows a forked child); the command ends with the program.
  // SIGXFSZ is ignored in it: a compressor's write past the file size limit
  // fails and the command says so, which the save's error then tells (a
  // decompressor writes only to the pipe).
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  // Move the descriptors out of the way before placing them.
  int in = fcntl(inFd, F_DUPFD, 3);
  int out = fcntl(outFd, F_DUPFD, 3);
  int err = fcntl(errFd, F_DUPFD, 3);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  closeDescriptorsFrom(3);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path, argv);
  _exit(127);
}

// The command's standard error goes to a pipe of its own, so that what it says
// becomes part of the error instead of appearing on the terminal. Both ends are
// non-blocking: a command that says more than the pipe holds loses the rest
// rather than waiting, and reading never waits for the command.
bool makeErrorPipe(int (&fds)[2]) {
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  pushSystemError(errno);
  return false;
}

// What the command wrote to its standard error, trimmed and cut to a message
// quote; closes the read end.
KtStr takeCommandOutput(int& fd) {
  if (fd < 0) return KtStr("");
  char buf[1024];
  KtStr text("");
  for (ssize_t n; text.length() < 4 * int(sizeof buf) && (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text += KtStr(buf, unsigned(n));
  }
  ::close(fd);
  fd = -1;
  text.trimLeft().trimRight();
  return KtQuoteForMessage(text, true);
}

// Waits for the child; true when its status counts as success. A failure
// pushes what the command wrote to its standard error (read from errFd, which
// is closed either way), the status, and the stream's own message on top.
// The child is reaped only once it is no longer noted for the end-signal duty.
bool waitForChild(pid_t pid, int& errFd, const KtStr& command, const KtStr& fileName, bool reading) {
  siginfo_t info;
  int r;
  do {
    info.si_pid = 0;
    r = waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  int waitError = errno;
  if (r == 0 && forgetCommand(pid)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  KtStr said = takeCommandOutput(errFd);
  const char* cmd = command.chars();
  KtStr file = KtEscapeForMessage(fileName);
  bool exited = r == 0 && info.si_code == CLD_EXITED;
  bool signaled = r == 0 && (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED);
  if (exited) {
    // compress says 2 when the data did not shrink; its output is still valid.
    if (info.si_status == 0 || (info.si_status == 2 && command == "compress")) return true;
  }
  // A reader that stops early closes the pipe and the decompressor ends by SIGPIPE.
  if (reading && signaled && info.si_status == SIGPIPE) return true;
  if (said.length() > 0) KtPushErrorStr(said);
  if (r < 0)
    pushSystemError(waitError);
  else if (exited)
    KtPushError("Command '%s' failed on \"%s\" with exit status %d.", cmd, file.chars(), info.si_status);
  else if (signaled)
    KtPushError("Command '%s' on \"%s\" was ended by signal %d.", cmd, file.chars(), info.si_status);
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
  // Without closeChecked the target is not replaced; the compressor is still waited for.
  if (is_open() || child_ >= 0) finish(!save().active());
}

void KtCompOFStream::open(const char* name, std::ios::openmode mode) {
  name = nameOrEmpty(name);
  if (is_open() || child_ >= 0 || save().active()) {
    setstate(std::ios::failbit);
    return;
  }
  KtStr kind;
  if (!KtCompressionKind(name, &kind)) {
    if (KtCheckWritable(name))
      KtOFStream::open(name, mode);
    else
      setstate(std::ios::failbit);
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
                KtEscapeForMessage(name).chars());
    return false;
  }
  // Appending writes to the file itself; anything else replaces it as a whole.
  bool append = (mode & std::ios::app) != 0;
  int fileFd;
  if (append) {
    fileFd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fileFd < 0) {
      pushSystemError(errno);
      KtPushError("File \"%s\" is unwritable.", KtEscapeForMessage(name).chars());
      return false;
    }
  } else {
    fileFd = save().create(name);
    if (fileFd < 0) return false;
  }
  auto closeFile = [&] {
    if (append) ::close(fileFd);
  };
  int fds[2], errFds[2];
  if (!makeErrorPipe(errFds)) {
    closeFile();
    save().discard();
    return false;
  }
  if (pipe2(fds, O_CLOEXEC) != 0) {
    pushSystemError(errno);
    ::close(errFds[0]);
    ::close(errFds[1]);
    closeFile();
    save().discard();
    return false;
  }
  widenPipe(fds[1]);
  std::ofstream::open(KtDescriptorPath(fds[1]).chars(), std::ios::out | std::ios::binary);
  int error = errno;
  pid_t pid = -1;
  if (is_open()) {
    markCloseOnExec(fds[1]);
    KtSigPipeHold::acquire();
    char* argv[] = {const_cast<char*>(entry->name), const_cast<char*>(entry->option), nullptr};
    pid = spawnFilter(commandPath.chars(), argv, fds[0], fileFd, errFds[1]);
    error = errno;
    if (pid < 0) {
      std::ofstream::close();
      KtSigPipeHold::release();
    }
  }
  ::close(fds[0]);
  ::close(fds[1]);
  ::close(errFds[1]);
  closeFile();
  if (pid < 0) {
    ::close(errFds[0]);
    save().discard();
    pushSystemError(error);
    return false;
  }
  child_ = pid;
  errFd_ = errFds[0];
  command_ = entry->name;
  fileName_ = name;
  return true;
}

bool KtCompOFStream::closeChecked() { return finish(true); }

bool KtCompOFStream::finish(bool keep) {
  if (child_ < 0) {
    if (keep) return KtOFStream::closeChecked();
    if (is_open()) std::ofstream::close();
    return finishSave(false);
  }
  bool ok = true;
  if (is_open()) {
    flush();
    ok = !fail();
    std::ofstream::close();
    ok = ok && !fail();
  }
  // The pipe is closed: the compressor sees the end of its input and finishes.
  ok = waitForChild(child_, errFd_, command_, fileName_, false) && ok;
  child_ = -1;
  KtSigPipeHold::release();
  if (!ok) setstate(std::ios::failbit);
  return finishSave(ok && keep) && keep;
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
  KtMessageMark mark;
  KtIFStream::open(path.chars(), mode);
  if (!is_open() && !mark.newError()) {
    pushSystemError(errno);
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(path).chars());
  }
}

bool KtCompIFStream::startDecompressor(const char* path, const KtStr& kind) {
  const KtCommandSpec* entry = findCommand(kDecompressors, kind);
  if (!entry) return false;
  KtStr commandPath;
  if (!KtCommandOnPath(entry->name, &commandPath)) {
    KtPushError("Cannot find command '%s' to uncompress\n'%s'.\nThis command needs to be in your path.", entry->name,
                KtEscapeForMessage(path).chars());
    return false;
  }
  KtMessageMark mark;
  int fileFd = KtOpenRegularFile(path);
  if (fileFd < 0) {
    if (!mark.newError()) pushSystemError(errno);
    KtPushError("Unable to decompress file.");
    return false;
  }
  int fds[2], errFds[2];
  if (!makeErrorPipe(errFds)) {
    KtPushError("Unable to decompress file.");
    ::close(fileFd);
    return false;
  }
  if (pipe2(fds, O_CLOEXEC) != 0) {
    pushSystemError(errno);
    KtPushError("Unable to decompress file.");
    ::close(errFds[0]);
    ::close(errFds[1]);
    ::close(fileFd);
    return false;
  }
  widenPipe(fds[1]);
  std::ifstream::open(KtDescriptorPath(fds[0]).chars(), std::ios::in | std::ios::binary);
  int error = errno;
  pid_t pid = -1;
  if (is_open()) {
    markCloseOnExec(fds[0]);
    char* argv[] = {const_cast<char*>(entry->name), const_cast<char*>(entry->option), nullptr};
    pid = spawnFilter(commandPath.chars(), argv, fileFd, fds[1], errFds[1]);
    error = errno;
    if (pid < 0) std::ifstream::close();
  }
  ::close(fds[1]);
  ::close(errFds[1]);
  ::close(fileFd);
  if (pid < 0) {
    ::close(fds[0]);
    ::close(errFds[0]);
    pushSystemError(error);
    KtPushError("Unable to decompress file.");
    return false;
  }
  child_ = pid;
  errFd_ = errFds[0];
  pipeFd_ = fds[0];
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
  // Every read end goes first: a decompressor stopped early then ends.
  if (pipeFd_ >= 0) ::close(pipeFd_);
  pipeFd_ = -1;
  bool ok = waitForChild(child_, errFd_, command_, fileName_, true);
  child_ = -1;
  if (!ok) setstate(std::ios::failbit);
  return ok;
}

namespace {

// The characters a stream buffer holds, not yet taken.
struct HeldCharacters : std::streambuf {
  static std::streamsize of(std::streambuf* buffer) {
    char* (std::streambuf::*next)() const = &HeldCharacters::gptr;
    char* (std::streambuf::*last)() const = &HeldCharacters::egptr;
    return (buffer->*last)() - (buffer->*next)();
  }
};

const int kPipeBlock = 256 * 1024;

}  // namespace

std::streamsize KtCompIFStream::readBlock(char* data, std::streamsize n) {
  if (n <= 0) return 0;
  std::streamsize held = HeldCharacters::of(rdbuf());
  if (held > 0 || pipeFd_ < 0) {
    try {
      return rdbuf()->sgetn(data, held > 0 ? std::min(held, n) : n);
    } catch (...) {
      // A file buffer reports a failed read by throwing.
      setstate(std::ios::badbit);
      return 0;
    }
  }
  int block = n < kPipeBlock ? int(n) : kPipeBlock;
  bool napped = false;
  for (;;) {
    int there = 0;
    if (ioctl(pipeFd_, FIONREAD, &there) != 0) there = 0;
    if (there >= block) break;
    pollfd p = {pipeFd_, POLLIN, 0};
    int ready = poll(&p, 1, there > 0 ? 0 : -1);
    if (ready < 0 && errno == EINTR) continue;
    // The decompressor's end (or an error for read to report): what is there is all.
    if (ready < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) break;
    if (there > 0) {
      if (napped) break;
      timespec nap = {0, 1000000};
      nanosleep(&nap, nullptr);
      napped = true;
    }
  }
  for (;;) {
    ssize_t got = ::read(pipeFd_, data, size_t(n));
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    setstate(std::ios::badbit);
    return 0;
  }
}

bool KtCheckReadableResolved(const char* name) {
  return KtCheckReadable(KtResolveCompressedPath(nameOrEmpty(name)).chars());
}
