// Editing a motion over frame ranges through the movable top bodies, and a
// body's pose transformed over frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaMotionGroup.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/BodyTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

void expectNear(const KtCoordSystem& a, const KtCoordSystem& b, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-3f) << what << " element " << i;
}

// 0 -> {1 -> 2, 3}. Body 1 (rest origin (0, 10, 0)) moves and turns freely
// by variables 1-6 (TX, TY, TZ, RX, RY, RZ); body 2 hangs at (0, 5, 0) below
// it; body 3 moves freely but turns only about X and Y (variables 7-11).
// Frames 1, 2, 4 and 5: the translations of both bodies are the frame id.
struct RangeRig {
  KagModel model;
  KaUnlockedMapping mapping;
  KaMotion motion;
  RangeRig() {
    testbody::fillBodyTable(model, 4);
    body(0).addChild(&body(1));
    body(1).addChild(&body(2));
    body(0).addChild(&body(3));
    body(1).localTransform.setOrigin(KtPoint(0, 10, 0));
    body(2).localTransform.setOrigin(KtPoint(0, 5, 0));
    auto* one = new KaUnlockedBodyMap(1);
    for (int code = 1; code <= 6; ++code) one->appendTransform(code, code);
    auto* three = new KaUnlockedBodyMap(3);
    for (int code = 1; code <= 5; ++code) three->appendTransform(code, code + 6);
    mapping.addBodyMap(one);
    mapping.addBodyMap(three);
    for (int id : {1, 2, 4, 5}) {
      KaFrame f(id, 11);
      for (int v : {0, 1, 2, 6, 7, 8}) f.values()[v].value = float(id);
      motion.appendFrame(f);
    }
  }
  KagBody& body(int id) { return *model.bodies()[id]; }
  float value(int frame, int var) { return motion.findFrame(frame)->values()[var - 1].value; }
};

KtCoordSystem translation(float x, float y, float z) {
  KtCoordSystem m;
  m.setOrigin(KtPoint(x, y, z));
  return m;
}

// (TX, TY, TZ) of body 1 in each frame, then of body 3.
std::vector<float> translations(RangeRig& rig) {
  std::vector<float> out;
  for (int f : {1, 2, 4, 5})
    for (int var : {1, 2, 3, 7, 8, 9}) out.push_back(rig.value(f, var));
  return out;
}

std::vector<float> moved(RangeRig& rig, std::vector<int> frames, float dx, float dy, float dz, bool three = true) {
  std::vector<float> out = translations(rig);
  const int ids[] = {1, 2, 4, 5};
  for (int i = 0; i < 4; ++i) {
    if (std::find(frames.begin(), frames.end(), ids[i]) == frames.end()) continue;
    for (int k = 0; k < (three ? 2 : 1); ++k) {
      out[6 * i + 3 * k] += dx;
      out[6 * i + 3 * k + 1] += dy;
      out[6 * i + 3 * k + 2] += dz;
    }
  }
  return out;
}

void expectValues(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " value " << i;
}

}  // namespace

TEST(KagAnimRangeEdit, FramesOfARange) {
  struct Row {
    const char* name;
    int from, to;
    std::vector<int> edited;
  } rows[] = {
      {"inside", 2, 4, {2, 4}},
      // A start frame without data: the edit begins at the next frame with data.
      {"from a frame without data", 3, 5, {4, 5}},
      {"only a frame without data", 3, 3, {}},
      // The start frame is not edited when it lies after the end.
      {"start after the end", 4, 2, {}},
      {"past the last frame", 5, 99, {5}},
  };
  for (const Row& row : rows) {
    RangeRig rig;
    KagAnim anim(&rig.model, &rig.mapping, nullptr, nullptr);
    anim.setMotion(&rig.motion);
    std::vector<float> want = moved(rig, row.edited, 1, 2, 3);
    anim.transformMovableTopBodies(translation(1, 2, 3), row.from, row.to, true);
    expectValues(translations(rig), want, row.name);
  }
}

TEST(KagAnimRangeEdit, PreAndPostTransformsMultiplyOnEitherSide) {
  RangeRig rig;
  KagAnim anim(&rig.model, &rig.mapping, nullptr, nullptr);
  anim.setMotion(&rig.motion);
  for (int f : {1, 2}) rig.motion.findFrame(f)->values()[5].value = float(M_PI / 2);  // RZ
  KtCoordSystem t = translation(1, 0, 0);
  KtCoordSystem before, after, want;
  KagAnim::bodyMotionMatrix(before, anim.frameRecord(1), &rig.mapping, rig.body(1));

  anim.postTransformBodyOverFrames(rig.body(1), t, 1, 1, false);
  KagAnim::bodyMotionMatrix(after, anim.frameRecord(1), &rig.mapping, rig.body(1));
  want = before;
  want *= t;
  expectNear(after, want, "post");

  KagAnim::bodyMotionMatrix(before, anim.frameRecord(2), &rig.mapping, rig.body(1));
  anim.preTransformBodyOverFrames(rig.body(1), t, 2, 2);
  KagAnim::bodyMotionMatrix(after, anim.frameRecord(2), &rig.mapping, rig.body(1));
  KtCoordSystem::multiply(want, t, before);
  expectNear(after, want, "pre");

  // In place: T is taken in the model's space, about the body's rest position.
  KtCoordSystem turn;
  turn.rotateZ(float(M_PI / 2));
  KagAnim::bodyMotionMatrix(before, anim.frameRecord(4), &rig.mapping, rig.body(1));
  anim.transformBodyInPlaceOverFrames(rig.body(1), turn, 4, 4, true);
  KtCoordSystem world;
  anim.bodyWorldMatrixAtFrame(world, rig.body(1), 4);
  // The body's origin (4, 14, 4) turned about the model's z axis.
  EXPECT_NEAR(world(3, 0), -14, 1e-3f);
  EXPECT_NEAR(world(3, 1), 4, 1e-3f);
  EXPECT_NEAR(world(3, 2), 4, 1e-3f);
}

TEST(KagAnimRangeEdit, OffsetBetweenFrames) {
  const uint8_t xy[3] = {1, 1, 0};
  struct Row {
    const char* name;
    int a, b;
    const uint8_t* mask;
    bool byBody;
    float dx, dy, dz;
  } rows[] = {
      {"mean of the top bodies", 1, 2, nullptr, false, 1, 1, 1},
      {"mask keeps z out", 1, 4, xy, false, 3, 3, 0},
      {"by a body's origin", 5, 1, nullptr, true, -4, -4, -4},
      // a = b: the values are refitted and keep their pose.
      {"no offset", 2, 2, nullptr, false, 0, 0, 0},
  };
  for (const Row& row : rows) {
    RangeRig rig;
    KagAnim anim(&rig.model, &rig.mapping, nullptr, nullptr);
    anim.setMotion(&rig.motion);
    KaMotion target = rig.motion;
    KaMotion original = rig.motion;
    std::vector<float> want = moved(rig, {2, 4, 5}, row.dx, row.dy, row.dz);
    anim.offsetMotionBetweenFrames(target, 2, 5, row.a, row.b, row.mask, row.byBody ? &rig.body(2) : nullptr);
    EXPECT_EQ(rig.motion, original) << row.name;
    EXPECT_EQ(anim.getMotion(), &rig.motion) << row.name;
    rig.motion = target;
    expectValues(translations(rig), want, row.name);
  }
}

TEST(KagAnimRangeEdit, WithoutMovableTopBodiesNothingChanges) {
  RangeRig rig;
  KagAnim anim(&rig.model, nullptr, nullptr, nullptr);
  anim.setMotion(&rig.motion);
  const KaMotion original = rig.motion;
  KtPoint out(7, 7, 7);
  EXPECT_FALSE(anim.averageMovableTopPosition(out, 1));
  EXPECT_EQ(out.x, 7);
  KtCoordSystem turn;
  turn.rotateZ(1);
  anim.transformAboutAveragePosition(turn, 1, 5, 1);
  KaMotion target = rig.motion;
  anim.offsetMotionBetweenFrames(target, 1, 5, 1, 5, nullptr, nullptr);
  EXPECT_EQ(anim.moveBodyPointTo(&rig.body(2), KtPoint(0, 0, 0), KtPoint(1, 1, 1), 1, 5), -1);
  anim.alignBodyPose(&rig.body(1), 1, &rig.body(1), 2, 1, 5);
  EXPECT_EQ(rig.motion, original);
  EXPECT_EQ(target, original);
}

TEST(KagAnimRangeEdit, BodiesMovedTurnedAndAligned) {
  RangeRig rig;
  KagAnim anim(&rig.model, &rig.mapping, nullptr, nullptr);
  anim.setMotion(&rig.motion);

  // Body 2's origin brought to (1, 2, 3) in frames 2 and 4; the frame with data after them returned.
  EXPECT_EQ(anim.moveBodyPointTo(&rig.body(2), KtPoint(0, 0, 0), KtPoint(1, 2, 3), 2, 4), 5);
  KtPoint p;
  for (int f : {2, 4}) {
    anim.bodyToWorldAtFrame(p, rig.body(2), KtPoint(0, 0, 0), f);
    EXPECT_NEAR(p.x, 1, 1e-3f);
    EXPECT_NEAR(p.y, 2, 1e-3f);
    EXPECT_NEAR(p.z, 3, 1e-3f);
  }
  // Already there: unchanged.
  KaMotion before = rig.motion;
  anim.moveBodyPointTo(&rig.body(2), KtPoint(0, 0, 0), KtPoint(1, 2, 3), 2, 2);
  expectValues(translations(rig), [&] {
    RangeRig copy;
    copy.motion = before;
    return translations(copy);
  }(), "already there");

  // Frame 5's pose of body 1 carried onto frame 1's.
  anim.alignBodyPose(&rig.body(1), 1, &rig.body(1), 5, 5, 5);
  for (int var = 1; var <= 6; ++var) EXPECT_NEAR(rig.value(5, var), rig.value(1, var), 1e-3f) << var;

  // Turning about the body's own position at a frame leaves that position in place.
  KtCoordSystem turn, pose;
  turn.rotateZ(0.5f);
  anim.transformBodyAboutItsPosition(&rig.body(2), turn, 1, 1, 1);
  KagAnim::bodyMotionMatrix(pose, anim.frameRecord(1), &rig.mapping, rig.body(1));
  EXPECT_NEAR(pose(3, 0), 1, 1e-3f);
  EXPECT_NEAR(pose(3, 1), 1, 1e-3f);
  EXPECT_NEAR(rig.value(1, 6), 0.5f, 1e-3f);

  // The free form leaves body 3 (no Z rotation) alone.
  std::vector<float> want = moved(rig, {4}, 2, 0, 0, false);
  anim.transformFreeTopBodies(translation(2, 0, 0), 4, 4, true);
  expectValues(translations(rig), want, "free top bodies");
}

TEST(KagAnimRangeEdit, TreeEditsEachChildOverItsOwnFrames) {
  RangeRig rootRig, childRig;
  KagAnim root(&rootRig.model, &rootRig.mapping, nullptr, nullptr);
  root.setMotion(&rootRig.motion);
  KagAnim child(&childRig.model, &childRig.mapping, nullptr, nullptr);
  child.setMotion(&childRig.motion);
  root.addChild(&child);
  child.setFrameOffset(10);
  std::vector<float> rootWant = moved(rootRig, {}, 1, 0, 0);
  std::vector<float> childWant = moved(childRig, {1, 2}, 1, 0, 0);
  root.transformTree(translation(1, 0, 0), 11, 12);
  expectValues(translations(rootRig), rootWant, "root");
  expectValues(translations(childRig), childWant, "child at 1 and 2");

  // In a motion group only: the tree keeps its motions.
  KaMotionGroup group;
  root.saveMotions(group);
  const KaMotion rootBefore = rootRig.motion, childBefore = childRig.motion;
  root.offsetMotionGroupBetweenFrames(group, 11, 12, 1, 2, nullptr, nullptr, nullptr);
  EXPECT_EQ(rootRig.motion, rootBefore);
  EXPECT_EQ(childRig.motion, childBefore);
  // The mean mapped top position moves by (1, 1, 1) from frame 1 to 2; the
  // child's copy moves at its frames 1 and 2.
  std::vector<float> groupWant = moved(childRig, {1, 2}, 1, 1, 1);
  childRig.motion = *group.child(0).motion();
  expectValues(translations(childRig), groupWant, "group");
  childRig.motion = childBefore;

  // A frame transfer on an offset copy: the result goes out, the tree stays.
  KaMotionGroup out;
  EXPECT_EQ(root.transferFramesWithOffset(out, 2, 4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(rootRig.motion, rootBefore);
  ASSERT_NE(out.motion(), nullptr);
  EXPECT_NE(*out.motion(), rootBefore);
}

}  // namespace ZTCL_TEST_FILE_ID
