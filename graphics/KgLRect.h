#pragma once
// Rectangles of window pixels: read back from the frame buffer and drawn again
// at a window position and depth.
//
// Pixel layout everywhere here: 32 bits per pixel in GL_ABGR_EXT with unsigned
// bytes (in memory alpha, blue, green, red), rows of `width` pixels without
// padding, bottom row first, as glReadPixels gives them.
//
// A KgLRect owns its buffer. The buffer comes from the allocation function when
// one is set and goes back through the release function when one is set;
// otherwise the rectangle allocates and frees it itself. Rectangles are
// inclusive window corners (width = x2 + 1 - x1). A failed allocation leaves
// the rectangle empty and is answered by false; nothing aborts. Pixel
// coordinates given to getPixel and setPixel are the caller's to keep inside.

#include <cstdint>

// The depth that means "no depth".
constexpr float kKgNoDepth = 3.4028235e38f;

// Draws width × height pixels with their lower-left corner at window position
// (x, y), which may lie outside the viewport. Without depth (kKgNoDepth) the
// raster depth is -0.9999; otherwise it is the depth of the eye-space point
// (0, 0, -depth) under the current projection. Alpha is scaled by `alphaScale`
// while drawing. Leaves model-view mode current and both matrices as they were.
// Nothing is drawn for null pixels.
void KgDrawPixels(const uint32_t* pixels, int x, int y, int width, int height, float depth, float alphaScale);

class Kg_Rect {
public:
  virtual ~Kg_Rect() = default;
  // True when there are no pixels.
  virtual bool isEmpty() const = 0;
  // Gives the pixels back; the rectangle becomes 0, 0, 0, 0.
  virtual void release() = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Reads the inclusive window rectangle; false when no buffer was obtained.
  virtual bool readFromScreen(int x1, int y1, int x2, int y2) = 0;
  // Draws the pixels at (x1, y1) without depth and alpha scale 1.
  virtual void draw() = 0;
  // The same at (x, y).
  virtual void drawAt(int x, int y) = 0;
};

class KgLRect : public Kg_Rect {
public:
  // The allocation function gets the pixel count, the user value and the
  // width and returns the buffer, or null; the release function gets the
  // buffer and the user value.
  using AllocateFn = uint32_t* (*)(int64_t count, int64_t user, int width);
  using ReleaseFn = void (*)(uint32_t* pixels, int64_t user);

  // No pixels, rectangle 0, 0, 0, 0, no functions, user value 0.
  KgLRect();
  // The rectangle with a copy of its width × height pixels from `pixels`;
  // nothing copied when the allocation fails.
  KgLRect(const uint32_t* pixels, int x1, int x2, int y1, int y2);
  // Takes the source's functions with user value 0, then assigns.
  KgLRect(const KgLRect& other);
  // Takes the source's rectangle and a copy of its pixels, keeping this
  // rectangle's buffer when the pixel count is the same. An empty source
  // leaves this rectangle empty.
  KgLRect& operator=(const KgLRect& other);
  ~KgLRect() override;

  void setFunctions(AllocateFn allocate, ReleaseFn release, int64_t user);

  // A buffer of width × height pixels; false when none was obtained.
  bool allocate();
  // Releases, stores the rectangle and allocates.
  bool setRect(int x1, int y1, int x2, int y2);

  bool isEmpty() const override { return pixels_ == nullptr; }
  void release() override;
  int width() const override { return x2_ + 1 - x1_; }
  int height() const override { return y2_ + 1 - y1_; }
  // Keeps the buffer when the pixel count stays the same.
  bool readFromScreen(int x1, int y1, int x2, int y2) override;
  void draw() override;
  void drawAt(int x, int y) override;

  uint32_t getPixel(int x, int y) const { return pixels_[y * width() + x]; }
  void setPixel(int x, int y, uint32_t pixel) { pixels_[y * width() + x] = pixel; }
  // Over the rows and columns both rectangles have, every pixel equal to `key`
  // takes the other rectangle's pixel at the same place.
  void mergeKeyColor(const KgLRect& other, uint32_t key);

  uint32_t* pixels() const { return pixels_; }
  int x1() const { return x1_; }
  int y1() const { return y1_; }
  int x2() const { return x2_; }
  int y2() const { return y2_; }

private:
  int64_t pixelCount() const;
  void freePixels();

  uint32_t* pixels_ = nullptr;
  AllocateFn allocate_ = nullptr;
  ReleaseFn release_ = nullptr;
  int x1_ = 0;
  int y1_ = 0;
  int x2_ = 0;
  int y2_ = 0;
  int64_t user_ = 0;
};
