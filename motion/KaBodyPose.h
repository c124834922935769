#pragma once
// The pose of a body for a frame: the coordinate system that the transforms of
// its body map build from the frame's system-variable values, relative to the
// body's own rest matrix. Here too: the amounts read per axis, the world
// matrices of a body at rest and posed, and fitting frame values so that a
// body reaches a wanted rotation and translation without touching the
// variables its mapping locks.
//
// Pose model, row vectors: W(b) = S(b) · L(b) · W(parent), L(b) the body's rest
// matrix relative to its parent, S(b) its coordinate system for the frame (the
// identity without a body map); the body with id 0 contributes nothing.
// Rotation amounts are radians, translation amounts inches, indexed by axis
// (0 X, 1 Y, 2 Z). Only the check of a fit reports on the message stack;
// nothing here owns anything.

#include "math/KtCoordSystem.h"
#include "math/KtFloatArray.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

class KaGenericBody;

// How a fit is done and checked.
struct KaFitOptions {
  // Verify the result and report misses.
  bool check = false;
  // Read by the pose conversion: a failed fit stops it, else it is only warned about.
  bool stopOnFailure = true;
  // Radians.
  float rotationTolerance = 0.1f;
  // Inches.
  float translationTolerance = 0.1f;
};

// The options of the fits made inside the pose operations: no check, stop on
// failure, tolerances 0.1.
const KaFitOptions kKaInnerFitOptions;

// ---- reading a pose ----

// The axis numbers (1 X, 2 Y, 3 Z) of the body map's rotation kinds in list
// order; false, with order untouched, unless there are three about different axes.
bool KaBodyEulerOrder(int order[3], const KaUnlockedBodyMap& map);

// out = the identity, to which every transform of the body map applies itself
// in list order; the identity for a wrapper without a body map. Ids past the
// values read as 0.0.
void KaBodyCoordSystem(KtCoordSystem& out, const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper);
// The rotation part of KaBodyCoordSystem: every unlocked rotation kind turns
// the identity about its axis in list order.
void KaBodyRotationMatrix(KtRotMatrix& out, const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper);
// Per axis the amount of the last unlocked rotation kind about it; 0.0 for none.
void KaBodyRotationValues(float out[3], const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper);
// The same for the translation kinds: (x, y, z) of the body map's unlocked
// translation amounts, 0.0 on an axis without one.
void KaBodyMapTranslation(float out[3], const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper);
inline void KaBodyTranslationValues(const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper,
                                    float out[3]) {
  KaBodyMapTranslation(out, values, wrapper);
}
void KaBodyRotationAndOrigin(KtRotMatrix& rotation, KtPoint& origin, const KaFrameValues& values,
                             const KaReadOnlyBodyMapWrapper& wrapper);
// The rest-pose world matrix: the product of L over the body and its
// ancestors below the root (affine products).
void KaBodyWorldMatrix(KtCoordSystem& out, const KaGenericBody& body);
void KaBodyWorldOrigin(KtPoint& out, const KaGenericBody& body);
// The same with S(b) before L(b) for every body with a body map in the mapping.
void KaBodyPosedWorldMatrix(KtCoordSystem& out, const KaGenericBody& body, const KaUnlockedMapping& mapping,
                            const KaFrameValues& values);
// The turn and shift of the body in frame a relative to the reference frame
// b: R the identity when both rotations are exactly equal, else Rbᵀ·Ra for
// mode 1 and Ra·Rbᵀ otherwise; T = oa − ob, turned by Rbᵀ for mode 2.
// KaApplyBodyFrameDelta with the same mode (1 or 2) puts it back onto b.
void KaBodyFrameDelta(KtRotMatrix& r, KtPoint& t, const KaReadOnlyBodyMapWrapper& wrapper, const KaFrameValues& a,
                      const KaFrameValues& b, int mode);
inline void KaBodyRelativeTransform(KtRotMatrix& r, KtPoint& t, const KaReadOnlyBodyMapWrapper& wrapper,
                                    const KaFrameValues& a, const KaFrameValues& b, int mode) {
  KaBodyFrameDelta(r, t, wrapper, a, b, mode);
}

// ---- writing amounts; locked variables never change ----

// Gives each unlocked rotation kind the angle of its axis: a simple rotation
// through its variable, a combination through its unlocked terms. A rotation
// whose variable is locked or 0, and the translation kinds, are left alone.
void KaSetBodyRotationValues(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const float angles[3]);
// The same from an array of at least three angles; nothing with fewer.
void KaSetBodyRotationValues(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper,
                             const KtFloatArray& angles);
// The same for the translation kinds.
void KaSetBodyTranslationValues(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper,
                                const float amounts[3]);

// ---- fitting ----

// Sets the values so that the body's coordinate system turns by r and has the
// origin t as far as its free transforms allow. The angles come from r in the
// body map's rotation order, taken nearest to the reference's amounts (or to 0);
// the angles of axes without a free rotation are dropped. With options.check,
// a rotation or translation beyond its tolerance pushes two messages each and
// makes the result false. A body map without three rotations keeps its rotation
// values (and the check then reports the miss).
bool KaFitBodyTransforms(const KtRotMatrix& r, const KtPoint& t, KaFrameValues& values,
                         const KaWritableBodyMapWrapper& wrapper, const KaFrameValues* reference,
                         KaFitOptions options);
// KaFitBodyTransforms with the target's rotation part and origin.
bool KaFitBodyToCoordSystem(const KtCoordSystem& target, KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper,
                            const KaFrameValues* reference, KaFitOptions options);

// ---- relative and added motion (fits with kKaInnerFitOptions) ----

// The values get the pose of a relative to b (KaBodyFrameDelta); a body
// without all three free rotations gets the differences of the amounts.
void KaSetBodyRelativeMotion(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const KaFrameValues& a,
                             const KaFrameValues& b, int mode);
// The values get the pose for the reference frame f followed by the offset
// (r, t): for mode 1 Rf·r and o + t, otherwise r·Rf and o + t·Rf.
void KaApplyBodyFrameDelta(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const KtRotMatrix& r,
                           const KtPoint& t, const KaFrameValues& f, int mode);
inline void KaApplyBodyTransform(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const KtRotMatrix& r,
                                 const KtPoint& t, const KaFrameValues& f, int mode) {
  KaApplyBodyFrameDelta(values, wrapper, r, t, f, mode);
}
// The pose for p added onto the pose for q; a body without all three free
// rotations gets the sums of the amounts.
void KaAddBodyMotion(KaFrameValues& values, const KaWritableBodyMapWrapper& wrapper, const KaFrameValues& p,
                     const KaFrameValues& q, int mode);
// KaAddBodyMotion for the body when it has a body map, then, when recursive,
// for its descendants in order.
void KaAddBodyMotionTree(KaFrameValues& values, const KaGenericBody& body, const KaLockedMapping& mapping,
                         const KaFrameValues& p, const KaFrameValues& q, int mode, bool recursive);

// ---- body matrices of a model ----

// The identity for the root (id 0); otherwise L of the body times L of each
// ancestor below the root, element (3, 3) set to 1.
void KaBodyRestMatrix(KtCoordSystem& out, const KaGenericBody& body);
// The point through the scaled inverse of KaBodyRestMatrix, or through the matrix itself.
void KaBodyWorldToLocal(KtPoint& out, const KaGenericBody& body, const KtPoint& point);
void KaBodyLocalToWorld(KtPoint& out, const KaGenericBody& body, const KtPoint& point);
// S(b) · L(b) over the body and its ancestors below the root (full products),
// S only for bodies with a body map; element (3, 3) set to 1.
void KaAnimatedBodyMatrix(KtCoordSystem& out, const KaFrame& frame, const KaUnlockedMapping& mapping,
                          const KaGenericBody& body);
void KaAnimatedWorldToLocal(KtPoint& out, const KaFrame& frame, const KaUnlockedMapping& mapping,
                            const KaGenericBody& body, const KtPoint& point);
void KaAnimatedLocalToWorld(KtPoint& out, const KaFrame& frame, const KaUnlockedMapping& mapping,
                            const KaGenericBody& body, const KtPoint& point);
// S of the body alone: the identity without a body map.
void KaBodyMapMatrix(KtCoordSystem& out, const KaFrame& frame, const KaUnlockedMapping& mapping,
                     const KaGenericBody& body);

// Where and how an object is placed: origin, angles about x, y, z, scale per axis.
struct KaPlacement {
  KtPoint origin;
  float angles[3] = {0.0f, 0.0f, 0.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
};

// The origin as translation, turned about z, then y, then x by the angles,
// the three axis rows scaled.
void KaPlacementMatrix(const KaPlacement& placement, KtCoordSystem& out);
