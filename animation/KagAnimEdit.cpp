// Motion editing through an animation: frames filled in, eased, fitted,
// interpolated, splined, smoothed and retimed.
#include <algorithm>
#include <memory>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "math/KtFColor.h"
#include "math/KtInterpCurve.h"
#include "math/KtQuaternion.h"
#include "math/KtRotMatrix.h"
#include "model/Ka_MatAttr.h"
#include "motion/KaBodyPose.h"
#include "motion/KaChangeBodyMotion.h"
#include "motion/KaFrame.h"
#include "motion/KaInterpolateFrames.h"
#include "motion/KaMotion.h"
#include "motion/KaRetimeFrames.h"
#include "motion/KaUnlockedMapping.h"

// record is the KagCallback itself; a missing callback or function lets the operation continue
// (true).
bool KagCallback::call(KagAnim*, KaMotion& destination, void* record, int counter) {
  auto* callback = static_cast<KagCallback*>(record);
  if (!callback || !callback->function) return true;
  return callback->function(callback->context, destination, callback->data, counter);
}

// Span divided by the mean of a and b, plus one, then rounded by adding 0.5 and truncating.
// Example: f0 0, f1 10, a 1, b 3 gives 10 / 2 + 1.5 = 6.5, so 6.
int KagFrameCount(float f0, float f1, float a, float b) { return int((f1 - f0) / ((a + b) * 0.5f) + 1.5f); }

// Continues the motion from a to b one more step: rotation (R_B R_A^T) R_B, origin 2b - a.
// Example: origins (0,0,0) and (1,2,0) give (2,4,0).
KtCoordSystem& KtExtrapolateCoordSystem(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b) {
  KtRotMatrix ra, rb;
  a.getRotation(ra);
  b.getRotation(rb);
  KtRotMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // (R_B R_A^T)(i, j)
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += rb(i, k) * ra(j, k);
      r(i, j) = sum;
    }
  KtRotMatrix result;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += r(i, k) * rb(k, j);
      result(i, j) = sum;
    }
  out = KtCoordSystem::identity;
  out.setRotation(result);
  out(0, 3) = out(1, 3) = out(2, 3) = 0.0f;
  // Origins are read from row 3 of a and b.
  out.setOrigin(KtPoint(2 * b(3, 0) - a(3, 0), 2 * b(3, 1) - a(3, 1), 2 * b(3, 2) - a(3, 2)));
  out(3, 3) = 1.0f;
  return out;
}

// Frames before from are copied as they are, missing ids in [from, to) are filled by interpolating
// the nearest frames with data, and frames at or after to are copied. Example: data at 1 and 4,
// with from 1 and to 4: frame 1 is copied, 2 and 3 get t = 1/3 and 2/3, and 4 is copied.
bool KagAnim::resampleFrames(int from, int to, KaMotion& destination, const KtInterpCurve* easing,
                             FrameCallback callback, void* data) {
  // An empty motion leaves destination untouched and succeeds.
  if (!motion || motion->frameCount() == 0) return true;
  KaUnlockedMapping none;
  const KaUnlockedMapping& map = mapping ? *mapping : none;
  int f = motion->frame(0)->id();
  while (f < from) {
    if (const KaFrame* record = frameRecord(f)) destination.appendFrame(*record);
    f = nextFrameWithData(f);
    // No frame with data reaches from: all earlier frames are copied and the call succeeds.
    if (f == -1) return true;
  }
  int prev = f, next = f;
  // The loop ends once no frame with data follows, so ids after the last one are not generated.
  for (int k = f; k < to && next != -1; ++k) {
    if (k == next) {
      destination.appendFrame(*frameRecord(k));
      prev = k;
      next = nextFrameWithData(k);
      continue;
    }
    // A false callback aborts and leaves destination partly filled.
    if (callback && !callback(this, destination, data, k)) return false;
    const KaFrame* a = frameRecord(prev);
    const KaFrame* b = frameRecord(next);
    // The frame is a copy of a, renumbered to k, before interpolation writes into it.
    KaFrame frame(*a);
    frame.setId(k);
    float t = float(k - prev) / float(next - prev);
    if (easing) t = easing->value(t);
    KaInterpolateFrames(frame, *a, *b, map, false, t);
    destination.appendFrame(frame);
  }
  // From the first frame with data at or after `to` (a frame already written stays single).
  int g = frameRecord(to) ? to : nextFrameWithData(to);
  // Only ids above the last appended frame are added, so destination ids stay strictly increasing.
  for (; g != -1; g = nextFrameWithData(g))
    if (destination.frameCount() == 0 || destination.frame(destination.frameCount() - 1)->id() < g)
      destination.appendFrame(*frameRecord(g));
  return true;
}

// Returns white when there is no override material, no diffuse attribute, or a diffuse attribute
// that is not RGB.
KtFColor KagMaterialDiffuseColor(const KagAnimDrawAttr_t& attr) {
  const Ka_MatAttr* diffuse = attr.overrideMaterial ? attr.overrideMaterial->findAttr(Ka_MatAttr::kDiffuse) : nullptr;
  if (const auto* rgb = dynamic_cast<const Ka_MatRGBAttr*>(diffuse)) return KtFColor(rgb->r, rgb->g, rgb->b);
  return KtFColor(1.0f, 1.0f, 1.0f);
}

namespace {

// Visits the body's descendants, each before its children, without recursion
// (a chain may be very deep); stops when visit answers false, and answers that.
template <class Body, class Visit>
bool eachDescendant(Body* body, Visit visit) {
  // The start body itself is passed over without calling visit; the result is false once visit
  // answers false.
  return KagVisitSubtree(body, [&](Body* b) { return b == body || visit(b); });
}

float eased(const KtInterpCurve* easing, float t) { return easing ? easing->value(t) : t; }

// The mapping's body map for the body with the mapping's locked set.
KaWritableBodyMapWrapper entryOf(const KaUnlockedMapping& mapping, int bodyId) {
  return KaWritableBodyMapWrapper(mapping.bodyMap(bodyId), mapping.lockedSysVars());
}

// A fit as the editing operations make it: no check, stop on failure, tolerances 0.1.
bool fitTo(const KtCoordSystem& target, KaFrameValues& values, const KaWritableBodyMapWrapper& entry,
           const KaFrameValues& seed) {
  // The seed may be the values being rewritten.
  KaFrameValues reference(seed);
  // Options: no check, stop on failure, and both tolerances 0.1.
  return KaFitBodyToCoordSystem(target, values, entry, &reference, KaFitOptions{false, true, 0.1f, 0.1f});
}

}  // namespace

// For each id stepFrameId gives strictly between from and to, only this body's transforms are
// interpolated between the two end frames. Example: from 10 and to 20 with frames 10, 15, 20:
// frame 15 gets t 0.5 and the call returns 20.
int KagInterpolateBodyFrames(KaMotion& motion, int from, int to, const KaWritableBodyMapWrapper& entry,
                             const KtInterpCurve* easing) {
  const KaFrame* a = motion.findFrame(from);
  const KaFrame* b = motion.findFrame(to);
  // Missing end frames or an empty range answer -1 and change nothing.
  if (!a || !b || to <= from) return -1;
  int f = motion.stepFrameId(from, 1);
  for (; f != -1 && f < to; f = motion.stepFrameId(f, 1)) {
    float t = eased(easing, float(f - from) / float(to - from));
    KaInterpolateBodyTransforms(*motion.findFrame(f), *a, *b, entry, t);
  }
  // Returns the id the walk stopped at: to or beyond, or -1 when the steps ran out.
  return f;
}

// Each frame g strictly between from and to is written from the source sampled at x = from + n *
// easing(k / n). Example: from 0 and to 10, with easing 0.25 at k 5: x 2.5, so frames 2 and 3
// blend at 0.5 into frame 5.
bool KagAnim::easeFrameRange(KaMotion& destination, KagBody* body, bool recursive, int from, int to,
                             const KtInterpCurve* easing, FrameCallback callback, void* data) {
  KaUnlockedMapping none;
  const KaUnlockedMapping& map = mapping ? *mapping : none;
  // A body's transforms are written without the locked set.
  KaWritableBodyMapWrapper entry(body ? map.bodyMap(body->id()) : nullptr, nullptr);
  // A null body rewrites whole frames, through an entry with no body map.
  int n = to - from;
  // A body without a body map writes nothing, but its descendants are still eased below.
  if ((!body || entry.bodyMap()) && n > 1) {
    for (int k = 1; k < n; ++k) {
      int g = from + k;
      if (callback && !callback(this, destination, data, g)) return false;
      // Without easing the samples land on whole frame numbers.
      double x = easing ? from + double(n) * easing->value(float(k) / float(n)) : double(g);
      // A curve that leaves the range lands on no frame.
      if (!(x >= 1.0 && x <= double(kKaMaxFrameId))) continue;
      // s is the source frame below x, and frac the blend toward s + 1.
      int s = int(x);
      double frac = x - s;
      KaFrame* d = destination.findFrame(g);
      const KaFrame* rs = frameRecord(s);
      if (!d || !rs) continue;
      if (frac > 0) {
        const KaFrame* rs1 = frameRecord(s + 1);
        if (!rs1) continue;
        if (!body) {
          int id = d->id();
          KaInterpolateFrames(*d, *rs, *rs1, map, false, float(frac));
          // The destination keeps its own id, which interpolation from the source would overwrite.
          d->setId(id);
        } else {
          KaInterpolateBodyTransforms(*d, *rs, *rs1, entry, float(frac));
        }
      } else if (!body) {
        // An exact sample copies every value of the source frame.
        d->setValues(rs->values());
      } else {
        // Only the body's own transforms: the other bodies in the frame stay.
        KaCopyBodyValues(d->values(), entry, rs->values(), rs->values(), false);
      }
    }
  }
  // Descendants are visited with recursive false because eachDescendant already covers the whole
  // subtree; the first false callback stops the walk.
  if (body && recursive)
    return eachDescendant(body, [&](KagBody* b) {
      return easeFrameRange(destination, b, false, from, to, easing, callback, data);
    });
  return true;
}

// Fails without the frame, a mapping, or a body map for the body; otherwise it answers with the
// fit's result.
bool KagAnim::fitBodyAtFrame(const KagBody& body, const KtCoordSystem& target, int f, bool seedFromPrevious) {
  KaFrame* record = frameRecord(f);
  if (!record || !mapping) return false;
  KaWritableBodyMapWrapper entry = entryOf(*mapping, body.id());
  if (!entry.bodyMap()) return false;
  const KaFrame* seed = record;
  // Falls back to the frame itself as seed when there is no earlier frame with data.
  if (seedFromPrevious) {
    int p = previousFrameWithData(f);
    if (p != -1 && frameRecord(p)) seed = frameRecord(p);
  }
  return fitTo(target, record->values(), entry, seed->values());
}

void KagAnim::interpolateBodyTree(const KagBody& body, KaMotion& motion, const KaUnlockedMapping& mapping, int from,
                                  int to, bool recursive, const KtInterpCurve* easing) {
  KaWritableBodyMapWrapper entry = entryOf(mapping, body.id());
  if (entry.bodyMap()) KagInterpolateBodyFrames(motion, from, to, entry, easing);
  // Descendants get recursive false, since eachDescendant already reaches the whole subtree.
  if (recursive)
    eachDescendant(&body, [&](const KagBody* b) {
      interpolateBodyTree(*b, motion, mapping, from, to, false, easing);
      return true;
    });
}

void KagAnim::splineBodyTree(const KagBody& body, KaMotion& motion, const KaUnlockedMapping& mapping,
                             const KtArray<int>& frames, bool recursive) {
  KaWritableBodyMapWrapper entry = entryOf(mapping, body.id());
  if (entry.bodyMap()) KaSplineBodyMotion(motion, frames, entry);
  if (recursive)
    eachDescendant(&body, [&](const KagBody* b) {
      splineBodyTree(*b, motion, mapping, frames, false);
      return true;
    });
}

// Keys must rise strictly and exist in both this motion and destination; otherwise the call
// returns with nothing changed. Each body's key values are copied into a scratch motion spanning
// first..last and splined there, and KaChangeBodyMotion then writes first..last back into
// destination.
void KagAnim::splineBodiesThroughKeys(KaMotion& destination, const KtArray<int>& keys,
                                      const KtList<KagBody*>& bodies, bool relative) {
  if (!motion || !mapping || keys.count() == 0) return;
  int first = keys[0], last = keys[keys.count() - 1];
  for (int k = 0; k < keys.count(); ++k) {
    // Both checks run before any write, so a bad key leaves everything as it was.
    if (k > 0 && keys[k] <= keys[k - 1]) return;
    if (!frameRecord(keys[k]) || !destination.findFrame(keys[k])) return;
  }
  // The fits write through a locked mapping: the animation's own when it is one.
  std::unique_ptr<KaLockedMapping> copy;
  const KaLockedMapping* locked = dynamic_cast<const KaLockedMapping*>(mapping);
  if (!locked) {
    copy.reset(new KaLockedMapping(*mapping));
    locked = copy.get();
  }
  // As many values as the motion's frames hold, whatever its declared count.
  KaMotion work(std::max(motion->numSysVars(), frameRecord(first)->numValues()), last - first + 1);
  // Shifts the ids of frames 1..n by first - 1, so that work.findFrame(key) finds every key.
  // Example: first 5 and last 8: ids 1..4 become 5..8.
  work.shiftFrameIds(1, last - first + 1, first - 1);
  KtArray<KagBody*> moved;
  for (KtListReadCursor<KagBody*> c(&bodies); !c.atEnd(); c.next()) {
    KagBody* body = c.item();
    if (!body) continue;
    KaWritableBodyMapWrapper entry = entryOf(*locked, body->id());
    if (!entry.bodyMap()) continue;
    moved.append(body);
    for (int key : keys)
      KaCopyBodyValues(work.findFrame(key)->values(), entry, frameRecord(key)->values(),
                       destination.findFrame(key)->values(), relative);
  }
  // Splining starts only after every body's key values are in work.
  for (KagBody* body : moved) KaSplineBodyMotion(work, keys, entryOf(*locked, body->id()));
  // With relative set, this motion is passed along as well.
  for (KagBody* body : moved)
    KaChangeBodyMotion(*body, *locked, destination, *body, *locked, work, first, last, first, false,
                       relative ? motion : nullptr, 1, nullptr);
}

// Smooths frame k from a window of frames k-2..k+2: the two outer extrapolations are averaged, the
// two neighbours are averaged, a third of the way is taken from the neighbour average toward the
// extrapolation average, and the result is averaged with frame k's own pose. That pose is then
// fitted from frame k's source values.
void KagAnim::smoothBodyMap(KaMotion& destination, const KaMotion& source, int i, int end,
                            const KaWritableBodyMapWrapper& entry) {
  if (!entry.bodyMap() || end < i + 4) return;
  // A window of five poses around frame k; a slot without a source frame is not valid.
  KtCoordSystem c[5];
  bool valid[5];
  auto load = [&](int slot, int id) {
    const KaFrame* f = source.findFrame(id);
    valid[slot] = f != nullptr;
    if (f) bodyMapMatrix(c[slot], f, entry);
  };
  // Slots 0..3 start at i..i+3; each step loads k+2 into slot 4, then shifts the window down by
  // one.
  for (int j = 0; j < 4; ++j) load(j, i + j);
  // k runs from i+2 to end-2. Example: i 1 and end 6 smooth frames 3 and 4; an end below i+4
  // smooths none.
  for (int k = i + 2; k + 1 < end; ++k) {
    load(4, k + 2);
    KaFrame* d = destination.findFrame(k);
    const KaFrame* seed = source.findFrame(k);
    if (d && valid[0] && valid[1] && valid[2] && valid[3] && valid[4]) {
      KtCoordSystem e1, e2, m1, m2, m3, target;
      KtExtrapolateCoordSystem(e1, c[0], c[1]);
      KtExtrapolateCoordSystem(e2, c[4], c[3]);
      KtInterpolateCoordSystemInto(m1, e1, e2, 0.5f);
      KtInterpolateCoordSystemInto(m2, c[1], c[3], 0.5f);
      KtInterpolateCoordSystemInto(m3, m2, m1, 1.0f / 3.0f);
      KtInterpolateCoordSystemInto(target, m3, c[2], 0.5f);
      // A missing window frame, or no destination frame k, leaves frame k as it was.
      fitTo(target, d->values(), entry, seed->values());
    }
    for (int j = 0; j < 4; ++j) {
      c[j] = c[j + 1];
      valid[j] = valid[j + 1];
    }
  }
}

bool KagAnim::smoothBodyTree(KaMotion& destination, KagBody* body, bool recursive, int i, int end, int pass,
                             FrameCallback callback, void* data) {
  if (!body || !motion) return true;
  KaWritableBodyMapWrapper entry = bodyMapEntry(body->id());
  if (entry.bodyMap()) {
    smoothBodyMap(destination, *motion, i, end, entry);
    // The callback runs once per body that has a map, with the pass number; false stops the walk.
    if (callback && !callback(this, destination, data, pass)) return false;
  }
  if (recursive)
    return eachDescendant(body, [&](KagBody* b) {
      return smoothBodyTree(destination, b, false, i, end, pass, callback, data);
    });
  return true;
}

// Without motion, destination becomes empty. Otherwise it starts as a copy of the motion, and
// passes of 0 or less return that copy.
bool KagAnim::smoothMotion(KaMotion& destination, KagBody* body, bool recursive, int i, int end, int passes,
                           FrameCallback callback, void* data) {
  if (!motion) {
    destination = KaMotion();
    return true;
  }
  destination = *motion;
  if (passes <= 0) return true;
  if (!smoothBodyTree(destination, body, recursive, i, end, 1, callback, data)) return false;
  // Each later pass smooths the result of the one before: the motion is
  // switched to a copy of it meanwhile.
  KaMotion* own = motion;
  bool result = true;
  // Each later pass reads a copy of the previous result, through motion pointing at it; the first
  // false from a pass ends the loop.
  for (int pass = 2; pass <= passes && result; ++pass) {
    KaMotion work(destination);
    // motion is restored right after the pass, before work goes out of scope; nothing returns in
    // between.
    motion = &work;
    result = smoothBodyTree(destination, body, recursive, i, end, pass, callback, data);
    motion = own;
  }
  return result;
}

bool KagAnim::smoothModelMotion(KaMotion& destination, bool recursive, int i, int end, int passes,
                                FrameCallback callback, void* data) {
  // Without a model or bodies, root is null and the result is an unsmoothed copy.
  KagBody* root = model && model->bodies().count() > 0 ? model->bodies()[0] : nullptr;
  return smoothMotion(destination, root, recursive, i, end, passes, callback, data);
}

void KagAnim::interpolateMappedBodies(const KaMotion* reference, int a, int b, int mode,
                                      const KtInterpCurve* easing) {
  // Only body maps whose body exists in the model are handled, each with the mapping's locked set.
  if (!mapping || !model || !reference) return;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&mapping->bodyMaps()); !c.atEnd(); c.next()) {
    KaUnlockedBodyMap* map = c.item();
    if (!map || !model->body(map->bodyId())) continue;
    interpolateBodyDelta(reference, a, b, KaWritableBodyMapWrapper(map, mapping->lockedSysVars()), mode, easing);
  }
}

// Measures this motion's offset from reference at a and at b. For each frame with data strictly
// between them, it blends the two offsets and applies the blend through KaApplyBodyFrameDelta,
// into the frame's values, from the reference frame's values.
void KagAnim::interpolateBodyDelta(const KaMotion* reference, int a, int b, const KaWritableBodyMapWrapper& entry,
                                   int mode, const KtInterpCurve* easing) {
  if (!reference || !entry.bodyMap() || b <= a) return;
  const KaFrame* fa = frameRecord(a);
  const KaFrame* fb = frameRecord(b);
  const KaFrame* ra = reference->findFrame(a);
  const KaFrame* rb = reference->findFrame(b);
  if (!fa || !fb || !ra || !rb) return;
  KaReadOnlyBodyMapWrapper reader(entry.bodyMap());
  KtRotMatrix rotA, rotB;
  KtPoint dA, dB;
  KaBodyFrameDelta(rotA, dA, reader, fa->values(), ra->values(), mode);
  KaBodyFrameDelta(rotB, dB, reader, fb->values(), rb->values(), mode);
  // When both offsets are zero, there is nothing to spread.
  if (rotA == KtRotMatrix::identity && rotB == KtRotMatrix::identity && dA.x == 0 && dA.y == 0 && dA.z == 0 &&
      dB.x == 0 && dB.y == 0 && dB.z == 0)
    return;
  // An a at or past frameIndexSize writes no frames.
  if (a >= frameIndexSize()) return;
  for (int f = nextFrameWithData(a); f != -1 && f < b; f = nextFrameWithData(f)) {
    KaFrame* record = frameRecord(f);
    const KaFrame* rf = reference->findFrame(f);
    if (!record || !rf) continue;
    float t = eased(easing, float(f - a) / float(b - a));
    KtRotMatrix r;
    KtInterpolateRotation(r, rotA, rotB, t);
    // Example: at t 0.25, the offset is 0.75 dA + 0.25 dB.
    KtPoint d((1 - t) * dA.x + t * dB.x, (1 - t) * dA.y + t * dB.y, (1 - t) * dA.z + t * dB.z);
    KaApplyBodyFrameDelta(record->values(), entry, r, d, rf->values(), mode);
  }
}

namespace {

// The animation's callback behind a motion source's.
struct RetimeContext {
  // Carries the animation, its callback and its data through the motion source's opaque context.
  KagAnim* anim;
  KagAnim::FrameCallback callback;
  void* data;
};

// A null callback never stops retiming.
bool retimeAdapter(const KaMotionSource*, KaMotion* out, void* context, int frame) {
  auto* c = static_cast<RetimeContext*>(context);
  return !c->callback || c->callback(c->anim, *out, c->data, frame);
}

}  // namespace

// Without a model, the body table is built from an empty array; the source bundles the table,
// mapping and motion, and KaRetimeFrames' result is returned.
bool KagAnim::retimeFrames(int first, int last, int count, KaMotion& out, const KtInterpCurve* curve,
                           FrameCallback callback, void* data) {
  KtDArray<KagBody*> noBodies;
  KaBodyArrayTable<KagBody> table(model ? model->bodies() : noBodies);
  KaMotionSource source{&table, mapping, motion};
  RetimeContext context{this, callback, data};
  return KaRetimeFrames(source, first, last, count, out, curve, retimeAdapter, &context);
}

// Same set-up as retimeFrames, with start and end rates instead of a curve.
bool KagAnim::retimeFramesEased(int first, int last, int count, KaMotion& out, FrameCallback callback, void* data,
                                float startRate, float endRate) {
  KtDArray<KagBody*> noBodies;
  KaBodyArrayTable<KagBody> table(model ? model->bodies() : noBodies);
  KaMotionSource source{&table, mapping, motion};
  RetimeContext context{this, callback, data};
  return KaRetimeFramesEased(source, first, last, count, out, retimeAdapter, &context, startRate, endRate);
}
