#pragma once
// KhBDBody is one body of a body definition: its name (without any body-name
// suffix), its base matrix, and the type-one length and vector that bodies of
// type one or two carry. A value; the body definition owns its copies. It never
// looks at the problem definition: which of its fields a file holds is decided
// by the body's type there.

#include "base/KtStr.h"
#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"

class KhBDBody {
public:
  // No name, the identity, length 0 and the zero vector.
  KhBDBody() = default;
  KhBDBody(const KhBDBody&) = default;
  KhBDBody& operator=(const KhBDBody&) = default;

  // Equal names, every base-matrix element within 0.0005, and exactly equal
  // type-one lengths and vectors (a NaN is never equal).
  bool operator==(const KhBDBody& other) const;
  bool operator!=(const KhBDBody& other) const { return !(*this == other); }

  const KtPoint& typeOneVector() const { return typeOneDirection; }

  KtStr name;
  KtCoordSystem baseMatrix;
  float typeOneLength = 0;
  KtPoint typeOneDirection;
};
