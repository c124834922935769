// The graphic model itself: lifetime, body queries and changes, materials,
// lights and the operations on the whole body tree. Building is in
// KagModelBuild.cpp, files in KagModelFile.cpp, the conversion back to model
// data in KagModelConvert.cpp and scalings in KagModelScale.cpp.
#include "graphics/KagModel.h"

#include <iostream>

#include "graphics/KagBody.h"
#include "graphics/KagBodyDrawContext.h"
#include "graphics/KagLight.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagMuscle.h"
#include "graphics/KagPicker.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "graphics/KgGL.h"
#include "graphics/KgTexture.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "model/KaBodyId.h"
#include "model/KaBodyObj.h"
#include "model/KaLight.h"
#include "model/KaMaterial.h"
#include "model/KaScaling.h"
#include "modelfile/KaModelText.h"

const char* const KagModel::kFileKind = "Kem Graphic Model File";

KagModel::KagModel() = default;

KagModel::~KagModel() {
  clear();
  stamp_ = 0;
}

// Clears the undo scaling before deleting it, and resets the pointer so that undoScaling returns
// null and a second call does nothing.
void KagModel::deleteUndoScaling() {
  if (!undoScaling_) return;
  undoScaling_->clear();
  delete undoScaling_;
  undoScaling_ = nullptr;
}

// Muscles and lights go before the bodies, and the slider groups and materials after them. No
// remaining body is then left pointing at a deleted slider group or default material. The table is
// emptied, so the root goes too and body(0) returns null until a rebuild or reset.
void KagModel::clear() {
  KaDeleteRecords(muscles_);
  KaDeleteRecords(lights_);
  KaDeleteRecords(lightingModels_);
  bodies_.deleteAll();
  bodyCount_ = 0;
  sliderGroups_.deleteAll();
  notBuilt_ = true;
  deleteUndoScaling();
  defaultMaterials_.deleteAll();
  materials_.deleteAll();
}

// ---- body queries ----

KagBody* KagModel::findBody(const char* name) const {
  // A null name matches nothing. Empty slots and bodies whose name is null are skipped before the
  // exact comparison.
  if (!name) return nullptr;
  for (KagBody* b : bodies_)
    if (b && !b->name().isNull() && b->name() == name) return b;
  return nullptr;
}

// Slot 0 belongs to the root, so the search starts at 1. For example, [root, b1, null, b3] gives
// 2, and [root, b1] gives 2, the table size.
int KagModel::firstFreeBodyId() const {
  for (int id = 1; id < bodies_.count(); ++id)
    if (!bodies_[id]) return id;
  return bodies_.count();
}

// The root has parent id -1 and is never appended. The array is appended to, not cleared first.
void KagModel::topLevelBodies(KtDArray<KagBody*>& out) const {
  for (KagBody* b : bodies_)
    if (b && b->parentId() == 0) out.append(b);
}

bool KagModel::hasElements() const {
  for (const KagBody* b : bodies_)
    if (b && b->elementCount > 0) return true;
  return false;
}

bool KagModel::hasBones() const {
  for (const KagBody* b : bodies_)
    if (b && b->bones.count() > 0) return true;
  return false;
}

bool KagModel::hasTranslucency() const { return body(0) && body(0)->subtreeTranslucent; }

bool KagModel::isValid() const { return body(0) && body(0)->isValid(); }

// Each new KtStr belongs to the list. The root is left out by its id 0.
void KagModel::collectBodyNames(KtDoubleLinkedList& list) const {
  for (const KagBody* b : bodies_)
    if (b && b->id() != 0) list.append(new KtStr(b->name()));
}

void KagModel::addBodyNamesTo(std::set<KtStr>& names) const {
  for (const KagBody* b : bodies_)
    if (b && b->id() != 0) names.insert(b->name());
}

// After the old entries are deleted, the array is sized to the table. Entry i then matches body id
// i, and empty slots stay null.
void KagModel::toBodyObjects(KtDArray<KaBodyObj*>& out) const {
  out.deleteAll();
  out.resize(bodies_.count());
  for (int i = 0; i < bodies_.count(); ++i) {
    out[i] = nullptr;
    if (!bodies_[i]) continue;
    out[i] = new KaBodyObj;
    bodies_[i]->toBodyObject(*out[i]);
  }
}

void KagModel::printBounds(std::ostream& out) const {
  for (KagBody* b : bodies_)
    if (b) b->printBounds(out);
}

// ---- body changes ----

void KagModel::attach(KagBody* body, KagBody* parent) {
  // The child is linked first and takes the parent's owner. Its rest world transforms are
  // recomputed last because they depend on the new parent.
  parent->addChild(body);
  body->model = parent->model;
  body->updateRestWorldTransforms();
}

// The parent is looked up again by its id in this table, so a body from another model that shares
// the id would be used in its place. An id above the table size grows it; for example, id 150 in a
// 101-slot table gives 151 slots, with 101 to 149 empty.
KagBody* KagModel::addBody(KagBody* parent, int id) {
  KagBody* p = parent ? body(parent->id()) : nullptr;
  if (!p || id < 1 || id > kKaMaxBodyId || body(id)) return nullptr;
  auto* b = new KagBody;
  b->setId(id);
  b->axisGlyphs = &defaultMaterials_;
  b->model = this;
  if (id >= bodies_.count()) bodies_.resize(id + 1);
  bodies_[id] = b;
  attach(b, p);
  ++bodyCount_;
  return b;
}

// The child is taken out of its former parent's children before the new body is added under that
// parent. Otherwise it would be listed both there and under the inserted body. The child's flex
// weights keyed by (former parent, child) move to (inserted body, child).
KagBody* KagModel::insertParentBody(KagBody* child, int id) {
  KagBody* former = child ? child->parent() : nullptr;
  if (!former || id < 1 || id > kKaMaxBodyId || body(id)) return nullptr;
  former->removeChildrenWithId(child->id());
  KagBody* inserted = addBody(former, id);
  attach(child, inserted);
  int childId = child->id();
  for (KagBody* x : bodies_) {
    if (!x) continue;
    if (x == child) {
      x->moveFlexWeights(former->id(), childId, id, childId);
    } else {
      int p = x->parentId();
      x->moveFlexWeights(p, childId, p, childId);
    }
  }
  return inserted;
}

// For example, [root, b1, null, null] becomes 2 slots. A table of empty slots only becomes empty.
void KagModel::trimBodyTable() {
  int n = bodies_.count();
  while (n > 0 && !bodies_[n - 1]) --n;
  bodies_.resize(n);
}

// Muscles naming the body are deleted, and every other body drops its effects on it. Its children
// move under its parent, or with no parent in the table become parentless with parent id -1. The
// body is deleted only after every link to it is cut, then the table is trimmed.
void KagModel::removeBody(int id) {
  KagBody* b = body(id);
  if (!b || id == 0) return;
  KagBody* p = body(b->parentId());
  KaDeleteRecordsWhere(muscles_, [id](const KagMuscle& m) { return m.muscle.hasBody(id); });
  for (KagBody* x : bodies_) {
    if (!x || x == b) continue;
    x->removeEffectsOfBody(id);
    if (x->parentId() != id) continue;
    if (p) {
      attach(x, p);
    } else {
      x->setParent(nullptr);
      x->setParentId(-1);
      x->updateRestWorldTransforms();
    }
  }
  if (p) p->removeChildrenWithId(id);
  bodies_[id] = nullptr;
  trimBodyTable();
  delete b;
  --bodyCount_;
}

void KagModel::changeBodyId(int oldId, int newId) {
  KagBody* b = body(oldId);
  // The root stays in slot 0, and no body is ever stored over another.
  if (!b || oldId == 0 || newId == oldId || newId < 1 || newId > kKaMaxBodyId || body(newId)) return;
  // The tree change is noted before any link moves. Children get the new parent id before the body
  // changes slot.
  KagBody::noteTreeChange();
  for (KagBody* x : bodies_)
    if (x && x->parentId() == oldId) x->setParentId(newId);
  if (newId >= bodies_.count()) bodies_.resize(newId + 1);
  // The old slot is emptied before the body is stored in the new one. Trimming then shrinks the
  // table when the body was last: moving id 5 of a 6-slot table to 2 leaves 3 slots.
  bodies_[oldId] = nullptr;
  b->setId(newId);
  bodies_[newId] = b;
  trimBodyTable();
  // Every non-root body renames its flex weights keyed by (its parent, old id) to (its parent, new
  // id). Muscles then renumber their references to the body.
  for (KagBody* x : bodies_) {
    if (!x || x->id() == 0) continue;
    int p = x->parentId();
    x->moveFlexWeights(p, oldId, p, newId);
  }
  for (KtListReadCursor<KagMuscle*> c(&muscles_); !c.atEnd(); c.next())
    if (c.item()) c.item()->muscle.replaceBodyId(oldId, newId);
}

// ---- materials ----

KagMaterial* KagModel::material(int number) const {
  // Numbers are 1-based, so 0 and negative numbers give null.
  return number >= 1 && number <= materials_.count() ? materials_[number - 1] : nullptr;
}

// Only filled slots count, so this can differ from maxMaterialNumber. For [m1, null, m3] it gives
// 2 and the other gives 3.
int KagModel::numMaterials() const {
  int n = 0;
  for (const KagMaterial* m : materials_) n += m ? 1 : 0;
  return n;
}

int KagModel::maxMaterialNumber() const {
  int n = 0;
  for (const KagMaterial* m : materials_)
    if (m && int(m->id()) > n) n = int(m->id());
  return n;
}

// The first empty slot is reused. For [m1, null, m3] the new material gets slot 1 and number 2.
// The source's id is replaced by the slot number.
int KagModel::addMaterial(const KaMaterial& source) {
  int slot = 0;
  while (slot < materials_.count() && materials_[slot]) ++slot;
  if (slot == materials_.count()) materials_.append(nullptr);
  auto* m = new KagMaterial(source);
  m->setId(unsigned(slot + 1));
  materials_[slot] = m;
  return slot + 1;
}

void KagModel::removeMaterial(int number) {
  KagMaterial* m = material(number);
  // A material an element or bone still uses stays: they would point at nothing.
  if (!m || isUsed(m)) return;
  delete m;
  materials_[number - 1] = nullptr;
}

bool KagModel::usesMaterial(int number, int bodyId) const {
  const KagBody* b = body(bodyId);
  return b && b->usesMaterial(material(number));
}

bool KagModel::isUsed(const KagMaterial* m) const {
  for (const KagBody* b : bodies_)
    if (b && b->usesMaterial(m)) return true;
  return false;
}

bool KagModel::isMaterialUsed(int number) const {
  const KagMaterial* m = material(number);
  return m && isUsed(m);
}

// Slots are emptied, not removed, so the remaining materials keep their numbers. The reference
// loop variable lets the slot itself be set to null.
void KagModel::removeUnusedMaterials() {
  for (KagMaterial*& m : materials_) {
    if (!m || isUsed(m)) continue;
    delete m;
    m = nullptr;
  }
}

// Each material becomes a temporary model material so KaMaterial::findEqual can compare them. The
// id is read before the temporaries are deleted.
int KagModel::findEqualMaterial(const KaMaterial& material, bool compareTextures) const {
  KtList<KaMaterial*> converted;
  for (const KagMaterial* m : materials_) {
    if (!m) continue;
    auto* record = new KaMaterial;
    m->toModelMaterial(*record);
    converted.append(record);
  }
  const KaMaterial* found = KaMaterial::findEqual(converted, material, compareTextures);
  int id = found ? found->id : 0;
  KaDeleteRecords(converted);
  return id;
}

void KagModel::collectMaterials(KtList<KagMaterial*>& list) const {
  for (KagMaterial* m : materials_)
    if (m) list.append(m);
}

void KagModel::collectMaterialsNamed(const KtStr& name, KtList<KagMaterial*>& list) const {
  for (KagMaterial* m : materials_)
    if (m && m->name() == name) list.append(m);
}

// The stamp check runs on both the default and the numbered materials. Empty slots pass.
bool KagModel::materialsValid() const {
  for (const KagMaterial* m : defaultMaterials_)
    if (m && !m->isValid()) return false;
  for (const KagMaterial* m : materials_)
    if (m && !m->isValid()) return false;
  return true;
}

// Only materials without a display list are asked about an alpha value, along with each body's
// override material.
bool KagModel::hasExplicitAlpha() const {
  for (const KagBody* b : bodies_)
    if (b && b->overrideMaterial && b->overrideMaterial->alpha().isSet()) return true;
  for (const KagMaterial* m : materials_)
    if (m && m->displayList() == 0 && m->alpha().isSet()) return true;
  return false;
}

bool KagModel::texturesChanged() const {
  for (const KagMaterial* m : materials_) {
    if (!m) continue;
    for (int i = 0; i < m->textureCount(); ++i)
      if (m->texture(i)->fileChanged()) return true;
  }
  return false;
}

// Each call comes before the "|| changed", so every material is cleared even after one has
// reported a change. The numbered materials considered are only those without a display list.
bool KagModel::clearMaterialAlphas() {
  bool changed = false;
  for (KagBody* b : bodies_)
    if (b && b->overrideMaterial) changed = b->overrideMaterial->clearAlpha() || changed;
  for (KagMaterial* m : materials_)
    if (m && m->displayList() == 0) changed = m->clearAlpha() || changed;
  return changed;
}

// The same rule applies: the alpha value is set only on materials not yet compiled, and every one
// of them is visited.
bool KagModel::setMaterialAlphas(float alpha) {
  bool changed = false;
  for (KagMaterial* m : materials_)
    if (m && m->displayList() == 0) changed = m->setAlpha(alpha) || changed;
  return changed;
}

// The default materials are compiled on every call. Numbered materials are compiled only when they
// have no display list yet.
void KagModel::compileMaterials() {
  for (KagMaterial* m : defaultMaterials_)
    if (m) m->compile();
  for (KagMaterial* m : materials_)
    if (m && m->displayList() == 0) m->compile();
}

void KagModel::deleteMaterialLists() {
  for (KagMaterial* m : defaultMaterials_)
    if (m) m->deleteDisplayList();
  for (KagMaterial* m : materials_)
    if (m && m->displayList() > 0) m->deleteDisplayList();
}

// ---- lights ----

int KagModel::numLightsOn() const {
  int n = 0;
  for (KtListReadCursor<KagLight*> c(&lights_); !c.atEnd(); c.next()) n += c.item() && c.item()->on ? 1 : 0;
  return n;
}

// count is the GL light index, so the lights that are on take indexes 0 to 6 in list order. The
// eighth one pushes the warning and stops, so later lights are never enabled.
void KagModel::enableLights() {
  int count = 0;
  for (KtListReadCursor<KagLight*> c(&lights_); !c.atEnd(); c.next()) {
    KagLight* light = c.item();
    if (!light || !light->on) continue;
    if (count == 7) {
      KtPushWarning("Too many lights are on.  Ignoring extra lights.");
      return;
    }
    light->enable(count++);
  }
}

void KagModel::disableLights() {
  for (KtListReadCursor<KagLight*> c(&lights_); !c.atEnd(); c.next()) KagNullElementOp(c.item());
}

void KagModel::releaseLightIds() {
  for (KtListReadCursor<KagLight*> c(&lights_); !c.atEnd(); c.next())
    if (c.item()) c.item()->releaseId();
}

// The lights are disabled, then re-enabled from index 0, then the uncompiled materials are
// compiled. All of this needs a current GL context.
void KagModel::prepareForDrawing() {
  disableLights();
  enableLights();
  compileMaterials();
}

// ---- the whole tree ----

void KagModel::rebuildRenderElements() {
  if (KagBody* root = body(0)) root->rebuildRenderElementsTree();
}

void KagModel::draw(KagBodyDrawContext& context) {
  if (KagBody* root = body(0)) root->drawTree(context, true);
}

void KagModel::drawDefault() {
  KagBodyDrawContext context;
  draw(context);
}

// The GL matrix stack does the multiplication: it loads m, multiplies by the root's base matrix
// and reads the product back into the base. The push and pop leave the caller's matrix as it was.
// The local transform is then made equal to the new base.
void KagModel::transformRoot(const float* m) {
  KagBody* root = body(0);
  if (!root) return;
  KgMatrixMode(0);
  KgPushMatrix();
  KgLoadMatrixf(m);
  KgMultMatrixf(root->baseTransform.m);
  KgGetModelViewMatrix(root->baseTransform.m);
  root->localTransform = root->baseTransform;
  KgPopMatrix();
}

void KagModel::visitVertices(KagVertexVisitor& visitor, bool withBones) {
  if (KagBody* root = body(0)) root->visitVertices(visitor, withBones);
}

void KagModel::clearGeometry() {
  for (KagBody* b : bodies_)
    if (b) b->clearGeometry();
}

// Each body's bounds are recomputed after its geometry and bones are gone, so they describe the
// emptied body.
void KagModel::clearGeometryAndBones() {
  for (KagBody* b : bodies_) {
    if (!b) continue;
    b->clearGeometry();
    b->clearBones();
    b->computeBodyBounds();
  }
}

void KagModel::rebuildBones() {
  for (KagBody* b : bodies_)
    if (b) b->refreshBones();
}

void KagModel::setBoneSides(int sides) {
  for (KagBody* b : bodies_)
    if (b) b->setBoneSides(sides);
}

// Only Flex2 effects are checked, and null effects are skipped. Their body id goes through body(),
// so a negative or too large id counts as missing. The check stops at the first bad reference.
bool KagModel::checkFlexReferences() const {
  for (const KagBody* b : bodies_) {
    if (!b) continue;
    for (const KagVertex* v : b->vertices) {
      for (const Kag_VertexEffect* e : v->effects) {
        if (!e || e->kind != Ka_VertexEffect::kFlex2) continue;
        int id = static_cast<const KagVertexFlex2Effect*>(e)->bodyId;
        if (body(id)) continue;
        std::cerr << "Flex2 effect on \"" << KtEscapeForMessage(b->name()).chars() << "\" references "
                  << "a non-existent body id (" << id << ")." << std::endl;
        return false;
      }
    }
  }
  return true;
}
