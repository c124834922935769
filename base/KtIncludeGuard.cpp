/*
 * Guards nested INCLUDE reading. enter compares a file's identity with the chain of files being
 * read and pushes a reason when it refuses: a file already in the chain, a chain at maxDepth_, or
 * more than maxFiles_ included files. leave drops the newest entry from the chain.
 */
#include "base/KtIncludeGuard.h"

#include <climits>
#include <cstdlib>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"

namespace {

KtStr realPathOf(const KtStr& path) {
  char buf[PATH_MAX];
  if (realpath(path.chars(), buf)) return KtStr(buf);
  return KtStr();
}

}  // namespace

// Tries the real path first, then the real path of an existing .gz or .Z variant, then the
// absolute path, then the path as given. This way two spellings of one existing file compare
// equal.
KtStr KtIncludeGuard::identity(const KtStr& path) {
  if (path.isNull()) return KtStr("");
  KtStr id = realPathOf(path);
  if (id.isNull()) id = realPathOf(KtResolveCompressedPath(path.chars()));
  if (id.isNull()) id = KtAbsolutePath(path.chars());
  return id.isNull() ? path : id;
}

namespace {

KtStr quotedPath(const KtStr& path) { return path.isNull() ? KtStr("") : KtQuoteForMessage(path); }

}  // namespace

// A null name passes.
bool KtIncludeGuard::checkFileNameLength(const KtStr& name) {
  if (name.isNull() || name.length() <= kMaxFileNameLength) return true;
  KtPushError("FILE_NAME is longer than %d characters.", kMaxFileNameLength);
  return false;
}

bool KtIncludeGuard::enter(const KtStr& path) {
  KtStr id = identity(path);
  for (const KtStr& open : chain_) {
    if (open == id) {
      KtPushError("Circular INCLUDE: \"%s\" is already being read.", quotedPath(path).chars());
      return false;
    }
  }
  if (chain_.count() >= maxDepth_) {
    KtPushError("INCLUDE nested deeper than %d files at \"%s\".", maxDepth_, quotedPath(path).chars());
    return false;
  }
  // The first file entered once ownFileToCome_ is set is not counted against maxFiles_, and that
  // call clears the flag.
  if (ownFileToCome_) {
    ownFileToCome_ = false;
  } else if (included_ >= maxFiles_) {
    KtPushError("Too many INCLUDE files (more than %d).", maxFiles_);
    return false;
  } else {
    ++included_;
  }
  chain_.append(id);
  return true;
}

void KtIncludeGuard::leave() {
  if (chain_.count() > 0) chain_.resize(chain_.count() - 1);
}
