/*
 * Checks the KaModel operations that rebuild or move parts of a model while keeping every body
 * reference consistent. These are copying and assignment, changing a body id, and moving a body
 * subtree into another model. armAndLeg sets up one model whose bodies are referred to by
 * polygons, vertex flex effects, a tmesh, a flexible polygon, a bone and a muscle. Each test
 * compares the written text or the bodiesText of the models before and after.
 */
#include <gtest/gtest.h>

#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

namespace {

// Root, 1 "arm" (material 4 "skin", flexing to 5), 2 "hand" below it,
// 5 "leg"; a muscle over 1 and 5.
void armAndLeg(KaModel& m) {
  m.reset();
  m.createBody(1, 0, "arm", translation(1, 0, 0));
  m.createBody(2, 1, "hand", translation(0, 2, 0));
  m.createBody(5, 0, "leg", KtCoordSystem::identity);
  m.addMaterial(materialOf(4, "skin"));
  m.addMaterial(materialOf(6, "nail"));
  // The arm's polygon uses skin. Vertex 0 flexes towards the leg (5) and vertex 1 towards the hand
  // (2), so a move of the arm subtree keeps only the second.
  KaPolygon p = polygonOf(1, 3, 4);
  p.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 5));
  p.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 2));
  m.addPolygon(1, p);
  m.addTMesh(2, elementAt<KaTMesh>(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 6));
  KaFlexiblePolygon f;
  f.bodyId = 2;
  f.otherBodyId = 1;
  f.materialId = 4;
  KtDArray<KaFlexiblePolygon*> flexes;
  flexes.append(&f);
  m.setFlexiblePolygons(2, flexes);
  KaBone bone;
  bone.bodyId = 5;
  m.addBone(bone);
  KaMuscle muscle;
  muscle.bodyIds.append(1);
  muscle.bodyIds.append(5);
  m.muscles.append(new KaMuscle(muscle));
}

}  // namespace

TEST(KaModelRestructure, CopyEqualsTheSource) {
  KaModel m;
  armAndLeg(m);
  m.lengthUnit = "CM";
  // A null entry in the polygon list; the copy keeps it at the same index.
  m.polygons.append(nullptr);
  KaModel copy(m);
  EXPECT_EQ(written(copy), written(m));
  EXPECT_EQ(bodiesText(copy), bodiesText(m));
  EXPECT_EQ(copy.polygons.count(), 2);
  EXPECT_EQ(copy.polygons[1], nullptr);
  EXPECT_STREQ(copy.lengthUnit.chars(), "CM");
  // The copy's body lists point into the copy's own polygon list, not into the source's.
  EXPECT_EQ(copy.bodies[1]->polygons[0], copy.polygons[0]);
  EXPECT_NE(copy.polygons[0], m.polygons[0]);
  EXPECT_EQ(copy.bodies[2]->parent(), copy.bodies[1]);

  KaModel assigned;
  assigned.lengthUnit = "MM";
  // Assignment copies the written contents but leaves lengthUnit at MM. Self-assignment leaves the
  // model unchanged.
  assigned = m;
  assigned = assigned;
  EXPECT_EQ(written(assigned), written(m));
  EXPECT_STREQ(assigned.lengthUnit.chars(), "MM");
  m.polygons.resize(1);
}

TEST(KaModelRestructure, ChangeBodyIdRewritesEveryReference) {
  KaModel m;
  armAndLeg(m);
  // The body table grows to ids 0 through 12, which is 13 slots.
  m.changeBodyId(1, 12);
  EXPECT_EQ(testsupport::takeMessages(), "");
  EXPECT_EQ(m.bodies.count(), 13);
  EXPECT_EQ(m.bodies[1], nullptr);
  EXPECT_EQ(m.bodies[12]->id(), 12);
  EXPECT_EQ(m.bodies[2]->parentId(), 12);
  EXPECT_EQ(m.polygons[0]->bodyId, 12);
  EXPECT_EQ(m.flexiblePolygons[0]->otherBodyId, 12);
  KtListReadCursor<KaMuscle*> muscle(&m.muscles);
  EXPECT_TRUE(muscle.item()->hasBody(12));
  EXPECT_FALSE(muscle.item()->hasBody(1));
  // The last body to a free lower id cuts the table.
  m.changeBodyId(12, 3);
  // The highest id left is 5 (leg), so the table shrinks to 6 slots.
  EXPECT_EQ(m.bodies.count(), 6);
  EXPECT_EQ(m.polygons[0]->bodyId, 3);

  std::string before = written(m);
  m.changeBodyId(3, 5);
  EXPECT_EQ(testsupport::takeMessages(), "Duplicate body id 5.");
  m.changeBodyId(3, -1);
  EXPECT_EQ(testsupport::takeMessages(), "Invalid body id -1.");
  m.changeBodyId(3, kKaMaxBodyId + 1);
  EXPECT_EQ(testsupport::takeMessages(), "Invalid body id 1000001.");
  // None of the three refused changes altered the model.
  EXPECT_EQ(written(m), before);
}

TEST(KaModelRestructure, MoveBodySharesMaterialsAndDropsDanglingFlex) {
  KaModel source;
  armAndLeg(source);
  KaModel target;
  target.reset();
  target.createBody(9, 0, "head", KtCoordSystem::identity);
  target.addMaterial(materialOf(2, "skin"));
  target.addMaterial(materialOf(6, "eye"));

  // Moving body 1 also takes its child, hand (2).
  source.moveBody(target, 1, true);
  EXPECT_EQ(testsupport::takeMessages(true),
            "Warning: Removed invalid vertex effects that were flexing to bodies that do not exist.");
  EXPECT_EQ(bodiesText(source), "0:ReferenceSystemZero<-1 5:leg<0");
  EXPECT_EQ(bodiesText(target), "0:ReferenceSystemZero<-1 1:arm<0 2:hand<1 9:head<0");
  EXPECT_EQ(target.bodies[0]->childCount(), 2);
  EXPECT_EQ(source.bodies[0]->childCount(), 1);
  ASSERT_EQ(target.polygons.count(), 1);
  // Source skin (4) is matched by name to the target's skin (2).
  EXPECT_EQ(target.polygons[0]->materialId, 2);
  // "nail" collides with the target's id 6: copied under the next id.
  ASSERT_NE(target.materialByName("nail"), nullptr);
  EXPECT_EQ(target.materialByName("nail")->id, 7);
  EXPECT_EQ(target.tMeshes[0]->materialId, 7);
  EXPECT_EQ(target.flexiblePolygons[0]->materialId, 2);
  EXPECT_EQ(source.polygons.count() + source.tMeshes.count() + source.flexiblePolygons.count(), 0);
  EXPECT_EQ(source.bones.count(), 1);
  // Towards body 5 (left behind) removed, towards 2 (moved) kept.
  EXPECT_EQ(target.polygons[0]->vertices[0].effects.count(), 0);
  EXPECT_EQ(target.polygons[0]->vertices[1].effects.count(), 1);
  // The source keeps both of its materials; the moved elements use copies in the target.
  EXPECT_EQ(source.materials.count(), 2);
  // The arm hangs under the root in both models, so its matrix does not change.
  EXPECT_EQ(target.bodies[1]->matrix(), translation(1, 0, 0));

  // The target still saves and loads.
  testsupport::TempDir dir;
  target.save((dir / "t.kem").c_str());
  KaModel back;
  back.load((dir / "t.kem").c_str());
  EXPECT_EQ(testsupport::takeMessages(), "");
  EXPECT_EQ(bodiesText(back), bodiesText(target));
}

TEST(KaModelRestructure, MoveBodyIntoTakenIdsChangesNothing) {
  KaModel source;
  armAndLeg(source);
  KaModel target;
  target.reset();
  target.createBody(2, 0, "other", KtCoordSystem::identity);
  std::string before = written(source);
  // The arm's id 1 is free, but the hand's id 2 is taken, so the whole move is refused.
  source.moveBody(target, 1, false);
  EXPECT_EQ(testsupport::takeMessages(), "Duplicate body id 2.");
  EXPECT_EQ(written(source), before);
  EXPECT_EQ(bodiesText(target), "0:ReferenceSystemZero<-1 2:other<0");
  // A model without a root gets one; a material of the same name with id 0
  // leads to a renamed copy.
  KaModel empty;
  empty.addMaterial(materialOf(0, "nail"));
  // The model without a root gets one. The hand hangs directly under it, so its matrix combines
  // the arm's (1,0,0) with its own (0,2,0) to give (1,2,0).
  source.moveBody(empty, 2, true);
  EXPECT_EQ(bodiesText(empty), "0:ReferenceSystemZero<-1 2:hand<0");
  EXPECT_EQ(empty.bodies[2]->matrix(), translation(1, 2, 0));
  ASSERT_NE(empty.materialByName("nail_2"), nullptr);
  EXPECT_EQ(empty.tMeshes[0]->materialId, empty.materialByName("nail_2")->id);
  EXPECT_STREQ(source.materialById(6)->name.chars(), "nail");
  testsupport::takeMessages();
}

}  // namespace ZTCL_TEST_FILE_ID
