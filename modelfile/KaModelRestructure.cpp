// Copying a model, giving a body a new id, and moving a subtree with its
// elements and materials into another model.

#include <map>
#include <new>
#include <set>
#include <string>

#include "base/KtMessageStack.h"
#include "model/KaBodyId.h"
#include "modelfile/KaModel.h"

namespace {

// This array becomes as long as the source with a copy of each element (a
// null entry stays null); every copy is added to the body of its id.
template <class T, class Give>
void copyArray(KaModel& model, KtDArray<T*>& array, const KtDArray<T*>& source, Give give) {
  // Each slot is overwritten, so the array ends holding only the copies.
  array.resize(source.count());
  for (int i = 0; i < source.count(); ++i) {
    array[i] = source[i] ? new T(*source[i]) : nullptr;
    if (array[i])
      if (KaBody* b = model.body(array[i]->bodyId)) give(*b, array[i]);
  }
}

template <class T, class Pick>
void splitInto(KtDArray<T*>& array, KtDArray<T*>& target, Pick pick) {
  // Selected elements are appended to target in order; kept holds the rest, null entries included,
  // in order.
  KtDArray<T*> kept;
  for (T* e : array) {
    if (e && pick(e->bodyId))
      target.append(e);
    else
      kept.append(e);
  }
  array = kept;
}

}  // namespace

// The unit fields are set here because operator= does not copy them; everything else comes from
// operator=.
KaModel::KaModel(const KaModel& other)
    : combineVertexNormals(other.combineVertexNormals),
      lengthUnit(other.lengthUnit),
      lengthScale(other.lengthScale),
      angleUnit(other.angleUnit),
      angleScale(other.angleScale) {
  *this = other;
}

KaModel& KaModel::operator=(const KaModel& source) {
  // Self-assignment would clear the source before copying from it.
  if (&source == this) return *this;
  clear();
  version = source.version;
  combineVertexNormals = source.combineVertexNormals;
  // Bodies are built in two passes: first every body at its own index, then the parent links,
  // since a parent may sit at a higher index than its child.
  bodies.resize(source.bodies.count());
  for (int i = 0; i < source.bodies.count(); ++i) {
    const KaBody* s = source.bodies[i];
    bodies[i] = nullptr;
    if (!s) continue;
    KaBody* b = new KaBody;
    b->setId(s->id());
    b->setName(s->name());
    b->setMatrix(s->matrix());
    b->setFactor(s->factor());
    bodies[i] = b;
  }
  // Linking starts at 1 because body 0 is the root and gets no parent.
  for (int i = 1; i < bodies.count(); ++i) {
    KaBody* b = bodies[i];
    if (!b) continue;
    // source.bodies[i] is non-null here, since b was created only for a non-null source body.
    b->setParentId(source.bodies[i]->parentId());
    KaBody* parent = body(b->parentId());
    b->setParent(parent);
    if (parent) parent->addChild(b);
  }
  KaAppendRecordCopies(lightingModels, source.lightingModels);
  KaAppendRecordCopies(lights, source.lights);
  KaAppendRecordCopies(materials, source.materials);
  KaAppendRecordCopies(sliderGroups, source.sliderGroups);
  // Elements are copied after the bodies exist so that each copy can be attached to its body.
  copyArray(*this, polygons, source.polygons, [](KaBody& b, KaPolygon* e) { b.addPolygon(e); });
  copyArray(*this, bones, source.bones, [](KaBody& b, KaBone* e) { b.addBone(e); });
  copyArray(*this, texturedPolygons, source.texturedPolygons,
            [](KaBody& b, KaTexturedPolygon* e) { b.addTexturedPolygon(e); });
  copyArray(*this, flexiblePolygons, source.flexiblePolygons,
            [](KaBody& b, KaFlexiblePolygon* e) { b.addFlexiblePolygon(e); });
  copyArray(*this, tMeshes, source.tMeshes, [](KaBody& b, KaTMesh* e) { b.addTMesh(e); });
  copyArray(*this, texturedTMeshes, source.texturedTMeshes,
            [](KaBody& b, KaTexturedTMesh* e) { b.addTexturedTMesh(e); });
  KaAppendRecordCopies(muscles, source.muscles);
  for (KaBody* b : bodies)
    if (b) b->shrinkToFit();
  return *this;
}

void KaModel::changeBodyId(KaBody* b, int newId) {
  // b must be the body registered under its own id; null or a body from another model is ignored
  // without a message.
  if (!b || body(b->id()) != b) return;
  int oldId = b->id();
  if (!KaIsValidBodyId(newId)) {
    KtPushError("Invalid body id %d.", newId);
    return;
  }
  // Renaming to the same id is a no-op, but only after the new id has passed the validity check.
  if (newId == oldId) return;
  if (body(newId)) {
    KtPushError("Duplicate body id %d.", newId);
    return;
  }
  b->setId(newId);
  // Every reference to oldId is rewritten before the table moves: polygons, bones, meshes,
  // muscles, a flexible polygon's body and other body, and its vertices' flex2 effects.
  for (KaPolygon* p : polygons)
    if (p) p->replaceBodyId(oldId, newId);
  for (KaTexturedPolygon* p : texturedPolygons)
    if (p) p->replaceBodyId(oldId, newId);
  for (KaBone* e : bones)
    if (e && e->bodyId == oldId) e->bodyId = newId;
  for (KaFlexiblePolygon* f : flexiblePolygons) {
    if (!f) continue;
    if (f->bodyId == oldId) f->bodyId = newId;
    if (f->otherBodyId == oldId) f->otherBodyId = newId;
    for (KaFlexibleVertex& v : f->vertices) v.replaceFlex2BodyId(oldId, newId);
  }
  for (KaTMesh* m : tMeshes)
    if (m) m->replaceBodyId(oldId, newId);
  for (KaTexturedTMesh* m : texturedTMeshes)
    if (m) m->replaceBodyId(oldId, newId);
  for (KtListReadCursor<KaMuscle*> c(&muscles); !c.atEnd(); c.next())
    if (c.item() && c.item()->hasBody(oldId)) c.item()->replaceBodyId(oldId, newId);
  // The old slot is emptied first. When newId lies past the end, the table grows with null slots;
  // for example, count 5 and newId 8 give 9 slots, 5 to 8 null, before slot 8 is set.
  bodies[oldId] = nullptr;
  if (newId >= bodies.count()) {
    int from = bodies.count();
    bodies.resize(newId + 1);
    for (int i = from; i < bodies.count(); ++i) bodies[i] = nullptr;
  }
  bodies[newId] = b;
  trimBodyTable();
}

void KaModel::changeBodyId(int oldId, int newId) { changeBodyId(body(oldId), newId); }

void KaModel::moveElementsOfBodies(KaModel& target, const std::set<int>& ids) {
  // Pointers move rather than copies, so the target takes ownership of each element of a listed
  // body.
  auto in = [&ids](int id) { return ids.count(id) > 0; };
  splitInto(polygons, target.polygons, in);
  splitInto(texturedPolygons, target.texturedPolygons, in);
  splitInto(flexiblePolygons, target.flexiblePolygons, in);
  splitInto(tMeshes, target.tMeshes, in);
  splitInto(texturedTMeshes, target.texturedTMeshes, in);
  splitInto(bones, target.bones, in);
}

void KaModel::moveBody(KaModel& target, int bodyId, bool toRootFrame) {
  KaBody* b = body(bodyId);
  // The root, an unknown body and a move into the same model all do nothing.
  if (!b || bodyId == 0 || &target == this) return;
  std::set<int> ids, materialIds;
  int largest = 0;
  collectIds(b, ids, largest, materialIds);
  // Clashing ids are checked before anything moves, so a clash leaves both models as they were.
  for (int id : ids)
    if (target.body(id)) {
      KtPushError("Duplicate body id %d.", id);
      return;
    }
  // Flexible polygons are not visited by the subtree walks: their materials
  // are collected and remapped here.
  for (const KaFlexiblePolygon* f : flexiblePolygons)
    if (f && ids.count(f->bodyId)) materialIds.insert(f->materialId);

  if (toRootFrame) {
    // With toRootFrame, the body's matrix is replaced by the one accumulateToRoot gives, because
    // the body will hang directly from the target's root.
    KtCoordSystem m;
    accumulateToRoot(m, b);
    b->setMatrix(m);
  }
  KaBody* root = target.body(0);
  if (!root) {
    if (target.bodies.count() == 0 || !target.bodies[0]) root = target.addRootBody();
    // If no root can be had, the move stops here, before any body leaves this model.
    if (!root) return;
  }
  // The target table grows so every moved id has a slot; for example, largest 12 and count 5 give
  // 13 slots, 5 to 12 null.
  if (target.bodies.count() < largest + 1) {
    int from = target.bodies.count();
    target.bodies.resize(largest + 1);
    for (int i = from; i < target.bodies.count(); ++i) target.bodies[i] = nullptr;
  }
  moveBodyEntries(bodies, target.bodies, b);
  // The body is detached from its old parent and attached to the target's root with parent id 0.
  if (KaBodyObj* parent = b->KaBodyObj::parent()) parent->removeChild(b);
  b->setParentId(0);
  b->setParent(root);
  root->addChild(b);
  moveElementsOfBodies(target, ids);

  std::map<int, int> newIds;
  for (int oldId : materialIds) {
    KaMaterial* m = materialById(oldId);
    if (!m) continue;
    KaMaterial* same = m->name.isNull() ? nullptr : target.materialByName(m->name.chars());
    // A target material with the same name is reused only when its id is not 0.
    if (same && same->id != 0) {
      newIds[oldId] = same->id;
      continue;
    }
    KaMaterial copy(*m);
    if (same) {
      // A name held by a target material with id 0 gets a numbered form; for example, "metal" is
      // tried as "metal_2", then "metal_3".
      for (int k = 2;; ++k) {
        std::string name = std::string(m->name.chars()) + "_" + std::to_string(k);
        if (!target.materialByName(name.c_str())) {
          copy.name = name.c_str();
          break;
        }
      }
    }
    // A material of the target already holding the id keeps it; the copy
    // then takes the next id after the target's largest.
    if (target.materialById(copy.id)) copy.id = target.maxMaterialId() + 1;
    KaMaterial* added = target.addMaterial(copy);
    if (!added) return;
    newIds[oldId] = added->id;
  }
  // remapMaterialIds covers the subtree's elements. Flexible polygons now live in the target, so
  // the loop below remaps them there.
  remapMaterialIds(b, newIds);
  for (KaFlexiblePolygon* f : target.flexiblePolygons) {
    if (!f || !ids.count(f->bodyId)) continue;
    auto found = newIds.find(f->materialId);
    if (found != newIds.end()) f->materialId = found->second;
  }
  // A true result means effects were removed. That raises a warning, not an error.
  if (removeDanglingFlex2(b, ids))
    KtGlobalMessages().pushWarning("Removed invalid vertex effects that were flexing to bodies that do not exist.");

  // The source table is trimmed only after the moved entries have left it.
  trimBodyTable();
}
