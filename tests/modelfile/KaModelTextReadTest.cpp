/*
 * Exercises the version-2 text reader of KaModelText with small model texts built by the helpers
 * below, a fixture file and temporary files on disk. Most tests are tables: each row's text goes
 * through v2, whose output starts with a valid 2.00 header, then readV2 reads it into a fresh
 * KaModelText. The messages the read left are compared as one string whose parts are joined by " |
 * ". Other tests call the line readers KaMDReadIndexLines, KaMDReadTexturedIndexLines and
 * KaMDVertexGroup::readCoordinates directly on a string stream, or go through load, save and
 * fileVersion on real files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "modelfile/KaModelText.h"
#include "tests/modelfile/ModelTestSupport.h"
#include "tests/modelfile/ModelFileTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaModelTextReadTest = testsupport::MessageStackTest;
using modeltest::readV2;
using modeltest::v2;

using modelfiletest::fixture;

// A BODY section; `more` goes after NAME.
std::string body(const std::string& name, const std::string& more = "", const std::string& parent = "GLOBAL") {
  // The coordinate system is all zeros with rotation order X Y Z, and PARENT_NAME comes last. The
  // default parent GLOBAL lets a body stand alone. A named parent must be another BODY in the
  // text, or the body checks fail.
  return "BODY {\n  NAME: " + name + "\n" + more +
         "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 X Y Z\n  }\n  PARENT_NAME: " + parent +
         "\n}\n";
}

// A BODY whose COORDINATE_SYSTEM holds the lines.
std::string bodyWithSystem(const std::string& lines) {
  // The name is fixed to "hips" and the parent to GLOBAL, so a failure inside the system is the
  // only fault and is reported for body "hips".
  return "BODY {\n  NAME: hips\n  COORDINATE_SYSTEM {\n" + lines + "  }\n  PARENT_NAME: GLOBAL\n}\n";
}

// This is the smallest material the reader accepts. Given twice, it trips the duplicate-name
// check. A MATERIAL_GROUP naming m needs it to be present.
const std::string kMaterial = "MATERIAL {\n  NAME: m\n}\n";

// A VERTICES section "v" of three points with the effects lines.
std::string vertices(const std::string& effects = "") {
  // Three points make 1 to 3 the valid vertex indices. The rows reach the "does not exist"
  // messages with 4, 7 or 9, and the index checks refuse 0.
  std::string s = "VERTICES {\n  NAME: v\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n";
  // The EFFECTS block is written only for nonempty text, so vertices() alone gives a group with no
  // effects.
  if (!effects.empty()) s += "  EFFECTS {\n" + effects + "  }\n";
  return s + "}\n";
}

// A GEOMETRY for hips over "v" with one material group "m" holding the lines.
std::string geometry(const std::string& groupLines, const std::string& more = "  VERTICES: v\n") {
  // `more` is replaced as a whole. Passing "" leaves the geometry with no VERTICES, and
  // kTextureCoords keeps VERTICES v while adding three texture coordinates.
  return "GEOMETRY {\n  BODY: hips\n" + more + "  MATERIAL_GROUP {\n    MATERIAL: m\n" + groupLines + "  }\n}\n";
}

// The POLYGONS block is indented to sit inside the MATERIAL_GROUP that geometry() writes.
std::string polygons(const std::string& lines) { return "    POLYGONS {\n" + lines + "    }\n"; }

// Three texture coordinates make 1 to 3 the valid texture indices, so 4 or 9 fails the end checks.
const std::string kTextureCoords = "  VERTICES: v\n  TEXTURE_COORDINATES {\n    0 0\n    1 0\n    0 1\n  }\n";

// The group "face" holds the single slider "smile" that BLEND effects name; a BLEND naming "frown"
// fails against it.
const std::string kSliders = "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n";

// The BLEND block is indented to go inside the EFFECTS block that vertices() writes.
std::string blend(const std::string& lines) { return "    BLEND {\n" + lines + "    }\n"; }

}  // namespace

TEST_F(KaModelTextReadTest, ReadsTheExampleWithMergingOff) {
  KaModelText data;
  // Every value checked below comes from the fixture file hips_v2.mdl, so editing the fixture
  // means editing these expectations.
  data.load(fixture("hips_v2.mdl").c_str(), false);
  ASSERT_EQ(testsupport::takeMessages(), "");
  EXPECT_STREQ(data.lengthUnit.chars(), "INCHES");
  // angleScale is 1 for this file; UNITS can give a different scale factor, as the ANGLE rows of
  // the failure table show.
  EXPECT_EQ(data.angleScale, 1.0f);
  ASSERT_EQ(data.bodies.count(), 1u);
  const KaMDBody& hips = *data.bodies.at(0);
  EXPECT_STREQ(hips.name.chars(), "hips");
  ASSERT_TRUE(hips.id.isSet());
  EXPECT_EQ(*hips.id.constValue(), 1);
  EXPECT_EQ(hips.coordinateSystem.translation.y, 36.5f);
  EXPECT_EQ(hips.coordinateSystem.rotation.y, 1.5708f);
  // The rotation order is kept as three entries, one per axis letter of ROTATION.
  ASSERT_EQ(hips.coordinateSystem.rotationOrder.count(), 3);
  EXPECT_EQ(hips.coordinateSystem.rotationOrder[0], 3);
  EXPECT_EQ(hips.coordinateSystem.rotationOrder[2], 1);
  EXPECT_STREQ(hips.parentName.chars(), "GLOBAL");

  const KaMDMaterial& skin = *data.materials.at(0);
  ASSERT_TRUE(skin.diffuse.isSet());
  EXPECT_EQ(skin.diffuse.constValue()->g, 0.6f);
  // diffuse is set while ambient is not, so colours the material does not give stay unset rather
  // than taking a default.
  EXPECT_FALSE(skin.ambient.isSet());
  // alpha is set for this material; its value is 1.
  EXPECT_EQ(*skin.alpha.constValue(), 1.0f);
  ASSERT_EQ(skin.textures.count(), 1);
  // A relative texture name is taken from the model file's directory.
  std::string dir = std::filesystem::path(fixture("hips_v2.mdl")).parent_path().string();
  EXPECT_EQ(std::string(skin.textures[0].name.chars()), dir + "/images/skin.rgb");
  EXPECT_EQ(skin.textures[0].unit, 1);
  EXPECT_EQ(skin.textures[0].type, 1);

  const KaMDSliderGroup& face = *data.sliderGroups.at(0);
  // sliderIndex gives a slider's position in its group, here 0 for the first slider.
  EXPECT_EQ(face.sliderIndex("smile"), 0);

  const KaMDVertexGroup& v = *data.vertexGroups.at(0);
  // The geometry at 108 names this vertex group by the same string, which is how a GEOMETRY finds
  // its vertices.
  EXPECT_STREQ(v.name.chars(), "hips_vertices");
  ASSERT_EQ(v.coordinates.count(), 3);
  EXPECT_EQ(v.coordinates[1].x, 1.0f);
  ASSERT_EQ(v.effects.count(), 1u);
  const KaMDVEffects& e = *v.effects.at(0);
  ASSERT_EQ(e.blendEffects.count(), 1u);
  const KaMDBlendVEffects& b = *e.blendEffects.at(0);
  EXPECT_STREQ(b.sliderName.chars(), "smile");
  ASSERT_EQ(b.vectors.count(), 1);
  EXPECT_EQ(b.vectors[0].y, 0.5f);
  // The index is kept as written in the file. Indices are 1-based, as the failure rows refusing
  // index 0 show.
  EXPECT_EQ(b.vectors[0].vertexIndex, 2);
  const KaMDFlexVEffects& f = *e.flexEffects.at(0);
  EXPECT_STREQ(f.body.chars(), "chest");
  EXPECT_EQ(f.weights[0].vertexIndex, 3);

  const KaMDGeometry& g = *data.geometry.at(0);
  EXPECT_STREQ(g.vertices.chars(), "hips_vertices");
  const KaMDMaterialGroup& group = *g.materialGroups.at(0);
  EXPECT_STREQ(group.material.chars(), "skin");
  ASSERT_EQ(group.polygons.count(), 1u);
  // The one polygon keeps its three indices.
  EXPECT_EQ(group.polygons.at(0).count(), 3);

  const KaMDInclude& include = *data.includes.at(0);
  EXPECT_STREQ(include.fileName.chars(), "models/head");
  // The include's offset and name suffix are read as written.
  EXPECT_EQ(include.bodyIdOffset, 100);
  EXPECT_STREQ(include.bodyNameSuffix.chars(), "_h");
}

TEST_F(KaModelTextReadTest, Header) {
  // The rows cover these cases. A blank may follow the v ("v 2.00"), but the v must be lower case.
  // Versions 2.01 and 1.30 are both refused. A carriage return before the first newline, or a word
  // after the type text, makes the type invalid. Empty input cannot be read. Each failure gives
  // the "not valid" summary followed by the reason.
  struct Row {
    std::string text;
    const char* messages;
  } rows[] = {
      {v2(""), ""},
      {"Kem Graphic Model File\nv 2.00\n", ""},
      {"Kem Graphic\nv2.00\n", ""},
      {"Kem Graphic Model File\nv2.01\n",
       "File is not a valid Kem Graphic Model File. | Unsupported datafile version 2.01. Application supports version "
       "2.00."},
      {"Kem Graphic Model File\nv1.30\n",
       "File is not a valid Kem Graphic Model File. | Unsupported datafile version 1.30. Application supports version "
       "2.00."},
      {"Kem Graphic Model File\nV2.00\n",
       "File is not a valid Kem Graphic Model File. | Version identifier not found."},
      {"Kem Graphic Model File\r\nv2.00\n", "File is not a valid Kem Graphic Model File. | Invalid datafile type."},
      {"Kem Graphic Model File x\nv2.00\n", "File is not a valid Kem Graphic Model File. | Invalid datafile type."},
      {"", "File is not a valid Kem Graphic Model File. | Unable to read from file."},
      // Text after the version is the first item.
      {"Kem Graphic Model File\nv2.00 x\n", "No ':' or '{' following tag 'x'."},
  };
  // Each row reads a header with nothing after it, except the last row, whose trailing "x" is
  // parsed as an item.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    KaModelText data;
    EXPECT_EQ(readV2(data, r.text), r.messages);
  }
  // checkHeader works on any input stream and reports the parsed version through its pointer
  // argument.
  std::istringstream in(v2(""));
  float version = 0;
  // checkHeader returns true for the header v2 writes.
  EXPECT_TRUE(KaModelText::checkHeader(in, &version));
  EXPECT_EQ(version, 2.0f);
}

// A keyword is echoed in messages as it was written, so the lower-case include row reports
// "include section". After an INCLUDE, a MATERIAL fails. AcceptedForms shows that a COMMENT and a
// second INCLUDE may follow.
TEST_F(KaModelTextReadTest, FailuresNameEverySectionFromTheInnermostOut) {
  struct Row {
    // Body ids in these rows work like this. A body without an ID is checked as the previous
    // body's id plus one, and the first as 1. So body("hips") followed by chest with ID 1 clash on
    // 1. ID 1000000 passes, but the next body's implied 1000001 is refused. An explicit ID 0
    // clashes even on a lone body, and -1 or 2000000000 are refused outright.
    std::string items;
    // In each expected string the outermost section comes first. Rows under "The end-of-input
    // checks" fail only after every item was read, so they carry no section prefix. In names and
    // keywords, a control character shows escaped: \r as written, others as \x plus two hex
    // digits, so a form feed is \x0c.
    const char* messages;
  } rows[] = {
      // The top level.
      {"BODIES: external\n", "Invalid value for BODIES section."},
      {"MATERIALS {\nEXTERNAL\n}\n", "Invalid value for MATERIALS section."},
      {"COMBINE_VERTEX_NORMALS: maybe\n", "Invalid value for COMBINE_VERTEX_NORMALS. | Invalid boolean value."},
      {"FOO: 1\n", "Unrecognized key word \"FOO\"."},
      {"}\n", "No ':' or '{' following tag '}'."},
      {"BODY {\n  NAME: hips\n", "Hit end of file without reading '}' for tag BODY"},
      {"BODY {\n  NAME: hips\n} x\n", "Invalid character ('x') trailing '}' for 'BODY'."},
      {"UNITS {\n  LENGTH: 2 FEET\n}\n", "Unable to read UNITS section. | Unsupported LENGTH units \"FEET\"."},
      {"UNITS {\n  ANGLE: x DEGREES\n}\n",
       "Unable to read UNITS section. | Unable to read ANGLE scale factor. | Invalid floating point value."},
      {"UNITS {\n  ANGLE: 1 9\n}\n",
       "Unable to read UNITS section. | Unable to read ANGLE units. | Invalid identifier."},
      {"INCLUDE {\n  BODY_ID_OFFSET: 3\n}\n", "Unable to read INCLUDE section. | No FILE_NAME specified."},
      {"include {\n  FILE_NAME: a\n  BODY_ID_OFFSET: x\n}\n",
       "Unable to read include section. | Invalid value for BODY_ID_OFFSET. | Invalid integer value."},
      {"INCLUDE {\n  FILE_NAME: a\n}\n" + kMaterial, "MATERIAL cannot occur after an INCLUDE section."},
      // BODY and COORDINATE_SYSTEM.
      {bodyWithSystem("    TRANSLATION: 0 x 0\n    ROTATION: 0 0 0 X Y Z\n"),
       "Unable to read BODY section. | Unable to read COORDINATE_SYSTEM section for body \"hips\". | Unable to read "
       "value for TRANSLATION. | Invalid Y component | Invalid floating point value."},
      {bodyWithSystem("    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 X X Z\n"),
       "Unable to read BODY section. | Unable to read COORDINATE_SYSTEM section for body \"hips\". | The \"X\" "
       "component of the rotation order is specified more than once in the COORDINATE_SYSTEM section."},
      {bodyWithSystem("    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 X Y W\n"),
       "Unable to read BODY section. | Unable to read COORDINATE_SYSTEM section for body \"hips\". | The rotation "
       "order has not been fully specified."},
      {bodyWithSystem("    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 X Y\n"),
       "Unable to read BODY section. | Unable to read COORDINATE_SYSTEM section for body \"hips\". | Expecting "
       "identifier."},
      {bodyWithSystem("    TRANSLATION: 0 0 0\n"),
       "Unable to read BODY section. | Unable to read COORDINATE_SYSTEM section for body \"hips\". | No ROTATION "
       "specified in COORDINATE_SYSTEM section."},
      {"BODY {\n  ID: x\n  NAME: hips\n}\n",
       "Unable to read BODY section. | Unable to read ID. | Invalid integer value."},
      {body("hips", "  ID: x\n"),
       "Unable to read BODY section. | Unable to read ID for body \"hips\". | Invalid integer value."},
      {body("a b"), "Unable to read BODY section. | Body name \"a b\" has invalid characters."},
      // Control characters show escaped.
      {body("pel\rvis"), "Unable to read BODY section. | Body name \"pel\\rvis\" has invalid characters."},
      {body("pel\fvis"), "Unable to read BODY section. | Body name \"pel\\x0cvis\" has invalid characters."},
      {body("pel\vvis"), "Unable to read BODY section. | Body name \"pel\\x0bvis\" has invalid characters."},
      {body("pel\x7fvis"), "Unable to read BODY section. | Body name \"pel\\x7fvis\" has invalid characters."},
      {body("hips", "  C\x1bLOUR: red\n"),
       "Unable to read BODY section. | Unrecognized key word \"C\\x1bLOUR\" in BODY section for body \"hips\"."},
      {body("hips", "", "GLOB AL"),
       "Unable to read BODY section. | Invalid value for PARENT_NAME for body \"hips\". | Body names cannot contain "
       "spaces."},
      {body("hips", "  COLOUR: red\n"),
       "Unable to read BODY section. | Unrecognized key word \"COLOUR\" in BODY section for body \"hips\"."},
      {"BODY {\n  NAME: hips\n  PARENT_NAME: GLOBAL\n}\n",
       "Unable to read BODY section. | No COORDINATE_SYSTEM specified in BODY section."},
      // The body checks.
      {"BODY {\n  NAME: hips\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 X Y Z\n  }\n}\n",
       "Unable to read BODY section. | No parent specified for body hips."},
      {body("arm", "", "hips") + body("hips"),
       "Unable to read BODY section. | Body \"arm\" specifies an undefined parent body \"hips\"."},
      {body("hips") + body("hips"), "Unable to read BODY section. | Multiple bodies have name \"hips\"."},
      {body("a", "  ID: 5\n") + body("b", "  ID: 5\n"), "Unable to read BODY section. | Multiple bodies have id 5."},
      {body("hips") + body("chest", "  ID: 1\n"), "Unable to read BODY section. | Multiple bodies have id 1."},
      {body("hips", "  ID: 0\n"), "Unable to read BODY section. | Multiple bodies have id 0."},
      {body("hips", "  ID: -1\n"), "Unable to read BODY section. | Invalid body id -1."},
      {body("hips", "  ID: 2000000000\n"), "Unable to read BODY section. | Invalid body id 2000000000."},
      {body("hips", "  ID: 1000000\n") + body("chest"), "Unable to read BODY section. | Invalid body id 1000001."},
      // MATERIAL and TEXTURE.
      {kMaterial + kMaterial, "Unable to read MATERIAL section. | Multiple materials have name \"m\"."},
      {"MATERIAL {\n  NAME: m\n  DIFFUSE: 0.5 0.5\n}\n",
       "Unable to read MATERIAL section. | Unable to read value for DIFFUSE. | Invalid Z component | No value given."},
      {"MATERIAL {\n  NAME: a b\n}\n",
       "Unable to read MATERIAL section. | Invalid value for NAME in MATERIAL section. | Material names cannot contain "
       "spaces."},
      {"MATERIAL {\n  SHININESS: 3\n}\n", "Unable to read MATERIAL section. | No NAME specified in MATERIAL section."},
      {"MATERIAL {\n  NAME: m\n  TEXTURE {\n    TYPE: SPHERE\n    NAME: a.rgb\n  }\n}\n",
       "Unable to read MATERIAL section. | Unable to read TEXTURE section. | Invalid value for TYPE in TEXTURE "
       "section."},
      {"MATERIAL {\n  NAME: m\n  TEXTURE {\n    UNIT: one\n  }\n}\n",
       "Unable to read MATERIAL section. | Unable to read TEXTURE section. | Unable to read value for UNIT in TEXTURE "
       "section. | Invalid integer value."},
      {"MATERIAL {\n  NAME: m\n  TEXTURE {\n    UNIT: 1\n  }\n}\n",
       "Unable to read MATERIAL section. | Unable to read TEXTURE section. | No NAME specified in TEXTURE section."},
      // SLIDER_GROUP.
      {"SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    big smile\n  }\n}\n",
       "Unable to read SLIDER_GROUP section. | Invalid value for slider name in SLIDERS section. | Slider names cannot "
       "contain spaces."},
      {"SLIDER_GROUP {\n  NAME {\n  }\n}\n",
       "Unable to read SLIDER_GROUP section. | Invalid value for NAME in SLIDER_GROUP section."},
      // VERTICES and effects.
      {"VERTICES {\n  NAME: v\n  COORDINATES {\n    1 2 3 4 5\n  }\n}\n",
       "Unable to read \"v\" VERTICES section. | Unable to read values for COORDINATES. | Error reading Z coordinate."},
      {"VERTICES {\n  COORDINATES {\n    1 2 3 x\n  }\n}\n",
       "Unable to read VERTICES section. | Unable to read values for COORDINATES. | Error reading X coordinate."},
      {vertices("    FLEX {\n      BODY: hips\n      WEIGHTS {\n        0.5 0\n      }\n    }\n"),
       "Unable to read \"v\" VERTICES section. | Unable to read EFFECTS section. | Unable to read FLEX effect. | "
       "Invalid vertex index (0) in WEIGHTS section."},
      {vertices("    FLEX {\n      WEIGHTS {\n        0.5 x\n      }\n    }\n"),
       "Unable to read \"v\" VERTICES section. | Unable to read EFFECTS section. | Unable to read FLEX effect. | "
       "Unable to read vertex index in WEIGHTS section."},
      {vertices("    FLEX {\n      WEIGHTS {\n        x 1\n      }\n    }\n"),
       "Unable to read \"v\" VERTICES section. | Unable to read EFFECTS section. | Unable to read FLEX effect. | "
       "Unable to read weighting in WEIGHTS section."},
      {vertices(blend("      SLIDER_GROUP: face\n")),
       "Unable to read \"v\" VERTICES section. | Unable to read EFFECTS section. | Unable to read BLEND effect. | No "
       "SLIDER_NAME specified in BLEND section."},
      {vertices(blend("      VECTORS {\n        0 0 0 0\n      }\n")),
       "Unable to read \"v\" VERTICES section. | Unable to read EFFECTS section. | Unable to read BLEND effect. | "
       "Invalid vertex index (0) in VECTORS section."},
      {vertices(blend("      VECTORS {\n        0 x 0 1\n      }\n")),
       "Unable to read \"v\" VERTICES section. | Unable to read EFFECTS section. | Unable to read BLEND effect. | "
       "Unable to read vector in VECTORS section."},
      {vertices("    MORPH {\n    }\n"),
       "Unable to read \"v\" VERTICES section. | Unable to read EFFECTS section. | Unrecognized key word \"MORPH\"."},
      // GEOMETRY while it is read.
      {body("hips") + vertices() + geometry(polygons("      1 2 3\n")),
       "Unable to read GEOMETRY section \"hips\". | Unable to read MATERIAL_GROUP section \"m\". | Non-existant "
       "material 'm' specified in MATERIAL_GROUP section."},
      {body("hips") + vertices() + kMaterial + geometry(polygons("      1 0 3\n")),
       "Unable to read GEOMETRY section \"hips\". | Unable to read MATERIAL_GROUP section \"m\". | Unable to read "
       "vertex indices for POLYGON section. | Indices must be greater than zero."},
      {body("hips") + vertices() + kMaterial + geometry(polygons("      1 2 x\n")),
       "Unable to read GEOMETRY section \"hips\". | Unable to read MATERIAL_GROUP section \"m\". | Unable to read "
       "vertex indices for POLYGON section. | Unable to read vertex index."},
      {body("hips") + vertices() + kMaterial + geometry("    TEXTURED_POLYGONS {\n      1/1 2\n    }\n"),
       "Unable to read GEOMETRY section \"hips\". | Unable to read MATERIAL_GROUP section \"m\". | Unable to read "
       "vertex indices for TEXTURED_POLYGONS section. | Unable to read delimiter."},
      {body("hips") + vertices() + kMaterial + geometry("    BONES {\n      0 0 0 1 1\n    }\n"),
       "Unable to read GEOMETRY section \"hips\". | Unable to read MATERIAL_GROUP section \"m\". | Unable to read BONE "
       "coordinates. | Error reading Z coordinate."},
      {"GEOMETRY {\n  BODY: hips\n  TEXTURE_COORDINATES {\n    0 0 1\n  }\n}\n",
       "Unable to read GEOMETRY section \"hips\". | Error reading texture coordinate."},
      {"GEOMETRY {\n  BODY: a b\n}\n",
       "Unable to read GEOMETRY section. | Invalid value for BODY. | Body names cannot contain spaces."},
      // Any white space inside a name: a version-1 save would drop it.
      {"MATERIAL {\n  NAME: ski\rn\n}\n",
       "Unable to read MATERIAL section. | Invalid value for NAME in MATERIAL section. | Material names cannot contain "
       "spaces."},
      {"GEOMETRY {\n  BODY: a\fb\n}\n",
       "Unable to read GEOMETRY section. | Invalid value for BODY. | Body names cannot contain spaces."},
      // The end-of-input checks.
      {body("hips") + vertices() + kMaterial + geometry(polygons("      1 2 4\n")),
       "Invlalid vertex in GEOMETRY for body hips. | A POLYGON references a vertex (4) that does not exist."},
      {body("hips") + vertices() + kMaterial + geometry("    TRIANGLE_STRIPS {\n      1 2 3 7\n    }\n"),
       "Invlalid vertex in GEOMETRY for body hips. | A TRIANGLE_STRIP references a vertex (7) that does not exist."},
      {body("hips") + vertices() + kMaterial +
           geometry("    TEXTURED_POLYGONS {\n      0/1 2/2 3/3\n    }\n", kTextureCoords),
       "Invlalid vertex in GEOMETRY for body hips. | A TEXTURED_POLYGON references a vertex (0) that does not exist."},
      {body("hips") + vertices() + kMaterial +
           geometry("    TEXTURED_POLYGONS {\n      1/1 2/2 3/9\n    }\n", kTextureCoords),
       "Invlalid vertex in GEOMETRY for body hips. | A TEXTURED_POLYGON references a texture coordinate (9) that does "
       "not exist."},
      {body("hips") + vertices() + kMaterial +
           geometry("    TEXTURED_TRIANGLE_STRIPS {\n      1/1 2/2 3/4\n    }\n", kTextureCoords),
       "Invlalid vertex in GEOMETRY for body hips. | A TEXTURED_TRIANGLE_STRIP references a texture coordinate (4) "
       "that does not exist."},
      {body("hips") + vertices() + kMaterial + geometry(polygons("      1 2 3\n"), "  VERTICES: w\n"),
       "GEOMETRY for body \"hips\" specifies a VERTICES set (w) that does not exist."},
      {body("hips") + vertices() + kMaterial + geometry(polygons("      1 2 3\n"), ""),
       "GEOMETRY for body \"hips\" has elements but no VERTICES set."},
      {vertices() + kMaterial + geometry(polygons("      1 2 3\n")),
       "A GEOMETRY section specifies an undefined body name (hips)."},
      {"GEOMETRY {\n}\n", "A GEOMETRY section specifies no BODY."},
      {vertices("    FLEX {\n      BODY: hips\n      WEIGHTS {\n        0.5 4\n      }\n    }\n"),
       "A FLEX effect references a vertex (4) that does not exist."},
      {kSliders + vertices(blend("      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        0 0 0 "
                                 "9\n      }\n")),
       "A BLEND effect references a vertex (9) that does not exist."},
      {kSliders + vertices(blend("      SLIDER_GROUP: face\n      SLIDER_NAME: frown\n")),
       "Invalid slider name 'frown' used in the blend effects."},
      {vertices(blend("      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n")),
       "Invalid slider group 'face' used in the blend effects."},
      // END stops the reading; the end checks still run.
      {vertices() + kMaterial + geometry(polygons("      1 2 3\n")) + "END:\nno item here\n",
       "A GEOMETRY section specifies an undefined body name (hips)."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.items);
    KaModelText data;
    // Each row gets a fresh KaModelText because reading appends to records already held, as
    // RecordsAsTheSectionsGiveThem shows.
    EXPECT_EQ(readV2(data, v2(r.items)), r.messages);
  }
}

TEST_F(KaModelTextReadTest, AcceptedForms) {
  // This names slider smile of group face. In the second row kSliders defines that group only
  // after the VERTICES that use it.
  const std::string blendSmile = blend("      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n");
  // Each row must read with an empty message string. In the last row hips has id 10, chest the
  // implied 11 and arm 2, so no ids clash. Each parent is defined before its child.
  const std::string rows[] = {
      // Keywords in any case, GLOBAL in any case, axes in lower case.
      "body {\n  name: hips\n  coordinate_system {\n    translation: 0 0 0\n    rotation: 0 0 0 x y z\n  }\n"
      "  parent_name: global\n}\n",
      // A slider group may follow the VERTICES that use it.
      vertices(blendSmile) + kSliders,
      // External materials and bodies are not looked up.
      "MATERIALS: EXTERNAL\nBODIES: EXTERNAL\n" + vertices() + geometry(polygons("      1 2 3\n")),
      // A geometry of bones only needs no vertex group.
      body("hips") + kMaterial + geometry("    BONES {\n      0 0 0 0 0 1\n    }\n", ""),
      // An unnamed vertex group serves a geometry without VERTICES.
      body("hips") + kMaterial + "VERTICES {\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n" +
          geometry(polygons("      1 2 3\n"), ""),
      "INCLUDE {\n  FILE_NAME: a\n}\nCOMMENT: fine\nINCLUDE {\n  FILE_NAME: b\n}\n",
      // Shaders and sampling attributes are accepted and not kept.
      "MATERIAL {\n  NAME: m\n  VERTEX_SHADER: x\n  FRAGMENT_SHADER {\n  }\n  TEXTURE {\n    NAME: t.rgb\n"
      "    S_ATTRIBUTES: x\n    T_ATTRIBUTES: y\n  }\n}\n",
      body("hips", "  ID: 10\n") + body("chest", "", "hips") + body("arm", "  ID: 2\n", "chest"),
  };
  for (const std::string& items : rows) {
    SCOPED_TRACE(items);
    KaModelText data;
    EXPECT_EQ(readV2(data, v2(items)), "");
  }
}

TEST_F(KaModelTextReadTest, IndexLines) {
  // The closed flag picks polygon handling. When true, a repeated vertex is dropped with a
  // warning, including a last index equal to the first, and a line of fewer than three indices is
  // dropped as degenerate. When false, "1 2 3 1" keeps its repeat. A blank line counts as an empty
  // polygon, so "1 2\n\n4 5 6" warns twice.
  struct Row {
    const char* text;
    // For textured lines, repeats are judged by the vertex index alone. In "4/1 4/2 5/3 6/4 4/5",
    // both 4/2 and 4/5 go, although their texture indices differ.
    bool textured;
    bool closed;
    // Each kept line appears as its entries separated by blanks and followed by ';', with textured
    // entries as vertex/texture. A failing line leaves nothing in the output.
    const char* elements;
    const char* messages;
  } rows[] = {
      {"1 2 2 3\n", false, true, "1 2 3;", "Warning: Duplicate vertex in polygon removed."},
      {"1 2 3 1\n", false, true, "1 2 3;", "Warning: Duplicate vertex in polygon removed."},
      {"1 2 3 1\n", false, false, "1 2 3 1;", ""},
      {"1 2\n\n4 5 6\n", false, true, "4 5 6;",
       "Warning: Degenerate polygon removed. | Warning: Degenerate polygon removed."},
      {"1 2 3", false, true, "1 2 3;", ""},
      {"1 2 3\r\n4 5 6\r\n", false, true, "1 2 3;4 5 6;", ""},
      {"1 -2 3\n", false, true, "", "Indices must be greater than zero."},
      {"1 2 3.5\n", false, true, "", "Unable to read vertex index."},
      {"4/1 5/2 6/3\n", true, true, "4/1 5/2 6/3;", ""},
      // Blanks only: the digits 1 and 6 are taken as delimiters, two entries remain.
      {"4 1 5 2 6 3\n", true, true, "", "Warning: Degenerate polygon removed."},
      {"4/1 4/2 5/3 6/4 4/5\n", true, true, "4/1 5/3 6/4;",
       "Warning: Duplicate vertex in textured polygon removed. | Warning: Duplicate vertex in textured polygon "
       "removed."},
      {"4/1 5/2 6/3 4/4\n", true, false, "4/1 5/2 6/3 4/4;", ""},
      {"4/1 5/2 6/x\n", true, true, "", "Unable to read texture coordinate index."},
      {"4/1 5/2 x\n", true, true, "", "Unable to read vertex index."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::istringstream in(r.text);
    std::string elements;
    // The reader is chosen by the row's flag, and both fill a list of per-line arrays. The last
    // line is read even without a final newline, and CRLF line ends are accepted.
    if (r.textured) {
      KtList<KtDArray<KaMDTVertexIndex>> out;
      KaMDReadTexturedIndexLines(in, out, r.closed);
      elements = modeltest::listed(out);
    } else {
      KtList<KtDArray<int>> out;
      KaMDReadIndexLines(in, out, r.closed);
      elements = modeltest::listed(out);
    }
    EXPECT_EQ(elements, r.elements);
    EXPECT_EQ(testsupport::takeMessages(true), r.messages);
  }
}

TEST_F(KaModelTextReadTest, NumberLists) {
  struct Row {
    const char* text;
    // This counts the complete points stored even when the read fails. For example, "1 2 3 4 5"
    // keeps the first point and then fails on the second point's Z.
    int points;
    // Some traced cases. In "1 2 0x10", Z reads as 0 and stops at the x, so the next X meets "x10"
    // and fails with one point kept. A lone 4 ending "1 2 3 4" is dropped silently, but adding a
    // newline after it makes the Y read fail. 1e300, beyond float range, and nan both fail.
    const char* messages;
  } rows[] = {
      {"1 2 3 4 5 6", 2, ""},
      {"1\n2\n3\n4\n5\n6\n", 2, ""},
      {"1 2 3 4", 1, ""},
      {"1 2 3 4 5", 1, "Error reading Z coordinate."},
      {"1 2 3 4\n", 1, "Error reading Y coordinate."},
      {"1 1e300 3", 0, "Error reading Y coordinate."},
      {"1 nan 3", 0, "Error reading Y coordinate."},
      // The number grammar of stream extraction.
      {"+1 -.5 1. 1e2 2E-1 3", 2, ""},
      {"1e 2 3", 0, "Error reading X coordinate."},
      {"1 2 0x10", 1, "Error reading X coordinate."},
      {"1 2 3e", 0, "Error reading Z coordinate."},
      {"1 2 .", 0, "Error reading Z coordinate."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::istringstream in(r.text);
    KaMDVertexGroup v;
    // readCoordinates returns true exactly when the row expects no message.
    EXPECT_EQ(v.readCoordinates(in), std::string(r.messages).empty());
    EXPECT_EQ(v.coordinates.count(), r.points);
    EXPECT_EQ(testsupport::takeMessages(), r.messages);
    // Only the "+1" row checks values. +1, -.5 and 1. make the first point, and 1e2, 2E-1 and 3
    // make the second, giving 100 and 0.2.
    if (std::string(r.text).rfind("+1", 0) == 0) {
      EXPECT_EQ(v.coordinates[0].x, 1.0f);
      EXPECT_EQ(v.coordinates[0].y, -0.5f);
      EXPECT_EQ(v.coordinates[1].x, 100.0f);
      EXPECT_EQ(v.coordinates[1].y, 0.2f);
    }
  }

  // Incomplete last entries of weights and vectors: a weight alone fails, a
  // vector cut short at the end is dropped.
  KaModelText data;
  // WEIGHTS are read as pairs, weight then vertex index, so 0.5 goes to vertex 1. The 0.7 that
  // follows has no index to pair with.
  EXPECT_EQ(readV2(data, v2(vertices("    FLEX {\n      WEIGHTS {\n        0.5 1 0.7\n      }\n    }\n"))),
            "Unable to read \"v\" VERTICES section. | Unable to read EFFECTS section. | Unable to read FLEX effect. | "
            "Unable to read vertex index in WEIGHTS section.");
  KaModelText more;
  EXPECT_EQ(readV2(more, v2(kSliders + vertices(blend("      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n"
                                                      "      VECTORS {\n        0\n        0.5\n        0 2 1 1\n"
                                                      "      }\n")))),
            "");
  // The vector lines hold three components and then a vertex index, in any line breaks. 0, 0.5, 0
  // and 2 make one vector with y 0.5 at vertex 2, and the trailing "1 1" is dropped.
  const KaMDBlendVEffects& b = *more.vertexGroups.at(0)->effects.at(0)->blendEffects.at(0);
  ASSERT_EQ(b.vectors.count(), 1);
  EXPECT_EQ(b.vectors[0].y, 0.5f);
  EXPECT_EQ(b.vectors[0].vertexIndex, 2);
}

TEST_F(KaModelTextReadTest, RecordsAsTheSectionsGiveThem) {
  KaModelText data;
  // The items mix one-line and block forms, repeated sections and empty sections, so the checks
  // below show how each form becomes records.
  std::string items =
      body("hips", "  ID: 4\n") + body("chest", "", "hips") +
      "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    a\n    b\n    a\n\n  }\n}\n"
      "SLIDER_GROUP {\n  SLIDERS: one\n}\n" + kMaterial +
      "VERTICES {\n  NAME: v\n  COORDINATES: 0 0 0 1 0 0 0 1 0\n  EFFECTS {\n  }\n  EFFECTS {\n"
      "    FLEX {\n      BODY: hips\n    }\n    FLEX {\n      BODY: chest\n    }\n  }\n}\n"
      "GEOMETRY {\n  BODY: hips\n  VERTICES: v\n  MATERIAL_GROUP {\n    MATERIAL: m\n    POLYGONS: 1 2 3\n"
      "    POLYGONS {\n      3 2 1\n    }\n    TRIANGLE_STRIPS {\n      1 2 3 1\n    }\n  }\n"
      "  MATERIAL_GROUP {\n  }\n}\n"
      "COMBINE_VERTEX_NORMALS: off\nUNITS {\n  LENGTH: 2.54 meters\n}\n";
  EXPECT_EQ(readV2(data, v2(items)), "");
  EXPECT_FALSE(data.combineVertexNormals);
  // The length unit is kept in its written case and the scale as given. With no ANGLE in UNITS,
  // the angle unit stays RADIANS.
  EXPECT_STREQ(data.lengthUnit.chars(), "meters");
  EXPECT_EQ(data.lengthScale, 2.54f);
  EXPECT_STREQ(data.angleUnit.chars(), "RADIANS");
  // A body without an ID keeps its id unset.
  EXPECT_FALSE(data.bodies.at(1)->id.isSet());
  const KaMDSliderGroup& face = *data.sliderGroups.at(0);
  // The SLIDERS block "a b a" with a blank line gives two sliders: the repeated a and the blank
  // line add none.
  ASSERT_EQ(face.sliders.count(), 2);
  EXPECT_STREQ(face.sliders[0].chars(), "a");
  EXPECT_STREQ(face.sliders[1].chars(), "b");
  // A one-line SLIDERS item gives its slider.
  EXPECT_EQ(data.sliderGroups.at(1)->sliderIndex("one"), 0);
  // The second group has no NAME, so its name stays null.
  EXPECT_TRUE(data.sliderGroups.at(1)->name.isNull());
  const KaMDVertexGroup& v = *data.vertexGroups.at(0);
  // A one-line COORDINATES item of nine numbers gives three points.
  EXPECT_EQ(v.coordinates.count(), 3);
  // The empty EFFECTS block still makes a record, so the two blocks give two effects records.
  ASSERT_EQ(v.effects.count(), 2u);
  EXPECT_EQ(v.effects.at(1)->flexEffects.count(), 2u);
  const KaMDGeometry& g = *data.geometry.at(0);
  ASSERT_EQ(g.materialGroups.count(), 2u);
  const KaMDMaterialGroup& m = *g.materialGroups.at(0);
  // The one-line POLYGONS and the block both append to one list, so the second polygon starts with
  // 3.
  EXPECT_EQ(m.polygons.count(), 2u);
  EXPECT_EQ(m.polygons.at(1)[0], 3);
  // A strip is not a closed polygon, so "1 2 3 1" keeps all four entries.
  EXPECT_EQ(m.triangleStrips.at(0).count(), 4);
  // The empty MATERIAL_GROUP is accepted, with a null material.
  EXPECT_TRUE(g.materialGroups.at(1)->material.isNull());

  // Reading into data that holds records appends; the body checks see the
  // bodies already there.
  EXPECT_EQ(readV2(data, v2(body("arm", "", "chest"))), "");
  EXPECT_EQ(data.bodies.count(), 3u);
  // Chest was checked with the implied id 5, hips' 4 plus one, so leg's ID 5 clashes although
  // chest's id stays unset.
  EXPECT_EQ(readV2(data, v2(body("leg", "  ID: 5\n"))),
            "Unable to read BODY section. | Multiple bodies have id 5.");
}

TEST_F(KaModelTextReadTest, TextureNames) {
  // The $ZTCL_TEST_TEXTURES row expects the value set here, /data/tex.
  testsupport::ScopedEnv textures("ZTCL_TEST_TEXTURES", "/data/tex");
  struct Row {
    const char* name;
    // This is the directory handed to readV2. A relative name is joined to it without doubling a
    // trailing slash. A null directory leaves the name as written, and an absolute name is kept.
    // The $ row gives the expanded path with no directory in front.
    const char* directory;
    const char* stored;
  } rows[] = {
      {"images/skin.rgb", "/models", "/models/images/skin.rgb"},
      {"images/skin.rgb", "/models/", "/models/images/skin.rgb"},
      {"images/skin.rgb", ".", "./images/skin.rgb"},
      {"images/skin.rgb", nullptr, "images/skin.rgb"},
      {"/abs/skin.rgb", "/models", "/abs/skin.rgb"},
      {"$ZTCL_TEST_TEXTURES/skin.rgb", "/models", "/data/tex/skin.rgb"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KaModelText data;
    std::string text = v2("MATERIAL {\n  NAME: m\n  TEXTURE {\n    NAME: " + std::string(r.name) +
                          "\n    TYPE: cube_env\n  }\n}\n");
    EXPECT_EQ(readV2(data, text, KtStr(r.directory)), "");
    const KaMDTexture& t = data.materials.at(0)->textures[0];
    EXPECT_STREQ(t.name.chars(), r.stored);
    // TYPE cube_env, written in lower case, is stored as type 2. With no UNIT line, the unit stays
    // -1.
    EXPECT_EQ(t.type, 2);
    EXPECT_EQ(t.unit, -1);
  }
}

TEST_F(KaModelTextReadTest, AnItemEndingTheInputWithoutALineEndIsRead) {
  KaModelText data;
  std::string items = body("hips");
  // This removes the final newline, so the body's closing brace ends the input.
  items.pop_back();
  EXPECT_EQ(readV2(data, v2(items)), "");
  EXPECT_EQ(data.bodies.count(), 1u);
  KaModelText flags;
  // A value-form item ending the input without a newline is read too.
  EXPECT_EQ(readV2(flags, v2("BODIES: EXTERNAL")), "");
  EXPECT_TRUE(flags.bodiesExternal);
}

TEST_F(KaModelTextReadTest, ACancelStopsTheReading) {
  // The variable is static so the lambda can use it without capturing. It is reset because a
  // static keeps its value across runs.
  static int asked = 0;
  asked = 0;
  // The hook answers true on its second call. With 100 COMMENT items, it is asked after item 40
  // and after item 80, and the second answer cancels before item 100 is read.
  KtMessageStack::setCancelHook([](void*) { return ++asked >= 2; }, nullptr);
  std::string items;
  for (int i = 0; i < 100; ++i) items += "COMMENT: " + std::to_string(i) + "\n";
  KaModelText data;
  EXPECT_EQ(readV2(data, v2(items)), "Canceled.");
  // The hook is cleared so later reads are not canceled.
  KtMessageStack::setCancelHook(nullptr, nullptr);
  // Polled after every 40th item.
  EXPECT_EQ(asked, 2);
}

TEST_F(KaModelTextReadTest, LoadAndFileVersion) {
  testsupport::TempDir dir;
  const std::string good = dir / "m.mdl";
  testsupport::writeFile(good, v2(body("hips")));
  KaModelText data;
  // load returns true on success and leaves no messages.
  EXPECT_TRUE(data.load(good.c_str(), false));
  EXPECT_EQ(testsupport::takeMessages(), "");
  float version = 0;
  // fileVersion reports the version through its reference argument.
  EXPECT_TRUE(KaModelText::fileVersion(good.c_str(), version));
  EXPECT_EQ(version, 2.0f);

  // A missing file: the open's messages stand; the version is unknown.
  KaModelText none;
  EXPECT_FALSE(none.load((dir / "missing.mdl").c_str(), false));
  std::string messages = testsupport::takeMessages();
  EXPECT_NE(messages, "");
  // A file that is not there fails at the open. Its messages do not carry the "Unable to read"
  // prefix used for reader failures.
  EXPECT_EQ(messages.find("Unable to read"), std::string::npos) << messages;
  EXPECT_FALSE(KaModelText::fileVersion((dir / "missing.mdl").c_str(), version));
  // This discards fileVersion's messages for the same file so the next check starts empty.
  testsupport::takeMessages();

  // A bad file: the reader's messages under the file name.
  testsupport::writeFile(dir / "bad.mdl", v2("FOO: 1\n"));
  KaModelText bad;
  EXPECT_FALSE(bad.load((dir / "bad.mdl").c_str(), false));
  // A reader failure is wrapped under the file name in single quotes, followed by the reader's own
  // message.
  EXPECT_EQ(testsupport::takeMessages(),
            "Unable to read '" + (dir / "bad.mdl") + "'. | Unrecognized key word \"FOO\".");
  testsupport::writeFile(dir / "old.mdl", "Kem Graphic Model File\nv1.30\n");
  EXPECT_FALSE(KaModelText::fileVersion((dir / "old.mdl").c_str(), version));
  // fileVersion reports only the version reason, without the "not valid" summary that readV2 rows
  // give.
  EXPECT_EQ(testsupport::takeMessages(),
            "Unsupported datafile version 1.30. Application supports version 2.00.");
}

TEST_F(KaModelTextReadTest, CompressedFilesAndAFailedDecompressor) {
  testsupport::TempDir dir;
  std::string items;
  // This writes 300 bodies, b0 to b299, all under GLOBAL.
  for (int i = 0; i < 300; ++i) items += body("b" + std::to_string(i));
  KaModelText data;
  ASSERT_EQ(readV2(data, v2(items)), "");
  ASSERT_TRUE(data.save((dir / "m.mdl.gz").c_str()));
  KaModelText back;
  // The load is given the name without .gz and reads back the 300 bodies saved under m.mdl.gz.
  EXPECT_TRUE(back.load((dir / "m.mdl").c_str(), false));
  EXPECT_EQ(testsupport::takeMessages(), "");
  EXPECT_EQ(back.bodies.count(), 300u);
  float version = 0;
  // fileVersion also reads the header of the compressed file.
  EXPECT_TRUE(KaModelText::fileVersion((dir / "m.mdl.gz").c_str(), version));

  // Cut short: whatever the reader made of the text, the decompressor's
  // failure fails the load.
  std::string bytes = testsupport::readFile(dir / "m.mdl.gz");
  // The last 12 bytes of the compressed file are dropped.
  testsupport::writeFile(dir / "cut.mdl.gz", bytes.substr(0, bytes.size() - 12));
  KaModelText cut;
  EXPECT_FALSE(cut.load((dir / "cut.mdl.gz").c_str(), false));
  std::string messages = testsupport::takeMessages();
  // The first message part names the cut file, and the decompressor's message comes later in the
  // same string.
  EXPECT_EQ(messages.substr(0, messages.find(" | ")), "Unable to read '" + (dir / "cut.mdl.gz") + "'.");
  EXPECT_NE(messages.find("Unable to decompress file."), std::string::npos) << messages;
}

}  // namespace ZTCL_TEST_FILE_ID
