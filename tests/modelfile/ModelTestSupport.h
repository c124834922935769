#pragma once
// Helpers of the model file tests: small elements and models built in code,
// and a model's version-1 text.
#include <sstream>
#include <string>

#include "modelfile/KaModel.h"
#include "tests/support/TestSupport.h"

namespace modeltest {

inline KaMaterial materialOf(int id, const char* name = "m") {
  KaMaterial m;
  m.id = id;
  m.name = name;
  return m;
}

// A polygon of the body and material with vertices (0,0,0), (1,0,0), (2,0,0) ...
inline KaPolygon polygonOf(int bodyId, int vertices, int materialId = 0) {
  KaPolygon p;
  p.bodyId = bodyId;
  p.materialId = materialId;
  KtDArray<KaVertex> v;
  for (int i = 0; i < vertices; ++i) v.append(KaVertex(float(i), float(i % 2), 0));
  p.setVertices(v);
  return p;
}

// The root, body 1 "pelvis", material 1 "skin" and a triangle on body 1.
inline void fillModel(KaModel& m) {
  m.reset();
  m.createBody(1, 0, "pelvis", KtCoordSystem::identity);
  m.addMaterial(materialOf(1, "skin"));
  m.addPolygon(1, polygonOf(1, 3, 1));
}

// What writeV1 writes.
inline std::string written(const KaModel& m) {
  std::ostringstream out;
  m.writeV1(out);
  return out.str();
}

}  // namespace modeltest
