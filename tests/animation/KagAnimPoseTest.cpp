// Body poses and world matrices of an animation at a frame, posing the model,
// slider values and the animation's own transform.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/KagAnim.h"
#include "animation/KagBodyWorld.h"
#include "animation/KtCoordSystemParts.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/animation/AnimTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using animtest::expectNear;

// Root 0, body 1 under it at (1, 0, 0), body 2 under body 1 at (0, 2, 0)
// turned a quarter about z. TX, TY, RZ of body 1 are variables 1-3, RZ of
// body 2 variable 4. Sliders "smile" and "frown" follow variables 1 and 2.
class KagAnimPoseTest : public ::testing::Test {
protected:
  // Builds root, arm and hand by hand in a three-slot body table. The hand is turned about z
  // before its origin is set. Body maps send the arm's codes 1, 2 and 6 to variables 1 to 3 and
  // the hand's code 6 to variable 4.
  void SetUp() override {
    model.bodies().resize(3);
    root = new KagBody;
    root->setId(0);
    arm = new KagBody;
    arm->setId(1);
    arm->localTransform.setOrigin(KtPoint(1, 0, 0));
    hand = new KagBody;
    hand->setId(2);
    hand->localTransform.rotateZ(float(M_PI / 2));
    hand->localTransform.setOrigin(KtPoint(0, 2, 0));
    root->addChild(arm);
    arm->addChild(hand);
    model.bodies()[0] = root;
    model.bodies()[1] = arm;
    model.bodies()[2] = hand;
    auto* group = new KagSliderGroup;
    group->name = "face";
    group->sliders.resize(2);
    group->sliders[0].name = "smile";
    group->sliders[1].name = "frown";
    model.sliderGroups().append(group);

    auto* armMap = new KaUnlockedBodyMap(1);
    armMap->appendTransform(1, 1);
    armMap->appendTransform(2, 2);
    armMap->appendTransform(6, 3);
    mapping.addBodyMap(armMap);
    auto* handMap = new KaUnlockedBodyMap(2);
    handMap->appendTransform(6, 4);
    mapping.addBodyMap(handMap);

    // Frame values are indexed from variable 1, so values[3] is variable 4, which is -0.7.
    KaFrame f(1, 4);
    f.values()[0].value = 3;
    f.values()[1].value = 4;
    f.values()[2].value = 0.3f;
    f.values()[3].value = -0.7f;
    motion.appendFrame(f);

    anim = new KagAnim(&model, &mapping, &motion, nullptr);
    anim->setMotion(&motion);
    // Each KagSliderMap is {slider index, variable}. Slider 0 follows variable 1 (value 3) and
    // slider 1 follows variable 2 (value 4).
    KagSliderGroupMap map;
    map.group = group;
    map.sliders.append(KagSliderMap{0, 1});
    map.sliders.append(KagSliderMap{1, 2});
    anim->sliderGroupMaps.append(map);
  }
  // Only anim is heap-owned by the fixture. Model, mapping and motion are members and outlive it.
  void TearDown() override { delete anim; }

  // B * L of the body, B from its body map at the frame.
  KtCoordSystem own(const KagBody& body, const KaFrame* f) {
    KtCoordSystem b, l;
    KaBodyCoordSystem(b, f->values(), KaReadOnlyBodyMapWrapper(mapping.bodyMap(body.id())));
    b *= body.getMatrix(l);
    return b;
  }

  KagModel model;
  KagBody *root, *arm, *hand;
  KaUnlockedMapping mapping;
  KaMotion motion;
  KagAnim* anim = nullptr;
};

}  // namespace

TEST_F(KagAnimPoseTest, WorldMatricesAtAFrame) {
  const KaFrame* f = motion.frame(0);
  KtCoordSystem m;
  KtCoordSystem expected = own(*hand, f);
  expected *= own(*arm, f);
  expectNear(KagAnim::bodyWorldMatrixAt(m, f, &mapping, *hand), expected, "body 2");
  expectNear(KagAnim::bodyWorldMatrixAt(m, f, &mapping, *arm), own(*arm, f), "body 1");
  // The root has no body map, so its world matrix is identity. With no mapping at all the arm
  // keeps its local transform.
  expectNear(KagAnim::bodyWorldMatrixAt(m, f, &mapping, *root), KtCoordSystem::identity, "root");
  // Without a mapping every body keeps its rest pose.
  expectNear(KagAnim::bodyWorldMatrixAt(m, f, nullptr, *arm), arm->localTransform, "no mapping");

  // Pure translation: body 1's origin lands at its rest origin moved by (TX, TY).
  KaFrame moved(1, 4);
  moved.values()[0].value = 3;
  moved.values()[1].value = 4;
  KtPoint p;
  // The rest origin (1, 0, 0) moved by TX 3 and TY 4 gives (4, 4, 0). worldToBodyAt maps it back
  // to the body origin.
  expectNear(KagAnim::bodyToWorldAt(p, &moved, &mapping, *arm, KtPoint(0, 0, 0)), KtPoint(4, 4, 0), "origin");
  KtPoint back;
  KagAnim::worldToBodyAt(back, &moved, &mapping, *arm, KtPoint(4, 4, 0));
  expectNear(back, KtPoint(0, 0, 0), "back");

  // At the current frame through the motion; without one, the rest pose.
  *anim->frame = 1;
  expectNear(anim->bodyWorldMatrixById(m, 2), expected, "by id");
  expectNear(anim->bodyWorldMatrixById(m, 9), KtCoordSystem::identity, "id without a body");
  KagAnim still(&model, &mapping, nullptr, nullptr);
  KtCoordSystem rest;
  KagGetBodyWorldMatrix(*hand, rest);
  expectNear(still.bodyWorldMatrix(m, *hand), rest, "no motion");
}

TEST_F(KagAnimPoseTest, PoseModelSetsWorldMatricesAndSliders) {
  const KaFrame* f = motion.frame(0);
  // Posing writes each body's world matrix and sets the sliders to variables 1 and 2, which are 3
  // and 4. Posing with null restores the rest matrices (hand local times arm local) and zeroes the
  // sliders.
  anim->poseModel(f);
  KtCoordSystem m;
  expectNear(arm->worldMatrix, KagAnim::bodyWorldMatrixAt(m, f, &mapping, *arm), "body 1");
  expectNear(hand->worldMatrix, KagAnim::bodyWorldMatrixAt(m, f, &mapping, *hand), "body 2");
  KagSliderGroup* group = model.sliderGroups()[0];
  EXPECT_FLOAT_EQ(group->sliders[0].value, 3);
  EXPECT_FLOAT_EQ(group->sliders[1].value, 4);

  anim->poseModel(nullptr);
  expectNear(arm->worldMatrix, arm->localTransform, "rest body 1");
  KtCoordSystem rest;
  KtCoordSystem::multiply(rest, hand->localTransform, arm->localTransform);
  expectNear(hand->worldMatrix, rest, "rest body 2");
  EXPECT_EQ(group->sliders[0].value, 0);
  EXPECT_EQ(group->sliders[1].value, 0);
}

TEST_F(KagAnimPoseTest, SliderValuesSkipBadNumbers) {
  KagSliderGroup* group = model.sliderGroups()[0];
  KagSliderGroupMap& map = anim->sliderGroupMaps[0];
  // Variable 0, variable 5 against four values, and slider 7 in a two-slider group are each
  // skipped, so the sliders keep 8 and 9. Variable 4 then gives -0.7.
  map.sliders[0].sysVarId = 0;    // below the first variable
  map.sliders[1].sysVarId = 5;    // beyond the frame's four values
  map.sliders.append(KagSliderMap{7, 1});  // beyond the group
  group->sliders[0].value = 8;
  group->sliders[1].value = 9;
  anim->applySliderValues(motion.frame(0));
  EXPECT_EQ(group->sliders[0].value, 8);
  EXPECT_EQ(group->sliders[1].value, 9);
  map.sliders[1].sysVarId = 4;
  anim->applySliderValues(motion.frame(0));
  EXPECT_FLOAT_EQ(group->sliders[1].value, -0.7f);
}

TEST_F(KagAnimPoseTest, BodyMatrixNeedsAMapForTheBody) {
  KtCoordSystem m(2.0f);
  // Returns false for a body without a map and for a null frame, and m keeps its prior value. On
  // success m holds the body map's pose alone, without the local matrix.
  EXPECT_FALSE(anim->bodyMatrix(m, *root, motion.frame(0)));
  EXPECT_FALSE(anim->bodyMatrix(m, *arm, nullptr));
  EXPECT_EQ(m, KtCoordSystem(2.0f));
  EXPECT_TRUE(anim->bodyMatrix(m, *arm, motion.frame(0)));
  KtCoordSystem b;
  KaBodyCoordSystem(b, motion.frame(0)->values(), KaReadOnlyBodyMapWrapper(mapping.bodyMap(1)));
  expectNear(m, b, "body 1");
}

TEST_F(KagAnimPoseTest, BodyMapTranslationOfAnEntry) {
  // Body 1 moves along X and Y by variables 1 and 2; body 2 only turns.
  float out[3] = {9, 9, 9};
  // Body 1 maps TX and TY to 3 and 4 and no TZ, so z is 0. Body 2 only turns, and a null frame
  // gives no translation.
  KagAnim::bodyMapTranslation(out, motion.frame(0), anim->bodyMapEntry(1));
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_EQ(out[1], 4.0f);
  EXPECT_EQ(out[2], 0.0f);
  float none[3] = {9, 9, 9};
  KagAnim::bodyMapTranslation(none, motion.frame(0), anim->bodyMapEntry(2));
  EXPECT_EQ(none[0] + none[1] + none[2], 0.0f);
  float noFrame[3] = {9, 9, 9};
  KagAnim::bodyMapTranslation(noFrame, nullptr, anim->bodyMapEntry(1));
  EXPECT_EQ(noFrame[0] + noFrame[1] + noFrame[2], 0.0f);
}

TEST_F(KagAnimPoseTest, PlacementInTheTree) {
  KagAnim child(&model, nullptr, nullptr, nullptr);
  child.matrix.setOrigin(KtPoint(0, 0, 5));
  KtCoordSystem m;
  // Unattached, the attachment is identity and the placement is the child's own matrix.
  expectNear(child.attachmentMatrix(m), KtCoordSystem::identity, "unattached");
  expectNear(child.placementMatrix(m), child.matrix, "placement is the own matrix");
  // Hangs the child from body 1, so its placement becomes its matrix times body 1's posed matrix.
  ASSERT_TRUE(anim->insertChild(&child, -1, 1));
  *anim->frame = 1;
  KtCoordSystem expected = child.matrix;
  expected *= own(*arm, motion.frame(0));
  expectNear(child.placementMatrix(m), expected, "hung from body 1");
  // The root animation's own matrix is applied last: the point is body 1's image of (0, 0, 5)
  // moved 10 along x.
  anim->matrix.setOrigin(KtPoint(10, 0, 0));
  KtPoint p;
  KagAnim::localToAncestor(nullptr, p, &child, KtPoint(0, 0, 0));
  KtPoint q;
  KtCoordSystem::transformPoint(q, KtPoint(0, 0, 5), own(*arm, motion.frame(0)));
  expectNear(p, KtPoint(q.x + 10, q.y, q.z), "to the root");
  KtPoint back;
  expectNear(KagAnim::ancestorToLocal(nullptr, back, &child, p), KtPoint(0, 0, 0), "back");
  // The matrix from an animation to itself is identity.
  expectNear(KagAnim::matrixToAncestor(&child, m, &child), KtCoordSystem::identity, "itself");
}

TEST(KtCoordSystemParts, ComposeAndDecomposeRoundTrip) {
  KtPoint origin(1, -2, 3), angles(0.3f, -0.2f, 0.5f), scales(2, 3, 0.5f);
  KtCoordSystem m;
  KtComposeCoordSystemEuler(m, origin, angles, scales);
  KtPoint o, a, s;
  KtDecomposeCoordSystem(o, a, s, m);
  expectNear(o, origin, "origin");
  expectNear(a, angles, "angles");
  expectNear(s, scales, "scales");
  // 9 + 16 + 144 = 169, so the length is 13.
  EXPECT_FLOAT_EQ(KtVectorLength(KtPoint(3, 4, 12)), 13);
  // A quarter turn about z acting about (1, 0, 0) keeps that point.
  KtCoordSystem turn;
  KtComposeCoordSystemEuler(turn, KtPoint(0, 0, 0), KtPoint(0, 0, float(M_PI / 2)), KtPoint(1, 1, 1));
  KtCoordSystem about;
  KtPoint p;
  // A turn about a pivot leaves that pivot fixed.
  KtCoordSystem::transformPoint(p, KtPoint(1, 0, 0), KtCoordSystemAboutPoint(about, turn, 1, 0, 0));
  expectNear(p, KtPoint(1, 0, 0), "pivot");
}

TEST(KagBodyWorld, RestPoseHelpers) {
  KagBody root, body;
  root.setId(0);
  body.setId(1);
  root.addChild(&body);
  body.localTransform.setOrigin(KtPoint(1, 2, 3));
  auto* v = new KagVertex;
  body.vertices.append(v);
  KtPoint p;
  expectNear(KagBodyOriginToWorld(p, body), KtPoint(1, 2, 3), "origin");
  expectNear(KagBodyPointToWorld(p, body, KtPoint(1, 0, 0)), KtPoint(2, 2, 3), "point");
  expectNear(KagWorldToBodyPoint(p, body, KtPoint(2, 2, 3)), KtPoint(1, 0, 0), "back");
  // Bounds are min/max pairs per axis, with x in [-1, 3], y in [0, 2] and z in [-4, 4]. The local
  // centre (1, 1, 0) plus the origin (1, 2, 3) gives (2, 3, 3).
  body.bounds[0] = -1;
  body.bounds[1] = 3;
  body.bounds[2] = 0;
  body.bounds[3] = 2;
  body.bounds[4] = -4;
  body.bounds[5] = 4;
  body.boundsValid = 1;
  expectNear(KagBodyCentreToWorld(p, body), KtPoint(2, 3, 3), "centre");
  // Detaches the stack bodies from each other before they are destroyed.
  root.children.resize(0);
  body.setParent(nullptr);
}

TEST_F(KagAnimPoseTest, SurfaceWeightsAndNearestVertex) {
  // A body without vertices has no nearest vertex.
  EXPECT_EQ(anim->nearestVertex(KtPoint(0, 0, 0), arm, nullptr), nullptr);
  KagVertex* corners[3];
  const KtPoint at[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  for (int i = 0; i < 3; ++i) {
    corners[i] = new KagVertex;
    corners[i]->x = at[i].x;
    corners[i]->y = at[i].y;
    corners[i]->z = at[i].z;
    arm->vertices.append(corners[i]);
  }
  auto* polygon = new KagPolygon;
  KtArray<KagVertex*> list;
  for (KagVertex* v : corners) list.append(v);
  polygon->setVertices(list);
  arm->addElement(polygon);

  KagVertex* triangle[3] = {};
  float weights[3] = {};
  float distance = 0;
  // The query lies 1 below the triangle's plane at z = 0, so the signed distance is -1 and the
  // weights give back (0.5, 0.5, 0).
  anim->nearestSurfaceWeights(triangle, weights, distance, KtPoint(0.5f, 0.5f, -1), arm, nullptr);
  EXPECT_NEAR(distance, -1, 1e-5f);
  KtPoint p;
  expectNear(anim->pointOnTriangle(p, arm, nullptr, triangle, weights), KtPoint(0.5f, 0.5f, 0), "on the triangle");
  // Of two equally near vertices the first wins.
  EXPECT_EQ(anim->nearestVertex(KtPoint(1, 0, 0), arm, nullptr), corners[0]);
  EXPECT_EQ(anim->nearestVertex(KtPoint(0.1f, 1.8f, 0), arm, nullptr), corners[2]);
}

}  // namespace ZTCL_TEST_FILE_ID
