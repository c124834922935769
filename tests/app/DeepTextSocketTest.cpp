// A command-socket peer sends short lines that build deep script text, long
// glob patterns, deep file name patterns and long regular expressions, to a
// handler whose interpreter runs on a stack of 256 KB, 2 MB, 8 MB and 1 GB
// (where no limit is met): each line is answered, as a result or a Tcl
// error, and the next one runs. The program's overrides of Tcl's entry points
// are linked in, as in ztcl.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tcl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/KtSocket.h"
#include "shell/TclDepthGuard.h"
#include "shell/TclHandler.h"
#include "tests/support/SmallStack.h"
#include "tests/support/TimeScale.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Sends the line (none when null) while it polls the handler, until the
// answer ends with the prompt.
std::string ask(TclHandler& handler, int fd, const char* line) {
  std::string bytes = line ? std::string(line) + "\n" : std::string();
  std::string answer;
  size_t sent = 0;
  const auto end = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::milliseconds(120000));
  while (std::chrono::steady_clock::now() < end) {
    if (sent < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) sent += size_t(n);
    }
    bool busy = handler.poll();
    char buf[4096];
    ssize_t got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (got > 0) answer.append(buf, size_t(got));
    if (sent == bytes.size() && answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "> ") == 0) return answer;
    if (!busy && got <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "no answer to " << bytes.substr(0, 60);
  return answer;
}

// The status line and the first line of the result.
std::string firstLines(const std::string& answer) {
  size_t status = answer.find('\n');
  size_t count = answer.find('\n', status + 1);
  size_t result = answer.find('\n', count + 1);
  if (status == std::string::npos || count == std::string::npos || result == std::string::npos) return answer;
  return answer.substr(0, status) + ": " + answer.substr(count + 1, result - count - 1);
}

struct Row {
  const char* line;
  const char* deep;     // the answer where the stack does not take the text
  const char* shallow;  // the answer on a stack that does
};

// Depths as the script test takes them: past what the stack holds of the
// cheapest level of each shape.
const Row kRows[] = {
    {"set a(1) 1; eval \"set x [string repeat {$a(} $n]1[string repeat ) $n]\"",
     "error: Script nested too deeply for the stack.", "ok: 1"},
    {"subst [string repeat {$a(} $n]1[string repeat ) $n]", "error: Script nested too deeply for the stack.", "ok: 1"},
    {"string match [string repeat *? $g] [string repeat a $g]", "ok: 1", "ok: 1"},
    {"lsearch -glob [list [string repeat a $g]] [string repeat *? $g]", "ok: 0", "ok: 0"},
    {"switch -glob [string repeat a $g] [string repeat *? $g] {set r yes}", "ok: yes", "ok: yes"},
    {"llength [glob -nocomplain [string repeat \\{a $b][string repeat \\} $b]]",
     "error: File name pattern nested too deeply for the stack.", "ok: 0"},
    // A long pattern is compiled on a stack of its own: Tcl's answers and its
    // own limits hold on every stack.
    {"regexp ***=[string repeat a 12000] b", "ok: 0", "ok: 0"},
    {"regexp ***=[string repeat a 100000] b", "error: couldn't compile regular expression pattern: out of memory",
     "error: couldn't compile regular expression pattern: out of memory"},
    // Alternatives nest in what Tcl builds of them, and in the matching of them.
    {"regexp [string repeat a| $re]b b", "error: couldn't compile regular expression pattern: too complex for the stack",
     "error: couldn't compile regular expression pattern: regular expression is too complex"},
    {"set r after", "ok: after", "ok: after"},
};

void serveDeepLines(size_t stack, bool limited) {
  TclHandler handler;
  int probe = SocketCreate();
  ASSERT_EQ(SocketBindLoopback(probe, 0), probe);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
  close(probe);
  handler.setPort(ntohs(a.sin_port));
  testing::internal::CaptureStderr();
  handler.listen();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(handler.isListening());
  int fd = SocketCreate();
  ASSERT_TRUE(SocketConnect(fd, "127.0.0.1", handler.port()));
  EXPECT_EQ(ask(handler, fd, nullptr), "> ");
  size_t bytes = limited ? stack : size_t(2) << 20;
  std::string sizes = "set n " + std::to_string(bytes / 200 + 1000) + "; set g " + std::to_string(bytes / 64 + 1000) +
                      "; set b " + std::to_string(bytes / 400 + 100) + "; set re " + std::to_string(bytes / 32 + 1000);
  ask(handler, fd, sizes.c_str());
  for (const Row& row : kRows) {
    std::string answer = firstLines(ask(handler, fd, row.line));
    EXPECT_EQ(answer, limited ? row.deep : row.shallow) << row.line;
  }
  close(fd);
  handler.closeConnection();
  handler.close();
}

}  // namespace

TEST(DeepTextSocket, EveryLineIsAnsweredOnEveryStack) {
  setenv("TCL_LIBRARY", ZTCL_TCL_SCRIPT_DIR, 1);
  for (size_t stack : {size_t(256) << 10, size_t(2) << 20, size_t(8) << 20}) {
    SCOPED_TRACE(std::to_string(stack >> 10) + " KB");
    testsupport::onStackOf(stack, [stack] {
      serveDeepLines(stack, true);
      Tcl_FinalizeThread();
    });
  }
  SCOPED_TRACE("1 GB");
  testsupport::onStackOf(size_t(1) << 30, [] {
    serveDeepLines(size_t(1) << 30, false);
    Tcl_FinalizeThread();
  });
}

}  // namespace ZTCL_TEST_FILE_ID
