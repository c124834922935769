/*
 * Tests the body-pose routines that turn a body's frame values into coordinate systems and back.
 * Fitting routines solve a body map's variables for a wanted rotation and translation, and the
 * setters write angles or translations while leaving locked variables alone. The delta routines
 * express one frame against a reference and re-apply the offset. The motion-tree routines add or
 * relativise poses, and the matrix helpers place bodies in rest, world and posed space. Messages
 * raised by a fit with checking on are read back through takeMessages, which also empties them so
 * each test starts clean.
 */
#include "motion/KaBodyPose.h"

#include <gtest/gtest.h>

#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::bodyMap;
using motiontest::takeMessages;
using mappingtest::values;

// Builds a single-axis rotation: axis 0 turns about X, 1 about Y, and any other value about Z.
KtRotMatrix turned(int axis, float angle) {
  KtRotMatrix r;
  if (axis == 0) r.rotateX(angle);
  else if (axis == 1) r.rotateY(angle);
  else r.rotateZ(angle);
  return r;
}

void expectValues(const KaFrameValues& got, std::initializer_list<float> want, float tolerance = 1e-5f) {
  // Asserting the count first stops the loop from indexing past the end of a shorter result.
  ASSERT_EQ(got.count(), int(want.size()));
  int i = 0;
  for (float w : want) {
    EXPECT_NEAR(got[i], w, tolerance) << "value " << i;
    ++i;
  }
}

TEST(KaBodyPoseTest, FitToItsOwnPoseReproducesTheValues) {
  // TX TY TZ, then RZ RY RX, each on its own variable.
  KaUnlockedBodyMap map = bodyMap(1, {1, 2, 3, 4, 5, 6});
  KaWritableBodyMapWrapper w(&map);
  KaFitOptions check;
  check.check = true;
  for (KaFrameValues want : {values({1.0f, 2.0f, 3.0f, 0.3f, -0.2f, 0.5f}), values({-4.0f, 0.5f, 0.0f, 1.2f, 0.7f, -2.5f}),
                              values({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})}) {
    KtCoordSystem pose;
    KaBodyCoordSystem(pose, want, KaReadOnlyBodyMapWrapper(&map));
    // Every value starts at 9 so a pass proves the fit wrote each variable rather than keeping its
    // input.
    KaFrameValues got = values({9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f});
    // With check on, a true return and no messages mean the fit reached the pose exactly.
    EXPECT_TRUE(KaFitBodyToCoordSystem(pose, got, w, &want, check));
    EXPECT_EQ(takeMessages(), "");
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "value " << i;
  }
}

TEST(KaBodyPoseTest, FitChangesOnlyTheFreeRotation) {
  // Only RZ (variable 3) is free: RX and RY are locked, translations have no variable.
  KaUnlockedBodyMap map = bodyMap(1, {0, 0, 0, 1, 2, 3});
  KaLockedSysVarSet locked;
  locked.present = true;
  locked.ids = {1, 2};
  KaFrameValues v = values({0.7f, -0.4f, 0.0f, 5.0f});
  KaFitOptions check;
  check.check = true;
  // The variables in v are ordered by id, so v is RX, RY, RZ, then an unrelated variable 4. This
  // call fits without checking, so its return is not asserted.
  KaFitBodyTransforms(turned(2, 0.3f), KtPoint(), v, KaWritableBodyMapWrapper(&map, &locked), nullptr,
                      KaFitOptions());
  // Locked RX and RY keep 0.7 and -0.4, the free RZ takes the 0.3 turn, and variable 4 keeps 5.
  expectValues(v, {0.7f, -0.4f, 0.3f, 5.0f});

  // With RX and RY without variables the fit reaches the same Z turn.
  KaUnlockedBodyMap onlyZ = bodyMap(1, {0, 0, 0, 0, 0, 1});
  // Here variable 1 is RZ and variable 2 belongs to no transform, so it must stay 5.
  KaFrameValues z = values({0.0f, 5.0f});
  EXPECT_TRUE(KaFitBodyTransforms(turned(2, 0.3f), KtPoint(), z, KaWritableBodyMapWrapper(&onlyZ), nullptr, check));
  expectValues(z, {0.3f, 5.0f});
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaBodyPoseTest, CheckReportsAnUnreachablePose) {
  KaUnlockedBodyMap onlyZ = bodyMap(1, {0, 0, 0, 0, 0, 1});
  KaFitOptions check;
  check.check = true;
  KaFrameValues v = values({0.0f});
  // A turn about X cannot be reached with only RZ, so the check fails and reports the miss.
  EXPECT_FALSE(KaFitBodyTransforms(turned(0, 1.0f), KtPoint(), v, KaWritableBodyMapWrapper(&onlyZ), nullptr, check));
  std::string rotation = takeMessages();
  // rfind at position 0 checks that the text starts with this prefix.
  EXPECT_EQ(rotation.rfind("Rotation would be off by 1 radians.\n | Desired angles = ", 0), 0u) << rotation;
  EXPECT_NE(rotation.find("\nModified angles = 0,0,0\n"), std::string::npos) << rotation;

  // Both miss: the rotation messages first, the translation messages on top.
  EXPECT_FALSE(
      KaFitBodyTransforms(turned(0, 1.0f), KtPoint(1, 0, 0), v, KaWritableBodyMapWrapper(&onlyZ), nullptr, check));
  std::string both = takeMessages();
  // When both parts miss, the translation lines come first in the text, ahead of the rotation
  // lines.
  EXPECT_EQ(both.rfind("Desired translation: 1,0,0\nActual translation: 0,0,0 | Translation would be off by 1 "
                       "inches. | Rotation would be off by 1 radians.\n | Desired angles = ",
                       0),
            0u)
      << both;

  // Without the check nothing is reported.
  EXPECT_TRUE(KaFitBodyTransforms(turned(0, 1.0f), KtPoint(1, 0, 0), v, KaWritableBodyMapWrapper(&onlyZ), nullptr,
                                  KaFitOptions()));
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaBodyPoseTest, IncompleteBodyMapKeepsItsRotations) {
  KaUnlockedBodyMap map(1);
  // Only TX (variable 1) and RZ (variable 2) are present, appended in that order.
  map.appendTransform(kKaCodeTX, 1);
  map.appendTransform(kKaCodeRZ, 2);
  KaFrameValues v = values({0.0f, 0.25f});
  KaFitOptions check;
  check.check = true;
  EXPECT_FALSE(KaFitBodyTransforms(turned(0, 1.0f), KtPoint(2, 0, 0), v, KaWritableBodyMapWrapper(&map), nullptr,
                                   check));
  // TX reaches the wanted 2, but the unreachable X turn leaves RZ at its existing 0.25.
  expectValues(v, {2.0f, 0.25f});
  EXPECT_NE(takeMessages().find("Rotation would be off by"), std::string::npos);
  // The same rotation it already has passes the check.
  EXPECT_TRUE(KaFitBodyTransforms(turned(2, 0.25f), KtPoint(2, 0, 0), v, KaWritableBodyMapWrapper(&map), nullptr,
                                  check));
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaBodyPoseTest, WritersLeaveLockedVariablesAlone) {
  // RX simple on 1 (locked), RY simple on 2, RZ a combination of 3 and 4 (4 locked).
  KaUnlockedBodyMap map(1);
  map.appendTransform(kKaCodeRX, 1);
  map.appendTransform(kKaCodeRY, 2);
  KtDArray<int> ids;
  ids.append(3);
  ids.append(4);
  KtDArray<float> coefficients;
  coefficients.append(1.0f);
  coefficients.append(1.0f);
  // RZ is 1 times variable 3 plus 1 times variable 4 plus an offset of 0.
  map.appendCombTransform(kKaCodeRZ, ids, coefficients, 0.0f);
  KaLockedSysVarSet locked;
  locked.present = true;
  locked.ids = {1, 4};
  KaFrameValues v = values({0.5f, 0.0f, 0.0f, 0.25f});
  const float angles[3] = {1.0f, 2.0f, 3.0f};
  KaSetBodyRotationValues(v, KaWritableBodyMapWrapper(&map, &locked), angles);
  // RX is locked and keeps 0.5, RY takes 2, and for RZ the free variable 3 absorbs the difference:
  // 3 minus the locked 0.25 gives 2.75.
  expectValues(v, {0.5f, 2.0f, 2.75f, 0.25f});

  float read[3];
  KaBodyRotationValues(read, v, KaReadOnlyBodyMapWrapper(&map));
  // Reading back sums the combination, 2.75 plus 0.25, to give the asked RZ of 3.
  EXPECT_NEAR(read[2], 3.0f, 1e-6f);

  // Every variable of the combination locked: nothing changes.
  locked.ids = {1, 3, 4};
  KaSetBodyRotationValues(v, KaWritableBodyMapWrapper(&map, &locked), angles);
  expectValues(v, {0.5f, 2.0f, 2.75f, 0.25f});

  // A body map without variables reads zeros and writes nothing.
  KaUnlockedBodyMap none = bodyMap(1, {0, 0, 0, 0, 0, 0});
  KaBodyMapTranslation(read, v, KaReadOnlyBodyMapWrapper(&none));
  // The sum is zero only if all three axes read zero, because none has a variable.
  EXPECT_EQ(read[0] + read[1] + read[2], 0.0f);
  KaSetBodyTranslationValues(v, KaWritableBodyMapWrapper(&none), angles);
  expectValues(v, {0.5f, 2.0f, 2.75f, 0.25f});
}

TEST(KaBodyFrameDelta, AFrameAgainstItselfIsTheIdentity) {
  KaUnlockedBodyMap map = bodyMap(1, {1, 2, 3, 4, 5, 6});
  KaFrameValues a = values({1.0f, -2.0f, 3.0f, 0.3f, 0.2f, -0.1f});
  for (int mode : {0, 1, 2}) {
    KtRotMatrix r(5.0f);
    KtPoint t(1, 1, 1);
    // For each mode, a frame measured against itself gives no rotation and no shift. t starts at
    // (1,1,1) so a zero result shows the call overwrote it.
    KaBodyFrameDelta(r, t, KaReadOnlyBodyMapWrapper(&map), a, a, mode);
    EXPECT_EQ(r, KtRotMatrix::identity) << "mode " << mode;
    EXPECT_EQ(t.x * t.x + t.y * t.y + t.z * t.z, 0.0f) << "mode " << mode;
  }
}

TEST(KaBodyFrameDelta, AppliedToTheReferenceGivesTheFrameBack) {
  // TX TY TZ RZ RY RX, each on its own variable.
  KaUnlockedBodyMap map = bodyMap(1, {1, 2, 3, 4, 5, 6});
  KaReadOnlyBodyMapWrapper reader(&map);
  const KaFrameValues frame = values({1.0f, -2.0f, 3.0f, 0.4f, -0.3f, 0.9f});
  const KaFrameValues reference = values({-0.5f, 4.0f, 0.25f, -0.2f, 0.6f, 0.1f});
  for (int mode : {1, 2}) {
    KtRotMatrix r;
    KtPoint t;
    KaBodyFrameDelta(r, t, reader, frame, reference, mode);
    KaFrameValues got = values({9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f});
    KaApplyBodyFrameDelta(got, KaWritableBodyMapWrapper(&map), r, t, reference, mode);
    // Re-applying the delta to the reference recovers the frame within 0.1 per value, and the
    // origins are then compared directly.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], frame[i], 0.1f) << "mode " << mode << ", value " << i;
    KtCoordSystem want, back;
    KaBodyCoordSystem(want, frame, reader);
    KaBodyCoordSystem(back, got, reader);
    EXPECT_TRUE(KtPointsNear(back.origin(), want.origin())) << "mode " << mode;
  }
  // The two modes are different offsets of the same pose.
  KtRotMatrix r1, r2;
  KtPoint t1, t2;
  KaBodyFrameDelta(r1, t1, reader, frame, reference, 1);
  KaBodyFrameDelta(r2, t2, reader, frame, reference, 2);
  // Modes 1 and 2 give different rotation and translation offsets for the same frame and
  // reference.
  EXPECT_NE(r1, r2);
  EXPECT_FALSE(KtPointsNear(t1, t2));
}

TEST(KaBodyMapTranslation, ZeroOnAxesWithoutATranslation) {
  // TX on 1, TY locked, TZ on 3; the rotations do not count.
  KaUnlockedBodyMap map = bodyMap(1, {1, 0, 3, 4, 5, 6});
  KaFrameValues v = values({2.0f, 7.0f, -3.0f, 0.5f, 0.5f, 0.5f});
  float out[3] = {9.0f, 9.0f, 9.0f};
  KaBodyMapTranslation(out, v, KaReadOnlyBodyMapWrapper(&map));
  // TX (variable 1) reads 2 and TZ (variable 3) reads -3, while the rotation values 0.5 are
  // ignored.
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], -3.0f);

  KaUnlockedBodyMap turnsOnly(1);
  turnsOnly.addTransform(kKaCodeRZ, 1);
  // A map with only a rotation and a null map both read as a zero translation.
  const KaUnlockedBodyMap* noTranslations[] = {&turnsOnly, nullptr};
  for (const KaUnlockedBodyMap* m : noTranslations) {
    float zeros[3] = {9.0f, 9.0f, 9.0f};
    KaBodyMapTranslation(zeros, v, KaReadOnlyBodyMapWrapper(m));
    EXPECT_EQ(zeros[0] + zeros[1] + zeros[2], 0.0f);
  }
}

TEST(KaBodyPoseTest, AddedAndRelativeMotion) {
  KaModel model;
  model.addRootBody();
  addBody(model, 1, 0, "hips");
  addBody(model, 2, 1, "leg");
  KaLockedMapping mapping;
  mappingtest::addBodyMaps(mapping, {bodyMap(1, {1, 2, 3, 4, 5, 6}), bodyMap(2, {7, 8, 9, 10, 11, 12})});
  // p shifts the hips by 1 along TX. q moves the hips by 2 on TY (index 1), turns them 0.5 on RZ
  // (index 5) and moves the leg by 3 on TZ (index 8).
  KaFrameValues p = values({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  KaFrameValues q = values({0, 2, 0, 0, 0, 0.5f, 0, 0, 3, 0, 0, 0});
  KaFrameValues v = values({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // p's shift turned by q's Z rotation, added to q's pose; the leg only when recursive.
  KaAddBodyMotionTree(v, *model.body(1), mapping, p, q, 0, false);
  // p's shift (1,0) turned by 0.5 about Z is (cos 0.5, sin 0.5), added to q's (0,2). Without
  // recursion the leg stays 0.
  expectValues(v, {std::cos(0.5f), 2.0f + std::sin(0.5f), 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0});
  KaAddBodyMotionTree(v, *model.body(1), mapping, p, q, 0, true);
  // With recursion the leg's values are added too, giving q's 3 on the leg's TZ.
  EXPECT_NEAR(v[8], 3.0f, 1e-5f);

  // The pose of q relative to itself is the rest pose.
  KaSetBodyRelativeMotion(v, KaWritableBodyMapWrapper(mapping.bodyMap(1)), q, q, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i], 0.0f, 1e-5f);
}

TEST(KaBodyPoseTest, WorldAndRestMatrices) {
  KaModel model;
  model.addRootBody();
  addBody(model, 1, 0, "hips", KtPoint(0, 0, 1));
  addBody(model, 2, 1, "leg", KtPoint(2, 0, 0));
  KtCoordSystem m;
  KaBodyRestMatrix(m, *model.body(0));
  EXPECT_EQ(m, KtCoordSystem::identity);
  KaBodyWorldMatrix(m, *model.body(0));
  EXPECT_EQ(m, KtCoordSystem::identity);
  KaBodyRestMatrix(m, *model.body(1));
  EXPECT_EQ(m, model.body(1)->matrix());
  KtPoint o;
  KaBodyWorldOrigin(o, *model.body(2));
  // The leg's offset (2,0,0) plus the hips' (0,0,1) puts its world origin at (2,0,1).
  EXPECT_TRUE(KtPointsNear(o, KtPoint(2, 0, 1)));
  KaBodyLocalToWorld(o, *model.body(2), KtPoint(1, 0, 0));
  EXPECT_TRUE(KtPointsNear(o, KtPoint(3, 0, 1)));
  KaBodyWorldToLocal(o, *model.body(2), KtPoint(3, 0, 1));
  EXPECT_TRUE(KtPointsNear(o, KtPoint(1, 0, 0)));

  // Posed: the hips turn a quarter about Z, carrying the leg along.
  KaUnlockedMapping mapping;
  mappingtest::addBodyMaps(mapping, {bodyMap(1, {0, 0, 0, 0, 0, 1})});
  // Variable 1 is the hips' RZ, set to a quarter turn.
  KaFrame frame(1, values({1.5707964f}));
  KaBodyPosedWorldMatrix(m, *model.body(2), mapping, frame.values());
  // The quarter turn carries the leg's (2,0,0) offset to (0,2,0), which is then raised by the
  // hips' 1 to (0,2,1).
  EXPECT_TRUE(KtPointsNear(m.origin(), KtPoint(0, 2, 1)));
  KaAnimatedBodyMatrix(m, frame, mapping, *model.body(2));
  EXPECT_TRUE(KtPointsNear(m.origin(), KtPoint(0, 2, 1)));
  KaAnimatedLocalToWorld(o, frame, mapping, *model.body(2), KtPoint(1, 0, 0));
  // The leg's local X axis now points along world Y, so (1,0,0) lands one unit past the origin at
  // (0,3,1).
  EXPECT_TRUE(KtPointsNear(o, KtPoint(0, 3, 1)));
  KaBodyMapMatrix(m, frame, mapping, *model.body(2));
  // The leg has no body map, so its map matrix is the identity.
  EXPECT_EQ(m, KtCoordSystem::identity);
  KaBodyPosedWorldMatrix(m, *model.body(0), mapping, frame.values());
  EXPECT_EQ(m, KtCoordSystem::identity);
}

TEST(KaBodyPoseTest, PlacementMatrix) {
  KaPlacement p;
  p.origin = KtPoint(1, 2, 3);
  p.angles[2] = 1.5707964f;
  p.scale[0] = 2.0f;
  KtCoordSystem m;
  KaPlacementMatrix(p, m);
  EXPECT_TRUE(KtPointsNear(m.origin(), KtPoint(1, 2, 3)));
  // The X scale of 2 and the quarter turn about Z appear as 2 at (0,1) and -1 at (1,0).
  EXPECT_NEAR(m(0, 1), 2.0f, 1e-6f);
  EXPECT_NEAR(m(1, 0), -1.0f, 1e-6f);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
