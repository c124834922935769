/*
 * Checks light records ('I') and lighting-model records ('G'). Both read coded attributes until a
 * 0, then write back the subset their writer supports. Further tests cover spot exponent clipping
 * with a warning, read errors that name the failing attribute, copies, presets, and the packing of
 * attributes into float arrays. kinds lists each attribute's kind in list order.
 */
#include "model/KaLight.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ElementTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using elementtest::written;
using testsupport::takeMessages;

namespace {


std::vector<int> kinds(const KtList<Ka_LightAttr*>& list) {
  std::vector<int> out;
  for (KtListReadCursor<Ka_LightAttr*> c(&list); !c.atEnd(); c.next()) out.push_back(c.item()->kind);
  return out;
}

}  // namespace

TEST(KaLight, WritesWhatItReads) {
  // The record holds id 1 and on 1, then code 101 with three floats, code 102 with four, and 0 to
  // end the list.
  std::istringstream in(" 1 1\n101 1 1 1\n102 0 0 1 1\n0\n");
  KaLight light;
  light.read(in);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(written(light),
            "I   1   1\n"
            "101   1.000000   1.000000   1.000000\n"
            "102   0.000000   0.000000   1.000000   1.000000\n"
            "0\n");
  ASSERT_NE(light.diffuse(), nullptr);
  ASSERT_NE(light.position(), nullptr);
  EXPECT_EQ(light.position()->w, 1);
  // Only attributes present in the record exist; the accessors return null for the rest.
  EXPECT_EQ(light.specular(), nullptr);

  // Every attribute the record carries reads back the same.
  std::istringstream all("7 0\n2 0.1 0.2 0.3\n103 0 0 -1\n104 10 20\n0\n");
  KaLight full;
  full.read(all);
  std::string text = written(full);
  EXPECT_EQ(text,
            "I   7   0\n"
            "2   0.100000   0.200000   0.300000\n"
            "103   0.000000   0.000000   -1.000000\n"
            "104   10.000000   20.000000\n"
            "0\n");
  std::istringstream back(text.substr(1));
  KaLight again;
  again.read(back);
  EXPECT_EQ(written(again), text);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaLight, SpotExponentIsClippedWithAWarning) {
  struct Row {
    const char* value;
    float exponent;
    const char* messages;
  } rows[] = {
      {"200", 128,
       "Warning: Warning while reading light id 1.\nSpot light exponent (200.000000) should be between 0.0 and "
       "128.0.  Value clipped to 128.000000."},
      {"-5", 0,
       "Warning: Warning while reading light id 1.\nSpot light exponent (-5.000000) should be between 0.0 and "
       "128.0.  Value clipped to 0.000000."},
      {"128", 128, ""},
      {"0", 0, ""},
  };
  for (const Row& r : rows) {
    // No 0 terminator follows. An exponent outside 0..128 is clipped to the nearer end, while the
    // cutoff 45 is kept.
    std::istringstream in(std::string("1 1 104 ") + r.value + " 45 0");
    KaLight light;
    light.read(in);
    ASSERT_NE(light.spotLight(), nullptr) << r.value;
    EXPECT_EQ(light.spotLight()->exponent, r.exponent);
    EXPECT_EQ(light.spotLight()->cutoff, 45);
    EXPECT_EQ(takeMessages(true), r.messages);
  }
}

TEST(KaLight, ReadErrors) {
  struct Row {
    const char* record;
    const char* messages;
    size_t attributes;
  } rows[] = {
      {"x", "Unable to read light id.", 0},
      {"1 2 0", "Unable to read light on/off status.", 0},
      {"1 1 x", "Unable to read light attribute status.", 0},
      {"1 1 101 1 1", "Unable to read light color attribute.", 0},
      {"1 1 101 1 1 1 2 1 x", "Unable to read light ambient attribute.", 1},
      {"1 1 102 1 1 1", "Unable to read light position attribute.", 0},
      {"1 1 103 1 1", "Unable to read light spot direction attribute.", 0},
      {"1 1 104 1", "Unable to read light spot light attribute.", 0},
      {"1 1 105 1", "Invalid light attribute.", 0},
  };
  for (const Row& r : rows) {
    std::istringstream in(r.record);
    KaLight light;
    light.read(in);
    EXPECT_EQ(takeMessages(), r.messages) << r.record;
    // An attribute read in full before a failure stays, so the ambient row leaves one attribute.
    EXPECT_EQ(light.attributes.count(), r.attributes) << r.record;
  }
}

TEST(KaLight, SpecularAttenuationAndLocalViewerWriteNoLine) {
  KaLight light;
  light.id = 2;
  light.on = true;
  light.attributes.append(new KaLightSpecularAttr(1, 1, 1));
  light.attributes.append(new KaLightAttenuationAttr(1, 0.5f, 0.25f));
  light.attributes.append(new KaLightLocalViewerAttr(1));
  light.attributes.append(new KaLightDiffuseAttr(0.5f, 0.25f, 0.125f));
  // Diffuse is the only line written, with code 101, after three attributes that write nothing.
  EXPECT_EQ(written(light), "I   2   1\n101   0.500000   0.250000   0.125000\n0\n");
}

TEST(KaLight, CopiesAndPresets) {
  KaLight light;
  light.setSpotLight();
  // setSpotLight fills the list in this fixed kind order.
  EXPECT_EQ(kinds(light.attributes), (std::vector<int>{3, 6, 7, 1, 0, 2, 5}));
  light.attributes.append(new KaLightLocalViewerAttr(1));
  light.id = 4;
  light.on = true;
  light.eyeCoordinates = true;
  light.visibleShadowVolumes = true;
  light.userFlag = true;

  KaLight copy(light);
  EXPECT_EQ(kinds(copy.attributes), (std::vector<int>{3, 6, 7, 1, 0, 2, 5}));
  EXPECT_NE(copy.attributes.at(0), light.attributes.at(0));
  EXPECT_EQ(copy.id, 4);
  EXPECT_TRUE(copy.on);
  EXPECT_TRUE(copy.userFlag);
  // The copy takes on and userFlag but not eyeCoordinates or visibleShadowVolumes. The appended
  // local viewer attribute is not copied either, since the kinds match the preset.
  EXPECT_FALSE(copy.eyeCoordinates);
  EXPECT_FALSE(copy.visibleShadowVolumes);
  EXPECT_EQ(copy.attenuation()->third, 0);
  EXPECT_EQ(copy.spotLight()->cutoff, 20);
  EXPECT_EQ(copy.spotDirection()->z, -1);

  light.clear();
  EXPECT_EQ(light.attributes.count(), 0u);
  EXPECT_EQ(light.id, 0);
  EXPECT_FALSE(light.on);
  EXPECT_FALSE(light.userFlag);
  // clear empties the list and resets the flags, yet leaves eyeCoordinates true.
  EXPECT_TRUE(light.eyeCoordinates);

  struct Preset {
    void (KaLight::*set)();
    std::vector<int> kinds;
  } presets[] = {
      {&KaLight::setPointLight, {3, 1, 0, 2, 5}},
      {&KaLight::setDirectionalLight, {1, 0, 2, 5, 3}},
      {&KaLight::setAmbientLight, {1, 0, 2}},
  };
  for (const Preset& p : presets) {
    KaLight l;
    (l.*p.set)();
    EXPECT_EQ(kinds(l.attributes), p.kinds);
  }
  KaLight directional;
  directional.setDirectionalLight();
  EXPECT_EQ(directional.position()->w, 0);
  // A directional light has position w 0 and a specular red of 1.
  EXPECT_EQ(directional.specular()->r, 1);

  // Attributes that do not belong to their kind's class are not copied.
  KaLight odd;
  odd.addAttribute(KaLightLocalViewerAttr(1));
  KaLightAmbientAttr mislabelled(1, 1, 1);
  mislabelled.kind = Ka_LightAttr::kPosition;
  odd.addAttribute(mislabelled);
  odd.addAttribute(KaLightAmbientAttr(1, 1, 1));
  // Only the ambient attribute whose class matches its kind is kept; the local viewer and the
  // mislabelled one are dropped.
  EXPECT_EQ(kinds(odd.attributes), std::vector<int>{1});
}

TEST(KaLight, PackedAttributes) {
  struct Row {
    const Ka_LightAttr* attribute;
    std::vector<float> packed;
  };
  KaLightDiffuseAttr diffuse(0.1f, 0.2f, 0.3f);
  KaLightAmbientAttr ambient(0.4f, 0.5f, 0.6f);
  KaLightSpecularAttr specular(1, 1, 1);
  KaLightSpotDirectionAttr direction(0, 0, -1);
  KaLightPosAttr position(1, 2, 3, 1);
  KaLightLocalViewerAttr viewer(1);
  KaLightAttenuationAttr attenuation(1, 0.5f, 0.25f);
  KaLightSpotLightAttr spot(10, 30);
  const Row rows[] = {
      {&diffuse, {101, 0.1f, 0.2f, 0.3f}}, {&ambient, {2, 0.4f, 0.5f, 0.6f}},  {&specular, {101, 1, 1, 1}},
      {&direction, {103, 0, 0, -1}},       {&position, {102, 1, 2, 3, 1}},    {&viewer, {201, 1}},
      {&attenuation, {202, 1, 0.5f}},      {&spot, {104, 10, 30}},
  };
  for (const Row& r : rows) {
    // Eight floats cover the longest packing, position's five values; pack returns one past the
    // last float written.
    float buffer[8] = {};
    float* end = r.attribute->pack(buffer);
    // Each packing starts with the record code, which is 101 for both diffuse and specular.
    // Attenuation packs only its first two factors.
    EXPECT_EQ(std::vector<float>(buffer, end), r.packed) << r.attribute->typeId();
  }
}

TEST(KaLightingModel, ReadsWritesAndCopies) {
  // The model record holds id 1 and on 1, then attenuation 202 with two values, ambient 2, local
  // viewer 201, and 0.
  std::istringstream in("1 1\n202 1 0.5\n2 0.1 0.2 0.3\n201 1\n0\n");
  KaLightingModel model;
  model.read(in);
  EXPECT_EQ(takeMessages(), "");
  std::string text = written(model);
  EXPECT_EQ(text,
            "G   1   1\n"
            "202   1.000000   0.500000\n"
            "2   0.100000   0.200000   0.300000\n"
            "201   1.000000\n"
            "0\n");
  const KaLightAttenuationAttr* attenuation = static_cast<const KaLightAttenuationAttr*>(model.attributes.at(0));
  // The third attenuation factor, absent from the record, reads as 0.
  EXPECT_EQ(attenuation->third, 0);
  float packed[4] = {};
  EXPECT_EQ(attenuation->pack(packed) - packed, 3);
  EXPECT_EQ(packed[0], 202);
  EXPECT_EQ(packed[1], 1);
  EXPECT_EQ(packed[2], 0.5f);
  EXPECT_EQ(model.ambient()->g, 0.2f);

  model.addAttribute(KaLightDiffuseAttr(1, 1, 1));
  model.addAttribute(KaLightSpotLightAttr(1, 2));
  model.addAttribute(KaLightPosAttr(0, 0, 1, 0));
  // addAttribute keeps the three added attributes too, but the copy takes only the first three,
  // those read from the record.
  EXPECT_EQ(kinds(model.attributes), (std::vector<int>{5, 1, 4, 0, 7, 3}));
  KaLightingModel copy(model);
  EXPECT_EQ(kinds(copy.attributes), (std::vector<int>{5, 1, 4}));
  EXPECT_EQ(copy.id, 1);
  EXPECT_TRUE(copy.on);

  struct Row {
    const char* record;
    const char* messages;
  } rows[] = {
      {"x", "Unable to read lighting model id."},
      {"1 7", "Unable to read lighting model on/off status."},
      {"1 1", "Unable to read lighting model attribute type."},
      {"1 1 201 x", "Unable to read lighting model local viewer attribute."},
      {"1 1 202 1 x", "Unable to read lighting model attenuation attribute."},
      {"1 1 2 1 1", "Unable to read lighting model ambient attribute."},
      {"1 1 101 1 1 1 0", "Unknown lighting model attribute type 101."},
  };
  // Code 101, which a light accepts, is unknown to a lighting model, and an on/off value of 7
  // fails.
  for (const Row& r : rows) {
    std::istringstream bad(r.record);
    KaLightingModel m;
    m.read(bad);
    EXPECT_EQ(takeMessages(), r.messages) << r.record;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
