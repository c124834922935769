#pragma once
// KtIncludeGuard keeps the chain of files being read through INCLUDE blocks:
// each file by its real path (symbolic links, "." and ".." resolved; a name
// whose ".gz" or ".Z" form is the one on disk counts as that file). Entering a
// file already in the chain (a cycle), past the depth limit, or past the
// number of files one load may read in all (files included more than once
// count each time, so that a diamond of includes cannot multiply the work)
// fails with an error on the global message stack. One guard serves one load.
// The load's own file is no INCLUDE'd file: a load that opens its file through
// the guard uses forFile(), whose first file entered is not counted; a load of
// text read already (from a stream, or held in memory) counts every file.
// It holds path names only: it never opens, reads or owns a file.

#include "base/KtArray.h"
#include "base/KtStr.h"

class KtIncludeGuard {
public:
  static constexpr int kDefaultMaxDepth = 32;
  static constexpr int kDefaultMaxFiles = 1000;

  // maxDepth: the most files in the chain at once, the outermost one included;
  // maxFiles: the most INCLUDE'd files entered in all.
  explicit KtIncludeGuard(int maxDepth = kDefaultMaxDepth, int maxFiles = kDefaultMaxFiles)
      : maxDepth_(maxDepth), maxFiles_(maxFiles) {}
  // A guard whose first file entered is the load's own.
  static KtIncludeGuard forFile(int maxDepth = kDefaultMaxDepth, int maxFiles = kDefaultMaxFiles) {
    KtIncludeGuard guard(maxDepth, maxFiles);
    guard.ownFileToCome_ = true;
    return guard;
  }

  // Adds the file to the chain. False, with the reason pushed and the chain
  // unchanged, on a cycle, when the chain is full, or when maxFiles INCLUDE'd
  // files have been entered already.
  bool enter(const KtStr& path);
  // Removes the innermost file. Requires: depth() > 0.
  void leave();
  int depth() const { return chain_.count(); }
  // The INCLUDE'd files entered so far.
  int includedFiles() const { return included_; }
  // The real path the guard keeps for a name.
  static KtStr identity(const KtStr& path);
  // The longest FILE_NAME an INCLUDE block may give.
  static constexpr int kMaxFileNameLength = 4096;
  // False, with "FILE_NAME is longer than 4096 characters." pushed, for a longer name.
  static bool checkFileNameLength(const KtStr& name);

  // Enters on construction and leaves on destruction when the entry succeeded.
  class Scope {
  public:
    Scope(KtIncludeGuard& guard, const KtStr& path) : guard_(guard), entered_(guard.enter(path)) {}
    ~Scope() {
      if (entered_) guard_.leave();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool entered() const { return entered_; }

  private:
    KtIncludeGuard& guard_;
    bool entered_;
  };

private:
  KtArray<KtStr> chain_;
  int maxDepth_;
  int maxFiles_;
  int included_ = 0;
  bool ownFileToCome_ = false;
};
