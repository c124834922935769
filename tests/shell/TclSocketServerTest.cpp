/*
 * Tests the Tcl command socket server on loopback TCP ports and on Unix socket files. Recorder
 * subclasses TclLineSocketServer and logs each callback as a string, so a test can compare the
 * order of connection and line events. The server does its work inside poll, which pollUntil calls
 * over and over until a condition holds or a scaled time runs out. Tests cover port search, line
 * cutting, serving one connection at a time, the bounds on long lines and unread output, and the
 * checks on socket directories, file names and peers.
 */
#include "shell/TclSocketServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/KtEnv.h"
#include "base/KtSocket.h"
#include "shell/TclInterp.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Records what the server tells its subclass.
class Recorder : public TclLineSocketServer {
public:
  void connectionOpened() override { events.push_back("opened"); }
  void connectionClosed() override { events.push_back("closed"); }
  // Whole lines arrive here without their line end. onLine lets a test act from inside the
  // callback, for example by writing an answer or polling again.
  void handleLine(const char* line, size_t n) override {
    events.push_back("line " + std::string(line, n));
    if (onLine) onLine();
  }
  // Bytes of a line past the limit arrive here instead of in handleLine. largestPiece keeps the
  // biggest piece so a test can check its bound.
  void linePart(const char* bytes, size_t n) override {
    longLine.append(bytes, n);
    largestPiece = std::max(largestPiece, n);
  }
  void longLineEnded() override { events.push_back("long line"); }
  // Reads listener_ from the base class so a test can query the listening socket's bound address.
  int listener() const { return listener_; }

  std::vector<std::string> events;
  std::string longLine;  // the pieces of long lines
  size_t largestPiece = 0;
  std::function<void()> onLine;
};

// Polls until the predicate holds, for at most the given time (scaled).
bool pollUntil(TclSocketServer& server, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  // The limit passes through testsupport::scaled. Each poll is followed by the check, and the loop
  // sleeps 2 ms only when the check fails.
  auto end = std::chrono::steady_clock::now() + testsupport::scaled(limit);
  while (std::chrono::steady_clock::now() < end) {
    server.poll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// connect can return before the server accepts, since the kernel queues the connection in the
// listen backlog.
int connectTcp(int port) {
  int fd = SocketCreate();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

void sendText(int fd, const std::string& text) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE. The
  // whole text must go out in this one send.
  ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
}

// A listening socket on 127.0.0.1 that keeps its port in use.
struct PortHolder {
  // Port 0 lets the system pick a free port, which getsockname then reads back. If bind or listen
  // fails, port stays 0.
  explicit PortHolder(int port = 0) {
    fd = SocketCreate();
    if (SocketBindLoopback(fd, port) < 0 || SocketListen(fd, 1) != 0) return;
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    this->port = ntohs(a.sin_port);
  }
  // Closing the socket frees the port.
  ~PortHolder() { close(fd); }
  int fd = -1;
  int port = 0;
};

std::string applicationPrefix() {
  const KtStr& app = KtApplicationName();
  return app.isNull() ? std::string() : std::string(app.chars()) + ": ";
}

// A scratch directory that others may enter.
struct TempDir : testsupport::TempDir {
  // Mode 0755 lets other users enter the directory.
  TempDir() { chmod(path().c_str(), 0755); }
};

}  // namespace

TEST(TclSocketServer, ListensOnLoopbackAtTheFirstFreePort) {
  PortHolder taken;
  ASSERT_GT(taken.port, 0);
  Recorder server;
  server.setPort(taken.port);
  CaptureStderr();
  server.listen();
  std::string told = GetCapturedStderr();
  ASSERT_TRUE(server.isListening());
  EXPECT_GT(server.port(), taken.port);
  EXPECT_EQ(told, "Listening on port " + std::to_string(server.port()) + "\n");

  sockaddr_in bound{};
  socklen_t n = sizeof bound;
  ASSERT_EQ(getsockname(server.listener(), reinterpret_cast<sockaddr*>(&bound), &n), 0);
  EXPECT_EQ(ntohl(bound.sin_addr.s_addr), uint32_t(INADDR_LOOPBACK));
  server.close();
  EXPECT_FALSE(server.isListening());
}

TEST(TclSocketServer, PortSearchStopsWithAMessage) {
  PortHolder last(65535);  // in use, by this holder or by someone else
  struct Case {
    int port;
    const char* told;
  } cases[] = {
      {65535, "Couldn't listen for Tcl commands: every port from 65535 to 65535 is in use\n"},
      {70000, "Couldn't listen for Tcl commands: port 70000 is out of range\n"},
      {-1, "Couldn't listen for Tcl commands: port -1 is out of range\n"},
  };
  // A taken last port ends the search with a range message. Ports below zero or above 65535 are
  // refused outright. In each case listen fails, and port() keeps the value that was given.
  for (const Case& c : cases) {
    Recorder server;
    server.setPort(c.port);
    CaptureStderr();
    server.listen();
    EXPECT_EQ(GetCapturedStderr(), c.told) << c.port;
    EXPECT_FALSE(server.isListening()) << c.port;
    EXPECT_EQ(server.port(), c.port);
  }
}

// With neither a port nor a socket name set, listen says nothing and poll delivers no callback.
TEST(TclSocketServer, WithoutPortOrNameNothingListens) {
  Recorder server;
  CaptureStderr();
  server.listen();
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_FALSE(server.isListening());
  server.poll();
  EXPECT_TRUE(server.events.empty());
}

// Both CRLF and LF end a line, an empty line is passed on, and "thr" + "ee" joins across sends.
// The second client waits in the queue until the first closes, so its early line comes only after
// its own "opened".
TEST(TclSocketServer, CutsLinesAndServesOneConnectionAtATime) {
  Recorder server;
  server.setPort(PortHolder().port);
  CaptureStderr();
  server.listen();
  GetCapturedStderr();
  ASSERT_TRUE(server.isListening());

  int first = connectTcp(server.port());
  int second = connectTcp(server.port());  // waits in the listen queue
  sendText(first, "one\r\ntwo\n\nthr");
  sendText(second, "from the second\n");
  // Four events: "opened" and three lines, while "thr" waits for its line end.
  ASSERT_TRUE(pollUntil(server, [&] { return server.events.size() >= 4; }));
  sendText(first, "ee\n");
  ASSERT_TRUE(pollUntil(server, [&] { return server.events.size() >= 5; }));
  close(first);
  // Closing the first client gives "closed". Then the queued client is accepted, and its buffered
  // line is read.
  ASSERT_TRUE(pollUntil(server, [&] { return server.events.size() >= 6; }));
  ASSERT_TRUE(pollUntil(server, [&] { return server.events.size() >= 8; }));
  const std::vector<std::string> expected = {"opened",      "line one",    "line two", "line ",
                                             "line three",  "closed",      "opened",   "line from the second"};
  EXPECT_EQ(server.events, expected);
  close(second);
  ASSERT_TRUE(pollUntil(server, [&] { return server.events.size() >= 9; }));
  EXPECT_EQ(server.events.back(), "closed");
  EXPECT_FALSE(server.hasConnection());
}

// A line past the limit is never held whole: its bytes go on in pieces no
// longer than the limit, then its end is told; the next line is whole again.
TEST(TclSocketServer, LinesPastTheLimitGoOnInPieces) {
  Recorder server;
  // In blocks of many sizes, as the connection may bring them.
  auto feed = [&](const std::string& bytes) {
    static const size_t sizes[] = {1, 7, 4096, 65536, 3};
    for (size_t at = 0, i = 0; at < bytes.size(); ++i)
      at += server.receive(bytes.data() + at, std::min(sizes[i % 5], bytes.size() - at));
  };
  const size_t limit = size_t(TclInterp::kMaxCommandLength);
  feed(std::string(limit, 'a') + "\r\n");  // a carriage return is no byte of the line
  EXPECT_EQ(server.events.size(), 1u);
  // "line " plus limit bytes: a line of exactly the limit is still delivered whole.
  EXPECT_EQ(server.events.back().size(), 5 + limit);
  EXPECT_TRUE(server.longLine.empty());
  const std::string tailBytes = "c{\r}" + std::string(200000, 'd') + "e";
  // limit 'b's plus the tail exceed the limit, so this line goes to linePart in pieces and ends
  // with "long line". The carriage return inside it is dropped, so longLine is one byte shorter
  // than what was sent.
  feed(std::string(limit, 'b') + tailBytes + "\nnext\n");
  const std::vector<std::string> tail = {"long line", "line next"};
  EXPECT_EQ(std::vector<std::string>(server.events.begin() + 1, server.events.end()), tail);
  EXPECT_EQ(server.longLine.size(), limit + tailBytes.size() - 1);
  EXPECT_EQ(server.longLine.find_first_not_of('b'), limit);
  EXPECT_EQ(server.longLine.substr(limit, 3), "c{}");
  EXPECT_EQ(server.longLine.back(), 'e');
  // No piece may exceed the limit, whatever block sizes feed used.
  EXPECT_LE(server.largestPiece, limit);
}

// What a client sent after its last line end goes with it: the next client's
// first line starts empty, also after a line too long to hold whole.
TEST(TclSocketServer, ALineLeftOpenGoesWithItsConnection) {
  Recorder server;
  server.setPort(PortHolder().port);
  CaptureStderr();
  server.listen();
  GetCapturedStderr();
  // One open line is shorter than the limit and one is longer. Both must be dropped when their
  // client leaves, and neither may give a "long line" event.
  const std::string open[] = {"par", std::string(size_t(TclInterp::kMaxCommandLength) + 10, 'p')};
  for (const std::string& bytes : open) {
    server.events.clear();
    int first = connectTcp(server.port());
    ASSERT_TRUE(pollUntil(server, [&] { return server.hasConnection(); }));
    // A thread sends while the main thread polls, so a send larger than the socket buffers can
    // finish. Closing right after lets the server read the bytes and then end of file.
    std::thread sender([&] {
      sendText(first, bytes);
      close(first);
    });
    EXPECT_TRUE(pollUntil(server, [&] { return !server.hasConnection(); }));
    sender.join();
    int second = connectTcp(server.port());
    sendText(second, "tial\n");
    ASSERT_TRUE(pollUntil(server, [&] { return server.events.size() >= 4; }));
    EXPECT_EQ(server.events, (std::vector<std::string>{"opened", "closed", "opened", "line tial"}));
    close(second);
    ASSERT_TRUE(pollUntil(server, [&] { return !server.hasConnection(); }));
  }
}

// The nested poll delivers no line, so onLine is never entered again while it runs; "b" comes from
// the outer poll after "a".
TEST(TclSocketServer, PollRefusesToRunInsideItself) {
  Recorder server;
  server.setPort(PortHolder().port);
  CaptureStderr();
  server.listen();
  GetCapturedStderr();
  int depth = 0, deepest = 0;
  server.onLine = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    server.poll();  // a command that processes events
    --depth;
  };
  int client = connectTcp(server.port());
  sendText(client, "a\nb\n");
  ASSERT_TRUE(pollUntil(server, [&] { return server.events.size() >= 3; }));
  EXPECT_EQ(server.events, (std::vector<std::string>{"opened", "line a", "line b"}));
  EXPECT_EQ(deepest, 1);
  close(client);
}

// What the peer does not take at once goes out in later calls of poll.
TEST(TclSocketServer, WriteSendsEverythingAndClosesWhenThePeerHasGone) {
  Recorder server;
  server.setPort(PortHolder().port);
  CaptureStderr();
  server.listen();
  GetCapturedStderr();
  int client = connectTcp(server.port());
  ASSERT_TRUE(pollUntil(server, [&] { return server.hasConnection(); }));

  // More than the socket buffers hold: write must go on after partial sends.
  const std::string big(8 << 20, 'x');
  size_t received = 0;
  // A reader thread lets the sends go on. write queues what the socket does not take, and later
  // polls send the rest until outputWaiting reaches zero.
  std::thread reader([&] {
    char buf[65536];
    while (received < big.size()) {
      ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      received += size_t(n);
    }
  });
  server.write(big.c_str());
  EXPECT_TRUE(pollUntil(server, [&] { return server.outputWaiting() == 0; }));
  reader.join();
  EXPECT_EQ(received, big.size());
  EXPECT_TRUE(server.hasConnection());

  close(client);
  // Once the peer has closed, sends fail. Within 100 tries the server must notice this, close the
  // connection and report "closed".
  for (int i = 0; i < 100 && server.hasConnection(); ++i) {
    server.write("anyone there?\n");  // must not raise SIGPIPE
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(server.hasConnection());
  EXPECT_EQ(server.events.back(), "closed");
  server.write("nobody\n");  // silently skipped
}

// A subclass that answers every line, and a peer that sends many lines and
// reads nothing: once more than the slack waits, the next answer closes the
// connection with a line on standard error instead of piling up, and no call
// of poll waits for the peer meanwhile.
TEST(TclSocketServer, OutputLeftUnreadPastTheSlackClosesTheConnection) {
  Recorder server;
  server.setPort(PortHolder().port);
  CaptureStderr();
  server.listen();
  GetCapturedStderr();
  const std::string answer(256 << 10, 'a');
  size_t waiting = 0;
  server.onLine = [&] {
    server.write(answer.c_str());
    // waiting records the most output ever queued. It may exceed the slack by at most one answer,
    // since the slack is checked when the next answer is written.
    waiting = std::max(waiting, server.outputWaiting());
  };
  int client = connectTcp(server.port());
  ASSERT_TRUE(pollUntil(server, [&] { return server.hasConnection(); }));
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\n";  // 50 MB of answers
  sendText(client, lines);
  CaptureStderr();
  auto longest = std::chrono::steady_clock::duration::zero();
  const auto end = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::milliseconds(10000));
  // Polls until the server closes the connection or time runs out, timing each call. An idle poll
  // is followed by a 1 ms sleep.
  while (server.hasConnection() && std::chrono::steady_clock::now() < end) {
    const auto start = std::chrono::steady_clock::now();
    const bool worked = server.poll();
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    if (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(GetCapturedStderr(), "Closed the Tcl command connection: the peer left more than 1 MB of output unread.\n");
  EXPECT_FALSE(server.hasConnection());
  // No single poll may take as long as 500 ms scaled, capped at 2 s, since poll must not wait for
  // the peer to read.
  EXPECT_LT(longest, std::min(testsupport::scaled(std::chrono::milliseconds(500)), std::chrono::milliseconds(2000)))
      << std::chrono::duration<double>(longest).count() << " s";
  EXPECT_LE(waiting, TclSocketServer::kOutputSlack + answer.size());
  EXPECT_EQ(server.outputWaiting(), 0u);
  // Fewer than 200 events show that the connection closed before every line was answered. Closing
  // also dropped the queued output.
  EXPECT_LT(server.events.size(), 200u);
  EXPECT_EQ(server.events.back(), "closed");
  close(client);
}

// Given a socket directory and name, listen creates the missing directory with mode 01777 and the
// socket file with mode 0600, and reports its path. close removes the file but keeps the
// directory.
TEST(TclSocketServer, SocketFileInAStickyDirectory) {
  TempDir tmp;
  const std::string dir = tmp.path() + "/sockets";
  const std::string path = dir + "/ztcl-test";
  Recorder server;
  server.setSocketDir(dir.c_str());
  server.setSocketName("ztcl-test");
  CaptureStderr();
  server.listen();
  EXPECT_EQ(GetCapturedStderr(), applicationPrefix() + "Listening for Tcl commands via socket file " + path + ".\n");
  ASSERT_TRUE(server.isListening());

  struct stat st;
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u);
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  int client = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_TRUE(UnixSocketConnect(client, path.c_str()));
  sendText(client, "hello\n");
  ASSERT_TRUE(pollUntil(server, [&] { return server.events.size() >= 2; }));
  EXPECT_EQ(server.events, (std::vector<std::string>{"opened", "line hello"}));
  close(client);

  server.close();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_directory(dir));
}

// Each case must fail with its message and create nothing. A symlink to a good directory counts as
// no directory, and a world-writable directory needs the sticky bit. An existing file is not
// replaced, and names containing a slash, "..", or an empty name are refused.
TEST(TclSocketServer, UnsafeSocketPlacesAreRefused) {
  TempDir tmp;
  const std::string real = tmp.path() + "/real";
  fs::create_directory(real);
  chmod(real.c_str(), 01777);
  const std::string link = tmp.path() + "/link";
  fs::create_directory_symlink(real, link);
  const std::string file = tmp.path() + "/file";
  std::ofstream(file) << "x";
  const std::string open = tmp.path() + "/open";
  fs::create_directory(open);
  chmod(open.c_str(), 0777);
  std::ofstream(real + "/taken") << "x";

  struct Case {
    std::string dir, name, told;
  } cases[] = {
      {link, "s", "Couldn't use socket directory " + link + ": it is no directory\n"},
      {file, "s", "Couldn't use socket directory " + file + ": it is no directory\n"},
      {open, "s", "Couldn't use socket directory " + open + ": others may write to it and it is not sticky\n"},
      {real, "taken", "Couldn't create socket file: file " + real + "/taken already exists\n"},
      {real, "../s", "Couldn't create socket file: \"../s\" is no plain file name\n"},
      {real, "..", "Couldn't create socket file: \"..\" is no plain file name\n"},
      {real, "", "Couldn't create socket file: \"\" is no plain file name\n"},
  };
  for (const Case& c : cases) {
    Recorder server;
    server.setSocketDir(c.dir.c_str());
    server.setSocketName(c.name.c_str());
    CaptureStderr();
    server.listen();
    EXPECT_EQ(GetCapturedStderr(), c.told);
    EXPECT_FALSE(server.isListening()) << c.told;
  }
  // The existing file survives, and "../s" placed no socket in the parent directory.
  EXPECT_TRUE(fs::is_regular_file(real + "/taken"));
  EXPECT_FALSE(fs::exists(tmp.path() + "/s"));
}

// A socket file left behind by a closed server in the same place is replaced, and the new server
// accepts connections on that path.
TEST(TclSocketServer, LeftOverOwnSocketIsReplaced) {
  TempDir tmp;
  const std::string path = tmp.path() + "/s";
  chmod(tmp.path().c_str(), 01777);
  int stale = UnixSocketOpenServer(path.c_str(), 1);
  ASSERT_GE(stale, 0);
  close(stale);  // the file stays behind
  Recorder server;
  server.setSocketDir(tmp.path().c_str());
  server.setSocketName("s");
  CaptureStderr();
  server.listen();
  GetCapturedStderr();
  EXPECT_TRUE(server.isListening());
  int client = socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_TRUE(UnixSocketConnect(client, path.c_str()));
  close(client);
}

TEST(TclSocketServer, PeerOfAnotherUserIsRefused) {
  // Needs root: a forked child becomes user 65534 and connects, and the server must refuse it,
  // name the user and make no callback.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  TempDir tmp;
  chmod(tmp.path().c_str(), 01777);
  const std::string path = tmp.path() + "/s";
  Recorder server;
  server.setSocketDir(tmp.path().c_str());
  server.setSocketName("s");
  CaptureStderr();
  server.listen();
  GetCapturedStderr();
  ASSERT_TRUE(server.isListening());
  chmod(path.c_str(), 0666);  // let the other user reach it at all

  pid_t child = fork();
  if (child == 0) {
    // The group is set first, because after setuid the child could no longer change it. Exit codes
    // 2 and 3 tell which step failed.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (!UnixSocketConnect(fd, path.c_str())) _exit(3);
    (void)!write(fd, "puts owned\n", 11);
    close(fd);
    _exit(0);
  }
  int status = 0;
  // The child is waited for before polling, so its connection is already queued when the server
  // accepts.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  CaptureStderr();
  // The predicate never holds, so this only gives the server 200 ms, scaled, to accept and refuse
  // the connection.
  pollUntil(server, [] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(GetCapturedStderr(), "Refused a Tcl command connection from user 65534\n");
  EXPECT_TRUE(server.events.empty());
  EXPECT_FALSE(server.hasConnection());
}

}  // namespace ZTCL_TEST_FILE_ID
