#include "shell/TclScriptArchive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KtByteBuffer.h"
#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"

#ifndef ZTCL_TCL_SYSTEM_LIBRARY
#error "ZTCL_TCL_SYSTEM_LIBRARY must name the installed Tcl script library"
#endif
#ifndef ZTCL_TK_SYSTEM_LIBRARY
#error "ZTCL_TK_SYSTEM_LIBRARY must name the installed Tk script library"
#endif

const char TclSystemScriptLibrary[] = ZTCL_TCL_SYSTEM_LIBRARY;
const char TkSystemScriptLibrary[] = ZTCL_TK_SYSTEM_LIBRARY;

namespace {

void tell(const char* what, const KtStr& directory) {
  const KtStr& app = KtApplicationName();
  if (!app.isNull()) std::cerr << app.chars() << ": ";
  std::cerr << what << directory.chars() << "\n";
}

bool removeFailed = false;

int removeEntry(const char* path, const struct stat*, int type, struct FTW* where) {
  if (where->level == 0) return 0;  // the directory itself goes last
  if ((type == FTW_DP ? rmdir(path) : unlink(path)) != 0) removeFailed = true;
  return 0;
}

// Removes the directory with everything below it; false when anything stayed.
bool removeTree(const char* directory) {
  removeFailed = false;
  bool walked = nftw(directory, removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
  bool removed = rmdir(directory) == 0;
  return walked && !removeFailed && removed;
}

// Writes the archive's missing files into dir. Returns whether any file was
// written; errors are on the message stack. When dir cannot be entered, it is
// removed: with everything in it when removeTreeOnChdirFailure, else only if empty.
bool writeFiles(const char* const* archive, const KtStr& dir, bool removeTreeOnChdirFailure) {
  // The way back even when the working directory has no readable name.
  int home = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  char remembered[4096];
  if (!getcwd(remembered, sizeof remembered)) remembered[0] = '\0';
  bool wrote = false;
  if (!KtChangeDir(dir.chars())) {
    KtPushErrorStr(KtStr("Couldn't chdir to ") + dir);
    if (removeTreeOnChdirFailure)
      removeTree(dir.chars());
    else
      rmdir(dir.chars());
  } else {
    KtMessageMark mark;
    for (const char* const* group = archive; *group;) {
      if (KtExtractUuencodedFile(group, true)) wrote = true;
      if (mark.newError()) break;
      while (*group) ++group;
      ++group;
    }
    if (home < 0 || fchdir(home) != 0)
      KtPushError("Unable to change working directory to: \"%s\".", remembered);
  }
  if (home >= 0) close(home);
  return wrote;
}

// The directory without trailing slashes.
KtStr trimmed(const KtStr& directory) {
  KtStr dir = directory;
  while (dir.length() > 1 && dir.chars()[dir.length() - 1] == '/') dir = dir.dropRight(1);
  return dir;
}

}  // namespace

void ExtractScriptArchive(const char* const* archive, const KtStr& directory) {
  KtStr dir = trimmed(directory);
  const char* path = dir.chars();
  if (KtFileExists(path)) {
    if (!KtIsDirectory(path)) {
      KtPushError("Expecting \"%s\" to be a directory.", path);
      return;
    }
    if (writeFiles(archive, dir, false)) tell("Configuring scripts in ", directory);
    return;
  }

  // Written whole beside its place, then renamed into it.
  KtStr parent = KtDirName(path);
  if (parent.isNull() || parent.length() == 0) parent = ".";
  char* temp = nullptr;
  if (KtMakeDirs(parent)) {
    KtStr pattern = KtJoinPath(parent, KtStr(".") + KtBaseName(path) + ".XXXXXX");
    temp = strdup(pattern.chars());
    if (!mkdtemp(temp)) {
      free(temp);
      temp = nullptr;
    }
  }
  if (!temp) {
    KtPushError("Failed to create \"%s\".", path);
    return;
  }
  KtStr work(temp);
  free(temp);

  KtMessageMark mark;
  writeFiles(archive, work, true);
  if (mark.newError()) {
    removeTree(work.chars());
    return;
  }
  // A private directory is made for the owner alone; the library gets the
  // permissions of any new directory.
  mode_t mask = umask(0);
  umask(mask);
  if (chmod(work.chars(), 0777 & ~mask) != 0 || rename(work.chars(), path) != 0) {
    int error = errno;
    removeTree(work.chars());
    // Another process put its library there first: take that one.
    if ((error == EEXIST || error == ENOTEMPTY) && KtIsDirectory(path)) return;
    KtPushError("Failed to create \"%s\".", path);
    return;
  }
  tell("Created directory ", directory);
  tell("Configuring scripts in ", directory);
}

KtStr InstallScriptLibrary(const char* const* archive, const char* name, const char* systemDir) {
  if (KtBaseDirIsHomeless()) return systemDir;
  KtStr dir = KtTclLibDir() + name;
  KtMessageStack kept = KtGlobalMessages();
  KtGlobalMessages().clear();
  ExtractScriptArchive(archive, dir);
  if (!KtGlobalMessages().hasError()) {
    KtGlobalMessages() = kept;
    return dir;
  }
  // The reasons, oldest first.
  KtStr reason("");
  for (const KtMessage* m = KtGlobalMessages().top(); m; m = m->next())
    reason = reason.length() ? m->text() + " " + reason : m->text();
  KtGlobalMessages() = kept;
  const KtStr& app = KtApplicationName();
  if (!app.isNull()) std::cerr << app.chars() << ": ";
  std::cerr << "Unable to install the script library in " << dir.chars() << ": " << reason.chars() << " Using "
            << systemDir << " instead.\n";
  return systemDir;
}

void RemoveScriptDirectory(const KtStr& directory) {
  std::cerr << "Removing directory " << directory.chars() << "\n";
  removeFailed = false;
  if (nftw(directory.chars(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0 || removeFailed)
    std::cerr << "Unable to remove files from directory.\n";
  if (rmdir(directory.chars()) != 0) std::cerr << "Unable to remove directory.\n";
}
