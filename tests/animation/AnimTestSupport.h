#pragma once
// Helpers shared by the animation tests.

#include <vector>

#include "animation/KagDrawable.h"
#include "base/KtList.h"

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

}  // namespace animtest
