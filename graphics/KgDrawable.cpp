/*
 * Assignment copies only the hidden flag and the name and leaves the stamp alone. The destructor
 * zeroes the stamp, so isValid stops matching kLiveStamp.
 */
#include "graphics/KgDrawable.h"

#include <ostream>

KgDrawable& KgDrawable::operator=(const KgDrawable& other) {
  hidden = other.hidden;
  name = other.name;
  return *this;
}

KgDrawable::~KgDrawable() {
  name = KtStr();
  stamp_ = 0;
}

void KgDrawable::print(std::ostream& out) const {
  out << "drawable name = [" << (name.isNull() ? "NULL" : name.chars()) << "]";
}
