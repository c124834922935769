#include "shell/TclScriptArchive.h"

#include <iostream>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include "base/KtByteBuffer.h"
#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"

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

}  // namespace

void ExtractScriptArchive(const char* const* archive, const KtStr& directory) {
  const char* dir = directory.chars();
  if (!KtFileExists(dir)) {
    if (!KtMakeDirs(directory)) {
      KtPushError("Failed to create \"%s\".", dir);
      return;
    }
    tell("Created directory ", directory);
  }
  if (!KtIsDirectory(dir)) {
    KtPushError("Expecting \"%s\" to be a directory.", dir);
    return;
  }
  // The way back even when the working directory has no readable name.
  int home = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  char remembered[4096];
  if (!getcwd(remembered, sizeof remembered)) remembered[0] = '\0';
  if (!KtChangeDir(dir)) {
    KtPushErrorStr(KtStr("Couldn't chdir to ") + directory);
    rmdir(dir);
    if (home >= 0) close(home);
    return;
  }
  KtMessageMark mark;
  bool told = false;
  for (const char* const* group = archive; *group;) {
    if (KtExtractUuencodedFile(group, true) && !told) {
      tell("Configuring scripts in ", directory);
      told = true;
    }
    if (mark.newError()) break;
    while (*group) ++group;
    ++group;
  }
  if (home < 0 || fchdir(home) != 0)
    KtPushError("Unable to change working directory to: \"%s\".", remembered);
  if (home >= 0) close(home);
}

void RemoveScriptDirectory(const KtStr& directory) {
  std::cerr << "Removing directory " << directory.chars() << "\n";
  removeFailed = false;
  if (nftw(directory.chars(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0 || removeFailed)
    std::cerr << "Unable to remove files from directory.\n";
  if (rmdir(directory.chars()) != 0) std::cerr << "Unable to remove directory.\n";
}
