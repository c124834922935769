/*
 * Converts vertices between model records and their graphic form, and maintains each vertex's
 * owned list of effect objects. applyEffects rebuilds the point from a base position by running
 * the effects in list order. Flex effects give weight to the parent body and Flex2 effects to a
 * named body, while the vertex's own body keeps whatever weight remains. flexWeights expands this
 * into a map of body ids, setFlexWeights writes such a map back, and toModelVertex writes the own
 * share out explicitly. Copies clone the effects.
 */
#include "graphics/KagVertex.h"

#include <cstdlib>
#include <iostream>

#include "base/KtMessageStack.h"
#include "graphics/KagSlider.h"
#include "model/KaVertex.h"

KagVertex::KagVertex(const KaVertex& vertex, const KtDArray<KagSliderGroup*>& groups)
    : KtPoint(vertex.x, vertex.y, vertex.z) {
  // Each model effect becomes its graphic counterpart; flex effects of zero weight are dropped and
  // null entries are skipped.
  for (const Ka_VertexEffect* e : vertex.effects) {
    if (!e) continue;
    switch (e->kind) {
      case Ka_VertexEffect::kMorph:
        addEffect(new KagVertexMorphL1V2Effect(*static_cast<const KaVertexMorphL1V2Effect*>(e)));
        break;
      case Ka_VertexEffect::kBulge:
        addEffect(new KagVertexBulgeEffect(*static_cast<const KaVertexBulgeEffect*>(e)));
        break;
      case Ka_VertexEffect::kFlex: {
        float w = static_cast<const KaVertexFlexEffect*>(e)->weight;
        if (w != 0.0f) addEffect(new KagVertexFlexEffect(w));
        break;
      }
      case Ka_VertexEffect::kFlex2: {
        const auto* f = static_cast<const KaVertexFlex2Effect*>(e);
        if (f->weight != 0.0f) addEffect(new KagVertexFlex2Effect(f->weight, f->bodyId));
        break;
      }
      case Ka_VertexEffect::kBlend: {
        const auto* b = static_cast<const KaVertexBlendEffect*>(e);
        auto* blend = new KagVertexBlendEffect;
        blend->offset = b->offset;
        // The slider group is found by name, and the first match wins. With no match, the blend
        // keeps the group and index it was constructed with. A slider name that is absent from the
        // group gives index -1 from findSlider.
        for (KagSliderGroup* g : groups) {
          if (g && g->name == b->sliderGroup) {
            blend->sliderGroup = g;
            blend->sliderIndex = g->findSlider(b->slider);
            break;
          }
        }
        addEffect(blend);
        break;
      }
      default:
        // Unknown kinds are announced on standard output and skipped, not pushed on the message
        // stack.
        std::fputs("Unknown vertex effect\n", stdout);
        std::fflush(stdout);
        break;
    }
  }
}

KagVertex::KagVertex(const KagVertex& other) : KtPoint(other), normal(other.normal) { copyEffects(other); }

// The effect list moves, so only the new vertex owns the effects.
KagVertex::KagVertex(KagVertex&& other) noexcept
    : KtPoint(other), effects(std::move(other.effects)), normal(other.normal) {}

KagVertex& KagVertex::operator=(const KagVertex& other) {
  // Without this check deleteEffects would free the very effects about to be cloned.
  if (this == &other) return *this;
  KtPoint::operator=(other);
  normal = other.normal;
  deleteEffects();
  copyEffects(other);
  return *this;
}

KagVertex::~KagVertex() {
  deleteEffects();
  stamp = 0;
}

void KagVertex::copyEffects(const KagVertex& other) {
  effects.resize(other.effects.count());
  for (int i = 0; i < other.effects.count(); ++i)
    effects[i] = other.effects[i] ? other.effects[i]->clone() : nullptr;
}

void KagVertex::deleteEffects() { effects.deleteAll(); }

void KagVertex::addEffect(Kag_VertexEffect* effect) { effects.append(effect); }

void KagVertex::removeEffect(Kag_VertexEffect* effect) {
  for (int i = 0; i < effects.count(); ++i) {
    if (effects[i] != effect) continue;
    // The last entry fills the gap, so effect order is not kept; only the first matching pointer
    // is removed and deleted.
    effects[i] = effects.last();
    effects.resize(effects.count() - 1);
    delete effect;
    return;
  }
}

bool KagVertex::hasEffect(const Kag_VertexEffect* effect) const {
  for (const Kag_VertexEffect* e : effects)
    if (e == effect) return true;
  return false;
}

bool KagVertex::effectsValid() const {
  for (const Kag_VertexEffect* e : effects)
    if (!e || e->tag != Ka_VertexEffect::kTag) return false;
  return true;
}

bool KagVertex::hasDuplicateEffects() const {
  for (int i = 0; i < effects.count(); ++i)
    for (int j = i + 1; j < effects.count(); ++j)
      if (effects[i] == effects[j]) return true;
  return false;
}

float KagVertex::flexWeightSum() const {
  float sum = 0;
  // Flex and Flex2 weights are summed whatever body they name, including the vertex's own.
  for (const Kag_VertexEffect* e : effects) {
    if (!e) continue;
    if (e->kind == Ka_VertexEffect::kFlex) sum += static_cast<const KagVertexFlexEffect*>(e)->weight;
    if (e->kind == Ka_VertexEffect::kFlex2) sum += static_cast<const KagVertexFlex2Effect*>(e)->weight;
  }
  return sum;
}

void KagVertex::replaceFlex2BodyId(int oldId, int newId) {
  for (Kag_VertexEffect* e : effects) {
    if (!e || e->kind != Ka_VertexEffect::kFlex2) continue;
    auto* f = static_cast<KagVertexFlex2Effect*>(e);
    if (f->bodyId == oldId) f->bodyId = newId;
  }
}

void KagVertex::removeEffectsOfBody(int body, int parent) {
  int n = effects.count();
  int i = 0;
  // i does not advance after a removal, so the entry moved in from the end is tested too. A Flex
  // effect goes only when the removed body is the parent.
  while (i < n) {
    Kag_VertexEffect* e = effects[i];
    bool drop = e && ((e->kind == Ka_VertexEffect::kFlex2 && static_cast<KagVertexFlex2Effect*>(e)->bodyId == body) ||
                      (e->kind == Ka_VertexEffect::kFlex && body == parent));
    if (!drop) {
      ++i;
      continue;
    }
    delete e;
    effects[i] = effects[n - 1];
    --n;
  }
  effects.resize(n);
}

void KagVertex::removeFlexEffects() {
  effects.deleteWhere(
      [](Kag_VertexEffect* e) { return e->kind == Ka_VertexEffect::kFlex || e->kind == Ka_VertexEffect::kFlex2; });
}

void KagVertex::applyEffects(const KtPoint& base, const float* matrix) {
  KtPoint::operator=(base);
  // The point is reset from base before the effects run, so repeated calls do not accumulate.
  for (const Kag_VertexEffect* e : effects)
    if (e) e->apply(*this, matrix);
}

void KagVertex::flexWeights(std::map<int, float>& out, int own, int parent) const {
  for (const Kag_VertexEffect* e : effects) {
    if (!e) continue;
    if (e->kind == Ka_VertexEffect::kFlex) {
      out[parent] += static_cast<const KagVertexFlexEffect*>(e)->weight;
    } else if (e->kind == Ka_VertexEffect::kFlex2) {
      const auto* f = static_cast<const KagVertexFlex2Effect*>(e);
      if (f->bodyId != own) out[f->bodyId] += f->weight;
    }
  }
  // With no flex weight anywhere, the own body takes the whole weight.
  if (out.empty()) {
    out[own] = 1.0f;
    return;
  }
  float others = 0;
  for (const auto& [id, w] : out)
    if (id != own) others += w;
  // The own body gets what the others leave. For example, Flex 0.3 with parent 2 and Flex2 0.2 to
  // body 5 give {2: 0.3, 5: 0.2} and own 0.5. A remainder of exactly 0 adds no own entry.
  float rest = 1.0f - others;
  if (rest == 0.0f) return;
  out[own] = rest;
}

void KagVertex::setFlexWeights(const std::map<int, float>& weights, int own, int parent) {
  removeFlexEffects();
  for (const auto& [id, w] : weights) {
    // The own share stays implied as the remainder, so no effect is stored for it.
    if (id == own) continue;
    if (id == parent)
      addEffect(new KagVertexFlexEffect(w));
    else
      addEffect(new KagVertexFlex2Effect(w, id));
  }
}

void KagVertex::moveFlexWeight(int from, int to, int own, int oldParent, int newParent) {
  std::map<int, float> m;
  // Weights are read under the old parent and written under the new one, so a Flex weight can
  // become Flex2 and the reverse. Moving 5 to 7 from {5: 0.2, 7: 0.1} leaves 7 with 0.3.
  flexWeights(m, own, oldParent);
  auto f = m.find(from);
  if (from != to && f != m.end()) {
    float w = f->second;
    m.erase(f);
    m[to] += w;
  }
  setFlexWeights(m, own, newParent);
}

namespace {

int mapId(int id, const KtArray<int>* table) {
  if (!table) return id;
  // With a table, ids outside it map to -1.
  if (id < 0 || id >= table->count()) return -1;
  return (*table)[id];
}

void addModelFlex(KaVertex& out, float w, int mapped, int skip, int outParent) {
  // A weight for the skipped body is dropped, and one for the output parent becomes a plain Flex
  // effect.
  if (mapped == skip) return;
  if (mapped == outParent)
    out.addEffect(new KaVertexFlexEffect(w));
  else
    out.addEffect(new KaVertexFlex2Effect(w, mapped));
}

}  // namespace

void KagVertex::toModelVertex(KaVertex& out, int own, int skip, int parent, int outParent, const KtArray<int>* idTable,
                              KtDArray<KagSliderGroup*>& usedGroups) const {
  out.clear();
  out.setPoint(*this);
  float sum = 0;
  for (const Kag_VertexEffect* e : effects) {
    if (!e) continue;
    if (e->kind == Ka_VertexEffect::kFlex || e->kind == Ka_VertexEffect::kFlex2) {
      float w;
      int id;
      if (e->kind == Ka_VertexEffect::kFlex) {
        w = static_cast<const KagVertexFlexEffect*>(e)->weight;
        id = parent;
      } else {
        w = static_cast<const KagVertexFlex2Effect*>(e)->weight;
        id = static_cast<const KagVertexFlex2Effect*>(e)->bodyId;
      }
      // The sum also counts weights whose body is skipped, so the own remainder below does not
      // absorb them.
      if (id != own) sum += w;
      addModelFlex(out, w, mapId(id, idTable), skip, outParent);
    } else if (e->kind == Ka_VertexEffect::kBlend) {
      const auto* b = static_cast<const KagVertexBlendEffect*>(e);
      KagSliderGroup* g = b->sliderGroup;
      // Without a slider to name, there is nothing the model could read back.
      if (!g || b->sliderIndex < 0 || b->sliderIndex >= g->sliders.count()) continue;
      bool listed = false;
      for (KagSliderGroup* u : usedGroups) listed = listed || u == g;
      // Each group is appended to usedGroups only once.
      if (!listed) usedGroups.append(g);
      auto* blend = new KaVertexBlendEffect;
      blend->offset = b->offset;
      blend->sliderGroup = g->name;
      blend->slider = g->sliders[b->sliderIndex].name;
      out.addEffect(blend);
    }
  }
  // The model vertex states the own body's weight explicitly. For example, Flex2 0.25 towards body
  // 3 gives the own body 0.75, unless its mapped id is the skipped one or the remainder is exactly
  // 0.
  int mappedOwn = mapId(own, idTable);
  if (mappedOwn == skip) return;
  float rest = 1.0f - sum;
  if (rest != 0.0f) addModelFlex(out, rest, mappedOwn, skip, outParent);
}

bool KagVertex::read(FILE* in) {
  KagTextLine line;
  if (!line.read(in)) {
    KtPushError("Unable to read vertex.");
    return false;
  }
  x = line.floatToken();
  y = line.floatToken();
  z = line.floatToken();
  // A code of -1 means no effect. Codes 0 and 1 select the effect whose data follows in the file.
  long code = line.rest();
  if (code == -1) return true;
  Kag_VertexEffect* effect;
  const char* failure;
  if (code == 0) {
    effect = new KagVertexBulgeEffect;
    failure = "Unable to read Buldge effect.";
  } else if (code == 1) {
    effect = new KagVertexMorphL1V2Effect;
    failure = "Unable to read MorphL1V2 effect.";
  } else {
    KtPushError("Invalid body element vertex effect id %d.", int(code));
    return false;
  }
  // A failed effect read frees the effect and leaves the vertex without it.
  if (!effect->read(in)) {
    delete effect;
    KtPushError("%s", failure);
    return false;
  }
  addEffect(effect);
  return true;
}

int KagCompareVertexPosition(const void* a, const void* b) {
  const auto* p = static_cast<const KagVertex*>(a);
  const auto* q = static_cast<const KagVertex*>(b);
  // Orders by z, then y, then x; when a coordinate is NaN neither comparison holds and 0 comes
  // back.
  if (p->z != q->z) return p->z < q->z ? -1 : (p->z > q->z ? 1 : 0);
  if (p->y != q->y) return p->y < q->y ? -1 : (p->y > q->y ? 1 : 0);
  if (p->x != q->x) return p->x < q->x ? -1 : (p->x > q->x ? 1 : 0);
  return 0;
}

void KagVerticesToModelData(KtDArray<KaVertex>& out, KagVertex* const* vertices, int own, int skip, int parent,
                            int outParent, const KtArray<int>* idTable, KtDArray<KagSliderGroup*>& usedGroups) {
  // Converts out.count() vertices, so vertices must hold at least that many.
  for (int i = 0; i < out.count(); ++i)
    vertices[i]->toModelVertex(out[i], own, skip, parent, outParent, idTable, usedGroups);
}
