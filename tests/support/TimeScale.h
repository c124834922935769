#pragma once
// The one scale of every time limit of the tests: the environment variable
// ZTCL_TEST_TIME_SCALE, a positive number, 1 when unset or not a number.
// Deadlines and limits are written as what they are at scale 1 (figures that
// hold for the sanitizer build on two cores shared with as much other work
// again) and pass through scaledMs or scaled; see tests/CMakeLists.txt.
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace testsupport {

inline double timeScale() {
  const char* text = std::getenv("ZTCL_TEST_TIME_SCALE");
  if (!text || !*text) return 1;
  char* end = nullptr;
  double scale = std::strtod(text, &end);
  if (*end || !std::isfinite(scale) || scale <= 0 || scale >= 10000) return 1;
  return scale;
}

// A base limit in milliseconds, scaled.
inline int scaledMs(int baseMs) { return int(std::ceil(baseMs * timeScale())); }

inline std::chrono::milliseconds scaled(std::chrono::milliseconds base) {
  return std::chrono::milliseconds(scaledMs(int(base.count())));
}

// A base limit in seconds, scaled.
inline double scaledSeconds(double base) { return base * timeScale(); }

}  // namespace testsupport
