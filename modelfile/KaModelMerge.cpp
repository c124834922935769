// Merging one model into another under a body id offset and a name suffix.

#include <climits>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "model/KaBodyId.h"
#include "modelfile/KaModel.h"

namespace {

// Source material id -> destination material id; an id no source material
// has maps to 0.
class MaterialIdMap {
public:
  // A later set for the same source id replaces the earlier mapping.
  void set(int from, int to) { ids_[from] = to; }
  int operator()(int from) const {
    auto found = ids_.find(from);
    return found == ids_.end() ? 0 : found->second;
  }

private:
  std::unordered_map<int, int> ids_;
};

// The state of one merge: the destination, the offset, the suffix, the
// material map and the names the destination's bodies have.
class Merger {
public:
  // The destination's body names are gathered once, and each merged body adds its new name, so a
  // clash among merged bodies is also caught.
  Merger(KaModel& destination, int offset, const char* suffix)
      : dest_(destination), offset_(offset), suffix_(suffix ? suffix : "") {
    for (const KaBody* b : dest_.bodies)
      if (b && !b->name().isNull()) names_.insert(b->name().chars());
  }

  void mergeMaterials(const KaModel& source);
  // The body and its subtree, pre-order; false when an error stopped it.
  bool mergeTree(const KaBody& top);

private:
  bool mergeBody(const KaBody& body);
  template <class T, class Add>
  void copyElements(const KaBodyElementList<T>& elements, int newId, Add add);
  void shiftFlex2(KaBody& body);

  KaModel& dest_;
  int offset_;
  std::string suffix_;
  MaterialIdMap materialIds_;
  std::set<std::string> names_;
};

// A null name never counts as taken.
bool hasMaterialNamed(const KaModel& m, const KtStr& name) { return !name.isNull() && m.materialByName(name.chars()); }

void Merger::mergeMaterials(const KaModel& source) {
  for (KtListReadCursor<KaMaterial*> c(&source.materials); !c.atEnd(); c.next()) {
    const KaMaterial* m = c.item();
    if (!m) continue;
    // A material equal to one already in the destination is not copied; its elements are mapped to
    // the existing id.
    int equal = dest_.equalMaterialId(*m, true);
    if (equal != 0) {
      materialIds_.set(m->id, equal);
      continue;
    }
    int highest = dest_.maxMaterialId();
    // The new id is one past the largest. At INT_MAX, where adding one would overflow,
    // freeMaterialId is asked instead.
    int newId = highest < INT_MAX ? highest + 1 : dest_.freeMaterialId();
    materialIds_.set(m->id, newId);
    KaMaterial copy(*m);
    copy.id = newId;
    // The suffix is added only when the name is already taken. If the result is still taken, "_2",
    // "_3" and so on are tried; for example, "skin" with suffix "_b" becomes "skin_b", or
    // "skin_b_2" when that exists too.
    if (!suffix_.empty() && hasMaterialNamed(dest_, copy.name)) copy.name += suffix_.c_str();
    if (hasMaterialNamed(dest_, copy.name)) {
      KtStr base = copy.name;
      for (long long k = 2;; ++k) {
        KtStr candidate = base + "_" + std::to_string(k).c_str();
        if (!hasMaterialNamed(dest_, candidate)) {
          copy.name = candidate;
          break;
        }
      }
    }
    dest_.addMaterial(copy);
  }
}

bool Merger::mergeTree(const KaBody& top) {
  // Body 0 is walked but never copied, so only its descendants are merged. Any error on the stack,
  // not only one from the current body, ends the walk.
  return KaVisitBodyTree(top, [this](const KaBody& b) {
    if (b.id() != 0 && !mergeBody(b)) return false;
    return !KaModel::hasError();
  });
}

template <class T, class Add>
void Merger::copyElements(const KaBodyElementList<T>& elements, int newId, Add add) {
  // Null elements are skipped. Each copy gets the new body id and the mapped material id, and a
  // material id the source never listed becomes 0.
  for (const T* e : elements) {
    if (!e) continue;
    T copy(*e);
    copy.bodyId = newId;
    copy.materialId = materialIds_(e->materialId);
    add(copy);
  }
}

bool Merger::mergeBody(const KaBody& body) {
  const char* sourceName = body.name().isNull() ? "" : body.name().chars();
  KtStr shownName = KtEscapeForMessage(sourceName);
  // Computed in long long so that id plus offset cannot overflow int before KaIsValidBodyId judges
  // it.
  long long newId = (long long)body.id() + offset_;
  // A parent of 0, or none, stays 0, so the source root's children hang from the destination root.
  long long newParent = body.parentId() > 0 ? (long long)body.parentId() + offset_ : 0;
  // Only slots inside the table can clash; ids past its end are free.
  if (newId > 0 && newId < dest_.bodies.count() && dest_.bodies[int(newId)]) {
    KtPushError("Using the specified body id offset (%d) would result in a duplicate body id for body %d (%s).",
                offset_, int(newId), shownName.chars());
    return false;
  }
  // New id 0 occurs when the offset equals minus the body's id, and it clashes with an existing
  // destination root.
  if (newId == 0 && dest_.body(0)) {
    KtPushError("Using the specified body id offset (%d) would result in a duplicate body id for body %d (%s).",
                offset_, 0, shownName.chars());
    return false;
  }
  // The flex2 references are checked here too, so that a body is refused
  // before anything of it is added.
  std::vector<long long> ids{newId, newParent};
  KtList<int> flex2Bodies;
  body.collectFlex2Bodies(flex2Bodies);
  for (KtListReadCursor<int> c(&flex2Bodies); !c.atEnd(); c.next()) ids.push_back((long long)c.item() + offset_);
  for (long long id : ids) {
    if (!KaIsValidBodyId(id)) {
      KtPushError("Using the specified body id offset (%d) would result in an invalid body id for body %lld (%s).",
                  offset_, id, shownName.chars());
      return false;
    }
  }
  std::string newName = std::string(sourceName) + suffix_;
  if (names_.count(newName)) {
    KtPushErrorStr(KtStr("Using the specified body suffix (") + KtEscapeForMessage(suffix_.c_str()) +
                   ")  would result in a duplicate body name (" + KtEscapeForMessage(newName.c_str()) + ").");
    return false;
  }
  // When createBody gives null, the merge stops without a message of its own here.
  KaBody* created = dest_.createBody(int(newId), int(newParent), newName.c_str(), body.matrix());
  if (!created) return false;
  names_.insert(newName);
  int id = int(newId);
  copyElements(body.bones, id, [&](const KaBone& e) { dest_.addBone(e); });
  copyElements(body.polygons, id, [&](const KaPolygon& e) { dest_.addPolygon(id, e); });
  copyElements(body.texturedPolygons, id, [&](const KaTexturedPolygon& e) { dest_.addTexturedPolygon(id, e); });
  copyElements(body.tMeshes, id, [&](const KaTMesh& e) { dest_.addTMesh(id, e); });
  copyElements(body.texturedTMeshes, id, [&](const KaTexturedTMesh& e) { dest_.addTexturedTMesh(id, e); });
  // An error from any of the adds stops the merge before flex2 references are shifted.
  if (KaModel::hasError()) return false;
  // Only the created body's copied vertices are shifted, so the source model stays unchanged.
  shiftFlex2(*created);
  return true;
}

// Every flex2 reference of the new body moves by the offset, each exactly once.
void Merger::shiftFlex2(KaBody& created) {
  KtList<KaVertex*> vertices;
  created.collectVertices(vertices);
  for (KtListReadCursor<KaVertex*> c(&vertices); !c.atEnd(); c.next())
    for (Ka_VertexEffect* e : c.item()->effects)
      if (e && e->kind == Ka_VertexEffect::kFlex2) static_cast<KaVertexFlex2Effect*>(e)->bodyId += offset_;
}

}  // namespace

void KaModel::merge(const KaModel& source, int bodyIdOffset, const char* bodyNameSuffix) {
  // Materials are merged first so that element copies can map their material ids. Slider groups
  // are appended last, only when the body tree merged without stopping.
  Merger merger(*this, bodyIdOffset, bodyNameSuffix);
  merger.mergeMaterials(source);
  // A material error leaves the destination's bodies untouched.
  if (hasError()) return;
  const KaBody* root = source.body(0);
  // A source with no root body goes straight to its slider groups.
  if (root && !merger.mergeTree(*root)) return;
  appendSliderGroups(source.sliderGroups);
}
