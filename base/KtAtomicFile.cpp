#include "base/KtAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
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

mode_t currentUmask() {
  // The program runs no threads of its own, so reading the mask by setting it back is safe.
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

void pushUnwritable(const char* target) {
  KtPushError("File \"%s\" is unwritable.", KtEscapeForMessage(target).chars());
}

// The temporary files of the saves now open, for the duty that the signals
// ending the program run. A save writes its path into a free slot and then
// opens it; the duty claims each open slot before it reads the path, and a
// claimed slot is never freed or taken again, so the path stays whole while
// the duty reads it, whatever the saving thread does meanwhile. A save beyond
// the slots still works; only a signal would leave its file behind.
enum OpenSaveState : int { kFree, kFilling, kOpen, kClaimed };
struct OpenSave {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the duty reads the slots lock-free");
const int kOpenSaveSlots = 64;
OpenSave gOpenSaves[kOpenSaveSlots];

// Removes the temporary file of every open save. Uses only what a signal handler may.
void removeOpenSaves() {
  for (OpenSave& save : gOpenSaves) {
    int open = kOpen;
    if (save.state.compare_exchange_strong(open, kClaimed)) unlink(save.path);
  }
}

// The slot now holding `path` (a copy), or -1 when every slot is taken or
// the path is longer than a slot holds.
int noteOpenSave(const char* path) {
  KtAddEndSignalDuty(removeOpenSaves);
  size_t size = strlen(path) + 1;
  if (size > sizeof gOpenSaves[0].path) return -1;
  for (int i = 0; i < kOpenSaveSlots; ++i) {
    int empty = kFree;
    if (!gOpenSaves[i].state.compare_exchange_strong(empty, kFilling)) continue;
    memcpy(gOpenSaves[i].path, path, size);
    gOpenSaves[i].state.store(kOpen);
    return i;
  }
  return -1;
}

// Frees the slot, unless the duty has claimed it: the program is ending then.
void forgetOpenSave(int slot) {
  if (slot < 0) return;
  int open = kOpen;
  gOpenSaves[slot].state.compare_exchange_strong(open, kFree);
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
  KtStr pattern = (dir.isNull() ? KtStr("") : KtJoinPath(dir, "")) + "." + base + ".XXXXXX";
  char* name = strdup(pattern.chars());
  int fd = name ? mkostemp(name, O_CLOEXEC) : -1;
  int error = name ? errno : ENOMEM;
  if (fd < 0) {
    free(name);
    KtPushErrorStr(KtErrorText(error));
    pushUnwritable(target);
    return -1;
  }
  tempPath_ = name;
  free(name);
  slot_ = noteOpenSave(tempPath_.chars());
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
