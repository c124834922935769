/*
 * Rotation references come from cos and sin placed directly into matrix elements, so they do not
 * depend on the rotation code under test. The comparisons return gtest assertion results, so a
 * failure prints the first differing element, or both points through KtPrintPoint. elementsNear
 * and allFinite accept any type with a fixed-size array member m.
 */
#pragma once
// Helpers shared by the math tests: elementary rotations written out from their
// definition, and element-wise comparisons that name the failing element.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"
#include "math/KtRotMatrix.h"

// R_X, R_Y, R_Z in the row convention, built element by element.
inline KtRotMatrix elementary(int axis, float a) {
  float c = std::cos(a), s = std::sin(a);
  KtRotMatrix r;
  switch (axis) {
    case 0: r = KtRotMatrix(); r.m[4] = c; r.m[5] = s; r.m[7] = -s; r.m[8] = c; break;
    case 1: r = KtRotMatrix(); r.m[0] = c; r.m[2] = -s; r.m[6] = s; r.m[8] = c; break;
    // Any axis other than 0 or 1 gives the Z rotation.
    default: r = KtRotMatrix(); r.m[0] = c; r.m[1] = s; r.m[3] = -s; r.m[4] = c; break;
  }
  return r;
}

inline KtRotMatrix product(const KtRotMatrix& a, const KtRotMatrix& b) {
  KtRotMatrix out;
  KtRotMatrix::multiply(out, a, b);
  return out;
}

template <class M>
::testing::AssertionResult elementsNear(const M& a, const M& b, double tol) {
  // The count comes from the array's size, so one template serves every matrix type with a fixed
  // array m.
  constexpr int n = sizeof(a.m) / sizeof(a.m[0]);
  // The test is written as !(difference <= tol), so a NaN element fails instead of passing.
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(double(a.m[i]) - double(b.m[i])) <= tol))
      return ::testing::AssertionFailure()
             << "element " << i << ": " << double(a.m[i]) << " vs " << double(b.m[i]);
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult pointNear(const KtPoint& a, const KtPoint& b, double tol) {
  // Each component is compared in double; a tolerance of 0 demands exact equality.
  if (std::fabs(double(a.x) - b.x) <= tol && std::fabs(double(a.y) - b.y) <= tol &&
      std::fabs(double(a.z) - b.z) <= tol)
    return ::testing::AssertionSuccess();
  std::ostringstream s;
  KtPrintPoint(s, a) << " vs ";
  KtPrintPoint(s, b);
  return ::testing::AssertionFailure() << s.str();
}

template <class M>
bool allFinite(const M& a) {
  // Returns false at the first NaN or infinite element.
  for (auto v : a.m)
    if (!std::isfinite(v)) return false;
  return true;
}

// A polygon from its corners.
inline KtArray<KtPoint> poly(std::initializer_list<KtPoint> corners) {
  KtArray<KtPoint> a;
  for (const KtPoint& p : corners) a.append(p);
  return a;
}
