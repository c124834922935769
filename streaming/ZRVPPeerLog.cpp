#include "streaming/ZRVPPeerLog.h"

bool ZRVPPeerLog::write(const char* kind, const std::string& text, Clock::time_point now) {
  Kind* entry = nullptr;
  for (Kind& k : kinds_)
    if (k.name == kind) entry = &k;
  if (entry) {
    entry->lastSeen = now;
    if (now - entry->lastWritten < std::chrono::milliseconds(intervalMs_)) {
      ++entry->heldBack;
      return false;
    }
  } else {
    kinds_.push_back(Kind{kind, now, now, 0});
    entry = &kinds_.back();
  }
  entry->lastWritten = now;
  if (entry->heldBack == 0) {
    fputs(text.c_str(), stream_);
  } else {
    size_t end = text.find_last_not_of('\n') + 1;  // 0 when the text is only line ends
    fprintf(stream_, "%s (%llu more like this suppressed)%s", text.substr(0, end).c_str(),
            static_cast<unsigned long long>(entry->heldBack), text.c_str() + end);
    entry->heldBack = 0;
  }
  return true;
}

uint64_t ZRVPPeerLog::heldBack(const char* kind) const {
  for (const Kind& k : kinds_)
    if (k.name == kind) return k.heldBack;
  return 0;
}

void ZRVPPeerLog::tell(Kind& kind, Clock::time_point now) {
  size_t end = kind.name.find_last_not_of('\n') + 1;  // 0 when the name is only line ends
  fprintf(stream_, "(%llu more like \"%s\" suppressed)\n", static_cast<unsigned long long>(kind.heldBack),
          kind.name.substr(0, end).c_str());
  kind.heldBack = 0;
  kind.lastWritten = now;
}

void ZRVPPeerLog::tellQuiet(Clock::time_point now) {
  for (Kind& k : kinds_)
    if (k.heldBack > 0 && now - k.lastSeen >= std::chrono::milliseconds(intervalMs_)) tell(k, now);
}

void ZRVPPeerLog::tellAll() {
  Clock::time_point now = Clock::now();
  for (Kind& k : kinds_)
    if (k.heldBack > 0) tell(k, now);
}

long ZRVPPeerLog::untilQuiet(Clock::time_point now) const {
  long soonest = -1;
  for (const Kind& k : kinds_) {
    if (k.heldBack == 0) continue;
    auto due = k.lastSeen + std::chrono::milliseconds(intervalMs_);
    long left = due <= now ? 0 : long(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    if (soonest < 0 || left < soonest) soonest = left;
  }
  return soonest;
}
