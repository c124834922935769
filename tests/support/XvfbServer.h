#pragma once
// XvfbServer starts a private Xvfb on a display number the server picks itself
// (-displayfd), for tests that need X, and stops it again when it goes, or
// when the process that made it ends (a test killed on its time limit). The
// constructor returns once the server has answered a client's greeting, or
// has failed: it waits on the server's own word (the display number it writes
// once it takes clients, or its end), for as long as a server slow to start
// on a busy machine may take (a minute at time scale 1, support/TimeScale.h).
// When no server runs, display() is empty and whyNot() says why; a test skips
// only when notInstalled() (no Xvfb on the PATH), and fails when an installed
// Xvfb did not start, so a broken X server never passes for a skipped one.
// The server never resets (-noreset): by default an X server rebuilds itself
// whenever its last client leaves, and refuses a client that comes meanwhile,
// so a test's short-lived client (xwininfo, xdotool) could make the program's
// own connection fail.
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
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TimeScale.h"

class XvfbServer {
public:
  XvfbServer() { start(); }
  ~XvfbServer() {
    stop();
    if (log_ >= 0) close(log_);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":<n>", or empty when no server runs.
  const std::string& display() const { return display_; }
  // The server's process, -1 when none runs.
  pid_t pid() const { return pid_; }
  // Why no server runs; empty when one does.
  const std::string& whyNot() const { return whyNot_; }
  // True when no server runs because there is no Xvfb to start.
  bool notInstalled() const { return notInstalled_; }

private:
  // How long the server may take to start, in ms at time scale 1.
  static constexpr int kStartLimitMs = 60000;

  void start() {
    int fds[2];
    int execError[2];
    if (pipe(fds) != 0) return fail(std::string("no pipe for Xvfb: ") + std::strerror(errno), false);
    if (pipe2(execError, O_CLOEXEC) != 0) {
      close(fds[0]);
      close(fds[1]);
      return fail(std::string("no pipe for Xvfb: ") + std::strerror(errno), false);
    }
    // What the server says, kept for the reason of a failed start.
    log_ = memfd_create("xvfb-log", MFD_CLOEXEC);
    pid_ = fork();
    if (pid_ < 0) {
      for (int fd : {fds[0], fds[1], execError[0], execError[1]}) close(fd);
      return fail(std::string("no process for Xvfb: ") + std::strerror(errno), false);
    }
    if (pid_ == 0) {
      // The server goes with the test program, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      close(execError[0]);
      int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(log_ >= 0 ? log_ : null, 2);
      }
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "640x480x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      int error = errno;
      ssize_t written = write(execError[1], &error, sizeof error);
      (void)written;
      _exit(127);
    }
    close(fds[1]);
    close(execError[1]);
    // The server writes its display number and a line end once it takes
    // clients; the pipe ends when the server does, or could not be run.
    const int limitMs = testsupport::scaledMs(kStartLimitMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::string number;
    bool ended = false;
    bool timedOut = false;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      int n = ::poll(&p, 1, msUntil(deadline));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) timedOut = true;
      if (n <= 0) break;
      char c;
      ssize_t got = read(fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) ended = true;
      if (got <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    int error = 0;
    ssize_t got;
    while ((got = read(execError[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(execError[0]);
    if (got == ssize_t(sizeof error)) {
      // The child ends at once; its status tells nothing more.
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
      notInstalled_ = error == ENOENT;
      return fail(notInstalled_ ? "Xvfb is not installed" : std::string("Xvfb could not be run: ") + std::strerror(error),
                  false);
    }
    if (ended || number.empty()) {
      return fail(timedOut ? "Xvfb did not take clients within " + std::to_string(limitMs) + " ms"
                           : "Xvfb ended before it took clients",
                  ended);
    }
    if (!answers(number, deadline)) return fail("Xvfb on :" + number + " did not answer a client", false);
    display_ = ":" + number;
  }

  // Records why no server runs, with how the server ended (once it has, when
  // `ended`; stopped otherwise) and the end of what it said.
  void fail(const std::string& why, bool ended) {
    whyNot_ = why;
    if (pid_ > 0) {
      if (!ended) kill(pid_, SIGTERM);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
      if (ended && WIFEXITED(status)) whyNot_ += " (status " + std::to_string(WEXITSTATUS(status)) + ")";
      if (ended && WIFSIGNALED(status)) whyNot_ += " (signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    if (log_ >= 0) {
      char text[2048];
      off_t size = lseek(log_, 0, SEEK_END);
      off_t from = size > off_t(sizeof text) ? size - off_t(sizeof text) : 0;
      ssize_t n = pread(log_, text, sizeof text, from);
      if (n > 0) whyNot_ += "; it said:\n" + std::string(text, size_t(n));
      close(log_);
      log_ = -1;
    }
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
  int log_ = -1;
  bool notInstalled_ = false;
  std::string display_;
  std::string whyNot_;
};
