#pragma once
// Run-time access to the GL extensions the drawing code needs beyond OpenGL
// 1.1: cube maps, several texture units and two-sided stencilling. Extension
// functions are resolved through glXGetProcAddressARB, found in libGL.so.1 by
// dlopen on first use; when the library does not open, "ERROR: <reason>" goes
// to standard error once and every extension stays unavailable.
//
// Answers about the GL implementation are asked of the current context and
// cached for the process (one GL implementation per process). With no current
// context nothing is asked and nothing cached: hasGLFeature answers false and
// KgMaxTextureUnits 1. An extension function is only ever called through a
// pointer that was resolved. Single-threaded; the caches are process-wide.

// An extension function's address, to be cast to its own type.
using KgGLProc = void (*)();

// The address of a GL or GLX function by name, or null.
KgGLProc getGLProcAddress(const char* name);

// Whole-word, case-insensitive search of `name` in a blank-separated list;
// false for a null list.
bool KgFindExtension(const char* name, const char* list);
// Whether the current context lists the extension.
bool KgHasExtension(const char* name);

// Feature codes for hasGLFeature.
enum KgGLFeature { kKgCubeMapping = 0, kKgMultitexture = 1, kKgTwoSidedStencil = 2 };
// Whether the feature is available: listed, and its functions resolved. Any
// other code answers false.
bool hasGLFeature(int feature);

// Makes texture unit 0-4 active when multitexture is available; nothing otherwise.
void KgActiveTextureUnit(int unit);
// The number of texture units: GL's count with multitexture, else 1.
int KgMaxTextureUnits();
// A texture coordinate for unit 0-4; nothing for other units or when the
// multitexture function is not available.
void KgMultiTexCoord2f(int unit, float s, float t);

// Whether the display of the current context offers the swap-control
// extension; false without a current context.
bool KgHasMesaSwapControl();
bool KgHasSgiSwapControl();
bool KgHasExtSwapControl();

// The numbers of the current context's version string; 0, 0, 0 when it has none.
void KgGetGLVersion(int& major, int& minor, int& release);
// The numbers of a version string: the text up to the first blank after its
// first character, read as up to three parts separated by "." (each as strtol
// reads it, a missing part 0). A null or empty text, or one that begins with a
// blank, gives 0, 0, 0.
void KgParseGLVersion(const char* version, int& major, int& minor, int& release);

// For tests: forgets the loader, every cached answer and every resolved
// function, and makes the next load open `library` (null: "libGL.so.1").
void KgResetGLExtensions(const char* library = nullptr);
