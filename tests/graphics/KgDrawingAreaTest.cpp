/*
 * Checks KgDrawingArea on the test GL context: the stack of current areas across nested beginDraw
 * and endDraw, the pixel-centred projection, background images (placement, depth order, hiding),
 * clearing, overlay drawing, and the key-and-index sort. TestArea gives the frame hooks empty
 * bodies and logs makeCurrent and releaseCurrent by name. TestDrawable logs each draw call and
 * captures the depth test and both matrices in force while it draws. Together they show the
 * context switches and GL state each call leaves behind.
 */
#include "tests/support/GLTestContext.h"

#include "graphics/KgDrawingArea.h"

#include <GL/gl.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/KgDrawable.h"
#include "graphics/KgGL.h"
#include "tests/support/GLCallRecorder.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A drawing area on the test context that logs the protocol's calls.
class TestArea : public KgDrawingArea {
public:
  TestArea(const char* name, std::vector<std::string>* log) : log_(log) {
    setName(name);
    setSize(testgl::kWidth, testgl::kHeight);
  }
  void redraw() override {}
  void endFrame() override {}
  void startFrame() override {}
  void finishFrame() override {}
  // makeCurrent always targets the single test context; the log is the only thing that tells areas
  // apart.
  void makeCurrent() override {
    if (log_) log_->push_back(std::string("make ") + name().chars());
    testgl::makeContextCurrent();
  }
  void releaseCurrent() override {
    if (log_) log_->push_back(std::string("release ") + name().chars());
  }

private:
  std::vector<std::string>* log_;
};

// A drawable that logs its draw calls and the GL state it draws in.
class TestDrawable : public KgDrawable {
public:
  TestDrawable(const char* n, std::vector<std::string>* log) : log_(log) { name = n; }
  // The flag passed in says whether more visible drawables follow; it is logged as "more" or
  // "last".
  void draw(bool more) override {
    log_->push_back(std::string(name.chars()) + (more ? " more" : " last"));
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  }
  bool depthTest = true;
  float projection[16] = {};
  float modelView[16] = {};

private:
  std::vector<std::string>* log_;
};

std::string joined(const std::vector<std::string>& log) {
  std::string s;
  for (const std::string& line : log) s += (s.empty() ? "" : ", ") + line;
  return s;
}

std::vector<float> matrix(GLenum which) { return testgl::getFloats(which, 16); }

// Pixel order alpha, blue, green, red: opaque blue.
const uint32_t kBlueABGR = 0x0000FFFF;
const uint32_t kBlue = 0xFFFF0000;  // as testgl::readPixel gives it

}  // namespace

TEST(KgDrawingArea, NestedBeginsRestoreTheOuterArea) {
  std::vector<std::string> log;
  TestArea a("A", &log), b("B", &log);
  a.beginDraw();
  EXPECT_EQ(KgDrawingArea::current(), &a);
  b.beginDraw();
  EXPECT_EQ(KgDrawingArea::current(), &b);
  EXPECT_EQ(KgDrawingArea::nestingDepth(), 2);
  b.endDraw();
  EXPECT_EQ(KgDrawingArea::current(), &a);
  a.endDraw();
  EXPECT_EQ(KgDrawingArea::current(), nullptr);
  EXPECT_EQ(KgDrawingArea::nestingDepth(), 0);
  // Ending B makes A current again. No release is logged for the outer area.
  EXPECT_EQ(joined(log), "make A, make B, release B, make A");

  log.clear();
  a.beginDraw();
  // Beginning the area that is already current counts a nesting level but does not call
  // makeCurrent again.
  a.beginDraw();
  EXPECT_EQ(KgDrawingArea::nestingDepth(), 2);
  a.endDraw();
  EXPECT_EQ(KgDrawingArea::current(), &a);
  a.endDraw();
  EXPECT_EQ(KgDrawingArea::current(), nullptr);
  EXPECT_EQ(joined(log), "make A");

  // An endDraw with no matching beginDraw changes nothing.
  a.endDraw();  // no begin: nothing
  EXPECT_EQ(KgDrawingArea::nestingDepth(), 0);
  EXPECT_EQ(joined(log), "make A");
}

TEST(KgDrawingArea, DestroyingTheCurrentAreaLeavesNoneCurrent) {
  {
    TestArea a("A", nullptr);
    KgDrawingArea::activate(&a);
    EXPECT_EQ(KgDrawingArea::current(), &a);
  }
  EXPECT_EQ(KgDrawingArea::current(), nullptr);
}

TEST(KgDrawingArea, ProjectionCentresPixelsOnWholeCoordinates) {
  ZTCL_REQUIRE_GL();
  TestArea area("A", nullptr);
  KgLineWidth(3);
  // A line width set beforehand stays in place after setProjection.
  area.setProjection();
  EXPECT_EQ(area.lineWidth(), 3);
  // x from -0.5 to 639.5 and y from -0.5 to 479.5.
  const float want[16] = {2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, -1, 0, -639.0f / 640, -479.0f / 480, 0, 1};
  std::vector<float> got = matrix(GL_PROJECTION_MATRIX);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[size_t(i)], want[i], 1e-6f) << i;
  GLint mode;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

namespace {
KgDrawingArea* gProjected = nullptr;
int64_t gProjectedUser = 0;
void projectByCallback(KgDrawingArea* area, int64_t user) {
  gProjected = area;
  gProjectedUser = user;
}
}  // namespace

TEST(KgDrawingArea, ProjectionCallbackReplacesTheDefault) {
  ZTCL_REQUIRE_GL();
  TestArea area("A", nullptr);
  area.setProjectionCallback(projectByCallback, 77);
  const std::vector<float> before = matrix(GL_PROJECTION_MATRIX);
  area.setProjection();
  EXPECT_EQ(gProjected, &area);
  EXPECT_EQ(gProjectedUser, 77);
  // With a callback set, only the callback runs, so the projection matrix stays as it was.
  EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), before);
}

TEST(KgDrawingArea, BackgroundImageIsCentredAndZoomed) {
  ZTCL_REQUIRE_GL();
  std::vector<uint32_t> pixels(100 * 50, kBlueABGR);
  struct {
    float zoom;
    int xOffset, yOffset;
    int x1, y1, x2, y2;  // the covered window pixels
  } cases[] = {
      {2, 0, 0, 220, 190, 419, 289},
      {1, 10, -20, 280, 195, 379, 244},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    TestArea area("A", nullptr);
    area.setRgbaMode(true);
    KgDrawingArea::BackgroundImage image;
    image.pixels = pixels.data();
    image.width = 100;
    image.height = 50;
    image.zoom = c.zoom;
    image.xOffset = c.xOffset;
    image.yOffset = c.yOffset;
    area.setBackgroundImage(image);
    area.clear();
    EXPECT_EQ(testgl::regionDiff(c.x1, c.y1, c.x2, c.y2, kBlue), "");
    // One pixel past each edge stays cleared, so the image covers exactly its rectangle.
    for (auto [x, y] : {std::pair{c.x1 - 1, c.y1}, {c.x1, c.y1 - 1}, {c.x2 + 1, c.y2}, {c.x2, c.y2 + 1}})
      EXPECT_EQ(testgl::readPixel(x, y), 0u) << x << ", " << y;
    // After the image is drawn, blending is off, depth writes are on and pixel zoom is back to 1.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean depthMask;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_TRUE(depthMask);
    EXPECT_EQ(testgl::getFloats(GL_ZOOM_X, 1)[0], 1.0f);
    EXPECT_EQ(testgl::getFloats(GL_ZOOM_Y, 1)[0], 1.0f);
  }
}

TEST(KgDrawingArea, ImagesAreTakenByDepthLargestFirstInEachPass) {
  ZTCL_REQUIRE_GL();
  std::vector<uint32_t> pixels(3, kBlueABGR);
  // Told apart by their widths: 1 at depth 5, 2 at depth 1, 3 without depth.
  auto images = [&](bool back) {
    std::vector<KgDrawingArea::BackgroundImage> list(3);
    const float depths[] = {5, 1, kKgNoDepth};
    for (int i = 0; i < 3; ++i) {
      list[size_t(i)].pixels = pixels.data();
      list[size_t(i)].width = i + 1;
      list[size_t(i)].height = 1;
      list[size_t(i)].back = back;
      list[size_t(i)].depth = depths[i];
    }
    return list;
  };
  struct {
    bool back, front;
    std::vector<double> widths;
  } cases[] = {
      {true, false, {3, 1, 2, 1, 2}},  // all back ones, then those with depth again
      {true, true, {}},
      {false, false, {3}},  // without depth, blended
      {false, true, {1, 2}},
  };
  for (const auto& c : cases) {
    TestArea area("A", nullptr);
    for (const auto& image : images(c.back)) area.backgroundImages().append(image);
    testgl::GLCallRecorder rec({"glDrawPixels"});
    area.drawBackgroundImages(c.front);
    std::vector<double> widths;
    for (const testgl::GLCall& call : rec.calls()) widths.push_back(call.args[0]);
    EXPECT_EQ(widths, c.widths) << "back " << c.back << ", front " << c.front;
    rec.clear();
    // Hidden images are never drawn in either pass.
    area.setBackgroundImagesHidden(true);
    area.drawBackgroundImages(c.front);
    EXPECT_EQ(rec.calls().size(), 0u);
  }
}

TEST(KgDrawingArea, ClearUsesTheClearColourAndDrawsFrontImagesWhenAsked) {
  ZTCL_REQUIRE_GL();
  TestArea area("A", nullptr);
  area.setRgbaMode(true);
  area.setClearColor(0x00FF00);
  // The depth buffer is preset to 0.5 so the check can see whether clear touches it.
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  area.clear();
  EXPECT_EQ(testgl::regionDiff(0, 0, 639, 479, 0x0000FF00), "");
  float depth;
  KgReadDepthRect(&depth, 0, 0, 0, 0);
  EXPECT_NEAR(depth, 0.5f, 1e-6f);  // clear depth not set
  area.setClearDepth(true);
  area.clear();
  KgReadDepthRect(&depth, 0, 0, 0, 0);
  EXPECT_EQ(depth, 1.0f);

  uint32_t pixel = kBlueABGR;
  // back is false, which makes this a front image; whether clear draws it depends on
  // setFrontImagesAtClear.
  area.setBackgroundImage(&pixel, 1, 1, false, 2.0f);  // a front image
  for (bool atClear : {true, false}) {
    area.setFrontImagesAtClear(atClear);
    testgl::GLCallRecorder rec({"glDrawPixels"});
    area.clear();
    EXPECT_EQ(rec.count("glDrawPixels"), atClear ? 1 : 0);
  }

  // In colour index mode the clear colour becomes the GL index clear value.
  area.setRgbaMode(false);
  area.setClearColor(5);
  area.clear();
  GLfloat index;
  glGetFloatv(GL_INDEX_CLEAR_VALUE, &index);
  EXPECT_EQ(index, 5.0f);
}

TEST(KgDrawingArea, SettingPixelsKeepsTheFirstImagesPlacement) {
  TestArea area("A", nullptr);
  int x = -1, y = -1;
  // With no images the offset reads (0, 0).
  area.backgroundImageOffset(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
  uint32_t first = 1, second = 2;
  area.setBackgroundImage(&first, 1, 1, false, kKgNoDepth);
  EXPECT_EQ(area.backgroundImages()[0].zoom, 1.0f);
  KgDrawingArea::BackgroundImage image = area.backgroundImages()[0];
  image.xOffset = 7;
  image.yOffset = -3;
  image.zoom = 2;
  image.alphaScale = 0.5f;
  area.setBackgroundImage(image);
  // Setting pixels again replaces the first image's data, size, back flag and depth. Its zoom,
  // alpha scale and offsets stay, and no second image is added.
  area.setBackgroundImage(&second, 10, 20, true, 3.0f);
  ASSERT_EQ(area.backgroundImages().count(), 1);
  const KgDrawingArea::BackgroundImage& got = area.backgroundImages()[0];
  EXPECT_EQ(got.pixels, &second);
  EXPECT_EQ(std::make_pair(got.width, got.height), std::make_pair(10, 20));
  EXPECT_TRUE(got.back);
  EXPECT_EQ(got.depth, 3.0f);
  EXPECT_EQ(got.zoom, 2.0f);
  EXPECT_EQ(got.alphaScale, 0.5f);
  area.backgroundImageOffset(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(7, -3));
}

TEST(KgDrawingArea, OverlaysDrawVisibleDrawablesOverEverything) {
  ZTCL_REQUIRE_GL();
  std::vector<std::string> log;
  TestDrawable first("first", &log), hidden("hidden", &log), second("second", &log);
  hidden.hidden = true;
  KtList<KgDrawable*> list;
  list.append(&first);
  list.append(&hidden);
  list.append(&second);
  TestArea area("A", nullptr);
  area.setSize(200, 100);
  glEnable(GL_DEPTH_TEST);
  KgMatrixMode(0);
  // Moving the current matrix away from identity lets the checks below see that the matrices are
  // restored afterwards.
  glTranslatef(1, 2, 3);
  const std::vector<float> projection = matrix(GL_PROJECTION_MATRIX);
  const std::vector<float> modelView = matrix(GL_MODELVIEW_MATRIX);
  area.drawOverlays(list);
  // The hidden drawable is skipped, and second, the last visible one, gets "last".
  EXPECT_EQ(joined(log), "first more, second last");
  EXPECT_FALSE(first.depthTest);
  // The overlays get the same pixel-centred projection for 200 × 100 and an identity model-view
  // matrix.
  const float ortho[16] = {2.0f / 200, 0, 0, 0, 0, 2.0f / 100, 0, 0, 0, 0, -1, 0, -199.0f / 200, -99.0f / 100, 0, 1};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(second.projection[i], ortho[i], 1e-6f) << i;
    EXPECT_EQ(second.modelView[i], identity[i]) << i;
  }
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projection);
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelView);
  // The matrix stacks are back at depth 1, so every push was matched by a pop.
  EXPECT_EQ(KgMatrixStackDepth(0), 1);
  EXPECT_EQ(KgMatrixStackDepth(1), 1);

  // Nothing visible: GL is not touched.
  log.clear();
  KtList<KgDrawable*> none;
  none.append(&hidden);
  glDisable(GL_DEPTH_TEST);
  // With nothing visible the depth test stays disabled, so no state was saved or changed.
  area.drawOverlays(none);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(joined(log), "");
}

TEST(KgDrawingArea, SortKeysWithIndex) {
  const std::vector<float> keys = {3, -1, 7, 7, 0, 2.5f, 9, -4, 3, 1};
  struct {
    int mode, first, last;
  } cases[] = {{0, 0, 9}, {1, 0, 9}, {0, 2, 6}, {1, 3, 3}, {2, 0, 9}};
  for (const auto& c : cases) {
    std::vector<float> k = keys;
    std::vector<int> index(keys.size());
    for (size_t i = 0; i < index.size(); ++i) index[i] = int(i);
    KgSortKeysWithIndex(k.data(), index.data(), c.mode, c.first, c.last);
    std::vector<float> want = keys;
    if (c.mode == 0) std::sort(want.begin() + c.first, want.begin() + c.last + 1);
    if (c.mode == 1) std::sort(want.begin() + c.first, want.begin() + c.last + 1, std::greater<float>());
    EXPECT_EQ(k, want) << "mode " << c.mode << ", " << c.first << ".." << c.last;
    // The index array is permuted together with the keys, so k[i] still equals keys[index[i]].
    for (size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i], keys[size_t(index[i])]) << i;
  }
}

TEST(KgDrawable, PrintsItsName) {
  std::vector<std::string> log;
  TestDrawable d("axes", &log);
  std::ostringstream out;
  d.print(out);
  EXPECT_EQ(out.str(), "drawable name = [axes]");
  d.name = KtStr();
  d.hidden = true;
  out.str("");
  d.print(out);
  // A null name prints as [NULL].
  EXPECT_EQ(out.str(), "drawable name = [NULL]");
  EXPECT_TRUE(d.isValid());
  // The copy keeps the hidden flag and the null name.
  TestDrawable copy(d);
  EXPECT_TRUE(copy.hidden);
  EXPECT_TRUE(copy.name.isNull());
}

}  // namespace ZTCL_TEST_FILE_ID
