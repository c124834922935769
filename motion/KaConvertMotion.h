#pragma once
// Converting whole motions. convertMotion moves a motion from one mapping of a
// model to another mapping of the same bodies, variable by variable.
// KaConvertFrames moves a motion to another model whose bodies carry the same
// names: after checking that the models agree, it poses the source model for
// each frame, carries each body's world pose over to the target body and fits
// the target mapping's values to it. KaResampleMotion picks the frames of a
// motion at another frame rate. Each adds frames to the out motion and leaves
// its failures on the message stack; locked target variables stay 0.0.
//
// World tables hold the world matrices of a model's bodies, W(b) = S(b) · L(b)
// · W(parent), by body id. Body ids at or beyond a model's body count are
// skipped wherever they would index a table.

#include "base/KtArray.h"
#include "modelfile/KaModel.h"
#include "motion/KaBodyPose.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"

// World matrices in the order the bodies were visited, and by body id the
// position of each (-1 for a body not visited).
struct KaWorldTable {
  KtDArray<KtCoordSystem> matrices;
  KtDArray<int> index;

  // The index sized to the body count and filled with -1; no matrices.
  void reset(int bodyCount);
  // Null for a body not in the table.
  const KtCoordSystem* matrix(int bodyId) const;
};

// The target side of KaConvertFrames: by target body id the source body of the
// same name, the target mapping's body map with its locked set (a wrapper
// without a body map when there is none), and the target's world table at rest.
struct KaConversionContext {
  KaConversionContext(const KaModel& target, const KaModel& source, const KaLockedMapping& targetMapping);

  KtDArray<KaBody*> sources;
  KtDArray<KaWritableBodyMapWrapper> wrappers;
  KaWorldTable restWorld;
};

// Each target variable driven by unlocked simple transforms takes the source
// variable of the corresponding transform of the same body (the mean when
// several feed it); every other variable is 0.0. Frame ids, timecodes and tags
// are kept. Incompatible body maps add no frame.
void convertMotion(KaMotion& out, const KaMotion& source, const KaLockedMapping& sourceMapping,
                   const KaLockedMapping& targetMapping);

// Converts every frame of the source motion by pose (see the top). With
// checkMotion, bodies whose values never change need not exist or be mapped in
// the target; with warnOnly, a source body missing from the target is only
// warned about. alignRestPoses turns each target body from its rest orientation
// to the source body's, and wants the rest origins to agree (the source's
// scaled by scale) within options.translationTolerance. A frame that fails
// ends the conversion; the frames added before stay.
void KaConvertFrames(KaMotion& out, const KaModel& sourceModel, const KaUnlockedMapping& sourceMapping,
                     const KaMotion& sourceMotion, const KaModel& targetModel, const KaLockedMapping& targetMapping,
                     bool alignRestPoses, bool checkMotion, KaFitOptions options, bool warnOnly, float scale);

// Frame k of the out motion is the source frame of id (k · b / a) rounded, for
// as long as that id does not pass the source's last; missing source frames
// leave gaps. A rate that is not finite or not above 0, or an output that
// would need ids beyond kKaMaxFrameId, pushes "Invalid frame rate." and adds nothing.
void KaResampleMotion(KaMotion& out, const KaMotion& source, float a, float b);

// Some frame's value of one of the body map's variables differs from the first
// frame's (a NaN always differs). False without a body map or frames.
bool KaBodyHasMotion(int bodyId, const KaUnlockedMapping& mapping, const KaMotion& motion);

// out = L(b) · the table's matrix of its parent, or L(b) for a body without one in the table.
void KaBodyWorldFromTable(KtCoordSystem& out, const KaGenericBody& body, const KaWorldTable& table);
// Appends the rest world matrix of the body, then of its descendants in order.
// Requires: the table's index sized to the model's body count.
void KaBuildRestWorldTable(KaWorldTable& table, const KaGenericBody& body);
// The same posed: S(b) before each world matrix whose body has a body map in wrappers (by body id).
void KaBuildPosedWorldTable(KaWorldTable& table, const KaGenericBody& body,
                            const KtArray<KaReadOnlyBodyMapWrapper>& wrappers, const KaFrameValues& values);

// One frame of KaConvertFrames: the target values in temp for the source frame.
void KaConvertFrame(KaFrame& temp, const KaModel& sourceModel, const KaUnlockedMapping& sourceMapping,
                    const KaFrame& frame, const KaModel& targetModel, const KaLockedMapping& targetMapping,
                    const KaWorldTable& sourceRest, const KaConversionContext& context, bool alignRestPoses,
                    KaFitOptions options, float scale);
// Fits the body, then its children, to the posed source; parentWorld is the
// world matrix the body's parent now has.
void KaFitBodyPosition(KaFrameValues& values, const KaWorldTable& posed, const KaWorldTable& sourceRest,
                       const KaConversionContext& context, const KaGenericBody& body,
                       const KtCoordSystem& parentWorld, bool alignRestPoses, KaFitOptions options, float scale);
