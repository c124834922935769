// Elements, bones and vertices of a graphic body, and the list helpers used
// while a body is built and sorted.
#include "base/KtDoubleLinkedList.h"
#include "base/KtRBTree.h"
#include "graphics/KagBody.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_BodyElement.h"
#include "graphics/Kag_VertexEffect.h"

// ---- element storage ----

void KagBody::addElement(Kag_BodyElement* element) {
  // elementCount is the number of used slots and elements.count() is the capacity, so the array
  // grows by kElementStep only when every slot is full, not on each add.
  if (elementCount == elements.count()) elements.resize(elementCount + kElementStep);
  elements[elementCount++] = element;
}

// Swap-remove: the last entry fills the hole and the array shrinks by one, so order is not kept;
// only the first match is removed.
bool KagBody::removeFromElementList(KtDArray<Kag_BodyElement*>& list, Kag_BodyElement* element) {
  for (int i = 0; i < list.count(); ++i) {
    if (list[i] != element) continue;
    list[i] = list.last();
    list.last() = nullptr;
    list.resize(list.count() - 1);
    return true;
  }
  return false;
}

bool KagBody::removeElement(Kag_BodyElement* element) {
  // An element sits in at most one of the two render lists, so the opaque list is searched only
  // when the translucent one had no match. This happens even when the element turns out not to be
  // in elements.
  if (!removeFromElementList(translucentElements, element)) removeFromElementList(opaqueElements, element);
  for (int i = 0; i < elementCount; ++i) {
    if (elements[i] != element) continue;
    // The body owns its elements, so the pointer is deleted here before the slot is refilled by
    // the last used slot and that slot is cleared.
    delete element;
    elements[i] = elements[elementCount - 1];
    elements[elementCount - 1] = nullptr;
    --elementCount;
    return true;
  }
  return false;
}

bool KagBody::firstElementWithoutMaterial(int* kind) const {
  for (int i = 0; i < elementCount; ++i) {
    // Empty slots are skipped; kind is written only when a match is found and the pointer is
    // non-null.
    if (!elements[i] || elements[i]->material) continue;
    if (kind) *kind = elements[i]->kind;
    return true;
  }
  return false;
}

bool KagBody::usesMaterial(const KagMaterial* material) const {
  for (int i = 0; i < elementCount; ++i)
    if (elements[i] && elements[i]->material == material) return true;
  // Bones count as users too, so a material only bones use still returns true.
  for (const KagBone& b : bones)
    if (b.material == material) return true;
  return false;
}

namespace {

template <class Element, class Source>
Element* addFromModelData(KagBody& body, Element* element, const Source& source, KagMaterial* material,
                          const KtDArray<KagSliderGroup*>& groups) {
  // The element reads its model data against the body's shared vertexSet and the slider groups
  // before it gets its material and is appended.
  element->fromModelData(source, body.vertexSet, groups);
  element->material = material;
  body.addElement(element);
  return element;
}

}  // namespace

KagPolygon* KagBody::addPolygon(const KaPolygon& polygon, KagMaterial* material,
                                const KtDArray<KagSliderGroup*>& groups) {
  return addFromModelData(*this, new KagPolygon, polygon, material, groups);
}

KagTexturedPolygon* KagBody::addTexturedPolygon(const KaTexturedPolygon& polygon, KagMaterial* material,
                                                const KtDArray<KagSliderGroup*>& groups) {
  return addFromModelData(*this, new KagTexturedPolygon, polygon, material, groups);
}

KagTMesh* KagBody::addTMesh(const KaTMesh& mesh, KagMaterial* material, const KtDArray<KagSliderGroup*>& groups) {
  return addFromModelData(*this, new KagTMesh, mesh, material, groups);
}

KagTexturedTMesh* KagBody::addTexturedTMesh(const KaTexturedTMesh& mesh, KagMaterial* material,
                                            const KtDArray<KagSliderGroup*>& groups) {
  return addFromModelData(*this, new KagTexturedTMesh, mesh, material, groups);
}

Kag_BodyElement* KagBody::makeElementTextured(int index) {
  // Out-of-range indices and empty slots give nullptr; already textured or other kinds are
  // returned unchanged and nothing is replaced.
  if (index < 0 || index >= elementCount) return nullptr;
  Kag_BodyElement* old = elements[index];
  if (!old) return nullptr;
  Kag_BodyElement* made;
  if (old->kind == Kag_BodyElement::kPolygon) {
    const auto& polygon = static_cast<const KagPolygon&>(*old);
    auto* textured = new KagTexturedPolygon(polygon);
    // One texture coordinate pair per vertex, matching the copied polygon's count.
    textured->setTextureCoords(KtArray<KaTextureCoords>(polygon.count));
    made = textured;
  } else if (old->kind == Kag_BodyElement::kTMesh) {
    const auto& strip = static_cast<const KagTMesh&>(*old);
    auto* textured = new KagTexturedTMesh(strip);
    textured->setTextureCoords(KtArray<KaTextureCoords>(strip.count));
    made = textured;
  } else {
    return old;
  }
  // The old element is deleted only after its copy is built, and the slot then points to the copy,
  // so pointers held elsewhere to the old element no longer refer to anything valid.
  delete old;
  elements[index] = made;
  return made;
}

bool KagRemoveDuplicateVertices(KtDArray<KagVertex*>& vertices, KtDArray<KaTextureCoords>* texCoords) {
  // Positions are compared with exact float equality, so near-coincident vertices are kept.
  auto same = [](const KagVertex* a, const KagVertex* b) { return a->x == b->x && a->y == b->y && a->z == b->z; };
  auto removeAt = [&](int i) {
    vertices.removeAt(i);
    // Texture coordinates are removed in step only when the list exists and reaches that index,
    // keeping both arrays aligned.
    if (texCoords && i < texCoords->count()) texCoords->removeAt(i);
  };
  bool removed = false;
  for (int i = 1; i < vertices.count(); ++i) {
    if (!same(vertices[i], vertices[i - 1])) continue;
    removeAt(i);
    removed = true;
  }
  // Trace with A B B C A: the loop drops the second B to give A B C A, then the last A equals the
  // first and is dropped, leaving A B C.
  int last = vertices.count() - 1;
  if (last >= 0 && same(vertices[0], vertices[last])) {
    removeAt(last);
    removed = true;
  }
  return removed;
}

// ---- bones ----

void KagBody::addBoneFromModelData(const KaBone& bone, KagMaterial* material) {
  KagBone b;
  b.material = material;
  // The material is set before setFromModelData.
  b.setFromModelData(bone);
  addBone(b);
}

void KagBody::addBone(const KagBone& bone) {
  bones.append(KagBone(bone));
  bones.last().material = bone.material;
  // The stored copy is built after its material is set, and bounds are recomputed because bones
  // take part in them.
  bones.last().build();
  computeBodyBounds();
}

void KagBody::clearBones() {
  bones.clear();
  computeBodyBounds();
}

void KagBody::refreshBones() {
  for (KagBone& b : bones) b.build();
  // Bounds are recomputed only for a body with no elements; otherwise they are left as they are.
  if (elementCount == 0) computeBodyBounds();
}

void KagBody::setBoneSides(int sides) {
  for (KagBone& b : bones) b.sides = sides;
}

void KagBody::setBoneSideMaterials(const KtArray<KagMaterial*>* materials) {
  for (KagBone& b : bones) {
    // Every bone stores the same pointer, so the array must outlive the bones or be replaced
    // before it is freed.
    b.sideMaterials = materials;
    b.applyMaterials();
  }
}

// ---- vertices ----

void KagBody::visitVertices(KagVertexVisitor& visitor, bool withBones) {
  // KagVisitSubtree starts at this body, so its own vertices and bones are visited along with
  // those of its descendants.
  KagVisitSubtree(this, [&](KagBody* body) {
    for (KagVertex* v : body->vertices) visitor.visit(*v);
    if (withBones)
      for (KagBone& b : body->bones) b.visitVertices(visitor);
    return true;
  });
}

void KagBody::moveFlexWeights(int a, int b, int c, int d) {
  for (KagVertex* v : vertices) v->moveFlexWeight(b, d, id(), a, c);
}

void KagBody::removeEffectsOfBody(int bodyId) {
  for (KagVertex* v : vertices) v->removeEffectsOfBody(bodyId, storedParentId());
}

void KagBody::transformVertexSet(const KtCoordSystem& m) {
  KtRBTreeIterator it(&vertexSet);
  while (void* v = it.next()) static_cast<KagVertex*>(v)->transformBy(m);
  boundsValid = 0;
}

void KagBody::collectVertexSet(KtDArray<KagVertex*>& out) const {
  KtRBTreeIterator it(&vertexSet);
  while (void* v = it.next()) out.append(static_cast<KagVertex*>(v));
}

void KagForwardTreeVisit(void* data, void* context) {
  auto* c = static_cast<KagTreeVisitContext*>(context);
  // A null context or a context without a callback makes the visit do nothing.
  if (c && c->callback) c->callback(data, c->arg);
}

void KagSumBodyEffectWeights(std::map<int, float>& sums, const KagVertex& vertex, int bodyId) {
  for (const Kag_VertexEffect* e : vertex.effects) {
    int key;
    float weight;
    // Only flex targets of bodyId with key 1 or more are summed; missing keys start at 0, so
    // weights 0.3 and 0.2 on key 2 give sums[2] = 0.5.
    if (KagFlexTarget(*e, bodyId, key, weight) && key >= 1) sums[key] += weight;
  }
}

// ---- queries ----

void KagBody::usedMaterials(KtDArray<KagMaterial*>& out) const {
  // out is emptied first; bone materials are gathered before element materials, and null element
  // slots are skipped.
  out.resize(0);
  std::map<const KagMaterial*, int> seen;
  for (const KagBone& b : bones) KagIndexOfPointer(b.material, out, seen);
  for (int i = 0; i < elementCount; ++i)
    if (elements[i]) KagIndexOfPointer(elements[i]->material, out, seen);
}

KtDoubleLinkedList& KagBody::collectTextureCoords(KtDoubleLinkedList& list) const {
  for (int i = 0; i < elementCount; ++i) {
    const Kag_BodyElement* e = elements[i];
    const KtDArray<KaTextureCoords>* pairs = nullptr;
    if (e && e->kind == Kag_BodyElement::kTexturedPolygon)
      pairs = &static_cast<const KagTexturedPolygon*>(e)->texCoords;
    else if (e && e->kind == Kag_BodyElement::kTexturedTMesh)
      pairs = &static_cast<const KagTexturedTMesh*>(e)->texCoords;
    if (!pairs) continue;
    // Each pair is appended as a new heap copy, so the list holds its own objects, independent of
    // the element's array.
    for (const KaTextureCoords& tc : *pairs) list.append(new KaTextureCoords(tc));
  }
  return list;
}
