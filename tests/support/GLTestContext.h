#pragma once
// The GL context that graphics tests draw on: one direct GLX context (8-bit
// RGBA, depth, 8-bit stencil, double-buffered) on a mapped 640 × 480 window of
// the program's private Xvfb (tests/support/TestDisplay.h), made current.
//
// Use:
//   TEST(KgThing, DrawsIt) {
//     ZTCL_REQUIRE_GL();            // the context is current, or the test is skipped
//     ...draw...
//     EXPECT_EQ(testgl::regionDiff(0, 0, 9, 9, 0xFF0000FF), "");
//   }
// and build the program with ztcl_add_gl_unit_tests (tests/CMakeLists.txt),
// which also adds the GL call recorder (GLCallRecorder.h) and the driver's
// LeakSanitizer suppression.
//
// ZTCL_REQUIRE_GL() skips the test, naming the reason, when no Xvfb is
// installed, no such context can be made, or GL lacks one of
// GL_ARB_multitexture, GL_ARB_texture_cube_map, GL_EXT_stencil_two_side and
// GL_EXT_abgr; it fails the test when an installed Xvfb did not start.
//
// Every test starts from GL's initial server and client attribute state
// (enables, colours, viewport 0, 0, 640, 480, pixel zoom and storage, ...),
// identity matrices at stack depth 1 in all three modes (texture: unit 0),
// render mode GL_RENDER and no pending GL error. GL objects (textures, display
// lists) and the window's contents persist, and so does the process-wide state
// of the code under test: a test that changes the latter restores it.
//
// The context and its display connection are made once and kept for the life
// of the program, never destroyed: Mesa's software driver leaks when a context
// goes, and after the display is closed LeakSanitizer could no longer tell the
// driver's leaks from ours. Nothing touches X at exit, so the program ends
// cleanly after the Xvfb has been stopped.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestDisplay.h"

namespace testgl {

const int kWidth = 640;
const int kHeight = 480;

// Makes the context current with a fresh state; false with the reason when no
// context can be had.
bool Start(std::string& whyNot);

// Releases the context (no context is current afterwards) and makes it
// current again, keeping its state.
void releaseContext();
void makeContextCurrent();

// glGetFloatv of `name` as `count` values (16 for a matrix).
std::vector<float> getFloats(unsigned name, int count);

// The GLX extensions of the context's display and screen, blank-separated.
std::string glxExtensions();

// The window pixel as a packed colour: red in bits 0-7, green 8-15, blue
// 16-23, alpha 24-31.
uint32_t readPixel(int x, int y);
// Empty when every pixel of the inclusive rectangle has the packed colour,
// otherwise a description of the first one that has not.
std::string regionDiff(int x1, int y1, int x2, int y2, uint32_t rgba);

}  // namespace testgl

#define ZTCL_REQUIRE_GL()                                          \
  if (std::string ztclGLWhyNot_; testgl::Start(ztclGLWhyNot_)) {   \
  } else if (testdisplay::Failed())                                \
    FAIL() << ztclGLWhyNot_;                                       \
  else                                                             \
    GTEST_SKIP() << ztclGLWhyNot_
