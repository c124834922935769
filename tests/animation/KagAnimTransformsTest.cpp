// Transforms between the animations of a tree, pair matrices, box corners
// and mean positions, and the shadow walk over a child hung from a body.
#include <gtest/gtest.h>

#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagBodyWorld.h"
#include "animation/KagShadowWalk.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagShadow.h"
#include "model/KaLight.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

void expectNear(const KtPoint& got, const KtPoint& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

KtPoint origin(const KtCoordSystem& m) { return m.origin(); }

// Body 0; body 1 at (1, 0, 0) and body 2 at (-3, 0, 0) under it. Body 1
// moves along X, Y and Z by variables 1-3.
struct Figure {
  KagModel model;
  KaUnlockedMapping mapping;
  KaMotion motion;
  Figure() {
    testbody::fillBodyTable(model, 3);
    body(0).addChild(&body(1));
    body(0).addChild(&body(2));
    body(1).localTransform.setOrigin(KtPoint(1, 0, 0));
    body(2).localTransform.setOrigin(KtPoint(-3, 0, 0));
    auto* map = new KaUnlockedBodyMap(1);
    for (int code = 1; code <= 3; ++code) map->appendTransform(code, code);
    mapping.addBodyMap(map);
  }
  KagBody& body(int id) { return *model.bodies()[id]; }
  // Frames from .. to, body 1 moved by scale * id along X.
  void frames(int from, int to, float scale) {
    for (int k = from; k <= to; ++k) {
      KaFrame f(k, 3);
      f.values()[0].value = scale * k;
      motion.appendFrame(f);
    }
  }
};

// A root, a child hung from the root's body 1 (offset 4) and a grandchild
// hung from the child's body 1 (offset 3); body 1 moves by 100 id in the
// root and by id in the child.
struct Chain {
  Figure rootFigure, childFigure, grandFigure;
  KagAnim root{&rootFigure.model, &rootFigure.mapping, nullptr, nullptr};
  KagAnim child{&childFigure.model, &childFigure.mapping, nullptr, nullptr};
  KagAnim grand{&grandFigure.model, nullptr, nullptr, nullptr};
  Chain() {
    rootFigure.frames(1, 30, 100);
    childFigure.frames(1, 30, 1);
    root.setMotion(&rootFigure.motion);
    child.setMotion(&childFigure.motion);
    root.matrix.setOrigin(KtPoint(0, 5, 0));
    root.insertChild(&child, -1, 1);
    child.insertChild(&grand, -1, 1);
    child.setFrameOffset(4);
    grand.setFrameOffset(3);
  }
};

}  // namespace

TEST(KagAnimTransforms, ChainAtAFrameTakesEachAnimationAtItsOwnFrame) {
  Chain c;
  KtCoordSystem m;
  // The grandchild at 10 sits on the child's body 1 at 13 (x 13 + 1), which
  // sits on the root's body 1 at 17 (x 1700 + 1); the root adds y 5.
  expectNear(origin(KagAnim::chainTransformAt(nullptr, m, &c.grand, 10, nullptr)), KtPoint(1715, 5, 0), "to the top");
  expectNear(origin(KagAnim::chainTransformAt(&c.root, m, &c.grand, 10, nullptr)), KtPoint(1715, 0, 0), "to the root");
  expectNear(origin(KagAnim::chainTransformAt(&c.child, m, &c.grand, 10, nullptr)), KtPoint(14, 0, 0), "to the child");
  EXPECT_EQ(KagAnim::chainTransformAt(&c.grand, m, &c.grand, 10, nullptr), KtCoordSystem::identity);

  // The same at the current frames, through both chains.
  c.root.setFrame(17);
  expectNear(origin(KagAnim::chainTransform(nullptr, m, &c.grand)), KtPoint(1715, 5, 0), "current");
  expectNear(origin(KagAnim::chainMatrix(nullptr, m, &c.grand)), KtPoint(1715, 5, 0), "current, composed");
  expectNear(origin(c.grand.composeMatrix(m)), KtPoint(14, 0, 0), "composeMatrix");
  expectNear(origin(c.child.parentBodyTransformNow(m)), KtPoint(1701, 0, 0), "parent body now");

  KtPoint p(1, 2, 3), q, back;
  KagAnim::pointToAncestorAt(nullptr, q, &c.grand, p, 10);
  expectNear(q, KtPoint(1716, 7, 3), "point to the top");
  expectNear(KagAnim::pointFromAncestorAt(nullptr, back, &c.grand, q, 10, nullptr), p, "and back");
  expectNear(KagAnim::pointFromAncestor(nullptr, back, &c.grand, q), p, "and back now");
  expectNear(KagAnim::pointFromAncestorNow(nullptr, back, &c.grand, q), p, "and back composed");
  // The grandchild's space in the child's: the child's body 1.
  expectNear(origin(KagAnim::relativeTransform(nullptr, m, &c.grand, &c.child)), KtPoint(14, 0, 0), "relative");

  // Another motion read instead of the root's own.
  KaMotion other;
  KaFrame f(17, 3);
  f.values()[0].value = -1;
  other.appendFrame(f);
  expectNear(origin(c.child.transformAt(m, 13, &other)), KtPoint(0, 0, 0), "other motion");
}

TEST(KagAnimTransforms, BodyMatricesFallBackToTheModelPose) {
  Chain c;
  KtCoordSystem m;
  // A frame without a record gives the identity; no body of the id too.
  EXPECT_EQ(c.root.bodyMatrixAt(m, 1, 99, nullptr), KtCoordSystem::identity);
  EXPECT_EQ(c.root.bodyMatrixAt(m, 7, 1, nullptr), KtCoordSystem::identity);
  expectNear(origin(c.root.bodyMatrixAt(m, 1, 2, nullptr)), KtPoint(201, 0, 0), "at a frame");
  // The grandchild has no motion: the rest pose, also for the frame-based forms.
  expectNear(origin(c.grand.bodyMatrixAt(m, 1, 2, nullptr)), KtPoint(1, 0, 0), "rest pose");
  expectNear(origin(KagAnim::bodyMatrixInAncestor(&c.child, m, 5, &c.grand, 1)), KtPoint(1, 0, 0), "in ancestor");
  KtPoint p;
  expectNear(c.grand.worldToBodyAtFrame(p, c.grandFigure.body(1), KtPoint(4, 0, 0), 5), KtPoint(3, 0, 0), "to body");
  // With a motion: the body at that frame, then the animations above at
  // their current frames; the child's own placement on the root's body is left out.
  c.root.setFrame(17);
  expectNear(origin(KagAnim::bodyMatrixInAncestor(nullptr, m, 2, &c.child, 1)), KtPoint(3, 5, 0), "child body");
  expectNear(c.child.worldToBodyAtFrame(p, c.childFigure.body(1), KtPoint(4, 0, 0), 2), KtPoint(1, 0, 0), "child");
  expectNear(c.root.bodyOriginAt(p, c.rootFigure.body(1), 3), KtPoint(301, 0, 0), "origin at 3");
  expectNear(c.root.bodyOriginAt(p, c.rootFigure.body(1), -1), KtPoint(1, 0, 0), "origin at -1");
  expectNear(c.root.bodyCentreAt(p, c.rootFigure.body(2), 3), KtPoint(-3, 0, 0), "centre");
}

TEST(KagAnimTransforms, PairMatricesCarryEachBodyIntoTheReferenceSpace) {
  Figure fig, posed;
  KagAnim a(&fig.model, nullptr, nullptr, nullptr);
  // The reference is scaled by 2 and moved to x = 5: body 1 at x = 1 lies at (1 - 5) / 2.
  KagAnim reference;
  reference.matrix.scaleAxes(2, 2, 2);
  reference.matrix.setOrigin(KtPoint(5, 0, 0));
  a.addChild(&reference);
  posed.frames(1, 1, 10);
  KagAnim unposable(&posed.model, &posed.mapping, nullptr, nullptr);
  unposable.setMotion(&posed.motion);
  unposable.setFrame(2);  // no record there

  KtArray<KagAnimBody_t> pairs(4);
  pairs[0] = {&a, &fig.body(1)};
  pairs[1] = {&unposable, &posed.body(1)};
  pairs[2] = {&a, &fig.body(1)};
  pairs[3] = {&a, &fig.body(2)};
  KtArray<KtCoordSystem> matrices;
  KtArray<bool> valid;
  reference.pairMatrices(matrices, valid, pairs);
  ASSERT_EQ(matrices.count(), 4);
  EXPECT_EQ(std::vector<bool>(valid.begin(), valid.end()), (std::vector<bool>{true, false, true, true}));
  expectNear(origin(matrices[0]), KtPoint(-2, 0, 0), "body 1");
  EXPECT_NEAR(matrices[0](0, 0), 0.5f, 1e-5f);
  EXPECT_EQ(matrices[2], matrices[0]);
  EXPECT_EQ(matrices[1], KtCoordSystem::identity);
  expectNear(origin(matrices[3]), KtPoint(-4, 0, 0), "body 2");

  // At frame 1 the posed animation counts, its body 1 at 10 + 1, that is (11 - 5) / 2.
  reference.pairMatricesAt(matrices, valid, pairs, &reference, 1);
  EXPECT_TRUE(valid[1]);
  expectNear(origin(matrices[1]), KtPoint(3, 0, 0), "posed at 1");
}

TEST(KagAnimTransforms, BoxCornersAndBounds) {
  // A body with neither elements nor bones is the cube -1..1 around its origin.
  Figure fig;
  fig.body(1).localTransform.setOrigin(KtPoint(2, 0, 0));
  KagAnim a(&fig.model, nullptr, nullptr, nullptr);
  KtArray<KagAnimBody_t> pairs(1);
  pairs[0] = {&a, &fig.body(1)};
  KtArray<KtPoint> corners;
  a.pairBoxCorners(corners, pairs);
  ASSERT_EQ(corners.count(), 8);
  const KtPoint cube[8] = {{1, -1, -1}, {3, -1, -1}, {1, 1, -1}, {3, 1, -1},
                           {1, -1, 1},  {3, -1, 1},  {1, 1, 1},  {3, 1, 1}};
  for (int i = 0; i < 8; ++i) expectNear(corners[i], cube[i], "corner");

  // A triangle in z = 0 keeps its own bounds.
  using testbody::addVertex;
  testbody::addPolygon(fig.body(2), {addVertex(fig.body(2), 0, 0, 0), addVertex(fig.body(2), 1, 0, 0),
                                     addVertex(fig.body(2), 0, 1, 0)});
  pairs.resize(2);
  pairs[1] = {&a, &fig.body(2)};
  KtArray<KtPoint> box;
  ASSERT_TRUE(a.pairBoundsAt(box, pairs, &a, 1));
  ASSERT_EQ(box.count(), 8);
  expectNear(box[0], KtPoint(-3, -1, -1), "low corner");
  expectNear(box[7], KtPoint(3, 1, 1), "high corner");

  // Nothing posable: no corners, still eight points.
  Figure posed;
  KagAnim b(&posed.model, &posed.mapping, nullptr, nullptr);
  posed.frames(1, 1, 1);
  b.setMotion(&posed.motion);
  pairs.resize(1);
  pairs[0] = {&b, &posed.body(1)};
  EXPECT_FALSE(a.pairBoundsAt(box, pairs, &b, 5));
  EXPECT_EQ(box.count(), 8);
}

TEST(KagAnimTransforms, AveragePositionsCountOnlyPosableBodies) {
  Figure fig, childFig;
  KagAnim root(&fig.model, nullptr, nullptr, nullptr);
  KagAnim child(&childFig.model, &childFig.mapping, nullptr, nullptr);
  childFig.frames(5, 5, 7);
  child.setMotion(&childFig.motion);
  root.addChild(&child);
  child.setFrameOffset(5);
  child.matrix.setOrigin(KtPoint(0, 10, 0));

  KtList<KagAnim*> anims;
  KtList<KagBody*> bodies;
  const KtPoint untouched(42, 42, 42);
  KtPoint out = untouched;
  uint8_t ok = 1;
  root.averageBodyPosition(false, out, anims, bodies, &ok);
  EXPECT_EQ(ok, 0);
  expectNear(out, untouched, "empty list");

  anims.append(&root);
  bodies.append(&fig.body(1));
  anims.append(&root);
  bodies.append(&fig.body(2));
  root.averageBodyPosition(true, out, anims, bodies, &ok);
  EXPECT_EQ(ok, 1);
  expectNear(out, KtPoint(-1, 0, 0), "two centres");

  // The child has no record at its current frame: not counted, nothing divided.
  KtList<KagAnim*> childOnly;
  KtList<KagBody*> childBody;
  childOnly.append(&child);
  childBody.append(&childFig.body(1));
  out = untouched;
  root.averageBodyPosition(false, out, childOnly, childBody, &ok);
  EXPECT_EQ(ok, 0);
  root.averageBodyPosition(false, out, childOnly, childBody);
  expectNear(out, untouched, "no body counted");
  // At root frame 10 the child is at its frame 5: body 1 at x 35 + 1, moved up by 10.
  root.averageBodyPositionAt(false, out, childOnly, childBody, 10, &ok);
  EXPECT_EQ(ok, 1);
  expectNear(out, KtPoint(36, 10, 0), "at a frame");
  out = untouched;
  root.averageBodyPositionAt(false, out, childOnly, childBody, 11, &ok);
  EXPECT_EQ(ok, 0);
  expectNear(out, untouched, "no record at the frame");
}

TEST(KagAnimTransforms, DrawnBodies) {
  Figure fig, childFig;
  using testbody::addVertex;
  for (KagBody* b : {&fig.body(1), &childFig.body(2)})
    testbody::addPolygon(*b, {addVertex(*b, 0, 0, 0), addVertex(*b, 1, 0, 0), addVertex(*b, 0, 1, 0)});
  KagAnim root(&fig.model, nullptr, nullptr, nullptr), child(&childFig.model, nullptr, nullptr, nullptr);
  root.addChild(&child);
  // Body 2 has no elements but is selected (and hidden): drawn. The child's body 1 has none.
  root.bodyRecord(2)->selected = 1;
  root.bodyRecord(2)->hidden = 1;
  KtDArray<KagAnimBody_t> pairs;
  root.drawnBodies(pairs, true);
  ASSERT_EQ(pairs.count(), 3);
  EXPECT_EQ(pairs[0].body, &fig.body(1));
  EXPECT_EQ(pairs[1].body, &fig.body(2));
  EXPECT_EQ(pairs[2].anim, &child);
  EXPECT_EQ(pairs[2].body, &childFig.body(2));
  root.drawnBodies(pairs, false);
  EXPECT_EQ(pairs.count(), 2);
  root.bodyRecord(1)->hidden = 1;
  child.hidden = true;
  root.drawnBodies(pairs, true);
  EXPECT_EQ(pairs.count(), 1);
}

namespace {

// A body with one triangle facing +z and shadow data.
void castShadow(KagBody& body) {
  using testbody::addVertex;
  testbody::addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 0, 1, 0)});
  body.createShadowData();
}

}  // namespace

TEST(KagAnimTransforms, ShadowWalkPlacesAChildAtTheBodyItHangsFrom) {
  ZTCL_REQUIRE_GL();
  Figure fig, childFig;
  fig.frames(1, 1, 2);  // body 1 at x = 1 + 2
  castShadow(childFig.body(1));
  KagAnim anim(&fig.model, &fig.mapping, nullptr, nullptr);
  anim.setMotion(&fig.motion);
  KagAnim child(&childFig.model, nullptr, nullptr, nullptr);
  ASSERT_TRUE(anim.insertChild(&child, -1, 1));
  anim.setFrame(1);
  KaLight light;
  light.addAttribute(KaLightDiffuseAttr(1, 1, 1));
  light.addAttribute(KaLightPosAttr(0, 0, 5, 1));
  light.eyeCoordinates = true;
  KagShadowParams params;
  params.animation = &anim;
  KagShadowUpdateForLight(params, light);
  // The child's body 1 stands at x = 1 in its model, on the parent's body 1 at x = 3.
  EXPECT_NEAR(childFig.body(1).shadowData->lightPosition.x, -4, 1e-5);
  EXPECT_NEAR(childFig.body(1).shadowData->lightPosition.z, 5, 1e-5);
}

}  // namespace ZTCL_TEST_FILE_ID
