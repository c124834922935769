/*
 * Holds a vertex position and a list of effect pointers, and reads and writes a vertex line: x y
 * z, then effect records each introduced by a code, then -1. Effects added through addFlexEffect
 * and addFlex2Effect are merged: an incoming flex effect adds its weight to an existing flex
 * effect, and a flex2 effect does so for one with the same body id. These methods return false
 * when they merge, and read then deletes the object that was merged away. The flex2 helpers
 * rename, collect, check and rescale effects by body id. KaPolygonNormal computes a polygon's
 * normal from vertex positions.
 */
#include "model/KaVertex.h"

#include <iostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "math/KtCoordSystem.h"
#include "math/KtPolygon.h"
#include "model/KaRecordIO.h"

void KaVertex::setPoint(const KtPoint& p) {
  x = p.x;
  y = p.y;
  z = p.z;
}

void KaVertex::addEffect(Ka_VertexEffect* effect) { effects.append(effect); }

void KaVertex::removeEffect(Ka_VertexEffect* effect) {
  for (int i = 0; i < effects.count(); ++i) {
    if (effects[i] != effect) continue;
    // The last pointer fills the gap, so order is not kept: removing a from [a, b, c] gives [c,
    // b]. Only the first match is removed, and the effect is not deleted here.
    effects[i] = effects.last();
    effects.last() = nullptr;
    effects.resize(effects.count() - 1);
    return;
  }
}

bool KaVertex::addFlexEffect(KaVertexFlexEffect* effect) {
  for (Ka_VertexEffect* e : effects) {
    if (e && e->kind == Ka_VertexEffect::kFlex) {
      // Only the first flex effect found takes the weight. On a false return the caller still owns
      // `effect`.
      static_cast<KaVertexFlexEffect*>(e)->weight += effect->weight;
      return false;
    }
  }
  addEffect(effect);
  return true;
}

bool KaVertex::addFlex2Effect(KaVertexFlex2Effect* effect) {
  for (Ka_VertexEffect* e : effects) {
    if (e && e->kind == Ka_VertexEffect::kFlex2) {
      KaVertexFlex2Effect* f = static_cast<KaVertexFlex2Effect*>(e);
      // Flex2 effects for different bodies keep separate entries.
      if (f->bodyId == effect->bodyId) {
        f->weight += effect->weight;
        return false;
      }
    }
  }
  addEffect(effect);
  return true;
}

void KaVertex::replaceFlex2BodyId(int oldId, int newId) {
  for (Ka_VertexEffect* e : effects) {
    if (!e || e->kind != Ka_VertexEffect::kFlex2) continue;
    KaVertexFlex2Effect* f = static_cast<KaVertexFlex2Effect*>(e);
    // Renaming can leave two flex2 effects on the same body, which hasDistinctFlex2Bodies then
    // reports.
    if (f->bodyId == oldId) f->bodyId = newId;
  }
}

void KaVertex::collectFlex2BodyIds(KtList<int>& ids) const {
  for (const Ka_VertexEffect* e : effects) {
    if (!e || e->kind != Ka_VertexEffect::kFlex2) continue;
    int id = static_cast<const KaVertexFlex2Effect*>(e)->bodyId;
    // Ids are appended after what the list already holds, each at most once, in first-seen order.
    if (!ids.contains(id)) ids.append(id);
  }
}

bool KaVertex::hasDistinctFlex2Bodies() const {
  for (int i = 0; i < effects.count(); ++i) {
    const Ka_VertexEffect* e = effects[i];
    if (!e || e->kind != Ka_VertexEffect::kFlex2) continue;
    int id = static_cast<const KaVertexFlex2Effect*>(e)->bodyId;
    // Each flex2 body id is compared with every earlier entry.
    for (int k = 0; k < i; ++k) {
      const Ka_VertexEffect* before = effects[k];
      if (before && before->kind == Ka_VertexEffect::kFlex2 &&
          static_cast<const KaVertexFlex2Effect*>(before)->bodyId == id)
        return false;
    }
  }
  return true;
}

void KaVertex::normalizeFlex2Weights() {
  float sum = 0;
  for (const Ka_VertexEffect* e : effects)
    if (e && e->kind == Ka_VertexEffect::kFlex2) sum += static_cast<const KaVertexFlex2Effect*>(e)->weight;
  // Weights are only scaled down. A sum of 1.5 multiplies each weight by 2/3, while a sum of 0.8
  // is left as it is. A NaN sum also returns here.
  if (!(sum > 1.0f)) return;
  float scale = 1.0f / sum;
  for (Ka_VertexEffect* e : effects)
    if (e && e->kind == Ka_VertexEffect::kFlex2) static_cast<KaVertexFlex2Effect*>(e)->weight *= scale;
}

void KaVertex::transform(const KtCoordSystem& m) {
  // The old coordinates are copied first because x is overwritten before y and z are computed. Row
  // 3 of m supplies the translation.
  float px = x, py = y, pz = z;
  x = px * m(0, 0) + py * m(1, 0) + pz * m(2, 0) + m(3, 0);
  y = px * m(0, 1) + py * m(1, 1) + pz * m(2, 1) + m(3, 1);
  z = px * m(0, 2) + py * m(1, 2) + pz * m(2, 2) + m(3, 2);
}

void KaVertex::clear() {
  x = y = z = 0;
  effects.clear();
}

// The position is set before the effects are read, so a failure keeps it along with the effects
// read so far.
void KaVertex::read(std::istream& in, int* mergedCount) {
  KtPoint p;
  if (!KaReadPoint(in, p)) {
    KtPushError("Unable to read x,y and z.");
    return;
  }
  setPoint(p);
  for (;;) {
    int code = 0;
    if (!(in >> code)) {
      KtPushError("Unable to read effect type.");
      return;
    }
    Ka_VertexEffect* effect = nullptr;
    const char* failure = nullptr;
    switch (code) {
      case -1:
        return;
      case 0:
        effect = new KaVertexBulgeEffect();
        failure = "Unable to read bulge effect.";
        break;
      case 1:
        effect = new KaVertexMorphL1V2Effect();
        failure = "Unable to read morph effect.";
        break;
      case 2:
        effect = new KaVertexFlexEffect();
        failure = "Unable to read flex effect.";
        break;
      case 3:
        effect = new KaVertexFlex2Effect();
        failure = "Unable to read flex2 effect.";
        break;
      default:
        KtPushError("Unknown vertex effect type - %d.", code);
        return;
    }
    KtMessageMark mark;
    effect->read(in);
    // Failure is judged by new messages, not by the stream. The unattached effect is deleted.
    if (mark.newError()) {
      KtPushError("%s", failure);
      delete effect;
      return;
    }
    bool taken = true;
    // Only flex (2) and flex2 (3) effects are merged. Bulge and morph effects are always appended.
    if (code == 2)
      taken = addFlexEffect(static_cast<KaVertexFlexEffect*>(effect));
    else if (code == 3)
      taken = addFlex2Effect(static_cast<KaVertexFlex2Effect*>(effect));
    else
      addEffect(effect);
    // For example, flex2 effects for body 4 with weights 0.3 and 0.2 leave one effect of weight
    // 0.5, delete the second object and add 1 to mergedCount.
    if (!taken) {
      if (mergedCount) ++*mergedCount;
      delete effect;
    }
  }
}

void KaVertex::write(std::ostream& out) const {
  KtWriteFloatExact(out, x) << "   ";
  KtWriteFloatExact(out, y) << "   ";
  KtWriteFloatExact(out, z) << "   ";
  if (!out) {
    KtPushError("Unable to write x,y and z.");
    return;
  }
  for (const Ka_VertexEffect* e : effects) {
    if (!e) continue;
    // An effect with a negative code is skipped, with a note on standard output rather than on the
    // message stack.
    int code = Ka_VertexEffect::fileCode(e->kind);
    if (code < 0) {
      std::cout << "Unknown effect type" << std::endl;
      continue;
    }
    KtMessageMark mark;
    out << code << " ";
    e->write(out);
    out << " ";
    if (mark.newError()) {
      KtPushError("Unable to write effect.");
      return;
    }
  }
  // The -1 matches the reader's end-of-effects code.
  out << -1 << std::endl;
}

KtPoint KaPolygonNormal(const KtArray<KaVertex>& vertices) {
  KtArray<KtPoint> points(vertices.count());
  // The vertex positions are copied into a point array for KtPolygonNormal.
  for (int i = 0; i < vertices.count(); ++i) points[i] = vertices[i];
  KtPoint normal;
  KtPolygonNormal(normal, points);
  return normal;
}
