/*
 * Finds the sibling programs of the pipeline and starts them detached, as direct argument vectors,
 * through spawnDetached, which both KtRunApplication and KtRunInTerminal use. The search order is
 * the base bin directory, then the executable's own directory, then each PATH entry. A program
 * that cannot be found or started is reported on standard error, while the terminal path pushes
 * its errors on the message stack instead.
 */
#include "base/KtApplication.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "base/KtSystem.h"

namespace {

const char* const kWordDelimiters = " \t\r\n";

// Starts `path` with the argument vector as a detached process: an
// intermediate child forks the program and exits at once, so nothing is left
// to wait for. Returns 0 once the program runs, else the error number of the
// failed fork or exec, which comes back through a close-on-exec pipe.
int spawnDetached(const char* path, const std::vector<std::string>& args) {
  // The pointers borrow the strings held in args, which stays alive until execv in the grandchild
  // has taken them.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  // A successful exec closes the write end, so the parent's read then sees end-of-file and reports
  // success.
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  pid_t child = fork();
  if (child < 0) {
    int error = errno;
    close(fds[0]);
    close(fds[1]);
    return error;
  }
  if (child == 0) {
    close(fds[0]);
    // The grandchild is reparented once the intermediate child exits, so the caller never has to
    // reap the program.
    pid_t program = fork();
    if (program != 0) {
      if (program < 0) {
        int error = errno;
        (void)!write(fds[1], &error, sizeof error);
      }
      _exit(0);
    }
    // Signal dispositions set to SIG_DFL and the signal mask are inherited across exec, so the
    // program starts with default SIGPIPE handling and no signals blocked.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(path, argv.data());
    int error = errno;
    (void)!write(fds[1], &error, sizeof error);
    _exit(127);
  }
  close(fds[1]);
  int status;
  // The read below still blocks until the grandchild's exec either succeeds and closes the write
  // end, or fails and writes its errno.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  do {
    n = read(fds[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  // A short or empty read, such as end-of-file after a good exec, counts as success.
  return n == ssize_t(sizeof error) ? error : 0;
}

}  // namespace

KtDArray<KtStr> KtApplicationSearchDirs() {
  KtDArray<KtStr> dirs;
  dirs.append(KtBinDir());
  KtStr exe = KtExecutablePath();
  // A null executable path or directory name adds nothing, so the list may hold only KtBinDir().
  if (!exe.isNull()) {
    KtStr dir = KtDirName(exe.chars());
    if (!dir.isNull()) dirs.append(dir);
  }
  return dirs;
}

KtStr KtFindApplication(const KtStr& name) {
  KtDArray<KtStr> tried;
  // A null or empty name searches nothing, so the failure message has no "looked in" lines.
  if (!name.isNull() && name.length() > 0) {
    auto holds = [&](const KtStr& dir) {
      tried.append(dir);
      return KtFileExists(KtJoinPath(dir, name).chars());
    };
    for (const KtStr& dir : KtApplicationSearchDirs())
      if (holds(dir)) return dir;
    char* path = KtGetEnvOrExit("PATH");
    KtStr entries(path);
    std::free(path);
    for (KtStr entry; !(entry = entries.nextToken(":")).isNull();)
      if (holds(entry)) return entry;
  }
  std::cerr << "Couldn't find application " << KtEscapeForMessage(name).chars() << "\n";
  for (const KtStr& dir : tried) std::cerr << "  looked in " << KtEscapeForMessage(dir).chars() << "\n";
  return KtStr();
}

KtStr KtApplicationPath(const KtStr& name) {
  KtStr dir = KtFindApplication(name);
  return dir.isNull() ? dir : KtJoinPath(dir, name);
}

bool KtRunApplication(const KtStr& commandLine) {
  KtStr rest = commandLine.isNull() ? KtStr("") : commandLine;
  KtStr name = rest.nextToken(kWordDelimiters);
  KtStr dir = KtFindApplication(name);
  if (dir.isNull()) return false;
  KtStr path = KtJoinPath(dir, name);
  // argv[0] is the full found path, not the bare name.
  std::vector<std::string> args{path.chars()};
  for (KtStr word; !(word = rest.nextToken(kWordDelimiters)).isNull();) args.push_back(word.chars());
  if (spawnDetached(path.chars(), args) != 0) {
    std::cerr << "Couldn't execute " << KtEscapeForMessage(commandLine).chars() << "\n";
    return false;
  }
  return true;
}

bool KtRunInTerminal(const char* command, const char* title, const char* iconName) {
  KtStr rxvt;
  if (!KtCommandOnPath("rxvt", &rxvt)) {
    KtPushError("The command \"rxvt\" is required for this operation.  Install and try again.");
    return false;
  }
  std::vector<std::string> args{"rxvt"};
  if (title) args.insert(args.end(), {"-title", title});
  if (iconName) args.insert(args.end(), {"-n", iconName});
  std::string script = command ? command : "";
  // The ';' separators run the marker even when the command fails. For example, "make" becomes
  // make;echo "Command COMPLETE";read.
  script += ";echo \"Command COMPLETE\";read";
  args.insert(args.end(), {"-e", "sh", "-c", script});
  if (spawnDetached(rxvt.chars(), args) != 0) {
    KtPushError("Unable to execute command.");
    return false;
  }
  return true;
}
