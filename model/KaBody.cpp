/*
 * Implements the body's bulk operations over its six element lists: copying, clearing, trimming,
 * relabelling ids and walking vertices. Every loop runs over the full arrays, so the null spare
 * entries past the counts are skipped. The two vertex walks share one helper and so visit elements
 * in the same order; neither visits flexible polygons or bones.
 */
#include "model/KaBody.h"

// The KaBodyObj copy takes no parent and no children, so the new body starts unlinked; each list
// then gets fresh element copies.
KaBody::KaBody(const KaBody& other) : KaBodyObj(other) {
  polygons.copyElements(other.polygons);
  flexiblePolygons.copyElements(other.flexiblePolygons);
  texturedPolygons.copyElements(other.texturedPolygons);
  tMeshes.copyElements(other.tMeshes);
  texturedTMeshes.copyElements(other.texturedTMeshes);
  bones.copyElements(other.bones);
}

void KaBody::clear() {
  // Only the array of pointers is emptied; the child bodies themselves are not touched.
  children().clear();
  polygons.clear();
  flexiblePolygons.clear();
  texturedPolygons.clear();
  tMeshes.clear();
  texturedTMeshes.clear();
  bones.clear();
}

void KaBody::shrinkToFit() {
  bones.shrinkToFit();
  polygons.shrinkToFit();
  texturedPolygons.shrinkToFit();
  flexiblePolygons.shrinkToFit();
  tMeshes.shrinkToFit();
  texturedTMeshes.shrinkToFit();
}

void KaBody::setId(int id) {
  KaBodyObj::setId(id);
  // Bones and flexible polygons take the id by a direct field write, the other elements through
  // setBodyId.
  for (KaBone* b : bones)
    if (b) b->bodyId = id;
  for (KaPolygon* p : polygons)
    if (p) p->setBodyId(id);
  for (KaFlexiblePolygon* p : flexiblePolygons)
    if (p) p->bodyId = id;
  for (KaTexturedPolygon* p : texturedPolygons)
    if (p) p->setBodyId(id);
  for (KaTMesh* m : tMeshes)
    if (m) m->setBodyId(id);
  for (KaTexturedTMesh* m : texturedTMeshes)
    if (m) m->setBodyId(id);
}

bool KaBody::hasGeometry() const {
  return polygons.size() > 0 || flexiblePolygons.size() > 0 || texturedPolygons.size() > 0 || tMeshes.size() > 0 ||
         texturedTMeshes.size() > 0;
}

// Flexible polygons are not visited, so their otherBodyId stays as it is.
void KaBody::replaceFlex2Body(int oldId, int newId) {
  for (KaPolygon* p : polygons)
    if (p) p->replaceFlex2BodyId(oldId, newId);
  for (KaTexturedPolygon* p : texturedPolygons)
    if (p) p->replaceFlex2BodyId(oldId, newId);
  for (KaTMesh* m : tMeshes)
    if (m) m->replaceFlex2BodyId(oldId, newId);
  for (KaTexturedTMesh* m : texturedTMeshes)
    if (m) m->replaceFlex2BodyId(oldId, newId);
}

namespace {

// Calls f on every vertex of the body's polygons, textured polygons, meshes and
// textured meshes, in that order.
template <class F>
void forEachVertex(const KaBody& body, F f) {
  for (KaPolygon* p : body.polygons)
    if (p)
      for (KaVertex& v : p->vertices) f(v);
  for (KaTexturedPolygon* p : body.texturedPolygons)
    if (p)
      for (KaVertex& v : p->vertices) f(v);
  for (KaTMesh* m : body.tMeshes)
    if (m)
      for (KaVertex& v : m->vertices) f(v);
  for (KaTexturedTMesh* m : body.texturedTMeshes)
    if (m)
      for (KaVertex& v : m->vertices) f(v);
}

}  // namespace

void KaBody::collectFlex2Bodies(KtList<int>& ids) const {
  forEachVertex(*this, [&ids](const KaVertex& v) { v.collectFlex2BodyIds(ids); });
}

void KaBody::collectVertices(KtList<KaVertex*>& vertices) const {
  // The pointers address vertices stored inside the elements, so they stay usable only while those
  // elements and their vertex arrays are left unchanged.
  forEachVertex(*this, [&vertices](KaVertex& v) { vertices.append(&v); });
}
