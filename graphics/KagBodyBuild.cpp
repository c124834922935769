// Building a graphic body from model data, the textured-strip pass, vertex
// set commits, welding and the removal of unused vertices.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaPolygon.h"
#include "model/KaTMesh.h"
#include "model/KaVertex.h"
#include "modelfile/KaModelText.h"

namespace {

KagBody* bodyNamed(const KtDArray<KagBody*>& bodies, const KtStr& name) {
  for (KagBody* b : bodies)
    if (b && b->name() == name) return b;
  return nullptr;
}

// Linear search that skips null entries and returns the first group whose name matches. If no
// group matches, it returns null. When names repeat, the earliest entry wins.
KagSliderGroup* sliderGroupNamed(const KtDArray<KagSliderGroup*>& groups, const KtStr& name) {
  for (KagSliderGroup* g : groups)
    if (g && g->name == name) return g;
  return nullptr;
}

KagMaterial* materialNamed(const KtDArray<KagMaterial*>& materials, const KtStr& name) {
  for (KagMaterial* m : materials)
    if (m && m->name() == name) return m;
  return nullptr;
}

// True when the group holds any polygon or strip, textured or not. Bones alone do not count, so a
// group with only bones passes the missing-vertex-set check.
bool hasFaces(const KaMDMaterialGroup& g) {
  return g.polygons.count() || g.texturedPolygons.count() || g.triangleStrips.count() ||
         g.texturedTriangleStrips.count();
}

// The vertices of one material group: one per position, new ones appended to
// the body's vertex array. Positions are equal when their coordinates compare
// equal (so 0 and -0 weld); they are found through a hash of the exact
// coordinates. A set holding a NaN keeps the ordered map, whose treatment of
// NaN the hash could not reproduce.
class GroupVertices {
public:
  // remap_ has one entry per coordinate, all -1, meaning no vertex was created for that index yet.
  // With a null set, remap_ is empty.
  GroupVertices(KtDArray<KagVertex*>& vertices, const KaMDVertexGroup* set, bool ordered)
      : vertices_(vertices), set_(set), remap_(set ? set->coordinates.count() : 0, -1), ordered_(ordered) {}

  // Requires: 1 <= index <= the set's coordinate count (checked before the build).
  KagVertex* at(int index) {
    // Model indices are 1-based, so index 1 reads remap_[0] and coordinates[0].
    int i = index - 1;
    // An index that already created a vertex returns it without a second lookup.
    if (remap_[i] != -1) return vertices_[remap_[i]];
    const KtPoint& p = set_->coordinates[i];
    // slot stays null on the ordered path. On the hashed path it points into the table, so the new
    // vertex number can be written without probing again.
    int* slot = nullptr;
    if (ordered_) {
      auto found = positions_.find(p);
      if (found != positions_.end()) return vertices_[found->second];
    } else {
      // On a miss, slotFor has already stored p in an empty slot and left its number at -1. set()
      // below fills the number and counts the entry.
      slot = &hashed_.slotFor(p);
      if (*slot != -1) return vertices_[*slot];
    }
    auto* v = new KagVertex;
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    // The vertex's position in the body's array is the number that both lookups and remap_ store.
    int at = vertices_.append(v);
    if (ordered_)
      positions_.emplace(p, at);
    else
      hashed_.set(slot, at);
    // Only an index that created a vertex is recorded. Indices that land on an existing position
    // return earlier and keep -1, which is how created() tells them apart.
    remap_[i] = at;
    return v;
  }
  // The vertex the index created, or null when it only shared another's.
  KagVertex* created(int index) const {
    // Indices out of range (including 0), indices that only shared another index's vertex, and
    // indices this group never looked up all give null. Example: coordinates 1 and 2 are equal.
    // at(1) creates the vertex and at(2) shares it, so created(2) is null.
    if (index < 1 || index > remap_.count() || remap_[index - 1] == -1) return nullptr;
    return vertices_[remap_[index - 1]];
  }
  // True when a coordinate of the set is NaN.
  static bool holdsNaN(const KaMDVertexGroup* set) {
    // A null set holds nothing. x != x is true only for NaN.
    if (!set) return false;
    for (const KtPoint& p : set->coordinates)
      if (p.x != p.x || p.y != p.y || p.z != p.z) return true;
    return false;
  }

private:
  // Open addressing on the coordinates' bits; a slot holds a vertex number or -1.
  class PositionTable {
  public:
    // The slot of p: its vertex number, or -1 where it would go.
    int& slotFor(const KtPoint& p) {
      // Grows before a possible insert, so the table stays at most half full. On the first call
      // slots_ is empty, 2 > 0 holds, and the table grows to 64 slots. It grows again to 128 once
      // used_ reaches 32. This test also runs on lookups that find their position.
      if (2 * (used_ + 1) > int(slots_.size())) grow();
      // Sizes are always 64 times a power of two, so size − 1 works as a bit mask.
      size_t mask = slots_.size() - 1;
      // Linear probing. The walk always reaches an empty slot because at least half of the slots
      // are empty.
      for (size_t k = hash(p) & mask;; k = (k + 1) & mask) {
        Slot& slot = slots_[k];
        // An empty slot ends the search. p is written here so that set() only has to fill in the
        // number.
        if (slot.at == -1) {
          slot.p = p;
          return slot.at;
        }
        // Compares floats, not bits, so 0 and -0 match here, just as they hash alike in bits().
        if (slot.p.x == p.x && slot.p.y == p.y && slot.p.z == p.z) return slot.at;
      }
    }
    // Fills the slot slotFor gave for a missing position.
    void set(int* slot, int at) {
      *slot = at;
      // used_ counts filled slots and drives the growth test in slotFor. It is only raised here,
      // once per new position.
      ++used_;
    }

  private:
    struct Slot {
      KtPoint p;
      int at = -1;
    };
    static uint32_t bits(float f) {
      // Under default rounding, -0 + 0 gives +0, so both zeros yield the same bit pattern.
      f += 0.0f;  // -0 and 0 hash alike
      uint32_t b;
      // memcpy reads the float's bit pattern without breaking aliasing rules.
      std::memcpy(&b, &f, sizeof b);
      return b;
    }
    static size_t hash(const KtPoint& p) {
      // x and y are packed into one 64-bit word and multiplied, then z is mixed in. The shifts
      // fold high bits down because only the low bits survive the mask.
      uint64_t h = (uint64_t(bits(p.x)) << 32 | bits(p.y)) * 0x9E3779B97F4A7C15ull;
      h ^= (h >> 29) ^ (uint64_t(bits(p.z)) * 0xC2B2AE3D27D4EB4Full);
      h ^= h >> 32;
      return size_t(h);
    }
    void grow() {
      // Doubles the capacity, with 64 as the minimum. After the swap, old holds the previous slots
      // and slots_ is the new empty table. used_ does not change, since the same entries are
      // reinserted.
      std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
      old.swap(slots_);
      size_t mask = slots_.size() - 1;
      for (const Slot& s : old) {
        if (s.at == -1) continue;
        size_t k = hash(s.p) & mask;
        while (slots_[k].at != -1) k = (k + 1) & mask;
        slots_[k] = s;
      }
    }

    std::vector<Slot> slots_;
    int used_ = 0;
  };

  KtDArray<KagVertex*>& vertices_;
  const KaMDVertexGroup* set_;
  KtArray<int> remap_;
  bool ordered_;
  // Used only when ordered_ is set. There, the map's key comparison alone decides which positions
  // are the same.
  std::map<KtPoint, int> positions_;
  PositionTable hashed_;
};

}  // namespace

// Runs in two passes. The first pass validates every group and returns false before anything is
// added. The second pass builds bones, elements and vertex effects group by group. After a failed
// check, this call has changed nothing in the body.
bool KagBody::buildFromModelData(const KtList<KaMDMaterialGroup*>& groups, const KaMDVertexGroup* vertexSet,
                                 const KtDArray<KaTextureCoords>& texCoords, const KtDArray<KagBody*>& bodies,
                                 const KtDArray<KagMaterial*>& materials,
                                 const KtDArray<KagSliderGroup*>& sliderGroups) {
  for (KtListReadCursor<KaMDMaterialGroup*> c(&groups); !c.atEnd(); c.next()) {
    const KaMDMaterialGroup* g = c.item();
    if (!g) continue;
    // Without a vertex set, a group may still carry bones. Only faces need vertices, so only they
    // make the build fail.
    if (!vertexSet) {
      if (hasFaces(*g)) {
        KtPushError("GEOMETRY for body \"%s\" has elements but no VERTICES set.", KtEscapeForMessage(name()).chars());
        return false;
      }
    } else if (!g->checkIndices(vertexSet->coordinates.count(), texCoords.count())) {
      return false;
    }
  }

  // Chosen once for the whole set, because every group looks up the same coordinates.
  const bool ordered = GroupVertices::holdsNaN(vertexSet);
  for (KtListReadCursor<KaMDMaterialGroup*> c(&groups); !c.atEnd(); c.next()) {
    const KaMDMaterialGroup* g = c.item();
    if (!g) continue;
    // Each group gets a fresh lookup. Equal positions weld within a group, but two groups that use
    // the same coordinate get separate vertices.
    GroupVertices lookup(vertices, vertexSet, ordered);
    // Null when no material has this name. The group's bones and elements then carry a null
    // material.
    KagMaterial* material = materialNamed(materials, g->material);

    for (KtListReadCursor<KaMDBone> b(&g->bones); !b.atEnd(); b.next()) {
      KagBone bone(b.item().start, b.item().end);
      bone.material = material;
      addBone(bone);
    }

    // Collects the face's vertices, which may repeat since several indices can resolve to one
    // welded vertex, and passes them through KagRemoveDuplicateVertices. Only a face with more
    // than two vertices left is built. Smaller faces are skipped without an error.
    auto plainVertices = [&](const KtDArray<int>& indices, KtDArray<KagVertex*>& out) {
      for (int index : indices) out.append(lookup.at(index));
      KagRemoveDuplicateVertices(out);
      return out.count() > 2;
    };
    auto texturedVertices = [&](const KtDArray<KaMDTVertexIndex>& indices, KtDArray<KagVertex*>& out,
                                KtDArray<KaTextureCoords>& pairs) {
      for (const KaMDTVertexIndex& i : indices) {
        out.append(lookup.at(i.vertexIndex));
        // Texture indices are 1-based like vertex indices. pairs is handed to the removal so each
        // texture coordinate stays aligned with its vertex.
        pairs.append(texCoords[i.textureIndex - 1]);
      }
      KagRemoveDuplicateVertices(out, &pairs);
      return out.count() > 2;
    };

    for (KtListReadCursor<KtDArray<int>> e(&g->polygons); !e.atEnd(); e.next()) {
      KtDArray<KagVertex*> vs;
      if (!plainVertices(e.item(), vs)) continue;
      auto* p = new KagPolygon;
      p->setVertices(vs);
      p->material = material;
      addElement(p);
    }
    for (KtListReadCursor<KtDArray<KaMDTVertexIndex>> e(&g->texturedPolygons); !e.atEnd(); e.next()) {
      KtDArray<KagVertex*> vs;
      KtDArray<KaTextureCoords> pairs;
      if (!texturedVertices(e.item(), vs, pairs)) continue;
      auto* p = new KagTexturedPolygon;
      p->setVertices(vs);
      p->setTextureCoords(pairs);
      p->material = material;
      addElement(p);
    }
    for (KtListReadCursor<KtDArray<int>> e(&g->triangleStrips); !e.atEnd(); e.next()) {
      KtDArray<KagVertex*> vs;
      if (!plainVertices(e.item(), vs)) continue;
      auto* s = new KagTMesh;
      // Every swap flag starts at 0, one per vertex.
      s->setStrip(vs, KtArray<int>(vs.count(), 0));
      s->material = material;
      addElement(s);
    }
    for (KtListReadCursor<KtDArray<KaMDTVertexIndex>> e(&g->texturedTriangleStrips); !e.atEnd(); e.next()) {
      KtDArray<KagVertex*> vs;
      KtDArray<KaTextureCoords> pairs;
      if (!texturedVertices(e.item(), vs, pairs)) continue;
      auto* s = new KagTexturedTMesh;
      s->setStrip(vs, KtArray<int>(vs.count(), 0));
      s->setTextureCoords(pairs);
      s->material = material;
      // Cleared here. splitMixedTranslucentStrips later sets it per strip.
      s->translucent = 0;
      addElement(s);
    }

    // Effects refer to vertex indices, which exist only with a vertex set.
    if (!vertexSet) continue;
    KagBody* parentBody = parent();
    // The set's effects are walked once per group. created() limits each pass to vertices this
    // group created, so a coordinate used by two groups gets the effect on each group's copy.
    for (KtListReadCursor<KaMDVEffects*> fx(&vertexSet->effects); !fx.atEnd(); fx.next()) {
      if (!fx.item()) continue;
      for (KtListReadCursor<KaMDFlexVEffects*> f(&fx.item()->flexEffects); !f.atEnd(); f.next()) {
        const KaMDFlexVEffects* flex = f.item();
        if (!flex) continue;
        KagBody* other = nullptr;
        // A flex aimed at the parent becomes a plain flex effect. Any other named body found in
        // bodies becomes a flex2 effect carrying that body's id.
        bool towardParent = parentBody && flex->body == parentBody->name();
        if (!towardParent) other = bodyNamed(bodies, flex->body);
        // Without a parent a flex toward no other body has nothing to follow.
        if (!towardParent && !other && !parentBody) continue;
        // With a parent, a name matching neither the parent nor any body leaves other null, so its
        // weights also become plain flex effects.
        for (const KaMDFlexVEffects::Weight& w : flex->weights) {
          KagVertex* v = lookup.created(w.vertexIndex);
          // Zero weights add nothing. Indices whose vertex this group did not create are skipped.
          if (w.weight == 0.0f || !v) continue;
          if (other)
            v->addEffect(new KagVertexFlex2Effect(w.weight, other->id()));
          else
            v->addEffect(new KagVertexFlexEffect(w.weight));
        }
      }
      for (KtListReadCursor<KaMDBlendVEffects*> b(&fx.item()->blendEffects); !b.atEnd(); b.next()) {
        const KaMDBlendVEffects* blend = b.item();
        if (!blend) continue;
        KagSliderGroup* sliders = sliderGroupNamed(sliderGroups, blend->sliderGroup);
        // When the group or slider is missing, slider is -1. The blend effect is still added, and
        // applyBlendEffects later skips it.
        int slider = sliders ? sliders->findSlider(blend->sliderName) : -1;
        for (const KaMDBlendVEffects::Vector& vec : blend->vectors) {
          KagVertex* v = lookup.created(vec.vertexIndex);
          if (!v) continue;
          auto* e = new KagVertexBlendEffect;
          e->offset = KtPoint(vec.x, vec.y, vec.z);
          e->sliderIndex = slider;
          e->sliderGroup = sliders;
          v->addEffect(e);
        }
      }
    }
  }
  return true;
}

// ---- textured strips ----

void KagBody::splitMixedTranslucentStrips() {
  // Only strips whose material has translucent textures are examined triangle by triangle. A strip
  // with all triangles alike keeps one flag. A mixed strip is replaced by its triangles as
  // separate elements.
  KtDArray<Kag_BodyElement*> split;
  // count is taken before the loop because readdElement appends to elements. The triangles
  // appended during the loop are not revisited.
  int count = elementCount;
  for (int i = 0; i < count; ++i) {
    Kag_BodyElement* e = elements[i];
    if (e->kind == Kag_BodyElement::kTexturedPolygon) {
      static_cast<KagTexturedPolygon*>(e)->detectTranslucency();
      continue;
    }
    if (e->kind != Kag_BodyElement::kTexturedTMesh) continue;
    auto* strip = static_cast<KagTexturedTMesh*>(e);
    // Without a translucent texture no triangle can be translucent, so the strip is opaque.
    if (!strip->material || !strip->material->texturesTranslucent()) {
      strip->translucent = 0;
      continue;
    }
    KtDArray<KagTexturedPolygon*> triangles;
    strip->toTexturedPolygons(triangles);
    int translucent = 0;
    for (KagTexturedPolygon* t : triangles) {
      t->detectTranslucency();
      translucent += t->translucent ? 1 : 0;
    }
    if (translucent == 0) {
      strip->translucent = 0;
    } else if (translucent == triangles.count()) {
      strip->translucent = 1;
    } else {
      // readdElement copies each triangle with its own pooled vertex copies, so the temporary
      // triangles can be freed below.
      for (KagTexturedPolygon* t : triangles) readdElement(*t);
      split.append(strip);
    }
    // The temporary triangles are deleted for every examined strip, whether or not they were
    // copied.
    triangles.deleteAll();
  }
  if (split.isEmpty()) return;
  for (Kag_BodyElement* e : split) removeElement(e);
  // Order matters. The pooled copies join vertices first, then welding merges them with existing
  // vertices of the same position. Next, vertices left only by the removed strips are dropped, and
  // normals are recomputed last.
  commitVertexSet();
  weldVertices();
  removeUnusedVertices();
  computeNormals();
}

Kag_BodyElement* KagBody::readdElement(const Kag_BodyElement& element) {
  auto pooled = [&](KagVertex* const* source, int n) {
    KtDArray<KagVertex*> out;
    // Each vertex is copied and the copy goes through KagPoolVertex with vertexSet. The set's
    // contents reach vertices when takeVertexSet runs.
    for (int i = 0; i < n; ++i) out.append(KagPoolVertex(vertexSet, new KagVertex(*source[i])));
    return out;
  };
  Kag_BodyElement* added = nullptr;
  switch (element.kind) {
    case Kag_BodyElement::kPolygon:
    case Kag_BodyElement::kTexturedPolygon: {
      auto& source = static_cast<const KagPolygon&>(element);
      KagPolygon* p = element.kind == Kag_BodyElement::kPolygon
                          ? new KagPolygon
                          : new KagTexturedPolygon;
      p->setVertices(pooled(source.vertices.data(), source.count));
      if (element.kind == Kag_BodyElement::kTexturedPolygon) {
        auto& ts = static_cast<const KagTexturedPolygon&>(element);
        auto* tp = static_cast<KagTexturedPolygon*>(p);
        tp->setTextureCoords(ts.texCoords);
        tp->translucent = ts.translucent;
      }
      added = p;
      break;
    }
    case Kag_BodyElement::kTMesh:
    case Kag_BodyElement::kTexturedTMesh: {
      auto& source = static_cast<const KagTMesh&>(element);
      KagTMesh* s = element.kind == Kag_BodyElement::kTMesh ? new KagTMesh : new KagTexturedTMesh;
      s->setStrip(pooled(source.vertices.data(), source.count), source.swapFlags);
      if (element.kind == Kag_BodyElement::kTexturedTMesh) {
        auto& ts = static_cast<const KagTexturedTMesh&>(element);
        auto* tt = static_cast<KagTexturedTMesh*>(s);
        tt->setTextureCoords(ts.texCoords);
        tt->translucent = ts.translucent;
      }
      added = s;
      break;
    }
    default:
      // Other kinds, such as bones, are not copied, and nothing is added.
      return nullptr;
  }
  added->material = element.material;
  addElement(added);
  return added;
}

// ---- vertex set and welding ----

void KagBody::commitVertexSet() { takeVertexSet(vertexSet); }

void KagBody::takeVertexSet(KtRBTree& set) {
  {
    // The iterator lives in its own block so that it is gone before the tree's nodes are
    // destroyed.
    KtRBTreeIterator it(&set);
    while (void* v = it.next()) vertices.append(static_cast<KagVertex*>(v));
  }
  // An empty tree has no root and nothing to destroy.
  if (set.root()) set.destroyNodes(set.root());
  trimElementStorage();
  // The effect records are rebuilt because the vertex list has changed.
  buildEffectVertices();
}

// Drops slots of elements beyond elementCount.
void KagBody::trimElementStorage() { elements.resize(elementCount); }

// Inserts each vertex of a polygon or strip into vertexSet by position. When a vertex at that
// position is already held, the element is repointed to it and the displaced vertex is recorded
// under its position. Kinds without a vertex list are left alone.
void KagBody::weldElementVertices(Kag_BodyElement& element, std::map<KtPoint, std::set<KagVertex*>>& replaced) {
  KagVertex** list = nullptr;
  int n = 0;
  if (element.kind == Kag_BodyElement::kPolygon || element.kind == Kag_BodyElement::kTexturedPolygon) {
    auto& p = static_cast<KagPolygon&>(element);
    list = p.vertices.data();
    n = p.count;
  } else if (element.kind == Kag_BodyElement::kTMesh || element.kind == Kag_BodyElement::kTexturedTMesh) {
    auto& s = static_cast<KagTMesh&>(element);
    list = s.vertices.data();
    n = s.count;
  }
  for (int i = 0; i < n; ++i) {
    KagVertex* v = list[i];
    auto* held = static_cast<KagVertex*>(vertexSet.insertUnique(v, KagCompareVertexPosition));
    // The vertex itself is the one held: either it is the first at its position, or the same
    // pointer was met again in another element.
    if (held == v) continue;
    // A set, so a vertex that several elements share is recorded once.
    replaced[KtPoint(v->x, v->y, v->z)].insert(v);
    list[i] = held;
  }
}

void KagBody::weldVertices() {
  std::map<KtPoint, std::set<KagVertex*>> replaced;
  for (int i = 0; i < elementCount; ++i) weldElementVertices(*elements[i], replaced);

  // A root has no parent for flex weights to follow.
  int parent = parent_ ? parent_->id() : -1;
  // kept collects every vertex still in the tree, which is every vertex some polygon or strip now
  // uses.
  std::unordered_set<KagVertex*> kept;
  KtRBTreeIterator it(&vertexSet);
  while (void* data = it.next()) {
    auto* v = static_cast<KagVertex*>(data);
    kept.insert(v);
    auto found = replaced.find(KtPoint(v->x, v->y, v->z));
    if (found == replaced.end()) continue;
    const std::set<KagVertex*>& others = found->second;
    // Flex weights of the kept vertex and of every vertex merged into it are summed per body id,
    // with parent standing for plain flex, and then averaged. Example: the kept vertex has 0.6
    // toward the parent and one merged vertex has 0.2. The sum is 0.8, share is 2, and the new
    // weight is 0.4.
    std::map<int, float> sums;
    KagSumBodyEffectWeights(sums, *v, parent);
    for (KagVertex* r : others) KagSumBodyEffectWeights(sums, *r, parent);
    v->removeFlexEffects();
    // share counts the kept vertex plus the merged ones. A vertex without a weight toward some
    // body thus counts as 0 in that body's average.
    float share = float(others.size() + 1);
    for (auto& [id, sum] : sums) {
      if (id == parent)
        v->addEffect(new KagVertexFlexEffect(sum / share));
      else
        v->addEffect(new KagVertexFlex2Effect(sum / share, id));
    }
    // Non-flex effects of merged vertices, such as blends, are cloned onto the kept vertex. They
    // add up rather than being averaged.
    for (KagVertex* r : others)
      for (Kag_VertexEffect* e : r->effects)
        if (e->kind != Ka_VertexEffect::kFlex && e->kind != Ka_VertexEffect::kFlex2)
          v->addEffect(static_cast<Kag_VertexEffect*>(e->clone()));
  }
  // A merged vertex may still be listed in vertices. gone keeps the loop below from deleting it a
  // second time.
  std::unordered_set<KagVertex*> gone;
  for (auto& entry : replaced)
    for (KagVertex* r : entry.second) gone.insert(r);
  // Vertices no element uses are dropped with the merged ones.
  for (KagVertex* v : vertices)
    if (v && !kept.count(v) && !gone.count(v)) delete v;
  for (KagVertex* r : gone) delete r;
  // vertices is emptied and refilled from the tree, which holds only the vertices that elements
  // use.
  vertices.resize(0);
  takeVertexSet(vertexSet);
}

// The normal's x serves as a mark: 0 for every vertex, then 1 for each vertex an element lists.
// Vertices still at 0 are dropped. Because the normals are overwritten, they are rebuilt at the
// end.
void KagBody::removeUnusedVertices() {
  trimElementStorage();
  for (KagVertex* v : vertices) v->normal = KtPoint(0, 0, 0);
  for (int i = 0; i < elementCount; ++i) {
    int n = 0;
    KagVertex* const* list = elements[i]->vertices(n);
    if (!list) continue;
    for (int j = 0; j < n; ++j) list[j]->normal = KtPoint(1, 0, 0);
  }
  auto unused = [](const KagVertex* v) { return v->normal.x == 0.0f; };
  // Effect records are dropped first because they point at vertices about to be deleted. Removal
  // swaps in the last entry, so order is not kept. i is not advanced, so the moved record is
  // checked too.
  for (int i = 0; i < effectVertices.count();) {
    if (unused(effectVertices[i].vertex)) {
      effectVertices[i] = effectVertices.last();
      effectVertices.resize(effectVertices.count() - 1);
    } else {
      ++i;
    }
  }
  // Same swap-with-last removal. The vertex is deleted before its slot is overwritten.
  for (int i = 0; i < vertices.count();) {
    if (unused(vertices[i])) {
      delete vertices[i];
      vertices[i] = vertices.last();
      vertices.resize(vertices.count() - 1);
    } else {
      ++i;
    }
  }
  // Bounds are stale once vertices are removed.
  boundsValid = 0;
  // Still marked valid, so the accumulation starts from zero.
  if (normalsValid) {
    accumulateVertexNormals();
    normalizeVertexNormals();
  }
}

bool KagBody::removeElements(const KtArray<Kag_BodyElement*>& list) {
  KagRemovePointers(elements.data(), elementCount, list);
  // Slots past the new elementCount are nulled so they hold no pointer to a deleted element.
  for (int i = elementCount; i < elements.count(); ++i) elements[i] = nullptr;
  int n = translucentElements.count();
  KagRemovePointers(translucentElements.data(), n, list);
  translucentElements.resize(n);
  n = opaqueElements.count();
  KagRemovePointers(opaqueElements.data(), n, list);
  opaqueElements.resize(n);
  // Listed elements are deleted only after all three lists have dropped them. The result is always
  // true.
  for (Kag_BodyElement* e : list) delete e;
  return true;
}

// ---- model data ----

KagPolygon* KagBody::addFlexiblePolygon(const KaFlexiblePolygon& polygon, KagMaterial* material,
                                        const KtDArray<KagSliderGroup*>& groups) {
  auto* p = new KagPolygon;
  // The polygon receives vertexSet, so its vertices go through the same set that takeVertexSet
  // later moves into vertices.
  p->fromFlexiblePolygon(polygon, vertexSet, groups);
  p->material = material;
  addElement(p);
  return p;
}

namespace {

void verticesToModelData(KtDArray<KaVertex>& out, KagVertex* const* vertices, int n, int bodyId, int parentId) {
  // Resizing to 0 first discards the previous entries, so all n entries start fresh.
  out.resize(0);
  out.resize(n);
  KtDArray<KagSliderGroup*> usedGroups;
  KagVerticesToModelData(out, vertices, bodyId, bodyId, parentId, parentId, nullptr, usedGroups);
}

}  // namespace

void KagPolygonToModelData(const KagPolygon& polygon, KaPolygon& out, int bodyId, int parentId) {
  out.bodyId = bodyId;
  // 0 when the element has no material.
  out.materialId = polygon.material ? int(polygon.material->id()) : 0;
  KtDArray<KaVertex> vertices;
  verticesToModelData(vertices, polygon.vertices.data(), polygon.count, bodyId, parentId);
  out.setVertices(vertices);
  // Texture coordinates are copied only when the source is textured and out really is a
  // KaTexturedPolygon.
  if (polygon.kind == Kag_BodyElement::kTexturedPolygon)
    if (auto* textured = dynamic_cast<KaTexturedPolygon*>(&out))
      textured->setTextureCoords(static_cast<const KagTexturedPolygon&>(polygon).texCoords);
}

void KagCopySwapFlags(const KagTMesh& strip, KaTMesh& out) {
  out.swapFlags.resize(0);
  // Pads with 0 where the strip has fewer flags than vertices, so out has one flag per vertex.
  // Example: with 5 vertices and 3 flags, the result is f0 f1 f2 0 0.
  for (int i = 0; i < strip.count; ++i) out.swapFlags.append(i < strip.swapFlags.count() ? strip.swapFlags[i] : 0);
}

void KagTMeshToModelData(const KagTMesh& strip, KaTMesh& out, int bodyId, int parentId) {
  out.bodyId = bodyId;
  out.materialId = strip.material ? int(strip.material->id()) : 0;
  verticesToModelData(out.vertices, strip.vertices.data(), strip.count, bodyId, parentId);
  KagCopySwapFlags(strip, out);
}

void KagTMeshToModelData(const KagTexturedTMesh& strip, KaTexturedTMesh& out, int bodyId, int parentId) {
  // The plain overload fills body id, material, vertices and swap flags. Texture coordinates are
  // added on top.
  KagTMeshToModelData(static_cast<const KagTMesh&>(strip), out, bodyId, parentId);
  out.setTextureCoords(strip.texCoords);
}
