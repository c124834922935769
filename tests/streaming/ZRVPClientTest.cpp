#include "streaming/ZRVPClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../support/TestSupport.h"
#include "base/KtMessageStack.h"
#include "tests/streaming/RecordingServer.h"
#include "tests/streaming/StreamingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using Clock = std::chrono::steady_clock;
using Events = std::vector<std::string>;
using testsupport::TcpPeer;

using streamingtest::secondsSince;

std::string hex(const uint8_t* bytes, size_t n) {
  std::string s;
  char h[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(h, sizeof h, "%02x", bytes[i]);
    s += h;
  }
  return s;
}

// A client whose hooks write one line each into `events`; `afterEvent` runs
// after each line is written.
class TestClient : public ZRVPClient {
public:
  Events events;
  std::function<void(const std::string&)> afterEvent;

  Events takeEvents() {
    Events e;
    e.swap(events);
    return e;
  }

protected:
  void note(const std::string& line) {
    events.push_back(line);
    if (afterEvent) afterEvent(line);
  }
  void onConnectionEstablished() override { note("established"); }
  void onDisconnected() override { note("disconnected"); }
  void onError(const KtStr& text) override { note(std::string("error ") + text.chars()); }
  void onAnimationChanged(const ZRVPAnimation& a) override {
    std::string line = "animation " + std::to_string(a.channelCount) + ":";
    for (const ZRVPJointInfo& j : a.joints) line += std::string(" ") + j.name.chars() + "<" + j.parent.chars();
    note(line);
  }
  void onOnlineChanged() override { note(std::string("online ") + (isOnline() ? "1" : "0")); }
  void onStreamingChanged() override { note(std::string("streaming ") + (isStreaming() ? "1" : "0")); }
  void onRetrievingChanged() override { note(std::string("retrieving ") + (isRetrieving() ? "1" : "0")); }
  void onJointAttached(const KtStr& joint, const KtStr& object) override {
    note(std::string("attached ") + joint.chars() + " " + object.chars());
  }
  void onJointProperties(const ZRVPJointProperty& p) override {
    note(std::string("property ") + p.joint.chars() + " " + p.property.chars() + " " + p.value.chars());
  }
  void onFrameReceived(uint32_t frame, const KtArray<float>& values, const ZRVPTimecode& tc) override {
    std::string line = "frame " + std::to_string(frame) + ":";
    for (float v : values) line += " " + std::to_string(v).substr(0, 4);
    note(line + " tc " + hex(tc.bytes, 4));
  }
  void onMark(const ZRVPMark& m) override {
    note("mark " + std::to_string(m.type) + " " + std::to_string(m.frame) + " " + m.description.chars());
  }
};

// A joint record on the wire: rotation order x y z, no transforms.
std::string joint(const char* name, const char* parent) {
  ZRVPJointInfo j;
  j.name = name;
  j.parent = parent;
  std::string s(ZRVPJointInfoWireSize(j), '\0');
  uint8_t* at = reinterpret_cast<uint8_t*>(&s[0]);
  ZRVPWriteJointInfo(at, j);
  return s;
}

using streamingtest::u16;

std::string u32(uint32_t v) { return u16(v >> 16) + u16(v & 0xffff); }

// A frame packet numbered 1 with the values and no timecode.
std::string frame(std::initializer_list<float> values) {
  std::string s = "f" + u32(1);
  for (float v : values) {
    uint32_t w;
    memcpy(&w, &v, 4);
    s += u32(w);
  }
  return s + std::string(1, '\0');
}

// A listener on a free loopback port, the client and the server's end of
// the client's connection.
class ZRVPClientTest : public testsupport::MessageStackTest {
protected:
  void SetUp() override {
    MessageStackTest::SetUp();
    listener = SocketOpenLoopbackServer(0, 5);
    ASSERT_GE(listener, 0);
    port = testsupport::localPort(listener);
  }
  void TearDown() override {
    close(listener);
    MessageStackTest::TearDown();
  }
  // Connects a fresh server end; with greet, sends the greeting and lets the client read it.
  std::unique_ptr<TcpPeer> open(bool greet = true) {
    EXPECT_TRUE(client.connect("127.0.0.1", port));
    auto server = std::make_unique<TcpPeer>();
    server->accept(listener);
    if (greet) {
      server->send("zrvp");
      EXPECT_TRUE(client.poll(true));
      EXPECT_EQ(client.takeEvents(), Events{"established"});
    }
    return server;
  }
  // The server sends the body; the client reads it in one waiting pass.
  Events serve(TcpPeer& server, const std::string& body) {
    server.request(body);
    EXPECT_TRUE(client.poll(true));
    return client.takeEvents();
  }

  int listener = -1;
  unsigned port = 0;
  TestClient client;
};

}  // namespace

TEST_F(ZRVPClientTest, GreetingsAndConnectFailures) {
  EXPECT_EQ(client.connection().readLimit(), 5000);
  EXPECT_EQ(client.connection().connectLimit(), 10000);
  // A closed client polls quietly, waiting or not.
  EXPECT_FALSE(client.poll(true));
  EXPECT_FALSE(client.poll(false));

  // The whole greeting is due within the read limit after the connection was made.
  client.setReadLimit(300);
  struct Row {
    const char* what;
    std::string sent;
    bool hangUp;
    const char* event;
  } rows[] = {
      {"greeting", "zrvp", false, "established"},
      {"a wrong greeting", "ZRVP", false, "error Invalid header from server."},
      {"three bytes and the end", "zrv", true, "error Invalid header from server."},
      {"stalls after two bytes", "zr", false, "error Greeting from server stalled for 0.3 seconds."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto server = open(false);
    EXPECT_FALSE(client.poll(false));  // nothing there yet
    server->send(row.sent);
    if (row.hangUp) server->hangUp();
    usleep(20000);
    bool accepted = row.event == std::string("established");
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(client.poll(true), accepted);
    EXPECT_LT(secondsSince(t0), testsupport::scaledSeconds(2.0));
    EXPECT_EQ(client.takeEvents(), Events{row.event});
    EXPECT_EQ(client.isConnected(), accepted);
    EXPECT_EQ(client.isActive(), accepted);
    if (!row.hangUp && !accepted) {
      EXPECT_TRUE(server->ended());
    }
    EXPECT_FALSE(KtGlobalMessages().hasMessages());
    client.disconnect();
    client.takeEvents();
  }

  // A greeting begun but not finished is kept between polls that do not wait.
  {
    auto server = open(false);
    server->send("zr");
    usleep(20000);
    EXPECT_FALSE(client.poll(false));
    server->send("vp");
    usleep(20000);
    EXPECT_TRUE(client.poll(false));
    EXPECT_EQ(client.takeEvents(), Events{"established"});
    client.disconnect();
    client.takeEvents();
  }

  // A server that accepts and never speaks stalls the greeting as well; the
  // reason stays in linkError.
  {
    auto server = open(false);
    EXPECT_TRUE(client.linkError().isNull());
    Clock::time_point t0 = Clock::now();
    EXPECT_FALSE(client.poll(false));
    EXPECT_FALSE(client.poll(true));
    EXPECT_GE(secondsSince(t0), 0.25);
    EXPECT_LT(secondsSince(t0), testsupport::scaledSeconds(2.0));
    EXPECT_EQ(client.takeEvents(), Events{"error Greeting from server stalled for 0.3 seconds."});
    EXPECT_FALSE(client.isActive());
    EXPECT_STREQ(client.linkError().chars(), "Greeting from server stalled for 0.3 seconds.");
    EXPECT_TRUE(server->ended());
  }

  // Nothing listening: refused at once.
  unsigned closedPort = port;
  close(listener);
  EXPECT_FALSE(client.connect("127.0.0.1", closedPort));
  EXPECT_EQ(client.takeEvents(),
            Events{"error Error connecting to 127.0.0.1 on port " + std::to_string(closedPort) + ": Connection refused"});
  EXPECT_FALSE(client.isActive());
  EXPECT_FALSE(KtGlobalMessages().hasMessages());

  // A listener whose queue is full answers nobody: the connect gives up at its limit.
  listener = SocketOpenLoopbackServer(0, 0);
  unsigned fullPort = testsupport::localPort(listener);
  auto queued = testsupport::fillListenQueue(fullPort);
  client.setConnectLimit(300);
  Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(client.connect("127.0.0.1", fullPort));
  EXPECT_GE(secondsSince(t0), 0.29);
  EXPECT_EQ(client.takeEvents(),
            Events{"error Error connecting to 127.0.0.1 on port " + std::to_string(fullPort) + ": Connection timed out"});
}

TEST_F(ZRVPClientTest, StatesAndEventsFromTheServer) {
  auto server = open();
  testing::internal::CaptureStderr();
  struct Row {
    std::string body;
    Events events;
  } rows[] = {
      {"1", {"online 1"}},
      {"0", {"online 0"}},
      {"b", {"streaming 1"}},
      {"b", {"streaming 1"}},  // told again
      {"r", {"streaming 0", "retrieving 1"}},
      {"b", {"retrieving 0", "streaming 1"}},
      {"e", {"streaming 0"}},
      {"r", {"retrieving 1"}},
      {"e", {"retrieving 0"}},
      {"e", {}},
      // No animation yet: no values are read, the rest is ignored.
      {"f" + u32(5), {"frame 5: tc ffffffff"}},
      {"f" + u32(6) + std::string("\4\1\2\3\4", 5), {"frame 6: tc 01020304"}},
      {"f" + u32(7) + std::string("\0junk", 5), {"frame 7: tc ffffffff"}},
      {"f\0\0\0", {}},
      {std::string("ms\0\0\0\x2ahello\0", 12), {"mark 1 42 hello"}},
      {std::string("mx\0\0\0\x2a\0", 7), {}},
      {std::string("jhand\0cup\0", 10), {"attached hand cup"}},
      {std::string("jhand\0cup", 9), {}},
      {std::string("phip\0colour\0red\0", 16), {"property hip colour red"}},
      {std::string("phip\0colour\0", 12), {}},
      {"x", {}},
      {"", {"error Invalid packet received from server."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    EXPECT_EQ(serve(*server, row.body), row.events);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Begin retrieving received while streaming.\n"
            "Begin streaming received while retrieving.\n"
            "Invalid joint attach packet\n"
            "Invalid joint property packet\n");
  EXPECT_TRUE(client.isConnected());
  EXPECT_FALSE(client.poll(false));

  // The server going away: the next pass disconnects and clears the states.
  serve(*server, "1");
  serve(*server, "b");
  server->hangUp();
  EXPECT_TRUE(client.poll(true));
  EXPECT_EQ(client.takeEvents(), Events{"disconnected"});
  EXPECT_FALSE(client.isConnected() || client.isOnline() || client.isStreaming() || client.isActive());
  EXPECT_FALSE(client.poll(true));
}

TEST_F(ZRVPClientTest, AnimationsAndTheChannelCountOfFrames) {
  auto server = open();
  testing::internal::CaptureStderr();
  const std::string root = joint("root", ""), arm = joint("arm", "root"), hand = joint("hand", "arm");
  const std::string one = frame({0.5f}), three = frame({0.5f, 2, -2});
  struct Row {
    const char* what;
    std::string body;
    Events events;
  } rows[] = {
      {"no joints at all", "a" + u16(1) + u16(0) + u16(0), {"animation 1:"}},
      {"one channel", one, {"frame 1: 0.50 tc ffffffff"}},
      {"announced 3, carries 2", "a" + u16(3) + u16(2) + root + arm + u16(3), {}},
      {"frames wait for the animation", one, {"frame 1: 0.50 tc ffffffff"}},
      {"the last joint", "A" + u16(1) + hand, {"animation 3: root< arm<root hand<arm"}},
      {"three channels", three, {"frame 1: 0.50 2.00 -2.0 tc ffffffff"}},
      {"more joints of no animation", "A" + u16(1) + root, {}},
      {"no more joints of no animation", "A" + u16(0), {}},
      {"announced 2, carries 1", "a" + u16(7) + u16(1) + root + u16(2), {}},
      {"then 2 more: too many", "A" + u16(2) + arm + hand, {}},
      {"still three channels", three, {"frame 1: 0.50 2.00 -2.0 tc ffffffff"}},
      {"the total below the joints carried", "a" + u16(2) + u16(2) + root + arm + u16(1),
       {"error Invalid animation data packet."}},
      {"more joints without a count", "A", {"error Invalid additional joints packet."}},
      {"without the total", "a" + u16(2) + u16(1) + root, {"animation 2: root<"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(serve(*server, row.body), row.events);
  }
  EXPECT_EQ(client.channelCount(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid total joints.\nCouldn't get joint count\n");
}

TEST_F(ZRVPClientTest, AnAnimationBeingReceivedIsBounded) {
  auto server = open();
  // Records of the largest size: the announced joints never fit the bound.
  const std::string big = joint(std::string(kZRVPMaxJointRecord - kZRVPMinJointRecord, 'n').c_str(), "");
  ASSERT_EQ(big.size(), kZRVPMaxJointRecord);
  EXPECT_TRUE(serve(*server, "a" + u16(1) + u16(0) + u16(65535)).empty());
  size_t fits = (kZRVPMaxAnimationBytes - 65535 * kZRVPMinJointRecord) / (kZRVPMaxJointRecord - kZRVPMinJointRecord);
  for (size_t i = 0; i < fits; ++i) ASSERT_TRUE(serve(*server, "A" + u16(1) + big).empty()) << i;
  EXPECT_EQ(serve(*server, "A" + u16(1) + big), Events{"error Invalid additional joints packet."});
  // What was held is dropped: more joints belong to no animation.
  EXPECT_TRUE(serve(*server, "A" + u16(1) + joint("root", "")).empty());

  // An animation whose announced joints fit arrives whole.
  const std::string half = joint(std::string(30000, 'h').c_str(), "");
  EXPECT_TRUE(serve(*server, "a" + u16(2) + u16(1) + half + u16(3)).empty());
  EXPECT_TRUE(serve(*server, "A" + u16(1) + big).empty());
  EXPECT_EQ(serve(*server, "A" + u16(1) + joint("root", "")).size(), 1u);
  EXPECT_EQ(client.channelCount(), 2);
}

// The read limit of the stall tests, in seconds: a call that returns at once
// takes a quarter of it at most, scheduling noise on a busy machine and all;
// one that waits it out ends after it, late by such noise at most.
namespace {
const double kStall = 1.0;
double atOnce() { return std::min(kStall / 4, testsupport::timeScale() * 0.25); }
double stallEnd() { return kStall + testsupport::timeScale() * 1.0; }
}  // namespace

TEST_F(ZRVPClientTest, StalledPacketsDisconnect) {
  client.setReadLimit(long(kStall * 1000));
  auto server = open();
  // A waiting poll gives up on a silent server after the read limit and keeps the connection.
  Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(client.poll(true));
  EXPECT_GE(secondsSince(t0), kStall * 0.9);
  EXPECT_LT(secondsSince(t0), stallEnd());
  EXPECT_TRUE(client.isConnected());

  // A begun packet is kept between polls that never wait.
  server->send(std::string("\0\5xy", 4));
  usleep(20000);
  t0 = Clock::now();
  EXPECT_FALSE(client.poll(false));
  EXPECT_LT(secondsSince(t0), atOnce());
  server->send(std::string("zw!\0", 4));
  usleep(20000);
  EXPECT_TRUE(client.poll(false));  // a letter the client ignores
  EXPECT_FALSE(client.poll(false));
  EXPECT_TRUE(client.takeEvents().empty());
  server->send("\3b");
  usleep(20000);
  EXPECT_FALSE(client.poll(false));
  server->send("xx");
  EXPECT_TRUE(client.poll(true));
  EXPECT_EQ(client.takeEvents(), Events{"streaming 1"});

  // One that stops past the read limit drops the connection: the reason goes
  // to onError and stays, then the client disconnects.
  server->send(std::string("\0\5ab", 4));
  t0 = Clock::now();
  EXPECT_FALSE(client.poll(false));
  EXPECT_TRUE(client.poll(true));
  EXPECT_GE(secondsSince(t0), kStall * 0.9);
  EXPECT_LT(secondsSince(t0), stallEnd());
  EXPECT_EQ(client.takeEvents(), (Events{"error Packet from server stalled for 1 seconds.", "disconnected"}));
  EXPECT_STREQ(client.linkError().chars(), "Packet from server stalled for 1 seconds.");
  EXPECT_FALSE(client.isActive());
  EXPECT_TRUE(server->ended());
}

TEST_F(ZRVPClientTest, PacketsThatCameTogetherAreTakenOneAPass) {
  client.setReadLimit(long(kStall * 1000));
  auto server = open();
  // Whole packets and the start of one more in one segment: a pass each, in
  // order, none waiting; the begun one then stalls from when it was read.
  server->send(testsupport::framed("1") + testsupport::framed("b") + testsupport::framed("e") +
               std::string("\0\5ab", 4));
  usleep(20000);
  Clock::time_point t0 = Clock::now();
  for (const char* event : {"online 1", "streaming 1", "streaming 0"}) {
    EXPECT_TRUE(client.poll(false));
    EXPECT_EQ(client.takeEvents(), Events{event});
  }
  EXPECT_FALSE(client.poll(false));
  EXPECT_LT(secondsSince(t0), atOnce());
  EXPECT_TRUE(client.poll(true));
  EXPECT_GE(secondsSince(t0), kStall * 0.9);
  EXPECT_LT(secondsSince(t0), stallEnd());
  EXPECT_EQ(client.takeEvents(), (Events{"error Packet from server stalled for 1 seconds.", "disconnected"}));

  // A stream many times the size of one read, with packets of every size
  // straddling the reads, arrives whole and in order.
  client.setReadLimit(5000);
  server = open();
  std::string stream;
  Events expected;
  for (uint32_t i = 0; i < 2000; ++i) {
    if (i % 50 == 7) {
      std::string text(60000 - i, char('a' + i % 26));
      stream += testsupport::framed("ms" + u32(i) + text + std::string(1, '\0'));
      expected.push_back("mark 1 " + std::to_string(i) + " " + text);
    } else {
      stream += testsupport::framed("f" + u32(i));
      expected.push_back("frame " + std::to_string(i) + ": tc ffffffff");
    }
  }
  std::thread sender([&] { server->send(stream); });
  Events got;
  while (got.size() < expected.size() && client.poll(true)) {
    Events e = client.takeEvents();
    got.insert(got.end(), e.begin(), e.end());
  }
  sender.join();
  EXPECT_TRUE(got == expected) << got.size() << " events";
  EXPECT_TRUE(client.isConnected());
}

TEST_F(ZRVPClientTest, RequestsGoOutWhole) {
  auto server = open();
  EXPECT_TRUE(client.beginStreaming());
  EXPECT_TRUE(client.endStreaming());
  EXPECT_TRUE(client.beginRetrieving());
  EXPECT_TRUE(client.sendOnline());
  EXPECT_TRUE(client.sendOffline());
  EXPECT_TRUE(client.sendPacketR());
  EXPECT_TRUE(client.sendString("hi"));
  EXPECT_TRUE(client.sendMark(1, 42, "hello"));
  EXPECT_TRUE(client.sendMark(2, 0xffffffffu, ""));
  EXPECT_TRUE(client.sendJointAttached("hand", ""));
  EXPECT_TRUE(client.sendRequestedFrame(0x01020304));
  for (const char* letter : {"b", "e", "r", "1", "0", "R"}) EXPECT_EQ(server->packet(), letter);
  EXPECT_EQ(server->packet(), std::string("shi\0", 4));
  EXPECT_EQ(server->packet(), std::string("ms\0\0\0\x2ahello\0", 12));
  EXPECT_EQ(server->packet(), std::string("me\xff\xff\xff\xff\0", 7));
  EXPECT_EQ(server->packet(), std::string("jhand\0\0", 7));
  EXPECT_EQ(server->packet(), "F\x01\x02\x03\x04");

  // The longest description and names fit exactly; one byte more is refused
  // before anything is sent, and the connection stays.
  std::string longest(ZRVPClient::kMaxMarkDescription, 'd');
  EXPECT_TRUE(client.sendMark(1, 1, longest.c_str()));
  EXPECT_EQ(server->packet().size(), 65535u);
  EXPECT_FALSE(client.sendMark(1, 1, (longest + "d").c_str()));
  EXPECT_EQ(testsupport::takeMessages(), ZRVPClient::kMarkTooLong);
  std::string names(ZRVPClient::kMaxAttachmentNames - 1, 'n');
  EXPECT_TRUE(client.sendJointAttached(names.c_str(), "o"));
  EXPECT_EQ(server->packet().size(), 65535u);
  EXPECT_FALSE(client.sendJointAttached(names.c_str(), "ob"));
  EXPECT_EQ(testsupport::takeMessages(), ZRVPClient::kNamesTooLong);
  EXPECT_TRUE(server->quiet());
  EXPECT_TRUE(client.isActive());
  EXPECT_TRUE(client.takeEvents().empty());
}

TEST_F(ZRVPClientTest, FailedRequestsReportTheSendErrorAndDisconnect) {
  // Nothing failed yet: the general text.
  client.reportErrorAndDisconnect();
  EXPECT_EQ(client.takeEvents(), (Events{"error packet send error", "disconnected"}));

  auto server = open();
  serve(*server, "1");
  server->reset();
  testing::internal::CaptureStderr();
  bool sent = true;
  for (int i = 0; i < 50 && sent; ++i) {
    sent = client.beginStreaming();
    usleep(2000);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "packet send error\n");
  EXPECT_FALSE(sent);
  Events events = client.takeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].rfind("error Error sending data on socket: ", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "disconnected");
  EXPECT_EQ("error " + std::string(client.linkError().chars()), events[0]);
  EXPECT_FALSE(client.isOnline());

  // A mark tests no connection: its send fails on the closed socket.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(client.sendMark(1, 1, "x"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(client.takeEvents(), (Events{"error Error sending data on socket: Bad file descriptor", "disconnected"}));

  // An error hook that disconnects leaves nothing more to do.
  client.afterEvent = [&](const std::string& line) {
    if (line.rfind("error", 0) == 0) client.disconnect();
  };
  testing::internal::CaptureStderr();
  client.endStreaming();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(client.takeEvents(), (Events{"error Error sending data on socket: Bad file descriptor", "disconnected"}));
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

TEST_F(ZRVPClientTest, ANewConnectionStartsClean) {
  // A failed attachment send closes the socket without a report.
  auto first = open();
  serve(*first, "1");
  serve(*first, "a" + u16(4) + u16(1) + joint("root", "") + u16(1));
  serve(*first, "a" + u16(9) + u16(1) + joint("half", "") + u16(2));
  first->reset();
  testing::internal::CaptureStderr();
  bool sent = true;
  for (int i = 0; i < 50 && sent; ++i) {
    sent = client.sendJointAttached("hand", "cup");
    usleep(2000);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(sent);
  EXPECT_TRUE(client.takeEvents().empty());
  EXPECT_FALSE(client.isActive());
  EXPECT_FALSE(client.poll(true));

  // The next server starts from its greeting, and the half animation of the
  // last one is gone; the channel count of the last complete one stays.
  auto second = open(false);
  EXPECT_FALSE(client.isConnected() || client.isOnline());
  second->send("zrvp");
  EXPECT_TRUE(client.poll(true));
  EXPECT_EQ(client.takeEvents(), Events{"established"});
  EXPECT_EQ(serve(*second, "A" + u16(1) + joint("rest", "")), Events{});
  EXPECT_EQ(client.channelCount(), 4);
}

TEST_F(ZRVPClientTest, HooksMayDisconnectOrConnectAnew) {
  auto server = open();
  serve(*server, "r");
  // Disconnected while retrieving ends: streaming never begins.
  client.afterEvent = [&](const std::string& line) {
    if (line == "retrieving 0") client.disconnect();
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(serve(*server, "b"), (Events{"retrieving 0", "disconnected"}));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(client.isStreaming());

  // A new connection made by the animation hook keeps its own state.
  server = open();
  std::unique_ptr<TcpPeer> next;
  client.afterEvent = [&](const std::string& line) {
    if (line.rfind("animation", 0) != 0) return;
    EXPECT_TRUE(client.connect("127.0.0.1", port));
    next = std::make_unique<TcpPeer>();
    next->accept(listener);
  };
  EXPECT_EQ(serve(*server, "a" + u16(3) + u16(1) + joint("root", "") + u16(1)), Events{"animation 3: root<"});
  EXPECT_TRUE(server->ended());
  client.afterEvent = nullptr;
  next->send("zrvp");
  EXPECT_TRUE(client.poll(true));
  EXPECT_EQ(client.takeEvents(), Events{"established"});
  EXPECT_EQ(client.channelCount(), 3);
}

namespace {

// The animation hook of the client keeps the animation for a closer look.
class KeepingClient : public TestClient {
public:
  ZRVPAnimation last;

protected:
  void onAnimationChanged(const ZRVPAnimation& a) override {
    last = a;
    note("animation " + std::to_string(a.joints.count()) + " joints, " + std::to_string(a.channelCount) + " channels");
  }
};

}  // namespace

TEST(ZRVPLink, ServerAndClientOverLoopback) {
  KtGlobalMessages().clear();
  RecordingServer server;
  ASSERT_TRUE(server.openListener(0));
  unsigned port = testsupport::localPort(server.listener().descriptor());
  for (int i = 0; i < 2000; ++i) {
    ZRVPJointInfo j;
    j.name.sprintf("joint%d", i);
    j.parent.sprintf(i == 0 ? "" : "joint%d", i - 1);
    j.rotationOrder[0] = 3;
    ZRVPTransform t;
    t.kind = 2;
    t.axis = 1;
    t.channel = uint16_t(i % 120);
    j.transforms.append(t);
    j.first[1] = uint32_t(i);
    server.animation.joints.append(j);
  }
  server.animation.channelCount = 120;
  server.attachments = {{"hand", "cup"}};
  server.properties = {{"hip", {{"colour", "red"}}}};
  server.setOnline(true);

  KeepingClient client;
  ASSERT_TRUE(client.connect("127.0.0.1", port));
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(server.takeEvents(), Events{"connected"});
  // The server's passes flush what its socket did not take at once.
  std::atomic<bool> done{false};
  std::thread flusher([&] {
    while (!done) {
      server.poll(false);
      usleep(1000);
    }
  });
  for (int i = 0; i < 7 && client.events.size() < 5; ++i) EXPECT_TRUE(client.poll(true));
  done = true;
  flusher.join();
  EXPECT_EQ(client.takeEvents(), (Events{"established", "animation 2000 joints, 120 channels", "attached hand cup",
                                         "property hip colour red", "online 1"}));
  ASSERT_EQ(client.last.joints.count(), 2000);
  for (int i = 0; i < 2000; ++i) {
    const ZRVPJointInfo& a = client.last.joints[i];
    const ZRVPJointInfo& b = server.animation.joints[i];
    ASSERT_TRUE(a.name == b.name && a.parent == b.parent && a.rotationOrder[0] == 3 && a.first[1] == uint32_t(i) &&
                a.transforms.count() == 1 && a.transforms[0].channel == b.transforms[0].channel)
        << i;
  }

  // Streaming, frames, and marks both ways.
  EXPECT_TRUE(client.beginStreaming());
  EXPECT_TRUE(server.poll(true));
  EXPECT_TRUE(client.poll(true));
  EXPECT_EQ(client.takeEvents(), Events{"streaming 1"});
  KtArray<float> values(120);
  for (int c = 0; c < 120; ++c) values[c] = 0.25f * float(c);
  ZRVPTimecode tc;
  memcpy(tc.bytes, "\1\2\3\4", 4);
  server.sendFrame(1, values, tc);
  server.sendFrame(2, values, ZRVPTimecode());
  server.sendMarkToAll(1, 10, "take");
  EXPECT_TRUE(client.sendMark(2, 11, "cut"));
  EXPECT_TRUE(server.poll(true));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.poll(true));
  Events events = client.takeEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].substr(0, 20), "frame 1: 0.00 0.25 0");
  EXPECT_EQ(events[0].substr(events[0].size() - 11), "tc 01020304");
  EXPECT_EQ(events[1].substr(0, 9), "frame 2: ");
  EXPECT_EQ(events[1].substr(events[1].size() - 11), "tc ffffffff");
  EXPECT_EQ(events[2], "mark 1 10 take");

  // Attachments and the end of streaming.
  EXPECT_TRUE(client.sendJointAttached("arm", "ball"));
  EXPECT_TRUE(client.endStreaming());
  EXPECT_TRUE(server.poll(true));
  EXPECT_TRUE(server.poll(true));
  EXPECT_TRUE(client.poll(true));
  EXPECT_EQ(server.clientAt(0)->attachments.at("arm"), "ball");
  EXPECT_FALSE(client.isStreaming());

  // Retrieving, asked for while streaming.
  EXPECT_TRUE(client.beginStreaming());
  EXPECT_TRUE(client.beginRetrieving());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(server.poll(true));
  EXPECT_TRUE(server.poll(true));
  EXPECT_TRUE(client.poll(true));
  server.setRetrieving(true);
  EXPECT_TRUE(client.poll(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Retrieve requested during streaming.\n"
                                                    "Begin retrieving received while streaming.\n");
  EXPECT_TRUE(client.isRetrieving());
  server.setRetrieving(false);
  EXPECT_TRUE(client.poll(true));
  EXPECT_FALSE(client.isRetrieving() || client.isStreaming());

  client.disconnect();
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(server.takeEvents(), (Events{"begin streaming", "mark 2 11 cut", "attachments", "end streaming", "begin streaming",
                                         "end streaming", "begin retrieving", "disconnected"}));
  EXPECT_EQ(client.takeEvents(), (Events{"streaming 0", "streaming 1", "streaming 0", "retrieving 1",
                                         "retrieving 0", "disconnected"}));
}

}  // namespace ZTCL_TEST_FILE_ID
