/*
 * Tests ZRVPConnection over real loopback TCP sockets. The tests cover the numeric codes returned
 * when reading greetings and length-prefixed packets, the exact bytes written for frames, and
 * round trips of every packet kind between two connections. They also cover queuing and flushing
 * when the socket buffer is full, the cap on queued output, size checks made before writing,
 * close-on-exec sockets, and how connect failures are reported. Link pairs one connection with a
 * raw peer descriptor that the test drives by hand, and Pair joins two connections to each other.
 * Each Listener binds a port that the system picks, so tests do not collide on ports.
 */
#include "streaming/ZRVPConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../support/TestSupport.h"
#include "base/KtMessageStack.h"
#include "tests/streaming/StreamingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using Clock = std::chrono::steady_clock;

using streamingtest::secondsSince;

// Reads back the port the system bound to the descriptor, converting it from network to host byte
// order; this is how a listener bound to port 0 learns its real port.
unsigned portOf(int fd) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  return ntohs(a.sin_port);
}

// A listener on a free loopback port.
struct Listener {
  explicit Listener(int backlog = 5) {
    // Port 0 lets the system pick a free port, and portOf then reads back which one it chose.
    socket.setDescriptor(SocketOpenLoopbackServer(0, backlog));
    EXPECT_TRUE(socket.isValid());
    port = portOf(socket.descriptor());
  }
  KtSocket socket;
  unsigned port = 0;
};

// Asks for 4096-byte kernel send and receive buffers so that sends fill them quickly and the
// connection must queue its output; the kernel may round the size, so tests only rely on the
// buffers being small.
void shrinkBuffers(int fd) {
  int size = 4096;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// A connection and the raw descriptor of its peer; `server` makes the
// connection the accepting side, else it connects.
struct Link {
  explicit Link(bool server = false) {
    // The 150 ms read limit is the one the PacketReadCodes test measures when it expects a stalled
    // read to take at least 0.14 s.
    conn.setReadLimit(150);
    if (server) {
      peer = SocketCreate();
      // The peer's connect completes through the listener's backlog before conn.accept runs, so
      // accept finds a pending connection.
      EXPECT_TRUE(SocketConnect(peer, "127.0.0.1", int(listener.port)));
      EXPECT_TRUE(conn.accept(listener.socket));
    } else {
      EXPECT_TRUE(conn.connect("127.0.0.1", listener.port));
      // The connection's connect has already finished the handshake, so this accept returns the
      // queued peer at once.
      peer = ::accept(listener.socket.descriptor(), nullptr, nullptr);
    }
    EXPECT_GE(peer, 0);
    EXPECT_TRUE(conn.isOpen());
  }
  ~Link() {
    if (peer >= 0) close(peer);
  }
  void send(const std::string& bytes) { EXPECT_EQ(::send(peer, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
  // Exactly n bytes from the peer's side, waiting for them.
  std::string take(size_t n) {
    // The string starts at full size and is cut back to the bytes actually received when the peer
    // sees end of stream or an error; an empty result therefore means the stream ended.
    std::string s(n, '\0');
    size_t got = 0;
    while (got < n) {
      ssize_t r = recv(peer, &s[got], n - got, 0);
      if (r <= 0) break;
      got += size_t(r);
    }
    s.resize(got);
    return s;
  }
  // True when the peer has nothing to read within ms milliseconds.
  bool peerQuiet(int ms = 50) {
    pollfd p{peer, POLLIN, 0};
    // poll returns 0 only on timeout, so a readable peer, including one at end of stream, counts
    // as not quiet.
    return poll(&p, 1, ms) == 0;
  }
  void hangUp() {
    close(peer);
    // Setting peer to -1 keeps the destructor from closing the descriptor twice.
    peer = -1;
  }
  // The peer sends the bytes, hangs up when asked, and they have a moment to arrive.
  void feed(const std::string& bytes, bool thenHangUp) {
    send(bytes);
    if (thenHangUp) hangUp();
    // The 20 ms pause lets the bytes, or the end of stream, reach the connection before a read
    // that does not wait.
    usleep(20000);
  }

  Listener listener;
  ZRVPConnection conn;
  int peer = -1;
};

// A connection on each side of one loopback connection.
struct Pair {
  Pair() {
    // Both sides get a 2000 ms read limit so that large packets read with waiting have time to
    // arrive whole.
    client.setReadLimit(2000);
    server.setReadLimit(2000);
    EXPECT_TRUE(client.connect("127.0.0.1", listener.port));
    EXPECT_TRUE(server.accept(listener.socket));
  }
  Listener listener;
  ZRVPConnection client, server;
};

// Remembers every text a connection reports.
struct Recorder : ZRVPConnection::ErrorHandler {
  void handleError(const KtStr& text) override { texts.push_back(text.chars()); }
  std::vector<std::string> texts;
};

using streamingtest::bytes;

bool isCloseOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

}  // namespace

// Each row sends bytes, optionally hangs up, and then expects a series of results from non-waiting
// readPackets. The rows show that a 2-byte length of 0 yields 4, a whole packet yields 5, no data
// yields 6, and end of stream or a stall yields 7.
TEST(ZRVPConnection, PacketReadCodes) {
  struct Row {
    const char* what;
    std::string sent;
    bool hangUp;
    std::vector<int> codes;  // successive readPacket results without wait
    std::string lastBody;
  } rows[] = {
      {"zero length, then a packet", std::string("\0\0\0\1b", 5), false, {4, 5}, "b"},
      {"body cut short by the end of the stream", std::string("\0\5abc", 5), true, {7}, ""},
      {"nothing there", "", false, {6}, ""},
      {"end of stream", "", true, {7}, ""},
      {"body stalls", std::string("\0\5a", 3), false, {7, 6}, ""},
      {"length field stalls", std::string(1, '\0'), false, {7}, ""},
      {"two packets", std::string("\0\2ab\0\1c", 7), false, {5, 5, 6}, "c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Link link;
    link.feed(row.sent, row.hangUp);
    KtByteBuffer body;
    std::string lastBody;
    for (int code : row.codes) {
      body.clear();
      Clock::time_point t0 = Clock::now();
      EXPECT_EQ(link.conn.readPacket(body, false), code);
      // A stall without a hang-up must cost the full read limit before 7 is returned, while an end
      // of stream returns 7 at once.
      if (code == 7 && !row.hangUp) {
        EXPECT_GE(secondsSince(t0), 0.14);  // the read limit passed
      }
      if (code == 6) {
        EXPECT_EQ(body.size(), 0u);
      }
      if (code == 5) lastBody = bytes(body);
    }
    EXPECT_EQ(lastBody, row.lastBody);
    EXPECT_FALSE(KtGlobalMessages().hasMessages());
  }

  // A closed connection watches nothing: no input, and no read.
  Link link;
  link.send(std::string("\0\1b", 3));
  // The bytes are already sent, so this checks that closing, not a lack of data, is what stops
  // hasInput and readPacket.
  link.conn.close();
  EXPECT_FALSE(link.conn.hasInput());
  KtByteBuffer body;
  EXPECT_EQ(link.conn.readPacket(body, false), 6);
  EXPECT_EQ(body.size(), 0u);
}

// A read that does not wait returns 1 for the four bytes "zrvp", 0 when nothing has come yet, 2
// for a wrong byte or an early end, and 3 when the bytes stall partway.
TEST(ZRVPConnection, GreetingReadCodes) {
  struct Row {
    const char* what;
    std::string sent;
    bool hangUp;
    int code;
  } rows[] = {
      {"greeting", "zrvp", false, 1},
      {"nothing yet", "", false, 0},
      {"three bytes and the end", "zrv", true, 2},
      {"a wrong byte", "zrvq", false, 2},
      {"another wrong byte", "Zrvp", false, 2},
      {"stalls after two bytes", "zr", false, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Link link;
    link.feed(row.sent, row.hangUp);
    EXPECT_EQ(link.conn.readGreeting(false), row.code);
    EXPECT_FALSE(KtGlobalMessages().hasMessages());
  }

  // Passing true makes this connection the accepting side, so sendGreeting is checked from the
  // server end.
  Link server(true);
  EXPECT_TRUE(server.conn.sendGreeting());
  EXPECT_EQ(server.take(4), "zrvp");
}

TEST(ZRVPConnection, WaitingForTheFirstByteHasNoLimit) {
  Link link;
  // A 50 ms limit with data arriving after 250 ms shows that a waiting read has no limit before
  // the first byte.
  link.conn.setReadLimit(50);
  std::thread late([&] {
    usleep(250000);
    link.send(std::string("\0\1b", 3));
  });
  KtByteBuffer body;
  EXPECT_EQ(link.conn.readPacket(body, true), 5);
  late.join();
  EXPECT_EQ(bytes(body), "b");
}

TEST(ZRVPConnection, FrameGoldenBytes) {
  Link link;
  KtArray<float> values;
  values.append(0.5f);
  values.append(1e6f);
  values.append(-2.0f);
  EXPECT_TRUE(link.conn.sendFrame(7, values, ZRVPTimecode()));
  // The first two bytes are the body length, 0x12 = 18 bytes, with 20 bytes taken in all. The body
  // is 'f', a 4-byte frame number, three 4-byte floats and a final flag byte of 0 for the default
  // timecode.
  EXPECT_EQ(link.take(20), std::string("\x00\x12"
                                       "\x66\x00\x00\x00\x07\x3f\x00\x00\x00\x49\x74\x24\x00\xc0\x00\x00\x00\x00",
                                       20));

  ZRVPTimecode tc;
  const uint8_t stamp[4] = {10, 20, 30, 5};
  memcpy(tc.bytes, stamp, 4);
  EXPECT_TRUE(link.conn.sendFrame(8, KtArray<float>(), tc));
  // With no values, the body is 'f', the frame number, a flag byte and the four timecode bytes
  // exactly as stored, which gives a length of 10.
  EXPECT_EQ(link.take(12), std::string("\x00\x0a" "f\x00\x00\x00\x08\x04\x0a\x14\x1e\x05", 12));

  // A first byte of 255 means no timecode: flag 0, nothing after it.
  tc.bytes[0] = 255;
  EXPECT_TRUE(link.conn.sendFrame(9, KtArray<float>(), tc));
  EXPECT_EQ(link.take(8), std::string("\x00\x06" "f\x00\x00\x00\x09\x00", 8));
}

TEST(ZRVPConnection, EveryPacketReadsBackOnTheOtherSide) {
  Pair p;
  KtArray<float> values;
  values.append(1.25f);
  // Negative zero is sent so the round trip can show that the sign bit survives, which an equality
  // test alone would not catch.
  values.append(-0.0f);
  ZRVPTimecode tc;
  // A first byte of 255 marks the frame as having no timecode, so the second byte of 1 should not
  // travel.
  tc.bytes[0] = 255;
  tc.bytes[1] = 1;
  EXPECT_TRUE(p.server.sendJointProperty("hip", "colour", "red"));
  EXPECT_TRUE(p.server.sendJointAttachment("hand", ""));
  EXPECT_TRUE(p.server.sendMark(1, 70000, "take one"));
  EXPECT_TRUE(p.server.sendMark(2, 3, ""));
  EXPECT_TRUE(p.server.sendFrame(42, values, tc));
  EXPECT_TRUE(p.client.sendString("hello"));
  EXPECT_TRUE(p.client.sendRequestedFrame(0x01020304));
  for (auto send : {&ZRVPConnection::sendOffline, &ZRVPConnection::sendOnline, &ZRVPConnection::sendBegin,
                    &ZRVPConnection::sendEnd, &ZRVPConnection::sendRetrieve, &ZRVPConnection::sendPacketR})
    EXPECT_TRUE((p.server.*send)());

  KtByteBuffer body;
  ASSERT_EQ(p.client.readPacket(body, true), 5);
  EXPECT_EQ(bytes(body), std::string("phip\0colour\0red\0", 16));

  ASSERT_EQ(p.client.readPacket(body, true), 5);
  EXPECT_EQ(bytes(body), std::string("jhand\0\0", 7));

  ZRVPMark mark;
  ASSERT_EQ(p.client.readPacket(body, true), 5);
  ZRVPCursor c2(body);
  ASSERT_TRUE(ZRVPReadMark(c2, mark));
  EXPECT_EQ(mark.type, 1);
  EXPECT_EQ(mark.frame, 70000u);
  EXPECT_EQ(mark.description, "take one");
  ASSERT_EQ(p.client.readPacket(body, true), 5);
  EXPECT_EQ(bytes(body), std::string("me\0\0\0\3\0", 7));

  ASSERT_EQ(p.client.readPacket(body, true), 5);
  ZRVPCursor c3(body);
  uint32_t frame = 0;
  KtArray<float> back;
  ZRVPTimecode backTc;
  // The timecode is prefilled with other bytes so the check below shows that reading a frame
  // without a timecode sets all four bytes to 255 rather than leaving the old ones.
  memcpy(backTc.bytes, "PRE!", 4);
  ASSERT_TRUE(ZRVPReadFrame(c3, &frame, back, 2, backTc));
  EXPECT_EQ(frame, 42u);
  EXPECT_EQ(back[0], 1.25f);
  EXPECT_TRUE(std::signbit(back[1]));
  for (uint8_t b : backTc.bytes) EXPECT_EQ(b, 255);

  ASSERT_EQ(p.server.readPacket(body, true), 5);
  EXPECT_EQ(bytes(body), std::string("shello\0", 7));
  ASSERT_EQ(p.server.readPacket(body, true), 5);
  // The requested frame number goes out big-endian after 'F'.
  EXPECT_EQ(bytes(body), "F\x01\x02\x03\x04");

  for (const char* letter : {"0", "1", "b", "e", "r", "R"}) {
    ASSERT_EQ(p.client.readPacket(body, true), 5);
    EXPECT_EQ(bytes(body), letter);
  }
  // After every sent packet has been read, a non-waiting read finds nothing and returns 6.
  EXPECT_EQ(p.client.readPacket(body, false), 6);
}

// 2000 joints of 37 bytes each do not fit in one body. 7 + 1771 × 37 = 65534 fits under 65535,
// while one more joint would make 65571, so the first packet holds 1771 joints and an 'A' packet
// carries the other 229.
TEST(ZRVPConnection, LargeAnimationGoesInWholePacketsAndArrivesInOrder) {
  Pair p;
  ZRVPAnimation anim;
  anim.channelCount = 120;
  for (int i = 0; i < 2000; ++i) {
    ZRVPJointInfo j;
    j.name = "root";
    j.rotationOrder[0] = 1;
    j.rotationOrder[1] = 2;
    j.rotationOrder[2] = 3;
    j.first[0] = uint32_t(i);
    anim.joints.append(j);
  }
  ASSERT_TRUE(p.server.sendAnimation(anim));
  std::atomic<bool> done{false};
  // The server flushes on its own thread while the client reads, since the second packet can stay
  // queued when the socket buffers are full.
  std::thread drain([&] {
    while (!done && !p.server.outputDrained()) {
      p.server.flush();
      usleep(1000);
    }
  });

  KtByteBuffer body;
  ASSERT_EQ(p.client.readPacket(body, true), 5);
  EXPECT_EQ(body.size(), 7u + 1771u * 37u);
  ZRVPAnimation back;
  uint64_t total = 0;
  ZRVPCursor a(body);
  ASSERT_TRUE(ZRVPReadAnimation(a, back, &total));
  EXPECT_EQ(back.joints.count(), 1771);
  // The total count read from the first packet is the full 2000 even though only 1771 joints
  // arrived in it.
  EXPECT_EQ(total, 2000u);

  body.clear();
  ASSERT_EQ(p.client.readPacket(body, true), 5);
  EXPECT_EQ(body.begin()[0], 'A');
  ZRVPCursor more(body);
  ASSERT_TRUE(ZRVPReadMoreJoints(more, back));
  done = true;
  drain.join();
  ASSERT_EQ(back.joints.count(), 2000);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(back.joints[i].first[0], uint32_t(i)) << i;
  EXPECT_EQ(back.channelCount, 120);
}

TEST(ZRVPConnection, PartialSendsAreQueuedAndArriveInOrder) {
  Link link;
  shrinkBuffers(link.conn.descriptor());
  KtArray<float> values;
  values.resize(1000);
  const int frames = 300;
  for (int f = 0; f < frames; ++f) ASSERT_TRUE(link.conn.sendFrame(uint32_t(f), values, ZRVPTimecode()));
  EXPECT_GT(link.conn.pendingOutput(), 0u);
  EXPECT_FALSE(link.conn.outputDrained());

  // The peer reads while the connection flushes; the frames come whole and in order.
  const size_t packet = 2 + 6 + 4000;
  std::string got;
  char buf[65536];
  while (got.size() < frames * packet) {
    pollfd pfd[2] = {{link.peer, POLLIN, 0}, {link.conn.descriptor(), POLLOUT, 0}};
    // POLLOUT is watched only while output is still queued; otherwise the writable socket would
    // wake poll on every pass.
    ASSERT_GT(poll(pfd, link.conn.outputDrained() ? 1 : 2, 2000), 0);
    if (pfd[1].revents & POLLOUT) {
      ASSERT_GE(link.conn.flush(), 0);
    }
    if (pfd[0].revents & POLLIN) {
      ssize_t n = recv(link.peer, buf, sizeof buf, 0);
      ASSERT_GT(n, 0);
      got.append(buf, size_t(n));
    }
  }
  EXPECT_EQ(got.size(), frames * packet);
  for (int f = 0; f < frames; ++f) {
    const std::string head = got.substr(f * packet, 7);
    // Frame numbers under 300 fit in the low two bytes, so the header check compares the last two
    // frame-number bytes built from f.
    ASSERT_EQ(head, std::string("\x0f\xa6" "f\0\0", 5) + char(f >> 8) + char(f & 255)) << f;
  }
  EXPECT_TRUE(link.conn.outputDrained());
}

TEST(ZRVPConnection, OutputQueueIsBounded) {
  Link link;
  shrinkBuffers(link.conn.descriptor());
  Recorder recorder;
  link.conn.setErrorHandler(&recorder);
  KtArray<float> values;
  // A body is 1 + 4 + 64000 + 1 = 64006 bytes, which makes a 64008-byte packet with its length
  // field.
  values.resize(16000);  // 64,006-byte bodies
  int sent = 0;
  uint64_t before = 0;
  testing::internal::CaptureStderr();
  while (sent < 1000) {
    before = link.conn.pendingOutput();
    // Sends go on until one fails; before then holds the queue size just ahead of the failing
    // send.
    if (!link.conn.sendFrame(uint32_t(sent), values, ZRVPTimecode())) break;
    ++sent;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "packet send error\n");
  ASSERT_LT(sent, 1000);
  EXPECT_LE(before, ZRVPConnection::kMaxQueued);
  // Together with the check above, this shows that the failing send is the first whose 64008 bytes
  // would push the queue past kMaxQueued.
  EXPECT_GT(before + 64008, ZRVPConnection::kMaxQueued);
  EXPECT_EQ(link.conn.sendError(), "ZRVP output queue limit exceeded");
  EXPECT_EQ(recorder.texts, std::vector<std::string>{"ZRVP output queue limit exceeded"});
  EXPECT_FALSE(link.conn.isOpen());
  // The failure closes the connection and drops whatever was still queued.
  EXPECT_EQ(link.conn.pendingOutput(), 0u);
}

TEST(ZRVPConnection, SendIsJudgedByItsOwnResult) {
  Link link;
  Recorder recorder;
  link.conn.setErrorHandler(&recorder);

  // An error that someone else left on the stack fails nothing and stays there.
  KtGlobalMessages().clear();
  KtPushError("unrelated");
  EXPECT_TRUE(link.conn.sendBegin());
  ASSERT_TRUE(KtGlobalMessages().hasError());
  EXPECT_EQ(KtGlobalMessages().top()->text(), "unrelated");
  KtGlobalMessages().clear();
  EXPECT_EQ(link.take(3), std::string("\0\1b", 3));

  // A broken connection fails the send with the system's text.
  link.hangUp();
  testing::internal::CaptureStderr();
  bool ok = true;
  // Several attempts are made because the first writes after the peer closes can still succeed
  // until the system reports the broken connection.
  for (int i = 0; i < 50 && ok; ++i) {
    ok = link.conn.sendEnd();
    usleep(2000);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  std::string text = link.conn.sendError().chars();
  EXPECT_EQ(text.rfind("Error sending data on socket: ", 0), 0u) << text;
  EXPECT_GT(text.size(), strlen("Error sending data on socket: "));
  EXPECT_EQ(recorder.texts, std::vector<std::string>{text});
  EXPECT_FALSE(link.conn.isOpen());
  // The send failure goes to the error handler and sendError, and nothing is pushed onto the
  // global message stack.
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

TEST(ZRVPConnection, SizesAreCheckedBeforeAnythingIsWritten) {
  KtArray<float> tooMany;
  // 16383 floats make a body of 1 + 4 + 65532 + 1 = 65538 bytes, three over the 65535 a length
  // field allows.
  tooMany.resize(16383);
  ZRVPAnimation wide;
  wide.channelCount = 70000;
  ZRVPAnimation longName;
  longName.channelCount = 3;
  longName.joints.resize(2);
  longName.joints[1].name = std::string(65500, 'n').c_str();
  struct Row {
    const char* what;
    std::function<bool(ZRVPConnection&)> send;
    const char* error;
  } rows[] = {
      {"body", [](ZRVPConnection& c) { KtByteBuffer b; b.reset(65536); memset(b.begin(), 's', 65536); return c.sendPacket(b); },
       "ZRVP packet body of 65536 bytes exceeds 65535"},
      {"frame", [&](ZRVPConnection& c) { return c.sendFrame(1, tooMany, ZRVPTimecode()); },
       "ZRVP packet body of 65538 bytes exceeds 65535"},
      {"channel count", [&](ZRVPConnection& c) { return c.sendAnimation(wide); }, "ZRVP channel count 70000 exceeds 16381: its frames fit in no packet"},
      {"joint record", [&](ZRVPConnection& c) { return c.sendAnimation(longName); },
       "ZRVP joint record of 65533 bytes fits in no packet"},
      {"joint record, more joints", [&](ZRVPConnection& c) { int i = 1; return c.sendMoreJoints(longName, &i); },
       "ZRVP joint record of 65533 bytes fits in no packet"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Link link;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(row.send(link.conn));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(link.conn.sendError(), row.error);
    // An empty take means the peer saw end of stream with no bytes first, so the failed check
    // closed the connection without writing anything.
    EXPECT_EQ(link.take(1), "");  // the stream ends without a byte
  }
}

TEST(ZRVPConnection, ClosingDropsTheQueuedOutput) {
  Link first;
  shrinkBuffers(first.conn.descriptor());
  shrinkBuffers(first.peer);
  KtArray<float> values;
  values.resize(1000);
  while (first.conn.outputDrained()) ASSERT_TRUE(first.conn.sendFrame(1, values, ZRVPTimecode()));
  first.conn.close();
  EXPECT_EQ(first.conn.pendingOutput(), 0u);

  // The same connection on to another peer: it gets only what is sent to it.
  Listener other;
  // Reconnecting the same object checks that none of the output queued for the first peer leaks to
  // the new one.
  ASSERT_TRUE(first.conn.connect("127.0.0.1", other.port));
  int peer = ::accept(other.socket.descriptor(), nullptr, nullptr);
  ASSERT_GE(peer, 0);
  EXPECT_TRUE(first.conn.sendBegin());
  first.conn.close();
  std::string got;
  char buf[256];
  for (ssize_t n; (n = recv(peer, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
  close(peer);
  EXPECT_EQ(got, std::string("\0\1b", 3));
}

TEST(ZRVPConnection, SocketsAreCloseOnExec) {
  Link client;
  EXPECT_TRUE(isCloseOnExec(client.conn.descriptor()));
  Link server(true);
  EXPECT_TRUE(isCloseOnExec(server.conn.descriptor()));
  int flags = fcntl(server.conn.descriptor(), F_GETFL);
  // The accepted socket is also expected to be non-blocking, which the queued-output tests rely
  // on.
  EXPECT_TRUE(flags & O_NONBLOCK);
}

TEST(ZRVPConnection, ConnectFailures) {
  KtGlobalMessages().clear();
  unsigned closedPort;
  {
    // The listener closes at the end of this block, so its port is very likely to refuse the
    // connect that follows.
    Listener gone;
    closedPort = gone.port;
  }
  ZRVPConnection conn;
  EXPECT_FALSE(conn.connect("127.0.0.1", closedPort));
  EXPECT_FALSE(conn.isOpen());
  EXPECT_EQ(testsupport::takeMessages(),
            "Error connecting to 127.0.0.1 on port " + std::to_string(closedPort) + ": Connection refused");

  // A listener whose queue is full answers nobody: the connect gives up at its limit.
  Listener full(0);
  auto queued = testsupport::fillListenQueue(full.port);
  conn.setConnectLimit(300);
  Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(conn.connect("127.0.0.1", full.port));
  double took = secondsSince(t0);
  EXPECT_GE(took, 0.29);
  // The upper bound is scaled so that slow test machines do not fail the timing check.
  EXPECT_LT(took, testsupport::scaledSeconds(3.0));
  EXPECT_EQ(testsupport::takeMessages(),
            "Error connecting to 127.0.0.1 on port " + std::to_string(full.port) + ": Connection timed out");
  EXPECT_FALSE(conn.isOpen());
}

TEST(ZRVPConnection, ConfigureSocketReportsFailure) {
  KtGlobalMessages().clear();
  ZRVPConnection conn;
  // A connection that was never opened has no descriptor, so reading its socket options fails and
  // the failure goes to the global messages.
  EXPECT_FALSE(conn.configureSocket());
  EXPECT_EQ(testsupport::takeMessages(), "Error getting socket options: Bad file descriptor");
}

}  // namespace ZTCL_TEST_FILE_ID
