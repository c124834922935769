#pragma once
// XvfbServer starts a private Xvfb on a display number the server picks itself
// (-displayfd), for tests that need X, and stops it again when it goes, or
// when the process that made it ends (a test killed on its time limit). When
// Xvfb is not installed or does not start, display() is empty and the caller
// skips its test, so the tests also pass on a machine without any X server.
// The server never resets (-noreset): by default an X server rebuilds itself
// whenever its last client leaves, and refuses a client that comes meanwhile,
// so a test's short-lived client (xwininfo, xdotool) could make the program's
// own connection fail. The constructor returns once the server has answered
// a client's greeting.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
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
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "640x480x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number and a line end once it accepts clients.
    const auto deadline = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::milliseconds(20000));
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      int n = ::poll(&p, 1, msUntil(deadline));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      char c;
      ssize_t got = read(fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty() || !answers(number, deadline)) {
      stop();
      return;
    }
    display_ = ":" + number;
  }

  static int msUntil(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
  }

  // True once the server on the display number accepts a client on its local
  // socket and answers its greeting with success, tried until the deadline.
  static bool answers(const std::string& number, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      if (greets(number, deadline)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // A client's socket connected to the server's local socket, as Xlib finds
  // it (the abstract name first, then the file), or -1.
  static int connectLocal(const std::string& number) {
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (bool abstract : {true, false}) {
      int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (s < 0) return -1;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
      socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
      if (connect(s, reinterpret_cast<sockaddr*>(&address), length) == 0) return s;
      close(s);
    }
    return -1;
  }

  // One try: the X connection setup (protocol 11.0, no authorization) and the
  // first byte of the answer, 1 for success. The connection is closed again.
  static bool greets(const std::string& number, std::chrono::steady_clock::time_point deadline) {
    int s = connectLocal(number);
    if (s < 0) return false;
    bool ok = false;
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (send(s, setup, sizeof setup, MSG_NOSIGNAL) == ssize_t(sizeof setup)) {
      for (;;) {
        pollfd p{s, POLLIN, 0};
        int n = ::poll(&p, 1, msUntil(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        unsigned char status = 0;
        ssize_t got = recv(s, &status, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        ok = got == 1 && status == 1;
        break;
      }
    }
    close(s);
    return ok;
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
