#include "base/KtAtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/KtEndSignals.h"
#include "base/KtFileUtil.h"
#include "base/KtNextFunction.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeScale.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::readFile;
using testsupport::takeMessages;
using testsupport::TempDir;
using testsupport::writeFile;
using Names = std::vector<std::string>;

bool writeText(int fd, const std::string& text) { return write(fd, text.data(), text.size()) == ssize_t(text.size()); }

mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The unlinks of the end-signal duty, while `active`: `before` runs once
// before the first reads its path (as another thread might run then), and
// each path is noted as the duty gave it.
struct DutyUnlinks {
  bool active = false;
  std::function<void()> before;
  Names paths;
} gDutyUnlinks;

// A signal sent from inside one call of a save whose path begins with
// `prefix`: before the call does its work, or after it (a signal that comes
// during a system call is delivered as the call returns). SIGTERM goes to the
// calling thread, or to `other`; the call then goes on once the duties the
// signal runs there either wait for it (they nap) or have passed the saves
// (afterTheSaves, a duty added after theirs, runs).
struct SignalInside {
  const char* call = nullptr;  // "open", "rename" or "unlink"; null when none
  const char* prefix = nullptr;
  bool after = false;
  bool toOther = false;
  pthread_t other{};
} gSignalInside;
std::atomic<bool> gDutyNapped{false};
std::atomic<bool> gSavesPassed{false};
std::atomic<bool> gTempOpened{false};

void signalInside(const char* call, const char* path, bool after) {
  const SignalInside& s = gSignalInside;
  if (!s.prefix || strncmp(path, s.prefix, strlen(s.prefix)) != 0) return;
  if (strcmp(call, "open") == 0 && after) gTempOpened.store(true);
  if (!s.call || strcmp(s.call, call) != 0 || s.after != after) return;
  gSignalInside.call = nullptr;
  if (!s.toOther) {
    raise(SIGTERM);
    return;
  }
  pthread_kill(s.other, SIGTERM);
  while (!gDutyNapped.load() && !gSavesPassed.load()) {
  }
}

// A duty after the saves' own: once it runs, a temporary file created now
// would stay, so it lets the end wait until the create under way has
// returned (up to gSavesPassedWaitMs), as a duty that did not wait would let it.
int gSavesPassedWaitMs = 0;
void afterTheSaves() {
  gSavesPassed.store(true);
  const timespec nap = {0, 1000000};
  for (int ms = 0; ms < gSavesPassedWaitMs && !gTempOpened.load(); ++ms) nanosleep(&nap, nullptr);
}

// Counts the calls that set another umask than the one there, while watched.
std::atomic<bool> gWatchUmask{false};
std::atomic<int> gUmaskChanges{0};

// Sets the umask for one test and restores it.
class UmaskOverride {
public:
  explicit UmaskOverride(mode_t mask) : old_(umask(mask)) {}
  ~UmaskOverride() { umask(old_); }

private:
  mode_t old_;
};

}  // namespace

// The test program's own unlink, open and rename, in place of the C
// library's, for gDutyUnlinks and gSignalInside.
extern "C" int unlink(const char* path) noexcept {
  static const KtNextFunction<int(const char*)> library("libc", "unlink");
  if (gDutyUnlinks.active) {
    // The unlinks of the saves themselves, within `before`, go straight through.
    gDutyUnlinks.active = false;
    if (gDutyUnlinks.before) std::exchange(gDutyUnlinks.before, nullptr)();
    gDutyUnlinks.paths.push_back(path);
    gDutyUnlinks.active = true;
  }
  signalInside("unlink", path, false);
  int result = library(path);
  signalInside("unlink", path, true);
  return result;
}

// Straight to the system call: a variadic call cannot be handed on.
extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = mode_t(va_arg(rest, int));
    va_end(rest);
  }
  signalInside("open", path, false);
  int fd = int(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
  signalInside("open", path, true);
  return fd;
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const KtNextFunction<int(const char*, const char*)> library("libc", "rename");
  signalInside("rename", from, false);
  int result = library(from, to);
  signalInside("rename", from, true);
  return result;
}

// The nap of a duty that waits: poll with no descriptors.
extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static const KtNextFunction<int(struct pollfd*, nfds_t, int)> library("libc", "poll");
  if (!fds && count == 0 && timeout > 0) gDutyNapped.store(true);
  return library(fds, count, timeout);
}

extern "C" mode_t umask(mode_t mask) noexcept {
  static const KtNextFunction<mode_t(mode_t)> library("libc", "umask");
  mode_t old = library(mask);
  if (gWatchUmask.load() && old != mask) gUmaskChanges.fetch_add(1);
  return old;
}

TEST(KtAtomicFile, TargetChangesOnlyAtCommit) {
  TempDir t;
  std::string f = t / "data.txt";
  writeFile(f, "old\n");
  KtAtomicFile file;
  int fd = file.create(f.c_str());
  ASSERT_GE(fd, 0) << takeMessages();
  EXPECT_TRUE(file.active());
  ASSERT_TRUE(writeText(fd, "new contents\n"));
  // The temporary file sits beside the target, hidden and private while it is written.
  std::string temp = file.tempPath().chars();
  EXPECT_EQ(temp.rfind(t / ".data.txt.", 0), 0u) << temp;
  EXPECT_EQ(modeOf(temp), mode_t(0600));
  EXPECT_EQ(readFile(f), "old\n");
  ASSERT_TRUE(file.commit()) << takeMessages();
  EXPECT_FALSE(file.active());
  EXPECT_EQ(readFile(f), "new contents\n");
  EXPECT_EQ(t.names(), Names{"data.txt"});
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtAtomicFile, DiscardAndDestructionKeepTheOldFile) {
  TempDir t;
  std::string f = t / "data.txt";
  writeFile(f, "old\n");
  {
    KtAtomicFile file;
    ASSERT_TRUE(writeText(file.create(f.c_str()), "half"));
    file.discard();
    EXPECT_FALSE(file.active());
    ASSERT_TRUE(writeText(file.create(f.c_str()), "half again"));
  }
  EXPECT_EQ(readFile(f), "old\n");
  EXPECT_EQ(t.names(), Names{"data.txt"});
  // Two files under way for one target do not meet; the last commit wins.
  KtAtomicFile a, b;
  ASSERT_TRUE(writeText(a.create(f.c_str()), "a"));
  ASSERT_TRUE(writeText(b.create(f.c_str()), "b"));
  EXPECT_NE(a.tempPath(), b.tempPath());
  EXPECT_TRUE(a.commit());
  EXPECT_TRUE(b.commit());
  EXPECT_EQ(readFile(f), "b");
  EXPECT_EQ(t.names(), Names{"data.txt"});
}

TEST(KtAtomicFile, ModeComesFromTheOldFileOrTheUmask) {
  TempDir t;
  UmaskOverride mask(022);
  std::string kept = t / "kept", fresh = t / "fresh", copy = t / "copy";
  writeFile(kept, "x");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  struct Case {
    std::string path;
    mode_t newMode;
    mode_t expected;
  } cases[] = {{kept, 0666, 0640}, {fresh, 0666, 0644}, {copy, 0644, 0644}};
  // The saves read the umask without setting it, even for a moment: a file
  // another thread creates meanwhile would get the mode it asked for in full.
  gWatchUmask.store(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    KtAtomicFile file;
    ASSERT_GE(file.create(c.path.c_str(), c.newMode), 0) << takeMessages();
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(modeOf(c.path), c.expected);
  }
  gWatchUmask.store(false);
  UmaskOverride strict(077);
  gWatchUmask.store(true);
  KtAtomicFile file;
  std::string secret = t / "secret";
  ASSERT_GE(file.create(secret.c_str()), 0);
  ASSERT_TRUE(file.commit());
  gWatchUmask.store(false);
  EXPECT_EQ(modeOf(secret), mode_t(0600));
  EXPECT_EQ(gUmaskChanges.load(), 0);

  // Where the system lets it, the replacement keeps the owner too.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(kept.c_str(), 4321, 4322), 0);
    KtAtomicFile other;
    ASSERT_GE(other.create(kept.c_str()), 0);
    ASSERT_TRUE(other.commit());
    struct stat st;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(4321));
    EXPECT_EQ(st.st_gid, gid_t(4322));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
  }
}

TEST(KtAtomicFile, LinksAreReplacedAtTheirDestination) {
  TempDir t;
  ASSERT_EQ(mkdir((t / "real").c_str(), 0755), 0);
  std::string target = t / "real/data";
  writeFile(target, "old");
  ASSERT_EQ(symlink("real/data", (t / "link").c_str()), 0);
  ASSERT_EQ(symlink((t / "link").c_str(), (t / "link2").c_str()), 0);
  ASSERT_EQ(symlink("real/new", (t / "dangling").c_str()), 0);
  for (const char* name : {"link", "link2", "dangling"}) {
    SCOPED_TRACE(name);
    KtAtomicFile file;
    int fd = file.create((t / name).c_str());
    ASSERT_GE(fd, 0) << takeMessages();
    ASSERT_TRUE(writeText(fd, name));
    // The temporary file is made where the data will live.
    EXPECT_EQ(std::string(file.tempPath().chars()).rfind(t / "real/.", 0), 0u);
    ASSERT_TRUE(file.commit()) << takeMessages();
    struct stat st;
    ASSERT_EQ(lstat((t / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(t / name), name);
  }
  EXPECT_EQ(readFile(target), "link2");
  EXPECT_EQ(readFile(t / "real/new"), "dangling");

  ASSERT_EQ(symlink("loop", (t / "loop").c_str()), 0);
  KtAtomicFile loop;
  EXPECT_LT(loop.create((t / "loop").c_str()), 0);
  EXPECT_EQ(takeMessages(), "File \"" + (t / "loop") + "\" is unwritable. | Too many levels of symbolic links");
}

TEST(KtAtomicFile, RefusesWhatItCannotReplace) {
  TempDir t;
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((t / "dir").c_str(), 0755), 0);
  for (std::string special : {t / "fifo", t / "dir", std::string("/dev/null")}) {
    SCOPED_TRACE(special);
    KtAtomicFile file;
    EXPECT_LT(file.create(special.c_str()), 0);
    EXPECT_EQ(takeMessages(), "File \"" + special + "\" is unwritable. | \"" + special + "\" is not a regular file.");
  }
  struct stat st;
  EXPECT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  KtAtomicFile nowhere;
  EXPECT_LT(nowhere.create((t / "no/such/f").c_str()), 0);
  EXPECT_EQ(takeMessages(), "File \"" + (t / "no/such/f") + "\" is unwritable. | No such file or directory");

  if (geteuid() != 0) {
    std::string locked = t / "locked";
    writeFile(locked, "x");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    KtAtomicFile file;
    EXPECT_LT(file.create(locked.c_str()), 0);
    EXPECT_EQ(takeMessages(), "File \"" + locked + "\" is unwritable. | "
                              "Insufficient access to write to existing file.  Check permissions.");
  }
  for (const std::string& name : t.names()) EXPECT_NE(name[0], '.') << "left behind: " << name;
}

// Past the file size limit (`ulimit -f`), under SIGXFSZ's default action: the
// save's write fails with EFBIG instead of ending the program, and the save
// goes with its temporary file, the old file kept. A process of its own: the
// first save of a process catches SIGXFSZ.
TEST(KtAtomicFileSignals, AWritePastTheFileSizeLimitFails) {
  TempDir t;
  std::string f = t / "data.txt";
  writeFile(f, "old\n");
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 65536;
        setrlimit(RLIMIT_FSIZE, &limit);
        KtAtomicFile file;
        int fd = file.create(f.c_str());
        const std::string block(65536, 'x');
        while (writeText(fd, block)) {
        }
        bool tooLarge = errno == EFBIG && file.writeError() == EFBIG;
        file.discard();
        _exit(tooLarge && readFile(f) == "old\n" && t.names() == Names{"data.txt"} ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

// The duty that a signal ending the program runs reads a save's path only
// while it stays whole: a save that ends meanwhile leaves it as it was, and a
// save begun once the duties have begun makes no file (they may have passed
// its slot). A process of its own: the duty runs once.
TEST(KtAtomicFileSignals, TheDutyReadsEachPathWhole) {
  TempDir t;
  std::string f = t / "data.txt";
  writeFile(f, "old\n");
  EXPECT_EXIT(
      {
        KtAtomicFile first;
        KtAtomicFile next;
        first.create(f.c_str());
        std::string firstPath = first.tempPath().chars();
        int nextFd = 0;
        gDutyUnlinks.before = [&] {
          first.discard();
          nextFd = next.create(f.c_str());
        };
        gDutyUnlinks.active = true;
        bool ran = KtRunEndSignalDuties();
        gDutyUnlinks.active = false;
        bool refused = nextFd < 0 && takeMessages() == "File \"" + f + "\" is unwritable. | Interrupted system call";
        _exit(ran && refused && gDutyUnlinks.paths == Names{firstPath} && t.names() == Names{"data.txt"} ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

// A termination signal at any moment of a save, taken by the saving thread
// (in the first save of the process) or by another, leaves no file but the
// target: sent from inside the create of the temporary file, the rename of
// commit and the unlink of discard, before each call or as it returns. The
// target is the new file once the rename is done, else the old one. A process
// of its own for each row.
TEST(KtAtomicFileSignals, ASignalAtAnyMomentOfASaveLeavesNoFile) {
  const struct Row {
    const char* call;
    bool after;
    bool toOther;
    const char* expected;
  } rows[] = {
      {"open", false, false, "old\n"},   {"open", true, false, "old\n"},    {"open", false, true, "old\n"},
      {"open", true, true, "old\n"},     {"rename", false, false, "old\n"}, {"rename", true, false, "new\n"},
      {"rename", false, true, "old\n"},  {"rename", true, true, "new\n"},   {"unlink", false, false, "old\n"},
      {"unlink", true, true, "old\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.call) + (row.after ? ", after" : ", before") + (row.toOther ? ", other thread" : ""));
    TempDir t;
    std::string f = t / "data.txt";
    std::string prefix = t / ".data.txt.";
    writeFile(f, "old\n");
    auto save = [&] {
      signal(SIGTERM, SIG_DFL);
      // A thread that only waits, to take the signal when it is sent there.
      std::thread other([] {
        for (;;) pause();
      });
      if (row.toOther) {
        // Not the first save of the process there: the duty is in place before it.
        KtAtomicFile earlier;
        earlier.create(f.c_str());
        KtAddEndSignalDuty(afterTheSaves);
        // Nothing left to look up or read inside the handler.
        gSavesPassedWaitMs = testsupport::scaledMs(10000);
        poll(nullptr, 0, 0);
      }
      gSignalInside = {row.call, prefix.c_str(), row.after, row.toOther, other.native_handle()};
      // The duties of a signal sent to the other thread end the program soon
      // after the call; the save goes no further meanwhile.
      auto awaitTheEnd = [&](const char* call) {
        bool sent = !gSignalInside.call;
        if (sent && row.toOther && strcmp(row.call, call) == 0) sleep(unsigned(testsupport::scaledSeconds(30)));
      };
      KtAtomicFile file;
      int fd = file.create(f.c_str());
      awaitTheEnd("open");
      if (!writeText(fd, "new\n")) _exit(2);
      bool done = strcmp(row.call, "unlink") == 0 ? (file.discard(), true) : file.commit();
      awaitTheEnd(row.call);
      _exit(done ? 3 : 4);
    };
    EXPECT_EXIT(save(), testing::KilledBySignal(SIGTERM), "^$");
    EXPECT_EQ(t.names(), Names{"data.txt"});
    EXPECT_EQ(readFile(f), row.expected);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
