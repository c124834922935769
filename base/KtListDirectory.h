#pragma once
// Directory listings: the names in a directory, keeping files, directories or
// both, optionally only those matching a wildcard pattern, in directory order,
// by name or newest first; a recursive search below a directory; and the
// removal of a whole directory tree.
// Unreadable directories and failing stat calls are not reported: they only
// shrink the result. Results are fresh arrays owned by the caller.

#include "base/KtArray.h"
#include "base/KtStr.h"

class KtStrMatcher;

// kind: 0 entries that are not directories, 1 all entries, 2 directories only.
// sortBy: 0 as the directory delivers them, 1 by name (locale order), 2 by
// modification time, newest first; any other value is a programming error that
// prints "Unknown sort by type." and aborts.

// The entry names of dir (no directory part, without "." and ".."), filtered
// and sorted as KtFilterDirectoryEntries does. pattern may be null.
KtDArray<KtStr> KtListDirectory(const char* dir, int kind, int sortBy, const char* pattern);
// Keeps the names of dir's entries that fit the kind and the wildcard pattern,
// in the order asked for. stat is called only when the kind or the order needs it.
KtDArray<KtStr> KtFilterDirectoryEntries(const char* dir, const KtDArray<KtStr>& names, int kind,
                                         int sortBy, const char* pattern);
// Quicksort of keys[left..right] (order 0 ascending, 1 descending, any other
// value: no change), moving names[i] with keys[i]. Equal keys keep no order.
void KtSortByKey(KtArray<long>& keys, KtDArray<KtStr>& names, int order, int left, int right);
// Appends to out the full paths below dir whose names the matcher takes and
// that fit the kind; a subdirectory's contents come before the subdirectory.
// A directory already on the way down (reached again through a link) is not
// entered twice.
void KtFindFiles(KtDArray<KtStr>& out, const char* dir, const KtStrMatcher& matcher, int kind);
// KtFindFiles with a wildcard pattern; empty when dir is no directory.
KtDArray<KtStr> KtFindFilesMatching(const char* dir, const char* pattern, int kind);
// Removes the directory and everything below it; false when path is no
// directory or at the first entry that cannot be removed (the rest stays).
// Symbolic links are removed themselves, never followed.
bool KtRemoveTree(const char* path);
