// Runs one program the way a user would and checks what it wrote and how it
// ended. Used by ztcl_add_script_test (tests/CMakeLists.txt):
//
//   ztcl_script_test --dir DIR --stdout EXPECTED --stderr EXPECTED --status N
//                    [--stdin FILE] [--xvfb] [--timeout SECONDS] [--lock RESOURCE]
//                    [--stdout-lines PREFIX] ...
//                    [--set VAR=VALUE] [--unset VAR] [--subst @NAME@=VALUE] ...
//                    -- PROGRAM ARG...
//
// DIR is made afresh and is the program's working directory. EXPECTED is a file
// of the exact expected text, or EMPTY, or ANY (not checked). In expected texts
// and in --set values, @TEST_DIR@ stands for DIR and every --subst name for its
// value. With --stdout-lines only the lines of the expected standard output
// that begin with one of the PREFIXes are expected (the runs of one script
// tested a few at a time against the script's whole expected output). --set and --unset change
// the environment in the order given. --xvfb
// runs the program with DISPLAY on a private Xvfb (XvfbServer.h); when no Xvfb
// is installed the runner exits with 77 (skipped), and when an installed one
// does not start, with 1. Standard input is FILE, or empty. With
// --lock, the runner first waits for the machine-wide lock of each RESOURCE
// (MachineLock.h), which other test runs on the machine take too.
//
// The program may run for SECONDS (60 unless given) times the time scale CTest
// hands on (tests/support/TimeScale.h). Past that, it is killed
// with everything it started: the runner adopts every orphaned descendant
// (PR_SET_CHILD_SUBREAPER), so that processes in process groups or sessions
// of their own are reached too. Whatever the program leaves running when it
// ends is killed the same way, and counted on standard error; so is all of
// it when the runner is asked to end (SIGINT, SIGTERM, SIGHUP), and the
// program and the Xvfb die with the runner however it ends.
// Exit status: 0 when everything matched, 1 otherwise.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/MachineLock.h"
#include "tests/support/TimeScale.h"
#include "tests/support/XvfbServer.h"

namespace {

struct Options {
  std::string dir;
  std::string expectedStdout = "ANY";
  std::string expectedStderr = "ANY";
  std::vector<std::string> stdoutLines;  // prefixes of the expected lines kept; all when none
  int status = 0;
  std::string stdinFile;
  bool xvfb = false;
  int timeout = 60;
  std::vector<std::string> locks;
  std::vector<std::pair<std::string, std::string>> environment;  // {name, value}; value "\x01" unsets
  std::vector<std::pair<std::string, std::string>> substitutions;
  std::vector<std::string> command;
};

const char kUnset[] = "\x01";

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "ztcl_script_test: " << why << "\n";
  exit(2);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string substitute(std::string text, const Options& o) {
  text = replaceAll(text, "@TEST_DIR@", o.dir);
  for (const auto& s : o.substitutions) text = replaceAll(text, s.first, s.second);
  return text;
}

std::pair<std::string, std::string> splitAssignment(const std::string& text) {
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) usage("expected NAME=VALUE, got " + text);
  return {text.substr(0, eq), text.substr(eq + 1)};
}

Options parse(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&](const char* option) -> std::string {
    if (i + 1 >= argc) usage(std::string("no value for ") + option);
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      for (++i; i < argc; ++i) o.command.push_back(argv[i]);
      break;
    }
    if (a == "--dir") o.dir = value("--dir");
    else if (a == "--stdout") o.expectedStdout = value("--stdout");
    else if (a == "--stderr") o.expectedStderr = value("--stderr");
    else if (a == "--stdout-lines") o.stdoutLines.push_back(value("--stdout-lines"));
    else if (a == "--status") o.status = atoi(value("--status").c_str());
    else if (a == "--stdin") o.stdinFile = value("--stdin");
    else if (a == "--xvfb") o.xvfb = true;
    else if (a == "--timeout") o.timeout = atoi(value("--timeout").c_str());
    else if (a == "--lock") o.locks.push_back(value("--lock"));
    else if (a == "--set") o.environment.push_back(splitAssignment(value("--set")));
    else if (a == "--unset") o.environment.push_back({value("--unset"), kUnset});
    else if (a == "--subst") o.substitutions.push_back(splitAssignment(value("--subst")));
    else usage("unknown option " + a);
  }
  if (o.dir.empty()) usage("--dir is required");
  if (o.command.empty()) usage("no program given");
  return o;
}

std::string readFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = bool(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The live descendants of root but spared and its own, as /proc tells.
std::vector<pid_t> descendants(pid_t root, pid_t spared) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // {pid, parent}
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      pid_t pid = atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "pid (name) state ppid ...": the name may hold blanks and parentheses.
      size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (state != "Z") parents.push_back({pid, parent});
    }
    closedir(proc);
  }
  std::vector<pid_t> found{root};
  for (size_t i = 0; i < found.size(); ++i)
    for (const auto& p : parents)
      if (p.second == found[i] && p.first != spared) found.push_back(p.first);
  found.erase(found.begin());
  return found;
}

// The signal that asked the runner to end, or 0.
volatile sig_atomic_t gStopSignal = 0;
void stopRequested(int signal) { gStopSignal = signal; }

// Kills every descendant of this runner but the spared one (its Xvfb) and
// reaps them, until none is left; orphans come back to the runner as their
// subreaper. The number of processes killed.
int killDescendants(pid_t spared) {
  int killed = 0;
  for (int round = 0; round < 100; ++round) {
    std::vector<pid_t> left = descendants(getpid(), spared);
    if (left.empty()) break;
    for (pid_t pid : left) {
      // Stopped first, so that none starts another while the others go.
      if (kill(pid, SIGSTOP) == 0) ++killed;
    }
    for (pid_t pid : left) kill(pid, SIGKILL);
    int status;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
    // A killed process whose parent is not this runner is reaped by that parent.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int status;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
  return killed;
}

// Runs the command; its exit status, 128 + the signal that ended it, or -1.
int run(const Options& o, const std::string& outPath, const std::string& errPath, pid_t server) {
  // The runner sleeps until a child ends (SIGCHLD, held blocked so that none
  // is missed), a stop is asked or the limit comes.
  sigset_t childEnded, before;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, &before);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(126);  // the runner is gone already
    if (chdir(o.dir.c_str()) != 0) _exit(126);
    int in = open(o.stdinFile.empty() ? "/dev/null" : o.stdinFile.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : o.command) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  const double limit = o.timeout * testsupport::timeScale();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(limit * 1000));
  int status = 0;
  int result = -1;
  for (;;) {
    // Orphans adopted meanwhile are reaped at once, as init would: a test
    // may look for a process it ended under /proc.
    pid_t done = waitpid(-1, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
      break;
    }
    if (done > 0) continue;
    if (done < 0 && errno != EINTR) break;
    if (gStopSignal) {
      std::cerr << "Stopped by signal " << gStopSignal << ": killed the program with " << killDescendants(server)
                << " processes in all.\n";
      return -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      int killed = killDescendants(server);
      std::cerr << "The program did not end within " << limit << " seconds (" << o.timeout
                << " at ZTCL_TEST_TIME_SCALE 1): killed, with " << (killed > 1 ? killed - 1 : 0)
                << " processes it started.\n";
      return -1;
    }
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    left = std::max(std::chrono::nanoseconds(1000000), std::min(left, std::chrono::nanoseconds(1000000000)));
    const timespec wait = {time_t(left.count() / 1000000000), long(left.count() % 1000000000)};
    // Returns on SIGCHLD, at the end of the wait, or early (EINTR) on a stop.
    sigtimedwait(&childEnded, nullptr, &wait);
  }
  if (int left = killDescendants(server))
    std::cerr << "The program left " << left << " processes running; killed.\n";
  return result;
}

// The lines of text that begin with one of the prefixes, each with its line end.
std::string linesBeginning(const std::string& text, const std::vector<std::string>& prefixes) {
  std::string kept;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    for (const std::string& prefix : prefixes)
      if (text.compare(at, prefix.size(), prefix) == 0) {
        kept.append(text, at, end - at);
        break;
      }
    at = end;
  }
  return kept;
}

bool check(const char* what, const std::string& expected, const std::string& actual, const Options& o,
           const std::vector<std::string>& linePrefixes = {}) {
  if (expected == "ANY") return true;
  std::string want;
  if (expected != "EMPTY") {
    bool ok;
    want = substitute(readFile(expected, &ok), o);
    if (!ok) {
      std::cerr << "Cannot read the expected " << what << " file " << expected << "\n";
      return false;
    }
    if (!linePrefixes.empty()) want = linesBeginning(want, linePrefixes);
  }
  if (want == actual) return true;
  std::cerr << "---- " << what << " expected ----\n"
            << want << "\n---- " << what << " written ----\n"
            << actual << "\n---- end ----\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  std::error_code ec;
  std::filesystem::remove_all(o.dir, ec);
  std::filesystem::create_directories(o.dir, ec);
  if (ec) usage("cannot make " + o.dir + ": " + ec.message());

  for (const auto& e : o.environment) {
    if (e.second == kUnset)
      unsetenv(e.first.c_str());
    else
      setenv(e.first.c_str(), substitute(e.second, o).c_str(), 1);
  }

  std::vector<std::unique_ptr<testsupport::MachineLock>> locks;
  for (const std::string& resource : o.locks) locks.push_back(std::make_unique<testsupport::MachineLock>(resource));

  // Orphans of the program come to this runner, which can then end them all.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct sigaction stop = {};
  stop.sa_handler = stopRequested;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &stop, nullptr);

  XvfbServer* server = nullptr;
  if (o.xvfb) {
    server = new XvfbServer;
    if (server->display().empty()) {
      bool skip = server->notInstalled();
      std::cerr << server->whyNot() << (skip ? ": skipped\n" : "\n");
      delete server;
      return skip ? 77 : 1;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
  }

  const std::string outPath = o.dir + ".stdout";
  const std::string errPath = o.dir + ".stderr";
  int status = run(o, outPath, errPath, server ? server->pid() : -1);
  delete server;

  bool ok;
  std::string out = readFile(outPath, &ok);
  std::string err = readFile(errPath, &ok);
  bool passed = true;
  if (status != o.status) {
    std::cerr << "Exit status " << status << ", expected " << o.status << "\n";
    passed = false;
  }
  passed = check("standard output", o.expectedStdout, out, o, o.stdoutLines) && passed;
  passed = check("standard error", o.expectedStderr, err, o) && passed;
  if (!passed && o.expectedStderr == "ANY") std::cerr << "---- standard error ----\n" << err << "---- end ----\n";
  return passed ? 0 : 1;
}
