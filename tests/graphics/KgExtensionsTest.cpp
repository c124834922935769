/*
 * Tests the extension layer: whole-word, case-insensitive search of extension lists, parsing of
 * version strings, and cached feature queries that must stay empty and ask GL nothing until a
 * context is current. FreshExtensions resets the cache around each test that depends on it, so
 * answers from one context or library do not carry into the next. Some tests point the function
 * lookup at another library with KgResetGLExtensions. They check that a library that cannot open
 * is reported once and turns off the function-based features, while features that need no function
 * still answer from the extension list.
 */
#include "tests/support/GLTestContext.h"

#include "graphics/KgExtensions.h"

#include <GL/gl.h>

#include <climits>
#include <string>

#include "tests/support/GLCallRecorder.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Reads the active unit straight from GL, so tests check the effect of KgActiveTextureUnit rather
// than any value it keeps.
GLint activeTexture() {
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  return unit;
}

// Forgets every cached answer, before and after the test.
struct FreshExtensions {
  FreshExtensions() { KgResetGLExtensions(); }
  ~FreshExtensions() { KgResetGLExtensions(); }
};

}  // namespace

// A name matches only as a whole space-separated word. A longer word that starts or ends with it
// does not count, nor does a shorter name inside a longer word, and an empty or null list finds
// nothing.
TEST(KgExtensions, FindsWholeWordsIgnoringCase) {
  struct {
    const char* name;
    const char* list;
    bool found;
  } cases[] = {
      {"GL_ARB_multitexture", "a gl_arb_multitexture b", true},
      {"GL_ARB_multitexture", "GL_ARB_multitexture", true},
      {"GL_ARB_multitexture", "a  GL_ARB_multitexture", true},
      {"GL_ARB_multitexture", "GL_ARB_multitexturex", false},
      {"GL_ARB_multitexture", "xGL_ARB_multitexture GL_ARB", false},
      {"GL_ARB_multitexturex", "GL_ARB_multitexture", false},
      {"GL_ARB_multitexture", "", false},
      {"GL_ARB_multitexture", nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KgFindExtension(c.name, c.list), c.found) << c.name << " in " << (c.list ? c.list : "(null)");
}

// The cases show that a version is read only from text starting with a digit. Inside it, a part
// without digits reads as 0 ("3.x.7" is 3.0.7, "2..1" is 2.0.1), parts past the third are ignored,
// and a major too large for an int becomes INT_MAX.
TEST(KgExtensions, ParsesVersionStrings) {
  struct {
    const char* text;
    int major, minor, release;
  } cases[] = {
      {"1.4.0 Vendor", 1, 4, 0},
      {"2.1", 2, 1, 0},
      {" 2.1", 0, 0, 0},
      {"", 0, 0, 0},
      {nullptr, 0, 0, 0},
      {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5, 0},
      {"3.x.7", 3, 0, 7},
      {"1.2.3.4", 1, 2, 3},
      {"2..1", 2, 0, 1},
      {"1. 5", 1, 0, 0},
      {"99999999999.1", INT_MAX, 1, 0},
  };
  for (const auto& c : cases) {
    // Starting every output at -1 shows that each of the three is written on every input, null
    // included.
    int major = -1, minor = -1, release = -1;
    KgParseGLVersion(c.text, major, minor, release);
    // Comparing joined strings reports all three parts in one failure message.
    EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release),
              std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.release))
        << (c.text ? c.text : "(null)");
  }
}

TEST(KgExtensions, VersionOfTheCurrentContext) {
  // The test context is expected to report version 4.5 with no release part.
  ZTCL_REQUIRE_GL();
  int major, minor, release;
  KgGetGLVersion(major, minor, release);
  EXPECT_EQ(major, 4);
  EXPECT_EQ(minor, 5);
  EXPECT_EQ(release, 0);
}

TEST(KgExtensions, NothingIsAskedOrCachedWithoutAContext) {
  ZTCL_REQUIRE_GL();
  FreshExtensions fresh;
  // Records only glGetString and glGetIntegerv, the calls the feature queries are expected to
  // make.
  testgl::GLCallRecorder rec({"glGetString", "glGetIntegerv"});
  // With no current context, every query must return its fallback (false, or 1 unit) without
  // calling GL and without caching that fallback.
  testgl::releaseContext();
  EXPECT_FALSE(hasGLFeature(kKgCubeMapping));
  EXPECT_FALSE(hasGLFeature(kKgMultitexture));
  EXPECT_EQ(KgMaxTextureUnits(), 1);
  EXPECT_FALSE(KgHasMesaSwapControl());
  EXPECT_EQ(rec.calls().size(), 0u);

  // Once a context is current, the first feature query reads the extension string exactly once,
  // and the repeat below must come from the cache.
  testgl::makeContextCurrent();
  EXPECT_TRUE(hasGLFeature(kKgCubeMapping));
  EXPECT_EQ(rec.count("glGetString"), 1);
  rec.clear();
  EXPECT_TRUE(hasGLFeature(kKgCubeMapping));
  EXPECT_EQ(rec.calls().size(), 0u) << rec.sequence();

  EXPECT_TRUE(hasGLFeature(kKgMultitexture));
  EXPECT_TRUE(hasGLFeature(kKgTwoSidedStencil));
  // Feature numbers outside the known ones, 3 and -1 here, answer false.
  EXPECT_FALSE(hasGLFeature(3));
  EXPECT_FALSE(hasGLFeature(-1));
  // The unit count, 8 in the test context, is cached too: the second read and the later feature
  // checks make no recorded call.
  EXPECT_EQ(KgMaxTextureUnits(), 8);
  rec.clear();
  EXPECT_EQ(KgMaxTextureUnits(), 8);
  EXPECT_TRUE(hasGLFeature(kKgMultitexture));
  EXPECT_TRUE(hasGLFeature(kKgTwoSidedStencil));
  EXPECT_EQ(rec.calls().size(), 0u) << rec.sequence();
}

// Units outside 0 to 4 are ignored, leaving unit 2 active rather than clamping or raising an
// error.
TEST(KgExtensions, ActiveTextureUnitTakesUnitsZeroToFour) {
  ZTCL_REQUIRE_GL();
  FreshExtensions fresh;
  KgActiveTextureUnit(2);
  EXPECT_EQ(activeTexture(), GL_TEXTURE2);
  for (int unit : {5, 7, -1}) {
    KgActiveTextureUnit(unit);
    EXPECT_EQ(activeTexture(), GL_TEXTURE2) << unit;
  }
  KgActiveTextureUnit(0);
  EXPECT_EQ(activeTexture(), GL_TEXTURE0);
}

TEST(KgExtensions, MultiTexCoordResolvesItsFunctionWhenFirstUsed) {
  ZTCL_REQUIRE_GL();
  FreshExtensions fresh;
  // With a fresh cache, this first call must look up the multitexture function itself.
  KgMultiTexCoord2f(1, 0.25f, 0.75f);
  KgMultiTexCoord2f(5, 0.5f, 0.5f);  // no unit 5: nothing
  // Unit 1 holds the coordinates that were sent, while units 5 and 0 keep the default (0, 0, 0,
  // 1), which shows the out-of-range call reached no unit.
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE5, GL_TEXTURE0}) {
    glActiveTexture(unit);
    const std::vector<float> want = unit == GL_TEXTURE1 ? std::vector<float>({0.25f, 0.75f, 0, 1})
                                                        : std::vector<float>({0, 0, 0, 1});
    EXPECT_EQ(testgl::getFloats(GL_CURRENT_TEXTURE_COORDS, 4), want) << unit;
  }
}

TEST(KgExtensions, ALibraryThatDoesNotOpenIsReportedOnceAndDisablesExtensions) {
  ZTCL_REQUIRE_GL();
  FreshExtensions fresh;
  KgResetGLExtensions("libztcl-no-such-gl.so.1");
  testing::internal::CaptureStderr();
  // Both lookups fail, yet the error is expected only once, so the failure must be remembered.
  EXPECT_EQ(getGLProcAddress("glActiveTextureARB"), nullptr);
  EXPECT_EQ(getGLProcAddress("glActiveTextureARB"), nullptr);
  // Multitexture and two-sided stencil need resolved functions, so they turn off.
  EXPECT_FALSE(hasGLFeature(kKgMultitexture));
  EXPECT_FALSE(hasGLFeature(kKgTwoSidedStencil));
  EXPECT_TRUE(hasGLFeature(kKgCubeMapping));  // needs no function
  const std::string err = testing::internal::GetCapturedStderr();
  // The captured output must start with "ERROR: ", name the library, and hold exactly one newline,
  // at its end.
  EXPECT_EQ(err.rfind("ERROR: ", 0), 0u) << err;
  EXPECT_NE(err.find("libztcl-no-such-gl.so.1"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "printed more than once: " << err;

  // With multitexture off, the unit count falls back to 1, a unit change leaves unit 0 active, and
  // no GL error is raised.
  EXPECT_EQ(KgMaxTextureUnits(), 1);
  KgActiveTextureUnit(3);
  EXPECT_EQ(activeTexture(), GL_TEXTURE0);
  KgMultiTexCoord2f(1, 0.5f, 0.5f);  // nothing to call, nothing happens
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(KgExtensions, ALibraryWithoutTheLookupFunctionResolvesNothing) {
  FreshExtensions fresh;
  // A library that opens but lacks the lookup function gives null silently, unlike one that cannot
  // open.
  KgResetGLExtensions("libm.so.6");
  testing::internal::CaptureStderr();
  EXPECT_EQ(getGLProcAddress("glActiveTextureARB"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(KgExtensions, ResolvesFunctionsFromLibGL) {
  FreshExtensions fresh;
  // With the default library the ARB entry point resolves, and a null name gives null.
  EXPECT_NE(getGLProcAddress("glActiveTextureARB"), nullptr);
  EXPECT_EQ(getGLProcAddress(nullptr), nullptr);
}

TEST(KgExtensions, SwapControlIsAskedOfTheDisplay) {
  ZTCL_REQUIRE_GL();
  const std::string glx = testgl::glxExtensions();
  EXPECT_FALSE(glx.empty());
  // Each swap-control query must agree with a whole-word search of the display's GLX extension
  // string, whatever that string holds.
  EXPECT_EQ(KgHasMesaSwapControl(), KgFindExtension("GLX_MESA_swap_control", glx.c_str()));
  EXPECT_EQ(KgHasSgiSwapControl(), KgFindExtension("GLX_SGI_swap_control", glx.c_str()));
  EXPECT_EQ(KgHasExtSwapControl(), KgFindExtension("GLX_EXT_swap_control", glx.c_str()));
}

}  // namespace ZTCL_TEST_FILE_ID
