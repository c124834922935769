// Segment poses from marker triads in all five modes (rigidly moved triads
// recovered exactly, the outputs each mode overwrites), the relative form
// with its mask, and the two-link angles with the reach of each mode.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/KtSegmentPose.h"
#include "analysis_kit/KtRotation.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const int kModes[] = {0, 1, 2, 3, 4, 9};

KtVector3d apply(const KtPose& pose, const KtVector3d& p) {
  KtVector3d out;
  KtMatrix3d::transformRow(out, pose.rotation, p);
  return out + pose.translation;
}

const KtVector3d kA1(0.1, 0.2, 0.3), kA2(1.2, -0.4, 0.5), kA3(0.3, 1.1, -0.6);

}  // namespace

TEST(KtSegmentPose, EqualAndTranslatedTriads) {
  const KtVector3d shift(1, 2, 3);
  for (int mode : kModes) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    KtPose pose;
    KtVector3d a1 = kA1, a2 = kA2, a3 = kA3;
    KtSegmentPoseFromMarkers(pose, a1, a2, a3, kA1, kA2, kA3, mode);
    EXPECT_EQ(pose.hasRotation, 1);
    EXPECT_TRUE(matrixNear(pose.rotation, KtMatrix3d(1.0), 1e-12));
    EXPECT_TRUE(vectorNear(pose.translation, KtVector3d::zeros(), 1e-12));
    EXPECT_TRUE(vectorNear(a1, kA1, 1e-12));
    EXPECT_TRUE(vectorNear(a2, kA2, 1e-12));
    EXPECT_TRUE(vectorNear(a3, kA3, 1e-12));

    a1 = kA1, a2 = kA2, a3 = kA3;
    KtSegmentPoseFromMarkers(pose, a1, a2, a3, kA1 + shift, kA2 + shift, kA3 + shift, mode);
    EXPECT_TRUE(matrixNear(pose.rotation, KtMatrix3d(1.0), 1e-12));
    EXPECT_TRUE(vectorNear(pose.translation, KtVector3d(-1, -2, -3), 1e-12));
    EXPECT_TRUE(vectorNear(a2, kA2, 1e-12));
  }
}

TEST(KtSegmentPose, RigidlyMovedTriadIsCarriedBackInEveryMode) {
  RandomSource random;
  for (int trial = 0; trial < 5; ++trial) {
    KtMatrix3d q = fromColumnForm(random.rotation().toRotationMatrix());
    KtVector3d s = random.vector(-5, 5);
    KtPose motion(q, s);
    KtVector3d b1 = apply(motion, kA1), b2 = apply(motion, kA2), b3 = apply(motion, kA3);
    for (int mode : kModes) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " trial " + std::to_string(trial));
      KtPose pose;
      KtVector3d a1 = kA1, a2 = kA2, a3 = kA3;
      KtSegmentPoseFromMarkers(pose, a1, a2, a3, b1, b2, b3, mode);
      KtMatrix3d back;
      KtMatrix3d::transposed(back, q);
      EXPECT_TRUE(matrixNear(pose.rotation, back, 1e-12));
      EXPECT_TRUE(vectorNear(apply(pose, b1), kA1, 1e-12));
      EXPECT_TRUE(vectorNear(a3, kA3, 1e-12));
    }
  }
}

TEST(KtSegmentPose, OutputsOfEachModeForATriadOfAnotherShape) {
  // b is a triad of another shape: the posed positions differ from a, and
  // modes 2 to 4 overwrite a1 while the others leave it.
  const KtVector3d b1(0, 0, 0), b2(2, 0, 0), b3(0, 3, 1);
  for (int mode : kModes) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    KtPose pose;
    KtVector3d a1 = kA1, a2 = kA2, a3 = kA3;
    KtSegmentPoseFromMarkers(pose, a1, a2, a3, b1, b2, b3, mode);
    KtMatrix3d check;
    KtMatrix3d::transposed(check, pose.rotation);
    check.postMultiply(pose.rotation);
    EXPECT_TRUE(matrixNear(check, KtMatrix3d(1.0), 1e-12)) << "not a rotation";
    EXPECT_TRUE(vectorNear(a2, apply(pose, b2), 1e-12));
    EXPECT_TRUE(vectorNear(a3, apply(pose, b3), 1e-12));
    if (mode >= 2 && mode <= 4) {
      EXPECT_TRUE(vectorNear(a1, apply(pose, b1), 1e-12));
      EXPECT_FALSE(vectorNear(a1, kA1, 1e-6));
      // The centroids are matched.
      EXPECT_TRUE(vectorNear((a1 + a2 + a3) * (1.0 / 3), (kA1 + kA2 + kA3) * (1.0 / 3), 1e-12));
    } else {
      EXPECT_EQ(a1, kA1);
      EXPECT_TRUE(vectorNear(apply(pose, b1), kA1, 1e-12));
    }
  }
}

TEST(KtSegmentPose, RelativeFormCarriesMaskedMarkersThroughTheParent) {
  const KtVector3d b1(0, 0, 0), b2(2, 0, 0), b3(0, 3, 1);
  KtPose parent(rowRotation(0, 0.3), KtVector3d(1, -1, 2));
  const KtVector3d axis(0, 0, 5);
  const double angle = 0.7;
  // The carrier: turn about z by angle, then the parent.
  KtPose carrier(rowRotation(2, angle));
  carrier.compose(parent);
  struct Row {
    uint32_t mask;
  } rows[] = {{0}, {1}, {2}, {5}, {7}};
  for (const Row& r : rows) {
    SCOPED_TRACE("mask " + std::to_string(r.mask));
    for (int mode : {1, 2, 4}) {
      KtPose plain, relative;
      KtVector3d p1 = kA1, p2 = kA2, p3 = kA3, q1 = kA1, q2 = kA2, q3 = kA3;
      KtSegmentPoseFromMarkers(plain, p1, p2, p3, r.mask & 1 ? apply(carrier, b1) : b1,
                               r.mask & 2 ? apply(carrier, b2) : b2, r.mask & 4 ? apply(carrier, b3) : b3, mode);
      KtSegmentPoseFromMarkersRelative(relative, q1, q2, q3, b1, b2, b3, r.mask, parent, axis, mode, angle);
      EXPECT_TRUE(matrixNear(relative.rotation, plain.rotation, 1e-12)) << "mode " << mode;
      EXPECT_TRUE(vectorNear(relative.translation, plain.translation, 1e-12)) << "mode " << mode;
      EXPECT_TRUE(vectorNear(q3, p3, 1e-12)) << "mode " << mode;
    }
  }
}

TEST(KtSegmentPose, TwoLinkAnglesAndReach) {
  // The chain in the xy plane: u along x, r = (0, 1, 0), so r' = (0, 1, 0);
  // q on the y axis gives φ = π/2.
  const double pi = M_PI;
  struct Row {
    double qy;
    KtVector3d a, b;
    int mode;
    double gamma;
    KtVector3d aOut, bOut;
  } rows[] = {
      // Reachable: γ = acos(k), k = (ρ² + 1 − |b − a|²) / 2ρ; nothing moves.
      {1.5, {0, 0, 0}, {0, 1, 0}, 0, std::acos(0.75), {0, 0, 0}, {0, 1, 0}},
      // k = 1 exactly: stretched to reach 1, already there.
      {2, {0, 0, 0}, {0, 1, 0}, 0, 0, {0, 0, 0}, {0, 1, 0}},
      // k = 1.5: reach 2; the offset is scaled by reach / |offset|².
      {3, {0, 0, 0}, {0, 1, 0}, 0, 0, {0, 0, 0}, {0, 2, 0}},
      {3, {0, 0, 0}, {0, 1, 0}, 1, 0, {0, -1, 0}, {0, 1, 0}},
      {3, {0, 0, 0}, {0, 1, 0}, 2, 0, {0, -1.5, 0}, {0, 2.5, 0}},
      // k <= −1: γ = π, reach ρ + 1 = 1.2 over |offset|² = 9.
      {0.2, {0, 0, 0}, {0, 3, 0}, 0, pi, {0, 0, 0}, {0, 0.4, 0}},
      // Coincident points cannot be moved along their line: left alone.
      {3, {1, 1, 1}, {1, 1, 1}, 0, 0, {1, 1, 1}, {1, 1, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("q.y " + std::to_string(r.qy) + " mode " + std::to_string(r.mode));
    KtVector3d a = r.a, b = r.b;
    double angle1 = 0, angle2 = 0;
    KtTwoLinkAngles(angle1, angle2, a, b, KtVector3d(0, r.qy, 0), KtVector3d(0, 1, 0), KtPose(),
                    KtVector3d(1, 0, 0), r.mode);
    EXPECT_NEAR(angle1, pi / 2 + pi - r.gamma, 1e-12);
    EXPECT_NEAR(angle2, pi / 2 + r.gamma - pi, 1e-12);
    EXPECT_TRUE(vectorNear(a, r.aOut, 1e-12));
    EXPECT_TRUE(vectorNear(b, r.bOut, 1e-12));
  }

  // The frame and the pose: q seen through a pose that turns about z by π/2
  // and moves by (5, 0, 0) is q' = (−1, 0, 0) in the plane, so φ = 0.
  KtPose pose(rowRotation(2, pi / 2), KtVector3d(5, 0, 0));
  KtVector3d a(0, 0, 0), b(0, 2, 0);
  double angle1, angle2;
  KtTwoLinkAngles(angle1, angle2, a, b, KtVector3d(5, -1, 0), KtVector3d(0, 1, 0), pose, KtVector3d(1, 0, 0), 0);
  double gamma = std::acos((1 + 1 - 4 + 1) / 2.0);
  EXPECT_NEAR(angle1, pi - gamma, 1e-12);
  EXPECT_NEAR(angle2, gamma - pi, 1e-12);
}

}  // namespace ZTCL_TEST_FILE_ID
