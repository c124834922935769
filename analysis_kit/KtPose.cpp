/*
 * Implements composition, inversion and inverse application of row-vector rigid poses on top of
 * KtMatrix3d. The matrix work is done only when hasRotation is set.
 */
#include "analysis_kit/KtPose.h"

#include <ostream>

void KtPose::compose(const KtPose& q) {
  KtVector3d t = translation;
  translation = q.translation;
  if (q.hasRotation) {
    hasRotation = 1;
    rotation.postMultiply(q.rotation);
    // translation already holds t_q, so this step leaves t · R_q + t_q.
    accumulateRotated(q.rotation, t, translation);
  } else {
    translation = t + q.translation;
  }
}

void KtPose::invert() {
  if (hasRotation) {
    // The translation is turned by Rᵀ before R itself is transposed; both steps read the same
    // rotation, so this order is needed.
    rotateColumn(translation, rotation, translation);
    rotation.transpose();
  }
  translation = -translation;
}

void KtPose::accumulateRotated(const KtMatrix3d& mat, const KtVector3d& v, KtVector3d& out) {
  KtVector3d r;
  KtMatrix3d::transformRow(r, mat, v);
  out += r;
}

void KtPose::applyInverse(KtVector3d& out, const KtPose& pose, const KtVector3d& q) {
  rotateColumn(out, pose.rotation, q - pose.translation);
}

void KtPose::applyInverseScaled(KtVector3d& out, const KtPose& pose, const KtVector3d& q) {
  KtMatrix3d::projectOnRows(out, pose.rotation, q - pose.translation);
}

std::ostream& KtPrintPose(const KtPose& pose, std::ostream& out) {
  KtPrintMatrix3d(pose.rotation, out) << std::endl;
  return KtPrintVector3d(pose.translation, out);
}
