/*
 * Checks the conversion between KaModelText, the records read from or written as version 2 model
 * text, and KaModel, in both directions, and the file operations around it. toModel assigns body
 * and material ids, resolves names to bodies, materials and vertex sets, copies vertex effects
 * onto each corner, and reports each bad reference through the message stack; fromModel and
 * fromModelBody go back, naming bodies, pooling coordinates and grouping elements by material. The
 * file tests save a version 1 example as version 2 against a fixture, reload triangle strips, and
 * merge INCLUDE records depth first with id offsets and name suffixes. Most build tests go through
 * built, which parses text and stops early if parsing complains.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "modelfile/KaBodyMesh.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"
#include "tests/modelfile/ModelTestSupport.h"
#include "tests/modelfile/ModelFileTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaModelTextModelTest = testsupport::MessageStackTest;
using modeltest::materialOf;
using modeltest::readV2;
using modeltest::v2;
using testsupport::readFile;
using testsupport::writeFile;

using testsupport::takeMessages;

using modelfiletest::fixture;


// The effects of a vertex as "flex 0.5" / "flex2 0.5>3" / "blend g.s".
std::string effects(const KaVertex& v) {
  // Weights are cut to three characters of std::to_string, so 0.5 shows as "0.5" and 0.25 as
  // "0.2".
  std::string s;
  // Effects of any other kind, such as bulge, add nothing to the string.
  for (const Ka_VertexEffect* e : v.effects) {
    if (!s.empty()) s += " ";
    if (e->kind == Ka_VertexEffect::kFlex) {
      s += "flex " + std::to_string(static_cast<const KaVertexFlexEffect*>(e)->weight).substr(0, 3);
    } else if (e->kind == Ka_VertexEffect::kFlex2) {
      auto f = static_cast<const KaVertexFlex2Effect*>(e);
      s += "flex2 " + std::to_string(f->weight).substr(0, 3) + ">" + std::to_string(f->bodyId);
    } else if (e->kind == Ka_VertexEffect::kBlend) {
      auto b = static_cast<const KaVertexBlendEffect*>(e);
      s += std::string("blend ") + b->sliderGroup.chars() + "." + b->slider.chars();
    }
  }
  return s;
}

// Parses the items (merging off) and builds a model of them.
std::string built(KaModel& model, const std::string& items) {
  // A parse failure is returned with a "read: " prefix so it cannot be mistaken for a build
  // message, and toModel is then not called.
  KaModelText data;
  std::string read = readV2(data, v2(items));
  if (!read.empty()) return "read: " + read;
  data.toModel(model);
  return takeMessages(true);
}

// Every body gets an identity coordinate system; without id the ID line is left out and toModel
// picks the id.
std::string bodyText(const char* name, const char* parent, const char* id = nullptr) {
  return std::string("BODY {\n NAME: ") + name + "\n" + (id ? std::string(" ID: ") + id + "\n" : "") +
         " COORDINATE_SYSTEM {\n  TRANSLATION: 0 0 0\n  ROTATION: 0 0 0 Z Y X\n }\n PARENT_NAME: " + parent + "\n}\n";
}

// A square of four vertices in set v whose fourth vertex carries every effect: a flex toward hips
// with weight 0.5, a flex toward arm with 0.25, and a blend of slider g.s, each written as values
// followed by the 1-based vertex index. It also declares slider group g with slider s, which the
// blend names.
const char* const kSquare =
    "VERTICES {\n NAME: v\n COORDINATES {\n  0 0 0\n  1 0 0\n  1 1 0\n  0 1 0\n }\n"
    " EFFECTS {\n  FLEX {\n   BODY: hips\n   WEIGHTS {\n    0.5 4\n   }\n  }\n"
    "  FLEX {\n   BODY: arm\n   WEIGHTS {\n    0.25 4\n   }\n  }\n"
    "  BLEND {\n   SLIDER_GROUP: g\n   SLIDER_NAME: s\n   VECTORS {\n    0 1 0 4\n   }\n  }\n }\n}\n"
    "SLIDER_GROUP {\n NAME: g\n SLIDERS {\n  s\n }\n}\n";

}  // namespace

// ---- building a model ----

TEST_F(KaModelTextModelTest, BodiesTakeIdsAndParents) {
  // Bodies without an ID take one more than the last id given: a, b, c become 1, 2, 3, and e after
  // d (10) becomes 11. bodiesText lists each as id:name<parentId, and GLOBAL maps to parent 0.
  KaModel m;
  EXPECT_EQ(built(m, bodyText("a", "GLOBAL") + bodyText("b", "a") + bodyText("c", "GLOBAL") + bodyText("d", "GLOBAL", "10") +
                         bodyText("e", "d")),
            "");
  EXPECT_EQ(modeltest::bodiesText(m), "0:ReferenceSystemZero<-1 1:a<0 2:b<1 3:c<0 10:d<0 11:e<10");
  EXPECT_TRUE(m.body(2)->parent() == m.body(1));

  // Records made in memory: the root is found by its name too, and a parent
  // must come before its children.
  KaModelText data;
  KaMDBody record;
  record.name = "c";
  record.parentName = "ReferenceSystemZero";
  // ReferenceSystemZero as a parent name finds the root just as GLOBAL does.
  data.addBody(record);
  record.name = "x";
  record.parentName = "y";
  data.addBody(record);
  record.name = "y";
  record.parentName = "GLOBAL";
  data.addBody(record);
  KaModel late;
  // Body x names y, which comes later, so the build fails at x; y is not built either, though its
  // parent exists.
  data.toModel(late);
  EXPECT_EQ(takeMessages(), "Body \"x\" specifies a parent body, \"y\", that does not exist.");
  EXPECT_EQ(modeltest::bodiesText(late), "0:ReferenceSystemZero<-1 1:c<0");

  // The root is named exactly "GLOBAL"; a parent must come first.
  KaModel lower;
  EXPECT_EQ(built(lower, bodyText("hips", "global") + "MATERIAL {\n NAME: m\n}\n" + kSquare +
                             "GEOMETRY {\n BODY: hips\n VERTICES: v\n MATERIAL_GROUP {\n  MATERIAL: m\n"
                             "  POLYGONS {\n   1 2 3\n  }\n }\n}\n"),
            "Body \"hips\" specifies a parent body, \"global\", that does not exist.");
  // The failing body stops the whole build, so the geometry that names it yields no polygons.
  EXPECT_EQ(lower.polygons.count(), 0);
}

// Materials take ids 1, 2, 3 in the order they appear, whatever their names; "bone_material" is an
// ordinary entry here.
TEST_F(KaModelTextModelTest, MaterialsTakeFreeIdsAttributesAndTextures) {
  KaModel m;
  EXPECT_EQ(built(m, "MATERIAL {\n NAME: glass\n EMISSION: 0.1 0.2 0.3\n DIFFUSE: 1 0 0\n SHININESS: 5\n"
                     " ALPHA: 0.5\n TEXTURE {\n  NAME: /t/a.rgb\n  UNIT: 2\n  TYPE: CUBE_ENV\n }\n}\n"
                     "MATERIAL {\n NAME: wood\n ALPHA: 1\n}\nMATERIAL {\n NAME: bone_material\n}\n"),
            "");
  ASSERT_EQ(m.materials.count(), 3u);
  const KaMaterial* glass = m.materialByName("glass");
  EXPECT_EQ(glass->id, 1);
  // ALPHA 0.5 marks the material translucent while ALPHA 1 below does not.
  EXPECT_TRUE(glass->translucent);
  // Emission, diffuse, shininess and alpha are kept as four attributes in text order.
  EXPECT_EQ(glass->attributes.count(), 4u);
  EXPECT_EQ(glass->attributes.at(0)->kind, Ka_MatAttr::kEmission);
  EXPECT_EQ(glass->attributes.at(3)->kind, Ka_MatAttr::kAlpha);
  ASSERT_EQ(glass->textures.count(), 1);
  EXPECT_EQ(glass->textures[0].fileName, "/t/a.rgb");
  // TYPE CUBE_ENV is read as texture type 2, while the UNIT of 2 is not carried over and the unit
  // reads -1.
  EXPECT_EQ(glass->textures[0].textureType, 2);
  EXPECT_EQ(glass->textures[0].textureUnit, -1);
  EXPECT_FALSE(m.materialByName("wood")->translucent);
  EXPECT_EQ(m.materialByName("wood")->id, 2);
  EXPECT_EQ(m.materialByName("bone_material")->id, 3);
}

TEST_F(KaModelTextModelTest, GeometryCarriesEffectsToEveryVertex) {
  KaModel m;
  // hips is 1, arm 2 and leg 3 with parent hips. Every list in the geometry uses vertex 4, the
  // corner that carries the effects, and indices in the text are 1-based.
  std::string text = bodyText("hips", "GLOBAL") + bodyText("arm", "GLOBAL") + bodyText("leg", "hips") +
                     "MATERIAL {\n NAME: m\n}\n" + kSquare +
                     "GEOMETRY {\n BODY: leg\n VERTICES: v\n TEXTURE_COORDINATES {\n  0.5 0.25\n }\n"
                     " MATERIAL_GROUP {\n  MATERIAL: m\n  BONES {\n   0 0 0 0 0 1\n  }\n"
                     "  POLYGONS {\n   1 2 4\n   2 3 4\n  }\n  TEXTURED_POLYGONS {\n   1/1 2/1 4/1\n  }\n"
                     "  TRIANGLE_STRIPS {\n   1 2 4\n  }\n  TEXTURED_TRIANGLE_STRIPS {\n   1/1 2/1 3/1\n  }\n }\n}\n";
  EXPECT_EQ(built(m, text), "");
  const KaBody* leg = m.body(3);
  ASSERT_EQ(leg->polygons.count(), 2);
  // Towards the parent a flex, towards another body a flex2; every vertex
  // that uses index 4 has its own copies.
  const KaVertex& a = leg->polygons[0]->vertices[2];
  const KaVertex& b = leg->polygons[1]->vertices[2];
  // The flex toward hips, leg's parent, stays a flex of 0.5; the flex toward arm becomes a flex2
  // of 0.25 to body 2, shown as "0.2>2".
  EXPECT_EQ(effects(a), "flex 0.5 flex2 0.2>2 blend g.s");
  EXPECT_EQ(effects(b), effects(a));
  EXPECT_NE(a.effects[0], b.effects[0]);
  // Vertex 1 carries no effects in the set, so the first corner has none.
  EXPECT_EQ(effects(leg->polygons[0]->vertices[0]), "");
  EXPECT_EQ(leg->polygons[0]->bodyId, 3);
  // Material m is the only one and so got id 1.
  EXPECT_EQ(leg->polygons[0]->materialId, 1);
  ASSERT_EQ(leg->bones.count(), 1);
  // A bone row holds the start then the end point, so its last value 1 is end.z.
  EXPECT_EQ(leg->bones[0]->end.z, 1);
  ASSERT_EQ(leg->texturedPolygons.count(), 1);
  // Each textured corner is vertex/coordinate; all use coordinate 1, which is (0.5, 0.25).
  EXPECT_EQ(leg->texturedPolygons[0]->textureCoords[2].t, 0.25f);
  // Strips get zero swap flags.
  ASSERT_EQ(leg->tMeshes.count(), 1);
  EXPECT_EQ(effects(leg->tMeshes[0]->vertices[2]), effects(a));
  // One flag per strip vertex, three here.
  EXPECT_EQ(leg->tMeshes[0]->swapFlags.count(), 3);
  ASSERT_EQ(leg->texturedTMeshes.count(), 1);
  EXPECT_EQ(leg->texturedTMeshes[0]->textureCoords()->count(), 3);
}

TEST_F(KaModelTextModelTest, BuildFailuresAndWarnings) {
  struct Row {
    std::string geometry;
    const char* messages;
  } rows[] = {
      {"VERTICES {\n NAME: w\n COORDINATES {\n  0 0 0\n }\n EFFECTS {\n  FLEX {\n   BODY: ghost\n"
       "   WEIGHTS {\n   }\n  }\n }\n}\nGEOMETRY {\n BODY: hips\n VERTICES: w\n}\n",
       "A flexible vertex effect on body \"hips\" flexes to a non-existing body \"ghost\"."},
  };
  // The trace names the expected message so a failing row can be told apart.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.messages);
    KaModel m;
    // The effect names ghost, which is no body, while the geometry is built for hips.
    EXPECT_EQ(built(m, bodyText("hips", "GLOBAL") + "MATERIAL {\n NAME: m\n}\n" + r.geometry), r.messages);
  }

  // Records made in memory: every index is checked before it is followed.
  KaModelText data;
  // The base data reads without error; the cases below then break one reference each in a copy of
  // it.
  readV2(data, v2(bodyText("hips", "GLOBAL") + bodyText("arm", "GLOBAL") + "MATERIAL {\n NAME: m\n}\n" + kSquare +
                  "GEOMETRY {\n BODY: hips\n VERTICES: v\n MATERIAL_GROUP {\n  MATERIAL: m\n }\n}\n"));
  struct Case {
    std::function<void(KaModelText&)> change;
    const char* messages;
  } cases[] = {
      {[](KaModelText& d) { d.geometry.at(0)->materialGroups.at(0)->material = "nope"; },
       "MATERIAL_GROUP specifies a material, \"nope\", that does not exist."},
      {[](KaModelText& d) { d.geometry.at(0)->body = "nobody"; },
       "GEOMETRY section specifies a body, \"nobody\", that does not exist."},
      {[](KaModelText& d) { d.geometry.at(0)->materialGroups.at(0)->polygons.append(KtDArray<int>(3, 5)); },
       "Invlalid vertex in GEOMETRY for body hips. | A POLYGON references a vertex (5) that does not exist."},
      {[](KaModelText& d) { d.geometry.at(0)->materialGroups.at(0)->triangleStrips.append(KtDArray<int>(3, 0)); },
       "Invlalid vertex in GEOMETRY for body hips. | A TRIANGLE_STRIP references a vertex (0) that does not "
       "exist."},
      {[](KaModelText& d) {
         d.geometry.at(0)->materialGroups.at(0)->texturedPolygons.append(
             KtDArray<KaMDTVertexIndex>(3, KaMDTVertexIndex{1, 2}));
       },
       "Invlalid vertex in GEOMETRY for body hips. | A TEXTURED_POLYGON references a texture coordinate (2) that "
       "does not exist."},
      {[](KaModelText& d) { d.geometry.at(0)->vertices = "gone"; },
       "GEOMETRY for body \"hips\" specifies a VERTICES set (gone) that does not exist."},
      {[](KaModelText& d) {
         // A weight is a value followed by the vertex index; 9 is past the four vertices of the
         // square.
         d.vertexGroups.at(0)->effects.at(0)->flexEffects.at(0)->weights.append(KaMDFlexVEffects::Weight{1, 9});
       },
       "A FLEX effect references a vertex (9) that does not exist."},
      {[](KaModelText& d) {
         // A vector is three components followed by the vertex index; -1 lies below the 1-based
         // range.
         d.vertexGroups.at(0)->effects.at(0)->blendEffects.at(0)->vectors.append(
             KaMDBlendVEffects::Vector{0, 0, 0, -1});
       },
       "A BLEND effect references a vertex (-1) that does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages);
    // Each case works on its own copy so the changes do not pile up across cases.
    KaModelText changed(data);
    c.change(changed);
    KaModel m;
    changed.toModel(m);
    EXPECT_EQ(takeMessages(), c.messages);
    // A reference error leaves no polygon, strip or textured polygon in the model.
    EXPECT_EQ(m.polygons.count() + m.tMeshes.count() + m.texturedPolygons.count(), 0);
  }

  // Repeated and too few vertices: warnings, and the polygon is dropped.
  KaModelText warned(data);
  KtDArray<int> repeated;
  // Vertex 2 appears twice, so after the duplicate is dropped only two corners remain and the
  // polygon is degenerate.
  for (int i : {1, 2, 2}) repeated.append(i);
  warned.geometry.at(0)->materialGroups.at(0)->polygons.append(repeated);
  // The one coordinate added makes index 1/1 valid, so the two-corner textured polygon fails on
  // its size alone.
  warned.geometry.at(0)->textureCoords.append(KaTextureCoords(0, 0));
  warned.geometry.at(0)->materialGroups.at(0)->texturedPolygons.append(
      KtDArray<KaMDTVertexIndex>(2, KaMDTVertexIndex{1, 1}));
  KtDArray<int> two;
  for (int i : {1, 2}) two.append(i);
  warned.geometry.at(0)->materialGroups.at(0)->triangleStrips.append(two);
  KaModel m;
  warned.toModel(m);
  // The polygon and the textured polygon each give both warnings, so there are four.
  EXPECT_EQ(takeMessages(true),
            "Warning: Degenerate polygon removed. | Warning: Duplicate vertex coordinates in polygon removed. | "
            "Warning: Degenerate polygon removed | Warning: Duplicate vertex coordinates in polygon removed.");
  EXPECT_EQ(m.polygons.count() + m.texturedPolygons.count(), 0);
  // A strip of two vertices is kept.
  ASSERT_EQ(m.tMeshes.count(), 1);
  EXPECT_EQ(m.tMeshes[0]->vertices.count(), 2);
}

// ---- records from a model ----

TEST_F(KaModelTextModelTest, FromModelNamesBodiesAndPoolsVertices) {
  KaModel m;
  m.reset();
  m.lengthUnit = "METERS";
  m.combineVertexNormals = false;
  // Names with spaces are written with underscores, as left_arm and bones_only below.
  m.createBody(1, 0, "left arm", KtCoordSystem::identity);
  m.createBody(2, 1, "hand", KtCoordSystem::identity);
  m.createBody(3, 0, "bones only", KtCoordSystem::identity);
  m.createBody(4, 0, "flexible", KtCoordSystem::identity);
  m.addMaterial(materialOf(2, "two"));
  m.addMaterial(materialOf(5, "five"));
  // The second triangle differs only in its middle corner, so with sharing on the two triangles
  // pool into four coordinates and the second reads 1 4 3.
  KaPolygon tri = modeltest::polygonOf(1, 3, 2);  // (0,0,0) (1,1,0) (2,0,0)
  m.addPolygon(1, tri);
  tri.vertices[1] = KaVertex(3, 1, 0);
  m.addPolygon(1, tri);
  KaBone bone;
  bone.bodyId = 1;
  bone.materialId = 5;
  m.addBone(bone);
  bone.bodyId = 3;
  m.addBone(bone);
  // The flex on the hand's first vertex points toward hand's parent, body 1, and is written as a
  // FLEX to left_arm on vertex 1.
  KaPolygon flexing = modeltest::polygonOf(2, 3, 2);
  flexing.vertices[0].addEffect(new KaVertexFlexEffect(0.5f));
  m.addPolygon(2, flexing);
  // An empty flexible polygon on body 4 still yields a vertex group without coordinates and a
  // GEOMETRY naming it.
  KaFlexiblePolygon fp;
  fp.bodyId = 4;
  m.flexiblePolygons.append(new KaFlexiblePolygon(fp));
  m.body(4)->addFlexiblePolygon(m.flexiblePolygons[0]);
  m.body(4)->shrinkToFit();

  KaModelText t;
  t.fromModel(m, true);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(t.lengthUnit, "METERS");
  EXPECT_FALSE(t.combineVertexNormals);
  std::string text = modeltest::writtenV2(t);
  // The names, the shared edge (4 coordinates), the material groups in
  // order of first use, a bones-only body without a vertex group.
  for (const char* part :
       {"BODY {\n  NAME: left_arm\n  ID: 1\n", "  PARENT_NAME: GLOBAL\n}\nBODY {\n  NAME: hand\n  ID: 2\n",
        "  PARENT_NAME: left_arm\n}\n",
        "VERTICES {\n  NAME: left_arm_vertices\n  COORDINATES {\n    0 0 0\n    1 1 0\n    2 0 0\n    3 1 0\n  }\n}\n",
        "    FLEX {\n      BODY: left_arm\n      WEIGHTS {\n        0.5 1\n",
        "VERTICES {\n  NAME: flexible_vertices\n}\n",
        "GEOMETRY {\n  BODY: left_arm\n  VERTICES: left_arm_vertices\n  MATERIAL_GROUP {\n    MATERIAL: five\n"
        "    BONES {\n      0 0 0 0 0 0\n    }\n  }\n  MATERIAL_GROUP {\n    MATERIAL: two\n"
        "    POLYGONS {\n      1 2 3\n      1 4 3\n    }\n",
        "GEOMETRY {\n  BODY: bones_only\n  MATERIAL_GROUP {\n",
        "GEOMETRY {\n  BODY: flexible\n  VERTICES: flexible_vertices\n}\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  // One group for left_arm, one for hand and one for flexible; the bones-only body gets none.
  EXPECT_EQ(t.vertexGroups.count(), 3u);
  EXPECT_EQ(t.vertexGroupByName("left_arm_vertices"), t.vertexGroups.at(0));
  EXPECT_EQ(t.vertexGroupByName("nothing"), nullptr);
  t.removeVertexGroup("left_arm_vertices");
  EXPECT_EQ(t.vertexGroups.count(), 2u);
  // A null name finds the first unnamed group, as a GEOMETRY without VERTICES does.
  EXPECT_EQ(t.vertexGroupByName(KtStr()), nullptr);
  // After the removal two groups remain, so the first unnamed one added lands at index 2.
  t.addVertexGroup(KaMDVertexGroup());
  t.addVertexGroup(KaMDVertexGroup());
  EXPECT_EQ(t.vertexGroupByName(KtStr()), t.vertexGroups.at(2));

  // With sharing off every vertex keeps its own coordinates.
  KaModelText apart;
  apart.fromModel(m, false);
  // Two triangles of three corners each give six coordinates when nothing is pooled.
  EXPECT_EQ(apart.vertexGroups.at(0)->coordinates.count(), 6);
  // The call with sharing off leaves the KaBodyMesh sharing setting on afterwards.
  EXPECT_TRUE(KaBodyMesh::sharing());
  // bodyNameById gives the written name with underscores, and a null string for an id with no
  // body.
  EXPECT_EQ(bodyNameById(m.bodies, 3), "bones_only");
  EXPECT_TRUE(bodyNameById(m.bodies, 9).isNull());

  // Only the root: no records, the settings still copied.
  KaModel empty;
  empty.reset();
  empty.angleUnit = "DEGREES";
  KaModelText none;
  none.fromModel(empty, true);
  EXPECT_TRUE(none.hasNoElements());
  EXPECT_EQ(none.angleUnit, "DEGREES");
}

TEST_F(KaModelTextModelTest, FromModelEffectsMaterialsAndTexturePairs) {
  KaModel m;
  m.reset();
  // Bodies 1 to 7 all hang from the root except body 5, whose parent is 3.
  for (int id = 1; id <= 7; ++id)
    m.createBody(id, id == 5 ? 3 : 0, ("b" + std::to_string(id)).c_str(), KtCoordSystem::identity);
  KaMaterial twice = materialOf(1, "twice");
  twice.addAttribute(KaMatDiffuseAttr(1, 0, 0));
  // Two diffuse attributes are given; the record keeps the later one, so its green value reads 1.
  twice.addAttribute(KaMatDiffuseAttr(0, 1, 0));
  KaTexture texture;
  texture.fileName = "/img.rgb";
  texture.textureUnit = 2;
  texture.textureType = 1;
  twice.textures.append(texture);
  m.addMaterial(twice);
  KaPolygon p = modeltest::polygonOf(5, 3, 1);
  p.vertices[0].addEffect(new KaVertexFlex2Effect(0.25f, 7));
  p.vertices[0].addEffect(new KaVertexFlexEffect(0.5f));
  KaVertexBlendEffect blend;
  blend.sliderGroup = "g";
  blend.slider = "s";
  p.vertices[1].addEffect(blend.clone());
  p.vertices[1].addEffect(blend.clone());
  p.vertices[2].addEffect(new KaVertexBulgeEffect);
  KtDArray<KaTextureCoords> pairs;
  for (float s : {0.5f, 0.25f, 0.5f}) pairs.append(KaTextureCoords(s, 1));
  m.addTexturedPolygon(5, KaTexturedPolygon(p, pairs));

  KaModelText t;
  t.fromModel(m, true);
  const KaMDMaterial* mat = t.materials.at(0);
  EXPECT_EQ(mat->diffuse.constValue()->g, 1);
  ASSERT_EQ(mat->textures.count(), 1);
  // As on reading, the texture unit comes out as -1 while the type stays 1.
  EXPECT_EQ(mat->textures[0].unit, -1);
  EXPECT_EQ(mat->textures[0].type, 1);
  const KaMDVEffects* effects = t.vertexGroups.at(0)->effects.at(0);
  ASSERT_EQ(effects->flexEffects.count(), 2u);
  // The flex toward the parent b3 is listed first and the flex2 toward b7 second, though they were
  // added the other way round.
  EXPECT_EQ(effects->flexEffects.at(0)->body, "b3");
  EXPECT_EQ(effects->flexEffects.at(1)->body, "b7");
  EXPECT_EQ(effects->blendEffects.count(), 2u);
  // Vertex 2 of the polygon carries both blends; the second blend record still points at it as
  // index 2.
  EXPECT_EQ(effects->blendEffects.at(1)->vectors[0].vertexIndex, 2);
  const KaMDGeometry* g = t.geometry.at(0);
  // The pairs (0.5, 1), (0.25, 1), (0.5, 1) hold two distinct values, so corner 3 reuses
  // coordinate 1, as listed "1/1 2/2 3/1".
  EXPECT_EQ(g->textureCoords.count(), 2);
  EXPECT_EQ(modeltest::listed(g->materialGroups.at(0)->texturedPolygons), "1/1 2/2 3/1;");

  // One body on its own, with the materials it uses that the data lacks.
  KaModelText one;
  one.fromModelBody(m, 5, true);
  // A second call for the same body adds its body and vertex group again, but the material already
  // present is not added twice.
  one.fromModelBody(m, 5, true);
  EXPECT_EQ(one.bodies.count(), 2u);
  EXPECT_EQ(one.bodies.at(0)->parentName, "b3");
  EXPECT_EQ(one.materials.count(), 1u);
  EXPECT_EQ(one.vertexGroups.count(), 2u);
  // An id with no body adds nothing.
  one.fromModelBody(m, 99, true);
  EXPECT_EQ(one.bodies.count(), 2u);
}

// ---- files ----

TEST_F(KaModelTextModelTest, SaveV2WritesTheVersionOneExample) {
  KaModel m;
  // pelvis.mdl is a version 1 file; saving it must give the version 2 fixture byte for byte.
  m.load(fixture("pelvis.mdl").c_str());
  ASSERT_EQ(takeMessages(), "");
  testsupport::TempDir dir;
  m.saveV2((dir / "pelvis.mdl").c_str());
  ASSERT_EQ(takeMessages(), "");
  std::string expected = readFile(fixture("pelvis_v2.mdl"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(readFile(dir / "pelvis.mdl"), expected);

  KaModel back;
  back.load((dir / "pelvis.mdl").c_str());
  ASSERT_EQ(takeMessages(), "");
  // Loading the saved file back gives the same bodies, polygon, bone and material.
  EXPECT_EQ(modeltest::bodiesText(back), modeltest::bodiesText(m));
  ASSERT_EQ(back.polygons.count(), 1);
  EXPECT_EQ(back.polygons[0]->vertices.count(), 3);
  EXPECT_EQ(back.polygons[0]->vertices[1].x, 1);
  ASSERT_EQ(back.bones.count(), 1);
  EXPECT_EQ(back.bones[0]->end.z, 1);
  EXPECT_EQ(back.materials.count(), 1u);
  EXPECT_TRUE(KaMaterial::sameAttributes(*back.materials.at(0), *m.materials.at(0)));
  EXPECT_EQ(back.materials.at(0)->name, "myskin");

  // A model that cannot be written leaves the old file whole.
  m.body(1)->setName("two\nlines");
  m.saveV2((dir / "pelvis.mdl").c_str());
  EXPECT_NE(takeMessages(), "");
  EXPECT_EQ(readFile(dir / "pelvis.mdl"), expected);
}

// The corners of a strip: position, effects and texture pair of each.
std::string cornersOf(const KaTMesh& strip, const KtDArray<KaTextureCoords>* pairs) {
  // One entry per corner, with the texture pair added only when pairs are given; corners are
  // matched by index.
  std::ostringstream out;
  for (int i = 0; i < strip.vertices.count(); ++i) {
    const KaVertex& v = strip.vertices[i];
    out << v.x << " " << v.y << " " << v.z << " [" << effects(v) << "]";
    if (pairs) out << " " << (*pairs)[i].s << "/" << (*pairs)[i].t;
    out << "; ";
  }
  return out.str();
}

TEST_F(KaModelTextModelTest, StripsWithCoincidentCornersReadBackWhole) {
  // Corners at the position of the corner before them, once and twice in a
  // row: saved and loaded, each strip keeps every corner with its effects and
  // pairs, so no triangle turns round.
  KaModel m;
  m.reset();
  m.createBody(1, 0, "b", KtCoordSystem::identity);
  m.createBody(2, 0, "c", KtCoordSystem::identity);
  m.addMaterial(materialOf(1, "skin"));
  KaTexturedTMesh strip;
  strip.materialId = 1;
  strip.bodyId = 1;
  // Corners 1 and 2 sit where the corner before them does, and corners 4 to 6 repeat one position
  // three times in a row.
  for (KtPoint p : {KtPoint(0, 0, 0), KtPoint(0, 0, 0), KtPoint(1, 0, 0), KtPoint(0, 1, 0), KtPoint(0, 1, 0),
                    KtPoint(0, 1, 0), KtPoint(1, 1, 0)})
    strip.vertices.append(KaVertex(p.x, p.y, p.z));
  strip.swapFlags.resize(strip.vertices.count());
  // The flex2 on the second corner makes it differ from its coincident neighbour by effect alone.
  strip.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 2));
  KtDArray<KaTextureCoords> pairs;
  for (int i = 0; i < strip.vertices.count(); ++i) pairs.append(KaTextureCoords(float(i) / 8, 1));
  strip.setTextureCoords(pairs);
  m.addTMesh(1, strip);
  // The same strip is added once as a plain strip and once as a textured strip.
  m.addTexturedTMesh(1, strip);

  testsupport::TempDir dir;
  m.saveV2((dir / "strips.mdl").c_str());
  ASSERT_EQ(takeMessages(), "");
  KaModel back;
  back.load((dir / "strips.mdl").c_str());
  EXPECT_EQ(takeMessages(true), "");
  ASSERT_EQ(back.tMeshes.count(), 1);
  ASSERT_EQ(back.texturedTMeshes.count(), 1);
  EXPECT_EQ(cornersOf(*back.tMeshes[0], nullptr), cornersOf(*m.tMeshes[0], nullptr));
  EXPECT_EQ(cornersOf(*back.texturedTMeshes[0], back.texturedTMeshes[0]->textureCoords()),
            cornersOf(*m.texturedTMeshes[0], m.texturedTMeshes[0]->textureCoords()));
}

namespace {

// Wraps items in the version 2 file form that the loaders expect.
std::string modelFile(const std::string& items) { return v2(items); }

std::string include(const std::string& file, int offset, const char* suffix) {
  // Each included body's id is raised by offset and its name extended by suffix.
  return "INCLUDE {\n FILE_NAME: " + file + "\n BODY_ID_OFFSET: " + std::to_string(offset) +
         "\n BODY_NAME_SUFFIX: " + suffix + "\n}\n";
}

}  // namespace

TEST_F(KaModelTextModelTest, IncludesAreMergedDepthFirst) {
  testsupport::TempDir dir;
  // hips includes head, which includes eye, so eye gets eye's offset and suffix first and then
  // head's.
  writeFile(dir / "head.mdl", modelFile(bodyText("head", "GLOBAL", "1") + include(dir / "eye.mdl", 10, "_e")));
  writeFile(dir / "eye.mdl", modelFile(bodyText("eye", "GLOBAL", "1")));
  writeFile(dir / "hips.mdl", modelFile("UNITS {\n LENGTH: 1 METERS\n}\n" + bodyText("hips", "GLOBAL", "1") +
                                        include(dir / "head.mdl", 100, "_h")));
  KaModel m;
  m.load((dir / "hips.mdl").c_str());
  EXPECT_EQ(takeMessages(), "");
  // Eye's id 1 becomes 11 inside head and 111 inside hips, and its name eye_e_h; head becomes 101
  // and head_h.
  EXPECT_EQ(modeltest::bodiesText(m), "0:ReferenceSystemZero<-1 1:hips<0 101:head_h<0 111:eye_e_h<0");
  // The units of the top file are kept.
  EXPECT_EQ(m.lengthUnit, "METERS");

  // The same file twice side by side is no cycle; relative names are taken
  // from the working directory; $VAR is expanded.
  testsupport::ScopedEnv env("ZTCL_MODEL_TEST_DIR", dir.path());
  writeFile(dir / "twice.mdl", modelFile(bodyText("hips", "GLOBAL", "1") + include("eye.mdl", 10, "_a") +
                                         include("$ZTCL_MODEL_TEST_DIR/eye.mdl", 20, "_b")));
  std::filesystem::path old = std::filesystem::current_path();
  // The relative include name eye.mdl is resolved against the working directory, so it is switched
  // to the temporary directory and switched back at once after the load.
  std::filesystem::current_path(dir.path());
  KaModelText twice;
  EXPECT_TRUE(twice.load("twice.mdl", true));
  std::filesystem::current_path(old);
  EXPECT_EQ(takeMessages(), "");
  KaModel t;
  twice.toModel(t);
  EXPECT_EQ(modeltest::bodiesText(t), "0:ReferenceSystemZero<-1 1:hips<0 11:eye_a<0 21:eye_b<0");
  // Loading with merging on folds the includes into the records and leaves the include list empty.
  EXPECT_EQ(twice.includes.count(), 0u);
  // Without merging the includes stay as read.
  KaModelText unmerged;
  EXPECT_TRUE(unmerged.load((dir / "twice.mdl").c_str(), false));
  EXPECT_EQ(unmerged.includes.count(), 2u);
}

TEST_F(KaModelTextModelTest, IncludeFailures) {
  testsupport::TempDir dir;
  const std::string v1 = fixture("pelvis.mdl");
  // self.mdl includes itself, and a.mdl and b.mdl include each other, to produce cycles directly
  // and across two files.
  writeFile(dir / "self.mdl", modelFile(bodyText("a", "GLOBAL") + include(dir / "self.mdl", 10, "_s")));
  writeFile(dir / "b.mdl", modelFile(bodyText("b", "GLOBAL") + include(dir / "a.mdl", 10, "_s")));
  writeFile(dir / "a.mdl", modelFile(bodyText("a", "GLOBAL") + include(dir / "b.mdl", 10, "_s")));
  struct Row {
    std::string text;
    std::string messages;
  } rows[] = {
      {bodyText("hips", "GLOBAL") + include(dir / "missing.mdl", 10, "_m"),
       "Unable to include sub-model. | Unable to open \"" + dir / "missing.mdl" + "\". | File does not exist."},
      {bodyText("hips", "GLOBAL") + include(v1, 10, "_m"),
       "Unable to include sub-model. | Unable to read '" + v1 +
           "'. | File is not a valid Kem Graphic Model File. | Unsupported datafile version 1.30. Application "
           "supports version 2.00."},
      {bodyText("hips", "GLOBAL", "1") + include(dir / "self.mdl", 0, ""),
       "Unable to include sub-model. | Unable to read '" + dir / "self.mdl" +
           "'. | Unable to include sub-model. | Circular INCLUDE: \"" + dir / "self.mdl" +
           "\" is already being read."},
      {bodyText("hips", "GLOBAL") + include(dir / "a.mdl", 10, "_m"),
       "Unable to include sub-model. | Unable to read '" + dir / "a.mdl" + "'. | Unable to include sub-model. | " +
           "Unable to read '" + dir / "b.mdl" + "'. | Unable to include sub-model. | Circular INCLUDE: \"" +
           dir / "a.mdl" + "\" is already being read."},
      // A merge error: the included body's id is taken.
      {bodyText("hips", "GLOBAL", "11") + include(dir / "one.mdl", 10, "_x"),
       "Using the specified body id offset (10) would result in a duplicate body id for body 11 (one)."},
  };
  // Written after the rows are built but before the loop, which is where it is first read.
  writeFile(dir / "one.mdl", modelFile(bodyText("one", "GLOBAL", "1")));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::istringstream in(v2(r.text));
    KaModelText data;
    // The directory is passed so that include names can be resolved relative to it.
    KtStr directory = dir.path().c_str();
    // Every row must fail, and the messages left on the stack must match exactly.
    EXPECT_FALSE(data.readFile(in, &directory, true));
    EXPECT_EQ(takeMessages(), r.messages);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
