/*
 * Tests for the in-memory model text records. They cover the slider group's name index, defaults
 * and clear(), deep copies and assignment, body lookups and the body transform, material and
 * geometry queries, and renaming. The helpers build named bodies, material groups and index
 * arrays. They also join a list's record names into one ";"-ended string, so a whole list can be
 * checked, in order, with one comparison.
 */
#include "modelfile/KaModelText.h"

#include <gtest/gtest.h>

#include <string>

#include "math/KtEuler.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using modeltest::listed;

// The parent defaults to "GLOBAL", so a body is top-level unless a parent is passed.
KaMDBody bodyNamed(const char* name, const char* parent = "GLOBAL") {
  KaMDBody b;
  b.name = name;
  b.parentName = parent;
  return b;
}

KaMDMaterialGroup groupOf(const char* material) {
  KaMDMaterialGroup g;
  g.material = material;
  return g;
}

// Builds one polygon's vertex index list from a brace list, keeping its order.
KtDArray<int> indices(std::initializer_list<int> values) {
  KtDArray<int> a;
  for (int v : values) a.append(v);
  return a;
}

template <class T>
std::string names(const KtList<T*>& records) {
  std::string s;
  // Each name is followed by ";", so one record gives "hips;" and an empty list gives "". The
  // list's own order is kept.
  for (KtListReadCursor<T*> c(&records); !c.atEnd(); c.next()) s += std::string(c.item()->name.chars()) + ";";
  return s;
}

}  // namespace

// For "b", "c", "a" the sorted names are a, b, c, found at file positions 2, 0, 1, which is what
// sortedIndex holds. Lookup matches case exactly: "A" is not found, and neither is an empty KtStr,
// so both give -1.
TEST(KaMDSliderGroup, SetSlidersKeepsFileOrderAndIndexesByName) {
  KaMDSliderGroup g;
  KtDArray<KtStr> names;
  for (const char* n : {"b", "c", "a"}) names.append(n);
  g.setSliders(names);
  ASSERT_EQ(g.sliders.count(), 3);
  EXPECT_STREQ(g.sliders[0].chars(), "b");
  EXPECT_STREQ(g.sliders[2].chars(), "a");
  ASSERT_EQ(g.sortedIndex.count(), 3);
  EXPECT_EQ(g.sortedIndex[0], 2);
  EXPECT_EQ(g.sortedIndex[1], 0);
  EXPECT_EQ(g.sortedIndex[2], 1);
  EXPECT_EQ(g.sliderIndex("a"), 2);
  EXPECT_EQ(g.sliderIndex("b"), 0);
  EXPECT_EQ(g.sliderIndex("c"), 1);
  EXPECT_EQ(g.sliderIndex("d"), -1);
  EXPECT_EQ(g.sliderIndex("A"), -1);
  EXPECT_EQ(g.sliderIndex(KtStr()), -1);

  // Replacing the sliders rebuilds the index; a copy is deep.
  KaMDSliderGroup copy(g);
  // An empty array passed to setSliders clears both the sliders and the index. The copy taken
  // before this still finds "a" at 2, so it has its own index.
  names.resize(0);
  g.setSliders(names);
  EXPECT_EQ(g.sliderIndex("a"), -1);
  EXPECT_EQ(g.sortedIndex.count(), 0);
  EXPECT_EQ(copy.sliderIndex("a"), 2);
}

TEST(KaMDSliderGroup, FindsEveryNameOfALargerGroup) {
  KaMDSliderGroup g;
  KtDArray<KtStr> names;
  // Because 37 and 200 share no factor, (i * 37) % 200 visits each of 0..199 once. The names
  // s000..s199 therefore arrive scrambled, and each lookup must still return its file position i.
  for (int i = 0; i < 200; ++i) names.append(KtStr().sprintf("s%03d", (i * 37) % 200));
  g.setSliders(names);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(g.sliderIndex(names[i]), i) << names[i].chars();
}

TEST(KaModelText, DefaultsClearAndEmptiness) {
  KaModelText data;
  EXPECT_STREQ(data.lengthUnit.chars(), "INCHES");
  EXPECT_EQ(data.lengthScale, 1.0f);
  EXPECT_STREQ(data.angleUnit.chars(), "RADIANS");
  EXPECT_EQ(data.angleScale, 1.0f);
  EXPECT_TRUE(data.combineVertexNormals);
  EXPECT_FALSE(data.bodiesExternal);
  EXPECT_FALSE(data.materialsExternal);
  // A fresh text holds no records, so it counts as empty.
  EXPECT_TRUE(data.isEmpty());

  // An include alone makes the text non-empty, but hasNoElements still holds. Includes count for
  // isEmpty and not for hasNoElements.
  KaMDInclude include;
  include.fileName = "head.mdl";
  data.addInclude(include);
  EXPECT_TRUE(data.hasNoElements());
  EXPECT_FALSE(data.isEmpty());
  data.addBody(bodyNamed("hips"));
  EXPECT_FALSE(data.hasNoElements());

  data.lengthScale = 2;
  data.bodiesExternal = true;
  data.combineVertexNormals = false;
  // clear() leaves both unit names null rather than back at their defaults. The scale and the
  // flags keep the values changed just above.
  data.clear();
  EXPECT_TRUE(data.isEmpty());
  EXPECT_TRUE(data.lengthUnit.isNull());
  EXPECT_TRUE(data.angleUnit.isNull());
  EXPECT_EQ(data.lengthScale, 2.0f);
  EXPECT_TRUE(data.bodiesExternal);
  EXPECT_FALSE(data.combineVertexNormals);
}

TEST(KaModelText, CopiesAreDeepAndCarryTheSliderGroups) {
  KaModelText data;
  data.lengthUnit = "METERS";
  data.addBody(bodyNamed("hips"));
  KaMDSliderGroup face;
  face.name = "face";
  data.addSliderGroup(face);
  KaMDVertexGroup v;
  v.name = "v";
  v.coordinates.append(KtPoint(1, 2, 3));
  KaMDVEffects effects;
  KaMDFlexVEffects flex;
  flex.body = "chest";
  effects.addFlex(flex);
  v.addEffects(effects);
  data.addVertexGroup(v);
  KaMDGeometry g;
  g.body = "hips";
  KaMDMaterialGroup group = groupOf("skin");
  group.polygons.append(indices({1, 2, 3}));
  g.addMaterialGroup(group);
  data.addGeometry(g);

  KaModelText copy(data);
  KaModelText assigned;
  // The body "old" must be gone after assignment, so assignment replaces the lists rather than
  // appending to them.
  assigned.addBody(bodyNamed("old"));
  assigned = data;
  for (KaModelText* c : {&copy, &assigned}) {
    EXPECT_STREQ(c->lengthUnit.chars(), "METERS");
    EXPECT_EQ(names(c->bodies), "hips;");
    EXPECT_EQ(names(c->sliderGroups), "face;");
    // Different pointers show that each copy owns its own vertex group records.
    EXPECT_NE(c->vertexGroups.at(0), data.vertexGroups.at(0));
    EXPECT_STREQ(c->vertexGroups.at(0)->effects.at(0)->flexEffects.at(0)->body.chars(), "chest");
    EXPECT_EQ(listed(c->geometry.at(0)->materialGroups.at(0)->polygons), "1 2 3;");
  }
  // Changing the original leaves the copies alone.
  data.vertexGroups.at(0)->effects.at(0)->flexEffects.at(0)->body = "arm";
  data.geometry.at(0)->materialGroups.at(0)->polygons.at(0)[0] = 9;
  EXPECT_STREQ(copy.vertexGroups.at(0)->effects.at(0)->flexEffects.at(0)->body.chars(), "chest");
  EXPECT_EQ(listed(assigned.geometry.at(0)->materialGroups.at(0)->polygons), "1 2 3;");

  // Two groups with the same name are both kept: setSliderGroups does not merge them by name.
  KtArray<KaMDSliderGroup> groups;
  groups.append(face);
  groups.append(face);
  copy.setSliderGroups(groups);
  EXPECT_EQ(copy.sliderGroups.count(), 2u);
}

TEST(KaModelText, BodyLookups) {
  KaModelText data;
  // With no bodies maxBodyId gives 0. The body "hips" never has its id set, and bodyById(0) does
  // not find it.
  EXPECT_EQ(data.maxBodyId(), 0);
  KaMDBody hips = bodyNamed("hips");
  data.addBody(hips);
  KaMDBody chest = bodyNamed("chest", "hips");
  chest.id.set(7);
  data.addBody(chest);
  KaMDBody arm = bodyNamed("arm", "chest");
  arm.id.set(3);
  data.addBody(arm);
  EXPECT_EQ(data.maxBodyId(), 7);
  EXPECT_EQ(data.bodyById(7)->name, "chest");
  EXPECT_EQ(data.bodyById(0), nullptr);
  EXPECT_EQ(data.bodyByName("arm")->name, "arm");
  EXPECT_EQ(data.bodyByName("leg"), nullptr);
  KtList<KaMDBody*> children;
  // childBodies appends to the list it is given, so the second call adds "arm" after "chest".
  data.childBodies(children, "hips");
  data.childBodies(children, "chest");
  EXPECT_EQ(names(children), "chest;arm;");

  // The transform: the rotation from the angles in the record's order, the translation as origin.
  KaMDCoordSystem& cs = data.bodies.at(0)->coordinateSystem;
  cs.translation = KtPoint(1, 2, 3);
  KtArray<float> angles;
  for (float a : {0.1f, 0.2f, 0.3f}) angles.append(a);
  cs.setRotation(angles);
  // The same order array goes to KtRotMatrixFromEuler, so the expected matrix uses the record's
  // order {3, 2, 1}.
  int order[3] = {3, 2, 1};
  for (int i = 0; i < 3; ++i) cs.rotationOrder[i] = order[i];
  KtCoordSystem m;
  data.bodies.at(0)->coordSystem(m);
  KtRotMatrix expected(1.0f);
  float values[3] = {0.1f, 0.2f, 0.3f};
  KtRotMatrixFromEuler(expected, values, order);
  KtRotMatrix got(1.0f);
  m.getRotation(got);
  EXPECT_TRUE(got == expected);
  KtPoint origin;
  m.getOrigin(origin);
  // The origin carries the translation (z = 3), yet element (0,3) stays 0 although x is 1. The
  // translation is therefore not stored in the last column, and (3,3) is 1.
  EXPECT_EQ(origin.z, 3.0f);
  EXPECT_EQ(m(0, 3), 0.0f);
  EXPECT_EQ(m(3, 3), 1.0f);
}

TEST(KaModelText, MaterialsAndGeometryRecords) {
  KaModelText data;
  for (const char* n : {"skin", "paint", "cloth"}) {
    KaMDMaterial m;
    m.name = n;
    KaMDTexture t;
    t.name = KtStr(n) + ".rgb";
    // Each material gets one texture named after it, so the texture names follow material order.
    t.type = 2;
    m.textures.append(t);
    data.addMaterial(m);
  }
  KaMDGeometry hips;
  hips.body = "hips";
  hips.addMaterialGroup(groupOf("cloth"));
  hips.addMaterialGroup(groupOf("skin"));
  hips.addMaterialGroup(groupOf("cloth"));
  data.addGeometry(hips);
  KaMDGeometry unnamed;
  // A geometry record left without a body name.
  data.addGeometry(unnamed);

  KtDArray<KtStr> textures;
  data.textureNames(textures);
  ASSERT_EQ(textures.count(), 3);
  // The names come in material order, skin.rgb, paint.rgb, cloth.rgb, so index 2 is cloth.rgb.
  EXPECT_STREQ(textures[2].chars(), "cloth.rgb");
  KtList<KtStr> used;
  // Each used name appears once, in order of first use: "cloth" is used twice but listed once,
  // before "skin". "paint" is never used.
  data.usedMaterialNames(used);
  ASSERT_EQ(used.count(), 2u);
  EXPECT_EQ(used.at(0), "cloth");
  EXPECT_EQ(used.at(1), "skin");
  KtList<KaMDGeometry*> found;
  data.geometryOfBody(found, "hips");
  // A null name does not match the unnamed geometry, so only the "hips" record is found.
  data.geometryOfBody(found, KtStr());
  EXPECT_EQ(found.count(), 1u);

  // Only "paint" is unused. The kept materials stay in their added order.
  data.removeUnusedMaterials();
  EXPECT_EQ(names(data.materials), "skin;cloth;");
  // Renaming changes the material record and every group that names it. Group 2 is the second
  // "cloth" group.
  data.renameMaterial("cloth", "linen");
  EXPECT_EQ(names(data.materials), "skin;linen;");
  EXPECT_EQ(data.geometry.at(0)->materialGroups.at(2)->material, "linen");
  EXPECT_EQ(data.materialByName("linen")->name, "linen");

  // Once the "hips" geometry is removed, only the unnamed geometry is left, and it uses no
  // material, so the next call removes every material.
  data.removeGeometry("hips");
  EXPECT_EQ(data.geometry.count(), 1u);
  data.removeUnusedMaterials();
  EXPECT_EQ(data.materials.count(), 0u);
  data.addVertexGroup(KaMDVertexGroup());
  // hasNoElements holds right after a vertex group was added, so clearGeometry removes vertex
  // groups as well as geometry.
  data.clearGeometry();
  EXPECT_TRUE(data.hasNoElements());
}

TEST(KaModelText, ElementCountsAndDroppingTextures) {
  KaMDMaterialGroup g = groupOf("skin");
  EXPECT_FALSE(g.hasFaces());
  // Bones alone do not give a group faces.
  g.bones.append(KaMDBone());
  EXPECT_FALSE(g.hasFaces());
  g.polygons.append(indices({1, 2, 3}));
  KtDArray<KaMDTVertexIndex> textured;
  // Each textured corner is a pair of values, such as {4, 1} for v = 4. dropTextures keeps only
  // the first value of each pair.
  for (int v = 4; v <= 6; ++v) textured.append({v, v - 3});
  g.texturedPolygons.append(textured);
  g.texturedTriangleStrips.append(textured);
  EXPECT_TRUE(g.hasFaces());
  // One polygon, one textured polygon, one textured strip and one bone make 4, so bones count as
  // elements even though hasFaces ignores them.
  EXPECT_EQ(g.elementCount(), 4);

  KaMDGeometry geometry;
  geometry.textureCoords.append(KaTextureCoords(0, 1));
  geometry.addMaterialGroup(g);
  // Dropping textures appends the textured polygons to the plain polygons and turns textured
  // strips into plain strips. The geometry's texture coordinates are emptied as well.
  geometry.dropTextures();
  const KaMDMaterialGroup& dropped = *geometry.materialGroups.at(0);
  EXPECT_EQ(listed(dropped.polygons), "1 2 3;4 5 6;");
  EXPECT_EQ(listed(dropped.triangleStrips), "4 5 6;");
  EXPECT_EQ(dropped.texturedPolygons.count(), 0u);
  EXPECT_EQ(dropped.texturedTriangleStrips.count(), 0u);
  EXPECT_EQ(geometry.textureCoords.count(), 0);

  KaMDFlexVEffects flex;
  flex.weights.append({0.5f, 3});
  flex.weights.append({0.5f, 1});
  EXPECT_TRUE(flex.hasUniqueVertices());
  // A second weight on vertex 3 breaks uniqueness whatever its weight, so only the vertex index is
  // compared.
  flex.weights.append({0.2f, 3});
  EXPECT_FALSE(flex.hasUniqueVertices());
}

TEST(KaModelText, RenameBodies) {
  KaModelText data;
  data.addBody(bodyNamed("arm"));
  data.addBody(bodyNamed("hand", "arm"));
  // Only a name that starts with the old body name followed by "_" is renamed. "hips_vertices" and
  // "_vertices" stay as they are. "shared" keeps its name, but its flex effect names the body and
  // is renamed.
  for (const char* n : {"arm_vertices", "hips_vertices", "shared", "_vertices"}) {
    KaMDVertexGroup v;
    v.name = n;
    if (KtStr(n) == "shared") {
      KaMDVEffects e;
      KaMDFlexVEffects flex;
      flex.body = "arm";
      e.addFlex(flex);
      v.addEffects(e);
    }
    data.addVertexGroup(v);
  }
  // A vertex group with a null name must survive the rename with its name still null.
  data.addVertexGroup(KaMDVertexGroup());
  struct {
    const char* body;
    const char* vertices;
  } geometry[] = {{"arm", "arm_vertices"}, {"arm", nullptr}, {"arm", "hips_vertices"}, {"arm", "shared"}};
  for (const auto& g : geometry) {
    KaMDGeometry record;
    record.body = g.body;
    record.vertices = g.vertices;
    data.addGeometry(record);
  }

  // Takes a list of old-name and new-name pairs.
  data.renameBodies({{"arm", "leg"}});
  EXPECT_EQ(names(data.bodies), "leg;hand;");
  // Parent names follow a renamed body.
  EXPECT_EQ(data.bodies.at(1)->parentName, "leg");
  std::string groups;
  for (KtListReadCursor<KaMDVertexGroup*> c(&data.vertexGroups); !c.atEnd(); c.next())
    groups += c.item()->name.isNull() ? std::string("(null)") : c.item()->name.chars(), groups += ";";
  EXPECT_EQ(groups, "leg_vertices;hips_vertices;shared;_vertices;(null);");
  EXPECT_EQ(data.vertexGroups.at(2)->effects.at(0)->flexEffects.at(0)->body, "leg");
  // Every geometry keeps naming the group it named.
  EXPECT_EQ(data.geometry.at(0)->body, "leg");
  // The geometry's vertex reference follows its group's new name.
  EXPECT_EQ(data.geometry.at(0)->vertices, "leg_vertices");
  EXPECT_TRUE(data.geometry.at(1)->vertices.isNull());
  EXPECT_EQ(data.geometry.at(2)->vertices, "hips_vertices");
  EXPECT_EQ(data.geometry.at(3)->vertices, "shared");
}

}  // namespace ZTCL_TEST_FILE_ID
