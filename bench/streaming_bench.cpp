// Sends 100,000 'f' packets of 120 channel values over loopback to a peer that
// reads them, through ZRVPConnection::sendFrame, and prints frames/s and MB/s
// beside a plain blocking `send` loop of the same bytes. The sender keeps its
// queue short the way a server does with a busy client: it waits for the
// socket before queueing more.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/KtMessageStack.h"
#include "base/KtSocket.h"
#include "streaming/ZRVPConnection.h"

namespace {

const int kFrames = 100000;
const int kChannels = 120;
const size_t kPacket = 2 + 6 + 4 * kChannels;
const double kMB = 1024.0 * 1024.0;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads from fd until `bytes` arrived or the stream ends; the count read.
size_t drain(int fd, size_t bytes) {
  static char buf[1 << 16];
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

unsigned portOf(int fd) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

void report(const char* what, double seconds) {
  double bytes = double(kPacket) * kFrames;
  printf("  %-10s %8.1f MB/s  %10.0f frames/s  (%.3f s)\n", what, bytes / kMB / seconds, kFrames / seconds, seconds);
}

// Frames through the connection; seconds until the peer had every byte, or -1.
double viaConnection(int listener) {
  ZRVPConnection conn;
  if (!conn.connect("127.0.0.1", portOf(listener))) return -1;
  int peer = accept(listener, nullptr, nullptr);
  size_t received = 0;
  double t0 = now();
  std::thread reader([&] { received = drain(peer, kPacket * kFrames); });
  KtArray<float> values;
  values.resize(kChannels);
  for (int c = 0; c < kChannels; ++c) values[c] = float(std::sin(c * 0.1));
  ZRVPTimecode none;
  bool ok = true;
  for (int f = 0; f < kFrames && ok; ++f) {
    values[0] = float(f);
    while (conn.pendingOutput() > (1u << 20)) {
      pollfd p{conn.descriptor(), POLLOUT, 0};
      poll(&p, 1, 100);
      if (conn.flush() < 0) ok = false;
    }
    ok = ok && conn.sendFrame(uint32_t(f + 1), values, none);
  }
  while (ok && !conn.outputDrained()) {
    pollfd p{conn.descriptor(), POLLOUT, 0};
    poll(&p, 1, 100);
    if (conn.flush() < 0) ok = false;
  }
  reader.join();
  double seconds = now() - t0;
  conn.close();
  close(peer);
  return ok && received == kPacket * kFrames ? seconds : -1;
}

// The same bytes, one blocking send per packet.
double viaSend(int listener) {
  std::string packet(kPacket, '\0');
  packet[0] = char((kPacket - 2) >> 8);
  packet[1] = char((kPacket - 2) & 255);
  packet[2] = 'f';
  int fd = SocketCreate();
  if (!SocketConnect(fd, "127.0.0.1", int(portOf(listener)))) return -1;
  SetSocketNoDelay(fd, 1);
  int peer = accept(listener, nullptr, nullptr);
  size_t received = 0;
  double t0 = now();
  std::thread reader([&] { received = drain(peer, kPacket * kFrames); });
  bool ok = true;
  for (int f = 0; f < kFrames && ok; ++f) {
    for (size_t off = 0; off < kPacket && ok;) {
      ssize_t n = send(fd, packet.data() + off, kPacket - off, MSG_NOSIGNAL);
      ok = n > 0;
      off += n > 0 ? size_t(n) : 0;
    }
  }
  reader.join();
  double seconds = now() - t0;
  close(fd);
  close(peer);
  return ok && received == kPacket * kFrames ? seconds : -1;
}

}  // namespace

int main() {
  int listener = SocketOpenLoopbackServer(0, 5);
  if (listener < 0) {
    perror("listen");
    return 1;
  }
  printf("%d 'f' packets of %d channels (%zu bytes each, %.1f MB) over loopback\n", kFrames, kChannels, kPacket,
         double(kPacket) * kFrames / kMB);
  double conn = viaConnection(listener);
  double plain = viaSend(listener);
  close(listener);
  if (conn < 0 || plain < 0) {
    KtFlushMessages();
    printf("a transfer failed\n");
    return 1;
  }
  report("sendFrame", conn);
  report("send", plain);
  return 0;
}
