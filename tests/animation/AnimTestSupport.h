#pragma once
// Helpers shared by the animation tests.

#include <gtest/gtest.h>

#include <vector>

#include "animation/KagDrawable.h"
#include "base/KtList.h"
#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"

namespace animtest {

// A drawable that draws nothing.
class Marker : public KagDrawable {
public:
  void draw(bool) override {}
};

// The list's elements in order.
template <class T>
std::vector<T> items(const KtList<T>& list) {
  std::vector<T> out;
  for (KtListReadCursor<T> c(&list); !c.atEnd(); c.next()) out.push_back(c.item());
  return out;
}

// Element by element within 1e-4.
inline void expectNear(const KtCoordSystem& a, const KtCoordSystem& b, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << what << " element " << i;
}

inline void expectNear(const KtPoint& a, const KtPoint& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

}  // namespace animtest
