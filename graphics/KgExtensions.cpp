/*
 * Resolves GL extension functions at run time and caches what the current context offers.
 * getGLProcAddress opens the GL library once with dlopen and finds glXGetProcAddressARB, through
 * which each extension function is looked up. hasGLFeature works out each of the three features
 * once and stores the function pointers that KgActiveTextureUnit and KgMultiTexCoord2f call.
 * Extension lists are searched word by word by KgFindExtension; GLX lists are taken from the
 * current context's screen. KgResetGLExtensions closes the library and clears both caches so that
 * the next use loads afresh.
 */
#include "graphics/KgExtensions.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/KtStr.h"

namespace {

using GetProcAddressFn = KgGLProc (*)(const GLubyte*);
using ActiveTextureFn = void (*)(GLenum);
using MultiTexCoord2fFn = void (*)(GLenum, GLfloat, GLfloat);

const char* const kDefaultLibrary = "libGL.so.1";

// tried is set before the dlopen attempt, so a failure is reported once and is not retried until a
// reset.
struct Loader {
  bool tried = false;
  void* handle = nullptr;
  GetProcAddressFn getProcAddress = nullptr;
};

struct Features {
  // known and answer are indexed by the KgGLFeature code; an answer counts only once its known
  // flag is set.
  bool known[3] = {false, false, false};
  bool answer[3] = {false, false, false};
  ActiveTextureFn activeTexture = nullptr;
  KgGLProc multiTexCoord1f = nullptr;
  MultiTexCoord2fFn multiTexCoord2f = nullptr;
  KgGLProc multiTexCoord3f = nullptr;
  KgGLProc multiTexCoord4f = nullptr;
  KgGLProc activeStencilFace = nullptr;
  int textureUnits = 0;  // 0: not known yet
};

Loader gLoader;
Features gFeatures;

KtStr& libraryName() {
  // A function-local static, so that KgResetGLExtensions can replace the library name for the next
  // load.
  static KtStr name(kDefaultLibrary);
  return name;
}

bool haveContext() { return glXGetCurrentContext() != nullptr; }

// Each case checks the extension string first and then stores the resolved pointers in gFeatures;
// any pointer left null makes the feature false.
bool computeFeature(int feature) {
  Features& f = gFeatures;
  switch (feature) {
    case kKgCubeMapping:
      return KgHasExtension("GL_ARB_texture_cube_map");
    case kKgMultitexture:
      if (!KgHasExtension("GL_ARB_multitexture")) return false;
      // Resolved in this order; the first one missing ends the search.
      if (!(f.activeTexture = reinterpret_cast<ActiveTextureFn>(getGLProcAddress("glActiveTextureARB"))))
        return false;
      // A pointer resolved before a later lookup fails stays stored, even though the feature then
      // answers false.
      if (!(f.multiTexCoord1f = getGLProcAddress("glMultiTexCoord1fARB"))) return false;
      if (!(f.multiTexCoord2f = reinterpret_cast<MultiTexCoord2fFn>(getGLProcAddress("glMultiTexCoord2fARB"))))
        return false;
      if (!(f.multiTexCoord3f = getGLProcAddress("glMultiTexCoord3fARB"))) return false;
      return (f.multiTexCoord4f = getGLProcAddress("glMultiTexCoord4fARB")) != nullptr;
    case kKgTwoSidedStencil:
      if (!KgHasExtension("GL_EXT_stencil_two_side")) return false;
      return (f.activeStencilFace = getGLProcAddress("glActiveStencilFaceEXT")) != nullptr;
  }
  return false;
}

bool hasGLXExtension(const char* name) {
  GLXContext context = glXGetCurrentContext();
  Display* display = glXGetCurrentDisplay();
  if (!context || !display) return false;
  int screen = 0;
  // The GLX extension string belongs to a screen, so the screen is taken from the current context;
  // a failed query answers false.
  if (glXQueryContext(display, context, GLX_SCREEN, &screen) != Success) return false;
  return KgFindExtension(name, glXQueryExtensionsString(display, screen));
}

// Keeps strtol's long result inside int range; for example, an overlong number becomes INT_MAX.
int clampToInt(long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

}  // namespace

KgGLProc getGLProcAddress(const char* name) {
  if (!gLoader.tried) {
    gLoader.tried = true;
    gLoader.handle = dlopen(libraryName().chars(), RTLD_NOW);
    if (!gLoader.handle) {
      const char* reason = dlerror();
      std::fprintf(stderr, "ERROR: %s\n", reason ? reason : libraryName().chars());
      return nullptr;
    }
    // If the symbol is missing, getProcAddress stays null. Every later lookup then returns null
    // without opening the library again.
    gLoader.getProcAddress = reinterpret_cast<GetProcAddressFn>(dlsym(gLoader.handle, "glXGetProcAddressARB"));
  }
  if (!gLoader.getProcAddress || !name) return nullptr;
  return gLoader.getProcAddress(reinterpret_cast<const GLubyte*>(name));
}

bool KgFindExtension(const char* name, const char* list) {
  if (!name || !list) return false;
  size_t length = std::strlen(name);
  // Walks blank-separated words. For example, with the list "GL_A GL_AB", the name "GL_A" matches
  // the first word, while "GL_AB" skips it because the lengths differ.
  for (const char* word = list;;) {
    const char* end = std::strchr(word, ' ');
    size_t wordLength = end ? size_t(end - word) : std::strlen(word);
    // The length check rejects prefixes, so "GL_A" does not match "GL_ABC".
    if (wordLength == length && strncasecmp(word, name, length) == 0) return true;
    if (!end) return false;
    word = end + 1;
  }
}

bool KgHasExtension(const char* name) {
  return KgFindExtension(name, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
}

bool hasGLFeature(int feature) {
  // Out-of-range codes and calls without a context return false and cache nothing, so a later call
  // with a context still asks GL.
  if (feature < 0 || feature > 2 || !haveContext()) return false;
  if (!gFeatures.known[feature]) {
    gFeatures.answer[feature] = computeFeature(feature);
    gFeatures.known[feature] = true;
  }
  return gFeatures.answer[feature];
}

void KgActiveTextureUnit(int unit) {
  if (unit < 0 || unit > 4) return;
  // The unit is an offset from GL_TEXTURE0_ARB, so unit 2 selects the third texture unit.
  if (hasGLFeature(kKgMultitexture) && gFeatures.activeTexture) gFeatures.activeTexture(GL_TEXTURE0_ARB + unit);
}

int KgMaxTextureUnits() {
  if (!haveContext()) return 1;
  // 0 marks the count as not yet known; once a count is cached, GL is not asked again.
  if (gFeatures.textureUnits == 0) {
    GLint units = 1;
    if (hasGLFeature(kKgMultitexture)) {
      units = 0;
      glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    }
    gFeatures.textureUnits = units;
  }
  return gFeatures.textureUnits;
}

void KgMultiTexCoord2f(int unit, float s, float t) {
  if (unit < 0 || unit > 4) return;
  // The pointer is resolved lazily through hasGLFeature; only the stored pointer matters here, not
  // the answer.
  if (!gFeatures.multiTexCoord2f) hasGLFeature(kKgMultitexture);
  if (gFeatures.multiTexCoord2f) gFeatures.multiTexCoord2f(GL_TEXTURE0_ARB + unit, s, t);
}

bool KgHasMesaSwapControl() { return hasGLXExtension("GLX_MESA_swap_control"); }
bool KgHasSgiSwapControl() { return hasGLXExtension("GLX_SGI_swap_control"); }
bool KgHasExtSwapControl() { return hasGLXExtension("GLX_EXT_swap_control"); }

void KgGetGLVersion(int& major, int& minor, int& release) {
  KgParseGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), major, minor, release);
}

void KgParseGLVersion(const char* version, int& major, int& minor, int& release) {
  major = minor = release = 0;
  // For example, "2.1.2 Mesa" is cut at its first blank to "2.1.2" and gives 2, 1, 2; "1.4" gives
  // 1, 4, 0.
  if (!version || !*version || *version == ' ') return;
  const char* end = std::strchr(version + 1, ' ');
  if (!end) end = version + std::strlen(version);
  int* parts[3] = {&major, &minor, &release};
  const char* part = version;
  for (int i = 0; i < 3 && part <= end; ++i) {
    const char* dot = static_cast<const char*>(std::memchr(part, '.', size_t(end - part)));
    const char* partEnd = dot ? dot : end;
    // Each part is copied out so that strtol reads only up to its dot or end. A part with no
    // leading digits reads as 0.
    std::string digits(part, size_t(partEnd - part));
    *parts[i] = clampToInt(std::strtol(digits.c_str(), nullptr, 10));
    if (!dot) break;
    part = dot + 1;
  }
}

void KgResetGLExtensions(const char* library) {
  // The old handle is closed so that the next lookup opens the library named afterwards.
  if (gLoader.handle) dlclose(gLoader.handle);
  gLoader = Loader();
  gFeatures = Features();
  libraryName() = library ? library : kDefaultLibrary;
}
