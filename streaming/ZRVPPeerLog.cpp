#include "streaming/ZRVPPeerLog.h"

bool ZRVPPeerLog::write(const char* kind, const std::string& text, Clock::time_point now) {
  Kind* entry = nullptr;
  for (Kind& k : kinds_)
    if (k.name == kind) entry = &k;
  if (entry) {
    if (now - entry->lastWritten < std::chrono::milliseconds(intervalMs_)) {
      ++entry->heldBack;
      return false;
    }
  } else {
    kinds_.push_back(Kind{kind, now, 0});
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
