#include "streaming/ZRVPPeerLog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/KtEndSignals.h"

// The count of one kind, and what the end-signal duty needs to tell it: the
// descriptor and the line's text after the number.
struct ZRVPPeerLog::Held {
  static const size_t kTailRoom = 256;

  std::atomic<bool> taken{false};  // a kind holds it
  std::atomic<bool> live{false};   // filled: the duty may read it
  std::atomic<uint64_t> count{0};
  std::atomic<int> fd{-1};
  std::atomic<size_t> tailLength{0};
  char tail[kTailRoom] = {};  // " more like \"<kind>\" suppressed)\n"
};

namespace {

using Held = ZRVPPeerLog::Held;

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the end-signal duty reads the counts lock-free");

// The records the duty reads; never freed, so that it never reads freed memory.
Held gToldAtTheEnd[ZRVPPeerLog::kToldAtTheEnd];

int descriptorOf(FILE* stream) { return stream ? fileno(stream) : -1; }

// The name without its line ends at the end.
std::string trimmedName(const std::string& name) {
  size_t end = name.find_last_not_of('\n') + 1;  // 0 when the name is only line ends
  return name.substr(0, end);
}

// Tells every count held back, for the signals that end the program, and at
// its exit (a script's `exit` destroys no server).
void tellHeldAtTheEnd() {
  for (Held& held : gToldAtTheEnd) {
    if (!held.live.load(std::memory_order_acquire)) continue;
    uint64_t count = held.count.load();
    int fd = held.fd.load();
    if (count == 0 || fd < 0) continue;
    char line[1 + kKtDecimalRoom + Held::kTailRoom];
    size_t n = 0;
    line[n++] = '(';
    n += KtSignalSafeDecimal(count, line + n);
    size_t tail = held.tailLength.load();
    memcpy(line + n, held.tail, tail);
    KtSignalSafeWrite(fd, line, n + tail);
  }
}

// A record for the kind's count: one the duty reads while one is free, else
// one of its own.
Held* takeHeld(const std::string& name, int fd) {
  for (Held& held : gToldAtTheEnd) {
    bool free = false;
    if (!held.taken.compare_exchange_strong(free, true)) continue;
    std::string tail = " more like \"" + trimmedName(name);
    // The name is cut where the room ends; kinds are short texts of the program.
    const std::string end = "\" suppressed)\n";
    if (tail.size() > Held::kTailRoom - end.size()) tail.resize(Held::kTailRoom - end.size());
    tail += end;
    memcpy(held.tail, tail.data(), tail.size());
    held.tailLength.store(tail.size());
    held.count.store(0);
    held.fd.store(fd);
    static bool atExit = std::atexit(tellHeldAtTheEnd) == 0;
    (void)atExit;
    KtAddEndSignalDuty(tellHeldAtTheEnd);
    held.live.store(true, std::memory_order_release);
    return &held;
  }
  Held* own = new Held;
  own->fd.store(fd);
  return own;
}

void releaseHeld(Held* held) {
  if (held < std::begin(gToldAtTheEnd) || held >= std::end(gToldAtTheEnd)) {
    delete held;
    return;
  }
  held->live.store(false, std::memory_order_release);
  held->count.store(0);
  held->taken.store(false);
}

}  // namespace

ZRVPPeerLog::~ZRVPPeerLog() {
  for (Kind& k : kinds_) releaseHeld(k.held);
}

void ZRVPPeerLog::setStream(FILE* stream) {
  stream_ = stream;
  for (Kind& k : kinds_) k.held->fd.store(descriptorOf(stream));
}

bool ZRVPPeerLog::write(const char* kind, const std::string& text, Clock::time_point now) {
  Kind* entry = nullptr;
  for (Kind& k : kinds_)
    if (k.name == kind) entry = &k;
  if (entry) {
    entry->lastSeen = now;
    if (now - entry->lastWritten < std::chrono::milliseconds(intervalMs_)) {
      entry->held->count.fetch_add(1);
      return false;
    }
  } else {
    kinds_.push_back(Kind{kind, now, now, nullptr});
    entry = &kinds_.back();
    entry->held = takeHeld(entry->name, descriptorOf(stream_));
  }
  entry->lastWritten = now;
  uint64_t held = entry->held->count.load();
  if (held == 0) {
    fputs(text.c_str(), stream_);
  } else {
    size_t end = text.find_last_not_of('\n') + 1;  // 0 when the text is only line ends
    fprintf(stream_, "%s (%llu more like this suppressed)%s", text.substr(0, end).c_str(),
            static_cast<unsigned long long>(held), text.c_str() + end);
    // Taken off once told: a signal in between tells it twice, never not at all.
    entry->held->count.fetch_sub(held);
  }
  return true;
}

uint64_t ZRVPPeerLog::heldBack(const char* kind) const {
  for (const Kind& k : kinds_)
    if (k.name == kind) return k.held->count.load();
  return 0;
}

void ZRVPPeerLog::tell(Kind& kind, Clock::time_point now) {
  uint64_t held = kind.held->count.load();
  fprintf(stream_, "(%llu more like \"%s\" suppressed)\n", static_cast<unsigned long long>(held),
          trimmedName(kind.name).c_str());
  kind.held->count.fetch_sub(held);
  kind.lastWritten = now;
}

void ZRVPPeerLog::tellQuiet(Clock::time_point now) {
  for (Kind& k : kinds_)
    if (k.held->count.load() > 0 && now - k.lastSeen >= std::chrono::milliseconds(intervalMs_)) tell(k, now);
}

void ZRVPPeerLog::tellAll() {
  Clock::time_point now = Clock::now();
  for (Kind& k : kinds_)
    if (k.held->count.load() > 0) tell(k, now);
}

long ZRVPPeerLog::untilQuiet(Clock::time_point now) const {
  long soonest = -1;
  for (const Kind& k : kinds_) {
    if (k.held->count.load() == 0) continue;
    auto due = k.lastSeen + std::chrono::milliseconds(intervalMs_);
    long left = due <= now ? 0 : long(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    if (soonest < 0 || left < soonest) soonest = left;
  }
  return soonest;
}
