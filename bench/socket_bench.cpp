// Times the shell's command socket on loopback TCP, driven the way an event
// loop would drive it: poll() called over and over. Two peers: one streams
// 2 MB of comment lines of 64 bytes while it reads the answers, one sends a
// single line of 16 MB (a command just within the limit). Prints for each
// the longest single poll() call, how many calls there were, and the wall
// time from the first byte sent to the last answer; the best of a few rounds.
//
//   socket_bench [--rounds n]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "base/KtSocket.h"
#include "shell/TclHandler.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Figures {
  double longestCall = 0;  // seconds
  long calls = 0;
  double seconds = 0;  // first byte sent to last answer
  bool ok = false;
};

// Connects to the handler, sends `bytes` from one thread while another reads
// the answers until `prompts` prompts ("> ") came, and polls the handler in
// the meantime.
Figures serve(TclHandler& handler, const std::string& bytes, int prompts) {
  Figures f;
  int peer = SocketCreate();
  if (!SocketConnect(peer, "127.0.0.1", handler.port())) return f;
  std::atomic<bool> done{false};
  std::atomic<bool> failed{false};
  Clock::time_point start = Clock::now();
  std::thread reader([&] {
    std::string tail;
    int seen = 0;
    char buf[65536];
    while (seen < prompts) {
      ssize_t n = recv(peer, buf, sizeof buf, 0);
      if (n <= 0) {
        failed = true;
        break;
      }
      // Counts "> " across reads.
      tail.append(buf, size_t(n));
      for (size_t at = 0; (at = tail.find("> ", at)) != std::string::npos; at += 2) ++seen;
      tail = tail.substr(tail.size() > 1 ? tail.size() - 1 : 0);
    }
    done = true;
  });
  std::thread sender([&] {
    size_t at = 0;
    while (at < bytes.size()) {
      ssize_t n = send(peer, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += size_t(n);
    }
  });
  while (!done) {
    Clock::time_point t = Clock::now();
    handler.poll();
    double s = since(t);
    if (s > f.longestCall) f.longestCall = s;
    ++f.calls;
  }
  f.seconds = since(start);
  sender.join();
  reader.join();
  close(peer);
  // Lets the handler see the peer go.
  for (int i = 0; i < 100 && handler.hasConnection(); ++i) {
    handler.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  f.ok = !failed;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  setenv("TCL_LIBRARY", ZTCL_TCL_SCRIPT_DIR, 1);
  TclHandler handler;
  int probe = SocketCreate();
  SocketBindLoopback(probe, 0);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
  close(probe);
  handler.setPort(ntohs(a.sin_port));
  handler.listen();
  if (!handler.isListening()) return 1;

  const std::string comment = "# " + std::string(61, 'c') + "\n";
  const int lines = (2 << 20) / int(comment.size());
  std::string stream;
  for (int i = 0; i < lines; ++i) stream += comment;
  const std::string head = "string length ";
  const std::string line = head + std::string(size_t(TclInterp::kMaxCommandLength) - head.size(), 'x') + "\n";

  struct Case {
    const char* label;
    const std::string* bytes;
    int prompts;  // the first prompt, then one per command
    Figures best;
  } cases[] = {
      {"2 MB of comment lines", &stream, lines + 1, {}},
      {"one 16 MB line", &line, 2, {}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (Case& c : cases) {
      Figures f = serve(handler, *c.bytes, c.prompts);
      if (!f.ok) std::printf("%s: the peer lost its connection\n", c.label);
      if (round == 0 || f.seconds < c.best.seconds) c.best.seconds = f.seconds;
      if (round == 0 || f.longestCall < c.best.longestCall) c.best.longestCall = f.longestCall;
      if (round == 0 || f.calls < c.best.calls) c.best.calls = f.calls;
    }
  }
  std::printf("best of %d rounds\n%-24s %12s %12s %16s\n", rounds, "", "wall s", "poll calls", "longest call ms");
  for (const Case& c : cases)
    std::printf("%-24s %12.3f %12ld %16.3f\n", c.label, c.best.seconds, c.best.calls, c.best.longestCall * 1e3);
  return 0;
}
