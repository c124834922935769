// The element lists, shared vertex arrays and render elements of a graphic body.

#include <cstdlib>
#include <utility>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/KgGL.h"

namespace {

// The alpha the translucency rule uses: the alpha value, else the first alpha
// attribute, else 1.
float materialAlpha(const KagMaterial& m) {
  // A constant alpha value wins; without one the first alpha attribute is used, and a material
  // with neither counts as fully opaque.
  if (const float* a = m.alpha().constValue()) return *a;
  if (auto* attr = static_cast<const Ka_MatFAttr*>(m.findAttr(Ka_MatAttr::kAlpha))) return attr->value;
  return 1.0f;
}

bool ownTranslucent(const Kag_BodyElement& e) {
  // Only textured polygons and textured strips carry their own translucent flag; every other kind
  // reports false.
  if (e.kind == Kag_BodyElement::kTexturedPolygon) return static_cast<const KagTexturedPolygon&>(e).translucent;
  if (e.kind == Kag_BodyElement::kTexturedTMesh) return static_cast<const KagTexturedTMesh&>(e).translucent;
  return false;
}

void addKey(KagVertexKeyMap& keys, KagVertex* v, const KaTextureCoords* pair, const KtPoint& normal) {
  // emplace leaves an existing key untouched, so a repeated vertex, texture pair and normal keeps
  // its first index and indices stay dense from 0 to size minus 1.
  keys.emplace(KagVertexKey{v, pair, normal}, int(keys.size()));
}

}  // namespace

bool KagBody::isElementTranslucent(const Kag_BodyElement& element) const {
  // An override material replaces the element's own material. Without a translucent material the
  // element is opaque; an alpha below 1, such as 0.5, makes it translucent; at alpha 1 only a
  // textured element's own flag can make it translucent.
  KagMaterial* m = overrideMaterial ? overrideMaterial : element.material;
  if (!m || !m->isTranslucent()) return false;
  if (materialAlpha(*m) < 1.0f) return true;
  return ownTranslucent(element);
}

void KagBody::rebuildRenderElements() {
  translucentElements.resize(0);
  opaqueElements.resize(0);
  for (int i = 0; i < elementCount; ++i) {
    Kag_BodyElement* e = elements[i];
    // While an override color is set, every element goes to the opaque list. Each slot up to
    // elementCount must hold an element, since it is dereferenced.
    if (!overrideColor.isSet() && isElementTranslucent(*e))
      translucentElements.append(e);
    else
      opaqueElements.append(e);
  }
  buildVertexArrays();
}

// Pulls each later element with the same material next to the first one, in order of first
// appearance. For materials A B A C B the pass gives A A B B C.
void KagBody::groupElementsByMaterial() {
  int i = 0;
  while (i < elementCount) {
    KagMaterial* m = elements[i]->material;
    int k = i + 1;
    for (int j = i + 1; j < elementCount; ++j) {
      // k is the first slot after the current run, so each match is swapped there and the run
      // grows by one.
      if (elements[j]->material != m) continue;
      std::swap(elements[j], elements[k]);
      ++k;
    }
    i = k;
  }
  // Only elements is reordered; the render elements are rebuilt from the existing opaque and
  // translucent lists.
  buildVertexArrays();
}

void KagBody::freeVertexArrays() {
  std::free(drawPositions);
  std::free(drawNormals);
  std::free(drawTexCoords);
  drawPositions = drawNormals = drawTexCoords = nullptr;
  renderElements.deleteAll();
  renderElementCount = 0;
}

void KagBody::buildVertexArrays() {
  // Any earlier arrays and render elements are released first, so a rebuild never leaks and an
  // empty body ends with null arrays.
  freeVertexArrays();
  if (elementCount == 0) return;

  KagVertexKeyMap keys;
  for (int i = 0; i < elementCount; ++i) {
    Kag_BodyElement* e = elements[i];
    // Deformable elements get no entries here; they are drawn through KagBasicRenderElement
    // instead of the shared arrays.
    if (e->isDeformable()) continue;
    switch (e->kind) {
      case Kag_BodyElement::kPolygon: {
        auto* p = static_cast<KagPolygon*>(e);
        for (int j = 0; j < p->count; ++j) addKey(keys, p->vertices[j], nullptr, p->vertices[j]->normal);
        break;
      }
      case Kag_BodyElement::kTexturedPolygon: {
        auto* p = static_cast<KagTexturedPolygon*>(e);
        for (int j = 0; j < p->count; ++j)
          addKey(keys, p->vertices[j], j < p->texCoords.count() ? &p->texCoords[j] : nullptr, p->vertices[j]->normal);
        break;
      }
      case Kag_BodyElement::kTMesh:
      case Kag_BodyElement::kTexturedTMesh: {
        auto* s = static_cast<KagTMesh*>(e);
        auto* textured = e->kind == Kag_BodyElement::kTexturedTMesh ? static_cast<KagTexturedTMesh*>(e) : nullptr;
        for (int j = 0; j < s->count; ++j) {
          const KaTextureCoords* pair = textured && j < textured->texCoords.count() ? &textured->texCoords[j] : nullptr;
          addKey(keys, s->vertices[j], pair, s->vertices[j]->normal);
          // A strip vertex gets two keys, one with the vertex normal and one with its face normal,
          // so both shadings can index the shared arrays.
          addKey(keys, s->vertices[j], pair, s->faceNormals[j]);
        }
        break;
      }
      default:
        break;
    }
  }

  size_t n = keys.size();
  if (n > 0) {
    drawPositions = static_cast<float*>(std::calloc(3 * n, sizeof(float)));
    drawNormals = static_cast<float*>(std::calloc(3 * n, sizeof(float)));
    drawTexCoords = static_cast<float*>(std::calloc(2 * n, sizeof(float)));
    // Each key needs 3 position, 3 normal and 2 texture floats, which is where the factor 8 comes
    // from.
    if (!drawPositions || !drawNormals || !drawTexCoords) KtArrayAllocFailed(8 * n, 8 * n * sizeof(float));
    for (auto& [key, index] : keys) {
      float* p = drawPositions + 3 * index;
      p[0] = key.vertex->x;
      p[1] = key.vertex->y;
      p[2] = key.vertex->z;
      float* nm = drawNormals + 3 * index;
      nm[0] = key.normal.x;
      nm[1] = key.normal.y;
      nm[2] = key.normal.z;
      // Keys without a texture pair keep the zeros calloc wrote.
      if (key.pair) {
        drawTexCoords[2 * index] = key.pair->s;
        drawTexCoords[2 * index + 1] = key.pair->t;
      }
    }
  }

  // The initial size is the element capacity; put and storeGroup grow the array further when
  // needed.
  renderElements.resize(elements.count());
  // Opaque render elements come first, followed by translucent ones, so their order in
  // renderElements follows the pass order.
  buildRenderElements(renderElements, renderElementCount, opaqueElements, false, keys);
  buildRenderElements(renderElements, renderElementCount, translucentElements, true, keys);
}

void KagBody::buildRenderElements(KtDArray<Kag_BodyRenderElement*>& out, int& count,
                                  const KtDArray<Kag_BodyElement*>& list, bool translucent,
                                  const KagVertexKeyMap& keys) {
  auto put = [&](Kag_BodyRenderElement* r) {
    if (count >= out.count()) out.resize(count + 1);
    out[count++] = r;
  };
  KtDArray<KagPolygon*> pending, pendingTextured;
  KagMaterial* material = nullptr;
  KagMaterial* texturedMaterial = nullptr;
  bool texturedFlag = false;
  for (Kag_BodyElement* e : list) {
    // Deformable elements and unknown kinds each get their own basic render element, without
    // indices into the shared arrays.
    if (e->isDeformable()) {
      put(new KagBasicRenderElement(e, translucent));
      continue;
    }
    switch (e->kind) {
      case Kag_BodyElement::kTMesh:
      case Kag_BodyElement::kTexturedTMesh: {
        auto* r = new KagTMeshRenderElement(static_cast<KagTMesh*>(e), translucent);
        r->buildIndices(keys);
        put(r);
        break;
      }
      case Kag_BodyElement::kPolygon:
        // Polygons are batched until the material changes; strips and other kinds in between do
        // not end a batch, so a group can combine polygons that are not adjacent in the list.
        if (!pending.isEmpty() && e->material != material)
          makePolyGroupRenderElement(out, count, pending, translucent, material, keys);
        pending.append(static_cast<KagPolygon*>(e));
        material = e->material;
        break;
      case Kag_BodyElement::kTexturedPolygon: {
        bool flag = ownTranslucent(*e);
        // Textured polygons are batched separately and a batch also ends when the own-translucency
        // flag changes, because that flag selects the pass.
        if (!pendingTextured.isEmpty() && (e->material != texturedMaterial || flag != texturedFlag))
          makeTPolyGroupRenderElement(out, count, pendingTextured, translucent, texturedMaterial, keys);
        pendingTextured.append(static_cast<KagPolygon*>(e));
        texturedMaterial = e->material;
        texturedFlag = flag;
        break;
      }
      default:
        put(new KagBasicRenderElement(e, translucent));
        break;
    }
  }
  // The final flushes store whatever batches remain; an empty batch stores nothing.
  makePolyGroupRenderElement(out, count, pending, translucent, material, keys);
  makeTPolyGroupRenderElement(out, count, pendingTextured, translucent, texturedMaterial, keys);
}

namespace {

template <class Group>
bool storeGroup(KtDArray<Kag_BodyRenderElement*>& out, int& slot, KtDArray<KagPolygon*>& pending, bool translucent,
                KagMaterial*& material, const KagVertexKeyMap& keys) {
  // An empty batch returns false and leaves out, slot and material unchanged.
  if (pending.isEmpty()) return false;
  auto* group = new Group(translucent);
  group->groupPolygons = pending;
  group->buildIndices(keys);
  if (slot >= out.count()) out.resize(slot + 1);
  out[slot++] = group;
  pending.resize(0);
  // material is a reference to the caller's tracker and is reset so the next batch starts fresh;
  // the caller then sets it to the current element's material.
  material = nullptr;
  return true;
}

}  // namespace

bool KagBody::makePolyGroupRenderElement(KtDArray<Kag_BodyRenderElement*>& out, int& slot,
                                         KtDArray<KagPolygon*>& pending, bool translucent, KagMaterial*& material,
                                         const KagVertexKeyMap& keys) {
  return storeGroup<KagPolyGroupRenderElement>(out, slot, pending, translucent, material, keys);
}

bool KagBody::makeTPolyGroupRenderElement(KtDArray<Kag_BodyRenderElement*>& out, int& slot,
                                          KtDArray<KagPolygon*>& pending, bool translucent, KagMaterial*& material,
                                          const KagVertexKeyMap& keys) {
  return storeGroup<KagTPolyGroupRenderElement>(out, slot, pending, translucent, material, keys);
}

// ---- overrides ----

void KagBody::setOverrideColor(uint32_t rgba) {
  // Setting a color rebuilds every time because an override color forces every element into the
  // opaque list.
  overrideColor.set(rgba);
  for (KagBone& b : bones) b.overrideColor.set(rgba);
  rebuildRenderElements();
}

void KagBody::clearOverrideColor() {
  // Returns early when no color is set, so no needless rebuild happens.
  if (!overrideColor.isSet()) return;
  overrideColor.unset();
  for (KagBone& b : bones) b.overrideColor.unset();
  rebuildRenderElements();
}

void KagBody::setMaterialOverride(KagMaterial* material, bool onBones, bool noRebuild) {
  if (!material) {
    clearMaterialOverride(noRebuild);
    return;
  }
  // Setting the same material again returns before the bones are touched, so onBones has no effect
  // on a repeat call.
  if (material == overrideMaterial) return;
  overrideMaterial = material;
  if (onBones)
    for (KagBone& b : bones) b.overrideMaterial = material;
  if (noRebuild) return;
  // A rebuild is needed only if some elements would change lists: a translucent override with
  // opaque elements present, or an opaque override with translucent elements present.
  bool moves = material->isTranslucent() ? !opaqueElements.isEmpty() : !translucentElements.isEmpty();
  if (moves) rebuildRenderElements();
}

void KagBody::clearMaterialOverride(bool noRebuild) {
  if (!overrideMaterial) return;
  bool rebuild = false;
  if (!noRebuild) {
    KtDArray<KagMaterial*> used;
    usedMaterials(used);
    bool anyTranslucent = false;
    for (KagMaterial* m : used) anyTranslucent = anyTranslucent || (m && m->isTranslucent());
    // The lists are rebuilt only when the override's translucency differs from whether any
    // material in use, on bones or elements, is translucent.
    rebuild = overrideMaterial->isTranslucent() != anyTranslucent;
  }
  overrideMaterial = nullptr;
  for (KagBone& b : bones) b.overrideMaterial = nullptr;
  if (rebuild) rebuildRenderElements();
}

void KagBody::rebuildRenderElementsTree() {
  std::vector<KagBody*> order;
  // Each body's lists are rebuilt during the pre-order walk before any subtree flags are combined.
  KagVisitSubtree(this, [&order](KagBody* b) {
    b->rebuildRenderElements();
    order.push_back(b);
    return true;
  });
  // Backwards through the pre-order every body comes after all its descendants.
  for (auto b = order.rbegin(); b != order.rend(); ++b) {
    // A body's subtree is translucent if its own elements or bones are, or if any child subtree
    // is; each child's flag was set earlier in this backward pass.
    bool translucent = !(*b)->translucentElements.isEmpty() || (*b)->hasTranslucentBones();
    for (const KagBody* c : (*b)->children) translucent = translucent || (c && c->subtreeTranslucent);
    (*b)->subtreeTranslucent = translucent;
  }
}

bool KagBody::isBoneTranslucent(const KagBone& bone) const {
  if (overrideMaterial) return overrideMaterial->isTranslucent();
  // The override color is translucent when the top byte after KgMaskColor is not 255; an override
  // material takes priority over it.
  if (const uint32_t* c = overrideColor.constValue()) return (KgMaskColor(*c) >> 24) != 255;
  return bone.material && bone.material->isTranslucent();
}

bool KagBody::hasTranslucentBones() const {
  for (const KagBone& b : bones)
    if (isBoneTranslucent(b)) return true;
  return false;
}

// ---- emptying ----

void KagBody::clearGeometry() {
  // Shrinking to elementCount first drops unused capacity so deleteAll covers exactly the live
  // elements.
  elements.resize(elementCount);
  elements.deleteAll();
  elementCount = 0;
  vertices.deleteAll();
  buildEffectVertices();
  rebuildRenderElements();
  computeBodyBounds();
  buildVertexArrays();
}

void KagBody::clearGeometryExceptKind7() {
  elements.resize(elementCount);
  // Only elements of kind kBone survive; all others are deleted and elementCount is taken from
  // what is left.
  elements.deleteWhere([](Kag_BodyElement* e) { return e->kind != Kag_BodyElement::kBone; });
  elementCount = elements.count();
  vertices.deleteAll();
  buildEffectVertices();
  computeBodyBounds();
  rebuildRenderElements();
}

void KagBody::chooseDominantMaterial() {
  dominantMaterial = nullptr;
  KtDArray<KagMaterial*> seen;
  KtArray<int> counts;
  for (int i = 0; i < elementCount; ++i) {
    // Each slot up to elementCount must hold an element; elements without a material are not
    // counted.
    KagMaterial* m = elements[i]->material;
    if (!m) continue;
    int at = 0;
    while (at < seen.count() && seen[at] != m) ++at;
    if (at == seen.count()) {
      seen.append(m);
      counts.append(0);
    }
    ++counts[at];
  }
  int best = 0;
  for (int i = 0; i < seen.count(); ++i)
    if (counts[i] > best) {
      best = counts[i];
      dominantMaterial = seen[i];
    }
}
