// Retargeting a motion between models with other rest matrices.

#include "motion/KaRetargetMotion.h"

#include "math/KtEuler.h"
#include "modelfile/KaModel.h"
#include "motion/KaBodyPose.h"

namespace {

// The matrix from the body's parent to the root; the identity without a parent.
KtCoordSystem parentToRoot(const KaGenericBody& body) {
  const KaGenericBody* parent = body.parent();
  return parent ? KaBodyToRootMatrix(*parent) : KtCoordSystem::identity;
}

bool rotationIsIdentity(const KtCoordSystem& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (m(r, c) != (r == c ? 1.0f : 0.0f)) return false;
  return true;
}

// D = Mb · Pb · Ps⁻¹ · Ms⁻¹: from the target body's rest frame to the source body's.
KtCoordSystem restDifference(const KaBody& target, const KaBody& source) {
  KtCoordSystem sourceMatrixInverse, sourceParentInverse, d;
  KtCoordSystem::scaledInverse(sourceMatrixInverse, source.matrix());
  KtCoordSystem::scaledInverse(sourceParentInverse, parentToRoot(source));
  KtCoordSystem::multiply(d, target.matrix(), parentToRoot(target));
  KtCoordSystem::multiply(d, d, sourceParentInverse);
  KtCoordSystem::multiply(d, d, sourceMatrixInverse);
  return d;
}

}  // namespace

void KaUnlockedTransformsByCode(const KaUnlockedTransform* table[6], const KaUnlockedBodyMap* bodyMap) {
  for (int code = 1; code <= 6; ++code) {
    const KaUnlockedTransform* t = bodyMap ? bodyMap->transform(code) : nullptr;
    table[code - 1] = t && t->isUnlocked() ? t : nullptr;
  }
}

void KaRetargetMotion(KaUnlockedMapping& outMapping, KaMotion& outMotion, const KaModel& target,
                      const KaModel& sourceModel, const KaUnlockedMapping& sourceMapping,
                      const KaMotion& sourceMotion) {
  // The source's values are read after the output is cleared: the output may be the source itself.
  KaMotion aliasCopy;
  const KaMotion* source = &sourceMotion;
  if (&outMotion == &sourceMotion) {
    aliasCopy = sourceMotion;
    source = &aliasCopy;
  }
  outMotion = *source;
  outMotion.setNumSysVars(0);
  int k = 0;
  static const int kEulerZYX[3] = {3, 2, 1};
  for (const KaBody* b : target.bodies) {
    if (!b) continue;
    const KaBody* s = sourceModel.body(b->id());
    if (!s) continue;
    KtCoordSystem d = restDifference(*b, *s);
    const KaUnlockedBodyMap* sourceMap = sourceMapping.bodyMap(b->id());
    if (!sourceMap && rotationIsIdentity(d)) continue;

    const KaUnlockedTransform* byCode[6];
    KaUnlockedTransformsByCode(byCode, sourceMap);
    bool translates = byCode[0] || byCode[1] || byCode[2];
    KaUnlockedBodyMap map(b->id());
    for (int code = kKaCodeTX; code <= kKaCodeTZ; ++code) map.addTransform(code, translates ? ++k : 0);
    for (int code = kKaCodeRZ; code >= kKaCodeRX; --code) map.addTransform(code, ++k);
    outMotion.setNumSysVars(k);

    // The new transforms by code - 1: TX, TY, TZ, RX, RY, RZ.
    const KaUnlockedTransform* written[6];
    for (int code = 1; code <= 6; ++code) written[code - 1] = map.transform(code);
    KtCoordSystem e;
    KtCoordSystem::scaledInverse(e, d);
    for (int i = 0; i < source->frameCount() && i < outMotion.frameCount(); ++i) {
      const KaFrame* sourceFrame = source->frame(i);
      KaFrame* outFrame = outMotion.frame(i);
      if (!sourceFrame || !outFrame) continue;
      KtCoordSystem f;
      if (sourceMap) KaBodyCoordSystem(f, sourceFrame->values(), KaReadOnlyBodyMapWrapper(sourceMap));
      f *= d;
      KtCoordSystem x;
      KtCoordSystem::multiply(x, e, f);
      KaFrameValues& values = outFrame->values();
      if (translates) {
        KtPoint origin = x.origin();
        const float byAxis[3] = {origin.x, origin.y, origin.z};
        for (int a = 0; a < 3; ++a) written[a]->setValue(values, byAxis[a]);
      }
      KtRotMatrix rotation;
      x.getRotation(rotation);
      // Stored by axis: X, Y, Z.
      float angles[3] = {0.0f, 0.0f, 0.0f};
      KtEulerFromRotMatrix(angles, kEulerZYX, rotation);
      for (int a = 0; a < 3; ++a) written[3 + a]->setValue(values, angles[a]);
    }
    outMapping.addBodyMapCopy(map);
  }
}
