/*
 * Stores and looks up the model's contents: bodies, elements, materials, lights, lighting models,
 * bones and slider groups, with counts and clearing. The model arrays own every element, while a
 * body only lists pointers, so adoptElements and addElement put the same pointer into both places.
 * Clearing operations empty the body lists before deleting through the arrays. Allocation uses
 * nothrow new followed by checkAllocated, so a failure pushes an error and the adder returns null.
 * The body table is indexed by id and grows in addBody.
 */
#include "modelfile/KaModel.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/KtMessageStack.h"
#include "model/KaBodyId.h"

namespace {

// Moves the non-null elements of a copied body's list into the model's array
// and leaves the list holding exactly those.
template <class T>
void adoptElements(KaBodyElementList<T>& list, KtDArray<T*>& modelArray) {
  // Null entries are dropped, so the list and the model array get the same pointers in the same
  // order.
  KtDArray<T*> kept;
  for (T* e : list) {
    if (!e) continue;
    kept.append(e);
    modelArray.append(e);
  }
  list.set(kept);
}

// Stores a new copy of the element in the model's array and hands it to `give`
// when the body id names a body; null when the copy could not be allocated.
template <class T, class Give>
T* addElement(KaModel& model, KtDArray<T*>& array, int bodyId, const T& element, Give give) {
  // The copy enters the model array even when bodyId names no body; then only the model holds it.
  T* copy = new (std::nothrow) T(element);
  if (!KaModel::checkAllocated(copy)) return nullptr;
  array.append(copy);
  if (KaBody* b = model.body(bodyId)) {
    give(*b, copy);
    b->shrinkToFit();
  }
  return copy;
}

template <class T>
int vertexCount(const KtDArray<T*>& elements) {
  int n = 0;
  // Every entry is dereferenced, so the arrays must hold no null pointers here.
  for (const T* e : elements) n += e->vertices.count();
  return n;
}

template <class T>
void appendVertices(KtDArray<KaVertex*>& out, int& at, const KtDArray<T*>& elements) {
  for (T* e : elements)
    for (KaVertex& v : e->vertices) out[at++] = &v;
}

}  // namespace

const char* const KaModel::kFileKind = "Kem Graphic Model File";

KaModel::~KaModel() {
  clear();
  // Cleared after the contents, so a destroyed model no longer carries kTag.
  tag = 0;
}

void KaModel::clear() {
  // Bodies only list their elements, so the arrays below are what delete each element.
  bodies.deleteAll();
  bones.deleteAll();
  KaDeleteRecords(lightingModels);
  KaDeleteRecords(lights);
  KaDeleteRecords(materials);
  tMeshes.deleteAll();
  texturedTMeshes.deleteAll();
  polygons.deleteAll();
  texturedPolygons.deleteAll();
  flexiblePolygons.deleteAll();
  KaDeleteRecords(muscles);
  KaDeleteRecords(sliderGroups);
}

void KaModel::reset() {
  clear();
  addRootBody();
}

// ---- adding ----

KaBody* KaModel::addBody(const KaBody& given) {
  int id = given.id();
  // Both checks come before any allocation, so a refused body leaves the model unchanged.
  if (!KaIsValidBodyId(id)) {
    KtPushError("Invalid body id %d.", id);
    return nullptr;
  }
  if (body(id)) {
    KtPushError("Duplicate body id %d.", id);
    return nullptr;
  }
  KaBody* copy = new (std::nothrow) KaBody(given);
  if (!checkAllocated(copy)) return nullptr;
  adoptElements(copy->polygons, polygons);
  adoptElements(copy->flexiblePolygons, flexiblePolygons);
  adoptElements(copy->texturedPolygons, texturedPolygons);
  adoptElements(copy->tMeshes, tMeshes);
  adoptElements(copy->texturedTMeshes, texturedTMeshes);
  adoptElements(copy->bones, bones);
  // The root gets no parent. The parent is looked up now, so a parent added later is not linked to
  // this body.
  if (id != 0) {
    KaBody* parent = body(copy->parentId());
    copy->setParent(parent);
    if (parent) parent->addChild(copy);
  }
  // Growing to id + 1 stays bounded because KaIsValidBodyId has already refused ids above the
  // maximum.
  if (id >= bodies.count()) bodies.resize(id + 1);
  bodies[id] = copy;
  return copy;
}

KaBody* KaModel::createBody(int id, int parentId, const char* name, const KtCoordSystem& matrix) {
  // Built locally only to be copied by addBody, which does all the checks.
  KaBody b;
  b.setId(id);
  b.setParentId(parentId);
  b.setName(name);
  b.setMatrix(matrix);
  return addBody(b);
}

KaBody* KaModel::addRootBody() { return createBody(0, -1, "ReferenceSystemZero", KtCoordSystem::identity); }

KaMaterial* KaModel::addMaterial(const KaMaterial& material) {
  KaMaterial* copy = new (std::nothrow) KaMaterial(material);
  if (!checkAllocated(copy)) return nullptr;
  materials.append(copy);
  return copy;
}

void KaModel::addLight(const KaLight& light) {
  KaLight* copy = new (std::nothrow) KaLight(light);
  if (checkAllocated(copy)) lights.append(copy);
}

void KaModel::addLightingModel(const KaLightingModel& lightingModel) {
  KaLightingModel* copy = new (std::nothrow) KaLightingModel(lightingModel);
  if (checkAllocated(copy)) lightingModels.append(copy);
}

KaPolygon* KaModel::addPolygon(int bodyId, const KaPolygon& polygon) {
  return addElement(*this, polygons, bodyId, polygon, [](KaBody& b, KaPolygon* p) { b.addPolygon(p); });
}

KaTexturedPolygon* KaModel::addTexturedPolygon(int bodyId, const KaTexturedPolygon& polygon) {
  return addElement(*this, texturedPolygons, bodyId, polygon,
                    [](KaBody& b, KaTexturedPolygon* p) { b.addTexturedPolygon(p); });
}

KaTMesh* KaModel::addTMesh(int bodyId, const KaTMesh& mesh) {
  return addElement(*this, tMeshes, bodyId, mesh, [](KaBody& b, KaTMesh* m) { b.addTMesh(m); });
}

KaTexturedTMesh* KaModel::addTexturedTMesh(int bodyId, const KaTexturedTMesh& mesh) {
  return addElement(*this, texturedTMeshes, bodyId, mesh, [](KaBody& b, KaTexturedTMesh* m) { b.addTexturedTMesh(m); });
}

void KaModel::addBone(const KaBone& bone) {
  KaBone* copy = new (std::nothrow) KaBone(bone);
  if (!checkAllocated(copy)) return;
  bones.append(copy);
  // The bone always stays in bones; a body gets it only when the bone's body id names one.
  if (KaBody* b = body(copy->bodyId)) b->addBone(copy);
}

// ---- lookups ----

KaBody* KaModel::bodyByName(const char* name) const {
  for (KaBody* b : bodies)
    if (b && b->name() == name) return b;
  return nullptr;
}

int KaModel::equalMaterialId(const KaMaterial& material, bool compareTextures) const {
  const KaMaterial* m = KaMaterial::findEqual(materials, material, compareTextures);
  // 0 doubles as the answer for no equal material.
  return m ? m->id : 0;
}

int KaModel::maxMaterialId() const {
  // Starting at 0 gives 0 for an empty list and keeps ids below 0 from winning.
  int highest = 0;
  for (KtListReadCursor<KaMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item() && c.item()->id > highest) highest = c.item()->id;
  return highest;
}

KaMaterial* KaModel::materialByName(const char* name) const {
  for (KtListReadCursor<KaMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item() && c.item()->name == name) return c.item();
  return nullptr;
}

KaMaterial* KaModel::materialById(int id) const {
  for (KtListReadCursor<KaMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item() && c.item()->id == id) return c.item();
  return nullptr;
}

int KaModel::freeMaterialId() const {
  // The ids in use, sorted: the first gap from 1 up is the answer, found
  // without walking every number up to the largest id.
  std::vector<int> ids;
  for (KtListReadCursor<KaMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item() && c.item()->id >= 1) ids.push_back(c.item()->id);
  std::sort(ids.begin(), ids.end());
  // Ids below 1 are ignored. Examples: {1, 2, 4} gives 3; {2, 3} gives 1; {1, 1, 2} gives 3, since
  // a repeated id neither leaves a gap nor moves next.
  int next = 1;
  for (int id : ids) {
    if (id > next) return next;
    if (id == next) ++next;
  }
  return next;
}

void KaModel::textureFileNames(KtList<KtStr>& names) const {
  for (KtListReadCursor<KaMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item())
      for (const KaTexture& t : c.item()->textures) names.append(t.fileName);
}

KaMDSliderGroup* KaModel::sliderGroup(const KtStr& name) const {
  for (KtListReadCursor<KaMDSliderGroup*> c(&sliderGroups); !c.atEnd(); c.next())
    if (c.item() && c.item()->name == name) return c.item();
  return nullptr;
}

// ---- counts ----

int KaModel::numBodies() const {
  int n = 0;
  // Starts at 1, so the root at id 0 is not counted.
  for (int i = 1; i < bodies.count(); ++i)
    if (bodies[i]) ++n;
  return n;
}

int KaModel::numElementVertices() const {
  return vertexCount(polygons) + vertexCount(texturedPolygons) + vertexCount(tMeshes) + vertexCount(texturedTMeshes);
}

void KaModel::collectVertices(KtDArray<KaVertex*>& vertices) const {
  // Emptied, then sized to the exact count; the appends follow the order numElementVertices counts
  // in, so at ends at that count.
  vertices.resize(0);
  vertices.resize(numElementVertices());
  int at = 0;
  appendVertices(vertices, at, polygons);
  appendVertices(vertices, at, texturedPolygons);
  appendVertices(vertices, at, tMeshes);
  appendVertices(vertices, at, texturedTMeshes);
}

// ---- other operations ----

void KaModel::setSliderGroups(const KtList<KaMDSliderGroup*>& groups) {
  // Guards against self-assignment, since deleting the groups first would destroy the source.
  if (&groups == &sliderGroups) return;
  KaDeleteRecords(sliderGroups);
  KaAppendRecordCopies(sliderGroups, groups);
}

void KaModel::appendSliderGroups(const KtList<KaMDSliderGroup*>& groups) { KaAppendRecordCopies(sliderGroups, groups); }

void KaModel::removeSliderGroup(const KtStr& name) {
  for (KtDLListCursor c(&sliderGroups); !c.atEnd(); c.next()) {
    // The cursor's data is the slot holding the group pointer; the group is deleted, then remove
    // hands back that slot, which is deleted as well.
    KaMDSliderGroup* g = *static_cast<KaMDSliderGroup**>(c.data());
    if (g && g->name == name) {
      delete g;
      delete static_cast<KaMDSliderGroup**>(c.remove());
      return;
    }
  }
}

void KaModel::clearLights() { KaDeleteRecords(lights); }

void KaModel::clearBones() {
  // Body lists are emptied first, so no body keeps a pointer to a deleted bone.
  for (KaBody* b : bodies)
    if (b) b->clearBones();
  bones.deleteAll();
}

void KaModel::clearGeometry() {
  // As in clearBones, the body lists are emptied before the array entries are deleted.
  for (KaBody* b : bodies) {
    if (!b) continue;
    b->clearPolygons();
    b->clearTexturedPolygons();
    b->clearTMeshes();
    b->clearTexturedTMeshes();
  }
  polygons.deleteAll();
  texturedPolygons.deleteAll();
  tMeshes.deleteAll();
  texturedTMeshes.deleteAll();
}

// Called after every nothrow new: a null pointer pushes the message, and the caller returns
// without storing anything.
bool KaModel::checkAllocated(const void* p) {
  if (p) return true;
  KtPushError("Memory allocation error.");
  return false;
}

bool KaModel::hasError() { return KtGlobalMessages().hasError(); }

void KaAddBoneMaterial(KaModel& model, int id) {
  KaMaterial m;
  // The material is built locally, and addMaterial stores a copy.
  KaSetBoneMaterial(m, id);
  model.addMaterial(m);
}

void KaAddDefaultMaterial(KaModel& model, int id) {
  KaMaterial m;
  KaSetDefaultMaterial(m, id);
  model.addMaterial(m);
}
