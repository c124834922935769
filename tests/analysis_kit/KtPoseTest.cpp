// Rigid poses of row vectors: construction forms, composition, inversion,
// the inverse applications and the printer.

#include <gtest/gtest.h>

#include <sstream>

#include "analysis_kit/KtPose.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// p · R + t written out.
KtVector3d applied(const KtPose& pose, const KtVector3d& p) {
  // Row r of the rotation sits at m[3r] to m[3r + 2], so output x gathers column 0: m[0], m[3],
  // m[6]. This reference does not go through the kit's own transforms.
  KtVector3d out(0, 0, 0);
  const double* m = pose.rotation.m;
  out.x = p.x * m[0] + p.y * m[3] + p.z * m[6] + pose.translation.x;
  out.y = p.x * m[1] + p.y * m[4] + p.z * m[7] + pose.translation.y;
  out.z = p.x * m[2] + p.y * m[5] + p.z * m[8] + pose.translation.z;
  return out;
}

KtMatrix3d someRotation() { return product(rowRotation(0, 0.3), product(rowRotation(1, -1.1), rowRotation(2, 2.0))); }

}  // namespace

// Without a rotation argument the rotation is the identity and hasRotation is 0. A given rotation
// is stored and sets hasRotation to 1.
TEST(KtPose, ConstructionForms) {
  KtMatrix3d r = someRotation();
  KtVector3d t(1, -2, 3);
  struct Row {
    const char* name;
    KtPose pose;
    KtMatrix3d rotation;
    KtVector3d translation;
    int hasRotation;
  } table[] = {
      {"default", KtPose(), KtMatrix3d(1.0), {0, 0, 0}, 0},
      {"translation", KtPose(t), KtMatrix3d(1.0), t, 0},
      {"rotation", KtPose(r), r, {0, 0, 0}, 1},
      {"rotation and translation", KtPose(r, t), r, t, 1},
      {"copy", KtPose(KtPose(r, t)), r, t, 1},
  };
  for (const Row& row : table) {
    EXPECT_EQ(row.pose.rotation, row.rotation) << row.name;
    EXPECT_EQ(row.pose.translation, row.translation) << row.name;
    EXPECT_EQ(row.pose.hasRotation, row.hasRotation) << row.name;
  }
}

TEST(KtPose, ComposeAppliesThePoseThenTheSecond) {
  KtMatrix3d r = someRotation();
  KtPose rotating(r, KtVector3d(0.5, 1, -1));

  KtPose p = rotating;
  // Composing with a pure translation keeps the rotation and adds the offset: (0.5, 1, −1) + (1,
  // 2, 3) = (1.5, 3, 2).
  p.compose(KtPose(KtVector3d(1, 2, 3)));
  EXPECT_EQ(p.rotation, r);
  EXPECT_EQ(p.hasRotation, 1);
  EXPECT_TRUE(vectorNear(p.translation, KtVector3d(1.5, 3, 2), 1e-15));

  KtPose shifted(KtVector3d(1, 2, 3));
  // Here the translation comes first, so the second pose's rotation also turns it: t = (1, 2, 3) ·
  // r + (0.5, 1, −1).
  shifted.compose(rotating);
  EXPECT_EQ(shifted.hasRotation, 1);
  EXPECT_EQ(shifted.rotation, r);
  KtVector3d expected;
  KtMatrix3d::transformRow(expected, r, KtVector3d(1, 2, 3));
  EXPECT_TRUE(vectorNear(shifted.translation, expected + KtVector3d(0.5, 1, -1), 1e-14));

  KtPose first(rowRotation(2, 0.8), KtVector3d(-1, 0, 2)), second(r, KtVector3d(3, 1, 0));
  KtPose both = first;
  both.compose(second);
  KtVector3d point(0.2, -0.7, 1.3);
  // In general the composed pose must act on a point as first followed by second.
  EXPECT_TRUE(vectorNear(applied(both, point), applied(second, applied(first, point)), 1e-14));
}

TEST(KtPose, InvertUndoesThePose) {
  KtPose shifted(KtVector3d(1, -2, 3));
  // A pure translation inverts by negation and keeps hasRotation 0, and inverting twice returns
  // the original exactly.
  shifted.invert();
  EXPECT_EQ(shifted.translation, KtVector3d(-1, 2, -3));
  EXPECT_EQ(shifted.hasRotation, 0);
  shifted.invert();
  EXPECT_EQ(shifted.translation, KtVector3d(1, -2, 3));

  KtPose pose(someRotation(), KtVector3d(4, 5, -6));
  KtPose inverse = pose;
  inverse.invert();
  KtVector3d point(1, 2, 3);
  // With a rotation, the inverse must send each image back to its point, and inverting again must
  // restore the pose within rounding.
  EXPECT_TRUE(vectorNear(applied(inverse, applied(pose, point)), point, 1e-14));
  inverse.invert();
  EXPECT_TRUE(matrixNear(inverse.rotation, pose.rotation, 1e-15));
  EXPECT_TRUE(vectorNear(inverse.translation, pose.translation, 1e-14));
}

TEST(KtPose, ApplyInverseReturnsThePoint) {
  KtPose composed(rowRotation(0, 1.2), KtVector3d(1, 1, 1));
  composed.compose(KtPose(someRotation(), KtVector3d(-2, 0, 5)));
  KtPose poses[] = {KtPose(someRotation(), KtVector3d(3, -1, 2)), KtPose(KtVector3d(1, 2, 3)), composed};
  KtVector3d p(0.3, -4, 2.5), back;
  for (const KtPose& pose : poses) {
    // Each of the three poses (rotated, translation only and composed) must map its own image back
    // to p.
    KtPose::applyInverse(back, pose, applied(pose, p));
    EXPECT_TRUE(vectorNear(back, p, 1e-13));
  }

  KtPose scaled(product(KtMatrix3d(2, 3, 0.5), someRotation()), KtVector3d(1, 0, -1));
  // The rotation here carries scales 2, 3 and 0.5, which applyInverseScaled must also undo.
  KtPose::applyInverseScaled(back, scaled, applied(scaled, p));
  EXPECT_TRUE(vectorNear(back, p, 1e-13));
}

TEST(KtPose, AccumulateRotatedAddsTheImage) {
  KtMatrix3d r = someRotation();
  KtVector3d v(1, 2, 3), image, out(10, 20, 30);
  KtMatrix3d::transformRow(image, r, v);
  // accumulateRotated adds v · r onto out instead of overwriting it, so out ends at the image plus
  // (10, 20, 30).
  KtPose::accumulateRotated(r, v, out);
  EXPECT_TRUE(vectorNear(out, image + KtVector3d(10, 20, 30), 1e-14));
}

TEST(KtPose, PrintWritesRotationThenTranslation) {
  std::ostringstream s;
  // KtMatrix3d(1, 2, 3) is diagonal, so the first three lines are its rows. The translation
  // follows on a fourth line with no newline after it.
  KtPrintPose(KtPose(KtMatrix3d(1, 2, 3), KtVector3d(4, 5.5, -6)), s);
  EXPECT_EQ(s.str(), "1  0  0\n0  2  0\n0  0  3\n4  5.5  -6");
}

}  // namespace ZTCL_TEST_FILE_ID
