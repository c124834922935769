#pragma once
// XvfbServer starts a private Xvfb on a display number the server picks itself
// (-displayfd), for tests that need X, and stops it again when it goes, or
// when the process that made it ends (a test killed on its time limit). When
// Xvfb is not installed or does not start, display() is empty and the caller
// skips its test, so the tests also pass on a machine without any X server.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TimeScale.h"

class XvfbServer {
public:
  XvfbServer() { start(); }
  ~XvfbServer() { stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":<n>", or empty when no server runs.
  const std::string& display() const { return display_; }
  // The server's process, -1 when none runs.
  pid_t pid() const { return pid_; }

private:
  void start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ < 0) {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    if (pid_ == 0) {
      // The server goes with the test program, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number and a line end once it accepts clients.
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      int n = ::poll(&p, 1, testsupport::scaledMs(20000));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      char c;
      ssize_t got = read(fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      stop();
      return;
    }
    display_ = ":" + number;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    display_.clear();
  }

  pid_t pid_ = -1;
  std::string display_;
};
