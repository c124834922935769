#pragma once
// KhBDMarker is one marker of a body definition: the marker's id (that of the
// problem definition's marker) and its position in the local frame of its body.
// A plain value; the body definition owns its copies. Which body the marker sits
// on is recorded in the problem definition, never here.

#include "math/KtPoint.h"

struct KhBDMarker {
  KhBDMarker() = default;
  KhBDMarker(int id_, float x_, float y_, float z_) : id(id_), x(x_), y(y_), z(z_) {}

  KtPoint localPosition() const { return KtPoint(x, y, z); }
  // Equal ids and exactly equal coordinates.
  bool operator==(const KhBDMarker& other) const {
    return id == other.id && x == other.x && y == other.y && z == other.z;
  }
  bool operator!=(const KhBDMarker& other) const { return !(*this == other); }

  int id = -1;
  float x = 0;
  float y = 0;
  float z = 0;
};
