#pragma once
// The one scale of every time limit of the tests. CTest reads the setting,
// ZTCL_TEST_TIME_SCALE, refuses a bad value before any test runs, and hands
// every test the scale in thousandths as ZTCL_TEST_TIME_SCALE_MILLI (a whole
// number, 1000 for scale 1; tests/limits/TimeLimits.cmake), which this only
// reads: 1000 when unset. A program started outside CTest with
// ZTCL_TEST_TIME_SCALE set, or with a ZTCL_TEST_TIME_SCALE_MILLI that is no
// positive whole number, says so on standard error and exits with status 2.
// Deadlines and limits are written as what they are at scale 1 (figures that
// hold for the sanitizer build on two cores shared with as much other work
// again) and pass through scaledMs or scaled; see tests/CMakeLists.txt.
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

// The scale in thousandths, as CTest handed it on.
inline long timeScaleMilli() {
  static const long milli = [] {
    const char* text = std::getenv("ZTCL_TEST_TIME_SCALE_MILLI");
    if (!text) {
      const char* scale = std::getenv("ZTCL_TEST_TIME_SCALE");
      if (!scale || !*scale) return 1000L;
      std::fprintf(stderr,
                   "ZTCL_TEST_TIME_SCALE is read by ctest, which hands the tests ZTCL_TEST_TIME_SCALE_MILLI: "
                   "run the test through ctest.\n");
      std::exit(2);
    }
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*text < '0' || *text > '9' || *end || value <= 0 || value > 9999999) {
      std::fprintf(stderr, "ZTCL_TEST_TIME_SCALE_MILLI is \"%s\": it must be a whole number from 1 to 9999999.\n",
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
