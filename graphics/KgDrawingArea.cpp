/*
 * Keeps the current area and the nesting depth for the whole process behind beginDraw and endDraw.
 * It also clears an area and draws its background images and overlays. beginDraw records the area
 * that was current and activates this one; endDraw steps the depth back and restores the recorded
 * area, or leaves no area current at depth zero. Background images are sorted by depth and drawn
 * in passes chosen by their back flag and by whether they carry a depth. Overlays are drawn in a
 * pixel projection with depth testing off.
 */
#include "graphics/KgDrawingArea.h"

#include <GL/gl.h>

#include <utility>

#include "graphics/KgDrawable.h"
#include "graphics/KgGL.h"

namespace {

KgDrawingArea* gCurrent = nullptr;
int gDepth = 0;

}  // namespace

KgDrawingArea::~KgDrawingArea() {
  // Keeps current() from returning a destroyed area.
  if (gCurrent == this) gCurrent = nullptr;
}

void KgDrawingArea::setProjection() {
  // The line width is read before a callback can change it, so lineWidth() reports the width in
  // force before the projection was set.
  lineWidth_ = KgGetLineWidth();
  if (projection_) {
    projection_(this, projectionUser_);
    return;
  }
  KgOrtho2D(-0.5f, float(width_) - 0.5f, -0.5f, float(height_) - 0.5f);
}

void KgDrawingArea::activate(KgDrawingArea* area) {
  area->makeCurrent();
  gCurrent = area;
}

KgDrawingArea* KgDrawingArea::current() { return gCurrent; }

int KgDrawingArea::nestingDepth() { return gDepth; }

void KgDrawingArea::beginDraw() {
  previous_ = gCurrent;
  // Beginning the area that is already current skips makeCurrent but still raises the depth, so
  // every begin needs its own end.
  if (previous_ != this) activate(this);
  ++gDepth;
}

void KgDrawingArea::endDraw() {
  if (gDepth == 0) return;
  // Trace: A begins (depth 1, previous null), then B begins (previous A, depth 2). B's end drops
  // to 1, calls releaseCurrent on B and activates A. A's end drops to 0 and leaves no area
  // current.
  if (--gDepth == 0) {
    gCurrent = nullptr;
    return;
  }
  // Nothing switches when the recorded area is still current, as after the same area was begun
  // twice.
  if (previous_ == gCurrent) return;
  releaseCurrent();
  if (previous_) activate(previous_);
}

void KgDrawingArea::clear() {
  // The packed colour holds red in the low byte, then green, then blue; alpha is always 0. For
  // example, 0x0000FF clears to pure red.
  if (rgbaMode_)
    glClearColor(float(clearColor_ & 0xFF) / 255.0f, float((clearColor_ >> 8) & 0xFF) / 255.0f,
                 float((clearColor_ >> 16) & 0xFF) / 255.0f, 0.0f);
  else
    glClearIndex(float(clearColor_));
  glClear(clearDepth_ ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
  drawBackgroundImages(false);
  if (frontImagesAtClear_) drawBackgroundImages(true);
}

void KgDrawingArea::setBackgroundImage(const BackgroundImage& image) {
  // Emptying the list before the append leaves exactly one image.
  images_.resize(0);
  images_.append(image);
}

void KgDrawingArea::setBackgroundImage(const uint32_t* pixels, int width, int height, bool back, float depth) {
  // Starts from the current first image so that its offsets, zoom, scales and alpha scale carry
  // over.
  BackgroundImage image = images_.isEmpty() ? BackgroundImage() : images_[0];
  image.pixels = pixels;
  image.width = width;
  image.height = height;
  image.back = back;
  image.depth = depth;
  setBackgroundImage(image);
}

void KgDrawingArea::backgroundImageOffset(int& x, int& y) const {
  x = images_.isEmpty() ? 0 : images_[0].xOffset;
  y = images_.isEmpty() ? 0 : images_[0].yOffset;
}

void KgDrawingArea::drawBackgroundImage(const BackgroundImage& image, int x1, int x2, int y1, int y2) {
  if (!image.pixels) return;
  float zoomX = image.xScale * image.zoom;
  float zoomY = image.yScale * image.zoom;
  glPixelZoom(zoomX, zoomY);
  // The zoomed image is centred in the inclusive rectangle, then moved by the offset. For example,
  // an area from 0 to 99 with a 50-pixel image at zoom 1 gives x = 0 + (100 − 50) × 0.5 = 25.
  int x = int(float(x1 + image.xOffset) + (float(x2 - x1 + 1) - float(image.width) * zoomX) * 0.5f);
  int y = int(float(y1 + image.yOffset) + (float(y2 - y1 + 1) - float(image.height) * zoomY) * 0.5f);
  KgDrawPixels(image.pixels, x, y, image.width, image.height, image.depth, image.alphaScale);
  // Resets the zoom so that later pixel drawing is not scaled.
  glPixelZoom(1, 1);
}

void KgDrawingArea::drawBackgroundImages(bool front) {
  int n = images_.count();
  if (hideImages_ || n == 0) return;
  KtArray<float> keys(n);
  KtArray<int> order(n);
  for (int i = 0; i < n; ++i) {
    keys[i] = images_[i].depth;
    order[i] = i;
  }
  // Mode 1 sorts in descending order, so the largest depth comes first; order keeps the original
  // indices.
  KgSortKeysWithIndex(keys.data(), order.data(), 1, 0, n - 1);
  auto drawEach = [&](bool back, bool withDepth) {
    for (int k = 0; k < n; ++k) {
      const BackgroundImage& image = images_[order[k]];
      if (image.back == back && (image.depth != kKgNoDepth) == withDepth)
        drawBackgroundImage(image, 0, width_ - 1, 0, height_ - 1);
    }
  };
  if (front) {
    drawEach(false, true);
    return;
  }
  // Every back image is drawn first, whatever its depth.
  for (int k = 0; k < n; ++k) {
    const BackgroundImage& image = images_[order[k]];
    if (image.back) drawBackgroundImage(image, 0, width_ - 1, 0, height_ - 1);
  }
  // Front images without depth are alpha-blended (factors 6 and 7 of the KgGL table) with depth
  // writes off. Blending then goes off through the (1, 0) pair before the front images that have a
  // depth are drawn.
  KgBlendFunc(6, 7);
  KgDepthMask(false);
  drawEach(false, false);
  KgDepthMask(true);
  KgBlendFunc(1, 0);
  drawEach(true, true);
}

void KgDrawingArea::drawOverlays(const KtList<KgDrawable*>& drawables) {
  KtArray<KgDrawable*> shown;
  // Null and hidden entries are dropped first, so each draw call can be told whether a shown
  // drawable follows it.
  for (KtDLListReadCursor c(&drawables); !c.atEnd(); c.next()) {
    KgDrawable* d = *static_cast<KgDrawable* const*>(c.data());
    if (d && !d->hidden) shown.append(d);
  }
  if (shown.isEmpty()) return;
  KgDisableDepthTest();
  // Mode 1 is the projection stack and mode 0 the model-view stack. Both are pushed here and
  // popped after the drawing, so the caller's matrices come back.
  KgMatrixMode(1);
  KgPushMatrix();
  KgOrtho2D(-0.5f, float(width_) - 0.5f, -0.5f, float(height_) - 0.5f);
  KgMatrixMode(0);
  KgPushMatrix();
  glLoadIdentity();
  for (int i = 0; i < shown.count(); ++i) shown[i]->draw(i + 1 < shown.count());
  KgMatrixMode(1);
  KgPopMatrix();
  KgMatrixMode(0);
  KgPopMatrix();
  // Depth testing is switched on afterwards, whatever its state was before the call.
  KgEnableDepthTest();
}

