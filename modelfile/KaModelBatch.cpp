// Element batches of a model: adding, replacing, taking and removing a
// body's elements of one kind, removing a body or one polygon, and meshes
// from a geometric object's triangles.

#include <new>

#include "base/KtMessageStack.h"
#include "modelfile/KaModel.h"

namespace {

// New copies of the elements; false (nothing kept) when one failed.
template <class T>
bool copyAll(const KtDArray<T*>& source, KtDArray<T*>& copies) {
  // The result array is sized up front, so each slot is written by index; a source slot that holds
  // no element stays empty in the copy.
  copies.resize(source.count());
  for (int i = 0; i < source.count(); ++i) {
    copies[i] = source[i] ? new (std::nothrow) T(*source[i]) : nullptr;
    if (!KaModel::checkAllocated(copies[i])) {
      // Frees the copies made so far, so a failed allocation leaves nothing allocated and `copies`
      // empty for the caller.
      for (int k = 0; k < i; ++k) delete copies[k];
      copies.clear();
      return false;
    }
  }
  return true;
}

template <class T>
void appendAll(KtDArray<T*>& array, const KtDArray<T*>& copies) {
  // The copies go after the existing elements, so elements already there keep their positions.
  int at = array.count();
  array.resize(at + copies.count());
  for (int i = 0; i < copies.count(); ++i) array[at + i] = copies[i];
}

template <class T, class Append>
void addCopies(KaModel& model, KtDArray<T*>& array, int bodyId, const KtDArray<T*>& source, Append append) {
  // An unknown body id makes the call do nothing, and no copies are made.
  KaBody* b = model.body(bodyId);
  if (!b) return;
  KtDArray<T*> copies;
  if (!copyAll(source, copies)) return;
  // Each copy is tagged with the target body before the model array and the body both take the
  // same pointers.
  for (T* c : copies) c->setBodyId(bodyId);
  appendAll(array, copies);
  append(*b, copies);
  b->shrinkToFit();
}

template <class T, class Set>
void setCopies(KaModel& model, KtDArray<T*>& array, int bodyId, const KtDArray<T*>& source, Set set) {
  KaBody* b = model.body(bodyId);
  if (!b) return;
  KtDArray<T*> copies;
  // Unlike addCopies, the copies are not re-tagged with `bodyId` and the body is not shrunk
  // afterwards.
  if (!copyAll(source, copies)) return;
  appendAll(array, copies);
  set(*b, copies);
}

template <class T, class Pick>
void takeWhere(KtDArray<T*>& array, KtList<T*>& list, Pick pick) {
  // A stable split of the array: picked elements move to `list` in array order, and the rest close
  // up in order. For example, [A(1), B(2), C(1)] with body 1 picked gives list A, C and array [B].
  // Null entries are always kept.
  KtDArray<T*> kept(array.count());
  int n = 0;
  for (T* e : array) {
    if (e && pick(e->bodyId))
      list.append(e);
    else
      kept[n++] = e;
  }
  kept.resize(n);
  array = kept;
}

template <class T>
void deleteListed(KtList<T*>& list) {
  // Deletes every element that was taken, then empties the list so it holds no freed pointers.
  for (KtListReadCursor<T*> c(&list); !c.atEnd(); c.next()) delete c.item();
  list.clear();
}

template <class T, class Clear, class Take>
void removeKind(KaModel& model, int bodyId, Clear clear, Take take) {
  KaBody* b = model.body(bodyId);
  if (!b) return;
  // The body's own list is emptied before the elements are deleted, so it never points at freed
  // memory.
  clear(*b);
  KtList<T*> taken;
  take(taken, bodyId);
  deleteListed(taken);
}

template <class T>
void removeOne(KaBodyElementList<T>& list, int index, KtDArray<T*>& array,
               KaElementIndexer<T>& indexer) {
  // An index outside the body's list makes the call do nothing.
  if (index < 0 || index >= list.count()) return;
  T* e = list[index];
  list.removeAt(index);
  // The element's position is read before it is removed from the indexer, because that position is
  // needed to close the gap.
  int i = indexer.indexOf(e);
  indexer.remove(e);
  // The indexer's answer is used only if the array really holds the element at that slot;
  // otherwise a linear search looks for it.
  if (i < 0 || i >= array.count() || array[i] != e) {
    // An indexer that does not know the element: find it in the array.
    i = KaElementSearchIndexer<T>(&array).indexOf(e);
    // When the model array does not hold the element, it is only deleted.
    if (i < 0) {
      delete e;  // held by the body's list only
      return;
    }
  }
  // Closes the gap by moving the last element into it, so array order is not kept. For example,
  // removing P from [P, Q, R] gives [R, Q], and the indexer is told that R is now at 0.
  int last = array.count() - 1;
  if (i < last) {
    array[i] = array[last];
    indexer.insert(array[i], i);
  }
  array.resize(last);
  delete e;
}

}  // namespace

void KaModel::addPolygons(int bodyId, const KtDArray<KaPolygon*>& elements) {
  addCopies(*this, polygons, bodyId, elements, [](KaBody& b, const KtDArray<KaPolygon*>& a) { b.addPolygons(a); });
}

void KaModel::addTexturedPolygons(int bodyId, const KtDArray<KaTexturedPolygon*>& elements) {
  addCopies(*this, texturedPolygons, bodyId, elements,
            [](KaBody& b, const KtDArray<KaTexturedPolygon*>& a) { b.addTexturedPolygons(a); });
}

void KaModel::addTMeshes(int bodyId, const KtDArray<KaTMesh*>& elements) {
  addCopies(*this, tMeshes, bodyId, elements, [](KaBody& b, const KtDArray<KaTMesh*>& a) { b.addTMeshes(a); });
}

void KaModel::addTexturedTMeshes(int bodyId, const KtDArray<KaTexturedTMesh*>& elements) {
  addCopies(*this, texturedTMeshes, bodyId, elements,
            [](KaBody& b, const KtDArray<KaTexturedTMesh*>& a) { b.addTexturedTMeshes(a); });
}

void KaModel::setPolygons(int bodyId, const KtDArray<KaPolygon*>& elements) {
  setCopies(*this, polygons, bodyId, elements, [](KaBody& b, const KtDArray<KaPolygon*>& a) { b.setPolygons(a); });
}

void KaModel::setTexturedPolygons(int bodyId, const KtDArray<KaTexturedPolygon*>& elements) {
  setCopies(*this, texturedPolygons, bodyId, elements,
            [](KaBody& b, const KtDArray<KaTexturedPolygon*>& a) { b.setTexturedPolygons(a); });
}

void KaModel::setFlexiblePolygons(int bodyId, const KtDArray<KaFlexiblePolygon*>& elements) {
  setCopies(*this, flexiblePolygons, bodyId, elements,
            [](KaBody& b, const KtDArray<KaFlexiblePolygon*>& a) { b.setFlexiblePolygons(a); });
}

// Defines one take method per element kind, which moves the model's elements of one body into the
// caller's list.
#define KA_TAKE(Name, Type, array)                                               \
  void KaModel::Name(KtList<Type*>& list, int bodyId) {                         \
    takeWhere(array, list, [bodyId](int id) { return id == bodyId; });          \
  }
KA_TAKE(takeBones, KaBone, bones)
KA_TAKE(takePolygons, KaPolygon, polygons)
KA_TAKE(takeTexturedPolygons, KaTexturedPolygon, texturedPolygons)
KA_TAKE(takeFlexiblePolygons, KaFlexiblePolygon, flexiblePolygons)
KA_TAKE(takeTMeshes, KaTMesh, tMeshes)
KA_TAKE(takeTexturedTMeshes, KaTexturedTMesh, texturedTMeshes)
#undef KA_TAKE

void KaModel::takeBonesOfBodies(KtDArray<KaBone*>& array, KtList<KaBone*>& list, const std::set<int>& ids) {
  // Works on the array the caller passes and moves every element whose body id is in `ids`.
  takeWhere(array, list, [&ids](int id) { return ids.count(id) > 0; });
}

void KaModel::takeTexturedTMeshesOfBodies(KtDArray<KaTexturedTMesh*>& array, KtList<KaTexturedTMesh*>& list,
                                          const std::set<int>& ids) {
  takeWhere(array, list, [&ids](int id) { return ids.count(id) > 0; });
}

namespace {
template <class T>
void appendListed(KtDArray<T*>& array, const KtList<T*>& list) {
  // Appends each listed pointer; the list is not emptied, so the pointers are then held by both.
  for (KtListReadCursor<T*> c(&list); !c.atEnd(); c.next()) array.append(c.item());
}
}  // namespace

void KaModel::appendFromList(KtDArray<KaBone*>& array, const KtList<KaBone*>& list) { appendListed(array, list); }
void KaModel::appendFromList(KtDArray<KaTMesh*>& array, const KtList<KaTMesh*>& list) { appendListed(array, list); }
void KaModel::appendFromList(KtDArray<KaTexturedTMesh*>& array, const KtList<KaTexturedTMesh*>& list) {
  appendListed(array, list);
}

// Defines one remove method per element kind: it clears the body's list, then takes the model's
// elements of that body and deletes them.
#define KA_REMOVE(Name, Type, Clear, Take)                                                    \
  void KaModel::Name(int bodyId) {                                                           \
    removeKind<Type>(*this, bodyId, [](KaBody& b) { b.Clear(); },                            \
                     [this](KtList<Type*>& l, int id) { Take(l, id); });                     \
  }
KA_REMOVE(removeBones, KaBone, clearBones, takeBones)
KA_REMOVE(removePolygons, KaPolygon, clearPolygons, takePolygons)
KA_REMOVE(removeTexturedPolygons, KaTexturedPolygon, clearTexturedPolygons, takeTexturedPolygons)
KA_REMOVE(removeFlexiblePolygons, KaFlexiblePolygon, clearFlexiblePolygons, takeFlexiblePolygons)
KA_REMOVE(removeTMeshes, KaTMesh, clearTMeshes, takeTMeshes)
KA_REMOVE(removeTexturedTMeshes, KaTexturedTMesh, clearTexturedTMeshes, takeTexturedTMeshes)
#undef KA_REMOVE

void KaModel::removeBody(KaBody* b) {
  // Ignores null, an id of zero or below, and a body that is not the one registered under its id.
  if (!b || b->id() <= 0 || body(b->id()) != b) return;
  int id = b->id();
  // All elements of the body are deleted before the body itself, so no element keeps a freed
  // body's id.
  removeBones(id);
  removePolygons(id);
  removeTexturedPolygons(id);
  removeFlexiblePolygons(id);
  removeTMeshes(id);
  removeTexturedTMeshes(id);
  KaBodyObj* parent = b->KaBodyObj::parent();
  if (parent) parent->removeChild(b);
  // Each child is moved up to the removed body's parent and given its parent id; children of a
  // body without a parent are left without one.
  for (KaBodyObj* child : b->children()) {
    if (!child) continue;
    child->setParentId(b->parentId());
    child->setParent(parent);
    if (parent) parent->addChild(child);
  }
  delete b;
  // The body's slot is emptied after the delete, so the table never holds the freed pointer.
  bodies[id] = nullptr;
  trimBodyTable();
  checkArray(bodies);
}

void KaModel::removePolygon(int bodyId, int index, KaElementIndexer<KaPolygon>& indexer) {
  if (KaBody* b = body(bodyId)) removeOne(b->polygons, index, polygons, indexer);
}

void KaModel::removePolygon(int bodyId, int index) {
  // Builds a search indexer over the model's polygons, for callers that have no indexer of their
  // own.
  KaElementSearchIndexer<KaPolygon> indexer(&polygons);
  removePolygon(bodyId, index, indexer);
}

void KaModel::removeTexturedPolygon(int bodyId, int index, KaElementIndexer<KaTexturedPolygon>& indexer) {
  if (KaBody* b = body(bodyId)) removeOne(b->texturedPolygons, index, texturedPolygons, indexer);
}

void KaModel::removeTexturedPolygon(int bodyId, int index) {
  KaElementSearchIndexer<KaTexturedPolygon> indexer(&texturedPolygons);
  removeTexturedPolygon(bodyId, index, indexer);
}

void KaModel::addTriangleStrips(int bodyId, int materialId, Kt_GeoObj& object) {
  KtArray<KtTMeshData> records;
  object.transformedMeshes(records);
  KtDArray<KaTMesh*> meshes;
  bool failed = false;
  for (const KtTMeshData& r : records) {
    // Each whole triangle becomes its own three-vertex mesh, and leftover indices are ignored. For
    // example, with 7 indices the loop reads t = 0 and 3, then stops because 8 < 7 is false.
    for (int t = 0; t + 2 < r.indices.count() && !failed; t += 3) {
      const int* corner = &r.indices[t];
      // A triangle with any corner outside the record's points is skipped rather than failing the
      // call.
      if (corner[0] < 0 || corner[1] < 0 || corner[2] < 0 || corner[0] >= r.points.count() ||
          corner[1] >= r.points.count() || corner[2] >= r.points.count())
        continue;
      KaTMesh* mesh = new (std::nothrow) KaTMesh;
      if (!checkAllocated(mesh)) {
        failed = true;
        break;
      }
      mesh->setBodyId(bodyId);
      mesh->materialId = materialId;
      for (int k = 0; k < 3; ++k) mesh->vertices.append(KaVertex(r.points[corner[k]]));
      // Holds one zero flag for each of the three vertices.
      mesh->swapFlags.resizeFill(3, 0);
      meshes.append(mesh);
    }
  }
  // addTMeshes stores copies, so these meshes are always deleted here. After a failed allocation,
  // none are added.
  if (!failed) addTMeshes(bodyId, meshes);
  meshes.deleteAll();
}

KaBody* KaModel::createBodyWithStrips(int id, int parentId, const char* name, const KtCoordSystem& matrix,
                                      int materialId, Kt_GeoObj& object) {
  KaBody* b = createBody(id, parentId, name, matrix);
  // A body that was not created, or an error already raised, returns null before any meshes are
  // built.
  if (!b || hasError()) return nullptr;
  addTriangleStrips(id, materialId, object);
  if (hasError()) {
    // Strips that failed take the new body away again, so the caller gets null and the model is
    // left without that body.
    removeBody(b);
    return nullptr;
  }
  return b;
}
