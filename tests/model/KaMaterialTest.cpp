/*
 * Tests for material records: writing a material as text and reading it back, the message each
 * reader failure leaves, texture file-name quoting, texture equality, matching materials in a
 * list, copying and attribute classes, and the two built-in materials. Every read goes through
 * readRecord, which sets the version first because the reader checks it before it accepts texture
 * records. attributesText flattens the attribute list to a string, so two materials can be
 * compared in one check. The tests take the shared messages after each step, so one case's
 * messages do not reach the next check.
 */
#include "model/KaMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "ElementTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using elementtest::written;
using testsupport::takeMessages;

namespace {

// Reads a record as from a file of the given version.
void readRecord(KaMaterial& m, const std::string& record, float version = 1.1f) {
  std::istringstream in(record);
  // The version must be set before read: at 1.0 a texture record is refused (see ReadErrors), so
  // the default of 1.1 lets textures through.
  m.version = version;
  m.read(in);
}

// Gives each attribute as "typeId:values" with blanks between them; an emission attribute with r =
// 0.2 gives "1:0.2,0,0". Any attribute that is not an RGB attribute is printed through Ka_MatFAttr
// as a single value.
std::string attributesText(const KaMaterial& m) {
  std::ostringstream s;
  for (KtListReadCursor<Ka_MatAttr*> c(&m.attributes); !c.atEnd(); c.next()) {
    const Ka_MatAttr* a = c.item();
    // tellp is 0 only before the first attribute is printed, so blanks go between items and never
    // in front.
    if (s.tellp() > 0) s << " ";
    s << a->typeId() << ":";
    if (const Ka_MatRGBAttr* rgb = dynamic_cast<const Ka_MatRGBAttr*>(a))
      s << rgb->r << "," << rgb->g << "," << rgb->b;
    else
      s << static_cast<const Ka_MatFAttr*>(a)->value;
  }
  return s.str();
}

}  // namespace

TEST(KaMaterial, WritesAndReadsBack) {
  KaMaterial m;
  m.id = 5;
  m.name = "skin";
  m.addEmissionAttr()->r = 0.2f;
  m.addDiffuseAttr()->g = 1.0f / 3;
  m.addAlphaAttr()->value = 1;
  m.translucent = true;
  KaTexture t;
  t.fileName = "skin.rgb";
  m.textures.append(t);
  // Each attribute line starts with its type id. The texture takes a 100 line and a -1 line. The
  // 101 line shows up here but not for the non-translucent "plain" material below. A 0 ends the
  // record. The diffuse 1/3 gets nine digits where the others get six, because six decimals would
  // not read back to the same float.
  std::string text = written(m);
  EXPECT_EQ(text,
            "M   5  skin\n"
            "1   0.200000   0.000000   0.000000\n"
            "3   0.000000   0.333333343   0.000000\n"
            "7   1.000000\n"
            "100 1 \"skin.rgb\"\n"
            "-1\n"
            "101 1\n"
            "0\n");
  KaMaterial back;
  // substr(1) drops the leading "M", because the reader starts at the id.
  readRecord(back, text.substr(1));
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(back.id, 5);
  EXPECT_EQ(back.name, "skin");
  EXPECT_TRUE(back.translucent);
  EXPECT_EQ(attributesText(back), attributesText(m));
  ASSERT_EQ(back.textures.count(), 1);
  EXPECT_EQ(back.textures[0], t);
  // Writing the read-back material gives the same text again, so the round trip loses nothing,
  // including the extra digits of 1/3.
  EXPECT_EQ(written(back), text);

  KaMaterial empty;
  empty.name = "plain";
  EXPECT_EQ(written(empty), "M   0  plain\n0\n");
  KaMaterial unnamed;
  // With no name the writer stops after the id, writes no line end, and leaves a message.
  EXPECT_EQ(written(unnamed), "M   0");
  EXPECT_EQ(takeMessages(), "Unable to write material name.");
}

TEST(KaMaterial, Names) {
  struct Row {
    const char* record;
    const char* name;
  } rows[] = {
      {"3   \n0\n", "material_3"},
      {"3\n0\n", "material_3"},
      {"3  \t big  toe \n0\n", "bigtoe"},
      {"3 x 0", "x0"},  // the whole rest of the line is the name
  };
  // An empty name becomes "material_" plus the id. Blanks and tabs inside a name are dropped. The
  // name runs to the line end, so in "3 x 0" the 0 becomes part of the name and is not read as the
  // end of the record.
  for (const Row& r : rows) {
    KaMaterial m;
    readRecord(m, r.record);
    EXPECT_EQ(m.name, r.name) << r.record;
  }
  // Clears whatever the rows left on the message stack, so the check at the end of the test sees
  // only the round trip's messages.
  takeMessages();

  // Blanks survive the write and are dropped on reading; a line end in a name
  // is written as a blank and cannot split the record.
  KaMaterial spaced;
  spaced.name = " big toe\n3 1 1 1 ";
  std::string text = written(spaced);
  // The line end inside the name is written as a blank, so "3 1 1 1" stays on the name line. The
  // zero attribute count after reading shows it was not taken as a diffuse attribute.
  EXPECT_EQ(text, "M   0   big toe 3 1 1 1 \n0\n");
  KaMaterial back;
  readRecord(back, text.substr(1));
  EXPECT_EQ(back.name, "bigtoe3111");
  EXPECT_EQ(back.attributes.count(), 0u);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaMaterial, ReadErrors) {
  struct Row {
    const char* record;
    float version;
    const char* messages;
    size_t attributes;
    int textures;
  } rows[] = {
      {"x", 1.1f, "Unable to read id.", 0, 0},
      {"3", 1.1f, "Unable to read material name.", 0, 0},
      {"3 m\n", 1.1f, "Unable to read material attribute type.", 0, 0},
      {"3 m\n1 1 1", 1.1f, "Unable to read material emission attribute.", 0, 0},
      {"3 m\n2 1 1 x", 1.1f, "Unable to read material ambient attribute.", 0, 0},
      {"3 m\n3 1", 1.1f, "Unable to read material diffuse attribute.", 0, 0},
      {"3 m\n4", 1.1f, "Unable to read material specular attribute.", 0, 0},
      {"3 m\n1 1 1 1\n5 x", 1.1f, "Unable to read material shininess attribute.", 1, 0},
      {"3 m\n7 x", 1.1f, "Unable to read material alpha attribute.", 0, 0},
      {"3 m\n5 30\n6 1\n0\n", 1.1f, "Unknown material attribute 6.", 1, 0},
      {"3 m\n5 30\n100 1 \"a.rgb\" -1\n0\n", 1.0f,
       "The data file version (1.00) does not support textures. Support for textures began with version 1.10.", 1, 0},
      {"3 m\n100 1 \"a.rgb\n-1\n0\n", 1.1f, "Unable to read texture data. | Unterminated texture file name.", 0, 1},
      {"3 m\n100 1 \"a.rgb", 1.1f,
       "Unable to read texture data. | Unable to read texture file name. | Unable to read character.", 0, 1},
      {"3 m\n100 1 \"a\\", 1.1f,
       "Unable to read texture data. | Unable to read texture file name. | Unable to read character.", 0, 1},
      {"3 m\n100 2\n[\n]\n-1\n0\n", 1.1f, "Unable to read texture data. | Explicit texture images not implemented.", 0,
       1},
      {"3 m\n100 3\n", 1.1f, "Unable to read texture data. | Unknown texture image specification.", 0, 1},
      {"3 m\n100 x\n", 1.1f, "Unable to read texture data. | Unable to read texture data type.", 0, 1},
      {"3 m\n100 1 'a' 4 5 x\n", 1.1f, "Unable to read texture data. | Unable to read texture parameter type.", 0, 1},
      {"3 m\n100 1 'a\rb' -1\n0\n", 1.1f, "Unable to read texture data. | A name field holds a carriage return.", 0, 1},
  };
  // Each row gives the record, the file version, the expected messages joined with " | ", and the
  // attribute and texture counts left behind.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.record);
    KaMaterial m;
    readRecord(m, r.record, r.version);
    EXPECT_EQ(takeMessages(), r.messages);
    // Attributes read before a failure are kept. In the shininess row the emission "1 1 1 1"
    // stays, so the count is 1.
    EXPECT_EQ(m.attributes.count(), r.attributes);
    // A texture whose data fail to read is still in the list, so those rows expect one texture.
    EXPECT_EQ(m.textures.count(), r.textures);
  }
}

TEST(KaTexture, FileNamesReadBackAsWritten) {
  const char* names[] = {"x\"y\\z.rgb", "plain.rgb", "with blank.rgb", "", "a\nb", "\\\\server\\\"q\""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    KaTexture t;
    t.fileName = name;
    t.textureType = 2;
    t.textureUnit = 2;
    std::ostringstream out;
    t.write(out);
    // The reader starts after the "100 " tag, just as the material reader calls it after reading
    // the type.
    std::istringstream in(out.str().substr(4));  // after "100 "
    KaTexture back;
    back.read(in);
    EXPECT_EQ(takeMessages(), "");
    EXPECT_EQ(back.fileName, name);
    // textureType and textureUnit were set to 2 before writing, but the defaults 0 and -1 come
    // back.
    EXPECT_EQ(back.textureType, 0);  // neither kind nor unit is part of the record
    EXPECT_EQ(back.textureUnit, -1);
  }
  KaTexture t;
  t.fileName = "x\"y\\z.rgb";
  std::ostringstream out;
  t.write(out);
  // Inside the double quotes, a quote and a backslash are each escaped with a backslash.
  EXPECT_EQ(out.str(), "100 1 \"x\\\"y\\\\z.rgb\"\n-1\n");

  // Any character delimits a name read back; parameters before -1 are skipped.
  std::istringstream other("1\n  |a\\|b|  4 5 -1 rest");
  KaTexture read;
  // The first non-blank character, here '|', is taken as the name's delimiter, and "\|" escapes
  // it. The numbers 4 and 5 are skipped up to -1, and the stream is left just after it, so "rest"
  // is the next word.
  read.read(other);
  EXPECT_EQ(read.fileName, "a|b");
  std::string rest;
  other >> rest;
  EXPECT_EQ(rest, "rest");

  KaTexture explicitImage;
  explicitImage.imageSource = KaTexture::kExplicit;
  std::ostringstream e;
  explicitImage.write(e);
  // An explicit image is written as a placeholder block between brackets. The reader refuses kind
  // 2 with "Explicit texture images not implemented".
  EXPECT_EQ(e.str(), "100 2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n-1\n");
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaTexture, CopiesAndEquality) {
  KaTexture a;
  a.fileName = "a.rgb";
  a.textureType = 1;
  a.textureUnit = 3;
  KaTexture b(a);
  EXPECT_EQ(b, a);
  b.textureUnit = 2;
  // Equality compares the unit as well as the file name and type: changing only textureUnit makes
  // the copies differ.
  EXPECT_NE(b, a);
  b = a;
  EXPECT_EQ(b, a);
  b.fileName = "b.rgb";
  EXPECT_NE(b, a);
  KaTexture unnamed;
  EXPECT_NE(unnamed, a);
  EXPECT_EQ(unnamed, KaTexture());
}

TEST(KaMaterial, FindEqual) {
  KaMaterial a, b, c, m;
  a.id = 1;
  a.name = "a";
  a.addAmbientAttr()->r = 0.5f;
  a.addShininessAttr()->value = 30;
  b.id = 2;
  b.addShininessAttr()->value = 30;
  b.addAmbientAttr()->r = 0.5f;
  c.id = 3;
  c.name = "c";
  c.addAmbientAttr()->r = 0.5f;
  c.addShininessAttr()->value = 30;
  KaTexture t;
  t.fileName = "c.rgb";
  c.textures.append(t);
  m.id = 9;
  m.name = "m";
  m.addAmbientAttr()->r = 0.5f;
  m.addShininessAttr()->value = 30;
  m.textures.append(t);

  KtList<KaMaterial*> list;
  list.append(&b);
  list.append(&a);
  list.append(&c);
  // b comes first in the list, but its attributes are in another order. a matches even though it
  // has no texture while m has one, so with false textures are not compared. With true only c,
  // whose texture equals m's, matches. Neither hit shares m's id or name.
  EXPECT_EQ(KaMaterial::findEqual(list, m, false), &a);  // ids, names and order of the list
  EXPECT_EQ(KaMaterial::findEqual(list, m, true), &c);
  EXPECT_FALSE(KaMaterial::sameAttributes(a, b));  // the same attributes in another order

  m.translucent = true;
  // Translucency is compared in both modes; once m is translucent, no material in the list
  // matches.
  EXPECT_EQ(KaMaterial::findEqual(list, m, false), nullptr);
  m.translucent = false;
  static_cast<Ka_MatFAttr*>(m.attributes.at(1))->value = NAN;
  static_cast<Ka_MatFAttr*>(a.attributes.at(1))->value = NAN;
  // Attribute 1 is shininess in both materials. NaN compares unequal to itself, so equal NaN
  // values still make the attributes differ.
  EXPECT_FALSE(KaMaterial::sameAttributes(a, m));
}

TEST(KaMaterial, CopiesAndAttributes) {
  KaMaterial m;
  m.id = 4;
  m.name = "m";
  m.version = 1.1f;
  m.translucent = true;
  // KaSetDefaultMaterial replaces the id (4 becomes 7), the name and the attributes. The copy
  // shows that translucency, version and the texture added after it stay.
  KaSetDefaultMaterial(m, 7);
  KaTexture t;
  t.fileName = "m.rgb";
  m.textures.append(t);

  KaMaterial copy(m);
  EXPECT_EQ(attributesText(copy), attributesText(m));
  // The copy's attributes are new objects and not shared pointers, so deleting one material's list
  // leaves the other's intact.
  EXPECT_NE(copy.attributes.at(0), m.attributes.at(0));
  EXPECT_EQ(copy.id, 7);
  EXPECT_EQ(copy.name, "default_material");
  EXPECT_TRUE(copy.translucent);
  EXPECT_EQ(copy.version, 1.1f);
  EXPECT_EQ(copy.textures.count(), 1);

  KaMaterial assigned;
  assigned.addAlphaAttr();
  // Assignment replaces the alpha attribute already in the target instead of adding to it.
  assigned = m;
  EXPECT_EQ(attributesText(assigned), attributesText(m));

  copy.clear();
  EXPECT_EQ(copy.attributes.count(), 0u);
  EXPECT_EQ(copy.id, 0);
  EXPECT_TRUE(copy.name.isNull());
  EXPECT_EQ(copy.textures.count(), 1);  // textures, version and translucency stay
  EXPECT_TRUE(copy.translucent);

  // addAttribute picks the class by kind.
  KaMaterial x;
  KaMatDiffuseAttr relabelled(0.25f, 0.5f, 1);
  relabelled.kind = Ka_MatAttr::kSpecular;
  // The returned attribute's class follows the kind field, not the class of the argument: a
  // diffuse object relabelled specular gives a KaMatSpecularAttr.
  Ka_MatAttr* added = x.addAttribute(relabelled);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->typeId(), KaMatSpecularAttr::kTypeId);
  relabelled.kind = 6;
  EXPECT_EQ(x.addAttribute(relabelled), nullptr);
  relabelled.kind = Ka_MatAttr::kAlpha;  // a colour cannot be an alpha
  EXPECT_EQ(x.addAttribute(relabelled), nullptr);
  // Only the first addAttribute call succeeded. The unknown kind 6 and the colour relabelled as
  // alpha both returned null and added nothing.
  EXPECT_EQ(x.attributes.count(), 1u);
  EXPECT_EQ(x.addShininessAttr()->value, 0);
  EXPECT_EQ(x.addAlphaAttr()->value, 0);

  // Values move within a family only; clones keep class and value.
  KaMatAmbientAttr ambient;
  // Copying from another colour family member takes r, g and b but keeps the target's own kind.
  ambient.setValueFrom(KaMatEmissionAttr(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(ambient.b, 0.3f);
  EXPECT_EQ(ambient.kind, Ka_MatAttr::kAmbient);
  // A single-valued alpha source is ignored by a colour target, so r stays 0.1.
  ambient.setValueFrom(KaMatAlphaAttr(0.5f));
  EXPECT_EQ(ambient.r, 0.1f);
  Ka_MatAttr* clone = KaMatAlphaAttr(0.5f).clone();
  EXPECT_EQ(clone->typeId(), 7);
  float packed[4] = {};
  // pack writes the type id followed by the values and returns a pointer just past them: 2 floats
  // for alpha and 4 for a colour.
  EXPECT_EQ(clone->pack(packed) - packed, 2);
  EXPECT_EQ(packed[0], 7);
  EXPECT_EQ(packed[1], 0.5f);
  EXPECT_EQ(ambient.pack(packed) - packed, 4);
  EXPECT_EQ(packed[0], 2);
  EXPECT_EQ(packed[3], 0.3f);
  delete clone;
}

TEST(KaMaterial, BuiltInMaterials) {
  KaMaterial bone, def;
  KaSetBoneMaterial(bone, 1);
  KaSetDefaultMaterial(def, 2);
  EXPECT_EQ(bone.name, KaBoneMaterialName());
  EXPECT_EQ(bone.name, "bone_material");
  EXPECT_EQ(def.name, "default_material");
  EXPECT_EQ(bone.id, 1);
  EXPECT_EQ(def.id, 2);
  // Both built-ins carry attribute types 1 to 5 and 7 in this order, with no type 6. They differ
  // only in the values.
  EXPECT_EQ(attributesText(bone), "1:0,0,0 2:0.7,0.7,0.7 3:0.7,0.7,0.7 4:0,0,0 5:30 7:1");
  EXPECT_EQ(attributesText(def), "1:0,0,0 2:0.1402,0.1429,0.1429 3:0.5,0.5,0.5 4:0.1959,0.1959,0.1959 5:60 7:1");
  // Index 1 is the ambient attribute. Its red channel is held as the float nearest 0.1402, and the
  // check above only sees four printed digits.
  EXPECT_EQ(static_cast<Ka_MatRGBAttr*>(def.attributes.at(1))->r, 0.1402f);
}

}  // namespace ZTCL_TEST_FILE_ID
