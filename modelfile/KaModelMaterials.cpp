// Which materials the elements of a model use, and the removal of the others.

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "modelfile/KaModel.h"

namespace {

// An element whose material id is not a key of the map keeps its id; null entries are skipped.
template <class T>
void renumber(const KtDArray<T*>& elements, const std::map<int, int>& ids) {
  for (T* e : elements) {
    if (!e) continue;
    auto found = ids.find(e->materialId);
    if (found != ids.end()) e->materialId = found->second;
  }
}

}  // namespace

// Both output lists are appended to without being cleared. Materials keep their list order in
// each, and a null material goes to neither.
void KaModel::partitionMaterials(KtList<KaMaterial*>& used, KtList<KaMaterial*>& unused,
                                 const KtList<KaMaterial*>& materials, const KtDArray<KaPolygon*>& polygons,
                                 const KtDArray<KaBone*>& bones, const KtDArray<KaTexturedPolygon*>& texturedPolygons,
                                 const KtDArray<KaFlexiblePolygon*>& flexiblePolygons,
                                 const KtList<KaMuscle*>& muscles, const KtDArray<KaTMesh*>& tMeshes,
                                 const KtDArray<KaTexturedTMesh*>& texturedTMeshes) {
  // The ids in use, gathered once, so that many materials cost no more than a few.
  std::set<int> ids;
  // A generic lambda, so one body serves every element array type that has a materialId.
  auto gather = [&](const auto& elements) {
    for (const auto* e : elements)
      if (e) ids.insert(e->materialId);
  };
  gather(polygons);
  gather(bones);
  gather(texturedPolygons);
  gather(flexiblePolygons);
  gather(tMeshes);
  gather(texturedTMeshes);
  for (KtListReadCursor<KaMuscle*> c(&muscles); !c.atEnd(); c.next())
    if (c.item()) ids.insert(c.item()->materialId);
  // A material is used when any gathered element or muscle names its id; otherwise it is unused.
  for (KtListReadCursor<KaMaterial*> c(&materials); !c.atEnd(); c.next()) {
    KaMaterial* m = c.item();
    if (!m) continue;
    (ids.count(m->id) ? used : unused).append(m);
  }
}

void KaModel::sortMaterialsByUse(KtList<KaMaterial*>& used, KtList<KaMaterial*>& unused) const {
  partitionMaterials(used, unused, materials, polygons, bones, texturedPolygons, flexiblePolygons, muscles, tMeshes,
                     texturedTMeshes);
}

void KaModel::usedMaterials(KtList<KaMaterial*>& list) const {
  KtList<KaMaterial*> unused;
  // Only the used half is wanted; the unused list is dropped on return.
  sortMaterialsByUse(list, unused);
}

void KaModel::unusedMaterials(KtList<KaMaterial*>& list) const {
  KtList<KaMaterial*> used;
  sortMaterialsByUse(used, list);
}

void KaModel::bodyMaterials(KtList<KaMaterial*>& list, int bodyId) const {
  // An unknown body id leaves list untouched. Muscles do not count for a single body, so an empty
  // muscle list is passed.
  const KaBody* b = body(bodyId);
  if (!b) return;
  KtList<KaMaterial*> unused;
  KtList<KaMuscle*> noMuscles;
  partitionMaterials(list, unused, materials, b->polygons.array(), b->bones.array(), b->texturedPolygons.array(),
                     b->flexiblePolygons.array(), noMuscles, b->tMeshes.array(), b->texturedTMeshes.array());
}

void KaModel::removeUnusedMaterials(bool renumberIds) {
  KtList<KaMaterial*> unused;
  unusedMaterials(unused);
  // When nothing is removed, ids are not renumbered either, even when renumberIds is true.
  if (unused.count() == 0) return;
  // Pointers are kept rather than ids, so two materials sharing one id are told apart.
  std::set<const KaMaterial*> doomed;
  for (KtListReadCursor<KaMaterial*> c(&unused); !c.atEnd(); c.next()) doomed.insert(c.item());
  // A raw list cursor is used because removal goes through c.remove(), which hands back the stored
  // slot; both the material and that slot are deleted.
  for (KtDLListCursor c(&materials); !c.atEnd(); c.next()) {
    KaMaterial* m = *static_cast<KaMaterial**>(c.data());
    if (m && doomed.count(m)) {
      delete m;
      delete static_cast<KaMaterial**>(c.remove());
    }
  }
  if (!renumberIds) return;

  // Ascending old ids, so that no two materials end with one id; every user
  // is rewritten once through the map.
  std::vector<KaMaterial*> byId;
  for (KtListReadCursor<KaMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item()) byId.push_back(c.item());
  std::stable_sort(byId.begin(), byId.end(), [](const KaMaterial* a, const KaMaterial* b) { return a->id < b->id; });
  std::map<int, int> ids;
  // Ids are packed down in ascending order of old ids. For example, ids 1, 3, 7 become 1, 2, 3,
  // and the map holds 3→2 and 7→3.
  int n = 1;
  for (KaMaterial* m : byId) {
    // An id never rises: only an id above n moves. With ids 2, 2 the first becomes 1 and the map
    // sends users of 2 to 1, while the second keeps 2, as emplace does not overwrite.
    if (m->id > n) {
      // The users of an id follow its first material.
      ids.emplace(m->id, n);
      m->id = n;
    }
    ++n;
  }
  // No material id changed, so no user needs rewriting.
  if (ids.empty()) return;
  renumber(polygons, ids);
  renumber(bones, ids);
  renumber(texturedPolygons, ids);
  renumber(flexiblePolygons, ids);
  renumber(tMeshes, ids);
  renumber(texturedTMeshes, ids);
  for (KtListReadCursor<KaMuscle*> c(&muscles); !c.atEnd(); c.next()) {
    if (!c.item()) continue;
    auto found = ids.find(c.item()->materialId);
    if (found != ids.end()) c.item()->materialId = found->second;
  }
}
