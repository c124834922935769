#pragma once
// KtIncludeGuard keeps the chain of files being read through INCLUDE blocks:
// each file by its real path (symbolic links, "." and ".." resolved; a name
// whose ".gz" or ".Z" form is the one on disk counts as that file). Entering a
// file already in the chain (a cycle) or past the depth limit fails with an
// error on the global message stack. It holds path names only: it never opens,
// reads or owns a file.

#include "base/KtArray.h"
#include "base/KtStr.h"

class KtIncludeGuard {
public:
  static const int kDefaultMaxDepth = 32;

  // maxDepth: the most files in the chain at once, the outermost one included.
  explicit KtIncludeGuard(int maxDepth = kDefaultMaxDepth) : maxDepth_(maxDepth) {}

  // Adds the file to the chain. False, with the reason pushed and the chain
  // unchanged, on a cycle or when the chain is full.
  bool enter(const KtStr& path);
  // Removes the innermost file. Requires: depth() > 0.
  void leave();
  int depth() const { return chain_.count(); }
  // The real path the guard keeps for a name.
  static KtStr identity(const KtStr& path);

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
};
