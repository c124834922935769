/*
 * Blends two frames into an in-between frame and refits one body along a spline through key
 * frames. KaInterpolateFrames first blends the raw values over the count all three frames share,
 * then hands each body map to KaInterpolateBodyTransforms, which overwrites that body's transform
 * values and attributes in out. Timecode and tags either come from the nearer frame up front or
 * are merged from a and b at the end, leaving out the tags of the interpolated attributes.
 * KaSplineBodyMotion samples the body's coordinate system at each key id and fits the body in the
 * frames between them, in id order.
 */
#include "motion/KaInterpolateFrames.h"

#include <cmath>

#include "math/KtCatmullRomSpline.h"
#include "math/KtEuler.h"
#include "math/KtQuaternion.h"

namespace {

const KtStr kMasterName("master");

KaSysVarComb reducedComb(const KaTransformView& view, const KaFrameValues& values) {
  const KaUnlockedTransform* t = view.transform();
  if (const KaSysVarComb* comb = t->combination()) return KaSysVarComb(view, *comb, values);
  // Only the constant is set, so the result carries the transform's current value read from values
  // and nothing else.
  KaSysVarComb constant;
  constant.setConstant(t->value(values));
  return constant;
}

}  // namespace

void KaCopyFrameTimecodesAndTags(KaFrame& out, const KaFrame& from) {
  if (from.masterTimecode().isSet())
    out.setTimecode(kMasterName, *from.masterTimecode().constValue(), from.percentage());
  else
    out.clearTimecode(kMasterName);
  // Set even when the master timecode was cleared, so out's percentage always follows from.
  out.setPercentage(from.percentage());
  out.copyUserTags(from.userTags(), true);
}

KaCombTranslation KaReducedCombTranslation(const KaTransformView& view, const KaFrameValues& values) {
  return KaCombTranslation(view.transform()->axis(), reducedComb(view, values));
}

KaCombRotation KaReducedCombRotation(const KaTransformView& view, const KaFrameValues& values) {
  return KaCombRotation(view.transform()->axis(), reducedComb(view, values));
}

void KaInterpolateBodyTransforms(KaFrame& out, const KaFrame& a, const KaFrame& b,
                                 const KaWritableBodyMapWrapper& wrapper, float t) {
  const KaUnlockedBodyMap* map = wrapper.bodyMap();
  if (!map) return;
  KaFrameValues& values = out.values();
  int found = 0;
  float angle[3] = {0.0f, 0.0f, 0.0f};
  const KaUnlockedTransform* rotation[3] = {nullptr, nullptr, nullptr};
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next()) {
    const KaUnlockedTransform& x = *c.item();
    // Locked transforms and types outside 0..3 are skipped, so out keeps whatever value it already
    // holds for them.
    if (!x.isUnlocked() || x.type() < 0 || x.type() > 3) continue;
    float va = x.value(a.values()), vb = x.value(b.values());
    // A plain linear blend: va = 10, vb = 20, t = 0.25 gives 12.5. A t outside 0..1 extrapolates.
    float v = va + (vb - va) * t;
    KaTransformView view(&x, wrapper.locked());
    switch (view.effectiveType()) {
      case KaUnlockedTransform::kTranslation:
        x.setValue(values, v);
        break;
      case KaUnlockedTransform::kCombTranslation:
        KaReducedCombTranslation(view, values).setValue(values, v);
        break;
      // Every other effective type is treated as a rotation. It is counted, and its blended angle
      // is kept by axis for the decision below.
      default:
        ++found;
        if (x.axis() >= 0 && x.axis() <= 2) {
          angle[x.axis()] = v;
          rotation[x.axis()] = &x;
        }
        break;
    }
  }

  int order[3];
  // With exactly three rotations, the whole body orientation is interpolated as matrices and then
  // decomposed in the body's Euler order. Any other nonzero count writes the per-angle linear
  // blends.
  if (found == 3) {
    // A body map without three rotations about different axes has no order
    // to decompose into: its rotation values stay.
    if (KaBodyEulerOrder(order, *map)) {
      KaReadOnlyBodyMapWrapper reader(map);
      KtRotMatrix ra, rb, r;
      KaBodyRotationMatrix(ra, a.values(), reader);
      KaBodyRotationMatrix(rb, b.values(), reader);
      KtInterpolateRotation(r, ra, rb, t);
      float e[3] = {0.0f, 0.0f, 0.0f}, p[3], closest[3];
      KtEulerFromRotMatrix(e, order, r);
      // p holds a's angles by axis, or 0 where no rotation was seen. When KtClosestEulerAngles
      // succeeds, its output replaces the decomposed angles.
      for (int axis = 0; axis < 3; ++axis) p[axis] = rotation[axis] ? rotation[axis]->value(a.values()) : 0.0f;
      if (KtClosestEulerAngles(closest, p, e, order))
        for (int i = 0; i < 3; ++i) e[i] = closest[i];
      KaSetBodyRotationValues(values, wrapper, e);
    }
  } else if (found > 0) {
    KaSetBodyRotationValues(values, wrapper, angle);
  }

  int bodyId = map->bodyId();
  for (const KaBodyMapAttribute& attr : map->attributes()) {
    // Kinds 1..4 are the same attributes that KaInterpolateFrames keeps out of the tag merge.
    if (attr.kind < 1 || attr.kind > 4) continue;
    double va = 0.0, vb = 0.0;
    bool hasA = attr.value(va, bodyId, a), hasB = attr.value(vb, bodyId, b);
    // Both present: blended in double. One present: copied as it is. Neither present: out is left
    // unchanged.
    if (hasA && hasB) attr.setValue(out, bodyId, va + double(t) * (vb - va));
    else if (hasA) attr.setValue(out, bodyId, va);
    else if (hasB) attr.setValue(out, bodyId, vb);
  }
}

void KaInterpolateFrames(KaFrame& out, const KaFrame& a, const KaFrame& b, const KaUnlockedMapping& mapping,
                         bool mergeTags, float t) {
  KaFrameValues& values = out.values();
  // n is the smallest of the three counts. With out 10, a 8 and b 12 values, only indices 0..7 are
  // blended and the rest of out stays.
  int n = values.count();
  if (a.values().count() < n) n = a.values().count();
  if (b.values().count() < n) n = b.values().count();
  for (int i = 0; i < n; ++i) values[i] = a.values()[i] * (1.0f - t) + b.values()[i] * t;

  // Exactly 0.5 and a NaN t both pick b.
  if (!mergeTags) KaCopyFrameTimecodesAndTags(out, (t >= 0.5f || std::isnan(t)) ? b : a);

  std::set<KtStr> excluded;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&mapping.bodyMaps()); !c.atEnd(); c.next()) {
    KaUnlockedBodyMap* map = c.item();
    // Runs after the raw blend, so each body's values written here replace the linear ones from
    // above.
    KaInterpolateBodyTransforms(out, a, b, KaWritableBodyMapWrapper(map, nullptr), t);
    for (const KaBodyMapAttribute& attr : map->attributes())
      if (attr.kind >= 1 && attr.kind <= 4) excluded.insert(attr.tagName(map->bodyId()));
  }

  if (a.hasTimecode(kMasterName) && b.hasTimecode(kMasterName)) {
    uint32_t packed = 0;
    float percentage = 0.0f;
    KaInterpolateFrameTimecodes(packed, percentage, a, b, t);
    out.setTimecode(kMasterName, packed, percentage);
  }

  if (mergeTags) {
    // a is merged before b.
    out.mergeUserTags(a, &excluded);
    out.mergeUserTags(b, &excluded);
  }
}

void KaSplineBodyMotion(KaMotion& motion, const KtArray<int>& keys, const KaWritableBodyMapWrapper& wrapper) {
  int n = keys.count();
  if (n == 0) return;
  KtDArray<float> parameters;
  KtDArray<KtCoordSystem> points;
  parameters.resize(n);
  points.resize(n);
  KaReadOnlyBodyMapWrapper reader(wrapper.bodyMap());
  for (int k = 0; k < n; ++k) {
    const KaFrame* key = motion.findFrame(keys[k]);
    // Any missing key or key not above its predecessor returns before any frame changes.
    if (!key || (k > 0 && keys[k] <= keys[k - 1])) return;
    parameters[k] = float(keys[k]);
    KaBodyCoordSystem(points[k], key->values(), reader);
  }
  // The spline's parameter is the frame id itself.
  KtCatmullRomSpline<KtCoordSystem> spline(parameters, &points);

  // The frames from the first key to the last, in id order: keys stay, the
  // others are refitted, each with the frame before as reference.
  int j = 0;
  const KaFrame* reference = nullptr;
  KtCoordSystem s;
  // Starts at the frame of keys[0], which exists, so reference is set before any fit happens. With
  // a single key, the next frame ends the loop.
  for (int i = motion.lowerBound(keys[0]); i < motion.frameCount(); ++i) {
    KaFrame* frame = motion.frame(i);
    int id = frame->id();
    if (id > keys[n - 1]) break;
    // j follows the keys in step with the ascending ids, so each key frame is passed over
    // unchanged.
    if (j < n && id == keys[j]) {
      ++j;
    } else {
      spline.evaluate(s, float(id));
      KaFitBodyToCoordSystem(s, frame->values(), wrapper, reference ? &reference->values() : nullptr,
                             kKaInnerFitOptions);
    }
    // The reference is the previous frame in id order, whether it is a key or was just refitted.
    reference = frame;
  }
}
