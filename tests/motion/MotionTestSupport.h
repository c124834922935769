#pragma once
// Helpers shared by the motion tests: the common test helpers under their
// motiontest names, fixture paths and big-endian byte builders.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/TestSupport.h"

namespace motiontest {

using testsupport::readFile;
using testsupport::takeMessages;
using testsupport::TempDir;
using testsupport::writeFile;

inline std::string fixture(const std::string& name) { return testsupport::fixturePath("motion", name); }

inline std::string be32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = char((v >> (24 - 8 * i)) & 0xff);
  return s;
}

inline std::string be16(uint32_t v) { return std::string{char((v >> 8) & 0xff), char(v & 0xff)}; }

inline std::string floatBits(float f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof f, "32-bit floats");
  __builtin_memcpy(&bits, &f, 4);
  return be32(bits);
}

}  // namespace motiontest
