// Cutting a model's polygons, textured polygons and flexible polygons into
// fans of triangles.

#include <cmath>
#include <new>

#include "math/KtPoint.h"
#include "modelfile/KaModel.h"

namespace {

// Compares the length of the cross product of the two edges from a with exactly 0. Collinear or
// coincident corners are dropped, but nearly flat triangles are kept.
bool zeroArea(const KtPoint& a, const KtPoint& b, const KtPoint& c) {
  KtPoint n = KtCross(KtPoint(b.x - a.x, b.y - a.y, b.z - a.z), KtPoint(c.x - a.x, c.y - a.y, c.z - a.z));
  return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) == 0.0f;
}

// Textured triangles are dropped when two corners are the same point according to samePoint, not
// by area.
bool anyEqual(const KaVertex& a, const KaVertex& b, const KaVertex& c) {
  return a.samePoint(b) || a.samePoint(c) || b.samePoint(c);
}

// Whether the fan triangle (0, i, i + 1) is left out.
bool dropped(const KaPolygon& p, int i) { return zeroArea(p.vertices[0], p.vertices[i], p.vertices[i + 1]); }
bool dropped(const KaTexturedPolygon& p, int i) { return anyEqual(p.vertices[0], p.vertices[i], p.vertices[i + 1]); }
// Flexible triangles are never dropped.
bool dropped(const KaFlexiblePolygon&, int) { return false; }

// The fan triangle (0, i, i + 1) as a new element; null when it could not be allocated.
KaPolygon* triangleOf(const KaPolygon& p, int i) {
  const KtDArray<KaVertex>& v = p.vertices;
  KaPolygon* t = new (std::nothrow) KaPolygon;
  if (!t) return t;
  t->bodyId = p.bodyId;
  t->materialId = p.materialId;
  KtDArray<KaVertex> corners;
  corners.append(v[0]);
  corners.append(v[i]);
  corners.append(v[i + 1]);
  t->setVertices(corners);
  return t;
}

KaTexturedPolygon* triangleOf(const KaTexturedPolygon& p, int i) {
  const KtDArray<KaVertex>& v = p.vertices;
  KaTexturedPolygon* t = new (std::nothrow) KaTexturedPolygon;
  if (!t) return t;
  t->bodyId = p.bodyId;
  t->materialId = p.materialId;
  KtDArray<KaVertex> corners;
  KtDArray<KaTextureCoords> coords;
  // Copies corners 0, i and i + 1, each with its texture coordinates. A corner beyond the end of
  // the coordinate array gets a default KaTextureCoords.
  for (int k : {0, i, i + 1}) {
    corners.append(v[k]);
    coords.append(k < p.textureCoords.count() ? p.textureCoords[k] : KaTextureCoords());
  }
  t->setVertices(corners);
  t->setTextureCoords(coords);
  return t;
}

KaFlexiblePolygon* triangleOf(const KaFlexiblePolygon& p, int i) {
  KaFlexiblePolygon* t = new (std::nothrow) KaFlexiblePolygon;
  if (!t) return t;
  t->bodyId = p.bodyId;
  t->materialId = p.materialId;
  t->otherBodyId = p.otherBodyId;
  for (int k : {0, i, i + 1}) t->vertices.append(p.vertices[k]);
  return t;
}

// One pass over the body's list of a kind: the triangles (or copies) in a
// temporary array, then remove and set. False when it ended on an error.
template <class T, class Remove, class Set>
bool triangulateKind(const KaBodyElementList<T>& list, int step, Remove remove, Set set) {
  KtDArray<T*> made;
  int n = 0;
  auto keep = [&](T* e) {
    // The array first grows to `step` and then doubles. Example: with step 1000, the capacity goes
    // 1000, 2000, 4000.
    if (n == made.count()) made.resize(made.count() < step ? step : 2 * made.count());
    made[n++] = e;
  };
  bool failed = false;
  for (T* e : list) {
    if (failed) break;
    if (!e) continue;
    if (e->vertices.count() > 3) {
      // A polygon with n vertices gives the fan for i = 1 to n − 2. Example: five vertices give
      // (0,1,2), (0,2,3) and (0,3,4), less any triangle that is dropped.
      for (int i = 1; i + 1 < e->vertices.count() && !failed; ++i) {
        if (dropped(*e, i)) continue;
        T* t = triangleOf(*e, i);
        if (KaModel::checkAllocated(t))
          keep(t);
        else
          failed = true;
      }
    } else {
      // Elements with three or fewer vertices are copied whole, so the new list replaces the old
      // one completely.
      T* copy = new (std::nothrow) T(*e);
      if (!KaModel::checkAllocated(copy)) {
        failed = true;
        break;
      }
      keep(copy);
    }
  }
  // Shrinks the array to the number of elements actually kept.
  made.resize(n);
  // The body's list is replaced only when every element succeeded; on failure the old list stays
  // in place.
  if (!failed) {
    remove();
    if (!KaModel::hasError()) set(made);
  }
  made.deleteAll();
  return !failed && !KaModel::hasError();
}

}  // namespace

void KaModel::triangulate(KaBody* b) {
  // Only a body that this model holds under the body's own id is processed.
  if (!b || body(b->id()) != b) return;
  int id = b->id();
  // Polygons, then textured polygons, then flexible polygons; an error in one kind stops the later
  // kinds.
  if (!triangulateKind(
          b->polygons, 1000, [&] { removePolygons(id); }, [&](const KtDArray<KaPolygon*>& a) { setPolygons(id, a); }))
    return;
  if (!triangulateKind(
          b->texturedPolygons, 500, [&] { removeTexturedPolygons(id); },
          [&](const KtDArray<KaTexturedPolygon*>& a) { setTexturedPolygons(id, a); }))
    return;
  triangulateKind(
      b->flexiblePolygons, 500, [&] { removeFlexiblePolygons(id); },
      [&](const KtDArray<KaFlexiblePolygon*>& a) { setFlexiblePolygons(id, a); });
}

void KaModel::triangulate() {
  // Null body entries are skipped.
  for (int i = 0; i < bodies.count(); ++i)
    if (bodies[i]) triangulate(bodies[i]);
}
