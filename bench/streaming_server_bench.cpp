// Sends frames of 120 channel values through ZRVPServer::sendFrame to 1, 8 and
// 32 loopback clients that read them, and to one reading client beside one
// that stopped reading; prints frames/s, µs per sendFrame call and MB/s beside
// plain blocking `send` calls of the same bytes to the same number of readers.
// Checks that every reader got every frame in order and that the stopped
// client's queue stayed under the connection's limit (it loses frames instead).
// Usage: streaming_server_bench [frames]   (default 20000)
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
  void onJointAttachmentsChanged() override {}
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

  // The stopped client's busy lines go to a scratch file, counted afterwards.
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
  *busyLines = 0;
  char line[256];
  while (fgets(line, sizeof line, scratch))
    if (strstr(line, "ZRVP: client busy")) ++*busyLines;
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

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 20000;
  if (frames < kBatch) frames = kBatch;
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
  return allOk ? 0 : 1;
}
