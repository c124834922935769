/*
 * Exercises the socket helpers that work on descriptors, over connected Unix socket pairs and
 * loopback TCP, and the KtSocket object, whose failures are pushed onto the global message stack.
 * Pair supplies two connected ends; the tests write on fd[0], read on fd[1], and drain reads back
 * an exact count. The helpers report failure by their return value together with SocketError(),
 * which each test reads right after the call that set it. KtSocket tests clear KtGlobalMessages
 * around each step, so that top() is the message of the call under test.
 */
#include "base/KtSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/KtMessageStack.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A connected pair of stream sockets, closed at the end.
struct Pair {
  Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~Pair() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  // Setting -1 keeps the destructor from closing the descriptor a second time, when its number may
  // already belong to another file.
  void closeWriter() {
    close(fd[0]);
    fd[0] = -1;
  }
  // The string is sized first so SocketReadFully writes into its storage; fewer than n bytes fails
  // the test.
  std::string drain(int n) {
    std::string s(size_t(n), '\0');
    EXPECT_EQ(SocketReadFully(fd[1], &s[0], n), n);
    return s;
  }
  int fd[2];
};

}  // namespace

TEST(Socket, IntegersAreBigEndian) {
  Pair p;
  // Big-endian order: 0x01020304 arrives as the bytes 01 02 03 04, most significant first.
  SocketSendInt32(p.fd[0], 0x01020304);
  EXPECT_EQ(p.drain(4), std::string("\x01\x02\x03\x04", 4));
  SocketSendInt32(p.fd[0], -2);
  EXPECT_EQ(SocketReadInt32(p.fd[1]), -2);
  // 0xfffe comes back as 0xfffe and not -2, so the 16-bit read returns the value unsigned.
  SocketSendInt16(p.fd[0], 0xfffe);
  EXPECT_EQ(SocketReadInt16(p.fd[1]), 0xfffe);
  SocketSendByte(p.fd[0], 200);
  EXPECT_EQ(SocketReadByte(p.fd[1]), 200u);
  EXPECT_EQ(SocketError(), 0);
}

TEST(Socket, FloatsAndStrings) {
  Pair p;
  SocketSendFloat(p.fd[0], 1.5f);
  // A float is sent as a 16-bit length, here 3, followed by its text, so 1.5 takes five bytes: 0,
  // 3, '1', '.', '5'.
  EXPECT_EQ(p.drain(5), std::string("\0\x03" "1.5", 5));
  SocketSendFloat(p.fd[0], -0.25f);
  EXPECT_FLOAT_EQ(SocketReadFloat(p.fd[1]), -0.25f);
  SocketSendString(p.fd[0], "abc");
  char buf[16];
  ASSERT_NE(SocketReadString(p.fd[1], buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "abc");
}

// A length of 300 is more than the float reader accepts. The reader returns -1 and sets the flag,
// yet it still consumes the 300 bytes, so the next float on the stream is read in step.
TEST(Socket, OversizedFloatLengthIsRefused) {
  Pair p;
  std::string junk(300, '7');
  SocketSendInt16(p.fd[0], int(junk.size()));
  SocketSend(p.fd[0], junk.data(), int(junk.size()));
  SocketSendFloat(p.fd[0], 2.0f);
  EXPECT_EQ(SocketReadFloat(p.fd[1]), -1.0f);
  EXPECT_EQ(SocketError(), 1);
  EXPECT_EQ(SocketReadFloat(p.fd[1]), 2.0f);  // the junk was skipped
}

TEST(Socket, PeerClosingEarly) {
  Pair p;
  SocketSend(p.fd[0], "\x01\x02", 2);
  p.closeWriter();
  char buf[4];
  // Two of four bytes, then end of stream: the full read returns the short count without flagging
  // an error. The typed readers below instead return -1 or null and set the flag.
  EXPECT_EQ(SocketReadFully(p.fd[1], buf, 4), 2);
  EXPECT_EQ(SocketError(), 0);
  Pair q;
  SocketSend(q.fd[0], "\x01\x02", 2);
  q.closeWriter();
  EXPECT_EQ(SocketReadInt32(q.fd[1]), -1);
  EXPECT_EQ(SocketError(), 1);
  EXPECT_EQ(SocketReadString(q.fd[1], buf, 4), nullptr);
}

// Writing to a socket whose peer has closed would normally raise SIGPIPE. Here the send must
// return -1 and set the flag instead, or the test process would die.
TEST(Socket, SendToClosedPeerFailsWithoutSignal) {
  Pair p;
  close(p.fd[1]);
  p.fd[1] = -1;
  EXPECT_EQ(SocketSend(p.fd[0], "x", 1), -1);
  EXPECT_EQ(SocketError(), 1);
}

// 4 MiB is more than the pair can buffer with no reader, so the non-blocking send stops early. It
// returns a count in [0, size) and sets the flag.
TEST(Socket, PartialSendSetsTheFlag) {
  Pair p;
  SetSocketNonBlock(p.fd[0]);
  std::string big(4 << 20, 'x');
  int n = SocketSend(p.fd[0], big.data(), int(big.size()));
  EXPECT_GE(n, 0);
  EXPECT_LT(n, int(big.size()));
  EXPECT_EQ(SocketError(), 1);
}

TEST(Socket, WaitReadable) {
  Pair p;
  // With no data, a wait limited to zero time returns 0 at once. A first argument of -1 means no
  // time limit, and the wait returns 1 at once because a byte is pending.
  EXPECT_EQ(SocketReadable(p.fd[1]), 0);
  EXPECT_EQ(SocketWaitReadableOne(p.fd[1], 0, 1000), 0);
  SocketSendByte(p.fd[0], 1);
  EXPECT_EQ(SocketWaitReadableOne(p.fd[1], -1, 0), 1);
  EXPECT_EQ(SocketWritable(p.fd[0]), 1);
  // Closing a duplicate leaves a descriptor number known to be invalid, for which the wait returns
  // -1.
  int bad = dup(p.fd[1]);
  close(bad);
  EXPECT_EQ(SocketWaitReadable(&bad, 1, 0, 0), -1);
}

TEST(Socket, ReadWithTimeout) {
  Pair p;
  char buf[4];
  int timedOut = 0;
  // With nothing sent, the read gives up after 0.05 s, returning -1 and setting timedOut.
  // Afterwards the socket's own timeout must be back at 0.
  EXPECT_EQ(SocketReadWithTimeout(p.fd[1], buf, 4, &timedOut, 0.05f), -1);
  EXPECT_EQ(timedOut, 1);
  SocketSend(p.fd[0], "ab", 2);
  EXPECT_EQ(SocketReadWithTimeout(p.fd[1], buf, 4, &timedOut, 0.05f), 2);
  EXPECT_NEAR(GetSocketTimeout(p.fd[1]), 0.0f, 1e-6);  // restored
}

TEST(Socket, LoopbackServerAcceptsLocalPeers) {
  // Port 0 lets the system choose a free port, which getsockname reads back. The address must be
  // loopback only.
  int server = SocketOpenLoopbackServer(0, 5);
  ASSERT_GE(server, 0);
  sockaddr_in a;
  socklen_t len = sizeof a;
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&a), &len), 0);
  EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_LOOPBACK);
  int client = SocketCreate();
  ASSERT_TRUE(SocketConnect(client, "127.0.0.1", ntohs(a.sin_port)));
  // SocketAcceptReady may return a negative value when the connection is not yet queued, so the
  // blocking accept serves as the fallback.
  int conn = SocketAcceptReady(server);
  if (conn < 0) conn = SocketAccept(server);
  ASSERT_GE(conn, 0);
  SocketSendInt32(client, 42);
  EXPECT_EQ(SocketReadInt32(conn), 42);
  close(conn);
  close(client);
  close(server);
  char addr[17];
  EXPECT_TRUE(ResolveHostAddress(addr, "localhost"));
  EXPECT_STREQ(addr, "127.0.0.1");
}

// A path of more than 200 characters does not fit the path field of sockaddr_un, so both the
// server and the connect must fail rather than shorten the path.
TEST(Socket, UnixPathTooLongFailsCleanly) {
  std::string path = "/tmp/" + std::string(200, 'p');
  EXPECT_EQ(UnixSocketOpenServer(path.c_str(), 5), -1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_FALSE(UnixSocketConnect(fd, path.c_str()));
  close(fd);
}

TEST(KtSocketObject, FailuresGoToTheMessageStack) {
  KtGlobalMessages().clear();
  KtSocket s;
  // listen on a socket that was never created leaves two messages: the top one starts with the
  // listen error prefix, and the one under it names the invalid socket.
  EXPECT_FALSE(s.listen());
  ASSERT_TRUE(KtGlobalMessages().hasError());
  EXPECT_EQ(std::string(KtGlobalMessages().top()->text().chars()).rfind("Error listening on socket: ", 0), 0u);
  EXPECT_EQ(KtGlobalMessages().top()->next()->text(), "Could not listen on invalid socket");
  KtGlobalMessages().clear();

  ASSERT_TRUE(s.create());
  // Names under .invalid never resolve, so the connect fails and its message begins with the host
  // and port.
  EXPECT_FALSE(s.connect("no-such-host.invalid", 4161));
  std::string msg = KtGlobalMessages().top()->text().chars();
  EXPECT_EQ(msg.rfind("Error connecting to no-such-host.invalid on port 4161: ", 0), 0u) << msg;
  KtGlobalMessages().clear();

  bool before = s.isNonBlocking();
  EXPECT_TRUE(s.setNonBlocking(true));
  EXPECT_TRUE(s.isNonBlocking());
  EXPECT_TRUE(s.setNonBlocking(false));
  EXPECT_EQ(s.isNonBlocking(), before);
  EXPECT_TRUE(s.close());
  EXPECT_FALSE(s.isValid());
}

TEST(Socket, WaitReadableSkipsNegativeAndTakesHighDescriptors) {
  Pair p;
  // Negative entries are skipped rather than passed to the wait.
  int fds[] = {-1, p.fd[1], -1};
  EXPECT_EQ(SocketWaitReadable(fds, 3, 0, 0), 0);
  SocketSendByte(p.fd[0], 1);
  EXPECT_EQ(SocketWaitReadable(fds, 3, 1, 0), 1);
  int none[] = {-1};
  EXPECT_EQ(SocketWaitReadable(none, 1, -1, 0), 0);  // nothing to watch: no wait for ever

  // The ready flags name the descriptors that have input.
  Pair q;
  int both[] = {-1, q.fd[1], p.fd[1]};
  // The wait writes every flag, clearing the entries that were true on entry but have no input.
  bool ready[3] = {true, true, true};
  EXPECT_EQ(SocketWaitReadable(both, 3, 1, 0, ready), 1);
  EXPECT_FALSE(ready[0]);
  EXPECT_FALSE(ready[1]);
  EXPECT_TRUE(ready[2]);

  // select() refuses descriptors from 1024 on; the wait does not.
  int high = fcntl(p.fd[1], F_DUPFD_CLOEXEC, 1500);
  if (high < 0) GTEST_SKIP() << "no descriptor from 1500 on";
  EXPECT_EQ(SocketWaitReadableOne(high, 0, 0), 1);
  close(high);
}

TEST(KtSocketObject, ClosedSocketHasNoInput) {
  KtSocket s;
  EXPECT_FALSE(s.hasInput());
  Pair p;
  KtSocket wrapped;
  wrapped.setDescriptor(dup(p.fd[1]));
  p.closeWriter();
  // After the peer closes, the read end is readable at end of stream; once the KtSocket is closed,
  // it reports no input.
  EXPECT_TRUE(wrapped.hasInput());  // end of stream reads at once
  EXPECT_TRUE(wrapped.close());
  EXPECT_FALSE(wrapped.hasInput());
}

TEST(KtSocketObject, SocketsAreCloseOnExec) {
  KtGlobalMessages().clear();
  KtSocket listener;
  ASSERT_TRUE(listener.create());
  // Both create and accept must set FD_CLOEXEC, so these descriptors do not pass to programs
  // started with exec.
  EXPECT_TRUE(fcntl(listener.descriptor(), F_GETFD) & FD_CLOEXEC);
  int server = SocketOpenLoopbackServer(0, 5);
  ASSERT_GE(server, 0);
  sockaddr_in a;
  socklen_t len = sizeof a;
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ASSERT_TRUE(listener.connect("127.0.0.1", ntohs(a.sin_port), 2000));
  KtSocket accepting;
  accepting.setDescriptor(server);
  int conn = -1;
  ASSERT_TRUE(accepting.accept(&conn));
  EXPECT_TRUE(fcntl(conn, F_GETFD) & FD_CLOEXEC);
  close(conn);
}

TEST(KtSocketObject, ReceiveWaitsForReadinessWithinItsLimit) {
  KtGlobalMessages().clear();
  Pair p;
  KtSocket s;
  s.setDescriptor(dup(p.fd[1]));
  ASSERT_TRUE(s.setNonBlocking(true));
  SocketSend(p.fd[0], "ab", 2);
  char buf[4];
  // receive keeps reading until all the bytes asked for have come, waiting up to 50 ms for
  // readiness each time. Two of four bytes followed by silence gives -1 and a timed-out message.
  EXPECT_EQ(s.receive(buf, 4, 50), -1);  // two bytes, then nothing within 50 ms
  EXPECT_EQ(std::string(KtGlobalMessages().top()->text().chars()), "Error receiving data on socket: Connection timed out");
  KtGlobalMessages().clear();
  SocketSend(p.fd[0], "cdef", 4);
  EXPECT_EQ(s.receive(buf, 4, 50), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  SocketSend(p.fd[0], "g", 1);
  p.closeWriter();
  // At end of stream, receive returns the count so far, puts a 0 after it and posts no message.
  EXPECT_EQ(s.receive(buf, 4), 1);  // the peer closed: the count so far
  EXPECT_EQ(buf[0], 'g');
  EXPECT_EQ(buf[1], 0);
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

TEST(KtSocketObject, BindsEveryAddressOrTheOneGiven) {
  KtGlobalMessages().clear();
  struct Row {
    const char* address;  // null: every address
    const char* bound;
  } rows[] = {{nullptr, "0.0.0.0"}, {"127.0.0.1", "127.0.0.1"}};
  for (const Row& row : rows) {
    KtSocket s;
    ASSERT_TRUE(s.create());
    in_addr a;
    if (row.address) {
      ASSERT_EQ(inet_pton(AF_INET, row.address, &a), 1);
      ASSERT_TRUE(s.bind(0, a));
    } else {
      ASSERT_TRUE(s.bind(0));
    }
    sockaddr_in got;
    socklen_t len = sizeof got;
    ASSERT_EQ(getsockname(s.descriptor(), reinterpret_cast<sockaddr*>(&got), &len), 0);
    char text[INET_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET, &got.sin_addr, text, sizeof text), row.bound);
  }
  // An address this host does not have.
  KtSocket s;
  ASSERT_TRUE(s.create());
  in_addr foreign;
  inet_pton(AF_INET, "192.0.2.1", &foreign);
  EXPECT_FALSE(s.bind(0, foreign));
  EXPECT_STREQ(KtGlobalMessages().top()->text().chars(), "Error binding socket: Cannot assign requested address");
  KtGlobalMessages().clear();
}

}  // namespace ZTCL_TEST_FILE_ID
