#pragma once
// KtPose is a rigid transform of row vectors: p maps to p · R + t. While
// hasRotation is 0 the rotation is the identity and composing and inverting
// skip it. Nothing here allocates or reports failure; applyInverse assumes an
// orthonormal rotation, and a zero row in applyInverseScaled divides by zero.

#include <cstdint>
#include <iosfwd>

#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtVector3d.h"

class KtPose {
public:
  // The identity: rotation I, translation 0, hasRotation 0.
  KtPose() : rotation(1.0), translation(0, 0, 0), hasRotation(0) {}
  // A pure translation (hasRotation 0).
  explicit KtPose(const KtVector3d& t) : rotation(1.0), translation(t), hasRotation(0) {}
  // A pure rotation (hasRotation 1).
  explicit KtPose(const KtMatrix3d& r) : rotation(r), translation(0, 0, 0), hasRotation(1) {}
  KtPose(const KtMatrix3d& r, const KtVector3d& t) : rotation(r), translation(t), hasRotation(1) {}

  // This pose followed by q: p -> (p · R + t) · R_q + t_q.
  void compose(const KtPose& q);
  // In place: p -> p · Rᵀ − t · Rᵀ.
  void invert();

  // out += v · M (M a pose's rotation or any matrix); out may be v.
  static void accumulateRotated(const KtMatrix3d& mat, const KtVector3d& v, KtVector3d& out);
  // out = M · v with v taken as a column (KtMatrix3d::transformColumn).
  static void rotateColumn(KtVector3d& out, const KtMatrix3d& mat, const KtVector3d& v) {
    KtMatrix3d::transformColumn(out, mat, v);
  }
  // out = (q − t) · Rᵀ: the inverse of the pose for an orthonormal rotation.
  static void applyInverse(KtVector3d& out, const KtPose& pose, const KtVector3d& q);
  // out_i = ((q − t) · r_i) / |r_i|² for the rows r_i of R, whatever hasRotation says.
  static void applyInverseScaled(KtVector3d& out, const KtPose& pose, const KtVector3d& q);

  KtMatrix3d rotation;
  KtVector3d translation;
  int32_t hasRotation;
};

// The rotation as KtPrintMatrix3d, end of line, then the translation as
// KtPrintVector3d; no end of line after it.
std::ostream& KtPrintPose(const KtPose& pose, std::ostream& out);
