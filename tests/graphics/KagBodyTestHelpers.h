#pragma once
// Small builders shared by the graphic body tests.

#include "graphics/KagBody.h"
#include "graphics/KagVertex.h"

namespace bodytest {

// A new vertex at the position, owned by the caller.
inline KagVertex* newVertex(float x, float y, float z) {
  auto* v = new KagVertex;
  v->x = x;
  v->y = y;
  v->z = z;
  return v;
}

// A new vertex at the position, appended to (and owned by) the body's vertices.
inline KagVertex* addVertex(KagBody& body, float x, float y, float z) {
  KagVertex* v = newVertex(x, y, z);
  body.vertices.append(v);
  return v;
}

}  // namespace bodytest
