/*
 * Implements the pixel rectangle and the drawing helper behind it. KgDrawPixels swaps in a
 * window-sized orthographic projection around one glDrawPixels call, then restores both matrices.
 * KgLRect keeps inclusive corners and a buffer that only allocate creates and only freePixels
 * drops, both going through the optional function pair. readFromScreen fills the buffer and draw
 * hands it back, both in the GL_ABGR_EXT layout.
 */
#include "graphics/KgLRect.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "graphics/KgGL.h"
#include "math/KtCoordSystem.h"

void KgDrawPixels(const uint32_t* pixels, int x, int y, int width, int height, float depth, float alphaScale) {
  if (!pixels) return;
  KgMatrixMode(1);
  float rasterDepth = -0.9999f;
  if (depth != kKgNoDepth) {
    KtCoordSystem projection;
    KgGetCurrentMatrix(projection.m);
    KtPoint p(0, 0, -depth);
    KtCoordSystem::transformPoint(p, p, projection);
    rasterDepth = -p.z;
    // The projected z is negated and kept in (-1, 1]. A point projecting to z = -1.5 gives 1.5,
    // which is cut to 1; one projecting to z = 1 gives -1, which is moved to -0.9999.
    if (rasterDepth > 1)
      rasterDepth = 1;
    else if (rasterDepth <= -1)
      rasterDepth = -0.9999f;
  }
  // Projection is pushed first and model-view second, so the pops below run in reverse. KgOrtho2D
  // replaces the projection and leaves mode 0 current.
  KgPushMatrix();
  KgMatrixMode(0);
  KgPushMatrix();
  int64_t viewWidth, viewHeight;
  KgGetViewportSize(viewWidth, viewHeight);
  glLoadIdentity();
  KgOrtho2D(0, float(viewWidth), 0, float(viewHeight));
  // A zero-size bitmap moves the raster position even to a place outside the
  // viewport, where glRasterPos would make it invalid.
  glRasterPos3f(0, 0, rasterDepth);
  glBitmap(0, 0, 0, 0, float(x), float(y), nullptr);
  // Rows of 32-bit pixels are always whole multiples of 4 bytes, so alignment 4 means no padding.
  // The alpha scale goes back to 1 right after the draw.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelTransferf(GL_ALPHA_SCALE, alphaScale);
  glDrawPixels(width, height, GL_ABGR_EXT, GL_UNSIGNED_BYTE, pixels);
  glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
  // Mode 0 is current here, so this pops model-view; the projection pop follows.
  KgPopMatrix();
  KgMatrixMode(1);
  KgPopMatrix();
  KgMatrixMode(0);
}

KgLRect::KgLRect() = default;

// Corners come in x1, x2, y1, y2 order here, unlike setRect. When allocation fails the corners
// stay, but the rectangle is empty.
KgLRect::KgLRect(const uint32_t* pixels, int x1, int x2, int y1, int y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {
  if (allocate() && pixels) std::memcpy(pixels_, pixels, size_t(pixelCount()) * sizeof(uint32_t));
}

// The functions are taken before assigning, so the buffer the assignment allocates comes from the
// source's allocation function and later goes back through the source's release function.
KgLRect::KgLRect(const KgLRect& other) : Kg_Rect(), allocate_(other.allocate_), release_(other.release_) {
  *this = other;
}

KgLRect& KgLRect::operator=(const KgLRect& other) {
  if (this == &other) return *this;
  if (!other.pixels_) {
    release();
    return *this;
  }
  // A buffer of another pixel count is dropped; one of equal count is reused, so a 5 × 20 buffer
  // takes a 10 × 10 source. The functions are not copied, so the buffer stays with this
  // rectangle's own pair.
  if (pixels_ && pixelCount() != other.pixelCount()) release();
  x1_ = other.x1_;
  y1_ = other.y1_;
  x2_ = other.x2_;
  y2_ = other.y2_;
  if (!pixels_ && !allocate()) return *this;
  std::memcpy(pixels_, other.pixels_, size_t(pixelCount()) * sizeof(uint32_t));
  return *this;
}

KgLRect::~KgLRect() { release(); }

void KgLRect::setFunctions(AllocateFn allocate, ReleaseFn release, int64_t user) {
  allocate_ = allocate;
  release_ = release;
  user_ = user;
}

// The corners are widened to 64 bits before multiplying, because corners 0..65535 on both axes
// give 65536 × 65536, past int range. Corners 0, 0, 0, 0 count as one pixel.
int64_t KgLRect::pixelCount() const { return (int64_t(x2_) + 1 - x1_) * (int64_t(y2_) + 1 - y1_); }

void KgLRect::freePixels() {
  if (!pixels_) return;
  if (release_)
    release_(pixels_, user_);
  else
    std::free(pixels_);
  pixels_ = nullptr;
}

bool KgLRect::allocate() {
  freePixels();
  int64_t count = pixelCount();
  // Rejects inverted corners (a count of 0 or less) and counts whose byte size would overflow
  // size_t. freePixels has already run, so the old buffer is gone even when this fails.
  if (count <= 0 || uint64_t(count) > SIZE_MAX / sizeof(uint32_t)) return false;
  if (allocate_)
    pixels_ = allocate_(count, user_, width());
  else
    pixels_ = static_cast<uint32_t*>(std::malloc(size_t(count) * sizeof(uint32_t)));
  return pixels_ != nullptr;
}

bool KgLRect::setRect(int x1, int y1, int x2, int y2) {
  release();
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  return allocate();
}

void KgLRect::release() {
  freePixels();
  x1_ = y1_ = x2_ = y2_ = 0;
}

bool KgLRect::readFromScreen(int x1, int y1, int x2, int y2) {
  int64_t count = (int64_t(x2) + 1 - x1) * (int64_t(y2) + 1 - y1);
  if (pixels_ && count != pixelCount()) release();
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  if (!pixels_ && !allocate()) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Rows arrive bottom first, as KgDrawPixels takes them. The result is true once a buffer exists,
  // whatever GL reports.
  glReadPixels(x1, y1, width(), height(), GL_ABGR_EXT, GL_UNSIGNED_BYTE, pixels_);
  return true;
}

void KgLRect::draw() { drawAt(x1_, y1_); }

void KgLRect::drawAt(int x, int y) { KgDrawPixels(pixels_, x, y, width(), height(), kKgNoDepth, 1.0f); }

void KgLRect::mergeKeyColor(const KgLRect& other, uint32_t key) {
  if (!pixels_ || !other.pixels_) return;
  // Each rectangle indexes with its own width as the row stride, so the sizes may differ. A 4 × 3
  // rectangle merged with a 2 × 5 one compares only the 2 × 3 overlap.
  int w = width() < other.width() ? width() : other.width();
  int h = height() < other.height() ? height() : other.height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (getPixel(x, y) == key) setPixel(x, y, other.getPixel(x, y));
}
