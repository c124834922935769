#pragma once
// Helpers shared by the defs tests: the common test helpers (with the pinhole
// camera written as DLT coefficients), the message stack with warnings marked,
// fixture paths and text edits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/KtArray.h"
#include "tests/support/TestSupport.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The global stack, newest first, joined by " | ", warnings marked; clears it.
inline std::string takeMessages() { return testsupport::takeMessages(true); }

inline std::string fixturePath(const std::string& name) { return testsupport::fixturePath("defs", name); }

// The text with the first `from` replaced by `to`; a missing `from` fails the test.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

using testsupport::pinholeDLT;
using testsupport::ringEye;
using testsupport::Vec3;
