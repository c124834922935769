// Runs one program the way a user would and checks what it wrote and how it
// ended. Used by ztcl_add_script_test (tests/CMakeLists.txt):
//
//   ztcl_script_test --dir DIR --stdout EXPECTED --stderr EXPECTED --status N
//                    [--stdin FILE] [--xvfb] [--timeout SECONDS]
//                    [--set VAR=VALUE] [--unset VAR] [--subst @NAME@=VALUE] ...
//                    -- PROGRAM ARG...
//
// DIR is made afresh and is the program's working directory. EXPECTED is a file
// of the exact expected text, or EMPTY, or ANY (not checked). In expected texts
// and in --set values, @TEST_DIR@ stands for DIR and every --subst name for its
// value. --set and --unset change the environment in the order given. --xvfb
// runs the program with DISPLAY on a private Xvfb; when none can be started the
// runner exits with 77 (skipped). Standard input is FILE, or empty.
// Exit status: 0 when everything matched, 1 otherwise.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/XvfbServer.h"

namespace {

struct Options {
  std::string dir;
  std::string expectedStdout = "ANY";
  std::string expectedStderr = "ANY";
  int status = 0;
  std::string stdinFile;
  bool xvfb = false;
  int timeout = 60;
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
    else if (a == "--status") o.status = atoi(value("--status").c_str());
    else if (a == "--stdin") o.stdinFile = value("--stdin");
    else if (a == "--xvfb") o.xvfb = true;
    else if (a == "--timeout") o.timeout = atoi(value("--timeout").c_str());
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

// Runs the command; its exit status, 128 + the signal that ended it, or -1.
int run(const Options& o, const std::string& outPath, const std::string& errPath) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      std::cerr << "The program did not end within " << o.timeout << " seconds; killed.\n";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool check(const char* what, const std::string& expected, const std::string& actual, const Options& o) {
  if (expected == "ANY") return true;
  std::string want;
  if (expected != "EMPTY") {
    bool ok;
    want = substitute(readFile(expected, &ok), o);
    if (!ok) {
      std::cerr << "Cannot read the expected " << what << " file " << expected << "\n";
      return false;
    }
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

  XvfbServer* server = nullptr;
  if (o.xvfb) {
    server = new XvfbServer;
    if (server->display().empty()) {
      delete server;
      std::cerr << "Xvfb could not be started: skipped\n";
      return 77;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
  }

  const std::string outPath = o.dir + ".stdout";
  const std::string errPath = o.dir + ".stderr";
  int status = run(o, outPath, errPath);
  delete server;

  bool ok;
  std::string out = readFile(outPath, &ok);
  std::string err = readFile(errPath, &ok);
  bool passed = true;
  if (status != o.status) {
    std::cerr << "Exit status " << status << ", expected " << o.status << "\n";
    passed = false;
  }
  passed = check("standard output", o.expectedStdout, out, o) && passed;
  passed = check("standard error", o.expectedStderr, err, o) && passed;
  if (!passed && o.expectedStderr == "ANY") std::cerr << "---- standard error ----\n" << err << "---- end ----\n";
  return passed ? 0 : 1;
}
