/*
 * Tests for writing model text in the v2 format. They cover the exact header and UNITS output, a
 * line-for-line round trip of a fixture file with data-directory substitution, float spelling that
 * reads back bit for bit, and the layout of each section. They also cover external bodies and
 * materials, the refusal to write records that could not be read back, failures at every stream
 * position, and save() on disk. writtenV2 and readV2 turn records into text and back. The fixture
 * collects messages, which takeMessages drains as one " | "-joined string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>

#include "modelfile/KaModelText.h"
#include "tests/modelfile/ModelTestSupport.h"
#include "tests/modelfile/ModelFileTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaModelTextWriteTest = testsupport::MessageStackTest;
using modeltest::readV2;
using modeltest::v2;
using modeltest::writtenV2;
using testsupport::takeMessages;

using modelfiletest::fixture;

// This is what an empty KaModelText writes: the header line, the version and a UNITS block with
// both default scales of 1.
const std::string kFresh =
    "Kem Graphic Model File\nv2.00\nUNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 RADIANS\n}\n";

// Data of one body, one material, one vertex group and one geometry.
void fill(KaModelText& data) {
  KaMDBody hips;
  hips.name = "hips";
  hips.parentName = "GLOBAL";
  // Sets the order 1, 2, 3, a complete order, so the body's ROTATION line reads back.
  for (int i = 0; i < 3; ++i) hips.coordinateSystem.rotationOrder[i] = i + 1;
  data.addBody(hips);
  KaMDMaterial skin;
  skin.name = "skin";
  data.addMaterial(skin);
  KaMDVertexGroup v;
  v.name = "v";
  for (int i = 0; i < 3; ++i) v.coordinates.append(KtPoint(float(i), 0, 0));
  data.addVertexGroup(v);
  KaMDGeometry g;
  g.body = "hips";
  g.vertices = "v";
  KaMDMaterialGroup group;
  group.material = "skin";
  KtDArray<int> triangle;
  for (int i = 1; i <= 3; ++i) triangle.append(i);
  group.polygons.append(triangle);
  // One bone from the origin to (0, 0, 1), written before the polygons.
  group.bones.append(KaMDBone{KtPoint(0, 0, 0), KtPoint(0, 0, 1)});
  g.addMaterialGroup(group);
  // A group with bones and no faces. It is dropped once bodies are external.
  KaMDMaterialGroup bonesOnly;
  bonesOnly.material = "skin";
  bonesOnly.bones.append(KaMDBone());
  g.addMaterialGroup(bonesOnly);
  data.addGeometry(g);
}

}  // namespace

TEST_F(KaModelTextWriteTest, AFreshTextWritesTheHeaderAndTheUnits) {
  KaModelText data;
  EXPECT_EQ(writtenV2(data), kFresh);
  // A flag is written as its own line before UNITS only when it differs from its default.
  data.bodiesExternal = data.materialsExternal = true;
  data.combineVertexNormals = false;
  EXPECT_EQ(writtenV2(data), "Kem Graphic Model File\nv2.00\nBODIES: EXTERNAL\nMATERIALS: EXTERNAL\n"
                             "COMBINE_VERTEX_NORMALS: false\nUNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 RADIANS\n}\n");
}

TEST_F(KaModelTextWriteTest, TheExampleWritesBackLineForLine) {
  const std::string path = fixture("hips_v2.mdl");
  const std::string dir = std::filesystem::path(path).parent_path().string();
  std::string original = testsupport::readFile(path);
  ASSERT_FALSE(original.empty());
  const std::string relative = "    NAME: images/skin.rgb\n";
  ASSERT_NE(original.find(relative), std::string::npos);
  {
    // KEM_DATA_DIR points elsewhere, so the texture loads as a path under the fixture's directory.
    // The expected text is patched to that path.
    testsupport::ScopedEnv unsetKem("KEM_DATA_DIR", "/nowhere/ztcl");
    KaModelText data;
    ASSERT_TRUE(data.load(path.c_str(), false)) << takeMessages();
    std::string expected = original;
    expected.replace(expected.find(relative), relative.size(), "    NAME: " + dir + "/images/skin.rgb\n");
    EXPECT_EQ(writtenV2(data), expected);
  }
  // A name under the data directory is written as a reference to it.
  testsupport::ScopedEnv kem("KEM_DATA_DIR", dir);
  KaModelText data;
  ASSERT_TRUE(data.load(path.c_str(), false)) << takeMessages();
  std::string expected = original;
  // The fixture's directory is now the data directory, so the same texture comes out as a
  // $KEM_DATA_DIR reference.
  expected.replace(expected.find(relative), relative.size(), "    NAME: $KEM_DATA_DIR/images/skin.rgb\n");
  std::string text = writtenV2(data);
  EXPECT_EQ(text, expected);
  // Which reads back to the same records.
  KaModelText back;
  // An empty result means reading raised no message. Writing again must give identical text.
  EXPECT_EQ(readV2(back, text), "");
  EXPECT_EQ(writtenV2(back), text);
}

TEST_F(KaModelTextWriteTest, NumbersReadBackAsTheSameFloats) {
  struct Row {
    float value;
    const char* text;
  } rows[] = {
      {1.0f, "1"},
      {0.1f, "0.1"},
      {36.5f, "36.5"},
      {1.5708f, "1.5708"},
      {0.000123457f, "0.000123457"},
      {1e-05f, "1e-05"},
      {-0.0f, "-0"},
      {1e20f, "1e+20"},
      // Six significant digits would read back as another float.
      {0.000123456789f, "0.00012345679"},
      {1234567.0f, "1234567"},
      {3.14159265f, "3.14159274"},
  };
  // Each row value fills x, y and z of one coordinate. Each coordinate line must spell the value
  // the same way three times, so "3.14159265f" must appear as "3.14159274", the nine digits that
  // read back as the same float.
  KaModelText data;
  KaMDVertexGroup v;
  for (const Row& r : rows) v.coordinates.append(KtPoint(r.value, r.value, r.value));
  data.addVertexGroup(v);
  std::string text = writtenV2(data);
  for (const Row& r : rows) {
    std::string line = std::string("    ") + r.text + " " + r.text + " " + r.text + "\n";
    EXPECT_NE(text.find(line), std::string::npos) << r.text;
  }
  KaModelText back;
  ASSERT_EQ(readV2(back, text), "");
  const KaMDVertexGroup& read = *back.vertexGroups.at(0);
  ASSERT_EQ(read.coordinates.count(), int(sizeof rows / sizeof rows[0]));
  for (int i = 0; i < read.coordinates.count(); ++i) {
    EXPECT_EQ(read.coordinates[i].x, rows[i].value) << rows[i].text;
    // -0 compares equal to 0, so only the sign bit shows that "-0" read back as negative zero.
    EXPECT_EQ(std::signbit(read.coordinates[i].z), std::signbit(rows[i].value)) << rows[i].text;
  }
}

TEST_F(KaModelTextWriteTest, LayoutOfTheSections) {
  KaModelText data;
  fill(data);
  KaMDBody& hips = *data.bodies.at(0);
  // The order 3, 7, 1 is not complete: per the expected line, only 3 (written Z) and 1 (written X)
  // produce letters.
  hips.coordinateSystem.rotationOrder[0] = 3;
  hips.coordinateSystem.rotationOrder[1] = 7;
  hips.coordinateSystem.rotationOrder[2] = 1;
  KaMDMaterial& skin = *data.materials.at(0);
  // Units 0 and -1 write no UNIT line. Only the unit-2 texture also gets type 2, which is written
  // as CUBE_ENV.
  for (int unit : {0, -1, 2}) {
    KaMDTexture t;
    t.name = "/t.rgb";
    t.unit = unit;
    t.type = unit == 2 ? 2 : 0;
    skin.textures.append(t);
  }
  skin.shininess.set(0.25f);
  KaMDVertexGroup& v = *data.vertexGroups.at(0);
  // Two effects records on one vertex group, each with one flex and one blend. They differ only in
  // the slider group.
  for (const char* group : {"face", "brow"}) {
    KaMDVEffects effects;
    KaMDFlexVEffects flex;
    flex.body = "hips";
    flex.weights.append({0.5f, 3});
    KaMDBlendVEffects blend;
    blend.sliderGroup = group;
    blend.sliderName = "smile";
    blend.vectors.append({0, 0.5f, 0, 2});
    effects.addFlex(flex);
    effects.addBlend(blend);
    v.addEffects(effects);
  }
  // A slider group with no sliders, which no blend uses.
  KaMDSliderGroup empty;
  empty.name = "none";
  data.addSliderGroup(empty);

  std::string text = writtenV2(data);
  // An incomplete order writes only its axis letters.
  EXPECT_NE(text.find("    ROTATION: 0 0 0 Z X\n"), std::string::npos) << text;
  // No body id was set, so no ID line is written.
  EXPECT_EQ(text.find("  ID:"), std::string::npos);
  // Units of 0 and -1 write no UNIT line; type 0 no TYPE line.
  EXPECT_NE(text.find("  TEXTURE {\n    NAME: /t.rgb\n  }\n  TEXTURE {\n    NAME: /t.rgb\n  }\n  TEXTURE {\n"
                      "    NAME: /t.rgb\n    UNIT: 2\n    TYPE: CUBE_ENV\n  }\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  SHININESS: 0.25\n"), std::string::npos);
  // A slider group's SLIDERS block is written even when empty.
  EXPECT_NE(text.find("SLIDER_GROUP {\n  NAME: none\n  SLIDERS {\n  }\n}\n"), std::string::npos);
  // Every effects record shares one EFFECTS block, each BLEND before its FLEX.
  const std::string blendFace =
      "    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        0 0.5 0 2\n"
      "      }\n    }\n";
  const std::string flex = "    FLEX {\n      BODY: hips\n      WEIGHTS {\n        0.5 3\n      }\n    }\n";
  std::string blendBrow = blendFace;
  blendBrow.replace(blendBrow.find("face"), 4, "brow");
  EXPECT_NE(text.find("  EFFECTS {\n" + blendFace + flex + blendBrow + flex + "  }\n}\n"), std::string::npos) << text;
  // Inside a material group, BONES comes before POLYGONS.
  EXPECT_NE(text.find("    BONES {\n      0 0 0 0 0 1\n    }\n    POLYGONS {\n      1 2 3\n    }\n"),
            std::string::npos)
      << text;
  // No texture coordinates were given, so that section is not written at all.
  EXPECT_EQ(text.find("TEXTURE_COORDINATES"), std::string::npos);

  // Read back, the effects records become one.
  hips.coordinateSystem.rotationOrder[1] = 2;
  text = writtenV2(data);
  EXPECT_NE(text.find("    ROTATION: 0 0 0 Z Y X\n"), std::string::npos) << text;
  KaModelText back;
  // Only the slider group "none" exists, so reading reports "face" as invalid, yet the vertex
  // group is still read.
  ASSERT_EQ(readV2(back, text),
            "Invalid slider group 'face' used in the blend effects.");
  const KaMDVertexGroup& read = *back.vertexGroups.at(0);
  // The shared EFFECTS block reads back as one record holding both blends and both flexes.
  ASSERT_EQ(read.effects.count(), 1u);
  EXPECT_EQ(read.effects.at(0)->blendEffects.count(), 2u);
  EXPECT_EQ(read.effects.at(0)->flexEffects.count(), 2u);
}

TEST_F(KaModelTextWriteTest, ExternalBodiesAndMaterials) {
  KaModelText data;
  fill(data);
  // A second geometry for "arm", a body with no BODY record. Its only group has bones and no
  // faces.
  KaMDGeometry bones;
  bones.body = "arm";
  KaMDMaterialGroup group;
  group.material = "skin";
  group.bones.append(KaMDBone());
  bones.addMaterialGroup(group);
  data.addGeometry(bones);

  // External materials drop the MATERIAL blocks, while each group still names its material.
  data.materialsExternal = true;
  std::string text = writtenV2(data);
  EXPECT_EQ(text.find("MATERIAL {"), std::string::npos);
  EXPECT_NE(text.find("    MATERIAL: skin\n"), std::string::npos);
  EXPECT_NE(text.find("BODY {"), std::string::npos);
  // While bodies are not external, the bones-only geometry for "arm" is still written.
  EXPECT_NE(text.find("  BODY: arm\n"), std::string::npos);

  // External bodies: no BODY, no bones, and no geometry or group without faces.
  data.bodiesExternal = true;
  text = writtenV2(data);
  EXPECT_EQ(text.find("BODY {"), std::string::npos);
  EXPECT_EQ(text.find("BONES"), std::string::npos);
  EXPECT_EQ(text.find("  BODY: arm\n"), std::string::npos);
  EXPECT_NE(text.find("GEOMETRY {\n  BODY: hips\n  VERTICES: v\n  MATERIAL_GROUP {\n    MATERIAL: skin\n    "
                      "POLYGONS {\n      1 2 3\n    }\n  }\n}\n"),
            std::string::npos)
      << text;
  // Even a bone that could not be read back is not written, so it is no failure.
  data.geometry.at(1)->materialGroups.at(0)->bones.at(0).end.x = std::numeric_limits<float>::infinity();
  // The infinite bone is never checked, because bones are not written with external bodies, so the
  // text is unchanged.
  EXPECT_EQ(writtenV2(data), text);
}

TEST_F(KaModelTextWriteTest, RecordsThatCannotBeReadBackWriteNothing) {
  struct Row {
    void (*spoil)(KaModelText&);
    const char* message;
  } rows[] = {
      {[](KaModelText& d) { d.vertexGroups.at(0)->coordinates[1].y = std::numeric_limits<float>::infinity(); },
       "VERTICES \"v\": a COORDINATES value is not a finite number."},
      {[](KaModelText& d) { d.bodies.at(0)->coordinateSystem.rotation.z = std::numeric_limits<float>::quiet_NaN(); },
       "BODY \"hips\": a ROTATION value is not a finite number."},
      {[](KaModelText& d) { d.materials.at(0)->alpha.set(-std::numeric_limits<float>::infinity()); },
       "MATERIAL \"skin\": a ALPHA value is not a finite number."},
      {[](KaModelText& d) {
         d.geometry.at(0)->materialGroups.at(0)->bones.at(0).start.x = std::numeric_limits<float>::infinity();
       },
       "GEOMETRY for body \"hips\": a BONES value is not a finite number."},
      {[](KaModelText& d) { d.lengthScale = std::numeric_limits<float>::infinity(); },
       "UNITS: a LENGTH value is not a finite number."},
      {[](KaModelText& d) { d.bodies.at(0)->name = "hip s"; }, "BODY \"hip s\": NAME \"hip s\" cannot be read back."},
      {[](KaModelText& d) { d.bodies.at(0)->name = "h\xc3\xa9"; },
       "BODY \"h\xc3\xa9\": NAME \"h\xc3\xa9\" cannot be read back."},
      {[](KaModelText& d) { d.bodies.at(0)->parentName = KtStr(); }, "BODY \"hips\": PARENT_NAME is missing."},
      {[](KaModelText& d) { d.materials.at(0)->name = "a\nb"; },
       "MATERIAL \"a\\nb\": NAME \"a\\nb\" cannot be read back."},
      {[](KaModelText& d) { d.materials.at(0)->name = "a\vb"; },
       "MATERIAL \"a\\x0bb\": NAME \"a\\x0bb\" cannot be read back."},
      // A message shows a name's NUL (and the zeros a string keeps after it) escaped.
      {[](KaModelText& d) {
         KaMDTexture t;
         t.name = KtStr("a\0b", 3);
         d.materials.at(0)->textures.append(t);
       },
       "TEXTURE of MATERIAL \"skin\": NAME \"a\\x00\\x00\" cannot be read back."},
      {[](KaModelText& d) { d.vertexGroups.at(0)->name = "v{"; }, "VERTICES \"v{\": NAME \"v{\" cannot be read back."},
      {[](KaModelText& d) {
         KaMDSliderGroup g;
         g.name = "face";
         KtDArray<KtStr> sliders;
         sliders.append("#smile");
         g.setSliders(sliders);
         d.addSliderGroup(g);
       },
       "SLIDER_GROUP \"face\": SLIDERS \"#smile\" cannot be read back."},
      {[](KaModelText& d) { d.lengthUnit = "FEET"; }, "UNITS: LENGTH \"FEET\" cannot be read back."},
      {[](KaModelText& d) { d.angleUnit = KtStr(); }, "UNITS: ANGLE is missing."},
      {[](KaModelText& d) {
         KaMDInclude i;
         i.fileName = "head.mdl\\";
         d.addInclude(i);
       },
       "INCLUDE \"head.mdl\\\\\": FILE_NAME \"head.mdl\\\\\" cannot be read back."},
  };
  // Each row starts from freshly filled data, so only its own spoil is present.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    KaModelText data;
    fill(data);
    r.spoil(data);
    std::ostringstream out;
    EXPECT_FALSE(data.write(out));
    // The stream stays empty, so checking finishes before any text is written.
    EXPECT_EQ(out.str(), "");
    // The general failure comes first, then the row's detail.
    EXPECT_EQ(takeMessages(), std::string("Unable to write file. | ") + r.message);
  }
}

TEST_F(KaModelTextWriteTest, EveryStreamFailureIsReported) {
  KaModelText data;
  fill(data);
  KaMDInclude include;
  include.fileName = "head.mdl";
  data.addInclude(include);
  std::string whole = writtenV2(data);
  ASSERT_NE(whole, "");
  // For each room from 0 up to one byte short of the whole text, the write must fail. The message
  // must start with one of the two prefixes, whichever section the failure hits.
  for (size_t room = 0; room < whole.size(); ++room) {
    testsupport::LimitedBuffer buffer(room);
    std::ostream out(&buffer);
    EXPECT_FALSE(data.write(out)) << room;
    std::string messages = takeMessages();
    EXPECT_TRUE(messages.rfind("Unable to write", 0) == 0 || messages.rfind("Error writing", 0) == 0)
        << room << ": " << messages;
  }
  // A failure inside the coordinate system names each enclosing section.
  testsupport::LimitedBuffer buffer(whole.find("TRANSLATION") + 3);
  std::ostream out(&buffer);
  data.write(out);
  EXPECT_EQ(takeMessages(),
            "Unable to write BODY section. | Unable to write COORDINATE_SYSTEM section. | Error writing file.");
}

TEST_F(KaModelTextWriteTest, Save) {
  testsupport::TempDir dir;
  KaModelText data;
  fill(data);
  // The path string the file is saved to.
  const std::string name = dir / "m.mdl";
  ASSERT_TRUE(data.save(name.c_str())) << takeMessages();
  EXPECT_EQ(testsupport::readFile(name), writtenV2(data));

  // A record that cannot be read back leaves the old file.
  data.vertexGroups.at(0)->coordinates[0].x = std::numeric_limits<float>::infinity();
  // A record that cannot be read back makes save fail. The file name is prepended to the write
  // messages.
  EXPECT_FALSE(data.save(name.c_str()));
  EXPECT_EQ(takeMessages(), "Unable to write '" + name + "'. | Unable to write file. | VERTICES \"v\": a COORDINATES "
                            "value is not a finite number.");
  KaModelText back;
  // The file from the first save still loads.
  EXPECT_TRUE(back.load(name.c_str(), false)) << takeMessages();
  // A failed save to a new name leaves nothing behind: the directory still holds only m.mdl.
  EXPECT_FALSE(data.save((dir / "new.mdl").c_str()));
  takeMessages();
  EXPECT_EQ(dir.names(), std::vector<std::string>{"m.mdl"});

  // A full disk leaves the old file whole.
  data.vertexGroups.at(0)->coordinates[0].x = 0;
  // 200 copies of the body enlarge the text for the full-disk case.
  for (int i = 0; i < 200; ++i) {
    KaMDBody copy = *data.bodies.at(0);
    copy.name = KtStr("copy") + KtStr(std::to_string(i).c_str());
    data.addBody(copy);
  }
  std::string messages =
      testsupport::saveTwiceOnAFullDisk(dir / "big.mdl", [&](const char* n) { return data.save(n); });
  // Only the first message is checked: it names the file that could not be written.
  EXPECT_EQ(messages.substr(0, messages.find(" | ")), "Unable to write '" + (dir / "big.mdl") + "'.");

  // A missing directory makes save fail with an open error for that path.
  EXPECT_FALSE(data.save((dir / "no/such/dir/m.mdl").c_str()));
  EXPECT_NE(takeMessages().find("Unable to open '" + (dir / "no/such/dir/m.mdl") + "'."), std::string::npos);
}

}  // namespace ZTCL_TEST_FILE_ID
