#pragma once
// KgDrawingArea is a surface OpenGL draws into: a pixel size, a clear colour,
// an optional projection callback and background images. A concrete area (a
// window class) supplies the GL context through makeCurrent and the frame
// operations; what is here is the nested begin/end protocol, clearing, the
// background images and the overlays.
//
// Begun areas nest: beginning an area inside another makes it current and
// remembers the outer one; ending it makes the outer one current again (after
// telling the inner one through releaseCurrent); ending the outermost leaves no
// current area. Beginning the current area again only deepens the nesting.
// The current area and the depth are process-wide, on the drawing thread.
//
// An area does not own the pixels of its background images nor the drawables
// it is given; sizes and pixels are taken as given.

#include <cstdint>
#include <utility>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "graphics/KgLRect.h"

class KgDrawable;

class KgDrawingArea {
public:
  // One background image: pixels in the layout of KgLRect.h, centred in the
  // area and moved by the offsets; the pixel zoom is scale × zoom per axis.
  // Images without depth (kKgNoDepth) are taken first.
  struct BackgroundImage {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool back = false;
    int xOffset = 0;
    int yOffset = 0;
    float zoom = 1.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float depth = kKgNoDepth;
    float alphaScale = 1.0f;
  };

  // Called by setProjection in place of the default projection.
  using ProjectionFn = void (*)(KgDrawingArea* area, int64_t user);

  KgDrawingArea() = default;
  KgDrawingArea(const KgDrawingArea&) = delete;
  KgDrawingArea& operator=(const KgDrawingArea&) = delete;
  // Stops being the current area when it is.
  virtual ~KgDrawingArea();

  // The window side, supplied by a concrete area.
  virtual void redraw() = 0;
  virtual void endFrame() = 0;
  virtual void startFrame() = 0;
  // Makes the area's GL context current.
  virtual void makeCurrent() = 0;
  // Called when another area becomes current after this one; nothing here.
  virtual void releaseCurrent() {}
  virtual void finishFrame() = 0;
  // Remembers the line width, then calls the projection callback when one is
  // set, else loads a 2D projection whose pixel centres fall on whole
  // coordinates (-0.5 .. width - 0.5, -0.5 .. height - 0.5).
  virtual void setProjection();

  // makeCurrent, and the area becomes the current one.
  static void activate(KgDrawingArea* area);
  static KgDrawingArea* current();
  static int nestingDepth();
  void beginDraw();
  // An end without a begin does nothing.
  void endDraw();

  // Clears the colour buffer (and the depth buffer when clear depth is set) to
  // the clear colour, then draws the back images, and the front ones when
  // front images at clear is set.
  void clear();

  // The image list becomes exactly this one image.
  void setBackgroundImage(const BackgroundImage& image);
  // The same with pixels, size, back flag and depth replaced in the current
  // first image (or a new one), so its offsets, zoom, scales and alpha stay.
  void setBackgroundImage(const uint32_t* pixels, int width, int height, bool back, float depth);
  // The offsets of the first image; 0, 0 without images.
  void backgroundImageOffset(int& x, int& y) const;
  // Draws one image centred in the inclusive rectangle; nothing without pixels.
  void drawBackgroundImage(const BackgroundImage& image, int x1, int x2, int y1, int y2);
  // The back passes (front false) or the front pass, images ordered by depth,
  // largest first; nothing while the images are hidden.
  void drawBackgroundImages(bool front);
  // Draws the drawables that are not hidden over everything, in a 2D
  // projection of the area, telling each whether more follow.
  void drawOverlays(const KtList<KgDrawable*>& drawables);

  const KtStr& name() const { return name_; }
  void setName(const KtStr& name) { name_ = name; }
  KgDrawingArea* previous() const { return previous_; }
  void setProjectionCallback(ProjectionFn callback, int64_t user) {
    projection_ = callback;
    projectionUser_ = user;
  }
  int64_t lineWidth() const { return lineWidth_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void setSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // RGBA mode clears by a packed RGB colour, otherwise by a colour index.
  bool rgbaMode() const { return rgbaMode_; }
  void setRgbaMode(bool on) { rgbaMode_ = on; }
  bool clearDepth() const { return clearDepth_; }
  void setClearDepth(bool on) { clearDepth_ = on; }
  // The depth buffer's size; -1 until a concrete area knows it.
  int depthSize() const { return depthSize_; }
  void setDepthSize(int bits) { depthSize_ = bits; }
  bool frontImagesAtClear() const { return frontImagesAtClear_; }
  void setFrontImagesAtClear(bool on) { frontImagesAtClear_ = on; }
  uint32_t clearColor() const { return clearColor_; }
  void setClearColor(uint32_t color) { clearColor_ = color; }
  // The images, for callers that keep more than one.
  KtDArray<BackgroundImage>& backgroundImages() { return images_; }
  const KtDArray<BackgroundImage>& backgroundImages() const { return images_; }
  bool backgroundImagesHidden() const { return hideImages_; }
  void setBackgroundImagesHidden(bool hidden) { hideImages_ = hidden; }

private:
  KtStr name_;
  KgDrawingArea* previous_ = nullptr;
  ProjectionFn projection_ = nullptr;
  int64_t projectionUser_ = 0;
  int64_t lineWidth_ = 0;
  int width_ = -1;
  int height_ = -1;
  bool rgbaMode_ = false;
  bool clearDepth_ = false;
  int depthSize_ = -1;
  bool frontImagesAtClear_ = true;
  uint32_t clearColor_ = 0;
  KtDArray<BackgroundImage> images_;
  bool hideImages_ = false;
};

// Sorts keys[first..last] and moves items[] with them: mode 0 ascending,
// 1 descending, any other mode leaves the order. The middle entry is the
// pivot; the smaller side of each split recurses and the larger loops, so
// the depth stays logarithmic.
template <class T>
void KgSortKeysWith(float* keys, T* items, int mode, int first, int last) {
  if (mode != 0 && mode != 1) return;
  auto swapEntries = [&](int a, int b) {
    if (a == b) return;
    std::swap(keys[a], keys[b]);
    std::swap(items[a], items[b]);
  };
  while (first < last) {
    // The pivot is moved to the front while partitioning.
    swapEntries(first, first + (last - first) / 2);
    int end = first;
    for (int i = first + 1; i <= last; ++i)
      if (mode == 0 ? keys[i] < keys[first] : keys[i] > keys[first]) swapEntries(++end, i);
    swapEntries(first, end);
    if (end - first < last - end) {
      KgSortKeysWith(keys, items, mode, first, end - 1);
      first = end + 1;
    } else {
      KgSortKeysWith(keys, items, mode, end + 1, last);
      last = end - 1;
    }
  }
}

inline void KgSortKeysWithIndex(float* keys, int* index, int mode, int first, int last) {
  KgSortKeysWith(keys, index, mode, first, last);
}
