#pragma once
// KaBody is a body of a graphic model with the geometry attached to it: six
// counted element lists (polygons, flexible polygons, textured polygons,
// triangle meshes, textured triangle meshes, bones). The body does not own its
// elements: the model's arrays own them, and clearing a list or destroying the
// body deletes none. A copy holds new copies of the source's elements, which
// belong to whoever takes them over.
//
// Each list is an array whose length is the list's capacity plus a used count;
// single adds grow the array by the list's step, so entries past the count are
// null until written. The walks (setId, hasGeometry, the flex2 and vertex
// collectors, the copy, the removals by pointer) run over the whole array and
// skip null entries; the owner trims the arrays with shrinkToFit after adding.

#include <iosfwd>
#include <set>
#include <vector>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "model/KaBodyId.h"
#include "model/KaBodyObj.h"
#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaPolygon.h"
#include "model/KaTMesh.h"

// One counted element list of a body: the array (its length is the capacity)
// and the number of entries in use, which stand at the front.
template <class T>
class KaBodyElementList {
public:
  int count() const { return count_; }
  // The array's length.
  int size() const { return items_.count(); }
  const KtDArray<T*>& array() const { return items_; }
  // Requires: 0 <= i < size().
  T* operator[](int i) const { return items_[i]; }
  // The whole array, entries past the count included (null ones too).
  T* const* begin() const { return items_.begin(); }
  T* const* end() const { return items_.end(); }

  // Stores e at the count; a full array first grows by `step` entries.
  void add(T* e, int step) {
    if (count_ == items_.count()) items_.resize(items_.count() + step);
    items_[count_++] = e;
  }
  // Stores the pointers after the used ones; the array grows by whole steps
  // as needed, the new entries null.
  void addArray(const KtArray<T*>& elements, int step) {
    int needed = count_ + elements.count();
    if (needed > items_.count()) {
      int size = items_.count();
      while (size < needed) size += step;
      items_.resize(size);
    }
    for (T* e : elements) items_[count_++] = e;
  }
  // The array becomes a copy of the pointers; the count its length.
  void set(const KtArray<T*>& elements) {
    static_cast<KtArray<T*>&>(items_) = elements;
    count_ = items_.count();
  }
  void clear() {
    items_.clear();
    count_ = 0;
  }
  // The last used entry moves into i and the array becomes one entry shorter.
  // An index outside the used entries changes nothing.
  void removeAt(int i) {
    if (i < 0 || i >= count_) return;
    items_[i] = items_[count_ - 1];
    items_[--count_] = nullptr;
    items_.resize(items_.count() - 1);
  }
  // The first index that holds e, over the whole array; -1 when none does.
  int indexOf(const T* e) const {
    for (int i = 0; i < items_.count(); ++i)
      if (items_[i] == e) return i;
    return -1;
  }
  void shrinkToFit() { items_.resize(count_); }
  // As long as the source's array, with a new copy of every non-null entry;
  // the count becomes the length. The old entries are not deleted.
  void copyElements(const KaBodyElementList& source) {
    items_.copyElements(source.items_);
    count_ = items_.count();
  }

private:
  KtDArray<T*> items_;
  int count_ = 0;
};

class KaBody : public KaBodyObj {
public:
  // Growth of each list when one element is added to a full array.
  static constexpr int kPolygonStep = 100;
  static constexpr int kFlexiblePolygonStep = 50;
  static constexpr int kTexturedPolygonStep = 50;
  static constexpr int kTMeshStep = 100;
  static constexpr int kTexturedTMeshStep = 100;
  static constexpr int kBoneStep = 1;

  KaBody() = default;
  // The body record and a new copy of every element, in the same positions.
  KaBody(const KaBody& other);
  KaBody& operator=(const KaBody&) = delete;
  // Deletes no element.
  ~KaBody() override { clear(); }

  // The parent seen as a KaBody; null when there is none or it is no KaBody.
  KaBody* parent() const override { return dynamic_cast<KaBody*>(KaBodyObj::parent()); }

  void addPolygon(KaPolygon* p) { polygons.add(p, kPolygonStep); }
  void addFlexiblePolygon(KaFlexiblePolygon* p) { flexiblePolygons.add(p, kFlexiblePolygonStep); }
  void addTexturedPolygon(KaTexturedPolygon* p) { texturedPolygons.add(p, kTexturedPolygonStep); }
  void addTMesh(KaTMesh* m) { tMeshes.add(m, kTMeshStep); }
  void addTexturedTMesh(KaTexturedTMesh* m) { texturedTMeshes.add(m, kTexturedTMeshStep); }
  void addBone(KaBone* b) { bones.add(b, kBoneStep); }

  void addPolygons(const KtArray<KaPolygon*>& a) { polygons.addArray(a, kPolygonStep); }
  void addTexturedPolygons(const KtArray<KaTexturedPolygon*>& a) { texturedPolygons.addArray(a, kTexturedPolygonStep); }
  void addTMeshes(const KtArray<KaTMesh*>& a) { tMeshes.addArray(a, kTMeshStep); }
  void addTexturedTMeshes(const KtArray<KaTexturedTMesh*>& a) { texturedTMeshes.addArray(a, kTexturedTMeshStep); }

  void setPolygons(const KtArray<KaPolygon*>& a) { polygons.set(a); }
  void setFlexiblePolygons(const KtArray<KaFlexiblePolygon*>& a) { flexiblePolygons.set(a); }
  void setTexturedPolygons(const KtArray<KaTexturedPolygon*>& a) { texturedPolygons.set(a); }
  void setTMeshes(const KtArray<KaTMesh*>& a) { tMeshes.set(a); }
  void setTexturedTMeshes(const KtArray<KaTexturedTMesh*>& a) { texturedTMeshes.set(a); }

  void clearPolygons() { polygons.clear(); }
  void clearFlexiblePolygons() { flexiblePolygons.clear(); }
  void clearTexturedPolygons() { texturedPolygons.clear(); }
  void clearTMeshes() { tMeshes.clear(); }
  void clearTexturedTMeshes() { texturedTMeshes.clear(); }
  void clearBones() { bones.clear(); }
  // Empties the children array (the parent pointer stays) and the six lists;
  // name, ids and matrix stay.
  void clear();

  // The last used entry moves into the index; the element is not deleted.
  void removePolygon(int index) { polygons.removeAt(index); }
  void removeTexturedPolygon(int index) { texturedPolygons.removeAt(index); }
  // The same at the first entry holding the pointer; nothing when none does.
  void removePolygonByPointer(const KaPolygon* p) { polygons.removeAt(polygons.indexOf(p)); }
  void removeTexturedPolygonByPointer(const KaTexturedPolygon* p) {
    texturedPolygons.removeAt(texturedPolygons.indexOf(p));
  }

  // Every array becomes exactly as long as its count.
  void shrinkToFit();

  // KaBodyObj::setId, then every element takes the id as its body id (meshes
  // through KaTMesh::setBodyId, which moves their flex2 references too).
  void setId(int id);
  // True when a polygon, flexible polygon, textured polygon or mesh array is
  // not empty; bones do not count.
  bool hasGeometry() const;
  // Flex2 references to oldId in the polygons, textured polygons and meshes
  // become newId.
  void replaceFlex2Body(int oldId, int newId);
  // Appends each flex2 body id of the polygons', textured polygons' and
  // meshes' vertices not yet in the list.
  void collectFlex2Bodies(KtList<int>& ids) const;
  // Appends a pointer to every vertex of the polygons, textured polygons,
  // meshes and textured meshes, in that order and in vertex order.
  void collectVertices(KtList<KaVertex*>& vertices) const;

  KaBodyElementList<KaPolygon> polygons;
  KaBodyElementList<KaFlexiblePolygon> flexiblePolygons;
  KaBodyElementList<KaTexturedPolygon> texturedPolygons;
  KaBodyElementList<KaTMesh> tMeshes;
  KaBodyElementList<KaTexturedTMesh> texturedTMeshes;
  KaBodyElementList<KaBone> bones;
};

// Visits the body and its descendants in pre-order, children in order, each
// body once, without recursion (a deep chain needs no deep stack). Children
// that are no KaBody are skipped. Stops, answering false, when visit does.
template <class Visit>
bool KaVisitBodyTree(const KaBody& top, Visit visit) {
  std::vector<const KaBody*> pending{&top};
  std::set<const KaBody*> seen;
  while (!pending.empty()) {
    const KaBody* b = pending.back();
    pending.pop_back();
    if (!seen.insert(b).second) continue;
    if (!visit(*b)) return false;
    for (int i = b->childCount() - 1; i >= 0; --i)
      if (const KaBody* child = dynamic_cast<const KaBody*>(b->child(i))) pending.push_back(child);
  }
  return true;
}
