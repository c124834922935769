/*
 * Tests KgLRect, a rectangle of 32-bit pixels that is read from the window, drawn back, copied and
 * merged, and KgDrawPixels, which draws pixel blocks. Buffers supplies a rectangle's allocate and
 * release functions and records each call under the user value the rectangle hands back, so tests
 * can see when a buffer is kept, replaced or freed. Drawing tests read the window afterwards
 * through testgl helpers and check pixels, depth, matrices, matrix mode and alpha scale.
 */
#include "tests/support/GLTestContext.h"

#include "graphics/KgLRect.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "graphics/KgGL.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Pixels in memory order alpha, blue, green, red.
uint32_t abgr(uint8_t a, uint8_t b, uint8_t g, uint8_t r) {
  // Builds the value by copying bytes in memory order, so it matches the buffer read as bytes
  // whatever the byte order.
  const uint8_t bytes[4] = {a, b, g, r};
  uint32_t p;
  std::memcpy(&p, bytes, 4);
  return p;
}

// readPixel packs the other way round, with red in the low byte and alpha in the high byte.
const uint32_t kRed = 0xFF0000FF;    // packed colours as testgl::readPixel gives them
const uint32_t kGreen = 0xFF00FF00;
const uint32_t kBlack = 0xFF000000;

void clearTo(float r, float g, float b) {
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Counts the calls of the buffer functions of a rectangle, by user value; user
// value 0 counts in unowned().
struct Buffers {
  static Buffers& unowned() {
    static Buffers b;
    return b;
  }
  // A zero user value means no counter was attached, as for a copy-constructed rectangle, so its
  // calls count in the shared unowned() counter.
  static Buffers* of(int64_t user) { return user ? reinterpret_cast<Buffers*>(user) : &unowned(); }
  static uint32_t* allocate(int64_t count, int64_t user, int width) {
    Buffers* b = of(user);
    b->allocations.push_back({count, width});
    // Each request is recorded even when it fails, so tests see what was asked for; with fail set
    // it returns null.
    return b->fail ? nullptr : new uint32_t[size_t(count)];
  }
  static void release(uint32_t* pixels, int64_t user) {
    of(user)->releases++;
    delete[] pixels;
  }
  // Passes this object's address as the user value, which of() turns back into the counter.
  void attach(KgLRect& r) { r.setFunctions(allocate, release, reinterpret_cast<int64_t>(this)); }
  std::vector<std::pair<int64_t, int>> allocations;
  int releases = 0;
  bool fail = false;
};

}  // namespace

// Corners are inclusive, giving 100 by 50, and each pixel's bytes run alpha, blue, green, red, so
// a red clear reads FF 00 00 FF.
TEST(KgLRect, ReadsWindowPixelsAsAlphaBlueGreenRed) {
  ZTCL_REQUIRE_GL();
  clearTo(1, 0, 0);
  KgLRect rect;
  ASSERT_TRUE(rect.readFromScreen(10, 20, 109, 69));
  EXPECT_EQ(rect.width(), 100);
  EXPECT_EQ(rect.height(), 50);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(rect.pixels());
  for (int i = 0; i < 100 * 50; ++i)
    ASSERT_EQ(std::vector<uint8_t>(bytes + 4 * i, bytes + 4 * i + 4), std::vector<uint8_t>({0xFF, 0, 0, 0xFF})) << i;
}

// The buffer is kept while the pixel count is unchanged: 100×50 and 50×100 are both 5000, so the
// pointer stays. 10×10 needs 100, so the old buffer is released and a new one requested with width
// 10.
TEST(KgLRect, KeepsItsBufferForTheSamePixelCount) {
  ZTCL_REQUIRE_GL();
  Buffers buffers;
  {
    KgLRect rect;
    buffers.attach(rect);
    ASSERT_TRUE(rect.readFromScreen(10, 20, 109, 69));
    ASSERT_EQ(buffers.allocations.size(), 1u);
    EXPECT_EQ(buffers.allocations[0], std::make_pair(int64_t(5000), 100));
    uint32_t* first = rect.pixels();
    ASSERT_TRUE(rect.readFromScreen(0, 0, 49, 99));
    EXPECT_EQ(rect.pixels(), first);
    EXPECT_EQ(buffers.allocations.size(), 1u);
    EXPECT_EQ(buffers.releases, 0);
    ASSERT_TRUE(rect.readFromScreen(0, 0, 9, 9));
    EXPECT_EQ(buffers.releases, 1);
    ASSERT_EQ(buffers.allocations.size(), 2u);
    EXPECT_EQ(buffers.allocations[1], std::make_pair(int64_t(100), 10));
  }
  EXPECT_EQ(buffers.releases, 2);  // the destructor's
}

// When allocation fails, setRect and readFromScreen return false and leave the rectangle empty.
// With x1=5 past x2=4 there are no pixels, so nothing is allocated or released.
TEST(KgLRect, FailedAllocationLeavesItEmpty) {
  Buffers buffers;
  buffers.fail = true;
  KgLRect rect;
  buffers.attach(rect);
  EXPECT_FALSE(rect.setRect(0, 0, 3, 3));
  EXPECT_TRUE(rect.isEmpty());
  EXPECT_FALSE(rect.readFromScreen(0, 0, 3, 3));
  EXPECT_TRUE(rect.isEmpty());
  // A rectangle with no pixels in it gets no buffer.
  KgLRect own;
  EXPECT_FALSE(own.setRect(5, 0, 4, 3));
  EXPECT_TRUE(own.isEmpty());
  EXPECT_EQ(buffers.releases, 0);
}

TEST(KgLRect, AssignmentCopiesPixelsAndRectangle) {
  uint32_t source[16];
  for (int i = 0; i < 16; ++i) source[i] = uint32_t(i) * 0x01010101u;
  // Resets the shared counter, since earlier tests may have counted in it.
  Buffers::unowned() = Buffers();
  // Arguments are pixels, then x1, x2, y1, y2: 2..5 by 3..6 is 4 by 4 = 16 pixels, while the
  // accessors below report x1, y1, x2, y2.
  KgLRect four(source, 2, 5, 3, 6);
  ASSERT_FALSE(four.isEmpty());
  Buffers buffers;
  KgLRect copy;
  buffers.attach(copy);
  copy = four;
  ASSERT_EQ(buffers.allocations.size(), 1u);
  EXPECT_EQ(buffers.allocations[0].first, 16);
  EXPECT_EQ(std::vector<int>({copy.x1(), copy.y1(), copy.x2(), copy.y2()}), std::vector<int>({2, 3, 5, 6}));
  EXPECT_EQ(std::memcmp(copy.pixels(), source, sizeof source), 0);
  // Coordinates are relative to the rectangle, with 4 pixels per row, so (1, 2) is index 2×4+1.
  EXPECT_EQ(copy.getPixel(1, 2), source[2 * 4 + 1]);

  KgLRect other(source, 0, 15, 0, 0);  // the same count keeps the buffer
  uint32_t* kept = copy.pixels();
  copy = other;
  EXPECT_EQ(copy.pixels(), kept);
  EXPECT_EQ(copy.width(), 16);
  EXPECT_EQ(buffers.allocations.size(), 1u);

  {
    KgLRect fromCopy(copy);  // takes the functions, with user value 0
    EXPECT_EQ(Buffers::unowned().allocations.size(), 1u);
    EXPECT_EQ(std::memcmp(fromCopy.pixels(), source, sizeof source), 0);
  }
  // The copy allocated through the unowned counter, which counts its release when the copy is
  // destroyed.
  EXPECT_EQ(Buffers::unowned().releases, 1);
  EXPECT_EQ(buffers.allocations.size(), 1u);

  copy = KgLRect();  // an empty source empties
  EXPECT_TRUE(copy.isEmpty());
  // Emptying releases the old buffer through the attached functions.
  EXPECT_EQ(buffers.releases, 1);
}

// Only pixels lying in both rectangles and holding the key are replaced from other: the common
// area is columns 0..4 of rows 0..9, and (1, 1) is skipped because it is not the key.
TEST(KgLRect, MergeKeyColorTouchesOnlyTheCommonPixels) {
  const uint32_t key = 0x12345678;
  KgLRect rect, other;
  ASSERT_TRUE(rect.setRect(0, 0, 9, 9));
  ASSERT_TRUE(other.setRect(0, 0, 4, 19));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) rect.setPixel(x, y, key);
  rect.setPixel(1, 1, 7);  // no key: stays
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 5; ++x) other.setPixel(x, y, uint32_t(1000 + 100 * y + x));
  rect.mergeKeyColor(other, key);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      uint32_t want = x < 5 ? uint32_t(1000 + 100 * y + x) : key;
      if (x == 1 && y == 1) want = 7;
      EXPECT_EQ(rect.getPixel(x, y), want) << x << ", " << y;
    }
  KgLRect empty;
  rect.mergeKeyColor(empty, 7);  // nothing to take from
  EXPECT_EQ(rect.getPixel(1, 1), 7u);
}

// The block starts at x = -2, off the window, yet its visible part, columns 0 and 1 of rows
// 10..13, must still be drawn rather than the whole block being dropped.
TEST(KgLRect, DrawPixelsReachesPastTheLeftEdge) {
  ZTCL_REQUIRE_GL();
  clearTo(0, 0, 0);
  std::vector<uint32_t> green(16, abgr(0xFF, 0, 0xFF, 0));
  KgDrawPixels(green.data(), -2, 10, 4, 4, kKgNoDepth, 1.0f);
  EXPECT_EQ(testgl::regionDiff(0, 10, 1, 13, kGreen), "");
  // Pixels just outside the drawn area in each direction stay black.
  for (auto [x, y] : {std::pair{2, 10}, {0, 9}, {0, 14}, {1, 14}}) EXPECT_EQ(testgl::readPixel(x, y), kBlack) << x << ", " << y;
}

TEST(KgLRect, DrawPixelsLeavesMatricesAndModeAsTheyWere) {
  ZTCL_REQUIRE_GL();
  KgMatrixMode(1);
  glFrustum(-1, 1, -1, 1, 1, 100);
  KgMatrixMode(0);
  glTranslatef(1, 2, 3);
  const std::vector<float> projection = testgl::getFloats(GL_PROJECTION_MATRIX, 16);
  const std::vector<float> modelView = testgl::getFloats(GL_MODELVIEW_MATRIX, 16);
  uint32_t pixel = abgr(0xFF, 0, 0, 0xFF);
  KgMatrixMode(1);  // left in model-view mode whatever the mode before
  // Both matrices, both stack depths and the absence of GL errors must be as before the draw, and
  // the mode must be model-view.
  KgDrawPixels(&pixel, 3, 3, 1, 1, 10.0f, 1.0f);
  GLint mode;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(testgl::getFloats(GL_PROJECTION_MATRIX, 16), projection);
  EXPECT_EQ(testgl::getFloats(GL_MODELVIEW_MATRIX, 16), modelView);
  EXPECT_EQ(KgMatrixStackDepth(0), 1);
  EXPECT_EQ(KgMatrixStackDepth(1), 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(KgLRect, DrawPixelsWritesTheDepthOfItsEyeDistance) {
  ZTCL_REQUIRE_GL();
  KgMatrixMode(1);
  glFrustum(-1, 1, -1, 1, 1, 100);
  KgMatrixMode(0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  uint32_t pixel = abgr(0xFF, 0, 0, 0xFF);
  // Window depth of the eye point (0, 0, -d) under this frustum.
  auto windowDepth = [](float d) { return (101.0f / 99.0f - 200.0f / (99.0f * d) + 1.0f) / 2.0f; };
  // The depth argument is an eye distance. 10 and 50 give the window depth of (0, 0, -d), a
  // distance nearer than the near plane of 1 draws at the front, and kKgNoDepth or a distance past
  // the far plane of 100 draws at normalised depth 0.9999.
  struct {
    float depth, want;
  } cases[] = {
      {kKgNoDepth, (0.9999f + 1) / 2},
      {10.0f, windowDepth(10.0f)},
      {50.0f, windowDepth(50.0f)},
      {0.5f, 0.0f},               // nearer than the near plane: the front
      {500.0f, (0.9999f + 1) / 2},  // beyond the far plane: as without depth
  };
  for (const auto& c : cases) {
    // Each case starts from a cleared depth of 0.5 under GL_ALWAYS, so the value read back is what
    // the draw wrote.
    glClearDepth(0.5);
    glClear(GL_DEPTH_BUFFER_BIT);
    KgDrawPixels(&pixel, 7, 7, 1, 1, c.depth, 1.0f);
    float depth = -1;
    KgReadDepthRect(&depth, 7, 7, 7, 7);
    EXPECT_NEAR(depth, c.want, 1e-4f) << c.depth;
  }
}

// A factor of 0.5 halves the drawn alpha from 255 to about 127.5, and GL_ALPHA_SCALE must be back
// at 1 afterwards.
TEST(KgLRect, DrawPixelsScalesAlphaWhileDrawing) {
  ZTCL_REQUIRE_GL();
  clearTo(0, 0, 0);
  uint32_t pixel = abgr(0xFF, 0, 0, 0xFF);
  KgDrawPixels(&pixel, 3, 3, 1, 1, kKgNoDepth, 0.5f);
  uint32_t got = testgl::readPixel(3, 3);
  EXPECT_EQ(got & 0xFFFFFF, 0x0000FFu);
  EXPECT_NEAR(double(got >> 24), 127.5, 1.0);
  EXPECT_EQ(testgl::getFloats(GL_ALPHA_SCALE, 1)[0], 1.0f);
}

TEST(KgLRect, DrawPutsReadPixelsBack) {
  ZTCL_REQUIRE_GL();
  clearTo(1, 0, 0);
  KgLRect rect;
  ASSERT_TRUE(rect.readFromScreen(30, 40, 39, 44));
  clearTo(0, 0, 0);
  // draw() puts the pixels back where they were read, and drawAt(100, 100) moves the x1, y1 corner
  // there while keeping the 10 by 5 size.
  rect.draw();
  EXPECT_EQ(testgl::regionDiff(30, 40, 39, 44, kRed), "");
  EXPECT_EQ(testgl::readPixel(40, 40), kBlack);
  rect.drawAt(100, 100);
  EXPECT_EQ(testgl::regionDiff(100, 100, 109, 104, kRed), "");
  KgLRect empty;
  empty.draw();  // no pixels: nothing drawn
  EXPECT_EQ(testgl::readPixel(0, 0), kBlack);
}

}  // namespace ZTCL_TEST_FILE_ID
