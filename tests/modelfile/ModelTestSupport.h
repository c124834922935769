#pragma once
// Helpers of the model file tests: small elements and models built in code,
// a model's version-1 text, and version-2 text read from and written to strings.
#include <sstream>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"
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

// A polygon (or mesh) of the body with the given points.
template <class T = KaPolygon>
T elementAt(int bodyId, std::initializer_list<KtPoint> points, int materialId = 0) {
  T e;
  e.bodyId = bodyId;
  e.materialId = materialId;
  KtDArray<KaVertex> v;
  for (const KtPoint& p : points) v.append(KaVertex(p));
  if constexpr (std::is_base_of_v<KaPolygon, T>)
    e.setVertices(v);
  else {
    e.vertices = v;
    e.swapFlags.resizeFill(v.count(), 0);
  }
  return e;
}

// The effects of a vertex as "flex 0.5", "flex2 0.5>2" or "other", joined by ", ".
inline std::string effectsOf(const KaVertex& v) {
  std::ostringstream s;
  for (int i = 0; i < v.effects.count(); ++i) {
    const Ka_VertexEffect* e = v.effects[i];
    s << (i ? ", " : "");
    if (e->kind == Ka_VertexEffect::kFlex)
      s << "flex " << static_cast<const KaVertexFlexEffect*>(e)->weight;
    else if (e->kind == Ka_VertexEffect::kFlex2)
      s << "flex2 " << static_cast<const KaVertexFlex2Effect*>(e)->weight << ">"
        << static_cast<const KaVertexFlex2Effect*>(e)->bodyId;
    else
      s << "other";
  }
  return s.str();
}

// A translation by (x, y, z).
inline KtCoordSystem translation(float x, float y, float z) {
  KtCoordSystem m;
  m(3, 0) = x;
  m(3, 1) = y;
  m(3, 2) = z;
  return m;
}

// The root, body 1 "pelvis", material 1 "skin" and a triangle on body 1.
inline void fillModel(KaModel& m) {
  m.reset();
  m.createBody(1, 0, "pelvis", KtCoordSystem::identity);
  m.addMaterial(materialOf(1, "skin"));
  m.addPolygon(1, polygonOf(1, 3, 1));
}

// The bodies of the table as "id:name<parent", in id order.
inline std::string bodiesText(const KaModel& m) {
  std::string s;
  for (const KaBody* b : m.bodies)
    if (b)
      s += (s.empty() ? "" : " ") + std::to_string(b->id()) + ":" + (b->name().isNull() ? "" : b->name().chars()) +
           "<" + std::to_string(b->parentId());
  return s;
}

// What writeV1 writes.
inline std::string written(const KaModel& m) {
  std::ostringstream out;
  m.writeV1(out);
  return out.str();
}

// The version-2 header followed by the items.
inline std::string v2(const std::string& items) { return "Kem Graphic Model File\nv2.00\n" + items; }

// Reads the whole text (header included) with merging off; returns the
// messages, newest first, warnings marked.
inline std::string readV2(KaModelText& data, const std::string& text, const KtStr& directory = KtStr()) {
  std::istringstream in(text);
  data.readFile(in, &directory, false);
  return testsupport::takeMessages(true);
}

// What write writes ("" when it fails).
inline std::string writtenV2(const KaModelText& data) {
  std::ostringstream out;
  if (!data.write(out)) return "";
  return out.str();
}

inline std::string entryText(int index) { return std::to_string(index); }
inline std::string entryText(const KaMDTVertexIndex& p) {
  return std::to_string(p.vertexIndex) + "/" + std::to_string(p.textureIndex);
}

// The elements of an index list as "1 2 3;4 5 6;".
template <class T>
std::string listed(const KtList<KtDArray<T>>& elements) {
  std::string s;
  for (KtListReadCursor<KtDArray<T>> c(&elements); !c.atEnd(); c.next()) {
    for (int i = 0; i < c.item().count(); ++i) s += (i ? " " : "") + entryText(c.item()[i]);
    s += ";";
  }
  return s;
}

}  // namespace modeltest
