#pragma once
// Helpers shared by the defs tests: the common test helpers (with the pinhole
// camera written as DLT coefficients), the message stack with warnings marked,
// fixture paths, text edits, and the problem definition of the body definition
// fixture.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/KtArray.h"
#include "defs/KhProbDef.h"
#include "tests/support/TestSupport.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The global stack, newest first, joined by " | ", warnings marked; clears it.
inline std::string takeMessages() { return testsupport::takeMessages(true); }

inline std::string fixturePath(const std::string& name) { return testsupport::fixturePath("defs", name); }

// Bodies of the four types, as bodydef_four.bd needs them.
inline KhProbDef fourProbDef() {
  KhProbDef p;
  const char* names[] = {"Hips", "Chest", "Neck", "Head"};
  const int types[] = {0, 2, 1, 3};
  for (int i = 0; i < 4; ++i) p.addBodyMap(names[i], i ? names[i - 1] : kKhReferenceSystemZero, i + 1)->type = types[i];
  return p;
}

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
