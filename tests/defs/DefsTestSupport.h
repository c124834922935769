#pragma once
// Helpers shared by the defs tests: the common test helpers, the message stack
// with warnings marked, fixture paths, text edits, the problem definition of
// the body definition fixture, and a pinhole camera written as DLT coefficients.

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

struct Vec3 {
  double x, y, z;
};
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 unit(Vec3 a) {
  double n = std::sqrt(dot(a, a));
  return {a.x / n, a.y / n, a.z / n};
}

// The eleven DLT coefficients of a pinhole camera at `eye` looking at `target`
// with focal length f in image units, scaled so that W = 1 at the world origin.
// Requires: the origin lies in front of the camera.
inline KtDArray<float> pinholeDLT(Vec3 eye, Vec3 target, double f) {
  Vec3 z = unit(target - eye);
  Vec3 x = unit(cross(z, Vec3{0, 0, 1}));
  Vec3 y = cross(x, z);
  double d = -dot(z, eye);
  KtDArray<float> L(11);
  const Vec3 axes[2] = {x, y};
  for (int r = 0; r < 2; ++r) {
    L[4 * r + 0] = float(f * axes[r].x / d);
    L[4 * r + 1] = float(f * axes[r].y / d);
    L[4 * r + 2] = float(f * axes[r].z / d);
    L[4 * r + 3] = float(-f * dot(axes[r], eye) / d / 10);
  }
  L[8] = float(z.x / d);
  L[9] = float(z.y / d);
  L[10] = float(z.z / d);
  return L;
}

// Cameras on a circle of radius 3000 around the origin, at alternating heights.
inline Vec3 ringEye(int k, int n) {
  double a = 2 * M_PI * k / n;
  return {3000 * std::cos(a), 3000 * std::sin(a), (k % 2) ? 1800.0 : 900.0};
}
