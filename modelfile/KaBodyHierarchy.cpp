// The standalone body tree and the model's own tree walks.

#include "modelfile/KaBodyHierarchy.h"

#include <istream>
#include <new>
#include <ostream>
#include <vector>

#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "modelfile/KaModel.h"

bool KaBodyHierarchy::assign(const KtDArray<KaBodyObj*>& source) {
  // Assigning from its own array returns early because clear() would delete the source.
  if (&source == &bodies) return true;
  clear();
  // bodyCount counts only non-null copies: a source {root, null, body 2} gives three slots and
  // bodyCount 2.
  bodies.resize(source.count());
  bodyCount = 0;
  for (int i = 0; i < source.count(); ++i) {
    bodies[i] = source[i] ? new KaBodyObj(*source[i]) : nullptr;
    if (bodies[i]) ++bodyCount;
  }
  // Entry 0 is the root and is never linked; every later body needs a parent id indexing a present
  // copy, so parent id 5 in a four-slot array fails.
  for (int i = 1; i < bodies.count(); ++i) {
    KaBodyObj* b = bodies[i];
    if (!b) continue;
    int parentId = b->parentId();
    if (parentId < 0) {
      KtGlobalMessages().pushError("Body %d has an invalid parent id.", b->id());
      // clear() also deletes the copies already linked, so a failure never leaves a partial tree.
      clear();
      return false;
    }
    if (parentId >= bodies.count() || !bodies[parentId]) {
      KtGlobalMessages().pushError("Could not find parent body %d for child body %d.", parentId, b->id());
      clear();
      return false;
    }
    b->setParent(bodies[parentId]);
    bodies[parentId]->addChild(b);
  }
  return true;
}

void KaBodyHierarchy::clear() {
  for (KaBodyObj* b : bodies) delete b;
  bodies.resize(0);
  bodyCount = 0;
}

void KaBodyHierarchy::dump(std::ostream& out) const {
  for (const KaBodyObj* b : bodies)
    if (b) b->dump(out);
}

void KaModel::bodyHierarchy(KaBodyHierarchy& hierarchy) const {
  KtDArray<KaBodyObj*> copies(bodies.count());
  // Slots start null so deleteAll after a failed allocation only deletes copies already made, and
  // the hierarchy is left as it was.
  for (int i = 0; i < bodies.count(); ++i) copies[i] = nullptr;
  for (int i = 0; i < bodies.count(); ++i) {
    if (!bodies[i]) continue;
    KaBodyObj* b = new (std::nothrow) KaBodyObj;
    if (!checkAllocated(b)) {
      copies.deleteAll();
      return;
    }
    KaGenericBody::copyInto(*bodies[i], *b);
    copies[i] = b;
  }
  // assign copies the temporaries again and empties the hierarchy on a bad parent; its result is
  // not checked here.
  hierarchy.assign(copies);
  copies.deleteAll();
}

void KaReadBodyHierarchy(KaBodyHierarchy& hierarchy, const char* fileName) {
  KaModel model;
  model.load(fileName);
  if (!KaModel::hasError()) model.bodyHierarchy(hierarchy);
}

void KaReadBodyHierarchy(KaBodyHierarchy& hierarchy, std::istream& in) {
  KaModel model;
  model.readFile(in, KtModelDir());
  if (!KaModel::hasError()) model.bodyHierarchy(hierarchy);
}

// ---- subtree walks ----

namespace {

// The body and its descendants, pre-order, children in order, each once.
template <class Visit>
void walkSubtree(const KaBodyObj* top, Visit visit) {
  if (!top) return;
  std::vector<const KaBodyObj*> pending{top};
  std::set<const KaBodyObj*> seen;
  while (!pending.empty()) {
    // An explicit stack: children are pushed last to first so child 0 pops next, giving pre-order;
    // root R with children A and B visits R, A and A's subtree, then B. seen skips a body met
    // twice, so a cycle cannot loop.
    const KaBodyObj* b = pending.back();
    pending.pop_back();
    if (!seen.insert(b).second) continue;
    visit(*b);
    for (int i = b->childCount() - 1; i >= 0; --i)
      if (b->child(i)) pending.push_back(b->child(i));
  }
}

template <class List, class F>
void eachElement(const List& list, F f) {
  for (auto* e : list)
    if (e) f(*e);
}

// f on every polygon, bone, textured polygon, mesh and textured mesh of the body.
template <class F>
void eachBodyElement(const KaBodyObj& obj, F f) {
  const KaBody* b = dynamic_cast<const KaBody*>(&obj);
  // Only KaBody objects carry elements; other body objects are skipped.
  if (!b) return;
  eachElement(b->polygons, f);
  eachElement(b->bones, f);
  eachElement(b->texturedPolygons, f);
  eachElement(b->tMeshes, f);
  eachElement(b->texturedTMeshes, f);
}

template <class List, class F>
void eachVertexArray(const List& list, F f) {
  for (auto* e : list)
    if (e) f(e->vertices);
}

}  // namespace

void KaModel::collectIds(const KaBodyObj* top, std::set<int>& ids, int& largestId, std::set<int>& materialIds) {
  walkSubtree(top, [&](const KaBodyObj& b) {
    ids.insert(b.id());
    // largestId only grows, so the caller's starting value acts as a floor.
    if (b.id() > largestId) largestId = b.id();
    eachBodyElement(b, [&](auto& e) { materialIds.insert(e.materialId); });
  });
}

void KaModel::remapMaterialIds(const KaBodyObj* top, const std::map<int, int>& materialIds) {
  walkSubtree(top, [&](const KaBodyObj& b) {
    eachBodyElement(b, [&](auto& e) {
      auto found = materialIds.find(e.materialId);
      // Ids missing from the map keep their value.
      if (found != materialIds.end()) e.materialId = found->second;
    });
  });
}

void KaModel::moveBodyEntries(KtDArray<KaBody*>& source, KtDArray<KaBody*>& destination, KaBody* top) {
  walkSubtree(top, [&](const KaBodyObj& obj) {
    int id = obj.id();
    KaBody* b = dynamic_cast<KaBody*>(const_cast<KaBodyObj*>(&obj));
    // Ids outside either array are skipped; the source slot is nulled only when it still holds
    // this very body.
    if (id < 0 || id >= source.count() || id >= destination.count()) return;
    if (source[id] == b) source[id] = nullptr;
    destination[id] = b;
  });
}

void KaModel::accumulateToRoot(KtCoordSystem& m, const KaGenericBody* body) {
  std::set<const KaGenericBody*> seen;
  KtCoordSystem local;
  // Multiplies m by each local matrix from the body upward, stopping before the root (id 0) or a
  // body seen twice: body 3 under body 2 under the root gives m·M3·M2.
  for (; body && body->id() != 0 && seen.insert(body).second; body = body->parent()) m *= body->getMatrix(local);
}

bool KaModel::removeDanglingFlex2(const KaBodyObj* top, const std::set<int>& ids) {
  bool removed = false;
  auto clean = [&](KtDArray<KaVertex>& vertices) {
    for (KaVertex& v : vertices) {
      // A copy of the pointers is walked because removeEffect moves the last effect into the freed
      // slot, which a live walk would skip; removeEffect hands ownership back, hence the delete.
      KtDArray<Ka_VertexEffect*> effects(v.effects);
      for (Ka_VertexEffect* e : effects) {
        if (e->kind != Ka_VertexEffect::kFlex2) continue;
        if (ids.count(static_cast<KaVertexFlex2Effect*>(e)->bodyId)) continue;
        v.removeEffect(e);
        delete e;
        removed = true;
      }
    }
  };
  // Bones are not visited; returns true when any flex2 effect naming a body outside ids was
  // removed.
  walkSubtree(top, [&](const KaBodyObj& obj) {
    const KaBody* b = dynamic_cast<const KaBody*>(&obj);
    if (!b) return;
    eachVertexArray(b->polygons, clean);
    eachVertexArray(b->texturedPolygons, clean);
    eachVertexArray(b->tMeshes, clean);
    eachVertexArray(b->texturedTMeshes, clean);
  });
  return removed;
}

void KaModel::collectBodyNames(std::set<KtStr>& names) const {
  const KaBody* root = body(0);
  if (!root) return;
  walkSubtree(root, [&](const KaBodyObj& b) {
    // Every body reachable from body 0 except the root itself; equal names merge in the set.
    if (&b != root) names.insert(b.name());
  });
}

void KaModel::leafBodies(KtList<KaBody*>& leaves) const {
  const KaBody* root = body(0);
  if (!root) return;
  walkSubtree(root, [&](const KaBodyObj& b) {
    // A root without children counts as a leaf.
    if (b.childCount() == 0) leaves.append(dynamic_cast<KaBody*>(const_cast<KaBodyObj*>(&b)));
  });
}

void KaModel::swapBodyIds(int firstId, int secondId) {
  KaBody* first = body(firstId);
  KaBody* second = body(secondId);
  if (!first || !second || first == second) return;
  // The two bodies also trade table slots, so bodies[id] still holds the body with that id.
  first->setId(secondId);
  second->setId(firstId);
  bodies[secondId] = first;
  bodies[firstId] = second;
}

void KaModel::trimBodyTable() {
  int n = bodies.count();
  while (n > 1 && !bodies[n - 1]) --n;
  bodies.resize(n);
}
