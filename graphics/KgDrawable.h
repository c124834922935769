#pragma once
// KgDrawable is a named thing that draws itself on the current GL context:
// the base of everything a drawing area draws as an overlay and of the model
// animations. A hidden drawable is skipped by the walks that draw drawables.
// The stamp tells a live drawable from a destroyed one.

#include <cstdint>
#include <iosfwd>

#include "base/KtStr.h"

class KgDrawable {
public:
  static constexpr uint64_t kLiveStamp = 622883;

  // Not hidden, null name.
  KgDrawable() = default;
  // Copies the hidden flag and the name.
  KgDrawable(const KgDrawable& other) : hidden(other.hidden), name(other.name) {}
  KgDrawable& operator=(const KgDrawable& other);
  // Releases the name and zeroes the stamp.
  virtual ~KgDrawable();

  // Draws; `more` is true when further drawables follow in the same walk.
  virtual void draw(bool more) = 0;

  bool isValid() const { return stamp_ == kLiveStamp; }
  // Writes "drawable name = [<name>]", "NULL" standing for a null name.
  void print(std::ostream& out) const;

  bool hidden = false;
  KtStr name;

private:
  uint64_t stamp_ = kLiveStamp;
};
