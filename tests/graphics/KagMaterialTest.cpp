/*
 * Tests KagMaterial. Without GL it checks translucency from the alpha value, alpha attributes and
 * texture alpha, attribute lookup and setting, the diffuse tint, the version one text section,
 * conversion to and from KaMaterial and KaMDMaterial, and copying. Under GL it checks the compiled
 * display list, apply() binding textures and making the material current, and the colour helpers.
 * Textures come from a registry shared by all materials, so the fixture writes two small Netpbm
 * images per test and empties the registry, the texture units and the current material afterwards.
 * Every read or conversion failure is checked through the messages left on the stack.
 */
#include "tests/support/GLTestContext.h"

#include "graphics/KagMaterial.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/KagPicker.h"
#include "graphics/KgTexture.h"
#include "math/KtFColor.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModelText.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// Writes the version one section and returns the text. The test fails if writeV1 reports failure.
std::string writtenV1(const KagMaterial& m) {
  bool ok = false;
  std::string text = testsupport::writtenToFile([&](FILE* out) { return m.writeV1(out); }, &ok);
  EXPECT_TRUE(ok);
  return text;
}

// Reads a section from the text (the letter "M" already consumed).
bool readV1From(KagMaterial& m, const std::string& text) {
  return testsupport::readFromFile(text, [&](FILE* in) { return m.readV1(in); });
}

// A model material with the given id, the name "grey", a diffuse colour and a shininess.
KaMaterial greyMaterial(int id) {
  KaMaterial m;
  m.id = id;
  m.name = "grey";
  m.addAttribute(KaMatDiffuseAttr(0.8f, 0.8f, 0.8f));
  m.addAttribute(KaMatShininessAttr(10));
  return m;
}

// A model texture record with the given file name, type and unit.
KaTexture textureRecord(const std::string& file, int type, int unit) {
  KaTexture t;
  t.fileName = file.c_str();
  t.textureType = type;
  t.textureUnit = unit;
  return t;
}

// Each test ends with no texture in the registry, none bound and no current material.
class KagMaterialTest : public testsupport::MessageStackTest {
protected:
  void SetUp() override {
    MessageStackTest::SetUp();
    // opaque.ppm has three channels. clear.pam has four and makes a material that holds it
    // translucent.
    testsupport::writeNetpbm(dir_ / "opaque.ppm", 2, 2, 3, std::string(12, '\x40'));
    testsupport::writeNetpbm(dir_ / "clear.pam", 2, 1, 4, std::string("\1\2\3\xFF\4\5\6\x80", 8));
  }
  void TearDown() override {
    KagMaterial::unbindCurrent();
    KgTexture::unbindAllUnits();
    destroyAllTextures();
    MessageStackTest::TearDown();
  }
  // Gets the texture for a file in the temporary directory from the registry. A null result fails
  // the test and shows the messages.
  KgTexture* texture(const char* name, int type = KgTexture::k2d) {
    KgTexture* t = createTexture((dir_ / name).c_str(), type);
    EXPECT_NE(t, nullptr) << takeMessages();
    return t;
  }

  testsupport::TempDir dir_;
};

TEST_F(KagMaterialTest, TranslucencyFollowsAlphaValueTexturesAndAlphaAttributes) {
  KagMaterial m;
  EXPECT_FALSE(m.isTranslucent());
  // An alpha attribute of 0.5 makes the material translucent. computeTranslucent returns the new
  // state.
  m.addAlphaAttr()->value = 0.5f;
  EXPECT_TRUE(m.computeTranslucent());
  // setAlpha returns true only when the value changes, so the second call with 1.0 returns false.
  EXPECT_TRUE(m.setAlpha(1.0f));
  EXPECT_FALSE(m.isTranslucent());  // the alpha value overrides the attribute
  EXPECT_FALSE(m.setAlpha(1.0f));
  // clearAlpha returns whether a value was set. Once it is cleared, the attribute decides again.
  EXPECT_TRUE(m.clearAlpha());
  EXPECT_TRUE(m.isTranslucent());
  EXPECT_FALSE(m.clearAlpha());
  m.removeAttributes();
  EXPECT_FALSE(m.isTranslucent());

  // With no attributes, an alpha value below 1 alone makes the material translucent.
  EXPECT_TRUE(m.setAlpha(0.5f));
  EXPECT_TRUE(m.isTranslucent());
  EXPECT_TRUE(m.clearAlpha());
  EXPECT_FALSE(m.isTranslucent());

  // A texture without alpha changes nothing. One with alpha makes the material translucent, but
  // only while textures are enabled.
  m.addTexture(texture("opaque.ppm"));
  EXPECT_FALSE(m.isTranslucent());
  m.addTexture(texture("clear.pam"));
  EXPECT_TRUE(m.isTranslucent());
  m.setTexturesEnabled(false);
  EXPECT_FALSE(m.isTranslucent());
  m.setTexturesEnabled(true);
  EXPECT_TRUE(m.isTranslucent());
  // An alpha value of 1 also overrides texture alpha.
  m.setAlpha(1.0f);
  EXPECT_FALSE(m.isTranslucent());
  m.clearAlpha();
  EXPECT_FALSE(m.clearTextures());
  // The material's list is empty after clearing.
  EXPECT_EQ(m.textureCount(), 0);
  EXPECT_EQ(KgTextureCount(), 2);  // the registry keeps them
}

TEST_F(KagMaterialTest, AttributesAreFoundSetAndCopied) {
  KagMaterial m;
  EXPECT_EQ(m.findAttr(Ka_MatAttr::kDiffuse), nullptr);
  // On an empty material setAttr adds. addDiffuseAttr then appends a second diffuse attribute, and
  // the next setAttr overwrites the first one.
  m.setAttr(KaMatDiffuseAttr(0.1f, 0.2f, 0.3f));
  m.addDiffuseAttr()->r = 1;
  m.setAttr(KaMatDiffuseAttr(0.4f, 0.5f, 0.6f));  // into the first of its kind
  ASSERT_EQ(m.attributes().count(), 2u);
  // findAttr returns the first attribute of its kind, which now holds (0.4, 0.5, 0.6).
  const Ka_MatRGBAttr* first = dynamic_cast<const Ka_MatRGBAttr*>(m.findAttr(Ka_MatAttr::kDiffuse));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->g, 0.5f);

  KagMaterial other;
  // The copied attributes are new objects, so their addresses differ.
  other.copyAttributes(m.attributes());
  EXPECT_EQ(other.attributes().count(), 2u);
  EXPECT_NE(other.findAttr(Ka_MatAttr::kDiffuse), m.findAttr(Ka_MatAttr::kDiffuse));
  // clear drops the attributes and resets the id to 0.
  other.clear();
  EXPECT_EQ(other.attributes().count(), 0u);
  EXPECT_EQ(other.id(), 0u);
}

TEST_F(KagMaterialTest, TintChangesOnlyWhenSomethingDoes) {
  KagMaterial m;
  // An amount of 0 counts as no tint, so colour changes at amount 0 return false. Any change in
  // amount, including back to 0, returns true.
  EXPECT_FALSE(m.setDiffuseTint(1, 0, 0, 0));
  EXPECT_FALSE(m.setDiffuseTint(0, 1, 0, 0));
  EXPECT_TRUE(m.setDiffuseTint(0, 1, 0, 0.5f));
  EXPECT_FALSE(m.setDiffuseTint(0, 1, 0, 0.5f));
  EXPECT_TRUE(m.setDiffuseTint(0, 1, 0, 0.25f));
  EXPECT_TRUE(m.setDiffuseTint(0, 1, 0, 0));
  EXPECT_EQ(m.tintAmount(), 0.0f);
  EXPECT_FALSE(m.setDiffuseTint(1, 1, 1, 0));
}

TEST_F(KagMaterialTest, WritesAndReadsTheVersionOneSection) {
  // The model material gives the id, the name and both attributes.
  KagMaterial m(greyMaterial(5));
  EXPECT_EQ(m.id(), 5u);
  EXPECT_EQ(m.name(), KtStr("grey"));
  // The name is not written. Diffuse is code 3, shininess is code 5, and "0" closes the section.
  EXPECT_EQ(writtenV1(m), "M   5\n3   0.800000   0.800000   0.800000\n5   10.000000\n0\n");

  KagMaterial all;
  // Codes 1, 2, 3, 4, 5 and 7 are all read, giving six attributes.
  const std::string text =
      "   17\n1   0.100000   0.200000   0.300000\n2   0.1234567   1e-07   1.000000\n"
      "3   0.500000   0.500000   0.500000\n4   1.000000   1.000000   1.000000\n5   64.000000\n7   0.250000\n0\n";
  ASSERT_TRUE(readV1From(all, text));
  EXPECT_EQ(all.id(), 17u);
  EXPECT_EQ(all.attributes().count(), 6u);
  EXPECT_FALSE(all.isTranslucent());  // reading leaves the flag
  std::string again = writtenV1(all);
  // Values that six decimals cannot hold are written with nine significant digits (0.123456702,
  // 1.00000001e-07). The others keep six decimals, and reading this back writes the same text.
  EXPECT_EQ(again,
            "M   17\n1   0.100000   0.200000   0.300000\n2   0.123456702   1.00000001e-07   1.000000\n"
            "3   0.500000   0.500000   0.500000\n4   1.000000   1.000000   1.000000\n5   64.000000\n7   0.250000\n0\n");
  KagMaterial back;
  ASSERT_TRUE(readV1From(back, again.substr(1)));
  EXPECT_EQ(writtenV1(back), again);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KagMaterialTest, VersionOneFailuresKeepWhatWasRead) {
  std::string missing = dir_ / "none.ppm";
  // Each case gives the data file version, the text after "M", how many attributes should remain
  // and the expected messages joined by " | ".
  struct {
    float version;
    std::string text;
    size_t attributes;
    std::string messages;
  } cases[] = {
      {1.0f, " 1\n3 1 1 1\n100 a.ppm\n0\n", 1,
       "The data file version (1.00) does not support textures. Support for textures began with version 1.10."},
      {1.1f, " 1\n100", 0, "Could not read texture file name."},
      {1.1f, " 1\n100 " + missing + "\n0\n", 0,
       "Could not read texture. | Unable to open \"" + missing + "\". | File does not exist."},
      {1.1f, " 1\n5 3\n6 1\n0\n", 1, "Unknown material attribute 6"},
      {1.1f, " 1\n5 3\n", 1, "Unknown material attribute -1"},
      {1.1f, " 1\nx\n", 0, "Unknown material attribute -1"},
      {1.1f, " \n0\n", 0, "Unable to read id."},
  };
  for (const auto& c : cases) {
    KagMaterial m;
    // The version must be set before reading, because it decides whether code 100 is accepted.
    m.setDataFileVersion(c.version);
    EXPECT_FALSE(readV1From(m, c.text)) << c.text;
    EXPECT_EQ(m.attributes().count(), c.attributes) << c.text;
    EXPECT_EQ(takeMessages(), c.messages) << c.text;
  }
}

TEST_F(KagMaterialTest, VersionOneTexturesTakeTheWholeFileNameWord) {
  // A name longer than a small fixed buffer would hold.
  std::string name(200, 't');
  testsupport::writeNetpbm(dir_ / (name + ".ppm"), 2, 1, 3, std::string("\xFF\0\0\0\xFF\0", 6));
  std::string file = dir_ / (name + ".ppm");
  KagMaterial m;
  m.setDataFileVersion(1.1f);
  // The file name is the whole word between the spaces, whatever its length, and the diffuse line
  // after it is still read.
  ASSERT_TRUE(readV1From(m, " 2\n100   " + file + "   \n3 1 0 0\n0\n")) << takeMessages();
  ASSERT_EQ(m.textureCount(), 1);
  EXPECT_EQ(m.texture(0)->fileName(), KtStr(file.c_str()));
  EXPECT_EQ(m.attributes().count(), 1u);
}

TEST_F(KagMaterialTest, ATextureThatCannotBeReadOnlyWarns) {
  KaMaterial model = greyMaterial(3);
  std::string missing = dir_ / "none.ppm";
  model.textures.append(textureRecord(missing, KgTexture::k2d, 0));
  model.textures.append(textureRecord((dir_ / "opaque.ppm"), KgTexture::k2d, 2));
  KagMaterial m(model);
  // A texture that cannot be read gives warnings and is skipped. The constructor still succeeds.
  EXPECT_EQ(takeMessages(true), "Warning: Could not read texture. | Warning: Unable to open \"" + missing +
                                    "\". | File does not exist.");
  ASSERT_EQ(m.textureCount(), 1);
  // The remaining texture keeps the unit from its record, 2.
  EXPECT_EQ(m.texture(0)->unit(), 2);
  EXPECT_EQ(m.texture(0)->fileName(), KtStr((dir_ / "opaque.ppm").c_str()));
}

TEST_F(KagMaterialTest, ModelMaterialsConvertBothWays) {
  // Sets the variable for this scope, so names starting with $ZTCL_MATERIAL_DIR resolve to the
  // temporary directory when loaded.
  testsupport::ScopedEnv env("ZTCL_MATERIAL_DIR", dir_.path());
  KaMaterial model = greyMaterial(8);
  model.addAttribute(KaMatDiffuseAttr(0.1f, 0.2f, 0.3f));
  model.addAttribute(KaMatAlphaAttr(0.75f));
  model.textures.append(textureRecord("$ZTCL_MATERIAL_DIR/clear.pam", KgTexture::k2d, 1));
  model.textures.append(textureRecord("$ZTCL_MATERIAL_DIR/opaque.ppm", KgTexture::kSphere, 0));
  KagMaterial m(model);
  // Both the 0.75 alpha attribute and clear.pam make the material translucent.
  EXPECT_TRUE(m.isTranslucent());

  KaMaterial out;
  m.toModelMaterial(out);
  EXPECT_EQ(out.id, 8);
  EXPECT_EQ(out.name, KtStr("grey"));
  EXPECT_TRUE(out.translucent);
  // The model's flag is set to match out before the attributes are compared.
  model.translucent = true;
  EXPECT_TRUE(KaMaterial::sameAttributes(out, model));
  ASSERT_EQ(out.textures.count(), 2);
  // toModelMaterial gives back the names as written, with the variable unexpanded, and each
  // texture's type and unit.
  EXPECT_EQ(out.textures[0], textureRecord("$ZTCL_MATERIAL_DIR/clear.pam", KgTexture::k2d, 1));
  EXPECT_EQ(out.textures[1], textureRecord("$ZTCL_MATERIAL_DIR/opaque.ppm", KgTexture::kSphere, 0));

  KagMaterial back(out);
  EXPECT_TRUE(back.isTranslucent());
  ASSERT_EQ(back.textureCount(), 2);
  // Loading the same names again yields the same registry textures, so the pointers are equal.
  EXPECT_EQ(back.texture(0), m.texture(0));
  EXPECT_EQ(back.texture(1), m.texture(1));
  KaMaterial again;
  back.toModelMaterial(again);
  EXPECT_TRUE(KaMaterial::sameAttributes(again, out));
  EXPECT_EQ(again.textures[0], out.textures[0]);
  EXPECT_EQ(again.textures[1], out.textures[1]);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KagMaterialTest, MaterialRecordsConvertBothWays) {
  // The record's fields are optional values that are either set or unset.
  KaMDMaterial record;
  record.name = "paint";
  record.diffuse.set(KtFColor(0.2f, 0.7f, 0.5f));
  record.shininess.set(20);
  record.alpha.set(0.5f);
  std::string missing = dir_ / "none.ppm";
  for (const std::string& name : {missing, dir_ / "opaque.ppm"}) {
    KaMDTexture t;
    t.name = name.c_str();
    t.unit = 1;
    record.textures.append(t);
  }
  // The id is passed separately, because the record does not carry one.
  KagMaterial m(record, 4);
  // The missing texture is skipped with a warning, leaving only opaque.ppm.
  EXPECT_EQ(takeMessages(true).substr(0, 32), "Warning: Could not read texture.");
  EXPECT_EQ(m.id(), 4u);
  EXPECT_EQ(m.name(), KtStr("paint"));
  // The record's alpha is an attribute; the alpha value stays unset.
  EXPECT_TRUE(m.isTranslucent());
  EXPECT_FALSE(m.alpha().isSet());
  // The diffuse, shininess and alpha fields become three attributes, with diffuse first.
  ASSERT_EQ(m.attributes().count(), 3u);
  EXPECT_EQ(m.attributes().at(0)->kind, Ka_MatAttr::kDiffuse);
  ASSERT_EQ(m.textureCount(), 1);
  EXPECT_EQ(m.texture(0)->unit(), 1);

  m.setAlpha(1.0f);
  // Appends a second diffuse attribute after the others.
  m.addDiffuseAttr()->g = 1;
  KaMDMaterial back;
  m.toMaterialRecord(back);
  EXPECT_EQ(back.name, KtStr("paint"));
  // The later diffuse attribute wins; the alpha value is not part of the record.
  EXPECT_EQ(back.diffuse.constValue()->g, 1.0f);
  EXPECT_EQ(*back.alpha.constValue(), 0.5f);
  EXPECT_EQ(*back.shininess.constValue(), 20.0f);
  // Fields the material has nothing for stay unset. Only the texture that was loaded goes into the
  // record.
  EXPECT_FALSE(back.emission.isSet());
  ASSERT_EQ(back.textures.count(), 1);
  EXPECT_EQ(back.textures[0].name, KtStr((dir_ / "opaque.ppm").c_str()));
  EXPECT_EQ(back.textures[0].unit, 1);
}

TEST_F(KagMaterialTest, AContrastMaterialFlipsTheDiffuseColour) {
  KaMDMaterial record;
  record.diffuse.set(KtFColor(0.2f, 0.7f, 0.5f));
  record.specular.set(KtFColor(0.3f, 0.3f, 0.3f));
  KagMaterial m(record, 1);
  // Returns a new material that the caller deletes, with the given id and name. The diffuse (0.2,
  // 0.7, 0.5) becomes (1, 0, 0), and the specular is kept.
  KagMaterial* contrast = KagMaterial::makeContrast(m, 9, "contrast");
  EXPECT_EQ(contrast->id(), 9u);
  EXPECT_EQ(contrast->name(), KtStr("contrast"));
  const auto* d = dynamic_cast<const Ka_MatRGBAttr*>(contrast->findAttr(Ka_MatAttr::kDiffuse));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::vector<float>({d->r, d->g, d->b}), (std::vector<float>{1, 0, 0}));
  const auto* sp = dynamic_cast<const Ka_MatRGBAttr*>(contrast->findAttr(Ka_MatAttr::kSpecular));
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->r, 0.3f);
  delete contrast;
  // Without a diffuse colour only the name changes.
  KagMaterial plain;
  KagMaterial* other = KagMaterial::makeContrast(plain, 2, "other");
  EXPECT_EQ(other->findAttr(Ka_MatAttr::kDiffuse), nullptr);
  delete other;
}

TEST_F(KagMaterialTest, CopiesShareTexturesAndKeepSettings) {
  KagMaterial m(greyMaterial(2));
  m.setAlpha(0.5f);
  m.setUnlitColor(0x123456);
  m.setDiffuseTint(0, 0, 1, 0.5f);
  m.setDataFileVersion(1.1f);
  m.addTexture(texture("opaque.ppm"));
  m.setTexturesEnabled(false);
  // The copy keeps the id, name, alpha, unlit colour, tint, version and attributes, and shares the
  // texture pointer. Textures are enabled in the copy even though m has them disabled. m was never
  // compiled, so the copy has no display list.
  KagMaterial copy(m);
  EXPECT_EQ(copy.id(), 2u);
  EXPECT_EQ(copy.name(), KtStr("grey"));
  EXPECT_EQ(copy.alpha(), m.alpha());
  EXPECT_EQ(copy.unlitColor(), m.unlitColor());
  EXPECT_EQ(copy.tintAmount(), 0.5f);
  EXPECT_EQ(copy.dataFileVersion(), 1.1f);
  EXPECT_TRUE(copy.texturesEnabled());
  EXPECT_EQ(copy.attributes().count(), 2u);
  ASSERT_EQ(copy.textureCount(), 1);
  EXPECT_EQ(copy.texture(0), m.texture(0));
  EXPECT_EQ(copy.displayList(), 0u);
  EXPECT_TRUE(copy.isValid());
}

// ---- under GL ----

struct Compiled {
  // GL material state read back after calling a material's list.
  std::vector<float> emission, ambient, diffuse, specular;
  float shininess;
};

// Compiles the material, calls its list and reads the front colours. Shininess is read from the
// back face, so the expected values also show that the list sets the back face.
Compiled compiledState(KagMaterial& m) {
  m.compile();
  glCallList(m.displayList());
  Compiled c;
  auto get = [](GLenum name) {
    std::vector<float> v(4);
    glGetMaterialfv(GL_FRONT, name, v.data());
    return v;
  };
  c.emission = get(GL_EMISSION);
  c.ambient = get(GL_AMBIENT);
  c.diffuse = get(GL_DIFFUSE);
  c.specular = get(GL_SPECULAR);
  glGetMaterialfv(GL_BACK, GL_SHININESS, &c.shininess);
  return c;
}

TEST_F(KagMaterialTest, CompilesGLDefaultsThenTheAttributes) {
  ZTCL_REQUIRE_GL();
  KagMaterial plain;
  Compiled c = compiledState(plain);
  // Even a plain material's list enables lighting and loads the GL default colours.
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(c.emission, std::vector<float>({0, 0, 0, 1}));
  EXPECT_EQ(c.ambient, std::vector<float>({0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(c.diffuse, std::vector<float>({0.8f, 0.8f, 0.8f, 1}));
  EXPECT_EQ(c.specular, std::vector<float>({0, 0, 0, 1}));
  EXPECT_EQ(c.shininess, 0);

  struct {
    const char* what;
    void (*set)(KagMaterial&);
    std::vector<float> diffuse;
    float shininess;
  } cases[] = {
      {"shininess 200", [](KagMaterial& m) { m.addShininessAttr()->value = 200; }, {0.8f, 0.8f, 0.8f, 1}, 128},
      {"shininess -5", [](KagMaterial& m) { m.addShininessAttr()->value = -5; }, {0.8f, 0.8f, 0.8f, 1}, 0},
      {"shininess NaN", [](KagMaterial& m) { m.addShininessAttr()->value = NAN; }, {0.8f, 0.8f, 0.8f, 1}, 0},
      {"two diffuse",
       [](KagMaterial& m) {
         m.setAttr(KaMatDiffuseAttr(1, 0, 0));
         m.addDiffuseAttr()->b = 1;
       },
       {0, 0, 1, 1},
       0},
      {"tint 1",
       [](KagMaterial& m) {
         m.setAttr(KaMatDiffuseAttr(1, 0, 0));
         m.setDiffuseTint(0, 1, 0, 1);
       },
       {0, 1, 0, 1},
       0},
      {"tint 0.5", [](KagMaterial& m) { m.setDiffuseTint(0, 0, 0, 0.5f); }, {0.4f, 0.4f, 0.4f, 1}, 0},
      {"alpha attribute", [](KagMaterial& m) { m.addAlphaAttr()->value = 0.5f; }, {0.8f, 0.8f, 0.8f, 0.5f}, 0},
      {"alpha value over attribute",
       [](KagMaterial& m) {
         m.addAlphaAttr()->value = 0.5f;
         m.setAlpha(1.0f);
       },
       {0.8f, 0.8f, 0.8f, 1},
       0},
  };
  for (const auto& k : cases) {
    KagMaterial m;
    k.set(m);
    Compiled got = compiledState(m);
    EXPECT_EQ(got.diffuse, k.diffuse) << k.what;
    EXPECT_EQ(got.shininess, k.shininess) << k.what;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(KagMaterialTest, AnUnlitMaterialDrawsItsColourWithoutTexturesOrLighting) {
  ZTCL_REQUIRE_GL();
  KagMaterial m;
  m.setUnlitColor(0xFF0000);  // blue
  m.setAlpha(0.5f);
  m.addTexture(texture("opaque.ppm"));
  m.compile();
  // An unlit material still gets a non-zero list.
  EXPECT_NE(m.displayList(), 0u);
  {
    testgl::GLCallRecorder rec({"glEnable"});
    glCallList(m.displayList());
    EXPECT_EQ(rec.count("glEnable"), 0);  // the list is empty
  }
  glEnable(GL_LIGHTING);
  // apply turns lighting off and sets the current colour: 0xFF0000 with alpha 0.5, which becomes
  // byte 128. It binds no texture and does not become current.
  m.apply();
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(testgl::getFloats(GL_CURRENT_COLOR, 4), std::vector<float>({0, 0, 1, 128.0f / 255.0f}));
  EXPECT_EQ(KgTexture::boundTexture(0), nullptr);
  EXPECT_EQ(KagMaterial::current(), nullptr);
}

TEST_F(KagMaterialTest, ApplyingBindsTexturesOnTheirPositionsAndBecomesCurrent) {
  ZTCL_REQUIRE_GL();
  KgTexture* a = texture("opaque.ppm");
  KgTexture* b = texture("clear.pam");
  KagMaterial first, second;
  first.addTexture(a);
  first.addTexture(b);
  second.addTexture(b);
  // Compiling uploads the textures and gives each the unit of its position in the list.
  first.compile();
  EXPECT_EQ(a->unit(), 0);
  EXPECT_EQ(b->unit(), 1);
  EXPECT_TRUE(a->isUploaded() && b->isUploaded());
  // apply binds each texture on its unit, turns lighting on and becomes current.
  first.apply();
  EXPECT_EQ(KagMaterial::current(), &first);
  EXPECT_EQ(KgTexture::boundTexture(0), a);
  EXPECT_EQ(KgTexture::boundTexture(1), b);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

  // A shared texture's unit is its position in the material compiled last.
  second.compile();
  EXPECT_EQ(b->unit(), 0);
  second.apply();
  EXPECT_EQ(KagMaterial::current(), &second);
  EXPECT_EQ(KgTexture::boundTexture(0), b);
  EXPECT_EQ(KgTexture::boundTexture(1), nullptr);

  // With textures disabled, apply leaves unit 0 empty.
  second.setTexturesEnabled(false);
  second.apply();
  EXPECT_EQ(KgTexture::boundTexture(0), nullptr);
  second.setTexturesEnabled(true);
  second.apply();

  // Setting a plain colour drops the current material, unbinds the textures and turns off lighting
  // and 2D texturing.
  KagSetColor(0x00FF00, 255);
  EXPECT_EQ(KagMaterial::current(), nullptr);
  EXPECT_EQ(KgTexture::boundTexture(0), nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  {
    KagMaterial gone;
    gone.compile();
    gone.apply();
    EXPECT_EQ(KagMaterial::current(), &gone);
  }
  EXPECT_EQ(KagMaterial::current(), nullptr);  // a destroyed material is never current
  first.apply();
  // Clearing the current material stops it being current and deletes its list.
  first.clear();
  EXPECT_EQ(KagMaterial::current(), nullptr);
  EXPECT_EQ(first.displayList(), 0u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(KagMaterialTest, CopiesOfACompiledMaterialCompileTheirOwnList) {
  ZTCL_REQUIRE_GL();
  KagMaterial m(greyMaterial(4));
  m.compile();
  // A copy of a compiled material compiles a list of its own rather than sharing m's.
  KagMaterial copy(m);
  EXPECT_NE(copy.displayList(), 0u);
  EXPECT_NE(copy.displayList(), m.displayList());
}

TEST(KagSetColor, PacksFloatChannelsWithinTheirBytes) {
  ZTCL_REQUIRE_GL();
  struct {
    float r, g, b, a;
    std::vector<double> ub;
  } cases[] = {
      {1.5f, 0.5f, 0, 1, {255, 128, 0, 255}},
      {-1, 0.2f, 1, 0.5f, {0, 51, 255, 128}},
      {NAN, 0, 0, NAN, {0, 0, 0, 0}},
      {0, 0, 0, 3, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    testgl::GLCallRecorder rec({"glColor4ub"});
    KagSetColorF(c.r, c.g, c.b, c.a);
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].args, c.ub) << c.r << " " << c.a;
  }
  EXPECT_EQ(KagAlphaByte(1.0f), 255);
  // Red goes in the low byte, so (1.5, 0.5, 0) packs to 0x0080FF.
  EXPECT_EQ(KtPackColor(1.5f, 0.5f, 0), 0x0080FFu);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
