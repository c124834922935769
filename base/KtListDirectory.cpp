/*
 * Lists a directory through opendir and readdir, then filters and sorts the names in
 * KtFilterDirectoryEntries, which stats an entry only when the kind or the time order needs it.
 * The recursive search descends into each subdirectory before testing the subdirectory itself,
 * keeping the device and inode of every directory on the current descent. Tree removal uses lstat,
 * so links are unlinked rather than entered.
 */
#include "base/KtListDirectory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KtFileUtil.h"
#include "base/KtStrMatcher.h"

namespace {

// What a listing learns from stat about a kept entry; 0 when not taken.
struct FileStats {
  // Both stay 0 when stat fails or is skipped, so such an entry counts as a non-directory with
  // time 0.
  int64_t modTime = 0;
  int32_t isDirectory = 0;
};

// dir + "/" + name, the "/" omitted when dir already ends with one.
KtStr childPath(const char* dir, const KtStr& name) {
  KtStr path(dir);
  // An empty dir gives "/name"; "a/" with "b" gives "a/b", not "a//b".
  if (path.length() == 0 || path[path.length() - 1] != '/') path.appendChar('/');
  return path.append(name);
}

int compareLocale(const KtStr& a, const KtStr& b) { return a.compareLocale(b); }

template <class T>
void swapAt(KtArray<T>& a, int i, int j) {
  if (i != j) std::swap(a[i], a[j]);
}

bool lstatIsDirectory(const char* path) {
  struct stat st;
  // lstat does not follow links, so a link to a directory answers false.
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

using DirId = std::pair<dev_t, ino_t>;

void findFiles(KtDArray<KtStr>& out, const char* dir, const KtStrMatcher& matcher, int kind,
               std::vector<DirId>& ancestors) {
  struct stat ds;
  if (stat(dir, &ds) != 0) return;
  ancestors.emplace_back(ds.st_dev, ds.st_ino);
  KtDArray<KtStr> names = KtListDirectory(dir, 1, 0, nullptr);
  for (const KtStr& name : names) {
    KtStr path = childPath(dir, name);
    struct stat st;
    // stat follows links, so a linked directory is descended into; only a directory already on the
    // current path is skipped, so one reached through two separate branches is searched twice.
    bool isDirectory = stat(path.chars(), &st) == 0 && S_ISDIR(st.st_mode);
    if (isDirectory) {
      bool onTheWay = false;
      for (const DirId& a : ancestors) onTheWay = onTheWay || (a.first == st.st_dev && a.second == st.st_ino);
      if (!onTheWay) findFiles(out, path.chars(), matcher, kind, ancestors);
    }
    // kind 0 drops directories, 2 drops everything else, 1 keeps both; the matcher sees the bare
    // name while out gets the full path.
    bool fits = isDirectory ? kind != 0 : kind != 2;
    if (fits && matcher.match(name.chars())) out.append(path);
  }
  ancestors.pop_back();
}

}  // namespace

KtDArray<KtStr> KtListDirectory(const char* dir, int kind, int sortBy, const char* pattern) {
  KtDArray<KtStr> names;
  // A null or unopenable dir leaves names empty but still goes through the filter, so an unknown
  // sortBy aborts even then.
  if (DIR* d = dir ? opendir(dir) : nullptr) {
    while (struct dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      names.append(KtStr(e->d_name));
    }
    closedir(d);
  }
  return KtFilterDirectoryEntries(dir, names, kind, sortBy, pattern);
}

KtDArray<KtStr> KtFilterDirectoryEntries(const char* dir, const KtDArray<KtStr>& names, int kind,
                                         int sortBy, const char* pattern) {
  if (sortBy < 0 || sortBy > 2) {
    fputs("Unknown sort by type.\n", stderr);
    abort();
  }
  if (!dir) dir = ".";
  KtDArray<KtStr> kept;
  KtDArray<FileStats> stats;
  bool needStat = kind == 0 || kind == 2 || sortBy == 2;
  for (const KtStr& name : names) {
    FileStats fs;
    if (needStat) {
      KtStr path = KtStr(dir) + "/" + name;
      struct stat st;
      if (stat(path.chars(), &st) == 0) {
        fs.modTime = int64_t(st.st_mtime);
        fs.isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
      }
    }
    if ((kind == 2 && !fs.isDirectory) || (kind == 0 && fs.isDirectory)) continue;
    kept.append(name);
    stats.append(fs);
  }

  if (pattern) {
    KtStrMatcher matcher;
    matcher.setPattern(pattern, true);
    // Compacts in place: n is the next slot to fill, and stats moves with kept so stats[i] stays
    // the entry of kept[i] for the time sort; entries KtFileExists rejects are dropped as well.
    int n = 0;
    for (int i = 0; i < kept.count(); ++i) {
      if (!KtFileExists(childPath(dir, kept[i]).chars()) || !matcher.match(kept[i].chars())) continue;
      if (n != i) {
        kept[n] = kept[i];
        stats[n] = stats[i];
      }
      ++n;
    }
    kept.resize(n);
    stats.resize(n);
  }

  if (sortBy == 1) {
    kept.quickSort(compareLocale, 0, 0, kept.count() - 1);
  } else if (sortBy == 2) {
    // Order 1 sorts descending, so the newest modification time comes first; entries whose stat
    // failed have key 0 and end up after every later time.
    KtArray<long> keys(kept.count());
    for (int i = 0; i < kept.count(); ++i) keys[i] = long(stats[i].modTime);
    KtSortByKey(keys, kept, 1, 0, kept.count() - 1);
  }
  return kept;
}

void KtSortByKey(KtArray<long>& keys, KtDArray<KtStr>& names, int order, int left, int right) {
  if (order != 0 && order != 1) return;
  // Works on the common prefix of both arrays and clamps the range to it: with 3 keys and 5 names,
  // a right of 4 becomes 2.
  int n = keys.count() < names.count() ? keys.count() : names.count();
  if (right >= n) right = n - 1;
  if (left < 0) left = 0;
  // The left part recursively, the right part in this loop.
  while (right >= 0 && left < right && left < n) {
    // The middle element is moved to left as pivot, last marks the end of the elements that go
    // before it, and the final swap puts the pivot between the parts. For keys 5,1,3 descending:
    // pivot 1, both others go before it, giving 3,5,1; the left part then becomes 5,3.
    int mid = (left + right) / 2;
    swapAt(keys, left, mid);
    swapAt(names, left, mid);
    int last = left;
    for (int i = left + 1; i <= right; ++i) {
      bool before = order == 0 ? keys[i] < keys[left] : keys[i] > keys[left];
      if (!before) continue;
      ++last;
      swapAt(keys, last, i);
      swapAt(names, last, i);
    }
    swapAt(keys, left, last);
    swapAt(names, left, last);
    KtSortByKey(keys, names, order, left, last - 1);
    left = last + 1;
  }
}

void KtFindFiles(KtDArray<KtStr>& out, const char* dir, const KtStrMatcher& matcher, int kind) {
  if (!dir) return;
  std::vector<DirId> ancestors;
  findFiles(out, dir, matcher, kind, ancestors);
}

KtDArray<KtStr> KtFindFilesMatching(const char* dir, const char* pattern, int kind) {
  KtDArray<KtStr> out;
  if (!dir || !KtIsDirectory(dir)) return out;
  KtStrMatcher matcher;
  matcher.setPattern(pattern, true);
  KtFindFiles(out, dir, matcher, kind);
  return out;
}

bool KtRemoveTree(const char* path) {
  if (!path || !lstatIsDirectory(path)) return false;
  KtDArray<KtStr> names = KtListDirectory(path, 1, 0, nullptr);
  KtDArray<KtStr> rest;
  for (const KtStr& name : names) {
    KtStr child = childPath(path, name);
    if (lstatIsDirectory(child.chars())) {
      if (!KtRemoveTree(child.chars())) return false;
    } else {
      rest.append(child);
    }
  }
  for (const KtStr& child : rest)
    if (unlink(child.chars()) != 0) return false;
  return rmdir(path) == 0;
}
