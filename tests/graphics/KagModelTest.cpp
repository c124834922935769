/*
 * Tests for KagModel: building its body table from model text, editing that table by id, managing
 * materials and lights, combining normals across bodies, drawing, and walking a very deep body
 * chain. Most tests build a model with buildTree, change it, and read the result back through the
 * id-indexed table from bodies() and through body(id). Messages the model reports are read with
 * takeMessages, or from stderr where the model prints there. Tests that need a GL context call
 * ZTCL_REQUIRE_GL first.
 */
#include "tests/support/GLTestContext.h"

#include "graphics/KagModel.h"

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagLight.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagMuscle.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "math/KtRotMatrix.h"
#include "model/KaLight.h"
#include "model/KaMaterial.h"
#include "model/KaScaling.h"
#include "modelfile/KaModelText.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/SmallStack.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// Gives a point as a vector so EXPECT_EQ can compare and print all three coordinates at once.
std::vector<float> xyzOf(const KtPoint& p) { return {p.x, p.y, p.z}; }

class KagModelTest : public testsupport::MessageStackTest {};

// The records of a body with an explicit id (0 for none) and a parent.
KaMDBody bodyRecord(const char* name, int id, const char* parent) {
  KaMDBody b;
  b.name = name;
  // An id of 0 leaves the id unset, so the model numbers the body itself; an explicit 0 is set as
  // shown further down and collides with the root.
  if (id) b.id.set(id);
  b.parentName = parent;
  return b;
}

std::vector<int> ids(const KagModel& model) {
  std::vector<int> out;
  // The table is indexed by id and has null slots for unused ids, which are skipped here.
  for (const KagBody* b : model.bodies())
    if (b) out.push_back(b->id());
  return out;
}

std::vector<int> childIds(const KagBody& body) {
  std::vector<int> out;
  for (const KagBody* c : body.children) out.push_back(c->id());
  return out;
}

// A built model of the root and bodies with the ids, each under the given parent.
void buildTree(KagModel& model, const std::vector<std::pair<int, int>>& idAndParent) {
  KaModelText text;
  for (auto [id, parent] : idAndParent) {
    std::string name = "b" + std::to_string(id);
    // Parent 0 becomes "GLOBAL", the only parent name that places a body under the root.
    std::string parentName = parent == 0 ? "GLOBAL" : "b" + std::to_string(parent);
    text.addBody(bodyRecord(name.c_str(), id, parentName.c_str()));
  }
  model.buildFromModelData(text);
}

TEST_F(KagModelTest, BuildsBodyIdsAndChildrenInIdOrder) {
  KagModel model;
  EXPECT_TRUE(model.isEmpty());
  EXPECT_EQ(model.body(0), nullptr);

  KaModelText text;
  text.addBody(bodyRecord("a", 5, "GLOBAL"));
  text.addBody(bodyRecord("b", 0, "GLOBAL"));
  text.addBody(bodyRecord("c", 0, "a"));
  model.buildFromModelData(text);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_FALSE(model.isEmpty());
  // An unset id is one past the previous record's id: "a" is 5, so "b" gets 6 and "c" gets 7.
  EXPECT_EQ(ids(model), (std::vector<int>{0, 5, 6, 7}));
  // The table holds one slot per id up to the highest, 7, so it has 8 entries with gaps; bodyCount
  // counts only real bodies other than the root.
  EXPECT_EQ(model.bodies().count(), 8);
  EXPECT_EQ(model.bodyCount(), 3);
  // The root always exists at id 0 with no parent (-1); bodies under "GLOBAL" get parent id 0.
  EXPECT_EQ(model.body(0)->name(), "ReferenceSystemZero");
  EXPECT_EQ(model.body(0)->parentId(), -1);
  EXPECT_EQ(model.body(7)->parentId(), 5);
  EXPECT_EQ(model.body(6)->parentId(), 0);
  EXPECT_EQ(model.defaultMaterials().count(), 3);

  // A child listed before its lower-id sibling.
  KaModelText later;
  later.addBody(bodyRecord("p", 1, "GLOBAL"));
  later.addBody(bodyRecord("late", 9, "p"));
  later.addBody(bodyRecord("early", 4, "p"));
  // Building again replaces the previous bodies.
  model.buildFromModelData(later);
  // Children are ordered by id, not by the order of their records.
  EXPECT_EQ(childIds(*model.body(1)), (std::vector<int>{4, 9}));
  EXPECT_EQ(childIds(*model.body(0)), (std::vector<int>{1}));

  KaModelText none;
  // Empty data still yields the root alone.
  model.buildFromModelData(none);
  EXPECT_EQ(model.bodies().count(), 1);
  EXPECT_EQ(model.bodyCount(), 0);
}

// Each case builds a fresh model; a refused build leaves the table empty and the model empty.
TEST_F(KagModelTest, RefusesBodyIdsAndParentsThatBreakTheTable) {
  struct Case {
    std::vector<KaMDBody> bodies;
    std::string message;
  } cases[] = {
      {{bodyRecord("a", 0, "GLOBAL"), bodyRecord("b", 1, "GLOBAL")}, "Multiple bodies have id 1."},
      {{bodyRecord("a", 3, "GLOBAL"), bodyRecord("b", 2, "GLOBAL"), bodyRecord("c", 0, "GLOBAL")},
       "Multiple bodies have id 3."},
      {{bodyRecord("a", 2000000, "GLOBAL")}, "Invalid body id 2000000."},
      {{bodyRecord("a", -4, "GLOBAL")}, "Invalid body id -4."},
      {{bodyRecord("a", 0, "global")}, "Body \"a\" specifies a parent body, \"global\", that does not exist."},
      {{bodyRecord("a", 0, "ReferenceSystemZero")},
       "Body \"a\" specifies a parent body, \"ReferenceSystemZero\", that does not exist."},
  };
  for (const Case& c : cases) {
    KagModel model;
    KaModelText text;
    for (const KaMDBody& b : c.bodies) text.addBody(b);
    model.buildFromModelData(text);
    EXPECT_EQ(takeMessages(), c.message) << c.message;
    EXPECT_EQ(model.bodies().count(), 0) << c.message;
    EXPECT_TRUE(model.isEmpty());
  }
  KagModel model;
  KaModelText text;
  KaMDBody root = bodyRecord("a", 0, "GLOBAL");
  // An explicitly set 0 is taken as a real id and clashes with the root.
  root.id.set(0);
  text.addBody(root);
  model.buildFromModelData(text);
  EXPECT_EQ(takeMessages(), "Multiple bodies have id 0.");
}

TEST_F(KagModelTest, AnswersBodyQueries) {
  KagModel model;
  buildTree(model, {{1, 0}, {2, 1}, {4, 0}});
  // The first free id is the lowest unused one: 3 lies in the gap between 2 and 4.
  EXPECT_EQ(model.firstFreeBodyId(), 3);
  EXPECT_EQ(model.body(5), nullptr);
  EXPECT_EQ(model.body(-1), nullptr);
  EXPECT_EQ(model.findBody("b2"), model.body(2));
  EXPECT_EQ(model.findBody("none"), nullptr);
  KtDArray<KagBody*> top;
  // The top-level bodies are the root's children, ordered by id, so the second one is 4.
  model.topLevelBodies(top);
  ASSERT_EQ(top.count(), 2);
  EXPECT_EQ(top[1]->id(), 4);
  std::set<KtStr> names;
  model.addBodyNamesTo(names);
  // The root's name is not added: three names for the three bodies.
  EXPECT_EQ(names.size(), 3u);

  KagModel full;
  buildTree(full, {{1, 0}, {2, 0}});
  // With no gap, the first free id is the one past the highest.
  EXPECT_EQ(full.firstFreeBodyId(), 3);
  KagBody* added = full.addBody(full.body(2), 3);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->parentId(), 2);
  EXPECT_EQ(full.bodyCount(), 3);
  // No body is stored over another.
  EXPECT_EQ(full.addBody(full.body(0), 2), nullptr);
}

// Chain 1-2-3 with 5 and 7 under 3; 3 sits at x 10, so 5's rest world origin starts at (11, 2, 3).
TEST_F(KagModelTest, RemovingABodyHandsItsChildrenToItsParent) {
  KagModel model;
  buildTree(model, {{1, 0}, {2, 1}, {3, 2}, {5, 3}, {7, 3}});
  model.body(5)->localTransform.setOrigin(KtPoint(1, 2, 3));
  model.body(3)->localTransform.setOrigin(KtPoint(10, 0, 0));
  model.body(3)->updateRestWorldTransforms();
  KtCoordSystem local5 = model.body(5)->localTransform;
  auto* muscle = new KagMuscle(KaMuscle());
  muscle->muscle.bodyIds.append(3);
  model.muscles().append(muscle);

  // The children keep their local transforms, not their world positions, so 5's world origin falls
  // back to (1, 2, 3) once it hangs under 2 at the origin; the muscle that referenced body 3 is
  // removed with it.
  model.removeBody(3);
  EXPECT_EQ(model.body(3), nullptr);
  EXPECT_EQ(childIds(*model.body(2)), (std::vector<int>{5, 7}));
  EXPECT_EQ(model.body(5)->parent(), model.body(2));
  EXPECT_EQ(model.body(5)->localTransform, local5);
  EXPECT_EQ(xyzOf(model.body(5)->restWorldTransform.origin()), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(model.muscles().count(), 0u);
  EXPECT_EQ(model.bodyCount(), 4);

  // Removing the highest id trims the table to 6 slots (ids 0 to 5); removing the root has no
  // effect.
  model.removeBody(7);
  model.removeBody(0);
  EXPECT_EQ(model.bodies().count(), 6);
  EXPECT_NE(model.body(0), nullptr);
}

TEST_F(KagModelTest, ChangesABodyIdWithoutOverwriting) {
  KagModel model;
  buildTree(model, {{1, 0}, {2, 1}, {9, 2}});
  // The vertex in body 2 carries a Flex2 weight towards body 9, so renaming 9 must update that
  // weight.
  KagVertex* v = testbody::addVertex(*model.body(2), 0, 0, 0);
  v->addEffect(new KagVertexFlex2Effect(0.5f, 9));

  model.changeBodyId(9, 5);
  // Moving 9 to 5 shrinks the table to 6 slots; the body keeps its parent.
  EXPECT_EQ(model.bodies().count(), 6);
  EXPECT_EQ(model.body(5)->id(), 5);
  EXPECT_EQ(model.body(5)->parentId(), 2);
  ASSERT_EQ(v->effects.count(), 1);
  EXPECT_EQ(static_cast<KagVertexFlex2Effect*>(v->effects[0])->bodyId, 5);

  // Onto another body, or the root: nothing changes.
  model.changeBodyId(5, 1);
  model.changeBodyId(5, 0);
  EXPECT_EQ(model.body(5)->id(), 5);
  EXPECT_EQ(model.body(1)->id(), 1);
  // Renaming a parent updates its children's parent ids.
  model.changeBodyId(1, 3);
  EXPECT_EQ(model.body(2)->parentId(), 3);
}

TEST_F(KagModelTest, InsertsAParentBetweenABodyAndItsParent) {
  KagModel model;
  buildTree(model, {{1, 0}, {2, 1}, {3, 1}});
  KagVertex* v = testbody::addVertex(*model.body(2), 0, 0, 0);
  v->addEffect(new KagVertexFlexEffect(0.5f));

  // The new body 6 takes 2's place under 1, and 2 moves under it; 1's children stay sorted by id.
  KagBody* inserted = model.insertParentBody(model.body(2), 6);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted->parentId(), 1);
  EXPECT_EQ(childIds(*model.body(1)), (std::vector<int>{3, 6}));
  EXPECT_EQ(childIds(*inserted), (std::vector<int>{2}));
  EXPECT_EQ(model.body(2)->parentId(), 6);
  // The weight that followed the old parent now follows it by its id.
  ASSERT_EQ(v->effects.count(), 1);
  ASSERT_EQ(v->effects[0]->kind, Ka_VertexEffect::kFlex2);
  EXPECT_EQ(static_cast<KagVertexFlex2Effect*>(v->effects[0])->bodyId, 1);
  // The root has no parent to insert under, and id 2 is already taken, so both are refused.
  EXPECT_EQ(model.insertParentBody(model.body(0), 7), nullptr);
  EXPECT_EQ(model.insertParentBody(model.body(3), 2), nullptr);
}

TEST_F(KagModelTest, NumbersMaterialsFromTheFirstEmptySlot) {
  KagModel model;
  // Material numbers start at 1; removing one leaves a gap that the next addMaterial fills before
  // the number past the highest is used.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(model.addMaterial(KaMaterial()), i + 1);
  model.removeMaterial(3);
  EXPECT_EQ(model.material(3), nullptr);
  // After removing 3, three materials remain while the highest number is still 4.
  EXPECT_EQ(model.numMaterials(), 3);
  EXPECT_EQ(model.maxMaterialNumber(), 4);
  EXPECT_EQ(model.addMaterial(KaMaterial()), 3);
  EXPECT_EQ(model.material(3)->id(), 3u);
  EXPECT_EQ(model.addMaterial(KaMaterial()), 5);
  EXPECT_EQ(model.material(0), nullptr);
  EXPECT_EQ(model.material(6), nullptr);
  EXPECT_TRUE(model.materialsValid());
}

TEST_F(KagModelTest, KeepsMaterialsThatBodiesUse) {
  KagModel model;
  buildTree(model, {{1, 0}});
  KaMaterial named;
  named.name = "skin";
  int used = model.addMaterial(named);
  int unused = model.addMaterial(KaMaterial());
  KagBody& b = *model.body(1);
  testbody::addPolygon(b, {testbody::addVertex(b, 0, 0, 0), testbody::addVertex(b, 1, 0, 0),
                           testbody::addVertex(b, 0, 1, 0)},
                       model.material(used));
  // usesMaterial takes a material number and a body id; body 8 does not exist, so it answers
  // false.
  EXPECT_TRUE(model.usesMaterial(used, 1));
  EXPECT_FALSE(model.usesMaterial(unused, 1));
  EXPECT_FALSE(model.usesMaterial(used, 8));
  EXPECT_EQ(model.findEqualMaterial(named, false), used);

  // A material that a polygon still uses is kept by removeMaterial and by removeUnusedMaterials;
  // only the unused one goes.
  model.removeMaterial(used);
  EXPECT_NE(model.material(used), nullptr);
  model.removeUnusedMaterials();
  EXPECT_NE(model.material(used), nullptr);
  EXPECT_EQ(model.material(unused), nullptr);
}

TEST_F(KagModelTest, ReportsAFlex2EffectTowardsNoBody) {
  KagModel model;
  buildTree(model, {{1, 0}, {9, 1}});
  // Ids 1 and 9 give a table of 10 slots, so 4 is an empty slot inside it and 12 lies past its
  // end.
  EXPECT_EQ(model.bodies().count(), 10);
  KagVertex* v = testbody::addVertex(*model.body(9), 0, 0, 0);
  v->addEffect(new KagVertexFlex2Effect(0.5f, 1));
  EXPECT_TRUE(model.checkFlexReferences());
  // Each bad id is checked alone: its effect is removed again afterwards, leaving only the valid
  // weight towards body 1.
  for (int id : {12, 4}) {
    v->addEffect(new KagVertexFlex2Effect(0.5f, id));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(model.checkFlexReferences());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Flex2 effect on \"b9\" references a non-existent body id (" + std::to_string(id) + ").\n");
    v->removeEffect(v->effects.last());
  }
}

TEST_F(KagModelTest, EnablesAtMostSevenLights) {
  ZTCL_REQUIRE_GL();
  KagModel model;
  for (int i = 0; i < 8; ++i) {
    auto* light = new KagLight;
    light->on = true;
    light->addAttribute(KaLightDiffuseAttr(1, 1, 1));
    model.lights().append(light);
  }
  auto* off = new KagLight;
  model.lights().prepend(off);
  // Eight lights are on; the ninth, prepended, is off and is not counted.
  EXPECT_EQ(model.numLightsOn(), 8);
  // Only GL_LIGHT0 to GL_LIGHT6 are enabled; the eighth light on is dropped with a warning.
  model.enableLights();
  EXPECT_EQ(takeMessages(true), "Warning: Too many lights are on.  Ignoring extra lights.");
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
  EXPECT_FALSE(glIsEnabled(GL_LIGHT7));

  // With seven lights on, enableLights reports nothing.
  KagLight** last = model.lights().removeLast();
  delete *last;
  delete last;
  model.enableLights();
  EXPECT_EQ(takeMessages(), "");
  // The lights are disabled and their ids released so later GL tests start clean.
  for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
  model.releaseLightIds();
}

TEST_F(KagModelTest, DrawsTheTreeAndTransformsTheRoot) {
  ZTCL_REQUIRE_GL();
  KagModel model;
  buildTree(model, {{1, 0}, {2, 1}});
  KaMaterial grey;
  KagMaterial* material = model.material(model.addMaterial(grey));
  for (int id : {1, 2}) {
    KagBody& b = *model.body(id);
    testbody::addPolygon(b, {testbody::addVertex(b, 0, 0, 0), testbody::addVertex(b, 1, 0, 0),
                             testbody::addVertex(b, 0, 1, 0)},
                         material);
    b.buildVertexArrays();
    b.drawGeometry = 1;
  }
  model.rebuildRenderElements();
  model.prepareForDrawing();
  {
    testgl::GLCallRecorder rec({"glDrawElements", "glCallList"});
    // One glDrawElements per body with geometry; both bodies share one material, and one
    // glCallList is recorded.
    model.drawDefault();
    EXPECT_EQ(rec.count("glDrawElements"), 2);
    EXPECT_EQ(rec.count("glCallList"), 1);
  }
  // The current material is unbound before the lists are deleted; afterwards its display list
  // number reads 0.
  KagMaterial::unbindCurrent();
  model.deleteMaterialLists();
  EXPECT_EQ(material->displayList(), 0u);

  KtCoordSystem shift;
  shift.setOrigin(KtPoint(1, 2, 3));
  model.body(0)->baseTransform.setOrigin(KtPoint(10, 0, 0));
  // The shift is applied to the root's base transform: (10, 0, 0) moved by (1, 2, 3) gives (11, 2,
  // 3), and the local transform is set to match.
  model.transformRoot(shift.m);
  EXPECT_EQ(xyzOf(model.body(0)->baseTransform.origin()), (std::vector<float>{11, 2, 3}));
  EXPECT_EQ(model.body(0)->localTransform, model.body(0)->baseTransform);
}

// Two bodies side by side with a polygon each; their shared edge lies 0.005
// apart, within the distance that combines normals.
void addFacingPolygons(KagModel& model, float gap) {
  KagBody& a = *model.body(1);
  KagBody& b = *model.body(2);
  testbody::addPolygon(a, {testbody::addVertex(a, 0, 0, 0), testbody::addVertex(a, 1, 0, 0),
                           testbody::addVertex(a, 0, 1, 0)});
  // Tilted: its own normal differs from a's.
  testbody::addPolygon(b, {testbody::addVertex(b, gap, 0, 0), testbody::addVertex(b, 0, 0, 1),
                           testbody::addVertex(b, 0, 1, 0)});
}

TEST_F(KagModelTest, CombinesNormalsOfCoincidentVerticesOfDifferentBodies) {
  // Pairwise below four vertices, hashed from four on (with and without the
  // wrap-around of the three following buckets).
  for (int far : {0, 1, 3, 12}) {
    KagModel model;
    buildTree(model, {{1, 0}, {2, 0}});
    KagVertex* a = testbody::addVertex(*model.body(1), 0, 0, 0);
    KagVertex* b = testbody::addVertex(*model.body(2), 0.005f, 0, 0);
    KagVertex* same = testbody::addVertex(*model.body(2), 0.005f, 0, 0);
    a->normal = KtPoint(0, 0, 1);
    b->normal = KtPoint(1, 0, 0);
    same->normal = KtPoint(0, 1, 0);
    // The extra vertices, spaced 3 apart from x 10, are far from the pair and only raise the
    // vertex count to 3, 4, 6 and 15.
    for (int i = 0; i < far; ++i) testbody::addVertex(*model.body(1), 10.0f + 3 * i, 0, 0);
    // Normals are summed without normalising, and vertices of the same body add nothing to each
    // other: b and same each gain only a's normal.
    model.combineVertexNormals();
    // Each of b and same gets a's normal; a gets both of theirs.
    EXPECT_EQ(xyzOf(b->normal), (std::vector<float>{1, 0, 1})) << far;
    EXPECT_EQ(xyzOf(same->normal), (std::vector<float>{0, 1, 1})) << far;
    EXPECT_EQ(xyzOf(a->normal), (std::vector<float>{1, 1, 1})) << far;
  }
  // Through the finishing pass the pair ends with one unit normal; a pair
  // 0.02 apart keeps its own.
  for (float gap : {0.005f, 0.02f}) {
    KagModel model;
    buildTree(model, {{1, 0}, {2, 0}});
    addFacingPolygons(model, gap);
    model.finishBuild();
    const KagVertex& a0 = *model.body(1)->vertices[0];
    const KagVertex& b0 = *model.body(2)->vertices[0];
    // At 0.005 the two normals match in x and z with unit length there; at 0.02 a keeps its own
    // (0, 0, 1).
    if (gap < 0.01f) {
      EXPECT_NEAR(a0.normal.x, b0.normal.x, 1e-5);
      EXPECT_NEAR(a0.normal.z, b0.normal.z, 1e-5);
      EXPECT_NEAR(std::sqrt(a0.normal.x * a0.normal.x + a0.normal.z * a0.normal.z), 1.0f, 1e-5);
    } else {
      EXPECT_NEAR(a0.normal.z, 1.0f, 1e-5);
    }
    // A vertex that meets no other body keeps its own normal.
    EXPECT_NEAR(model.body(1)->vertices[1]->normal.z, 1.0f, 1e-5);
  }
}

TEST_F(KagModelTest, CombinesNormalsInWorldAxesAcrossATurnedBody) {
  KagModel model;
  buildTree(model, {{1, 0}, {2, 0}});
  KagBody& turned = *model.body(2);
  // The turn of a quarter about z moves body 2's local x axis onto world y.
  turned.localTransform.rotateZ(float(M_PI / 2));
  turned.baseTransform = turned.localTransform;
  turned.updateRestWorldTransforms();
  KagVertex* a = testbody::addVertex(*model.body(1), 0, 0, 0);
  KagVertex* b = testbody::addVertex(turned, 0, 0, 0);
  a->normal = KtPoint(1, 0, 0);
  b->normal = KtPoint(1, 0, 0);
  model.combineVertexNormals();
  // a gains b's normal in world axes: b's x axis, row 0 of its matrix. b's
  // normal, taken to world axes, is the same sum.
  KtRotMatrix r;
  turned.localTransform.getRotation(r);
  KtPoint world = b->normal;
  world.rotateBy(r);
  EXPECT_NEAR(world.x, a->normal.x, 1e-6);
  EXPECT_NEAR(world.y, a->normal.y, 1e-6);
  const float* m = turned.localTransform.m;
  // The x axis's y entry has size 1, confirming the quarter turn, so a's sum is (1 + m[0], m[1],
  // m[2]).
  EXPECT_NEAR(std::fabs(m[1]), 1.0f, 1e-6);
  EXPECT_NEAR(a->normal.x, 1.0f + m[0], 1e-6);
  EXPECT_NEAR(a->normal.y, m[1], 1e-6);
  EXPECT_NEAR(a->normal.z, m[2], 1e-6);
}

TEST_F(KagModelTest, HashesHugeAndInvalidCoordinatesWithoutOverflow) {
  KagModel model;
  buildTree(model, {{1, 0}, {2, 0}});
  KagBody& a = *model.body(1);
  KagBody& b = *model.body(2);
  // 3e38 is close to the largest float; with NaN alongside, both bodies get the same three
  // vertices, and finishBuild must finish with no messages.
  const float big = 3e38f;
  for (KagBody* body : {&a, &b})
    testbody::addPolygon(*body, {testbody::addVertex(*body, big, big, big), testbody::addVertex(*body, -big, 0, 0),
                                 testbody::addVertex(*body, NAN, 1, 0)});
  model.finishBuild();
  EXPECT_EQ(takeMessages(), "");
}

}  // namespace

namespace {

using testsupport::onSmallStack;

// Counts every vertex the model hands to the visitor.
struct CountingVisitor : KagVertexVisitor {
  int count = 0;
  void visit(KagVertex&) override { ++count; }
};

// An operation for applyToSubtree: 1 on a hidden body.
struct HiddenProbe : KagBody {
  // Reached through a member pointer cast to KagBody::Operation; it declares no data of its own.
  int hiddenFlag() { return hidden ? 1 : 0; }
};

}  // namespace

TEST_F(KagModelTest, WalksA200000DeepChainOnASmallStack) {
  // Each body sits one unit above its parent in y, so the deepest lies at y 200000.
  const int depth = 200000;
  KagModel model;
  // Run on a small stack, these steps check that walking the chain needs no stack in proportion to
  // its depth.
  onSmallStack([&] {
    KaModelText text;
    for (int id = 1; id <= depth; ++id) {
      KaMDBody b = bodyRecord(("b" + std::to_string(id)).c_str(), id,
                              id == 1 ? "GLOBAL" : ("b" + std::to_string(id - 1)).c_str());
      b.coordinateSystem.translation = KtPoint(0, 1, 0);
      text.addBody(b);
    }
    model.buildFromModelData(text);
  });
  ASSERT_EQ(takeMessages(), "");
  ASSERT_EQ(model.bodyCount(), depth);
  KagBody& deepest = *model.body(depth);
  KaMaterial grey;
  testbody::addPolygon(deepest, {testbody::addVertex(deepest, 0, 0, 0), testbody::addVertex(deepest, 2, 0, 0),
                                 testbody::addVertex(deepest, 0, 2, 0)},
                       model.material(model.addMaterial(grey)));

  onSmallStack([&] {
    KagBody& root = *model.body(0);
    EXPECT_TRUE(model.isValid());
    EXPECT_EQ(root.findBody(depth), &deepest);
    deepest.hidden = 1;
    // The probe answers 1 only on hidden bodies, and the walk reaches the deepest body to return
    // 1.
    EXPECT_EQ(root.applyToSubtree(static_cast<KagBody::Operation>(&HiddenProbe::hiddenFlag)), 1);
    deepest.hidden = 0;
    root.updateRestWorldTransforms();
    EXPECT_EQ(deepest.restWorldTransform.origin().y, float(depth));
    KtDArray<KtCoordSystem> world;
    // Sized depth + 1 so that every id, the root included, has a slot.
    world.resize(depth + 1);
    KagComputeBodyMatrices(world, root);
    EXPECT_EQ(xyzOf(world[depth].origin()), (std::vector<float>{0, float(depth), 0}));
    CountingVisitor visitor;
    model.visitVertices(visitor, false);
    EXPECT_EQ(visitor.count, 3);
    model.computeBounds();
    EXPECT_EQ(deepest.bounds[1], 2.0f);
    model.rebuildRenderElements();
    // No material here is translucent, so the root's subtree is not marked translucent.
    EXPECT_EQ(root.subtreeTranslucent, 0);
    KaModelText text;
    model.toModelData(text, true);
    // The written data holds one record per body, without the root.
    EXPECT_EQ(int(text.bodies.count()), depth);
    KaScaling scaling;
    // Body 100000's origin now lies 3 above its parent instead of 1, so everything beneath it
    // rises by 2.
    KaBodyScaling s(depth / 2, 0);
    s.scaling = KtPoint(1, 1, 1);
    s.originToOrigin = KtPoint(0, 3, 0);
    scaling.addBodyScaling(s);
    model.applyScaling(scaling);
    EXPECT_EQ(deepest.restWorldTransform.origin().y, float(depth + 2));
    model.removeBody(depth / 2);
    // Removing body 100000 hands its child to body 99999.
    EXPECT_EQ(model.body(depth / 2 + 1)->parent()->id(), depth / 2 - 1);
    EXPECT_TRUE(model.isValid());
  });

  // Drawing needs the thread that holds the GL context: the whole chain is
  // drawn and every body's switches are reset.
  ZTCL_REQUIRE_GL();
  deepest.buildVertexArrays();
  deepest.drawGeometry = 1;
  model.rebuildRenderElements();
  {
    testgl::GLCallRecorder rec({"glDrawElements", "glPushMatrix", "glPopMatrix"});
    model.drawDefault();
    // Only the deepest body has geometry, so one draw call; pushes and pops balance over the whole
    // chain.
    EXPECT_EQ(rec.count("glDrawElements"), 1);
    EXPECT_EQ(rec.count("glPushMatrix"), rec.count("glPopMatrix"));
  }
  EXPECT_EQ(deepest.drawGeometry, 0);
}

}  // namespace ZTCL_TEST_FILE_ID
