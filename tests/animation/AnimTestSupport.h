#pragma once
// Helpers shared by the animation tests.

#include <gtest/gtest.h>

#include <vector>

#include "animation/KagDrawable.h"
#include "base/KtList.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/BodyTestSupport.h"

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

// 0 -> 1 -> {2 -> {4, 5}, 3}. Bodies 3, 4 and 5 move (4 only by rotation);
// body 2 has a map without variables, so it cannot move.
inline void buildBranchingTree(KagModel& model, KaUnlockedMapping& mapping) {
  testbody::fillBodyTable(model, 6);
  auto body = [&](int id) { return model.bodies()[id]; };
  body(0)->addChild(body(1));
  body(1)->addChild(body(2));
  body(1)->addChild(body(3));
  body(2)->addChild(body(4));
  body(2)->addChild(body(5));
  auto* three = new KaUnlockedBodyMap(3);
  three->appendTransform(1, 1);
  auto* four = new KaUnlockedBodyMap(4);
  four->appendTransform(6, 2);
  auto* five = new KaUnlockedBodyMap(5);
  five->appendTransform(2, 3);
  auto* locked = new KaUnlockedBodyMap(2);
  locked->appendTransform(1, 0);
  for (KaUnlockedBodyMap* m : {three, four, five, locked}) mapping.addBodyMap(m);
}

}  // namespace animtest
