#pragma once
// ZRVPPeerLog writes the server's lines about its peers (refused, dropped,
// failed sends, invalid packets) to a stream, at most one line of each kind
// per interval (1 s), so that peers that churn or flood cannot fill a disk.
// The first line of a kind goes out at once and as given; a line of that kind
// within the interval after it is held back and counted, and the count is told
// at the end of the next line of that kind that goes out:
//   "packet send error (37 more like this suppressed)".
// A count that no such line tells is told on a line of its own once the kind
// has been quiet (no line of it, written or held) for the interval, when the
// owner asks (tellQuiet), or at once (tellAll):
//   "(5 more like "ZRVP: too many clients" suppressed)".
// A kind is a fixed text, usually the line without its variable part. The log
// does not own the stream.
// When the program exits, or a hang-up, interrupt or termination signal ends
// it, the counts still held back are told on lines of their own, written to
// the stream's descriptor (by the duty the log adds to KtEndSignals for the
// signals). The counts live in lock-free records that the duty reads; a count
// told by a line at the moment the signal comes may be told twice, but none
// is lost.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ZRVPPeerLog {
public:
  using Clock = std::chrono::steady_clock;

  explicit ZRVPPeerLog(FILE* stream = stderr) : stream_(stream) {}
  // Tells nothing: what is still held back stays untold.
  ~ZRVPPeerLog();
  ZRVPPeerLog(const ZRVPPeerLog&) = delete;
  ZRVPPeerLog& operator=(const ZRVPPeerLog&) = delete;

  void setStream(FILE* stream);
  // The shortest time between two lines of one kind; 0 lets every line out.
  void setInterval(long milliseconds) { intervalMs_ = milliseconds; }
  long interval() const { return intervalMs_; }

  // Writes `text` (which ends with its line end) unless a line of `kind` went
  // out less than the interval before `now`. The count of lines held back goes
  // before the text's final line ends. True when the text was written.
  bool write(const char* kind, const std::string& text, Clock::time_point now);
  bool write(const char* kind, const std::string& text) { return write(kind, text, Clock::now()); }
  // A line that is its own kind.
  bool write(const char* line) { return write(line, line); }
  // Lines of the kind held back since the last one written.
  uint64_t heldBack(const char* kind) const;

  // Tells the count of every kind with lines held back that has been quiet
  // for the interval before `now`; such a line counts as one of its kind.
  void tellQuiet(Clock::time_point now);
  void tellQuiet() { tellQuiet(Clock::now()); }
  // Tells the count of every kind with lines held back.
  void tellAll();
  // How long after `now` tellQuiet has a count to tell: 0 when it has one
  // already, -1 when no line is held back.
  long untilQuiet(Clock::time_point now) const;

  // The most kinds of all logs whose counts the end tells; the counts of
  // further kinds are kept all the same, but not told at the end.
  static const int kToldAtTheEnd = 64;

  struct Held;

private:
  struct Kind {
    std::string name;
    Clock::time_point lastWritten;
    Clock::time_point lastSeen;  // of the last line, written or held back
    Held* held;                  // the count of lines held back
  };

  void tell(Kind& kind, Clock::time_point now);

  FILE* stream_;
  long intervalMs_ = 1000;
  std::vector<Kind> kinds_;  // few: one per distinct line of the server
};
