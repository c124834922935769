/*
 * Tests KaPoseModel, which rewrites a model's vertices in place with each body's world transform.
 * Vertex flex and flex2 effects blend that transform with others. The world-matrix helpers
 * KaComputeWorldMatrices and KaComputePosedWorldMatrices are tested here too. Each test builds a
 * root, bodies under it, and one-vertex polygons, then compares the moved vertices with positions
 * worked out by hand. Because vertices are overwritten, posing the same model twice applies the
 * transforms twice.
 */
#include "motion/KaPoseModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "motion/KaBodyPose.h"
#include "tests/modelfile/ModelTestSupport.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::bodyMap;
using mappingtest::values;
using modeltest::elementAt;

// The value given to a rotation variable for a quarter turn.
const float kHalfPi = float(M_PI / 2);

// The first vertex of the body's first polygon.
const KaVertex& firstVertex(const KaModel& m, int bodyId) {
  // Each polygon from addVertex holds a single vertex, so this is the vertex that was added.
  return m.body(bodyId)->polygons[0]->vertices[0];
}

// A one-vertex polygon of the body at p with the effects.
void addVertex(KaModel& m, int bodyId, KtPoint p, std::initializer_list<Ka_VertexEffect*> effects = {}) {
  KaPolygon poly = elementAt(bodyId, {p});
  for (Ka_VertexEffect* e : effects) poly.vertices[0].addEffect(e);
  m.addPolygon(bodyId, poly);
}

void expectPoint(const KtPoint& got, const KtPoint& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

KtPoint transformed(const KtPoint& p, const KtCoordSystem& m) {
  KtPoint out;
  KtCoordSystem::transformPoint(out, p, m);
  return out;
}

// Only RZ is unlocked, on variable 1.
KaUnlockedBodyMap turnAboutZ(int bodyId) { return bodyMap(bodyId, {0, 0, 0, 0, 0, 1}); }

TEST(KaPoseModelTest, WithoutMappingRestMatricesMoveVerticesAndEffectsAreIgnored) {
  KaModel m;
  m.addRootBody();
  addBody(m, 1, 0, "a", KtPoint(1, 2, 3));
  addBody(m, 2, 1, "b", KtPoint(0, 0, 1));
  addBody(m, 3, 7, "stray", KtPoint(5, 5, 5));
  addVertex(m, 1, KtPoint(), {new KaVertexFlexEffect(1.0f)});
  addVertex(m, 2, KtPoint(1, 0, 0));
  addVertex(m, 3, KtPoint(1, 1, 1));

  KaPoseModel(m, nullptr, values({}));
  expectPoint(firstVertex(m, 1), KtPoint(1, 2, 3), "body under the root");
  expectPoint(firstVertex(m, 2), KtPoint(2, 2, 4), "child");
  // Body 2 is body 1's child, so its world origin is (1, 2, 4), and the vertex (1, 0, 0) lands at
  // (2, 2, 4). Body 3's parent 7 does not exist, so its vertex stays put.
  expectPoint(firstVertex(m, 3), KtPoint(1, 1, 1), "parent chain that never reaches the root");
  EXPECT_EQ(firstVertex(m, 1).effects.count(), 1);

  KaPoseModel(m, nullptr, values({}));
  // The vertex moved to (1, 2, 3) on the first pass and is moved again by the same offset.
  expectPoint(firstVertex(m, 1), KtPoint(2, 4, 6), "posed twice");
}

TEST(KaPoseModelTest, FlexWeightBlendsBetweenTheBodyTransformAndNone) {
  KaModel m;
  m.addRootBody();
  addBody(m, 1, 0, "a", KtPoint(1, 2, 3));
  const KtPoint p(1, 0, 0);
  addVertex(m, 1, p);
  addVertex(m, 1, p, {new KaVertexFlexEffect(1.0f)});
  addVertex(m, 1, p, {new KaVertexFlexEffect(0.5f)});
  KaUnlockedMapping mapping;
  mapping.addBodyMapCopy(turnAboutZ(1));
  KaFrameValues v = values({kHalfPi});

  // A quarter turn about z maps (1, 0, 0) to (0, 1, 0), and the body origin (1, 2, 3) is then
  // added.
  KaPoseModel(m, &mapping, v);
  // Turned by a quarter about z around the body origin (1, 2, 3).
  const KtPoint turned(1, 3, 3), unturned(2, 2, 3);
  expectPoint(m.body(1)->polygons[0]->vertices[0], turned, "flex 0 follows the body");
  expectPoint(m.body(1)->polygons[1]->vertices[0], unturned, "flex 1 keeps the unturned position");
  expectPoint(m.body(1)->polygons[2]->vertices[0], KtPoint(1.5f, 2.5f, 3), "flex 0.5 ends half-way");
}

TEST(KaPoseModelTest, Flex2FollowsTheOtherBodyRigidlyFromRest) {
  KaModel m;
  m.addRootBody();
  addBody(m, 1, 0, "a");
  addBody(m, 2, 0, "b", KtPoint(5, 0, 0));
  addVertex(m, 1, KtPoint(6, 0, 0), {new KaVertexFlex2Effect(1.0f, 2)});
  addVertex(m, 1, KtPoint(6, 0, 0), {new KaVertexFlex2Effect(1.0f, 99)});
  KaUnlockedMapping mapping;
  mapping.addBodyMapCopy(turnAboutZ(2));

  KaPoseModel(m, &mapping, values({kHalfPi}));
  // One unit along body 2's x axis, which now points along y.
  expectPoint(m.body(1)->polygons[0]->vertices[0], KtPoint(5, 1, 0), "flex2 towards body 2");
  // Body 1 has no body map, so following it or the absent body 99 leaves the vertex at rest.
  expectPoint(m.body(1)->polygons[1]->vertices[0], KtPoint(6, 0, 0), "flex2 towards a body outside the table");

  // Both bodies move: body 1, resting at (0, 0, 1), turns a quarter about z;
  // body 2 moves 1 along x. Weight 1 follows body 2 from the rest position
  // (6, 0, 1); weight 0.5 ends half-way between that and following body 1.
  KaModel both;
  both.addRootBody();
  addBody(both, 1, 0, "a", KtPoint(0, 0, 1));
  addBody(both, 2, 0, "b", KtPoint(5, 0, 0));
  addVertex(both, 1, KtPoint(6, 0, 0), {new KaVertexFlex2Effect(1.0f, 2)});
  addVertex(both, 1, KtPoint(6, 0, 0), {new KaVertexFlex2Effect(0.5f, 2)});
  addVertex(both, 1, KtPoint(6, 0, 0));
  KaUnlockedMapping moving;
  moving.addBodyMapCopy(turnAboutZ(1));
  // Variable 2 is 1, so body 2 moves by 1 along x.
  moving.addBodyMapCopy(bodyMap(2, {2, 0, 0, 0, 0, 0}));
  KaPoseModel(both, &moving, values({kHalfPi, 1}));
  expectPoint(both.body(1)->polygons[0]->vertices[0], KtPoint(7, 0, 1), "flex2 1 with both bodies moving");
  // The half weight averages (7, 0, 1) and (0, 6, 1), giving (3.5, 3, 1).
  expectPoint(both.body(1)->polygons[1]->vertices[0], KtPoint(3.5f, 3, 1), "flex2 0.5 with both bodies moving");
  expectPoint(both.body(1)->polygons[2]->vertices[0], KtPoint(0, 6, 1), "no effect follows body 1");
}

TEST(KaPoseModelTest, WorldMatricesChainParentsAndThePosedOnesIncludeTheRoot) {
  KaModel m;
  m.addRootBody();
  addBody(m, 1, 0, "a", KtPoint(1, 0, 0));
  addBody(m, 2, 1, "b", KtPoint(0, 2, 0));
  KaUnlockedMapping mapping;
  mapping.addBodyMapCopy(bodyMap(0, {1, 0, 0, 0, 0, 0}));  // the root moves along x by variable 1
  mapping.addBodyMapCopy(turnAboutZ(1));
  KaFrameValues v = values({kHalfPi});

  // Both arrays are indexed by body id, 0 to 2.
  KtDArray<KtCoordSystem> rest(3), posed(3);
  KaComputeWorldMatrices(rest, m, 0);
  EXPECT_EQ(rest[0], KtCoordSystem::identity);
  // At rest, body 2's world matrix chains body 1's (1, 0, 0) with its own (0, 2, 0).
  EXPECT_EQ(rest[2], modeltest::translation(1, 2, 0));

  KaComputePosedWorldMatrices(posed, m, mapping, v, 0);
  // Variable 1 is kHalfPi, so the root moves that far along x. Body 2's local (0, 2, 0) turned a
  // quarter becomes (-2, 0, 0), which gives 1 + kHalfPi - 2 along x.
  expectPoint(posed[0].origin(), KtPoint(kHalfPi, 0, 0), "root");
  // Body 1 turns about its own origin, taking body 2 with it.
  expectPoint(transformed(KtPoint(), posed[2]), KtPoint(1 + kHalfPi - 2, 0, 0), "grandchild");

  // Outside the table nothing is touched.
  KtDArray<KtCoordSystem> small(1);
  KaComputeWorldMatrices(small, m, 2);
  KaComputePosedWorldMatrices(small, m, mapping, v, 5);
  EXPECT_EQ(small[0], KtCoordSystem::identity);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
