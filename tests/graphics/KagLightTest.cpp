#include "tests/support/GLTestContext.h"

#include "graphics/KagLight.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// Writes the light to a temporary file and returns the text. The test fails if write reports
// failure.
std::string written(const KagLight& light) {
  bool ok = false;
  std::string text = testsupport::writtenToFile([&](FILE* out) { return light.write(out); }, &ok);
  EXPECT_TRUE(ok);
  return text;
}

// Reads a record from the text (the letter "I" already consumed).
bool readFrom(KagLight& light, const std::string& text) {
  return testsupport::readFromFile(text, [&](FILE* in) { return light.read(in); });
}

// The RGB values of a colour attribute, or an empty vector for an attribute of any other class.
std::vector<float> colour(const Ka_LightAttr* a) {
  const Ka_LightRGBAttr* c = dynamic_cast<const Ka_LightRGBAttr*>(a);
  return c ? std::vector<float>{c->r, c->g, c->b} : std::vector<float>{};
}

class KagLightTest : public testsupport::MessageStackTest {};

TEST_F(KagLightTest, WritesTheRecordLines) {
  KagLight light;
  light.id = 3;
  light.on = true;
  light.addAttribute(KaLightDiffuseAttr(1.0f, 0.5f, 0.25f));
  // Diffuse is written as code 101, with values in six-decimal form separated by three spaces.
  EXPECT_EQ(written(light), "I   3   1\n101   1.000000   0.500000   0.250000\n0\n");

  KagLight some;
  some.addAttribute(KaLightAmbientAttr(0.1f, 0.2f, 0.3f));
  some.addAttribute(KaLightSpecularAttr(1, 1, 1));
  some.addAttribute(KaLightAttenuationAttr(1, 0.5f, 0.25f));
  // Of the three attributes only the ambient one is written, as code 2. Specular and attenuation
  // produce no line.
  EXPECT_EQ(written(some), "I   0   0\n2   0.100000   0.200000   0.300000\n0\n");

  KagLight spot;
  spot.id = 7;
  spot.addAttribute(KaLightPosAttr(1, 2, 3, 1));
  spot.addAttribute(KaLightSpotDirectionAttr(0, -1, 0));
  spot.addAttribute(KaLightSpotLightAttr(2, 45));
  // Position is code 102 with four values, spot direction 103 with three, and the spot light 104
  // with its exponent and cutoff.
  EXPECT_EQ(written(spot),
            "I   7   0\n102   1.000000   2.000000   3.000000   1.000000\n103   0.000000   -1.000000   0.000000\n"
            "104   2.000000   45.000000\n0\n");
}

TEST_F(KagLightTest, ReadsWhatItWrites) {
  KagLight light;
  // The text starts after the "I", as read() expects.
  ASSERT_TRUE(readFrom(light, "   3   1\n101   1.000000   0.500000   0.250000\n0\n"));
  EXPECT_EQ(light.id, 3);
  EXPECT_TRUE(light.on);
  ASSERT_EQ(light.attributes.count(), 1u);
  EXPECT_EQ(light.attributes.at(0)->kind, Ka_LightAttr::kDiffuse);
  EXPECT_EQ(colour(light.attributes.at(0)), std::vector<float>({1.0f, 0.5f, 0.25f}));

  // Every written kind, with values six decimals cannot hold.
  KagLight source;
  source.id = 12;
  source.on = true;
  // These values do not survive six decimals. Writing what was read must give the same text back,
  // and the floats must compare equal.
  source.addAttribute(KaLightAmbientAttr(0.1234567f, 1e-7f, 3));
  source.addAttribute(KaLightPosAttr(1, 2, 3.3333333f, 0));
  source.addAttribute(KaLightSpotDirectionAttr(0, -1, 0.7071068f));
  source.addAttribute(KaLightSpotLightAttr(2.5f, 45));
  std::string text = written(source);
  KagLight back;
  // substr(1) drops the leading "I".
  ASSERT_TRUE(readFrom(back, text.substr(1)));
  EXPECT_EQ(written(back), text);
  EXPECT_EQ(colour(back.attributes.at(0)), std::vector<float>({0.1234567f, 1e-7f, 3}));
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KagLightTest, SkipsUnknownCodesAndTakesALastLineWithoutLineEnd) {
  KagLight light;
  // Head "1 0" gives id 1, off. Code 55 is skipped with its values and no message. Diffuse is
  // kept, and a final "0" with no line end is accepted.
  ASSERT_TRUE(readFrom(light, " 1 0\n55 1 2 3\n101 0 0 1\n0"));
  EXPECT_FALSE(light.on);
  EXPECT_EQ(light.attributes.count(), 1u);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KagLightTest, IncompleteRecordsFail) {
  // Every case fails with the same single message.
  const char* cases[] = {
      "",                          // no head
      " 3\n0\n",                   // head without the on flag
      " 3 1\n",                    // end before "0"
      " 3 1\n101 1 0.5 0.25\n",    // the same after an attribute
      " 3 1\n101 1 0.5\n0\n",      // too few values
      " 3 1\n\n0\n",               // a blank line
      " 3 1\n104 2\n0\n",          // a spot light without cutoff
      " 3 1\n102 1 2 3\n0\n",      // a position without w
  };
  for (const char* text : cases) {
    KagLight light;
    EXPECT_FALSE(readFrom(light, text)) << text;
    EXPECT_EQ(takeMessages(), "Unable to read light record.") << text;
  }
}

TEST_F(KagLightTest, CopiesAndGivesItsRegisteredIdBack) {
  KaLight model;
  model.id = 4;
  model.on = true;
  model.addAttribute(KaLightDiffuseAttr(1, 1, 1));
  // Building from a KaLight copies the id and attributes. glLight starts at -1, meaning no GL
  // light is set up.
  KagLight light(model);
  EXPECT_EQ(light.id, 4);
  EXPECT_EQ(light.attributes.count(), 1u);
  EXPECT_EQ(light.glLight, -1);
  light.intensity = 0.5f;
  light.glLight = GL_LIGHT2;
  light.registeredId = 9;
  // A copy keeps intensity and glLight but resets registeredId to 0, so only one object gives the
  // id back.
  KagLight copy(light);
  EXPECT_EQ(copy.intensity, 0.5f);
  EXPECT_EQ(copy.glLight, GL_LIGHT2);
  EXPECT_EQ(copy.registeredId, 0);
  // Stops light's destructor from releasing 9.
  light.registeredId = 0;

  KtList<int>& ids = KagLightIds();
  // 9 is listed twice. releaseId removes one occurrence, leaving 7 first, and the destructor
  // removes the other.
  for (int id : {9, 7, 9}) ids.append(id);
  {
    KagLight holder;
    holder.registeredId = 9;
    holder.releaseId();
    EXPECT_EQ(holder.registeredId, 0);
    EXPECT_EQ(ids.count(), 2u);
    EXPECT_EQ(ids.at(0), 7);
    holder.registeredId = 9;  // given back by the destructor
  }
  ASSERT_EQ(ids.count(), 1u);
  EXPECT_EQ(ids.at(0), 7);
  KagLight stranger;
  stranger.registeredId = 5;  // not in the list: only forgotten
  stranger.releaseId();
  EXPECT_EQ(stranger.registeredId, 0);
  EXPECT_EQ(ids.count(), 1u);
  // The list is shared, so it is emptied for other tests.
  ids.clear();
}

TEST_F(KagLightTest, EnableOfABadIndexAborts) {
  // Runs each death statement in a freshly started process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  KagLight light;
  light.on = true;
  // Only indices 0 to 7 are accepted. A light that is on aborts with this message for any other
  // index.
  EXPECT_DEATH(light.enable(8), "Invalid GL light index: 8");
  EXPECT_DEATH(light.enable(-1), "Invalid GL light index: -1");
  light.on = false;
  light.enable(8);  // a light that is off does nothing
}

TEST_F(KagLightTest, EnableSetsUpTheGLLight) {
  ZTCL_REQUIRE_GL();
  KagLight off;
  off.addAttribute(KaLightDiffuseAttr(1, 1, 1));
  // A light that is off leaves GL_LIGHT0 disabled and glLight at -1.
  off.enable(0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_EQ(off.glLight, -1);

  KagLight light;
  light.on = true;
  // Intensity 2 doubles each colour's RGB and leaves alpha at 1. Diffuse (0.5, 0.25, 1) becomes
  // (1, 0.5, 2) without clamping.
  light.intensity = 2.0f;
  light.addAttribute(KaLightDiffuseAttr(0.5f, 0.25f, 1.0f));
  light.addAttribute(KaLightAmbientAttr(0.1f, 0.2f, 0.3f));
  light.addAttribute(KaLightSpecularAttr(0.5f, 0.5f, 0.5f));
  light.addAttribute(KaLightPosAttr(1, 2, 3, 0));
  light.addAttribute(KaLightAttenuationAttr(0.5f, 0.25f, 9));
  light.addAttribute(KaLightSpotDirectionAttr(0, 0, -1));
  light.addAttribute(KaLightSpotLightAttr(4, 30));
  light.enable(0);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_EQ(light.glLight, GL_LIGHT0);
  // Reads four floats from GL_LIGHT0 and keeps the first n.
  auto get = [](GLenum name, int n) {
    std::vector<float> v(4, 0);
    glGetLightfv(GL_LIGHT0, name, v.data());
    v.resize(size_t(n));
    return v;
  };
  EXPECT_EQ(get(GL_DIFFUSE, 4), std::vector<float>({1.0f, 0.5f, 2.0f, 1.0f}));
  EXPECT_EQ(get(GL_AMBIENT, 4), std::vector<float>({0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_EQ(get(GL_SPECULAR, 4), std::vector<float>({1, 1, 1, 1}));
  EXPECT_EQ(get(GL_POSITION, 4), std::vector<float>({1, 2, 3, 0}));  // identity model-view
  EXPECT_EQ(get(GL_CONSTANT_ATTENUATION, 1), std::vector<float>({0.5f}));
  EXPECT_EQ(get(GL_LINEAR_ATTENUATION, 1), std::vector<float>({0.25f}));
  EXPECT_EQ(get(GL_QUADRATIC_ATTENUATION, 1), std::vector<float>({0}));
  EXPECT_EQ(get(GL_SPOT_DIRECTION, 3), std::vector<float>({0, 0, -1}));
  EXPECT_EQ(get(GL_SPOT_EXPONENT, 1), std::vector<float>({4}));
  EXPECT_EQ(get(GL_SPOT_CUTOFF, 1), std::vector<float>({30}));

  // Enabling again with another index moves glLight to GL_LIGHT7.
  light.enable(7);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
  EXPECT_EQ(light.glLight, GL_LIGHT7);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
