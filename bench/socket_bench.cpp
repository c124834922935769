// Times the shell's command socket on loopback TCP, driven the way an event
// loop would drive it: poll() called over and over. Two peers: one streams
// 2 MB of comment lines of 64 bytes while it reads the answers, one sends a
// single line of 16 MB (a command just within the limit). Prints for each
// the longest single poll() call, how many calls there were, and the wall
// time from the first byte sent to the last answer; the best of a few rounds.
// Then, once, a slow reader: a peer asks for an answer of 64 MB and takes
// 2 MB of it at a time, one such read every `--slow-interval` ms (4000 as in
// a real slow client; 0 skips it), while the loop polls and sleeps 1 ms
// whenever a call did nothing, as a host's own loop would. Prints the longest
// call, the longest of those that began with output waiting (steps that only
// send), the calls of 100 ms or more, the time the command takes evaluated
// directly (the least a call that runs it can last), the wall time, the most output that
// waited in the server, and the resident memory of the process before and at
// its highest meanwhile (sampled by the reader, so also while a call lasts).
//
//   socket_bench [--rounds n] [--slow-interval ms] [--slow-mb n]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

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

// The resident memory of this process in MB, from /proc.
double residentMB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb / 1024.0;
}

struct SlowFigures {
  double longestCall = 0;  // seconds
  double longestStep = 0;  // of the calls that began with output waiting
  long calls = 0;
  long longCalls = 0;  // of 100 ms or more
  size_t waitedMost = 0;  // bytes
  double seconds = 0;
  double commandAlone = 0;  // seconds, the command evaluated directly
  double rssBefore = 0;  // MB
  double rssPeak = 0;
  bool ok = false;
};

// Asks for `string repeat x <mb MB>` and reads the answer `step` bytes at a
// time, one such read every `intervalMs`, while it polls the handler.
SlowFigures serveSlowReader(TclHandler& handler, size_t mb, size_t step, int intervalMs) {
  SlowFigures f;
  const size_t size = mb << 20;
  const size_t expected = 3 + 2 + size + 1 + 2;  // "ok\n", "1\n", the bytes, "\n", "> "
  int peer = SocketCreate();
  if (!SocketConnect(peer, "127.0.0.1", handler.port())) return f;
  // The first prompt.
  for (int i = 0; i < 1000 && !handler.hasConnection(); ++i) {
    handler.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  char prompt[2];
  while (!SocketReadable(peer)) {
    handler.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (recv(peer, prompt, 2, MSG_WAITALL) != 2) return f;
  Clock::time_point evalStart = Clock::now();
  handler.interp()->eval(("string repeat x " + std::to_string(size)).c_str());
  f.commandAlone = since(evalStart);
  handler.interp()->resetResult();
  f.rssBefore = residentMB();
  std::atomic<double> rssPeak{f.rssBefore};
  auto sample = [&] {
    double now = residentMB();
    double was = rssPeak;
    while (now > was && !rssPeak.compare_exchange_weak(was, now)) {
    }
  };
  std::atomic<bool> done{false};
  std::atomic<bool> exact{false};
  const std::string command = "string repeat x " + std::to_string(size) + "\n";
  if (send(peer, command.data(), command.size(), MSG_NOSIGNAL) != ssize_t(command.size())) return f;
  Clock::time_point start = Clock::now();
  std::thread reader([&] {
    std::vector<char> buf(step);
    size_t got = 0;
    bool allX = true;
    char last[2] = {0, 0};
    while (got < expected) {
      std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
      sample();
      size_t want = std::min(step, expected - got);
      ssize_t n = recv(peer, buf.data(), want, MSG_WAITALL);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        size_t at = got + size_t(i);
        if (at >= 5 && at < 5 + size && buf[size_t(i)] != 'x') allX = false;
      }
      got += size_t(n);
      last[0] = n >= 2 ? buf[size_t(n) - 2] : last[1];
      last[1] = buf[size_t(n) - 1];
      sample();
    }
    exact = got == expected && allX && last[0] == '>' && last[1] == ' ';
    done = true;
  });
  Clock::time_point lastSample = Clock::now();
  while (!done) {
    const bool step = handler.outputWaiting() > 0;
    Clock::time_point t = Clock::now();
    bool worked = handler.poll();
    double s = since(t);
    if (s > f.longestCall) f.longestCall = s;
    if (step && s > f.longestStep) f.longestStep = s;
    if (s >= 0.1) ++f.longCalls;
    f.waitedMost = std::max(f.waitedMost, handler.outputWaiting());
    ++f.calls;
    if (since(lastSample) > 0.1) {
      sample();
      lastSample = Clock::now();
    }
    if (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  f.seconds = since(start);
  reader.join();
  f.rssPeak = rssPeak;
  close(peer);
  for (int i = 0; i < 100 && handler.hasConnection(); ++i) {
    handler.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  f.ok = exact;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  int slowInterval = 250;
  int slowMB = 64;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--slow-interval") == 0) slowInterval = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--slow-mb") == 0) slowMB = std::atoi(argv[i + 1]);
  }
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
  if (slowInterval <= 0 || slowMB <= 0) return 0;
  std::fflush(stdout);
  SlowFigures f = serveSlowReader(handler, size_t(slowMB), 2 << 20, slowInterval);
  std::printf("\n%d MB answer, read 2 MB every %d ms%s\n", slowMB, slowInterval,
              f.ok ? "" : " (the peer did not get it whole)");
  std::printf("  wall %.3f s, %ld poll calls, longest call %.3f ms, %ld calls of 100 ms or more\n", f.seconds,
              f.calls, f.longestCall * 1e3, f.longCalls);
  std::printf("  the command alone, evaluated directly, %.3f ms\n", f.commandAlone * 1e3);
  std::printf("  longest call that only sent waiting output %.3f ms; at most %.1f MB waited\n", f.longestStep * 1e3,
              double(f.waitedMost) / (1 << 20));
  std::printf("  resident memory %.1f MB before, %.1f MB at most meanwhile\n", f.rssBefore, f.rssPeak);
  return 0;
}
