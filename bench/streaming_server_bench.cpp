// Sends frames of 120 channel values through ZRVPServer::sendFrame to 1, 8 and
// 32 loopback clients that read them, and to one reading client beside one
// that stopped reading; prints frames/s, µs per sendFrame call and MB/s beside
// plain blocking `send` calls of the same bytes to the same number of readers.
// Checks that every reader got every frame in order and that the stopped
// client's queue stayed under the connection's limit (it loses frames instead).
// Then the round trips of a client ('b' answered by '0') with the server to
// itself and beside a client that floods 5-byte packets from before it came:
// round trips/s of both, best and median of interleaved rounds, their ratio,
// and how many flood packets the server took meanwhile. Last, 64 clients each
// attach 4096 joints with names of 54 characters: what the server's heap and
// resident size grow by, beside the 100 MB bound.
// Usage: streaming_server_bench [frames [round trips [rounds]]]
//        (default 20000 2000 5)
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtSocket.h"
#include "streaming/ZRVPServer.h"

namespace {

const int kChannels = 120;
const size_t kPacket = 2 + 6 + 4 * kChannels;
const int kBatch = 1000;
const double kMB = 1024.0 * 1024.0;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class BenchServer : public ZRVPServer {
public:
  long attachmentsChanged = 0;

protected:
  void onClientConnected() override {}
  void onClientDisconnected() override {}
  void onError(const KtStr& text) override { fprintf(stdout, "  server error: %s\n", text.chars()); }
  void getInitialState(ZRVPAnimation&, ZRVPAttachmentMap&, ZRVPPropertyMap&) override {}
  void onBeginStreaming() override {}
  void onEndStreaming() override {}
  void onBeginRetrieving() override {}
  void onEndRetrieving() override {}
  void onMark(const ZRVPMark&) override {}
  void onJointAttachmentsChanged() override { ++attachmentsChanged; }
  void onClientOnline(bool) override {}
  void onString(const KtStr&) override {}
  void onPacketR() override {}
};

int connectTo(unsigned port, int receiveBuffer = 0) {
  int fd = SocketCreate();
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (!SocketConnect(fd, "127.0.0.1", int(port))) {
    perror("connect");
    exit(1);
  }
  return fd;
}

unsigned portOf(int fd) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Reads packets until `frames` 'f' packets came; other packets are skipped.
// Counts the frames that arrived in sequence from 1.
struct Reader {
  explicit Reader(int socketFd) : fd(socketFd) {}
  void run(int frames) {
    std::vector<char> buf(1 << 16);
    std::string pending;
    uint32_t expected = 1;
    while (inOrder < frames) {
      ssize_t n = recv(fd, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      pending.append(buf.data(), size_t(n));
      size_t at = 0;
      while (pending.size() - at >= 2) {
        size_t length = size_t(uint8_t(pending[at])) << 8 | uint8_t(pending[at + 1]);
        if (pending.size() - at < 2 + length) break;
        const char* body = pending.data() + at + 2;
        if (length >= 5 && body[0] == 'f') {
          uint32_t frame = uint32_t(uint8_t(body[1])) << 24 | uint32_t(uint8_t(body[2])) << 16 |
                           uint32_t(uint8_t(body[3])) << 8 | uint8_t(body[4]);
          if (frame == expected) {
            ++expected;
            inOrder.store(inOrder + 1);
          } else {
            outOfOrder = true;
          }
        }
        at += 2 + length;
      }
      pending.erase(0, at);
    }
  }
  int fd;
  std::atomic<int> inOrder{0};
  bool outOfOrder = false;
};

// Waits until every reader has `frames` frames (10 s at most).
bool waitForReaders(const std::vector<std::unique_ptr<Reader>>& readers, int frames) {
  double limit = now() + 10;
  for (const auto& r : readers)
    while (r->inOrder < frames) {
      if (now() > limit) return false;
      std::this_thread::yield();
    }
  return true;
}

struct Result {
  double seconds = -1;   // until every reader had every frame
  double callSeconds = 0;  // inside the send calls
  bool ok = false;
};

void report(const char* what, int readers, int frames, const Result& r) {
  double bytes = double(kPacket) * frames * readers;
  printf("    %-10s %9.0f frames/s  %8.2f us/call  %8.1f MB/s  (%.3f s)\n", what, frames / r.seconds,
         r.callSeconds / frames * 1e6, bytes / kMB / r.seconds, r.seconds);
}

// Frames through the server to `readerCount` readers, with one stopped client when asked.
Result viaServer(int readerCount, bool withStopped, int frames, int* busyLines, uint64_t* maxQueued) {
  BenchServer server;
  Result result;
  if (!server.openListener(0)) return result;
  unsigned port = portOf(server.listener().descriptor());
  std::vector<int> fds;
  for (int i = 0; i < readerCount + (withStopped ? 1 : 0); ++i) {
    bool stopped = i == readerCount;
    fds.push_back(connectTo(port, stopped ? 4096 : 0));
    server.poll(true);
    char greeting[4];
    if (recv(fds.back(), greeting, 4, MSG_WAITALL) != 4) return result;
  }
  server.setOnline(true);
  for (int fd : fds) {
    const char begin[] = {0, 1, 'b'};
    send(fd, begin, 3, 0);
    server.poll(true);
  }
  std::vector<std::unique_ptr<Reader>> readers;
  std::vector<std::thread> threads;
  for (int i = 0; i < readerCount; ++i) readers.push_back(std::make_unique<Reader>(fds[size_t(i)]));
  for (auto& r : readers) threads.emplace_back([&r, frames] { r->run(frames); });

  // The stopped client's busy lines go to a scratch file, counted afterwards
  // with the lines they tell were held back and those held back still.
  fflush(stderr);
  int savedErr = dup(2);
  FILE* scratch = tmpfile();
  dup2(fileno(scratch), 2);

  KtArray<float> values;
  values.resize(kChannels);
  for (int c = 0; c < kChannels; ++c) values[c] = float(std::sin(c * 0.1));
  ZRVPTimecode none;
  *maxQueued = 0;
  bool ok = true;
  double t0 = now();
  for (int f = 1; f <= frames && ok; ++f) {
    values[0] = float(f);
    double c0 = now();
    server.sendFrame(uint32_t(f), values, none);
    result.callSeconds += now() - c0;
    if (withStopped) {
      uint64_t q = server.clientAt(readerCount)->connection.pendingOutput();
      if (q > *maxQueued) *maxQueued = q;
    }
    // Readers are let catch up now and then, so that none is ever busy.
    if (f % kBatch == 0) ok = waitForReaders(readers, f);
  }
  ok = ok && waitForReaders(readers, frames);
  result.seconds = now() - t0;

  fflush(stderr);
  dup2(savedErr, 2);
  close(savedErr);
  rewind(scratch);
  const char* busy = "ZRVP: client busy -- not sending frame";
  *busyLines = int(server.peerLog().heldBack(busy));
  char line[256];
  while (fgets(line, sizeof line, scratch)) {
    if (!strstr(line, busy)) continue;
    ++*busyLines;
    unsigned long long held = 0;
    const char* note = strstr(line, " (");
    if (note && sscanf(note, " (%llu more", &held) == 1) *busyLines += int(held);
  }
  fclose(scratch);

  for (int fd : fds) shutdown(fd, SHUT_RDWR);
  for (auto& t : threads) t.join();
  bool inOrder = true;
  for (auto& r : readers) inOrder = inOrder && !r->outOfOrder && r->inOrder == frames;
  result.ok = ok && inOrder && server.clientCount() == int(fds.size());
  for (int fd : fds) close(fd);
  return result;
}

// The same bytes, one blocking send per packet and reader.
Result viaSend(int readerCount, int frames) {
  Result result;
  int listener = SocketOpenLoopbackServer(0, 64);
  unsigned port = portOf(listener);
  std::vector<int> senders, fds;
  for (int i = 0; i < readerCount; ++i) {
    fds.push_back(connectTo(port));
    senders.push_back(accept(listener, nullptr, nullptr));
    SetSocketNoDelay(senders.back(), 1);
  }
  std::vector<std::unique_ptr<Reader>> readers;
  std::vector<std::thread> threads;
  for (int fd : fds) readers.push_back(std::make_unique<Reader>(fd));
  for (auto& r : readers) threads.emplace_back([&r, frames] { r->run(frames); });

  std::string packet(kPacket, '\0');
  packet[0] = char((kPacket - 2) >> 8);
  packet[1] = char((kPacket - 2) & 255);
  packet[2] = 'f';
  bool ok = true;
  double t0 = now();
  for (int f = 1; f <= frames && ok; ++f) {
    packet[3] = char(f >> 24);
    packet[4] = char(f >> 16);
    packet[5] = char(f >> 8);
    packet[6] = char(f);
    double c0 = now();
    for (int s : senders)
      for (size_t off = 0; off < kPacket && ok;) {
        ssize_t n = send(s, packet.data() + off, kPacket - off, MSG_NOSIGNAL);
        ok = n > 0;
        off += n > 0 ? size_t(n) : 0;
      }
    result.callSeconds += now() - c0;
  }
  ok = ok && waitForReaders(readers, frames);
  result.seconds = now() - t0;
  for (int fd : fds) shutdown(fd, SHUT_RDWR);
  for (auto& t : threads) t.join();
  for (int fd : fds) close(fd);
  for (int s : senders) close(s);
  close(listener);
  result.ok = ok;
  return result;
}

// ---- a client beside one that floods ----

// `count` round trips of a client: 'b', answered by '0' while the server is
// offline. The seconds they took; -1 when the connection failed.
double roundTrips(int fd, int count) {
  const char request[] = {0, 1, 'b'};
  char reply[3];
  double t0 = now();
  for (int i = 0; i < count; ++i)
    if (send(fd, request, 3, 0) != 3 || recv(fd, reply, 3, MSG_WAITALL) != 3 || reply[2] != '0') return -1;
  return now() - t0;
}

// A connection the server greeted; -1 when it was not.
int greetedClient(BenchServer& server, unsigned port) {
  int fd = connectTo(port);
  int before = server.clientCount();
  for (int i = 0; i < 1000 && server.clientCount() == before; ++i) server.poll(true);
  char greeting[4];
  if (recv(fd, greeting, 4, MSG_WAITALL) != 4) {
    close(fd);
    return -1;
  }
  return fd;
}

// The round trips of a client while the server polls until they are done,
// without waiting, as a script's loop of "checkforevent 0" does: alone and
// beside the flood alike, a pass follows a pass.
double servedRoundTrips(BenchServer& server, int fd, int count) {
  std::atomic<bool> done{false};
  double seconds = -1;
  std::thread client([&] {
    seconds = roundTrips(fd, count);
    done = true;
  });
  while (!done) server.poll(false);
  client.join();
  return seconds;
}

struct FloodRound {
  double alone = -1;    // seconds of the round trips with the server to itself
  double flooded = -1;  // and beside the flooding client
  long floodTaken = 0;  // flood packets the server took during the latter
};

// One round: a client alone; then a client that floods 'j' packets (a joint
// detached: 5 bytes) and a client that connects after it.
FloodRound floodRound(int trips) {
  FloodRound round;
  BenchServer server;
  if (!server.openListener(0)) return round;
  unsigned port = portOf(server.listener().descriptor());

  int alone = greetedClient(server, port);
  if (alone < 0) return round;
  round.alone = servedRoundTrips(server, alone, trips);
  close(alone);
  while (server.clientCount() > 0) server.poll(true);

  int flooder = greetedClient(server, port);
  if (flooder < 0) return round;
  std::atomic<bool> stop{false}, stopped{false};
  std::thread flood([&] {
    std::string chunk;
    for (int i = 0; i < 13107; ++i) chunk.append("\0\3j\0\0", 5);
    while (!stop && send(flooder, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
    }
    stopped = true;
  });
  while (server.attachmentsChanged < 10000) server.poll(true);
  int later = greetedClient(server, port);
  if (later >= 0) {
    long before = server.attachmentsChanged;
    round.flooded = servedRoundTrips(server, later, trips);
    round.floodTaken = server.attachmentsChanged - before;
    close(later);
  }
  stop = true;
  while (!stopped) server.poll(true);
  flood.join();
  linger reset{1, 0};
  setsockopt(flooder, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(flooder);
  return round;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool floodCase(int trips, int rounds) {
  printf("  %d round trips of a client with the server to itself, and beside a client flooding 5-byte packets "
         "(%d interleaved rounds)\n",
         trips, rounds);
  std::vector<double> alone, flooded;
  long taken = -1;
  for (int r = 0; r < rounds; ++r) {
    FloodRound round = floodRound(trips);
    if (round.alone <= 0 || round.flooded <= 0) {
      KtFlushMessages();
      printf("    a round failed: alone %.3f s, flooded %.3f s\n", round.alone, round.flooded);
      return false;
    }
    alone.push_back(trips / round.alone);
    flooded.push_back(trips / round.flooded);
    if (taken < 0 || round.floodTaken < taken) taken = round.floodTaken;
  }
  double bestAlone = *std::max_element(alone.begin(), alone.end());
  double bestFlooded = *std::max_element(flooded.begin(), flooded.end());
  printf("    alone    %9.0f round trips/s best, %9.0f median\n", bestAlone, median(alone));
  printf("    flooded  %9.0f round trips/s best, %9.0f median\n", bestFlooded, median(flooded));
  printf("    alone / flooded: %.2f best, %.2f median; flood packets taken meanwhile: at least %ld\n",
         bestAlone / bestFlooded, median(alone) / median(flooded), taken);
  return taken >= trips;
}

// ---- attachment memory ----

long residentBytes() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

bool attachmentCase() {
  const int kClients = ZRVPServer::kMaxClients;
  const int kJoints = int(ZRVPServer::kMaxAttachments);
  printf("  %d clients each attach %d joints, names of 54 characters\n", kClients, kJoints);
  BenchServer server;
  if (!server.openListener(0)) return false;
  unsigned port = portOf(server.listener().descriptor());
  // The clients' bytes are made first, so that only the server grows.
  std::vector<std::string> streams(static_cast<size_t>(kClients));
  for (int c = 0; c < kClients; ++c)
    for (int j = 0; j < kJoints; ++j) {
      char joint[64], object[64];
      snprintf(joint, sizeof joint, "client%02d_joint%05d_%s", c, j, std::string(54 - 21, 'j').c_str());
      snprintf(object, sizeof object, "%s", std::string(54, 'o').c_str());
      std::string body = "j" + std::string(joint) + '\0' + object + '\0';
      streams[size_t(c)] += std::string{char(body.size() >> 8), char(body.size() & 255)} + body;
    }
  std::vector<int> fds;
  fds.reserve(size_t(kClients));
  malloc_trim(0);
  long long heap0 = (long long)mallinfo2().uordblks;
  long rss0 = residentBytes();
  for (int c = 0; c < kClients; ++c) fds.push_back(greetedClient(server, port));

  // The refusals past the bound go to a scratch file.
  fflush(stderr);
  int savedErr = dup(2);
  FILE* scratch = tmpfile();
  dup2(fileno(scratch), 2);
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    for (int c = 0; c < kClients; ++c)
      if (fds[size_t(c)] >= 0) send(fds[size_t(c)], streams[size_t(c)].data(), streams[size_t(c)].size(), MSG_NOSIGNAL);
    sent = true;
  });
  int idle = 0;
  while (idle < 2) idle = server.poll(false) || !sent ? 0 : idle + 1;
  sender.join();
  fflush(stderr);
  dup2(savedErr, 2);
  close(savedErr);
  fclose(scratch);

  long long heap = (long long)mallinfo2().uordblks - heap0;
  long rss = residentBytes() - rss0;
  size_t entries = 0, counted = 0;
  for (int c = 0; c < server.clientCount(); ++c) {
    entries += server.clientAt(c)->attachments.size();
    counted += server.clientAt(c)->attachmentBytes;
  }
  printf("    %zu attachments kept, %.1f MB counted; the heap grew %.1f MB, the resident size %.1f MB "
         "(bound 100 MB)\n",
         entries, counted / kMB, heap / kMB, rss / kMB);
  for (int fd : fds)
    if (fd >= 0) close(fd);
  return server.clientCount() == kClients && heap < 100 * kMB;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 20000;
  if (frames < kBatch) frames = kBatch;
  int trips = argc > 2 ? std::max(1, atoi(argv[2])) : 2000;
  int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
  setenv(ZRVPServer::kListenVariable, "127.0.0.1", 1);
  printf("%d 'f' packets of %d channels (%zu bytes each) to each client over loopback\n", frames, kChannels,
         kPacket);
  bool allOk = true;
  struct Case {
    int readers;
    bool stopped;
  } cases[] = {{1, false}, {8, false}, {32, false}, {1, true}};
  for (const Case& c : cases) {
    printf("  %d reading client%s%s\n", c.readers, c.readers == 1 ? "" : "s",
           c.stopped ? " and 1 client that stopped reading" : "");
    int busy = 0;
    uint64_t maxQueued = 0;
    Result server = viaServer(c.readers, c.stopped, frames, &busy, &maxQueued);
    Result plain = viaSend(c.readers, frames);
    if (!server.ok || !plain.ok) {
      KtFlushMessages();
      printf("    a transfer failed or a reader missed a frame\n");
      allOk = false;
      continue;
    }
    report("sendFrame", c.readers, frames, server);
    report("send", c.readers, frames, plain);
    if (c.stopped) {
      printf("    stopped client: %d frames skipped as busy, queue at most %llu bytes (limit %llu)\n", busy,
             static_cast<unsigned long long>(maxQueued),
             static_cast<unsigned long long>(ZRVPConnection::kMaxQueued));
      if (maxQueued >= ZRVPConnection::kMaxQueued) allOk = false;
    } else if (busy != 0) {
      printf("    %d frames skipped as busy\n", busy);
      allOk = false;
    }
  }
  if (!floodCase(trips, rounds)) allOk = false;
  if (!attachmentCase()) allOk = false;
  return allOk ? 0 : 1;
}
