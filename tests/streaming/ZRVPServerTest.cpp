#include "streaming/ZRVPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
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

using streamingtest::secondsSince;

sockaddr_in addressOf(int fd) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  socklen_t len = sizeof a;
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  return a;
}

using testsupport::framed;
using Peer = testsupport::TcpPeer;

ZRVPAnimation animationOf(int joints, int channels) {
  ZRVPAnimation a;
  a.channelCount = channels;
  for (int i = 0; i < joints; ++i) {
    ZRVPJointInfo j;
    j.name = "root";
    j.first[0] = uint32_t(i);
    a.joints.append(j);
  }
  return a;
}

class ZRVPServerTest : public testsupport::MessageStackTest {
protected:
  void SetUp() override {
    MessageStackTest::SetUp();
    ASSERT_TRUE(server.openListener(0));
    port = testsupport::localPort(server.listener().descriptor());
  }
  // A client the server accepted and greeted.
  std::unique_ptr<Peer> connect(int receiveBuffer = 0) {
    auto peer = std::make_unique<Peer>(port, receiveBuffer);
    EXPECT_TRUE(server.poll(true));
    EXPECT_EQ(peer->take(4), "zrvp");
    return peer;
  }
  // The peer sends the body and the server handles it in one pass.
  void request(Peer& peer, const std::string& body) {
    peer.request(body);
    EXPECT_TRUE(server.poll(true));
  }
  void streamingClient(Peer& peer) {
    request(peer, "b");
    EXPECT_EQ(peer.packet(), "b");
  }

  RecordingServer server;
  unsigned port = 0;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(ZRVPServerTest, NewClientsGetTheGreetingTheStateAndTheOnlineFlag) {
  // Offline and without state: the greeting alone.
  auto quiet = connect();
  EXPECT_TRUE(quiet->quiet());

  // A state of 2000 joints needs an 'a' and an 'A' packet; then the
  // attachments and properties in map order, then '1'.
  server.animation = animationOf(2000, 120);
  server.attachments = {{"hand", "cup"}, {"foot", "ball"}};
  server.properties = {{"hip", {{"colour", "red"}, {"size", "2"}}}};
  server.setOnline(true);
  EXPECT_EQ(quiet->packet(), "1");
  auto full = connect();
  std::string a = full->packet();
  ASSERT_EQ(a[0], 'a');
  ZRVPAnimation back;
  uint64_t total = 0;
  KtByteBuffer body;
  body.append(reinterpret_cast<const unsigned char*>(a.data()), a.size());
  ZRVPCursor cursor(body);
  ASSERT_TRUE(ZRVPReadAnimation(cursor, back, &total));
  EXPECT_EQ(back.joints.count(), 1771);
  EXPECT_EQ(total, 2000u);
  std::string more = full->packet();
  ASSERT_EQ(more[0], 'A');
  EXPECT_EQ(uint8_t(more[1]) << 8 | uint8_t(more[2]), 229);
  EXPECT_EQ(full->packet(), std::string("jfoot\0ball\0", 11));
  EXPECT_EQ(full->packet(), std::string("jhand\0cup\0", 10));
  EXPECT_EQ(full->packet(), std::string("phip\0colour\0red\0", 16));
  EXPECT_EQ(full->packet(), std::string("phip\0size\0" "2\0", 12));
  EXPECT_EQ(full->packet(), "1");
  EXPECT_TRUE(full->quiet());
  EXPECT_EQ(server.clientAt(1)->animation.joints.count(), 2000);
  EXPECT_EQ(server.takeEvents(), Events{"connected"});
}

TEST_F(ZRVPServerTest, ConnectedAndDisconnectedBracketThePeriodsWithClients) {
  auto first = connect();
  auto second = connect();
  EXPECT_EQ(server.takeEvents(), Events{"connected"});
  first->hangUp();
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(server.clientCount(), 1);
  EXPECT_TRUE(server.takeEvents().empty());
  second->hangUp();
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(server.takeEvents(), Events{"disconnected"});
  auto third = connect();
  EXPECT_EQ(server.takeEvents(), Events{"connected"});
}

TEST_F(ZRVPServerTest, StreamingRequestsAndTheOnlineFlag) {
  auto a = connect();
  auto b = connect();
  server.takeEvents();
  testing::internal::CaptureStderr();

  // Offline: 'b' is answered '0'; going online sends '1' and 'b' and runs no hook.
  request(*a, "b");
  EXPECT_EQ(a->packet(), "0");
  server.setOnline(true);
  server.setOnline(true);
  EXPECT_EQ(a->packet(), "1");
  EXPECT_EQ(a->packet(), "b");
  EXPECT_EQ(b->packet(), "1");
  EXPECT_TRUE(a->quiet() && b->quiet());
  EXPECT_TRUE(server.clientAt(0)->streaming);
  EXPECT_TRUE(server.isAnyClientStreaming());
  EXPECT_TRUE(server.takeEvents().empty());

  // One 'e' of two streaming clients ends nothing; the last one does.
  request(*b, "b");
  EXPECT_EQ(b->packet(), "b");
  EXPECT_TRUE(server.takeEvents().empty());
  request(*a, "e");
  EXPECT_EQ(a->packet(), "e");
  EXPECT_TRUE(server.takeEvents().empty());
  request(*b, "e");
  EXPECT_EQ(b->packet(), "e");
  EXPECT_EQ(server.takeEvents(), Events{"end streaming"});
  EXPECT_FALSE(server.isAnyClientStreaming());

  // 'e' with nothing streaming is answered 'e' and told on standard error.
  request(*a, "e");
  EXPECT_EQ(a->packet(), "e");
  request(*a, "b");
  EXPECT_EQ(a->packet(), "b");
  EXPECT_EQ(server.takeEvents(), Events{"begin streaming"});

  // Going offline ends streaming with 'e' before '0'.
  server.setOnline(false);
  EXPECT_EQ(a->packet(), "e");
  EXPECT_EQ(a->packet(), "0");
  EXPECT_EQ(b->packet(), "0");
  EXPECT_FALSE(server.isAnyClientStreaming());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Client requested end streaming when not streaming or retrieving.\n");
}

TEST_F(ZRVPServerTest, RetrievingRequestsAndNotices) {
  auto a = connect();
  auto b = connect();
  server.setOnline(true);
  a->packet();
  b->packet();
  streamingClient(*a);
  server.takeEvents();
  testing::internal::CaptureStderr();

  // 'r' while a client streams ends streaming for the hooks only.
  request(*b, "r");
  EXPECT_EQ(server.takeEvents(), (Events{"end streaming", "begin retrieving"}));
  EXPECT_TRUE(server.clientAt(0)->streaming);

  // setRetrieving talks to the recorded client only, and only on a change.
  server.setRetrieving(true);
  server.setRetrieving(true);
  EXPECT_TRUE(server.isRetrieving());
  EXPECT_EQ(b->packet(), "r");
  EXPECT_TRUE(b->quiet() && a->quiet());

  // While a retrieving client is recorded, 'e' is not answered.
  request(*a, "e");
  EXPECT_EQ(server.takeEvents(), Events{"end retrieving"});
  EXPECT_TRUE(a->quiet());
  // The retrieving client's 'b' ends retrieving for the hooks; the record stays.
  request(*b, "b");
  EXPECT_EQ(b->packet(), "b");
  EXPECT_EQ(server.takeEvents(), Events{"end retrieving"});
  server.setRetrieving(false);
  EXPECT_EQ(b->packet(), "e");
  EXPECT_FALSE(server.isRetrieving());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Retrieve requested during streaming.\nStreaming requested during retrieving.\n");
}

TEST_F(ZRVPServerTest, OtherRequests) {
  auto peer = connect();
  server.takeEvents();
  struct Row {
    std::string body;
    Events events;
  } rows[] = {
      {std::string("ms\0\0\0\x2ahello\0", 12), {"mark 1 42 hello"}},
      {std::string("me\xff\xff\xff\xff\0", 7), {"mark 2 4294967295 "}},
      {std::string("mx\0\0\0\1a\0", 8), {}},        // no such mark letter
      {std::string("ms\0\0\0\1a", 7), {}},          // description cut short
      {std::string("jhand\0cup\0", 10), {"attachments"}},
      {std::string("jhand\0glass\0", 12), {"attachments"}},
      {std::string("jfoot\0\0", 7), {"attachments"}},  // never attached: still told
      {std::string("jhand", 5), {}},
      {"1", {"online"}},
      {"0", {"offline"}},
      {std::string("shi there\0", 10), {"string hi there"}},
      {"sno end", {}},
      {"R", {}},
      {"x", {}},
      {std::string("F\1\2\3", 4), {}},
  };
  rows[12].events = {"R"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    request(*peer, row.body);
    EXPECT_EQ(server.takeEvents(), row.events);
  }
  EXPECT_EQ(server.requestedFrame(), 0u);  // 3 bytes are no frame
  request(*peer, std::string("F\1\2\3\4", 5));
  EXPECT_EQ(server.requestedFrame(), 0x01020304u);
  ASSERT_EQ(server.clientAt(0)->attachments.size(), 1u);
  EXPECT_EQ(server.clientAt(0)->attachments.at("hand"), "glass");
  EXPECT_EQ(server.attachingClient(), server.clientAt(0));
  EXPECT_TRUE(peer->quiet());
}

TEST_F(ZRVPServerTest, ZeroLengthPacketsAndStalledPacketsCloseTheClient) {
  server.setReadLimit(100);
  auto zero = connect();
  auto stalled = connect();
  server.takeEvents();
  testing::internal::CaptureStderr();
  zero->send(std::string("\0\0", 2));
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid packet received\n");
  EXPECT_TRUE(zero->ended());

  // A pass takes the begun packet and goes on; the waiting pass that follows
  // ends when the packet passes the read limit, and closes the client.
  stalled->send(std::string("\0\5ab", 4));
  Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(server.poll(true));
  EXPECT_TRUE(server.poll(true));
  EXPECT_GE(secondsSince(t0), 0.09);
  EXPECT_LT(secondsSince(t0), testsupport::scaledSeconds(2.0));
  EXPECT_TRUE(stalled->ended());
  EXPECT_EQ(server.clientCount(), 0);
  EXPECT_EQ(server.takeEvents(), Events{"disconnected"});
}

TEST_F(ZRVPServerTest, AWaitingPassNeverHangs) {
  // Nothing to watch: the pass returns at once.
  server.closeListener();
  Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(server.poll(true));
  EXPECT_FALSE(server.poll(false));
  EXPECT_LT(secondsSince(t0), testsupport::scaledSeconds(0.5));

  // Only the client that has input is read, not the first one in the list.
  ASSERT_TRUE(server.openListener(port));
  auto silent = connect();
  auto talking = connect();
  server.takeEvents();
  talking->request("R");
  // A pass that read the silent one would end when it speaks, later than the bound.
  std::thread unblock([&] {
    std::this_thread::sleep_for(testsupport::scaled(std::chrono::milliseconds(1500)));
    silent->request("1");
  });
  t0 = Clock::now();
  EXPECT_TRUE(server.poll(true));
  double took = secondsSince(t0);
  unblock.join();
  EXPECT_LT(took, testsupport::scaledSeconds(1.0));
  EXPECT_EQ(server.takeEvents(), Events{"R"});
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(server.takeEvents(), Events{"online"});
  EXPECT_FALSE(server.poll(false));
}

TEST_F(ZRVPServerTest, PacketsThatCameTogetherAreTakenWithoutWaiting) {
  auto client = connect();
  server.takeEvents();
  client->send(testsupport::framed("R") + testsupport::framed("1") + testsupport::framed("R"));
  Clock::time_point t0 = Clock::now();
  for (const char* event : {"R", "online", "R"}) {
    EXPECT_TRUE(server.poll(true));
    EXPECT_EQ(server.takeEvents(), Events{event});
  }
  EXPECT_LT(secondsSince(t0), testsupport::scaledSeconds(1.0));
  EXPECT_FALSE(server.poll(false));
}

TEST_F(ZRVPServerTest, ClientsAndAttachmentsAreBounded) {
  server.setIdleLimit(0);
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < ZRVPServer::kMaxClients; ++i) peers.push_back(connect());
  // Every slot is taken: a newcomer takes the slot of the client connected
  // longest that never sent a byte.
  peers[1]->request("R");
  ASSERT_TRUE(server.poll(true));
  peers[2]->send(std::string(1, '\0'));  // inside a packet: not idle
  EXPECT_FALSE(server.poll(false));
  testing::internal::CaptureStderr();
  auto newcomer = connect();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRVP: too many clients -- closing one that sent nothing\n");
  EXPECT_TRUE(peers[0]->ended());
  EXPECT_EQ(server.clientCount(), ZRVPServer::kMaxClients);
  auto next = connect();
  EXPECT_TRUE(peers[3]->ended());
  EXPECT_TRUE(peers[1]->quiet());
  EXPECT_TRUE(peers[2]->quiet());

  // Once every client has spoken, a newcomer is closed before any greeting.
  for (size_t i = 4; i < peers.size(); ++i) {
    peers[i]->request("R");
    ASSERT_TRUE(server.poll(true));
  }
  newcomer->request("R");
  next->request("R");
  peers[2]->send(std::string("\1R", 2));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(server.poll(true));
  testing::internal::CaptureStderr();
  Peer extra(port);
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRVP: too many clients\n");
  EXPECT_TRUE(extra.ended());
  EXPECT_EQ(server.clientCount(), ZRVPServer::kMaxClients);
  peers.clear();
  newcomer.reset();
  next.reset();
  while (server.clientCount() > 0) ASSERT_TRUE(server.poll(true));

  auto peer = connect();
  server.takeEvents();
  std::string batch;
  for (size_t i = 0; i < ZRVPServer::kMaxAttachments; ++i)
    batch += framed("jjoint" + std::to_string(i) + std::string("\0cup\0", 5));
  peer->send(batch);
  for (size_t i = 0; i < ZRVPServer::kMaxAttachments; ++i) ASSERT_TRUE(server.poll(true));
  EXPECT_EQ(server.takeEvents().size(), ZRVPServer::kMaxAttachments);
  testing::internal::CaptureStderr();
  request(*peer, std::string("jone more\0cup\0", 14));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRVP: too many joint attachments\n");
  EXPECT_TRUE(server.takeEvents().empty());
  // Changing or removing an attached joint still goes through.
  request(*peer, std::string("jjoint7\0plate\0", 14));
  request(*peer, std::string("jjoint8\0\0", 9));
  EXPECT_EQ(server.takeEvents(), (Events{"attachments", "attachments"}));
  EXPECT_EQ(server.clientAt(0)->attachments.size(), ZRVPServer::kMaxAttachments - 1);
}

TEST_F(ZRVPServerTest, ABurstOfConnectionsIsAnsweredInOnePass) {
  // Ten more connections than slots, all waiting before the pass: one pass
  // greets as many as there are slots and closes the others at once. The
  // newcomers do not take the slots of clients that came a moment ago.
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < ZRVPServer::kMaxClients + 10; ++i) peers.push_back(std::make_unique<Peer>(port));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(server.poll(true));
  std::string refused;
  for (int i = 0; i < 10; ++i) refused += "ZRVP: too many clients\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), refused);
  EXPECT_EQ(server.clientCount(), ZRVPServer::kMaxClients);
  for (size_t i = 0; i < peers.size(); ++i) {
    if (i < size_t(ZRVPServer::kMaxClients))
      EXPECT_EQ(peers[i]->take(4), "zrvp") << i;
    else
      EXPECT_TRUE(peers[i]->ended()) << i;
  }
  EXPECT_EQ(server.takeEvents(), Events{"connected"});

  // Once a client has said nothing for the idle limit, a newcomer takes its
  // slot; one that spoke keeps its slot however quiet it stays.
  server.setIdleLimit(200);
  request(*peers[0], "R");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  testing::internal::CaptureStderr();
  auto newcomer = connect();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRVP: too many clients -- closing one that sent nothing\n");
  EXPECT_TRUE(peers[1]->ended());
  EXPECT_TRUE(peers[0]->quiet());
}

TEST_F(ZRVPServerTest, LinesAboutPeersAreBoundedByKind) {
  // Refusals past the cap, and the failed sends to peers that left before
  // they were greeted: the first line of each kind at once, those that follow
  // within the interval held back, and their count told by the next line of
  // that kind once the interval has passed.
  server.peerLog().setInterval(300);
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < ZRVPServer::kMaxClients + 10; ++i) peers.push_back(std::make_unique<Peer>(port));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRVP: too many clients\n");
  EXPECT_EQ(server.clientCount(), ZRVPServer::kMaxClients);
  EXPECT_EQ(server.peerLog().heldBack("ZRVP: too many clients\n"), 9u);
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  Peer late(port);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRVP: too many clients (9 more like this suppressed)\n");
  EXPECT_TRUE(late.ended());

  peers.clear();
  while (server.clientCount() > 0) ASSERT_TRUE(server.poll(true));
  server.takeEvents();
  auto leaveAtOnce = [&](int count) {
    std::vector<std::unique_ptr<Peer>> gone;
    for (int i = 0; i < count; ++i) gone.push_back(std::make_unique<Peer>(port));
    for (auto& peer : gone) peer->reset();
    EXPECT_TRUE(server.poll(true));
  };
  testing::internal::CaptureStderr();
  leaveAtOnce(5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "packet send error\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  testing::internal::CaptureStderr();
  leaveAtOnce(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "packet send error (4 more like this suppressed)\n");
  EXPECT_EQ(server.clientCount(), 0);
  EXPECT_TRUE(server.takeEvents().empty());
}

TEST_F(ZRVPServerTest, HeldBackLinesAreToldOnceTheirKindIsQuiet) {
  // Refusals past the cap: the first line at once, the others told on a line
  // of their own once no refusal came for the interval, also while a pass
  // waits for something else; and at once when the listener closes.
  const char* refused = "ZRVP: too many clients\n";
  auto told = [](int n) { return "(" + std::to_string(n) + " more like \"ZRVP: too many clients\" suppressed)\n"; };
  server.peerLog().setInterval(200);
  server.setReadLimit(1000);
  auto stalled = connect();
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 1; i < ZRVPServer::kMaxClients + 4; ++i) peers.push_back(std::make_unique<Peer>(port));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(server.peerLog().heldBack(refused), 3u);
  // The pass that takes a begun packet, then the one that waits for its read
  // limit and closes its client: the count falls due during that wait.
  stalled->send(std::string("\0\5ab", 4));
  EXPECT_FALSE(server.poll(true));
  Clock::time_point t0 = Clock::now();
  EXPECT_TRUE(server.poll(true));
  EXPECT_GE(secondsSince(t0), 0.5);
  EXPECT_TRUE(stalled->ended());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(refused) + told(3));

  // The slot freed goes to the first of three newcomers; the other two are
  // refused, one told at once and one when the listener closes.
  for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<Peer>(port));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(server.poll(true));
  EXPECT_EQ(server.clientCount(), ZRVPServer::kMaxClients);
  server.closeListener();
  EXPECT_EQ(server.peerLog().heldBack(refused), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(refused) + told(1));
}

TEST_F(ZRVPServerTest, AFloodingClientStarvesNoOther) {
  // A client whose packets never run out, connected first, and one that
  // connects later: the passes take turns, so the later one is greeted and
  // answered within two passes, and the flooding one is still served.
  auto flooder = connect();
  std::string flood;
  for (int i = 0; i < 10000; ++i) flood += framed("R");
  flooder->send(flood);
  auto polled = [&](int passes, const std::function<bool()>& done) {
    for (int i = 0; i < passes; ++i) {
      EXPECT_TRUE(server.poll(true));
      if (done()) return i + 1;
    }
    return 0;
  };
  Peer later(port);
  EXPECT_GT(polled(2, [&] { return server.clientCount() == 2; }), 0);
  EXPECT_EQ(later.take(4), "zrvp");
  for (int round = 0; round < 3; ++round) {
    server.takeEvents();
    later.request(std::string("sgood\0", 6));
    // The request is taken within two passes once it has come.
    pollfd arrived{server.clientAt(1)->connection.descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, 2000), 1);
    EXPECT_GT(polled(2, [&] { return !server.events.empty() && server.events.back() == "string good"; }), 0);
    Events served = server.takeEvents();
    EXPECT_LE(served.size(), 2u);
    EXPECT_TRUE(polled(1, [&] { return server.events == Events{"R"}; }) == 1);
  }
}

TEST_F(ZRVPServerTest, TheNamesOfAttachmentsAreBounded) {
  auto peer = connect();
  server.takeEvents();
  auto attach = [&](const std::string& joint, const std::string& object) {
    request(*peer, "j" + joint + std::string(1, '\0') + object + std::string(1, '\0'));
  };
  auto cost = [](const std::string& joint, const std::string& object) {
    return KtStr(joint.c_str()).heapBytes() + KtStr(object.c_str()).heapBytes() + ZRVPServer::kAttachmentEntryBytes;
  };
  // Joint and object names of 32,000 bytes each: 16 pairs fit in 1 MB, a 17th does not.
  // Each entry counts the heap of its names and its node.
  const std::string object(32000, 'o');
  auto joint = [](int i) { return std::to_string(i) + std::string(32000 - std::to_string(i).size(), 'j'); };
  for (int i = 0; i < 16; ++i) attach(joint(i), object);
  EXPECT_EQ(server.takeEvents().size(), 16u);
  const size_t pairs = 16 * cost(joint(0), object);
  EXPECT_EQ(server.clientAt(0)->attachmentBytes, pairs);
  testing::internal::CaptureStderr();
  attach(joint(16), object);
  // The room left takes one more small joint; a longer object for it is refused alike.
  ASSERT_LE(pairs + cost("a", std::string(21000, 'o')), ZRVPServer::kMaxAttachmentBytes);
  ASSERT_GT(pairs + cost("a", std::string(22000, 'o')), ZRVPServer::kMaxAttachmentBytes);
  attach("a", std::string(21000, 'o'));
  attach("a", std::string(22000, 'o'));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ZRVP: joint attachment names too long\nZRVP: joint attachment names too long\n");
  EXPECT_EQ(server.takeEvents(), Events{"attachments"});
  EXPECT_EQ(server.clientAt(0)->attachments.size(), 17u);
  EXPECT_EQ(server.clientAt(0)->attachmentBytes, pairs + cost("a", std::string(21000, 'o')));
  // A shorter object, or a removal, makes room again.
  attach("a", "cup");
  attach(joint(4), "");
  attach(joint(16), object);
  EXPECT_EQ(server.takeEvents(), (Events{"attachments", "attachments", "attachments"}));
  EXPECT_EQ(server.clientAt(0)->attachmentBytes, pairs + cost("a", "cup"));
  EXPECT_EQ(server.clientAt(0)->attachments.size(), 17u);
}

TEST_F(ZRVPServerTest, AttachmentsAreCountedAtWhatTheyTakeFromTheHeap) {
  // For names of each length: the heap that 16 attachments take is what the
  // client is counted, also after every object changed; removing them all
  // gives it back.
  if (!testsupport::heapIsCounted()) GTEST_SKIP() << "the heap is counted under AddressSanitizer only";
  struct Row {
    size_t joint, object;
  } rows[] = {{1, 1}, {8, 3}, {24, 24}, {25, 100}, {1000, 1}, {30000, 15000}};
  std::vector<std::unique_ptr<Peer>> peers;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.joint) + " and " + std::to_string(row.object));
    peers.push_back(connect());
    Peer* peer = peers.back().get();
    request(*peer, "R");  // the connection's input buffer is in place
    server.takeEvents();
    const ZRVPServer::ClientData* client = server.clientAt(server.clientCount() - 1);
    auto joint = [&](int i) { return std::string(1, char('a' + i)) + std::string(row.joint - 1, 'j'); };
    auto attachAll = [&](size_t objectLength) {
      for (int i = 0; i < 16; ++i) {
        request(*peer, "j" + joint(i) + std::string(1, '\0') + std::string(objectLength, 'o') + std::string(1, '\0'));
        server.takeEvents();
      }
    };
    long long before = testsupport::heapInUse();
    attachAll(row.object);
    EXPECT_EQ(client->attachments.size(), 16u);
    EXPECT_EQ((long long)client->attachmentBytes, testsupport::heapInUse() - before);
    attachAll(row.object * 2);
    EXPECT_EQ((long long)client->attachmentBytes, testsupport::heapInUse() - before);
    attachAll(0);
    EXPECT_TRUE(client->attachments.empty());
    EXPECT_EQ(client->attachmentBytes, 0u);
    EXPECT_EQ(testsupport::heapInUse(), before);
  }
}

TEST_F(ZRVPServerTest, FramesGoToStreamingClientsAndBusyOnesLoseThem) {
  auto streaming = connect();
  auto idle = connect();
  auto slow = connect(4096);
  server.setOnline(true);
  for (Peer* p : {streaming.get(), idle.get(), slow.get()}) EXPECT_EQ(p->packet(), "1");
  streamingClient(*streaming);
  streamingClient(*slow);
  int small = 4096;
  int slowFd = server.clientAt(2)->connection.descriptor();
  setsockopt(slowFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

  KtArray<float> values;
  values.append(0.5f);
  ZRVPTimecode none;
  server.sendFrame(7, values, none);
  EXPECT_EQ(streaming->packet(), std::string("f\0\0\0\x07\x3f\0\0\0\0", 10));
  EXPECT_TRUE(idle->quiet());
  EXPECT_EQ(slow->packet(), std::string("f\0\0\0\x07\x3f\0\0\0\0", 10));

  // A frame too large for any packet goes to nobody, and no client is dropped.
  KtArray<float> tooMany;
  tooMany.resize(16383);
  server.sendFrame(8, tooMany, none);
  EXPECT_EQ(server.events.back(), "error ZRVP frame 8 of 16383 channel values fits in no packet");
  server.events.pop_back();
  EXPECT_EQ(server.clientCount(), 3);
  EXPECT_TRUE(streaming->quiet());
  EXPECT_TRUE(slow->quiet());

  // A frame too large for the slow client's buffers leaves output pending.
  KtArray<float> big;
  big.resize(16000);
  server.sendFrame(8, big, none);
  ASSERT_GT(server.clientAt(2)->connection.pendingOutput(), 0u);
  testing::internal::CaptureStderr();
  server.sendFrame(9, values, none);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRVP: client busy -- not sending frame 9\n");
  EXPECT_EQ(streaming->packet().size(), 64006u);
  EXPECT_EQ(streaming->packet().substr(0, 5), std::string("f\0\0\0\x09", 5));
  // Once the slow client has read everything (the server's passes flush its
  // queue), it gets frames again.
  std::string rest;
  for (int i = 0; i < 200 && rest.size() < 64008; ++i) {
    server.poll(false);
    rest += slow->take(64008 - rest.size(), 10);
  }
  EXPECT_EQ(rest.size(), 64008u);
  EXPECT_TRUE(slow->quiet());
  server.sendFrame(10, values, none);
  EXPECT_EQ(slow->packet().substr(0, 5), std::string("f\0\0\0\x0a", 5));
  EXPECT_EQ(server.clientCount(), 3);
  EXPECT_EQ(server.takeEvents(), (Events{"connected", "begin streaming"}));
}

TEST_F(ZRVPServerTest, MarksAndStateGoToEveryClient) {
  auto streaming = connect();
  auto idle = connect();
  server.setOnline(true);
  streaming->packet();
  idle->packet();
  streamingClient(*streaming);
  server.sendMarkToAll(1, 42, "hello");
  server.sendMarkToAll(2, 43, "");
  for (Peer* p : {streaming.get(), idle.get()}) {
    EXPECT_EQ(p->packet(), std::string("ms\0\0\0\x2ahello\0", 12));
    EXPECT_EQ(p->packet(), std::string("me\0\0\0\x2b\0", 7));
  }

  // A state without channels sends no animation and keeps what clients attached.
  request(*idle, std::string("jhand\0cup\0", 10));
  EXPECT_EQ(server.attachingClient(), server.clientAt(1));
  server.properties = {{"hip", {{"colour", "red"}}}};
  server.sendStateToAll();
  for (Peer* p : {streaming.get(), idle.get()}) EXPECT_EQ(p->packet(), std::string("phip\0colour\0red\0", 16));
  EXPECT_EQ(server.clientAt(1)->attachments.size(), 1u);
  // A new animation clears them.
  server.animation = animationOf(1, 6);
  server.sendStateToAll();
  for (Peer* p : {streaming.get(), idle.get()}) EXPECT_EQ(p->packet()[0], 'a');
  EXPECT_TRUE(server.clientAt(1)->attachments.empty());
  EXPECT_EQ(server.attachingClient(), server.clientAt(0));

  server.sendJointAttachmentsToAll({{"foot", "ball"}});
  server.sendJointPropertiesToAll({{"foot", {{"size", "9"}}}});
  for (Peer* p : {streaming.get(), idle.get()}) {
    p->packet();  // the properties of the state
    EXPECT_EQ(p->packet(), std::string("jfoot\0ball\0", 11));
    EXPECT_EQ(p->packet(), std::string("pfoot\0size\0" "9\0", 13));
  }
}

TEST_F(ZRVPServerTest, EveryClientWhoseSendFailsIsClosed) {
  KtArray<float> values;
  struct Row {
    const char* what;
    bool streams;
    std::function<void(RecordingServer&)> send;
  } rows[] = {
      {"going online", false, [](RecordingServer& s) { s.setOnline(true); }},
      {"properties", false, [](RecordingServer& s) { s.sendJointPropertiesToAll({{"hip", {{"colour", "red"}}}}); }},
      {"attachments", false, [](RecordingServer& s) { s.sendJointAttachmentsToAll({{"hand", "cup"}}); }},
      {"mark", false, [](RecordingServer& s) { s.sendMarkToAll(1, 1, "x"); }},
      {"state", false,
       [](RecordingServer& s) {
         s.properties = {{"hip", {{"colour", "red"}}}};
         s.sendStateToAll();
         s.properties.clear();
       }},
      {"frame", true, [&](RecordingServer& s) { s.sendFrame(1, values, ZRVPTimecode()); }},
      {"going offline", true, [](RecordingServer& s) { s.setOnline(false); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RecordingServer& s = server;
    s.setOnline(row.streams);
    auto kept = connect();
    auto gone = connect();
    if (row.streams) {
      kept->packet();
      gone->packet();
      streamingClient(*kept);
      streamingClient(*gone);
    }
    gone->reset();
    s.takeEvents();
    testing::internal::CaptureStderr();
    row.send(s);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, 18), "packet send error\n");
    Events events = s.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].substr(0, 36), "error Error sending data on socket: ");
    ASSERT_EQ(s.clientCount(), 1);
    // The last one to go is told.
    s.setOnline(row.streams);
    kept->reset();
    testing::internal::CaptureStderr();
    row.send(s);
    testing::internal::GetCapturedStderr();
    events = s.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "disconnected");
    EXPECT_EQ(s.clientCount(), 0);
  }
}

TEST_F(ZRVPServerTest, NoRecordOfAClosedRetrievingClient) {
  EXPECT_EQ(server.attachingClient(), nullptr);
  server.setRetrieving(true);  // no client recorded: nothing
  EXPECT_FALSE(server.isRetrieving());

  auto retriever = connect();
  request(*retriever, "r");
  retriever->hangUp();
  EXPECT_TRUE(server.poll(true));
  server.setRetrieving(true);
  EXPECT_FALSE(server.isRetrieving());

  // A new client is not taken for the old one, and its 'e' is answered.
  server.setOnline(true);
  auto next = connect();
  EXPECT_EQ(next->packet(), "1");
  testing::internal::CaptureStderr();
  streamingClient(*next);
  request(*next, "e");
  EXPECT_EQ(next->packet(), "e");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(server.takeEvents(), (Events{"connected", "begin retrieving", "disconnected", "connected",
                                         "begin streaming", "end streaming"}));

  // A retrieving client whose notice fails is closed and forgotten.
  request(*next, "r");
  next->reset();
  testing::internal::CaptureStderr();
  server.setRetrieving(true);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(server.isRetrieving());
  EXPECT_EQ(server.clientCount(), 0);
}

TEST_F(ZRVPServerTest, HooksMayCloseClientsWhileTheServerWalksThem) {
  // The error hook of the first failing client walks the clients again and
  // closes them all; the outer walk then skips whoever went meanwhile.
  auto a = connect();
  auto b = connect();
  a->reset();
  b->reset();
  server.takeEvents();
  int calls = 0;
  server.whenError = [&] {
    if (++calls == 1) server.sendMarkToAll(1, 1, "again");
  };
  testing::internal::CaptureStderr();
  server.sendMarkToAll(1, 1, "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "packet send error\npacket send error\n");
  EXPECT_EQ(server.clientCount(), 0);
  Events events = server.takeEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], "disconnected");
}

TEST_F(ZRVPServerTest, ListenAddressComesFromTheEnvironment) {
  struct Row {
    const char* value;  // null: unset
    const char* address;
    const char* error;
  } rows[] = {
      {nullptr, "0.0.0.0", nullptr},
      {"", "0.0.0.0", nullptr},
      {"127.0.0.1", "127.0.0.1", nullptr},
      {"localhost", nullptr, "Invalid listen address 'localhost' in ZTCL_ZRVP_LISTEN"},
      {"127.1", nullptr, "Invalid listen address '127.1' in ZTCL_ZRVP_LISTEN"},
      {"::1", nullptr, "Invalid listen address '::1' in ZTCL_ZRVP_LISTEN"},
      {"127.0.0.1\x1b[2J", nullptr, "Invalid listen address '127.0.0.1\\x1b[2J' in ZTCL_ZRVP_LISTEN"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "unset");
    testsupport::ScopedEnv env(ZRVPServer::kListenVariable, row.value ? row.value : "");
    if (!row.value) unsetenv(ZRVPServer::kListenVariable);
    RecordingServer s;
    EXPECT_EQ(s.openListener(0), row.error == nullptr);
    if (row.address) {
      char text[INET_ADDRSTRLEN];
      sockaddr_in a = addressOf(s.listener().descriptor());
      EXPECT_STREQ(inet_ntop(AF_INET, &a.sin_addr, text, sizeof text), row.address);
      EXPECT_TRUE(s.events.empty());
    } else {
      EXPECT_FALSE(s.isListening());
      EXPECT_EQ(s.events, Events{std::string("error ") + row.error});
    }
  }

  // A port that another socket listens on: the bind error, and a clean stack.
  RecordingServer taken;
  EXPECT_FALSE(taken.openListener(port));
  EXPECT_FALSE(taken.isListening());
  EXPECT_EQ(taken.events, Events{"error Error binding socket: Address already in use"});
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

// On the protocol's own port; these hold the port's CTest lock and machine lock.
TEST(ZRVPServerPort, SetListeningOpensPort4161OnceAndKeepsClients) {
  testsupport::MachineLock port("zrvp_port_4161");
  RecordingServer s;
  ASSERT_TRUE(s.setListening(true));
  int fd = s.listener().descriptor();
  EXPECT_EQ(ntohs(addressOf(fd).sin_port), 4161);
  EXPECT_TRUE(s.setListening(true));
  EXPECT_EQ(s.listener().descriptor(), fd);
  Peer peer(4161);
  EXPECT_TRUE(s.poll(true));
  EXPECT_EQ(peer.take(4), "zrvp");
  EXPECT_TRUE(s.setListening(false));
  EXPECT_TRUE(s.setListening(false));
  EXPECT_FALSE(s.isListening());
  EXPECT_EQ(s.clientCount(), 1);
  peer.request("R");
  EXPECT_TRUE(s.poll(true));
  EXPECT_EQ(s.events, (Events{"connected", "R"}));
}

}  // namespace ZTCL_TEST_FILE_ID
