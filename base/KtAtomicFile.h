#pragma once
// KtAtomicFile replaces a file as a whole. The new contents go to a temporary
// file created beside the target (exclusively, under an unpredictable name,
// readable by the owner only while it is written); commit renames it over the
// target, so that readers and other writers see either the old file or the
// new one, never a part. Until commit the target is untouched; discard, or
// destroying an uncommitted object, removes the temporary file.
//
// A target that is a symbolic link is replaced at the link's destination and
// the link stays. The new file gets the old file's permission bits, or, when
// there was none, the creation mode less the umask, which a save reads without
// changing it (other threads may create files meanwhile). A target that
// exists but is not a regular file (a FIFO, device, socket or directory) is
// refused.
// Failures are pushed on the global message stack. The object owns the
// temporary file's descriptor and closes it on commit or discard.
//
// A signal that ends the program while saves are open (any of those
// KtEndSignals handles, or a SIGSEGV sent to it) removes their temporary
// files, then ends the program as the signal would have: the first save adds
// that duty to the handler of KtEndSignals, which also has SIGXFSZ caught
// from then on, so that a save past the file size limit fails with EFBIG.
// This holds at every moment of create, commit and discard, in whichever
// thread the signal comes: create notes the temporary name before it creates
// the file, and the duty waits for a create under way in another thread.

#include <sys/types.h>

#include "base/KtStr.h"

class KtAtomicFile {
public:
  KtAtomicFile() = default;
  ~KtAtomicFile() { discard(); }
  KtAtomicFile(const KtAtomicFile&) = delete;
  KtAtomicFile& operator=(const KtAtomicFile&) = delete;

  // Starts replacing `target`; newMode is the mode a file that does not exist
  // yet gets (less the umask). Returns the temporary file's descriptor, or -1
  // after pushing the reason ("File \"%s\" is unwritable." on top).
  // Requires: !active().
  int create(const char* target, mode_t newMode = 0666);
  // True between a successful create and commit or discard.
  bool active() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The target as given to create.
  const KtStr& target() const { return target_; }
  // The temporary file's path; null when not active.
  const KtStr& tempPath() const { return tempPath_; }

  // Gives the temporary file its mode and renames it over the target. False,
  // with the reason pushed, when that fails; the temporary file is then
  // removed. Requires: every write to the temporary file has been checked.
  bool commit();
  // Removes the temporary file; the target stays as it was. No effect when not active.
  void discard();

  // Why a write to the temporary file fails now (an errno value), found by
  // trying one block past its end; 0 when that write went, or when not active.
  // The file keeps its size.
  int writeError() const;

private:
  int fd_ = -1;
  mode_t mode_ = 0;
  KtStr target_;    // the name given, for messages
  KtStr resolved_;  // the file replaced: the target with its links followed
  KtStr tempPath_;
  int slot_ = -1;  // where the signal handler finds the temporary path
};
