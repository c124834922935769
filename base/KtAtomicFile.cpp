#include "base/KtAtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/KtEndSignals.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "base/KtSystem.h"

namespace {

// Links followed before the chain counts as a loop, as the kernel does.
const int kMaxLinks = 40;
// The part of the target's name kept in the temporary name, so that the
// temporary name stays within the file system's name length.
const int kMaxNamePart = 200;

// The file a name stands for once the symbolic links of its last component
// are followed; a dangling link gives the path it points at. False with errno
// set when a link cannot be read or the chain is too long.
bool followLinks(const char* name, KtStr& out) {
  KtStr path(name);
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st;
    if (lstat(path.chars(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = path;
      return true;
    }
    char target[PATH_MAX];
    ssize_t n = readlink(path.chars(), target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    if (target[0] == '/') {
      path = target;
    } else {
      KtStr dir = KtDirName(path.chars());
      path = dir.isNull() ? KtStr(target) : KtJoinPath(dir, target);
    }
  }
  errno = ELOOP;
  return false;
}

void pushUnwritable(const char* target) {
  KtPushError("File \"%s\" is unwritable.", KtEscapeForMessage(target).chars());
}

// The temporary files of the saves now open, for the duty that the signals
// ending the program run. A save fills a free slot with the name it is about
// to create, marks it noted, and only then creates the file (exclusively), all
// under a KtEndSignalHold: a signal in another thread waits until the file and
// its name are both there, and one in the saving thread finds the name noted
// already. The duty claims each noted slot before it reads the name, and a
// claimed slot is never freed or taken again, so the name stays whole while
// the duty reads it, whatever the saving thread does meanwhile. A save beyond
// the slots still works; only a signal would leave its file behind.
enum OpenSaveState : int { kFree, kFilling, kNoted, kClaimed };
struct OpenSave {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the duty reads the slots lock-free");
const int kOpenSaveSlots = 64;
OpenSave gOpenSaves[kOpenSaveSlots];

// Removes the temporary file of every open save, and of one the signal met
// while it was being created (nothing there then is no harm). Uses only what
// a signal handler may.
void removeOpenSaves() {
  for (OpenSave& save : gOpenSaves) {
    int noted = kNoted;
    if (save.state.compare_exchange_strong(noted, kClaimed)) unlink(save.path);
  }
}

// Takes a free slot and fills it with `path`; -1 when every slot is taken or
// the path is longer than a slot holds.
int fillOpenSave(const char* path) {
  size_t size = strlen(path) + 1;
  if (size > sizeof gOpenSaves[0].path) return -1;
  for (int i = 0; i < kOpenSaveSlots; ++i) {
    int empty = kFree;
    if (!gOpenSaves[i].state.compare_exchange_strong(empty, kFilling)) continue;
    memcpy(gOpenSaves[i].path, path, size);
    return i;
  }
  return -1;
}

// Frees the slot, unless the duty has claimed it: the program is ending then.
void forgetOpenSave(int slot) {
  if (slot < 0) return;
  int noted = kNoted;
  gOpenSaves[slot].state.compare_exchange_strong(noted, kFree);
}

// The umask, read without changing it: another thread may create a file at
// any moment. Only a system that does not show it (before Linux 4.7) has it
// set and put back.
mode_t currentUmask() {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // The line comes second, after the name; the name is at most 64 characters shown.
    char text[512];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    text[n > 0 ? n : 0] = '\0';
    if (const char* line = strstr(text, "\nUmask:")) {
      char* end = nullptr;
      unsigned long mask = strtoul(line + 7, &end, 8);
      if (end != line + 7) return mode_t(mask & 0777);
    }
  }
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Characters of the temporary name's unpredictable part.
const char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const int kRandomLetters = 12;
// Names tried before a create gives up, as mkstemp does.
const int kNameTries = 100;

// Appends kRandomLetters unpredictable letters to pattern's copy.
KtStr withRandomPart(const KtStr& pattern) {
  unsigned char bytes[kRandomLetters];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    // No entropy yet: the clock, the process and a count are enough for uniqueness.
    static std::atomic<unsigned> count{0};
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30) ^ (uint64_t(getpid()) << 20) ^ count++;
    for (unsigned char& byte : bytes) {
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = (unsigned char)(mix >> 56);
    }
  }
  char part[kRandomLetters + 1];
  for (int i = 0; i < kRandomLetters; ++i) part[i] = kNameLetters[bytes[i] % (sizeof kNameLetters - 1)];
  part[kRandomLetters] = '\0';
  return pattern + part;
}

// Creates a new private file under pattern plus a random part, noted for the
// duty before it exists; its descriptor, or -1 with errno set. tempPath and
// slot get the name and its slot.
int createNoted(const KtStr& pattern, KtStr& tempPath, int& slot) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    KtStr name = withRandomPart(pattern);
    KtEndSignalHold hold;
    int noted = fillOpenSave(name.chars());
    if (noted >= 0) gOpenSaves[noted].state.store(kNoted);
    if (hold.ending()) {
      // The duties may have passed the slot: no file may come now.
      forgetOpenSave(noted);
      errno = EINTR;
      return -1;
    }
    int fd = open(name.chars(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      tempPath = name;
      slot = noted;
      return fd;
    }
    int error = errno;
    forgetOpenSave(noted);
    errno = error;
    if (error != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int KtAtomicFile::create(const char* target, mode_t newMode) {
  if (!target) target = "";
  discard();
  target_ = target;
  if (!followLinks(target, resolved_)) {
    KtPushErrorStr(KtErrorText(errno));
    pushUnwritable(target);
    return -1;
  }
  struct stat st;
  if (stat(resolved_.chars(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      KtPushError("\"%s\" is not a regular file.", KtEscapeForMessage(target).chars());
      pushUnwritable(target);
      return -1;
    }
    if (access(resolved_.chars(), W_OK) != 0) {
      KtPushError("Insufficient access to write to existing file.  Check permissions.");
      pushUnwritable(target);
      return -1;
    }
    mode_ = st.st_mode & 0777;
  } else {
    mode_ = newMode & 0777 & ~currentUmask();
  }

  KtStr dir = KtDirName(resolved_.chars());
  KtStr base = KtBaseName(resolved_.chars());
  if (base.isNull()) base = "";
  if (base.length() > kMaxNamePart) base = base.left(kMaxNamePart);
  KtStr pattern = (dir.isNull() ? KtStr("") : KtJoinPath(dir, "")) + "." + base + ".";
  // In place before the first file exists, so that a signal never meets one unwatched.
  KtAddEndSignalDuty(removeOpenSaves);
  int fd = createNoted(pattern, tempPath_, slot_);
  if (fd < 0) {
    KtPushErrorStr(KtErrorText(errno));
    pushUnwritable(target);
    return -1;
  }
  // The replacement keeps the old file's owner where the system allows it;
  // elsewhere it belongs to the one who saved it.
  if (stat(resolved_.chars(), &st) == 0 && (st.st_uid != geteuid() || st.st_gid != getegid()))
    (void)!fchown(fd, st.st_uid, st.st_gid);
  fd_ = fd;
  return fd_;
}

bool KtAtomicFile::commit() {
  if (fd_ < 0) return false;
  // A file system without permission bits keeps the private mode.
  fchmod(fd_, mode_);
  int fd = fd_;
  fd_ = -1;
  bool ok = close(fd) == 0;
  int error = errno;
  if (ok && rename(tempPath_.chars(), resolved_.chars()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(tempPath_.chars());
    KtPushErrorStr(KtErrorText(error));
    KtPushError("Unable to replace \"%s\".", KtEscapeForMessage(target_).chars());
  }
  forgetOpenSave(slot_);
  slot_ = -1;
  tempPath_ = KtStr();
  return ok;
}

int KtAtomicFile::writeError() const {
  if (fd_ < 0) return 0;
  struct stat st;
  if (fstat(fd_, &st) != 0) return errno;
  // A block past the end needs new space, as the failed write did; the file
  // is cut back to its size after.
  static const char block[4096] = {};
  off_t at = (st.st_size / 65536 + 16) * 65536;
  int error = pwrite(fd_, block, sizeof block, at) < 0 ? errno : 0;
  (void)!ftruncate(fd_, st.st_size);
  return error;
}

void KtAtomicFile::discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(tempPath_.chars());
  forgetOpenSave(slot_);
  slot_ = -1;
  tempPath_ = KtStr();
}
