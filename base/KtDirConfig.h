#pragma once
// The directory configuration file: a hidden ".torva_dir_config" in a
// directory that lists the names the file selection dialog hides there.
// The list is the caller's KtList<KtStr> of plain names; these functions only
// fill, edit, read and write it. Loading and saving never hand messages back:
// whatever is on the global stack when they finish is printed to standard
// error and the stack emptied. A directory without the file is silent.
// Names that a line of the file cannot hold (see KtDoubleQuote) are left out of it.

#include "base/KtList.h"
#include "base/KtStr.h"

// ".torva_dir_config"
KtStr KtDirConfigFileName();
// dir, a "/" when dir has none at its end, and the file name; for a null or
// empty dir the file name alone (the current directory).
KtStr KtDirConfigPath(const KtStr& dir);

void KtClearHiddenFiles(KtList<KtStr>& list);
// hidden: appends the base name of name unless it is listed already.
// Shown: removes every entry equal to name or to its base name.
void KtSetHiddenFile(KtList<KtStr>& list, const KtStr& name, bool hidden);

// Empties the list and reads dir's configuration file into it, when there is one.
void KtLoadDirConfig(KtList<KtStr>& list, const KtStr& dir);
// Writes the list to dir's configuration file, replacing it.
void KtSaveDirConfig(const KtList<KtStr>& list, const KtStr& dir);
