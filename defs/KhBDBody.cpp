/*
 * Compares two bodies by exactly equal names, by base matrices within 0.0005 per element, and by
 * exactly equal type-one length and vector.
 */
#include "defs/KhBDBody.h"

#include <cmath>

bool KhBDBody::operator==(const KhBDBody& other) const {
  if (name != other.name) return false;
  for (int i = 0; i < 16; ++i)
    if (!(double(std::fabs(baseMatrix.m[i] - other.baseMatrix.m[i])) < 0.0005)) return false;
  return typeOneLength == other.typeOneLength && typeOneDirection.x == other.typeOneDirection.x &&
         typeOneDirection.y == other.typeOneDirection.y && typeOneDirection.z == other.typeOneDirection.z;
}
