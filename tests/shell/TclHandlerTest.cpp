#include "shell/TclHandler.h"

#include <gtest/gtest.h>

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/KtLog.h"
#include "base/KtSocket.h"
#include "tests/shell/TclTestTree.h"
#include "tests/support/TestSupport.h"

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
  // Hands the bytes to the handler as the server would.
  void feed(const std::string& bytes) {
    for (char c : bytes) sh.handler->receiveByte(static_cast<unsigned char>(c));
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

// A command past the limit is consumed through its own end without running
// any of its lines: each line that leaves it open is answered "+ ", its end
// with the refusal; then the next command runs. So for lines that add up past
// the limit, for one line past it that opens a brace, and for one that does not.
TEST(TclHandler, SocketRefusesACommandPastTheLimitWhole) {
  Shell sh;
  Peer peer(sh);
  auto feed = [&](const std::string& bytes) { peer.feed(bytes); };
  auto take = [&]() { return peer.take(); };
  const std::string refused = std::string("error\n1\n") + TclInterp::kCommandTooLong + "\n> ";
  const size_t limit = size_t(TclInterp::kMaxCommandLength);
  // Lines that would run if read as commands of their own.
  sh.eval("rename exit {}; proc exit {args} {lappend ::ran exit}");
  const std::string data = "exit\nlappend ran data\n}; lappend ran tail\n";
  const std::string dataAnswer = "+ + ";

  // One line past the limit, then the next command on the same connection.
  feed("set v " + std::string(limit, 'x') + "\n");
  EXPECT_EQ(take(), refused);
  feed("set v ok\n");
  EXPECT_EQ(take(), "ok\n1\nok\n> ");

  // Lines of a braced word that add up past the limit.
  const std::string quarter(limit / 4, 'y');
  feed("set v {\n");
  for (int i = 0; i < 4; ++i) feed(quarter + "\n");
  EXPECT_EQ(take(), "+ + + + + ");
  feed(data);
  EXPECT_EQ(take(), dataAnswer + refused);

  // One line past the limit that opens a brace.
  feed("set v {" + std::string(limit, 'z') + "{\n}\n");
  EXPECT_EQ(take(), "+ + ");
  feed(data);
  EXPECT_EQ(take(), dataAnswer + refused);

  feed("list [info exists ran] [string length $v] {a\n");
  EXPECT_EQ(take(), "+ ");
  feed("b}\n");
  EXPECT_EQ(take(), "ok\n2\n0 2 {a\nb}\n> ");
}

TEST(TclHandler, CommandSocketOverLoopback) {
  Shell sh;
  int probe = SocketCreate();
  ASSERT_EQ(SocketBindLoopback(probe, 0), probe);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
  close(probe);
  sh.handler->setPort(ntohs(a.sin_port));
  testing::internal::CaptureStderr();
  sh.handler->listen();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(sh.handler->isListening());

  int client = SocketCreate();
  ASSERT_TRUE(SocketConnect(client, "127.0.0.1", sh.handler->port()));
  // Sends the bytes (when any), polls, and gives back the answer once it ends with "> " or "+ ".
  auto exchange = [&](const std::string& bytes) {
    if (!bytes.empty()) send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string answer;
    for (int i = 0; i < 2000; ++i) {
      sh.handler->poll();
      char buf[4096];
      ssize_t got = recv(client, buf, sizeof buf, MSG_DONTWAIT);
      if (got > 0) answer.append(buf, size_t(got));
      if (answer.size() >= 2 && (answer.compare(answer.size() - 2, 2, "> ") == 0 || answer == "+ ")) break;
      usleep(1000);
    }
    return answer;
  };
  EXPECT_EQ(exchange(""), "> ");
  EXPECT_EQ(exchange("set v {a\n"), "+ ");
  EXPECT_EQ(exchange("b}\r\n"), "ok\n2\na\nb\n> ");
  EXPECT_EQ(exchange("error boom\n"), "error\n1\nboom\n> ");
  EXPECT_EQ(exchange("with .a\n"), "ok\n1\n.a\n.a> ");
  EXPECT_EQ(exchange("who\n"), "ok\n1\nC .a\n.a> ");
  close(client);
  sh.handler->close();
}
