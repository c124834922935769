// An animation used the way another program uses it: a two-body model read
// from a version-2 file, a mapping built beside it, and only the animation's
// public operations.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagBodyTriangleIterator.h"
#include "base/KtMessageStack.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagSlider.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/TestSupport.h"
#include "tests/animation/AnimTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using animtest::expectNear;

// two_bodies_v2.mdl: "arm" (body 1) at (1, 0, 0) with a 2 x 2 square around
// its origin in z = 0, "hand" (body 2) under it at (0, 2, 0) turned a quarter
// about x, and the slider group "face" with blink, smile and frown. The
// mapping moves body 1 by TX, TY, RZ (variables 1 to 3) and turns body 2 by
// RZ (variable 4), and binds smile, nose and frown to variables 1, 5 and 2.
class KagAnimOutsideTest : public testsupport::MessageStackTest {
protected:
  void SetUp() override {
    MessageStackTest::SetUp();
    model.load(testsupport::fixturePath("animation", "two_bodies_v2.mdl").c_str());
    ASSERT_EQ(KtGlobalMessages().top(), nullptr);
    ASSERT_NE(model.body(2), nullptr);
    auto* arm = new KaUnlockedBodyMap(1);
    arm->appendTransform(1, 1);
    arm->appendTransform(2, 2);
    arm->appendTransform(6, 3);
    mapping.addBodyMap(arm);
    auto* hand = new KaUnlockedBodyMap(2);
    hand->appendTransform(6, 4);
    mapping.addBodyMap(hand);
    KtArray<KaUnlockedMapping::SliderVar> sliders;
    for (auto [name, var] : {std::pair<const char*, int>{"smile", 1}, {"nose", 5}, {"frown", 2}}) {
      KaUnlockedMapping::SliderVar v;
      v.name = name;
      v.sysVarId = var;
      sliders.append(v);
    }
    mapping.addBlendEffectMap("face", sliders);
  }

  // B * L of the body: its body map's pose at the frame, then its local matrix.
  KtCoordSystem own(int id, const KaFrame& f) {
    KtCoordSystem b, l;
    KaBodyCoordSystem(b, f.values(), KaReadOnlyBodyMapWrapper(mapping.bodyMap(id)));
    b *= model.body(id)->getMatrix(l);
    return b;
  }

  KagModel model;
  KaUnlockedMapping mapping;
};

}  // namespace

TEST_F(KagAnimOutsideTest, PosesMatricesAndSliders) {
  KaMotion motion;
  KaFrame f(1, 4);
  f.values()[0].value = 3;
  f.values()[1].value = 4;
  f.values()[2].value = 0.3f;
  f.values()[3].value = -0.7f;
  motion.appendFrame(f);
  KagAnim anim(nullptr, &mapping, nullptr, nullptr);
  anim.setMotion(&motion);
  anim.setModel(&model);

  // Binding the mapping's sliders to the read model.
  ASSERT_NE(KtGlobalMessages().top(), nullptr);
  EXPECT_FALSE(KtGlobalMessages().top()->isError());
  EXPECT_STREQ(KtGlobalMessages().top()->text().chars(),
               "The mapping specifies slider nose, which doesn't exist in the model.");
  EXPECT_EQ(KtGlobalMessages().top()->next(), nullptr);
  ASSERT_EQ(anim.sliderGroupMaps.count(), 1);
  KagSliderGroup* face = model.sliderGroups()[0];
  EXPECT_EQ(anim.sliderGroupMaps[0].group, face);
  ASSERT_EQ(anim.sliderGroupMaps[0].sliders.count(), 2);
  EXPECT_EQ(anim.sliderGroupMaps[0].sliders[0].sliderIndex, 1);
  EXPECT_EQ(anim.sliderGroupMaps[0].sliders[1].sysVarId, 2);
  ASSERT_EQ(anim.paletteMaterials.count(), 8);

  const KaFrame* frame = motion.frame(0);
  KagBody& arm = *model.body(1);
  KagBody& hand = *model.body(2);
  KtCoordSystem m;
  KtCoordSystem expected = own(2, *frame);
  expected *= own(1, *frame);
  expectNear(KagAnim::bodyWorldMatrixAt(m, frame, &mapping, hand), expected, "body 2");
  expectNear(KagAnim::bodyWorldMatrixAt(m, frame, &mapping, arm), own(1, *frame), "body 1");
  expectNear(KagAnim::bodyWorldMatrixAt(m, frame, &mapping, *model.body(0)), KtCoordSystem::identity, "root");
  // Without turns: the arm's origin moved by (3, 4), the hand 2 above it, its y axis turned onto z.
  KaFrame still(1, 4);
  still.values()[0].value = 3;
  still.values()[1].value = 4;
  KtPoint p;
  expectNear(KagAnim::bodyToWorldAt(p, &still, &mapping, arm, KtPoint(0, 0, 0)), KtPoint(4, 4, 0), "arm origin");
  expectNear(KagAnim::bodyToWorldAt(p, &still, &mapping, hand, KtPoint(0, 1, 0)), KtPoint(4, 6, 1), "hand y");

  anim.poseModel(frame);
  expectNear(arm.worldMatrix, own(1, *frame), "posed body 1");
  expectNear(hand.worldMatrix, expected, "posed body 2");
  EXPECT_FLOAT_EQ(face->sliders[1].value, 3);
  EXPECT_FLOAT_EQ(face->sliders[2].value, 4);
  anim.poseModel(nullptr);
  expectNear(arm.worldMatrix, arm.localTransform, "rest body 1");
  KtCoordSystem rest;
  KtCoordSystem::multiply(rest, hand.localTransform, arm.localTransform);
  expectNear(hand.worldMatrix, rest, "rest body 2");
  EXPECT_EQ(face->sliders[1].value, 0);
  EXPECT_EQ(face->sliders[2].value, 0);
}

TEST_F(KagAnimOutsideTest, SurfaceOfTheReadSquareAndHides) {
  struct Row {
    const char* name;
    int body;
    KtPoint query, point;
    float distance;
  } rows[] = {
      {"above", 1, {0.5f, 0.25f, 2}, {0.5f, 0.25f, 0}, 2},
      {"below", 1, {0, 0, -3}, {0, 0, 0}, -3},
      {"beside", 1, {2, 0, 1}, {1, 0, 0}, 1},
      {"root", 0, {2, 0, 1}, {0, 0, 0}, 0},
  };
  for (const Row& row : rows) {
    KtPoint out(9, 9, 9);
    float distance = 99;
    KagVertex* triangle[3] = {};
    KagNearestSurfacePoint(out, model.body(row.body), row.query, &distance, triangle);
    expectNear(out, row.point, row.name);
    EXPECT_NEAR(distance, row.distance, 1e-5f) << row.name;
  }

  KagAnim anim(&model, &mapping, nullptr, nullptr);
  anim.hideAllBut(99);
  for (int id = 0; id <= 2; ++id) EXPECT_TRUE(anim.isHidden(id)) << id;
  EXPECT_TRUE(anim.allBodiesHidden);
  anim.showBodyUpdating(1);
  EXPECT_FALSE(anim.allBodiesHidden);
}

}  // namespace ZTCL_TEST_FILE_ID
