// Building a graphic model from model data: the root and default materials,
// numbered materials, bodies and their hierarchy, slider groups, geometry,
// the finishing pass with combined vertex normals, and the version-1 geometry.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "math/KtRotMatrix.h"
#include "model/KaBodyId.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaPolygon.h"
#include "model/KaTMesh.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"

namespace {

// Material numbers a file may give; larger ones would size the table.
const int kMaxMaterialNumber = 1000000;

// The bodies by name, each name giving its smallest id: what a walk of the
// body table in id order would find first.
class BodyNameIndex {
public:
  void add(const KtStr& name, int id) {
    int& smallest = name.isNull() ? nullName_ : named_.emplace(name.chars(), id).first->second;
    if (smallest < 0 || id < smallest) smallest = id;
  }
  // The smallest id of a body with that name; -1 when none.
  int find(const KtStr& name) const {
    if (name.isNull()) return nullName_;
    auto found = named_.find(name.chars());
    return found == named_.end() ? -1 : found->second;
  }

private:
  std::unordered_map<std::string, int> named_;
  int nullName_ = -1;
};

// The hash cell of one coordinate: floor(c / 0.01) held within ±2^60, so that
// the sum of three never overflows; not a number gives 0.
int64_t cell(float c) {
  const double limit = 1152921504606846976.0;  // 2^60
  double f = std::floor(double(c) / 0.01);
  if (std::isnan(f)) return 0;
  if (f > limit) return int64_t(1) << 60;
  if (f < -limit) return -(int64_t(1) << 60);
  return int64_t(f);
}

}  // namespace

// Index 0 gives a pure red diffuse colour, 1 green, 2 blue, and any other index black; for example
// index 1 yields (0, 1, 0). The caller owns the returned material.
KagMaterial* KagModel::makeDefaultMaterial(int index) {
  auto* m = new KagMaterial;
  KaMatDiffuseAttr* d = m->addDiffuseAttr();
  d->r = index == 0 ? 1.0f : 0.0f;
  d->g = index == 1 ? 1.0f : 0.0f;
  d->b = index == 2 ? 1.0f : 0.0f;
  return m;
}

// The root always has id 0, no parent (-1) and identity transforms. Resizing to one slot leaves
// the table holding the root alone at index 0.
void KagModel::createRootBody() {
  auto* root = new KagBody;
  root->setId(0);
  root->setName("ReferenceSystemZero");
  root->setParentId(-1);
  root->model = this;
  root->axisGlyphs = &defaultMaterials_;
  root->localTransform = KtCoordSystem();
  root->baseTransform = KtCoordSystem();
  root->updateRestWorldTransforms();
  bodies_.resize(1);
  bodies_[0] = root;
}

// The root must be created before the table is grown to 101 slots, because createRootBody shrinks
// the table to one. The three default materials are then rebuilt from scratch.
void KagModel::reset() {
  createRootBody();
  bodies_.resize(101);
  defaultMaterials_.deleteAll();
  for (int i = 0; i < 3; ++i) defaultMaterials_.append(makeDefaultMaterial(i));
}

// A group's id is its 1-based position in the record list. A null record keeps a null slot, so the
// groups after it keep their positions: records [A, null, B] give ids 1 and 3.
void KagModel::buildSliderGroups(const KtList<KaMDSliderGroup*>& records) {
  sliderGroups_.deleteAll();
  sliderGroups_.resize(int(records.count()));
  int i = 0;
  for (KtListReadCursor<KaMDSliderGroup*> c(&records); !c.atEnd(); c.next(), ++i) {
    sliderGroups_[i] = nullptr;
    if (!c.item()) continue;
    auto* g = new KagSliderGroup;
    g->buildFromRecord(*c.item());
    g->id = i + 1;
    sliderGroups_[i] = g;
  }
}

// Each step below that fails, or pushes an error after the mark, clears the model and returns.
// notBuilt_ stays set in that case.
void KagModel::buildFromModelData(const KaModelText& text) {
  clear();
  reset();
  combineVertexNormals_ = text.combineVertexNormals;
  KtMessageMark mark;

  // Numbered materials.
  materials_.resize(int(text.materials.count()));
  // A material's number is its 1-based position in the list, null entries included. A null record
  // therefore leaves an empty slot, and the materials after it keep their numbers.
  int number = 1;
  for (KtListReadCursor<KaMDMaterial*> c(&text.materials); !c.atEnd(); c.next(), ++number) {
    if (!c.item()) continue;
    if (number > materials_.count()) materials_.resize(number);
    materials_[number - 1] = new KagMaterial(*c.item(), unsigned(number));
    // Any error pushed while constructing a material aborts the whole build, not only that
    // material.
    if (mark.newError()) {
      clear();
      return;
    }
  }

  // Bodies: ids unique, from 1 up to the limit; parents "GLOBAL" or earlier bodies.
  // Only valid ids size the table; the loop below refuses the others.
  int largestExplicit = 0;
  // This first pass only sizes the table, once, to the largest valid explicit id.
  for (KtListReadCursor<KaMDBody*> c(&text.bodies); !c.atEnd(); c.next()) {
    const int* id = c.item() ? c.item()->id.constValue() : nullptr;
    if (id && KaIsValidBodyId(*id) && *id > largestExplicit) largestExplicit = *id;
  }
  bodies_.resize(largestExplicit + 1);
  BodyNameIndex names;
  // A body without an id takes the previous body's id plus one. For example, unset, 5, unset gives
  // 1, 5, 6. long long keeps id + 1 from overflowing when the previous id is the largest int.
  long long next = 1;
  int largest = 0;
  for (KtListReadCursor<KaMDBody*> c(&text.bodies); !c.atEnd(); c.next()) {
    const KaMDBody* record = c.item();
    if (!record) continue;
    long long id = record->id.isSet() ? *record->id.constValue() : next;
    next = id + 1;
    if (!KaIsValidBodyId(id)) {
      KtPushError("Invalid body id %lld.", id);
      clear();
      return;
    }
    // Id 0 is reserved for the root. A slot that is already filled means a duplicate id.
    if (id == 0 || body(int(id))) {
      KtPushError("Multiple bodies have id %lld.", id);
      clear();
      return;
    }
    // GLOBAL maps to the root (0). names only holds bodies added earlier, so a parent must come
    // before its children in the list. When several bodies share a name, the one with the smallest
    // id wins.
    int parentId = 0;
    if (!(record->parentName == "GLOBAL")) {
      parentId = names.find(record->parentName);
      if (parentId < 0) {
        KtPushError("Body \"%s\" specifies a parent body, \"%s\", that does not exist.",
                    KtEscapeForMessage(record->name).chars(), KtEscapeForMessage(record->parentName).chars());
        clear();
        return;
      }
    }
    auto* b = new KagBody;
    b->setId(int(id));
    b->setParentId(parentId);
    KtStr name = record->name;
    // The index stores trimmed names but parentName is looked up untrimmed, so a parent reference
    // only matches if it has no surrounding blanks.
    if (!name.isNull()) name.trimLeft().trimRight();
    b->setName(name);
    b->model = this;
    b->axisGlyphs = &defaultMaterials_;
    record->coordSystem(b->localTransform);
    b->baseTransform = b->localTransform;
    b->updateRestWorldTransforms();
    // Implicit ids can pass the presized length. Growing by ten extra slots avoids resizing on
    // every following implicit id.
    if (id >= bodies_.count()) bodies_.resize(int(id) + 11);
    bodies_[int(id)] = b;
    names.add(b->name(), int(id));
    ++bodyCount_;
    if (id > largest) largest = int(id);
  }
  // This shrinks the table to the largest id actually used, dropping the spare slots added above.
  bodies_.resize(largest + 1);

  // Hierarchy: children in increasing id order; the rest transforms once
  // the whole tree is linked.
  for (int i = 1; i < bodies_.count(); ++i)
    if (KagBody* b = bodies_[i]) bodies_[b->storedParentId()]->addChild(b);
  bodies_[0]->updateRestWorldTransforms();

  // Slider groups must exist before the geometry, which receives sliderGroups_ for its blend
  // effects.
  buildSliderGroups(text.sliderGroups);

  for (KtListReadCursor<KaMDGeometry*> c(&text.geometry); !c.atEnd(); c.next()) {
    const KaMDGeometry* g = c.item();
    if (!g) continue;
    // The root answers to its own name before any body of the file.
    int bodyId = g->body.isNull() ? -1 : g->body == bodies_[0]->name() ? 0 : names.find(g->body);
    // A null body name gives -1, so it is reported as undefined like an unknown name.
    KagBody* b = bodyId < 0 ? nullptr : bodies_[bodyId];
    if (!b) {
      KtPushError("A GEOMETRY section specifies an undefined body name (%s).", KtEscapeForMessage(g->body).chars());
      clear();
      return;
    }
    // Each body builds from the whole body table, the numbered materials and the slider groups. It
    // fails either through its result or through a new error message.
    if (!b->buildFromModelData(g->materialGroups, text.vertexGroupByName(g->vertices), g->textureCoords, bodies_,
                               materials_, sliderGroups_) ||
        mark.newError()) {
      clear();
      return;
    }
  }

  // The order matters: finishBuild settles vertices and normals, bounds use the finished vertices,
  // and render elements come last.
  finishBuild();
  computeBounds();
  rebuildRenderElements();
  notBuilt_ = false;
}

// The per-body steps skip the root (id 0). Normals are combined from their raw accumulated sums
// before normalizeVertexNormals runs.
void KagModel::finishBuild() {
  trimBodyTable();
  // This drops trailing empty material slots: [m1, null, m3, null, null] becomes three slots.
  int n = materials_.count();
  while (n > 0 && !materials_[n - 1]) --n;
  materials_.resize(n);
  for (KagBody* b : bodies_)
    if (b) b->trimElementStorage();
  for (KagBody* b : bodies_) {
    if (!b || b->id() == 0) continue;
    b->commitVertexSet();
    b->accumulateVertexNormals();
    b->groupElementsByMaterial();
  }
  if (combineVertexNormals_) combineVertexNormals();
  normalizeVertexNormals();
  assignDefaultMaterials();
  for (KagBody* b : bodies_)
    if (b) b->splitMixedTranslucentStrips();
}

// World matrices are computed from the root for every body. Their rotation parts carry normals
// into world axes here and back into body axes at the end.
void KagModel::combineVertexNormals() {
  KagBody* root = body(0);
  if (!root) return;
  KtDArray<KtCoordSystem> world;
  world.resize(bodies_.count());
  KagComputeBodyMatrices(world, *root);
  KtDArray<KtRotMatrix> rotation;
  rotation.resize(bodies_.count());
  for (int id = 0; id < world.count(); ++id) world[id].getRotation(rotation[id]);

  struct Entry {
    KagVertex* vertex;
    int body;
    KtPoint position;
    KtPoint normal;  // the vertex's normal in world axes
    KtPoint sum;
  };
  // Every vertex of a non-root body gets an entry with its world position and world normal. sum
  // starts as the vertex's own normal.
  std::vector<Entry> entries;
  for (KagBody* b : bodies_) {
    if (!b || b->id() == 0) continue;
    for (KagVertex* v : b->vertices) {
      Entry e{v, b->id(), KtPoint(v->x, v->y, v->z), v->normal, KtPoint()};
      e.position.transformBy(world[b->id()]);
      e.normal.rotateBy(rotation[b->id()]);
      e.sum = e.normal;
      entries.push_back(e);
    }
  }
  const int n = int(entries.size());
  // Two vertices of different bodies within 0.01 of each other (squared distance 0.0001) each add
  // the other's original normal, never its running sum. The result therefore does not depend on
  // the order in which pairs are tested.
  auto test = [&](int i, int j) {
    Entry& a = entries[size_t(i)];
    Entry& b = entries[size_t(j)];
    if (a.body == b.body) return;
    float dx = a.position.x - b.position.x, dy = a.position.y - b.position.y, dz = a.position.z - b.position.z;
    if (dx * dx + dy * dy + dz * dz > 0.0001f) return;
    a.sum = KtPoint(a.sum.x + b.normal.x, a.sum.y + b.normal.y, a.sum.z + b.normal.z);
    b.sum = KtPoint(b.sum.x + a.normal.x, b.sum.y + a.normal.y, b.sum.z + a.normal.z);
  };
  // With fewer than four entries, every pair is tested directly.
  if (n < 4) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) test(i, j);
  } else {
    // head holds the first entry of each bucket and chain links to the next entry in the same
    // bucket. The key is the sum of the three cells modulo n, moved into [0, n). For example,
    // (0.015, 0.02, -0.005) gives cells 1, 2, -1, so the sum is 2.
    std::vector<int> head(size_t(n), -1), chain(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
      const KtPoint& p = entries[size_t(i)].position;
      int64_t key = (cell(p.x) + cell(p.y) + cell(p.z)) % n;
      if (key < 0) key += n;
      chain[size_t(i)] = head[size_t(key)];
      head[size_t(key)] = i;
    }
    // Near vertices differ by at most one cell per axis, so their cell sums differ by at most 3.
    // Testing later entries in the same bucket and the next three buckets forward reaches such
    // pairs from the side with the smaller sum.
    for (int b = 0; b < n; ++b) {
      for (int i = head[size_t(b)]; i >= 0; i = chain[size_t(i)]) {
        for (int j = chain[size_t(i)]; j >= 0; j = chain[size_t(j)]) test(i, j);
        for (int k = 1; k <= 3; ++k)
          for (int j = head[size_t((b + k) % n)]; j >= 0; j = chain[size_t(j)]) test(i, j);
      }
    }
  }
  // The transposed rotation takes the summed world normal back into the vertex's body axes. Its
  // length is fixed later by normalizeVertexNormals.
  for (const Entry& e : entries) {
    e.vertex->normal = e.sum;
    e.vertex->normal.rotateByTransposed(rotation[e.body]);
  }
}

// storeBaseVertices runs after normalizing, so the stored base state holds unit normals.
void KagModel::normalizeVertexNormals() {
  for (KagBody* b : bodies_) {
    if (!b || b->id() == 0) continue;
    b->normalizeVertexNormals();
    b->storeBaseVertices();
  }
}

// Unlike finishBuild, this does not consult combineVertexNormals_ before combining.
void KagModel::recomputeNormals() {
  combineVertexNormals();
  normalizeVertexNormals();
}

// Unlike the other passes, this one also includes the root.
void KagModel::assignDefaultMaterials() {
  for (KagBody* b : bodies_) {
    if (!b) continue;
    b->axisGlyphs = &defaultMaterials_;
    b->chooseDominantMaterial();
  }
}

// Bounds are computed before the vertex arrays are built from each non-root body.
void KagModel::computeBounds() {
  for (KagBody* b : bodies_) {
    if (!b || b->id() == 0) continue;
    b->computeBodyBounds();
    b->buildVertexArrays();
  }
}

// New material numbers are offset by the current largest number, so they follow the existing ones.
// For example, with a largest of 4, version-1 id 2 becomes 6. The sum is taken in long long and
// must fall in 1..1000000.
void KagModel::addOldModelGeometry(const KaModel& model) {
  combineVertexNormals_ = model.combineVertexNormals;
  const int offset = maxMaterialNumber();
  KtMessageMark mark;
  for (KtListReadCursor<KaMaterial*> c(&model.materials); !c.atEnd(); c.next()) {
    if (!c.item()) continue;
    long long number = (long long)c.item()->id + offset;
    if (number < 1 || number > kMaxMaterialNumber) {
      KtPushError("Invalid material id %d.", c.item()->id);
      clear();
      return;
    }
    if (number > materials_.count()) materials_.resize(int(number));
    auto* m = new KagMaterial(*c.item());
    m->setId(unsigned(number));
    // Of two materials with one number the later stays; no element uses either yet.
    delete materials_[int(number) - 1];
    materials_[int(number) - 1] = m;
    if (mark.newError()) {
      clear();
      return;
    }
  }
  // The offset id is clamped to INT32_MAX so it never overflows int. Elements whose body id names
  // no body are skipped.
  auto materialOf = [&](int id) { return material(int(std::min<long long>((long long)id + offset, INT32_MAX))); };
  for (const KaPolygon* e : model.polygons)
    if (KagBody* b = e ? body(e->bodyId) : nullptr) b->addPolygon(*e, materialOf(e->materialId), sliderGroups_);
  for (const KaTexturedPolygon* e : model.texturedPolygons)
    if (KagBody* b = e ? body(e->bodyId) : nullptr)
      b->addTexturedPolygon(*e, materialOf(e->materialId), sliderGroups_);
  for (const KaFlexiblePolygon* e : model.flexiblePolygons)
    if (KagBody* b = e ? body(e->bodyId) : nullptr)
      b->addFlexiblePolygon(*e, materialOf(e->materialId), sliderGroups_);
  for (const KaTMesh* e : model.tMeshes)
    if (KagBody* b = e ? body(e->bodyId) : nullptr) b->addTMesh(*e, materialOf(e->materialId), sliderGroups_);
  for (const KaTexturedTMesh* e : model.texturedTMeshes)
    if (KagBody* b = e ? body(e->bodyId) : nullptr)
      b->addTexturedTMesh(*e, materialOf(e->materialId), sliderGroups_);
  // The same finishing sequence as buildFromModelData follows.
  finishBuild();
  computeBounds();
  rebuildRenderElements();
  notBuilt_ = false;
}
