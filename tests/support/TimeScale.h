#pragma once
// The one scale of every time limit of the tests: the environment variable
// ZTCL_TEST_TIME_SCALE, a positive decimal number below 10000 (digits,
// optionally a point and more digits: 3, 1.5), read to the thousandth and
// rounded up; 1 when unset or empty. Any other value is refused: the program
// says so on standard error and exits with status 2. The other readers
// (limits/TimeLimits.cmake, scripts/time_scale.tcl, support/zrvp_peer.py) take
// the same values and scale in the same whole thousandths.
// Deadlines and limits are written as what they are at scale 1 (figures that
// hold for the sanitizer build on two cores shared with as much other work
// again) and pass through scaledMs or scaled; see tests/CMakeLists.txt.
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

// The scale in thousandths (1000 for scale 1), or 0 when the text is no
// positive decimal number below 10000.
inline long parseTimeScaleMilli(const char* text) {
  long whole = 0;
  int digits = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (digits > 0 || *p != '0') ++digits;
    if (digits > 4) return 0;
    whole = whole * 10 + (*p - '0');
  }
  if (p == text) return 0;
  long fraction = 0;
  if (*p == '.') {
    const char* first = ++p;
    bool rest = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
      if (p - first < 3)
        fraction = fraction * 10 + (*p - '0');
      else if (*p != '0')
        rest = true;
    }
    if (p == first) return 0;
    for (long n = p - first; n < 3; ++n) fraction *= 10;
    if (rest) ++fraction;
  }
  if (*p) return 0;
  return whole * 1000 + fraction;
}

inline long timeScaleMilli() {
  static const long milli = [] {
    const char* text = std::getenv("ZTCL_TEST_TIME_SCALE");
    if (!text || !*text) return 1000L;
    long value = parseTimeScaleMilli(text);
    if (value <= 0) {
      std::fprintf(stderr,
                   "ZTCL_TEST_TIME_SCALE is \"%s\": it must be a positive decimal number below 10000, "
                   "such as 3 or 1.5.\n",
                   text);
      std::exit(2);
    }
    return value;
  }();
  return milli;
}

inline double timeScale() { return timeScaleMilli() / 1000.0; }

// A base limit in milliseconds, scaled and rounded up.
inline int scaledMs(int baseMs) { return int(((long long)baseMs * timeScaleMilli() + 999) / 1000); }

inline std::chrono::milliseconds scaled(std::chrono::milliseconds base) {
  return std::chrono::milliseconds(scaledMs(int(base.count())));
}

// A base limit in seconds, scaled.
inline double scaledSeconds(double base) { return base * timeScale(); }

}  // namespace testsupport
