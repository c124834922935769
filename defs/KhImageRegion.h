#pragma once
// KhImageRegion is the extent of a camera's picture in the calibration's image
// coordinates (centre at 256, 256, y downwards): four float edges. All four 0
// means that no region is set. It converts between image points and pixel
// positions of a picture of a given size. A plain value: it owns nothing,
// reports nothing, and never checks for an empty extent (that gives non-finite
// results).

class KhImageRegion {
public:
  // All edges 0: unset.
  KhImageRegion() = default;
  KhImageRegion(float left, float right, float top, float bottom)
      : leftEdgeX(left), rightEdgeX(right), topEdgeY(top), bottomEdgeY(bottom) {}

  // All four edges exactly 0 (a NaN edge makes it false).
  bool isZero() const;
  // Exact comparison of the edges; a NaN edge never compares equal.
  bool operator==(const KhImageRegion& o) const;
  bool operator!=(const KhImageRegion& o) const { return !(*this == o); }
  // Lexicographic over left, right, top, bottom.
  bool operator<(const KhImageRegion& o) const;

  // Image point -> pixel position in a picture of w by h pixels.
  void toPixel(float x, float y, int w, int h, float& px, float& py) const;
  // Pixel position -> image point.
  void fromPixel(float px, float py, int w, int h, float& x, float& y) const;
  // The region that maps a picture of w by h pixels onto the 512 by 440 image space.
  static KhImageRegion forImageSize(int w, int h);

  // The edges in file order, with their keywords.
  static const int kNumEdges = 4;
  static const char* const kKeywords[kNumEdges];
  static float KhImageRegion::* const kMembers[kNumEdges];

  float leftEdgeX = 0;
  float rightEdgeX = 0;
  float topEdgeY = 0;
  float bottomEdgeY = 0;
};
