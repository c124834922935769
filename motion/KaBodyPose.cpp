/*
 * Reads and writes a body's pose for a frame by walking its body map's transforms in list order.
 * The readers build the body's coordinate system, its rotation matrix and its per-axis amounts.
 * setAmounts writes amounts back through those same transforms and skips locked variables.
 * KaFitBodyTransforms is the core writer: it splits a wanted rotation into Euler angles in the
 * map's rotation order, derives each translation amount from the rotations listed before it, and,
 * when asked, checks the result and reports misses on the message stack. The relative- and
 * added-motion functions build a rotation and shift, hand it to that fit with kKaInnerFitOptions,
 * and add or subtract per-axis rotation amounts instead when a body lacks a free rotation about
 * any axis. The matrix functions chain S and L up the parent links and stop at the body with id 0.
 */
#include "motion/KaBodyPose.h"

#include <cmath>
#include <sstream>

#include "base/KtMessageStack.h"
#include "math/KtEuler.h"
#include "model/KaGenericBody.h"
#include "model/KaGenericBodyWalk.h"

namespace {

const float kHalfPi = 1.5707964f;
const float kPi = 3.1415927f;

// Transforms name axes 0..2, while Euler orders from KaBodyEulerOrder use 1..3; the fit converts
// between them with order[i] - 1.
bool validAxis(int axis) { return axis >= 0 && axis <= 2; }

// A rotation or translation kind that moves something: a combination, or a
// simple transform whose id is not 0.
bool isActive(const KaUnlockedTransform& t, bool rotations) {
  return (rotations ? t.isRotationKind() : t.isTranslationKind()) && t.isUnlocked();
}

// An axis outside 0..2 leaves m unchanged.
void turnAbout(KtRotMatrix& m, int axis, float angle) {
  if (axis == 0) m.rotateX(angle);
  else if (axis == 1) m.rotateY(angle);
  else if (axis == 2) m.rotateZ(angle);
}

// Zeroing first makes an axis without an active transform read 0.0. When two transforms share an
// axis, the later one in the list overwrites the earlier.
void amountsOf(float out[3], const KaFrameValues& values, const KaUnlockedBodyMap* map, bool rotations) {
  out[0] = out[1] = out[2] = 0.0f;
  if (!map) return;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next()) {
    const KaUnlockedTransform& t = *c.item();
    if (isActive(t, rotations) && validAxis(t.axis())) out[t.axis()] = t.value(values);
  }
}

// Writes amounts[axis] through every transform of the kind that may change.
void setAmounts(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const float amounts[3],
                bool rotations) {
  const KaUnlockedBodyMap* map = wrapper.bodyMap();
  if (!map) return;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next()) {
    const KaUnlockedTransform& t = *c.item();
    // Unlike amountsOf, this filter skips the isUnlocked test; locking is checked per variable in
    // the branches below.
    if (!(rotations ? t.isRotationKind() : t.isTranslationKind()) || !validAxis(t.axis())) continue;
    if (const KaSysVarComb* comb = t.combination()) {
      // The combination is rebuilt from its terms not locked in the wrapper, so setting its value
      // moves only those variables.
      KaSysVarComb reduced(KaTransformView(&t, wrapper.locked()), *comb, values);
      reduced.setValue(values, amounts[t.axis()]);
    } else if (t.sysVarId() != 0 && !KaIsLockedSysVar(wrapper.locked(), t.sysVarId())) {
      t.setValue(values, amounts[t.axis()]);
    }
  }
}

// The Euler fit needs a free rotation about each of X, Y and Z; without all three, callers fall
// back to adding amounts.
bool allRotationsFree(const KaUnlockedBodyMap& map) {
  return KaHasUnlockedRotationX(map) && KaHasUnlockedRotationY(map) && KaHasUnlockedRotationZ(map);
}

// The rotation amounts become x's plus sign times y's, axis by axis.
void setCombinedRotations(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const KaFrameValues& x,
                          const KaFrameValues& y, float sign) {
  KaReadOnlyBodyMapWrapper reader(wrapper.bodyMap());
  float rx[3], ry[3];
  KaBodyRotationValues(rx, x, reader);
  KaBodyRotationValues(ry, y, reader);
  // For example, with x amounts (0.3, 0, 0), y amounts (0.1, 0, 0) and sign -1, the X amount
  // becomes 0.2.
  const float amounts[3] = {rx[0] + sign * ry[0], rx[1] + sign * ry[1], rx[2] + sign * ry[2]};
  setAmounts(values, wrapper, amounts, true);
}

void rotationOf(KtRotMatrix& out, const KtCoordSystem& cs) { cs.getRotation(out); }

void transposedProduct(KtRotMatrix& out, const KtRotMatrix& a, const KtRotMatrix& bT) {
  KtRotMatrix::multiply(out, a, bT);
}

// Printed as doubles with the stream's default precision of six significant digits.
std::string triple(const float v[3]) {
  std::ostringstream s;
  s << double(v[0]) << "," << double(v[1]) << "," << double(v[2]);
  return s.str();
}

}  // namespace

bool KaBodyEulerOrder(int order[3], const KaUnlockedBodyMap& map) {
  int axes[3] = {0, 0, 0};
  // rotationAxes must report exactly three axes that KtIsEulerOrder accepts. The next line also
  // rejects a repeated axis, such as 1, 2, 1.
  if (map.rotationAxes(axes) != 3 || !KtIsEulerOrder(axes)) return false;
  if (axes[0] == axes[1] || axes[1] == axes[2] || axes[0] == axes[2]) return false;
  // order is written only on success; on any false return, the caller's values stay.
  for (int i = 0; i < 3; ++i) order[i] = axes[i];
  return true;
}

void KaBodyCoordSystem(KtCoordSystem& out, const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper) {
  out = KtCoordSystem::identity;
  const KaUnlockedBodyMap* map = wrapper.bodyMap();
  if (!map) return;
  // With no body map the identity stays, so a body without one has S equal to the identity.
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next()) c.item()->apply(values, out);
}

void KaBodyRotationMatrix(KtRotMatrix& out, const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper) {
  out = KtRotMatrix::identity;
  const KaUnlockedBodyMap* map = wrapper.bodyMap();
  if (!map) return;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next()) {
    const KaUnlockedTransform& t = *c.item();
    // Only active rotation kinds turn the matrix, in list order. Translation kinds, and rotations
    // with variable id 0, are skipped.
    if (isActive(t, true)) turnAbout(out, t.axis(), t.value(values));
  }
}

void KaBodyRotationValues(float out[3], const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper) {
  amountsOf(out, values, wrapper.bodyMap(), true);
}

void KaBodyMapTranslation(float out[3], const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper) {
  amountsOf(out, values, wrapper.bodyMap(), false);
}

void KaBodyRotationAndOrigin(KtRotMatrix& rotation, KtPoint& origin, const KaFrameValues& values,
                             const KaReadOnlyBodyMapWrapper& wrapper) {
  KtCoordSystem cs;
  KaBodyCoordSystem(cs, values, wrapper);
  cs.getRotation(rotation);
  cs.getOrigin(origin);
}

void KaBodyWorldMatrix(KtCoordSystem& out, const KaGenericBody& body) {
  out = KtCoordSystem::identity;
  KtCoordSystem local;
  // The body's L comes first and each ancestor's L is multiplied after it, giving L(b)·L(parent)·…
  // for row vectors. The walk ends at the id-0 body or a null parent.
  for (const KaGenericBody* b = &body; b && b->id() != 0; b = b->parent()) out *= b->getMatrix(local);
}

void KaBodyWorldOrigin(KtPoint& out, const KaGenericBody& body) {
  KtCoordSystem w;
  KaBodyWorldMatrix(w, body);
  w.getOrigin(out);
}

void KaBodyPosedWorldMatrix(KtCoordSystem& out, const KaGenericBody& body, const KaUnlockedMapping& mapping,
                            const KaFrameValues& values) {
  out = KtCoordSystem::identity;
  KtCoordSystem m;
  // Per body, S(b) is multiplied before L(b), so the product reads S(b)·L(b)·S(parent)·L(parent)….
  // A body with no body map in the mapping adds L only.
  for (const KaGenericBody* b = &body; b && b->id() != 0; b = b->parent()) {
    if (const KaUnlockedBodyMap* map = mapping.bodyMap(b->id())) {
      KaBodyCoordSystem(m, values, KaReadOnlyBodyMapWrapper(map));
      out *= m;
    }
    out *= b->getMatrix(m);
  }
}

void KaBodyFrameDelta(KtRotMatrix& r, KtPoint& t, const KaReadOnlyBodyMapWrapper& wrapper, const KaFrameValues& a,
                      const KaFrameValues& b, int mode) {
  KtRotMatrix ra, rb, rbT;
  KtPoint oa, ob;
  KaBodyRotationAndOrigin(ra, oa, a, wrapper);
  KaBodyRotationAndOrigin(rb, ob, b, wrapper);
  KtRotMatrix::transposed(rbT, rb);
  if (ra == rb) r = KtRotMatrix::identity;
  else if (mode == 1) transposedProduct(r, rbT, ra);
  else transposedProduct(r, ra, rbT);
  // For example, oa (3, 0, 0) and ob (1, 0, 0) give T = (2, 0, 0); in mode 2, T is then expressed
  // in b's turned frame.
  t = KtPoint(oa.x - ob.x, oa.y - ob.y, oa.z - ob.z);
  if (mode == 2) t.rotateBy(rbT);
}

void KaSetBodyRotationValues(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const float angles[3]) {
  setAmounts(values, wrapper, angles, true);
}

void KaSetBodyRotationValues(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper,
                             const KtFloatArray& angles) {
  // Fewer than three angles writes nothing at all.
  if (angles.count() < 3) return;
  float a[3] = {angles[0], angles[1], angles[2]};
  setAmounts(values, wrapper, a, true);
}

void KaSetBodyTranslationValues(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper,
                                const float amounts[3]) {
  setAmounts(values, wrapper, amounts, false);
}

bool KaFitBodyTransforms(const KtRotMatrix& r, const KtPoint& t, KaFrameValues& values,
                         const KaWritableBodyMapWrapper& wrapper, const KaFrameValues* reference,
                         KaFitOptions options) {
  const KaUnlockedBodyMap* map = wrapper.bodyMap();
  if (!map) return true;
  KaReadOnlyBodyMapWrapper reader(map);
  int order[3] = {1, 2, 3};
  bool hasOrder = KaBodyEulerOrder(order, *map);
  // Indexed by axis 0..2; an axis with no free rotation cannot carry a decomposed angle.
  bool free[3] = {KaHasUnlockedRotationX(*map), KaHasUnlockedRotationY(*map), KaHasUnlockedRotationZ(*map)};

  float e[3] = {0.0f, 0.0f, 0.0f};
  float m[3];
  if (hasOrder) {
    KtEulerFromRotMatrix(e, order, r);
    float p[3] = {0.0f, 0.0f, 0.0f};
    if (reference) KaBodyRotationValues(p, *reference, reader);
    float closest[3];
    // If no closest triple is found, the raw decomposition e stays.
    if (KtClosestEulerAngles(closest, p, e, order))
      for (int i = 0; i < 3; ++i) e[i] = closest[i];
    // An axis that cannot turn and would need more than a quarter turn switches e to the other
    // triple that gives the same rotation with three different axes. For example, order 1, 2, 3
    // and e = (2.0, 0.2, 0) with X not free become (2.0+π, π−0.2, π). Only the first such axis
    // triggers the switch.
    for (int axis = 0; axis < 3; ++axis) {
      if (!free[axis] && std::fabs(e[axis]) > kHalfPi) {
        e[order[0] - 1] += kPi;
        e[order[1] - 1] = kPi - e[order[1] - 1];
        e[order[2] - 1] += kPi;
        break;
      }
    }
    // Axes without a free rotation get 0. m is also what the translation step below turns by, so
    // translations match the rotations actually written.
    for (int axis = 0; axis < 3; ++axis) m[axis] = free[axis] ? e[axis] : 0.0f;
    KaSetBodyRotationValues(values, wrapper, m);
  } else {
    // Without a full rotation order there is no sound decomposition: the
    // rotations stay as they are, and the desired angles are shown in X, Y, Z order.
    const int xyz[3] = {1, 2, 3};
    KtEulerFromRotMatrix(e, xyz, r);
    // The current amounts are kept, so translations are fitted against the rotation the body
    // really has.
    KaBodyRotationValues(m, values, reader);
  }

  // Each translation amount is T along its axis as turned by the rotations before it.
  float tv[3] = {0.0f, 0.0f, 0.0f};
  KtRotMatrix turned;
  int translations = 0;
  // Rotations met before a translation turn `turned` by their amount in m, so each translation
  // sees only the rotations listed before it. At most three translation kinds are read.
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd() && translations < 3; c.next()) {
    const KaUnlockedTransform& x = *c.item();
    int axis = x.axis();
    if (x.isTranslationKind()) {
      ++translations;
      // The amount is row `axis` of turned times t.
      if (validAxis(axis)) tv[axis] = turned(axis, 0) * t.x + turned(axis, 1) * t.y + turned(axis, 2) * t.z;
    } else if (isActive(x, true) && validAxis(axis)) {
      turnAbout(turned, axis, m[axis]);
    }
  }
  KaSetBodyTranslationValues(values, wrapper, tv);
  // Without a check, the fit reports success whatever was achieved.
  if (!options.check) return true;

  bool ok = true;
  KtRotMatrix ra, raT, d;
  float a[3];
  KaBodyRotationValues(a, values, reader);
  // The rotation is rebuilt from the amounts actually stored, so locked variables and dropped axes
  // show up as a miss.
  if (hasOrder) KtRotMatrixFromEuler(ra, a, order);
  else KaBodyRotationMatrix(ra, values, reader);
  KtRotMatrix::transposed(raT, ra);
  // d is the identity when the fit is exact; the length of its axis-angle vector is the remaining
  // turn in radians.
  KtRotMatrix::multiply(d, r, raT);
  KtPoint rv;
  KtRotationToAxisAngle(d, rv);
  float miss = KtLength(rv);
  // Negated so that a NaN miss also counts as a failure.
  if (!(miss <= options.rotationTolerance)) {
    std::ostringstream s;
    s << "Desired angles = " << triple(e) << "\n"
      << "Modified angles = " << triple(m) << "\n";
    KtPushErrorStr(s.str().c_str());
    std::ostringstream off;
    off << "Rotation would be off by " << double(miss) << " radians.\n";
    KtPushErrorStr(off.str().c_str());
    ok = false;
  }

  float b[3];
  KaBodyMapTranslation(b, values, reader);
  // Compares the stored translation amounts with tv, so a locked translation variable shows as a
  // miss.
  float dx = b[0] - tv[0], dy = b[1] - tv[1], dz = b[2] - tv[2];
  float tmiss = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(tmiss <= options.translationTolerance)) {
    std::ostringstream off;
    off << "Translation would be off by " << double(tmiss) << " inches.";
    KtPushErrorStr(off.str().c_str());
    std::ostringstream s;
    s << "Desired translation: " << triple(tv) << "\n"
      << "Actual translation: " << triple(b);
    KtPushErrorStr(s.str().c_str());
    // A rotation miss only clears ok so the translation is still checked; a translation miss
    // returns false at once.
    return false;
  }
  return ok;
}

bool KaFitBodyToCoordSystem(const KtCoordSystem& target, KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper,
                            const KaFrameValues* reference, KaFitOptions options) {
  KtRotMatrix r;
  rotationOf(r, target);
  return KaFitBodyTransforms(r, target.origin(), values, wrapper, reference, options);
}

void KaSetBodyRelativeMotion(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const KaFrameValues& a,
                             const KaFrameValues& b, int mode) {
  const KaUnlockedBodyMap* map = wrapper.bodyMap();
  if (!map) return;
  KaReadOnlyBodyMapWrapper reader(map);
  KtRotMatrix r;
  KtPoint t;
  KaBodyFrameDelta(r, t, reader, a, b, mode);
  bool allFree = allRotationsFree(*map);
  // With the identity, the fit sets translations as if unrotated. setCombinedRotations then
  // overwrites the rotation amounts with a's minus b's.
  if (!allFree) r = KtRotMatrix::identity;
  KaFitBodyTransforms(r, t, values, wrapper, nullptr, kKaInnerFitOptions);
  if (!allFree) setCombinedRotations(values, wrapper, a, b, -1.0f);
}

void KaApplyBodyFrameDelta(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const KtRotMatrix& r,
                           const KtPoint& t, const KaFrameValues& f, int mode) {
  KtRotMatrix rf, rr;
  KtPoint o, tt = t;
  KaBodyRotationAndOrigin(rf, o, f, KaReadOnlyBodyMapWrapper(wrapper.bodyMap()));
  // Mode 1 puts the offset after Rf and leaves t unturned. Other modes put r before Rf and turn t
  // by Rf.
  if (mode == 1) {
    KtRotMatrix::multiply(rr, rf, r);
  } else {
    KtRotMatrix::multiply(rr, r, rf);
    tt.rotateBy(rf);
  }
  KtPoint target(o.x + tt.x, o.y + tt.y, o.z + tt.z);
  KaFitBodyTransforms(rr, target, values, wrapper, nullptr, kKaInnerFitOptions);
}

void KaAddBodyMotion(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const KaFrameValues& p,
                     const KaFrameValues& q, int mode) {
  const KaUnlockedBodyMap* map = wrapper.bodyMap();
  if (!map) return;
  KaReadOnlyBodyMapWrapper reader(map);
  KtRotMatrix r;
  KtPoint t;
  // p's own rotation and origin serve as the offset added onto q.
  KaBodyRotationAndOrigin(r, t, p, reader);
  bool allFree = allRotationsFree(*map);
  if (!allFree) r = KtRotMatrix::identity;
  KaApplyBodyFrameDelta(values, wrapper, r, t, q, mode);
  // The sign +1 makes each rotation amount q's plus p's.
  if (!allFree) setCombinedRotations(values, wrapper, q, p, 1.0f);
}

void KaAddBodyMotionTree(KaFrameValues& values, const KaGenericBody& body, const KaLockedMapping& mapping,
                         const KaFrameValues& p, const KaFrameValues& q, int mode, bool recursive) {
  auto add = [&](const KaGenericBody& b) {
    // The mapping's locked set goes into the wrapper, so the added motion never writes a locked
    // variable. A body without a map is skipped, but its descendants are still offered when
    // recursive.
    if (KaUnlockedBodyMap* map = mapping.bodyMap(b.id()))
      KaAddBodyMotion(values, KaWritableBodyMapWrapper(map, &mapping.lockedSet()), p, q, mode);
    return true;
  };
  if (recursive)
    KaVisitGenericBodyTree(body, add);
  else
    add(body);
}

void KaBodyRestMatrix(KtCoordSystem& out, const KaGenericBody& body) {
  out = KtCoordSystem::identity;
  // The root gets the identity at once, without reading its matrix.
  if (body.id() == 0) return;
  body.getMatrix(out);
  KtCoordSystem m;
  // This is the same product as KaBodyWorldMatrix, started from the body's own L.
  for (const KaGenericBody* b = body.parent(); b && b->id() != 0; b = b->parent()) out *= b->getMatrix(m);
  out(3, 3) = 1.0f;
}

void KaBodyWorldToLocal(KtPoint& out, const KaGenericBody& body, const KtPoint& point) {
  KtCoordSystem m;
  KaBodyRestMatrix(m, body);
  // The scaled inverse also undoes scale, so a point mapped out by KaBodyLocalToWorld comes back.
  m.scaledInverse();
  KtCoordSystem::transformPoint(out, point, m);
}

void KaBodyLocalToWorld(KtPoint& out, const KaGenericBody& body, const KtPoint& point) {
  KtCoordSystem m;
  KaBodyRestMatrix(m, body);
  KtCoordSystem::transformPoint(out, point, m);
}

void KaAnimatedBodyMatrix(KtCoordSystem& out, const KaFrame& frame, const KaUnlockedMapping& mapping,
                          const KaGenericBody& body) {
  out = KtCoordSystem::identity;
  KtCoordSystem m;
  // This is the same chain as KaBodyPosedWorldMatrix, with the frame's values and an explicit
  // multiply.
  for (const KaGenericBody* b = &body; b && b->id() != 0; b = b->parent()) {
    if (const KaUnlockedBodyMap* map = mapping.bodyMap(b->id())) {
      KaBodyCoordSystem(m, frame.values(), KaReadOnlyBodyMapWrapper(map));
      KtCoordSystem::multiply(out, out, m);
    }
    KtCoordSystem::multiply(out, out, b->getMatrix(m));
  }
  out(3, 3) = 1.0f;
}

void KaAnimatedWorldToLocal(KtPoint& out, const KaFrame& frame, const KaUnlockedMapping& mapping,
                            const KaGenericBody& body, const KtPoint& point) {
  KtCoordSystem m;
  KaAnimatedBodyMatrix(m, frame, mapping, body);
  m.scaledInverse();
  KtCoordSystem::transformPoint(out, point, m);
}

void KaAnimatedLocalToWorld(KtPoint& out, const KaFrame& frame, const KaUnlockedMapping& mapping,
                            const KaGenericBody& body, const KtPoint& point) {
  KtCoordSystem m;
  KaAnimatedBodyMatrix(m, frame, mapping, body);
  KtCoordSystem::transformPoint(out, point, m);
}

void KaBodyMapMatrix(KtCoordSystem& out, const KaFrame& frame, const KaUnlockedMapping& mapping,
                     const KaGenericBody& body) {
  // A body with no body map gives a wrapper without one, so the result is the identity.
  KaBodyCoordSystem(out, frame.values(), KaReadOnlyBodyMapWrapper(mapping.bodyMap(body.id())));
}

void KaPlacementMatrix(const KaPlacement& placement, KtCoordSystem& out) {
  out = KtCoordSystem::identity;
  out.setOrigin(placement.origin);
  out.rotateZ(placement.angles[2]);
  out.rotateY(placement.angles[1]);
  // With the default zero angles and unit scale, only the origin translation remains.
  out.rotateX(placement.angles[0]);
  out.scaleAxes(placement.scale[0], placement.scale[1], placement.scale[2]);
}
