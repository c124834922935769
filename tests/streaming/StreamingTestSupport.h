#pragma once
// Helpers shared by the streaming tests.

#include <chrono>
#include <string>

#include "base/KtByteBuffer.h"

namespace streamingtest {

inline double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The buffer's bytes as a string.
inline std::string bytes(const KtByteBuffer& b) { return std::string(reinterpret_cast<const char*>(b.begin()), b.size()); }

// A big-endian 16-bit number.
inline std::string u16(unsigned v) { return std::string{char(v >> 8), char(v & 255)}; }

}  // namespace streamingtest
