#include "shell/TclHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/KtLog.h"
#include "base/KtSocket.h"
#include "tests/shell/TclTestTree.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeScale.h"

namespace ZTCL_TEST_FILE_ID {

using testtree::Node;
using testtree::Shell;

namespace {

struct Case {
  const char* script;
  int code;
  const char* result;
};

void run(Shell& sh, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(sh.eval(c->script), c->code) << c->script;
    EXPECT_EQ(sh.result, c->result) << c->script;
  }
}

}  // namespace

TEST(TclHandler, TopLevelCommandsAndDispatch) {
  Shell sh;
  const Case cases[] = {
      {".a.who 1 {2 3}", 0, "C .a 1 {2 3}"},
      {".a.x.who", 0, "C .a.x"},
      {".b.who", 0, "D .b"},                                // most derived class first
      {".b.read", 1, "C:read expects 1 parameters"},        // then its base class
      {".who", 0, "TestApp "},                              // the empty path is the root
      {".a.b", 1, "Unknown command '.a.b'."},
      {".a.nomethod x", 1, "Unknown command '.a.nomethod'."},
      {".nosuch.who", 1, "Unknown command '.nosuch.who'."},
      {"with nosuch", 1, "Unknown object 'nosuch'."},
      {"with .nosuch", 1, "Unknown object '.nosuch'."},
      {"endwith", 1, "No current objects."},
      {"with", 0, ""},
      {"random 1", 1, "Random requires 0 parameters."},
      {"debug", 1, "Debug requires 1 parameter."},
      {"debug maybe", 1, "expected boolean value but got \"maybe\""},
      {"debug 0", 0, ""},
      {"x", 1, "invalid command name \"x\""},
      {"unknown", 1, "wrong # args: should be \"unknown word ?arg ...?\""},
      {"array set arr {k v}; parray arr", 0, ""},  // auto-loaded through tcl_unknown
  };
  run(sh, std::begin(cases), std::end(cases));
  EXPECT_EQ(sh.eval("random"), 0);
  double r = std::stod(sh.result);
  EXPECT_TRUE(r >= 0 && r < 1) << sh.result;
}

TEST(TclHandler, WithObjects) {
  Shell sh;
  const Case cases[] = {
      {"with .a", 0, ".a"},
      {"with .b", 0, ".a .b"},
      {"who 1", 0, "D .b 1"},      // the newest with-object first
      {"msgbox 1 2 3", 0, ""},     // .b has no msgbox: D's base class C takes it
      {"with x", 0, ".a .b .a.x"}, // a relative name: the oldest with-object first
      {"who", 0, "C .a.x"},
      {"endwith; endwith; who", 0, "C .a"},
      {"endwith extra words", 0, ""},
      {"with", 0, ""},
      {"with {}", 0, "{}"},  // the root
      {"who", 0, "TestApp "},
      {"endwith", 0, ""},
      {"with .a {who 2}", 0, "C .a 2"},
      {"with", 0, ""},
      {"with .a {error boom}", 1, "boom"},
      {"with", 0, ""},
      {"with .a {with .b; who}", 0, "D .b"},  // the last with-object is dropped afterwards
      {"with", 0, ".a"},
      {"endwith", 0, ""},
      {"with .a ignored words", 0, ".a"},
      {"endwith", 0, ""},
      {"proc p {} {with .b; who}; p", 0, "D .b"},  // a procedure has its own list
      {"with", 0, ""},
  };
  run(sh, std::begin(cases), std::end(cases));
}

TEST(TclHandler, WithNeverEvaluatesAPath) {
  Shell sh;
  sh.root.add("q[set hacked 1]$x", Node::cClasses());
  EXPECT_EQ(sh.eval("with {.q[set hacked 1]$x}"), 0) << sh.result;
  EXPECT_EQ(sh.eval("info exists hacked"), 0);
  EXPECT_EQ(sh.result, "0");
  EXPECT_EQ(sh.eval("lindex $kem_with_current_objects 0"), 0);
  EXPECT_EQ(sh.result, ".q[set hacked 1]$x");
  EXPECT_EQ(sh.eval("who"), 0);
  EXPECT_EQ(sh.result, "C .q[set hacked 1]$x");
}

TEST(TclHandler, EchoWritesTheWordsToTheLog) {
  Shell sh;
  testsupport::TempDir dir;
  KtLogSetPath((dir / "default.log").c_str());
  sh.handler->setEchoCommands(true);
  sh.eval(".a.who {1 2}");
  std::string text = testsupport::readFile(dir / "default.log");
  EXPECT_NE(text.find(") Tcl: .a.who {1 2}\n"), std::string::npos) << text;
}

TEST(TclHandler, ParsePoint) {
  Shell sh;
  float p[3] = {0, 0, 0};
  EXPECT_EQ(sh.handler->parsePoint("1 2.5 -3", p), 0);
  EXPECT_EQ(p[1], 2.5f);
  EXPECT_EQ(sh.handler->parsePoint("1 2", p), 1);
  EXPECT_EQ(sh.interp->result(), "The given point must be a list containing 3 floats.");
  EXPECT_EQ(sh.handler->parsePoint("1 x 3", p), 1);
  EXPECT_EQ(sh.interp->result(), "expected floating-point number but got \"x\"");
  for (const char* list : {"1 Inf 3", "1 2 -1e39"}) {
    EXPECT_EQ(sh.handler->parsePoint(list, p), 1) << list;
    EXPECT_EQ(sh.interp->result(), "The given point must be a list containing 3 floats.") << list;
  }
  EXPECT_EQ(p[1], 2.5f);
}

TEST(TclHandler, BorrowedInterpreterLosesTheCommands) {
  TclInterp interp;
  {
    TclHandler handler(&interp);
    testtree::registerAll(&handler);
    EXPECT_EQ(interp.eval("endwith"), 1);
    EXPECT_EQ(interp.result(), "No current objects.");
  }
  EXPECT_EQ(interp.eval("with"), 1);
  EXPECT_EQ(interp.eval("C:who .a"), 1);
  EXPECT_EQ(interp.result(), "invalid command name \"C:who\"");
}

// A connection over a socket pair: the handler holds one end, the test the other.
struct Peer {
  explicit Peer(Shell& shell) : sh(shell) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    sh.handler->attach(fds[0]);
  }
  ~Peer() { closePeer(); }
  // Hands the bytes to the handler as the server would, over as many calls
  // as it takes.
  void feed(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) at += sh.handler->receive(bytes.data() + at, bytes.size() - at);
  }
  // What the handler has answered so far.
  std::string take() {
    char buf[4096];
    ssize_t n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  }
  void closePeer() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  Shell& sh;
  int fds[2] = {-1, -1};
};

TEST(TclHandler, SocketProtocol) {
  Shell sh;
  Peer peer(sh);
  auto feed = [&](const std::string& bytes) { peer.feed(bytes); };
  auto take = [&]() { return peer.take(); };
  sh.handler->setGreeting("hello\n");
  sh.handler->connectionOpened();
  EXPECT_EQ(take(), "hello\n> ");
  feed("set v {a\r\n");
  EXPECT_EQ(take(), "+ ");
  feed("b}\n");
  EXPECT_EQ(take(), "ok\n2\na\nb\n> ");
  feed("error boom\n");
  EXPECT_EQ(take(), "error\n1\nboom\n> ");
  feed("with .a\n");
  EXPECT_EQ(take(), "ok\n1\n.a\n.a> ");
  feed("\n");
  EXPECT_EQ(take(), "ok\n1\n\n.a> ");
  peer.closePeer();
  feed("who\n");  // a closed peer: no signal, and the connection is closed
  EXPECT_FALSE(sh.handler->hasConnection());
  feed("who\n");  // nothing to write to any more
}

// A command past a limit is consumed through its own end without running any
// of its lines, whatever its shape: each line that leaves it open is answered
// "+ ", its end with the refusal; then the next command runs. The shapes: one
// line past the length limit, lines that add up past it in a braced word, one
// line past it that opens a brace, a dollar sign before a non-ASCII byte in a
// quoted word, a bare word and an array index, 5,000 open brackets; and a
// short command nested past the nesting limit; and a command holding a NUL
// byte, which is never cut there.
TEST(TclHandler, SocketRefusesACommandPastALimitWhole) {
  Shell sh;
  Peer peer(sh);
  const std::string tooLong = std::string("error\n1\n") + TclInterp::kCommandTooLong + "\n> ";
  const size_t nesting = sh.interp->commandNestingLimit();
  const std::string tooDeep = "error\n1\n" + TclInterp::commandTooDeep(nesting) + "\n> ";
  const std::string holdsNul = std::string("error\n1\n") + TclInterp::kCommandHoldsNul + "\n> ";
  const size_t limit = size_t(TclInterp::kMaxCommandLength);
  // Lines that would run if read as commands of their own.
  sh.eval("rename exit {}; proc exit {args} {lappend ::ran exit}");
  const std::string data = "exit 7\nlappend ran data\nset ran leak\n";
  const std::string quarter(limit / 4, 'y');
  const std::string fill = quarter + "\n" + quarter + "\n" + quarter + "\n" + quarter + "\n";
  std::string brackets;
  for (int i = 0; i < 5000; ++i) brackets += "[list ";
  std::string tooDeepBrackets;
  for (size_t i = 0; i <= nesting; ++i) tooDeepBrackets += "[list ";
  struct Row {
    const char* label;
    std::string bytes;
    const std::string& refusal;
  } rows[] = {
      {"one line", "set v " + std::string(limit, 'x') + "\n", tooLong},
      {"braced lines", "set v {\n" + fill + data + "}; lappend ran tail\n", tooLong},
      {"one line opening a brace", "set v {" + std::string(limit, 'z') + "{\n}\n" + data + "}; lappend ran tail\n",
       tooLong},
      {"quoted $\xc3\xa9", "set v \"$\xc3\xa9\n" + fill + data + "\"; lappend ran tail\n", tooLong},
      {"quoted $\xe2\x82\xac", "puts \"Preis: $\xe2\x82\xac\n" + fill + data + "\"\n", tooLong},
      {"bare $\xc3\xa9", "set v a$\xc3\xa9[list\n" + fill + data + "]; lappend ran tail\n", tooLong},
      {"index $\xc3\xa9", "set v $a($\xc3\xa9\n" + fill + data + "); lappend ran tail\n", tooLong},
      {"5,000 brackets", "set v " + brackets + "\n" + fill + data + std::string(5000, ']') + "\n", tooLong},
      {"nested too deep", "set v " + tooDeepBrackets + "\n" + data + std::string(nesting + 1, ']') + "\n", tooDeep},
      {"a NUL byte", std::string("lappend ran cut\0; set v {\n", 26) + data + "}; lappend ran tail\n", holdsNul},
  };
  int after = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    peer.feed(row.bytes);
    const size_t lines = size_t(std::count(row.bytes.begin(), row.bytes.end(), '\n'));
    std::string continued;
    for (size_t i = 1; i < lines; ++i) continued += "+ ";
    EXPECT_EQ(peer.take(), continued + row.refusal);
    peer.feed("set after " + std::to_string(++after) + "\n");
    EXPECT_EQ(peer.take(), "ok\n1\n" + std::to_string(after) + "\n> ");
  }
  peer.feed("list [info exists ran] [info exists v] {a\n");
  EXPECT_EQ(peer.take(), "+ ");
  peer.feed("b}\n");
  EXPECT_EQ(peer.take(), "ok\n2\n0 0 {a\nb}\n> ");
}

namespace {

// How long a test waits for an answer before it gives up.
const std::chrono::milliseconds kPatience = testsupport::scaled(std::chrono::milliseconds(60000));

// A shell whose handler listens on a free loopback port, and its clients.
struct Loopback {
  Shell sh;
  Loopback() {
    int probe = SocketCreate();
    EXPECT_EQ(SocketBindLoopback(probe, 0), probe);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
    close(probe);
    sh.handler->setPort(ntohs(a.sin_port));
    testing::internal::CaptureStderr();
    sh.handler->listen();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sh.handler->isListening());
  }
  ~Loopback() {
    sh.handler->closeConnection();
    sh.handler->close();
  }
  int connect() {
    int fd = SocketCreate();
    EXPECT_TRUE(SocketConnect(fd, "127.0.0.1", sh.handler->port()));
    return fd;
  }
  // Sends the bytes while it polls; then, unless `answered` is false, polls
  // on until the answer ends with a prompt ("> " or "+ "), and gives it back.
  std::string exchange(int fd, const std::string& bytes, bool answered = true) {
    std::string answer;
    size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
      bool busy = false;
      if (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent += size_t(n);
        busy = n > 0;
      }
      busy = sh.handler->poll() || busy;
      char buf[4096];
      ssize_t got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (got > 0) answer.append(buf, size_t(got));
      if (sent == bytes.size() &&
          (!answered || (answer.size() >= 2 && (answer.compare(answer.size() - 2, 2, "> ") == 0 ||
                                                answer.compare(answer.size() - 2, 2, "+ ") == 0))))
        return answer;
      if (!busy && got <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no answer; sent " << sent << " of " << bytes.size() << ", got [" << answer << "]";
    return answer;
  }
  // Closes the client and polls until the handler has seen it go.
  void hangUp(int fd) {
    close(fd);
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (sh.handler->hasConnection() && std::chrono::steady_clock::now() < end) {
      if (!sh.handler->poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(sh.handler->hasConnection());
  }
};

}  // namespace

TEST(TclHandler, CommandSocketOverLoopback) {
  Loopback lb;
  int client = lb.connect();
  EXPECT_EQ(lb.exchange(client, ""), "> ");
  EXPECT_EQ(lb.exchange(client, "set v {a\n"), "+ ");
  EXPECT_EQ(lb.exchange(client, "b}\r\n"), "ok\n2\na\nb\n> ");
  EXPECT_EQ(lb.exchange(client, "error boom\n"), "error\n1\nboom\n> ");
  EXPECT_EQ(lb.exchange(client, "with .a\n"), "ok\n1\n.a\n.a> ");
  EXPECT_EQ(lb.exchange(client, "who\n"), "ok\n1\nC .a\n.a> ");
  lb.hangUp(client);
}

// A command word that nothing takes is named in the answer escaped and cut as
// messages quote words, whatever its form: control bytes, C1 as UTF-8 and as
// a lone byte, invalid UTF-8, 300 bytes, braces and quotes, a dotted path,
// and a bare word under `with`.
TEST(TclHandler, UnknownWordsAreQuotedOnTheCommandSocket) {
  Loopback lb;
  int client = lb.connect();
  EXPECT_EQ(lb.exchange(client, ""), "> ");
  const std::string invalid = "invalid command name ";
  const struct Row {
    std::string command;
    std::string message;
  } rows[] = {
      {"no\x1b" "csuch", invalid + "\"no\\x1bcsuch\""},
      {"c1\xc2\x9bJ", invalid + "\"c1\\u009bJ\""},
      {"c1\x9bJ", invalid + "\"c1\\x9bJ\""},
      {"bad\xe0\x80x", invalid + "\"bad\xe0\\x80x\""},
      {std::string(300, 'w'), invalid + "\"" + std::string(200, 'w') + "...\""},
      {"{a{b}\"c\x07}", invalid + "\"a{b}\"c\\x07\""},
      {".a.no\x1b" "c", "Unknown command '.a.no\\x1bc'."},
      {"with .a {no\x1b" "c 1}", invalid + "\"no\\x1bc\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    EXPECT_EQ(lb.exchange(client, row.command + "\n"), "error\n1\n" + row.message + "\n> ");
  }
  lb.hangUp(client);
}

// Each connection starts with an empty line and no command pending: what a
// client left unfinished when it went never runs, neither alone nor as part
// of the next client's command.
TEST(TclHandler, ClosedClientsTextNeverRuns) {
  Loopback lb;
  const size_t limit = size_t(TclInterp::kMaxCommandLength);
  struct Row {
    const char* label;
    std::string first;   // what the first client sends before it goes
    const char* second;  // the next client's command
    const char* answer;
  } rows[] = {
      {"a line without its end", "puts stderr LEAK; set fromA 1 ;#", "set b 2\n", "ok\n1\n2\n> "},
      {"an open procedure body", "proc evil {} {\nset fromA 1\n", "set ok 1\n", "ok\n1\n1\n> "},
      {"a line past the limit without its end", "set fromA " + std::string(limit + 10, 'x'), "set c 3\n",
       "ok\n1\n3\n> "},
      {"a refused command still open", "set fromA {\n" + std::string(limit, 'x') + "\n", "set d 4\n",
       "ok\n1\n4\n> "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    int first = lb.connect();
    EXPECT_EQ(lb.exchange(first, ""), "> ");
    // Lines it ended are answered "+ " before it goes.
    lb.exchange(first, row.first, row.first.back() == '\n');
    lb.hangUp(first);
    int second = lb.connect();
    EXPECT_EQ(lb.exchange(second, ""), "> ");
    EXPECT_EQ(lb.exchange(second, row.second), row.answer);
    lb.hangUp(second);
  }
  EXPECT_EQ(lb.sh.eval("list [info exists fromA] [info procs evil]"), 0);
  EXPECT_EQ(lb.sh.result, "0 {}");
}

namespace {

// The longest one call of poll may last: far above what one block, one
// command or one step of output takes, on a loaded machine too, and far below
// the seconds a call lasted while it waited for a peer to read (the stall
// limit is 5 seconds).
std::chrono::steady_clock::duration longestPoll() {
  return std::min(testsupport::scaled(std::chrono::milliseconds(1000)), std::chrono::milliseconds(2500));
}

}  // namespace

// One call of poll runs at most one command, and a peer that keeps sending
// never holds it: while a peer streams 2 MB of comment lines (and reads its
// answers), no call lasts anywhere near the seconds one lasted when it read
// for as long as bytes came.
TEST(TclHandler, OnePollServesABoundedTurn) {
  const auto kLongestPoll = longestPoll();
  Loopback lb;
  int client = lb.connect();
  EXPECT_EQ(lb.exchange(client, ""), "> ");
  ASSERT_EQ(send(client, "set a 1\nset b 2\n", 16, MSG_NOSIGNAL), 16);
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (lb.sh.eval("info exists a") == 0 && lb.sh.result == "0" && std::chrono::steady_clock::now() < end) {
    if (!lb.sh.handler->poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(lb.sh.eval("list [info exists a] [info exists b]"), 0);
  EXPECT_EQ(lb.sh.result, "1 0");
  const std::string both = "ok\n1\n1\n> ok\n1\n2\n> ";
  std::string answers;
  while (answers.size() < both.size() && !testing::Test::HasFailure()) answers += lb.exchange(client, "");
  EXPECT_EQ(answers, both);

  const std::string comment = "# " + std::string(61, 'c') + "\n";
  const int lines = (2 << 20) / int(comment.size());
  std::string stream;
  for (int i = 0; i < lines; ++i) stream += comment;
  std::atomic<bool> answered{false};
  std::thread reader([&] {
    // One prompt for each line.
    int prompts = 0;
    std::string tail;
    char buf[65536];
    while (prompts < lines) {
      ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      tail.append(buf, size_t(n));
      for (size_t at = 0; (at = tail.find("> ", at)) != std::string::npos; at += 2) ++prompts;
      tail.erase(0, tail.size() - 1);
    }
    answered = prompts == lines;
  });
  std::thread sender([&] {
    for (size_t at = 0; at < stream.size();) {
      ssize_t n = send(client, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += size_t(n);
    }
  });
  auto longest = std::chrono::steady_clock::duration::zero();
  long calls = 0;
  const auto streamEnd = std::chrono::steady_clock::now() + kPatience;
  while (!answered && std::chrono::steady_clock::now() < streamEnd) {
    const auto start = std::chrono::steady_clock::now();
    lb.sh.handler->poll();
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    ++calls;
  }
  sender.join();
  shutdown(client, SHUT_RDWR);
  reader.join();
  EXPECT_TRUE(answered);
  EXPECT_GE(calls, lines);
  EXPECT_LT(longest, kLongestPoll) << std::chrono::duration<double>(longest).count() << " s";
  lb.hangUp(client);
}

namespace {

// A client whose receive buffer is small, and a handler whose send buffer is,
// so that an answer of a few MB is more than the sockets hold.
int connectSmall(Loopback& lb) {
  int size = 64 << 10;
  EXPECT_EQ(setsockopt(lb.sh.handler->listener(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size), 0);
  int fd = SocketCreate();
  EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size), 0);
  EXPECT_TRUE(SocketConnect(fd, "127.0.0.1", lb.sh.handler->port()));
  return fd;
}

}  // namespace

// A peer that reads its answer slowly, a bounded amount at intervals, gets
// it whole and in order with the next command's, while no call of poll waits
// for it: the answer goes out a step a call.
TEST(TclHandler, ASlowReaderNeverHoldsAPoll) {
  Loopback lb;
  int client = connectSmall(lb);
  EXPECT_EQ(lb.exchange(client, ""), "> ");
  // 37 bytes a period, so a lost or repeated piece of any power-of-two size shows.
  const std::string period = "0123456789abcdefghijklmnopqrstuvwxyz:";
  const size_t periods = 60000;  // 2.2 MB
  std::string expected = "ok\n1\n";
  for (size_t i = 0; i < periods; ++i) expected += period;
  expected += "\n> ok\n1\n1\n> ";
  const std::string commands = "string repeat " + period + " " + std::to_string(periods) + "\nset after 1\n";
  ASSERT_EQ(send(client, commands.data(), commands.size(), MSG_NOSIGNAL), ssize_t(commands.size()));

  std::string got;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    // 32 KB every 50 ms: a write that waits for the whole answer holds one
    // call for seconds.
    std::vector<char> buf(32 << 10);
    while (got.size() < expected.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ssize_t n = recv(client, buf.data(), std::min(buf.size(), expected.size() - got.size()), MSG_WAITALL);
      if (n <= 0) break;
      got.append(buf.data(), size_t(n));
    }
    done = true;
  });
  auto longest = std::chrono::steady_clock::duration::zero();
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!done && std::chrono::steady_clock::now() < end) {
    const auto start = std::chrono::steady_clock::now();
    const bool worked = lb.sh.handler->poll();
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    if (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!done) shutdown(client, SHUT_RDWR);
  reader.join();
  EXPECT_EQ(got.size(), expected.size());
  const size_t same = size_t(std::distance(got.begin(), std::mismatch(got.begin(), got.end(), expected.begin()).first));
  EXPECT_TRUE(got == expected) << "the answers differ from byte " << same;
  EXPECT_LT(longest, longestPoll()) << std::chrono::duration<double>(longest).count() << " s";
  EXPECT_EQ(lb.sh.handler->outputWaiting(), 0u);
  lb.hangUp(client);
}

// A peer that sends commands and never reads their answers cannot hold the
// caller nor make output pile up: no call waits for it, no command of its
// runs while an answer waits, and once it has taken nothing for the stall
// limit the connection is closed; the next client is served as usual.
TEST(TclHandler, APeerThatReadsNothingIsDroppedAfterTheStallLimit) {
  const size_t kb = 1 << 10;
  struct Row {
    const char* label;
    std::string commands;
    size_t answer;  // the largest answer
  } rows[] = {
      {"one answer of 2 MB", "string repeat x " + std::to_string(2048 * kb) + "\n", 2048 * kb},
      {"64 answers of 256 KB", "", 256 * kb},
  };
  for (int i = 0; i < 64; ++i) rows[1].commands += "incr ran; string repeat y " + std::to_string(256 * kb) + "\n";
  Loopback lb;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    lb.sh.eval("set ran 0");
    int client = connectSmall(lb);
    EXPECT_EQ(lb.exchange(client, ""), "> ");
    ASSERT_EQ(send(client, row.commands.data(), row.commands.size(), MSG_NOSIGNAL), ssize_t(row.commands.size()));
    testing::internal::CaptureStderr();
    auto longest = std::chrono::steady_clock::duration::zero();
    size_t waiting = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + kPatience;
    while (lb.sh.handler->hasConnection() && std::chrono::steady_clock::now() < end) {
      const auto t = std::chrono::steady_clock::now();
      const bool worked = lb.sh.handler->poll();
      longest = std::max(longest, std::chrono::steady_clock::now() - t);
      waiting = std::max(waiting, lb.sh.handler->outputWaiting());
      if (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(lb.sh.handler->hasConnection());
    EXPECT_GE(took, double(TclSocketServer::kWriteStallSeconds));
    EXPECT_EQ(said, "Closed the Tcl command connection: the peer took no output for 5 seconds.\n");
    EXPECT_LT(longest, longestPoll()) << std::chrono::duration<double>(longest).count() << " s";
    EXPECT_LE(waiting, row.answer + 16);
    EXPECT_EQ(lb.sh.handler->outputWaiting(), 0u);
    EXPECT_EQ(lb.sh.eval("expr {$ran < 64}"), 0);
    EXPECT_EQ(lb.sh.result, "1");
    close(client);
    int next = lb.connect();
    EXPECT_EQ(lb.exchange(next, ""), "> ");
    EXPECT_EQ(lb.exchange(next, "set n 1\n"), "ok\n1\n1\n> ");
    lb.hangUp(next);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
