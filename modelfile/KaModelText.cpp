// The version-2 records as data: copies, lookups, renames and removals.

#include "modelfile/KaModelText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/KtStrUtil.h"
#include "math/KtEuler.h"

namespace {

// A null name equals only a null pointer.
bool sameName(const KtStr& a, const char* b) {
  // Two null names are equal, a null and a non-null never are, and otherwise the characters are
  // compared.
  if (a.isNull() || !b) return a.isNull() && !b;
  return std::strcmp(a.chars(), b) == 0;
}

template <class T>
void appendCopy(KtList<T*>& list, const T& record) {
  // The list owns the heap copy until KaDeleteRecords frees it.
  list.append(new T(record));
}

// The plain element of a textured one: its vertex indices.
KtDArray<int> vertexIndices(const KtDArray<KaMDTVertexIndex>& textured) {
  // The indices keep their order; the texture part of each entry is dropped.
  KtDArray<int> plain;
  for (const KaMDTVertexIndex& p : textured) plain.append(p.vertexIndex);
  return plain;
}

const KtStr kVerticesSuffix = "_vertices";

KtStr renamed(const std::map<KtStr, KtStr>& names, const KtStr& name) {
  // A null name, or one absent from the map, comes back unchanged.
  if (name.isNull()) return name;
  auto found = names.find(name);
  return found == names.end() ? name : found->second;
}

// A vertex group named "<body>_vertices" follows its body's new name; other
// names stay, so that a geometry and its group keep naming each other.
KtStr renamedGroup(const std::map<KtStr, KtStr>& names, const KtStr& group) {
  // With "arm" renamed to "leftArm", "arm_vertices" becomes "leftArm_vertices". "armature" lacks
  // the suffix and stays, and so does "legs_vertices" when "legs" is not renamed.
  if (group.isNull() || !group.endsWith(kVerticesSuffix)) return group;
  KtStr body = group.left(group.length() - kVerticesSuffix.length());
  KtStr to = renamed(names, body);
  return to == body ? group : to + kVerticesSuffix;
}

}  // namespace

const char* const KaModelText::kFileKind = "Kem Graphic Model File";

// ---- body ----

void KaMDCoordSystem::setRotation(const KtArray<float>& angles) {
  // Fewer than three angles leave the rotation unchanged.
  if (angles.count() < 3) return;
  rotation = KtPoint(angles[0], angles[1], angles[2]);
}

void KaMDBody::coordSystem(KtCoordSystem& out) const {
  const KaMDCoordSystem& cs = coordinateSystem;
  int order[3] = {0, 0, 0};
  // A rotation order with fewer than three entries falls back to {0, 0, 0}.
  if (cs.rotationOrder.count() >= 3)
    for (int i = 0; i < 3; ++i) order[i] = cs.rotationOrder[i];
  float angles[3] = {cs.rotation.x, cs.rotation.y, cs.rotation.z};
  KtRotMatrix rotation(1.0f);
  KtRotMatrixFromEuler(rotation, angles, order);
  // out starts from the identity before rotation and origin are set, so its previous contents do
  // not matter.
  out = KtCoordSystem::identity;
  out.setRotation(rotation);
  out.setOrigin(cs.translation);
}

// ---- slider group ----

void KaMDSliderGroup::setSliders(const KtDArray<KtStr>& names) {
  // A copy of the names is sorted with an index array kept in step, so sortedIndex lists the
  // positions in sliders in name order. For example, names {"b", "c", "a"} give {2, 0, 1}.
  KtDArray<KtStr> sorted(names);
  sortedIndex.resize(0);
  for (int i = 0; i < names.count(); ++i) sortedIndex.append(i);
  KtQuickSortStrings(sorted, sortedIndex, 0, 0, names.count() - 1);
  sliders = names;
}

// Binary search through sortedIndex, giving a position in sliders or -1. Only the shorter of the
// two arrays is searched, and a stored index outside sliders gives -1.
int KaMDSliderGroup::sliderIndex(const KtStr& sliderName) const {
  int low = 0;
  int high = (sliders.count() < sortedIndex.count() ? sliders.count() : sortedIndex.count()) - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int i = sortedIndex[middle];
    if (i < 0 || i >= sliders.count()) return -1;
    if (sliderName == sliders[i]) return i;
    // The search order is KtStrCompare's, which must agree with the order the names were sorted
    // in.
    if (KtStrCompare(sliderName, sliders[i]) < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return -1;
}

// ---- effects and vertex groups ----

bool KaMDFlexVEffects::hasUniqueVertices() const {
  // A sorted copy is checked so the weights keep their order. For example, indices 4, 1, 4 sort to
  // 1, 4, 4; the adjacent pair is found, giving false.
  std::vector<int> indices;
  for (const Weight& w : weights) indices.push_back(w.vertexIndex);
  std::sort(indices.begin(), indices.end());
  return std::adjacent_find(indices.begin(), indices.end()) == indices.end();
}

// The copy constructor goes through operator=, whose clear() runs first on the still-empty lists.
KaMDVEffects::KaMDVEffects(const KaMDVEffects& other) { *this = other; }

KaMDVEffects& KaMDVEffects::operator=(const KaMDVEffects& other) {
  if (this == &other) return *this;
  clear();
  // Each record is copied, so the two objects never share a record.
  KaAppendRecordCopies(flexEffects, other.flexEffects);
  KaAppendRecordCopies(blendEffects, other.blendEffects);
  return *this;
}

KaMDVEffects::~KaMDVEffects() { clear(); }

void KaMDVEffects::addFlex(const KaMDFlexVEffects& flex) { appendCopy(flexEffects, flex); }
void KaMDVEffects::addBlend(const KaMDBlendVEffects& blend) { appendCopy(blendEffects, blend); }

void KaMDVEffects::clear() {
  KaDeleteRecords(flexEffects);
  KaDeleteRecords(blendEffects);
}

KaMDVertexGroup::KaMDVertexGroup(const KaMDVertexGroup& other) { *this = other; }

KaMDVertexGroup& KaMDVertexGroup::operator=(const KaMDVertexGroup& other) {
  if (this == &other) return *this;
  clear();
  name = other.name;
  coordinates = other.coordinates;
  KaAppendRecordCopies(effects, other.effects);
  return *this;
}

// Only the effect records are heap-owned, so only they need freeing here.
KaMDVertexGroup::~KaMDVertexGroup() { clearEffects(); }

void KaMDVertexGroup::addEffects(const KaMDVEffects& e) { appendCopy(effects, e); }

void KaMDVertexGroup::clear() {
  name = KtStr();
  coordinates.clear();
  clearEffects();
}

void KaMDVertexGroup::clearEffects() { KaDeleteRecords(effects); }

// ---- geometry ----

KaMDMaterialGroup& KaMDMaterialGroup::operator=(const KaMDMaterialGroup& other) {
  if (this == &other) return *this;
  clear();
  material = other.material;
  // These lists hold values, so appending copies every element.
  bones.appendAll(other.bones);
  polygons.appendAll(other.polygons);
  triangleStrips.appendAll(other.triangleStrips);
  texturedPolygons.appendAll(other.texturedPolygons);
  texturedTriangleStrips.appendAll(other.texturedTriangleStrips);
  return *this;
}

void KaMDMaterialGroup::clear() {
  material = KtStr();
  bones.clear();
  polygons.clear();
  triangleStrips.clear();
  texturedPolygons.clear();
  texturedTriangleStrips.clear();
}

// Bones count as elements here, unlike in hasFaces.
int KaMDMaterialGroup::elementCount() const {
  return int(bones.count() + polygons.count() + triangleStrips.count() + texturedPolygons.count() +
             texturedTriangleStrips.count());
}

bool KaMDMaterialGroup::hasFaces() const {
  return polygons.count() > 0 || triangleStrips.count() > 0 || texturedPolygons.count() > 0 ||
         texturedTriangleStrips.count() > 0;
}

// Each textured face becomes a plain face in the same group, appended after the existing ones and
// keeping only its vertex indices.
void KaMDMaterialGroup::dropTextures() {
  for (KtListReadCursor<KtDArray<KaMDTVertexIndex>> c(&texturedPolygons); !c.atEnd(); c.next())
    polygons.append(vertexIndices(c.item()));
  for (KtListReadCursor<KtDArray<KaMDTVertexIndex>> c(&texturedTriangleStrips); !c.atEnd(); c.next())
    triangleStrips.append(vertexIndices(c.item()));
  texturedPolygons.clear();
  texturedTriangleStrips.clear();
}

KaMDGeometry::KaMDGeometry(const KaMDGeometry& other) { *this = other; }

KaMDGeometry& KaMDGeometry::operator=(const KaMDGeometry& other) {
  if (this == &other) return *this;
  clear();
  body = other.body;
  vertices = other.vertices;
  textureCoords = other.textureCoords;
  KaAppendRecordCopies(materialGroups, other.materialGroups);
  return *this;
}

KaMDGeometry::~KaMDGeometry() { KaDeleteRecords(materialGroups); }

bool KaMDGeometry::hasFaces() const {
  for (KtListReadCursor<KaMDMaterialGroup*> c(&materialGroups); !c.atEnd(); c.next())
    if (c.item() && c.item()->hasFaces()) return true;
  return false;
}

void KaMDGeometry::addMaterialGroup(const KaMDMaterialGroup& group) { appendCopy(materialGroups, group); }

void KaMDGeometry::clear() {
  KaDeleteRecords(materialGroups);
  body = KtStr();
  vertices = KtStr();
  textureCoords.clear();
}

void KaMDGeometry::dropTextures() {
  for (KtListReadCursor<KaMDMaterialGroup*> c(&materialGroups); !c.atEnd(); c.next())
    if (c.item()) c.item()->dropTextures();
  // The texture coordinates go too, since no textured element remains to use them.
  textureCoords.clear();
}

void KaMDGeometry::renameMaterial(const char* oldName, const char* newName) {
  for (KtListReadCursor<KaMDMaterialGroup*> c(&materialGroups); !c.atEnd(); c.next())
    if (c.item() && sameName(c.item()->material, oldName)) c.item()->material = newName;
}

// ---- the model text ----

KaModelText::KaModelText(const KaModelText& other) { copyFrom(other); }

// copyFrom appends rather than replaces, so clear must run before it; the copy constructor starts
// empty and skips that step.
KaModelText& KaModelText::operator=(const KaModelText& other) {
  if (this != &other) {
    clear();
    copyFrom(other);
  }
  return *this;
}

KaModelText::~KaModelText() { clear(); }

// Units, scales and flags are copied by value; every record list is copied record by record.
void KaModelText::copyFrom(const KaModelText& other) {
  bodiesExternal = other.bodiesExternal;
  materialsExternal = other.materialsExternal;
  lengthUnit = other.lengthUnit;
  lengthScale = other.lengthScale;
  angleUnit = other.angleUnit;
  angleScale = other.angleScale;
  combineVertexNormals = other.combineVertexNormals;
  KaAppendRecordCopies(bodies, other.bodies);
  KaAppendRecordCopies(sliderGroups, other.sliderGroups);
  KaAppendRecordCopies(materials, other.materials);
  KaAppendRecordCopies(vertexGroups, other.vertexGroups);
  KaAppendRecordCopies(geometry, other.geometry);
  KaAppendRecordCopies(includes, other.includes);
}

// The unit names are reset and every record list is freed; the scales and both external flags keep
// their values.
void KaModelText::clear() {
  lengthUnit = KtStr();
  angleUnit = KtStr();
  KaDeleteRecords(bodies);
  KaDeleteRecords(sliderGroups);
  KaDeleteRecords(materials);
  KaDeleteRecords(vertexGroups);
  KaDeleteRecords(geometry);
  KaDeleteRecords(includes);
}

void KaModelText::addBody(const KaMDBody& body) { appendCopy(bodies, body); }
void KaModelText::addSliderGroup(const KaMDSliderGroup& group) { appendCopy(sliderGroups, group); }
void KaModelText::addMaterial(const KaMDMaterial& material) { appendCopy(materials, material); }
void KaModelText::addVertexGroup(const KaMDVertexGroup& group) { appendCopy(vertexGroups, group); }
void KaModelText::addGeometry(const KaMDGeometry& g) { appendCopy(geometry, g); }
void KaModelText::addInclude(const KaMDInclude& include) { appendCopy(includes, include); }

void KaModelText::setSliderGroups(const KtArray<KaMDSliderGroup>& groups) {
  // The old groups are freed first, so the new list replaces them entirely.
  KaDeleteRecords(sliderGroups);
  for (const KaMDSliderGroup& g : groups) addSliderGroup(g);
}

void KaModelText::clearIncludes() { KaDeleteRecords(includes); }

KaMDBody* KaModelText::bodyById(int id) const {
  for (KtListReadCursor<KaMDBody*> c(&bodies); !c.atEnd(); c.next()) {
    // A body whose id has no value never matches.
    const int* bodyId = c.item() ? c.item()->id.constValue() : nullptr;
    if (bodyId && *bodyId == id) return c.item();
  }
  return nullptr;
}

KaMDBody* KaModelText::bodyByName(const KtStr& name) const {
  for (KtListReadCursor<KaMDBody*> c(&bodies); !c.atEnd(); c.next())
    if (c.item() && c.item()->name == name) return c.item();
  return nullptr;
}

int KaModelText::maxBodyId() const {
  // Starting at 0 means the result is 0 when no body has an id or every id is at most 0.
  int highest = 0;
  for (KtListReadCursor<KaMDBody*> c(&bodies); !c.atEnd(); c.next()) {
    const int* id = c.item() ? c.item()->id.constValue() : nullptr;
    if (id && *id > highest) highest = *id;
  }
  return highest;
}

// Matches are appended in list order; out is not cleared first.
void KaModelText::childBodies(KtList<KaMDBody*>& out, const KtStr& parentName) const {
  for (KtListReadCursor<KaMDBody*> c(&bodies); !c.atEnd(); c.next())
    if (c.item() && c.item()->parentName == parentName) out.append(c.item());
}

KaMDMaterial* KaModelText::materialByName(const KtStr& name) const {
  for (KtListReadCursor<KaMDMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item() && c.item()->name == name) return c.item();
  return nullptr;
}

void KaModelText::geometryOfBody(KtList<KaMDGeometry*>& out, const KtStr& bodyName) const {
  // A geometry with a null body name never matches, even when bodyName is null.
  for (KtListReadCursor<KaMDGeometry*> c(&geometry); !c.atEnd(); c.next())
    if (c.item() && !c.item()->body.isNull() && c.item()->body == bodyName) out.append(c.item());
}

void KaModelText::textureNames(KtDArray<KtStr>& out) const {
  for (KtListReadCursor<KaMDMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item())
      for (const KaMDTexture& t : c.item()->textures) out.append(t.name);
}

void KaModelText::usedMaterialNames(KtList<KtStr>& out) const {
  // Each material name is added once, in the order it is first used across all geometry groups.
  KtList<KtStr> seen;
  for (KtListReadCursor<KaMDGeometry*> g(&geometry); !g.atEnd(); g.next()) {
    if (!g.item()) continue;
    for (KtListReadCursor<KaMDMaterialGroup*> c(&g.item()->materialGroups); !c.atEnd(); c.next()) {
      if (!c.item() || seen.contains(c.item()->material)) continue;
      seen.append(c.item()->material);
      out.append(c.item()->material);
    }
  }
}

void KaModelText::removeUnusedMaterials() {
  KtList<KtStr> used;
  usedMaterialNames(used);
  // A material stays only when some geometry's material group names it; nothing else is consulted.
  KaDeleteRecordsWhere(materials, [&](const KaMDMaterial& m) { return !used.contains(m.name); });
}

void KaModelText::renameMaterial(const char* oldName, const char* newName) {
  for (KtListReadCursor<KaMDMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item() && sameName(c.item()->name, oldName)) c.item()->name = newName;
  for (KtListReadCursor<KaMDGeometry*> c(&geometry); !c.atEnd(); c.next())
    if (c.item()) c.item()->renameMaterial(oldName, newName);
}

void KaModelText::removeGeometry(const KtStr& bodyName) {
  // Every geometry of that body is removed, not only the first.
  KaDeleteRecordsWhere(geometry, [&](const KaMDGeometry& g) { return g.body == bodyName; });
}

void KaModelText::clearGeometry() {
  KaDeleteRecords(geometry);
  // Vertex groups are freed along with the geometry.
  KaDeleteRecords(vertexGroups);
}

// Body names, parent names, the body and vertex group of each geometry, vertex group names and
// flex effect targets are all rewritten, so the records keep naming one another.
void KaModelText::renameBodies(const std::map<KtStr, KtStr>& names) {
  for (KtListReadCursor<KaMDBody*> c(&bodies); !c.atEnd(); c.next()) {
    if (!c.item()) continue;
    c.item()->name = renamed(names, c.item()->name);
    c.item()->parentName = renamed(names, c.item()->parentName);
  }
  for (KtListReadCursor<KaMDGeometry*> c(&geometry); !c.atEnd(); c.next()) {
    KaMDGeometry* g = c.item();
    if (!g) continue;
    g->body = renamed(names, g->body);
    g->vertices = renamedGroup(names, g->vertices);
  }
  for (KtListReadCursor<KaMDVertexGroup*> c(&vertexGroups); !c.atEnd(); c.next()) {
    KaMDVertexGroup* v = c.item();
    if (!v) continue;
    v->name = renamedGroup(names, v->name);
    for (KtListReadCursor<KaMDVEffects*> e(&v->effects); !e.atEnd(); e.next()) {
      if (!e.item()) continue;
      for (KtListReadCursor<KaMDFlexVEffects*> f(&e.item()->flexEffects); !f.atEnd(); f.next())
        if (f.item()) f.item()->body = renamed(names, f.item()->body);
    }
  }
}

bool KaModelText::hasNoElements() const {
  // Includes are not counted here; isEmpty adds them.
  return bodies.count() == 0 && sliderGroups.count() == 0 && materials.count() == 0 && vertexGroups.count() == 0 &&
         geometry.count() == 0;
}

bool KaModelText::isEmpty() const { return hasNoElements() && includes.count() == 0; }

// ---- vertex groups by name ----

KaMDVertexGroup* KaModelText::vertexGroupByName(const KtStr& name) const {
  for (KtListReadCursor<KaMDVertexGroup*> c(&vertexGroups); !c.atEnd(); c.next())
    if (c.item() && (name.isNull() ? c.item()->name.isNull() : !c.item()->name.isNull() && c.item()->name == name))
      return c.item();
  return nullptr;
}

void KaModelText::removeVertexGroup(const KtStr& name) {
  // Every group with that name is removed, not only the first.
  KaDeleteRecordsWhere(vertexGroups, [&](const KaMDVertexGroup& g) { return g.name == name; });
}
