#pragma once
// Helpers for tests that build graphic bodies by hand: a model's body table
// filled with plain bodies, a vertex appended to a body's vertex array (the
// body owns it) and a polygon of given vertices appended as an element (the
// body owns it; its normal is computed).
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagVertex.h"

namespace testbody {

// Slots 0 .. count - 1 of the model's body table hold new bodies (the model
// owns them), each with its slot as id and no parent.
inline void fillBodyTable(KagModel& model, int count) {
  model.bodies().resize(count);
  for (int id = 0; id < count; ++id) {
    auto* body = new KagBody;
    body->setId(id);
    model.bodies()[id] = body;
  }
  KagBody::noteTreeChange();
}

// A new vertex at the position, owned by the caller.
inline KagVertex* newVertex(float x, float y, float z) {
  auto* v = new KagVertex;
  v->x = x;
  v->y = y;
  v->z = z;
  return v;
}

inline KagVertex* addVertex(KagBody& body, float x, float y, float z) {
  KagVertex* v = newVertex(x, y, z);
  body.vertices.append(v);
  return v;
}

inline KagPolygon* addPolygon(KagBody& body, const std::vector<KagVertex*>& corners, KagMaterial* material = nullptr) {
  auto* p = new KagPolygon;
  KtArray<KagVertex*> list(int(corners.size()));
  for (size_t i = 0; i < corners.size(); ++i) list[int(i)] = corners[i];
  p->setVertices(list);
  p->material = material;
  body.addElement(p);
  return p;
}

}  // namespace testbody
