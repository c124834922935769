/*
 * Tests body scaling and the helpers that walk the body tree. applyScaling and undoScaling scale a
 * body's vertices and the origins of listed children along the axes, looking children up by id in
 * the given list of bodies. Flex-effect vertices need buildEffectVertices before
 * scaleEffectVertices, scale or unscale can move them. The tree tests cover common ancestors, the
 * path from the root, removing children by id, and the one-line printBounds format.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "graphics/KagBody.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "model/KaScaling.h"
#include "tests/support/BodyTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testbody::addVertex;

// A scaling with only its factors set; every other field keeps its default.
KaBodyScaling factors(float sx, float sy, float sz) {
  KaBodyScaling s;
  s.scaling = KtPoint(sx, sy, sz);
  return s;
}

void expectAt(const KtPoint& p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-5);
  EXPECT_NEAR(p.y, y, 1e-5);
  EXPECT_NEAR(p.z, z, 1e-5);
}

TEST(KagBodyScale, FactorsScaleAlongTheAxesAndUndoTakesThemBack) {
  KagBody body, child;
  child.setId(1);
  body.setId(0);
  body.addChild(&child);
  KtCoordSystem l;
  l.setOrigin(KtPoint(1, 2, 3));
  child.localTransform = l;
  KagVertex* v = addVertex(body, 1, 2, 3);
  KagVertex* cv = addVertex(child, 0.5f, -1, 2);
  KtDArray<KagBody*> bodies;
  bodies.append(&body);
  bodies.append(&child);

  // Unit factors leave the vertex where it is.
  body.applyScaling(factors(1, 1, 1), bodies);
  expectAt(*v, 1, 2, 3);

  KaBodyScaling s = factors(2, 1, 1);
  s.childIds.append(1);
  s.childIds.append(-1);  // skipped, as are ids past the table or on empty slots
  s.childIds.append(7);
  // Doubling x moves the vertex (1, 2, 3) to (2, 2, 3) and child 1's origin from (1, 2, 3) to (2,
  // 2, 3), in both its local and base transforms.
  body.applyScaling(s, bodies);
  expectAt(*v, 2, 2, 3);
  expectAt(child.localTransform.origin(), 2, 2, 3);
  expectAt(child.baseTransform.origin(), 2, 2, 3);

  // Undo takes the vertex and the child's origin back; the child's own vertex is never moved.
  body.undoScaling(s, bodies);
  expectAt(*v, 1, 2, 3);
  expectAt(child.localTransform.origin(), 1, 2, 3);
  expectAt(*cv, 0.5f, -1, 2);
  // Empties the child list so body no longer refers to child when both locals are destroyed.
  body.children.resize(0);
}

TEST(KagBodyScale, FlexVerticesFollowTheSecondScaling) {
  KagBody body;
  KagVertex* v = addVertex(body, 1, 1, 0);
  v->addEffect(new KagVertexFlexEffect(1.0f));
  KagVertex* half = addVertex(body, 1, 1, 0);
  half->addEffect(new KagVertexFlexEffect(0.5f));
  body.buildEffectVertices();
  KtRotMatrix identity;
  // The flex weight sets how far the vertex follows the second scaling: weight 1 takes x from 1 to
  // 2, weight 0.5 only halfway, to 1.5.
  body.scaleEffectVertices(KtPoint(1, 1, 1), identity, KtPoint(0, 0, 0), KtPoint(2, 1, 1), identity);
  expectAt(*v, 2, 1, 0);
  expectAt(*half, 1.5f, 1, 0);
}

TEST(KagBodyScale, Flex2EffectsAreReportedOncePerEffectAndCall) {
  KagBody body;
  KagVertex* v = addVertex(body, 1, 1, 0);
  v->addEffect(new KagVertexFlex2Effect(0.5f, 3));
  v->addEffect(new KagVertexFlex2Effect(0.5f, 4));
  body.buildEffectVertices();
  KtRotMatrix identity;
  testing::internal::CaptureStderr();
  body.scaleEffectVertices(KtPoint(1, 1, 1), identity, KtPoint(), KtPoint(2, 2, 2), identity);
  std::string err = testing::internal::GetCapturedStderr();
  // Each Flex2 effect writes the message once, and the vertex does not move.
  EXPECT_EQ(err, "Flex2 scaling not implemented!\nFlex2 scaling not implemented!\n");
  expectAt(*v, 1, 1, 0);
}

TEST(KagBodyScale, ScaleKeepsTheResultAsBaseAndPlacesTheOrigin) {
  KagBody body;
  KagVertex* v = addVertex(body, 1, 0, 0);
  v->addEffect(new KagVertexFlexEffect(0.0f));
  body.buildEffectVertices();
  KaBodyScaling s = factors(3, 1, 1);
  s.originToOrigin = KtPoint(5, 0, 0);
  KtDArray<KagBody*> bodies;
  // Tripling x takes (1, 0, 0) to (3, 0, 0) and keeps that as the effect vertex's base, while
  // originToOrigin places the body's origin at (5, 0, 0).
  body.scale(s, bodies);
  expectAt(*v, 3, 0, 0);
  expectAt(body.effectVertices[0].basePosition, 3, 0, 0);
  expectAt(body.localTransform.origin(), 5, 0, 0);
  EXPECT_TRUE(body.boundsValid);
  // unscale brings the vertex back to (1, 0, 0) and the origin back to zero.
  body.unscale(s, bodies);
  expectAt(*v, 1, 0, 0);
  expectAt(body.localTransform.origin(), 0, 0, 0);
}

TEST(KagBodyTree, CommonAncestorsAndDetaching) {
  KagBody root, a, b, a1;
  root.setId(0);
  a.setId(1);
  b.setId(2);
  a1.setId(3);
  root.addChild(&a);
  root.addChild(&b);
  a.addChild(&a1);
  KagBody* out = nullptr;
  KagCommonAncestor(out, &a, &a1);
  EXPECT_EQ(out, &a);
  KagCommonAncestor(out, &a1, &b);
  EXPECT_EQ(out, &root);
  KtDArray<KagBody*> list;
  // An empty list gives null, a single body is its own common ancestor, and a1 with its parent a
  // gives a.
  KagCommonAncestorOfBodies(out, list);
  EXPECT_EQ(out, nullptr);
  list.append(&a1);
  KagCommonAncestorOfBodies(out, list);
  EXPECT_EQ(out, &a1);
  list.append(&a);
  KagCommonAncestorOfBodies(out, list);
  EXPECT_EQ(out, &a);
  // The list is overwritten with the path root, a, a1.
  KagBodyPathFromRoot(list, &a1);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list[0], &root);

  // Removing id 1 detaches a: root keeps only b, and a has no parent and parent id -1.
  root.removeChildrenWithId(1);
  ASSERT_EQ(root.childCount(), 1);
  EXPECT_EQ(root.child(0), &b);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(a.parentId(), -1);
  root.children.resize(0);
  a.children.resize(0);
}

TEST(KagBodyTree, PrintBoundsWritesOneLine) {
  KagBody body;
  body.setId(5);
  body.setName("thigh");
  const float bounds[6] = {-1, 1, 0, 2, -0.5f, 0.5f};
  std::copy(bounds, bounds + 6, body.bounds);
  body.boundsValid = 1;
  std::ostringstream out;
  body.printBounds(out);
  // Format: name, id in parentheses, then the minimum and maximum for each axis, separated by
  // commas.
  EXPECT_EQ(out.str(), "thigh (5): -1 1, 0 2, -0.5 0.5\n");
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
