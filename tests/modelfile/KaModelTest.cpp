/*
 * Exercises KaModel through its public members: a body table indexed by id with null gaps, element
 * lists that the model owns while each body points into them, material and slider group lookups,
 * and the clear and reset calls. Most tests call addRootBody first so that later bodies can name
 * parent 0. Failures are not returned as text but pushed on a message stack that takeMessages
 * drains, so a test that expects no complaint compares with an empty string. The helpers in the
 * unnamed namespace build small values and render lists as strings to compare.
 */
#include "modelfile/KaModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaModelTest = testsupport::MessageStackTest;
using modeltest::materialOf;
using modeltest::polygonOf;

using testsupport::takeMessages;

// Builds a body value only; addBody stores a copy of it, so the returned body can be reused or
// changed afterwards without touching the model.
KaBody bodyOf(int id, int parentId, const char* name = "b") {
  KaBody b;
  b.setId(id);
  b.setParentId(parentId);
  b.setName(name);
  return b;
}

// The slider names are collected into a KtDArray first because setSliders takes the whole list at
// once.
KaMDSliderGroup groupOf(const char* name, std::initializer_list<const char*> sliders) {
  KaMDSliderGroup g;
  g.name = name;
  KtDArray<KtStr> names;
  for (const char* s : sliders) names.append(s);
  g.setSliders(names);
  return g;
}

// Renders each group as its name followed at once by its slider count, joined by spaces. For
// example, a group "face" with two sliders and a null entry give "face2 null".
std::string groupNames(const KaModel& m) {
  std::string s;
  for (KtListReadCursor<KaMDSliderGroup*> c(&m.sliderGroups); !c.atEnd(); c.next())
    s += (s.empty() ? "" : " ") + std::string(c.item() ? c.item()->name.chars() : "null") +
         (c.item() ? std::to_string(c.item()->sliders.count()) : "");
  return s;
}

// The ids of the children of the body, in order.
std::string childIds(const KaBody* b) {
  // Children come out in the order they were linked, which is the order their bodies were added.
  std::string s;
  for (int i = 0; i < b->childCount(); ++i) s += (i ? " " : "") + std::to_string(b->child(i)->id());
  return s;
}

}  // namespace

// The root counts toward isEmpty but not toward numBodies: after addRootBody numBodies is still 0
// while isEmpty turns false.
TEST_F(KaModelTest, ANewModelIsEmptyWithDefaultUnits) {
  KaModel m;
  EXPECT_TRUE(m.isEmpty());
  EXPECT_EQ(m.numBodies(), 0);
  EXPECT_STREQ(m.lengthUnit.chars(), "INCHES");
  EXPECT_EQ(m.lengthScale, 1.0f);
  EXPECT_STREQ(m.angleUnit.chars(), "RADIANS");
  EXPECT_EQ(m.angleScale, 1.0f);
  EXPECT_TRUE(m.combineVertexNormals);
  EXPECT_EQ(m.version, 0.0f);
  EXPECT_EQ(m.tag, KaModel::kTag);

  KaBody* root = m.addRootBody();
  ASSERT_EQ(m.bodies.count(), 1);
  EXPECT_EQ(m.bodies[0], root);
  EXPECT_STREQ(root->name().chars(), "ReferenceSystemZero");
  EXPECT_EQ(root->id(), 0);
  EXPECT_EQ(root->parentId(), -1);
  EXPECT_EQ(root->matrix(), KtCoordSystem::identity);
  EXPECT_EQ(m.numBodies(), 0);
  EXPECT_FALSE(m.isEmpty());
}

// The body table is indexed by id, so adding id 7 to a table of three grows it to eight entries
// and leaves ids 3 to 6 null.
TEST_F(KaModelTest, AddBodyStoresACopyUnderItsIdAndLinksItsParent) {
  KaModel m;
  m.addRootBody();
  m.addBody(bodyOf(1, 0));
  m.addBody(bodyOf(2, 0));
  ASSERT_EQ(m.bodies.count(), 3);
  KaBody given = bodyOf(7, 1, "seven");
  KaBody* seven = m.addBody(given);
  ASSERT_NE(seven, nullptr);
  EXPECT_NE(seven, &given);
  ASSERT_EQ(m.bodies.count(), 8);
  for (int i = 3; i < 7; ++i) EXPECT_EQ(m.bodies[i], nullptr) << i;
  EXPECT_EQ(seven->parent(), m.bodies[1]);
  m.addBody(bodyOf(5, 1));
  // Body 7 was added before body 5, so it is listed first among the children of body 1, regardless
  // of id.
  EXPECT_EQ(childIds(m.bodies[1]), "7 5");
  EXPECT_EQ(childIds(m.bodies[0]), "1 2");
  // Bodies 1, 2, 7 and 5 make four; the root is not counted.
  EXPECT_EQ(m.numBodies(), 4);
  EXPECT_EQ(m.bodyByName("seven"), seven);
  EXPECT_EQ(m.bodyByName("nobody"), nullptr);

  // A parent id past the table, or one whose entry is empty: no parent link.
  EXPECT_EQ(m.addBody(bodyOf(9, 40))->parent(), nullptr);
  // Entry 4 lies inside the table but is null, so the body is stored without a parent.
  EXPECT_EQ(m.addBody(bodyOf(10, 4))->parent(), nullptr);
  EXPECT_EQ(takeMessages(), "");
}

// Refused adds return null, leave the table and the parent links as they were, and each leaves
// exactly one message.
TEST_F(KaModelTest, AddBodyRefusesUsedAndInvalidIds) {
  KaModel m;
  m.addRootBody();
  KaBody* first = m.addBody(bodyOf(3, 0, "first"));
  EXPECT_EQ(m.addBody(bodyOf(3, 0, "second")), nullptr);
  EXPECT_EQ(takeMessages(), "Duplicate body id 3.");
  EXPECT_EQ(m.bodies[3], first);
  // The duplicate was not linked to the root a second time.
  EXPECT_EQ(m.bodies[0]->childCount(), 1);
  EXPECT_EQ(m.addBody(bodyOf(0, -1)), nullptr);
  EXPECT_EQ(takeMessages(), "Duplicate body id 0.");
  // For example, -1 is below the range, and kKaMaxBodyId + 1 is one past it; none of these ids
  // grows the table, which stays at four entries.
  for (int id : {-1, kKaMaxBodyId + 1, 2000000000}) {
    EXPECT_EQ(m.addBody(bodyOf(id, 0)), nullptr);
    EXPECT_EQ(takeMessages(), "Invalid body id " + std::to_string(id) + ".");
  }
  EXPECT_EQ(m.bodies.count(), 4);
  // kKaMaxBodyId itself is accepted, and the table grows to kKaMaxBodyId + 1 entries to hold it.
  EXPECT_NE(m.createBody(kKaMaxBodyId, 0, "last", KtCoordSystem::identity), nullptr);
  EXPECT_EQ(m.bodies.count(), kKaMaxBodyId + 1);
}

// The given body refers to a polygon and a bone owned by the test; the stored body must instead
// point at the model's own copies in its polygon and bone lists.
TEST_F(KaModelTest, AddBodyTakesTheElementsOfTheGivenBodyIntoTheModel) {
  KaModel m;
  m.addRootBody();
  KaPolygon polygon = polygonOf(4, 3);
  KaBone bone;
  bone.bodyId = 4;
  KaBody given = bodyOf(4, 0);
  given.addPolygon(&polygon);
  given.addBone(&bone);
  KaBody* stored = m.addBody(given);
  ASSERT_EQ(m.polygons.count(), 1);
  ASSERT_EQ(m.bones.count(), 1);
  EXPECT_NE(m.polygons[0], &polygon);
  ASSERT_EQ(stored->polygons.size(), 1);
  EXPECT_EQ(stored->polygons[0], m.polygons[0]);
  EXPECT_EQ(stored->bones[0], m.bones[0]);
  EXPECT_EQ(m.polygons[0]->vertices.count(), 3);
}

// Each add copies the element into the model's list and, when the id names a body, also links it
// from that body.
TEST_F(KaModelTest, ElementAddsGoToTheModelAndToTheBodyOfTheirId) {
  KaModel m;
  m.addRootBody();
  m.addBody(bodyOf(1, 0));
  KaPolygon source = polygonOf(1, 3);
  KaPolygon* p = m.addPolygon(1, source);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, &source);
  ASSERT_EQ(m.polygons.count(), 1);
  EXPECT_EQ(m.polygons[0], p);
  ASSERT_EQ(m.bodies[1]->polygons.size(), 1);
  EXPECT_EQ(m.bodies[1]->polygons[0], p);
  // The stored polygon is a separate copy: writing to its first vertex leaves the source at 0.
  p->vertices[0].x = 42;
  EXPECT_EQ(source.vertices[0].x, 0);

  KaTMesh mesh;
  mesh.bodyId = 1;
  KaTexturedPolygon tp;
  KaTexturedTMesh tmesh;
  m.addTMesh(1, mesh);
  m.addTexturedPolygon(1, tp);
  m.addTexturedTMesh(1, tmesh);
  KaBone bone;
  bone.bodyId = 1;
  m.addBone(bone);
  const KaBody* b = m.bodies[1];
  EXPECT_EQ(b->tMeshes.size(), 1);
  EXPECT_EQ(b->texturedPolygons.size(), 1);
  EXPECT_EQ(b->texturedTMeshes.size(), 1);
  EXPECT_EQ(b->bones.size(), 1);

  // Ids that name no body reach no body; the model still owns the copies.
  for (int id : {-1, -5, 2, 1000}) {
    EXPECT_NE(m.addPolygon(id, source), nullptr);
    bone.bodyId = id;
    m.addBone(bone);
  }
  // One polygon from the first add plus one for each of the four unmatched ids makes 5; bones
  // likewise.
  EXPECT_EQ(m.polygons.count(), 5);
  EXPECT_EQ(m.bones.count(), 5);
  EXPECT_EQ(b->polygons.size(), 1);
  EXPECT_EQ(takeMessages(), "");
}

// freeMaterialId is the smallest positive id no material uses and maxMaterialId the largest id or
// 0. For example, {1, 2, 4} give free 3 and max 4, while {-5, 0} give free 1 and max 0 because
// neither is positive.
TEST_F(KaModelTest, MaterialLookups) {
  KaModel m;
  EXPECT_EQ(m.freeMaterialId(), 1);
  EXPECT_EQ(m.maxMaterialId(), 0);
  struct Row {
    std::vector<int> ids;
    int free, max;
  } rows[] = {
      {{1, 2, 4}, 3, 4},
      {{1, 2, 3}, 4, 3},
      {{2}, 1, 2},
      {{-5, 0}, 1, 0},
      // A large id costs nothing to step over.
      {{1, 2000000000}, 2, 2000000000},
  };
  for (const Row& r : rows) {
    KaModel model;
    for (int id : r.ids) model.addMaterial(materialOf(id));
    // The first id of the row identifies it in a failure message.
    EXPECT_EQ(model.freeMaterialId(), r.free) << r.ids[0];
    EXPECT_EQ(model.maxMaterialId(), r.max) << r.ids[0];
  }

  KaMaterial skin = materialOf(3, "skin");
  skin.addDiffuseAttr()->r = 0.5f;
  KaMaterial* stored = m.addMaterial(skin);
  EXPECT_NE(stored, &skin);
  KaMaterial bone;
  // bone only receives the bone material's settings here; it is never added, and is used below as
  // a value to compare against.
  KaSetBoneMaterial(bone, 9);
  KaAddBoneMaterial(m, 9);
  KaAddDefaultMaterial(m, 10);
  EXPECT_EQ(m.materialByName("skin"), stored);
  EXPECT_EQ(m.materialById(9), m.materialByName("bone_material"));
  EXPECT_STREQ(m.materialById(10)->name.chars(), "default_material");
  EXPECT_EQ(m.materialByName("none"), nullptr);
  EXPECT_EQ(m.materialById(4), nullptr);
  // equalMaterialId finds the stored material equal to the given one and returns its id; a default
  // material matches nothing and yields 0.
  EXPECT_EQ(m.equalMaterialId(bone, false), 9);
  EXPECT_EQ(m.equalMaterialId(KaMaterial(), false), 0);

  KaTexture t;
  t.fileName = "a.rgb";
  skin.textures.append(t);
  t.fileName = "b.rgb";
  skin.textures.append(t);
  m.addMaterial(skin);
  KtList<KtStr> names;
  names.append("first");
  // textureFileNames appends to the list it is given, so the "first" entry placed before the call
  // stays in front.
  m.textureFileNames(names);
  std::string s;
  for (KtListReadCursor<KtStr> c(&names); !c.atEnd(); c.next()) s += std::string(c.item().chars()) + " ";
  EXPECT_EQ(s, "first a.rgb b.rgb ");
}

// clear empties every element list and the body table, while version, combineVertexNormals and the
// units keep the values set before.
TEST_F(KaModelTest, ClearEmptiesEverythingButTheSettings) {
  KaModel m;
  m.addRootBody();
  m.addBody(bodyOf(1, 0));
  m.addPolygon(1, polygonOf(1, 3));
  m.addMaterial(materialOf(1));
  m.addLight(KaLight());
  m.addLightingModel(KaLightingModel());
  KaMuscle muscle;
  m.muscles.append(new KaMuscle(muscle));
  m.sliderGroups.append(new KaMDSliderGroup(groupOf("g", {"a"})));
  m.version = 1.3f;
  m.combineVertexNormals = false;
  m.lengthUnit = "MM";
  m.clear();
  EXPECT_TRUE(m.isEmpty());
  EXPECT_EQ(m.polygons.count(), 0);
  EXPECT_EQ(m.materials.count(), 0u);
  EXPECT_EQ(m.lights.count(), 0u);
  EXPECT_EQ(m.lightingModels.count(), 0u);
  EXPECT_EQ(m.muscles.count(), 0u);
  EXPECT_EQ(m.sliderGroups.count(), 0u);
  EXPECT_EQ(m.version, 1.3f);
  EXPECT_FALSE(m.combineVertexNormals);
  EXPECT_STREQ(m.lengthUnit.chars(), "MM");

  m.addBody(bodyOf(2, 0));
  // reset leaves only the root, dropping body 2 added after the clear.
  m.reset();
  ASSERT_EQ(m.bodies.count(), 1);
  EXPECT_STREQ(m.bodies[0]->name().chars(), "ReferenceSystemZero");
}

TEST_F(KaModelTest, PartialClears) {
  KaModel m;
  m.addRootBody();
  m.addBody(bodyOf(1, 0));
  m.addPolygon(1, polygonOf(1, 3));
  m.addTMesh(1, KaTMesh());
  KaBone bone;
  bone.bodyId = 1;
  m.addBone(bone);
  m.flexiblePolygons.append(new KaFlexiblePolygon);
  m.bodies[1]->addFlexiblePolygon(m.flexiblePolygons[0]);
  m.addLight(KaLight());
  // clearGeometry removes polygons and strips from the model and from the bodies but leaves
  // flexible polygons and bones in place.
  m.clearGeometry();
  EXPECT_EQ(m.polygons.count(), 0);
  EXPECT_EQ(m.tMeshes.count(), 0);
  EXPECT_EQ(m.bodies[1]->polygons.size(), 0);
  EXPECT_EQ(m.bodies[1]->tMeshes.size(), 0);
  EXPECT_EQ(m.flexiblePolygons.count(), 1);
  EXPECT_EQ(m.bodies[1]->bones.size(), 1);
  // Bones go only with their own call, which also removes them from each body.
  m.clearBones();
  EXPECT_EQ(m.bones.count(), 0);
  EXPECT_EQ(m.bodies[1]->bones.size(), 0);
  m.clearLights();
  EXPECT_EQ(m.lights.count(), 0u);
}

// numElementVertices counts the 3 polygon corners plus the 4 strip vertices, 7 in all.
TEST_F(KaModelTest, CollectVerticesPolygonsFirst) {
  KaModel m;
  m.addRootBody();
  m.addBody(bodyOf(1, 0));
  KaTMesh mesh;
  for (int i = 0; i < 4; ++i) mesh.vertices.append(KaVertex(float(10 + i), 0, 0));
  m.addTMesh(1, mesh);
  m.addPolygon(1, polygonOf(1, 3));
  EXPECT_EQ(m.numElementVertices(), 7);
  KtDArray<KaVertex*> vertices;
  // The placeholder shows that collectVertices replaces the array's content rather than appending:
  // the count afterwards is 7, not 8.
  vertices.append(nullptr);
  m.collectVertices(vertices);
  ASSERT_EQ(vertices.count(), 7);
  // The array holds pointers into the model's own vertex storage, polygons first, then strips.
  EXPECT_EQ(vertices[0], &m.polygons[0]->vertices[0]);
  EXPECT_EQ(vertices[2], &m.polygons[0]->vertices[2]);
  EXPECT_EQ(vertices[3], &m.tMeshes[0]->vertices[0]);
  // Entry 6 is the strip's last vertex, built with x = 10 + 3.
  EXPECT_EQ(vertices[6]->x, 13);
}

TEST_F(KaModelTest, SliderGroups) {
  KaModel m;
  KtList<KaMDSliderGroup*> groups;
  KaMDSliderGroup face = groupOf("face", {"smile", "blink"});
  KaMDSliderGroup hand = groupOf("hand", {"fist"});
  KaMDSliderGroup face2 = groupOf("face", {"a", "b", "c"});
  groups.append(&face);
  groups.append(&hand);
  groups.append(&face2);
  // The groups are copied in order and both groups named "face" are kept.
  m.setSliderGroups(groups);
  EXPECT_EQ(groupNames(m), "face2 hand1 face3");
  // The model holds its own copy, not the caller's group.
  EXPECT_NE(m.sliderGroup("hand"), &hand);
  // A name lookup returns the first group with that name, here the two-slider "face".
  EXPECT_EQ(m.sliderGroup("face")->sliders.count(), 2);
  EXPECT_EQ(m.sliderGroup("none"), nullptr);

  // Only the first group with the name is removed; the three-slider "face" stays.
  m.removeSliderGroup("face");
  EXPECT_EQ(groupNames(m), "hand1 face3");
  m.removeSliderGroup("none");
  EXPECT_EQ(groupNames(m), "hand1 face3");

  KtList<KaMDSliderGroup*> more;
  more.append(&hand);
  // appendSliderGroups adds copies after the existing groups, even when a group of that name is
  // already there.
  m.appendSliderGroups(more);
  EXPECT_EQ(groupNames(m), "hand1 face3 hand1");
  more.append(nullptr);
  // setSliderGroups replaces every group; a null entry stays null in the model.
  m.setSliderGroups(more);
  EXPECT_EQ(groupNames(m), "hand1 null");
  // Lookups and removals pass over null entries without failing.
  EXPECT_EQ(m.sliderGroup("x"), nullptr);
  m.removeSliderGroup("x");
}

}  // namespace ZTCL_TEST_FILE_ID
