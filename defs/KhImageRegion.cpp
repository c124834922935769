/*
 * Stores a camera picture's extent as four float edges and maps image points to pixel positions
 * and back, linearly on each axis. Pixel centres fall on whole numbers, so each edge sits at pixel
 * -0.5 or size - 0.5. The keyword and member-pointer tables share one order, so one index walks
 * both.
 */
#include "defs/KhImageRegion.h"

const char* const KhImageRegion::kKeywords[kNumEdges] = {"LEFT_EDGE_X", "RIGHT_EDGE_X", "TOP_EDGE_Y",
                                                         "BOTTOM_EDGE_Y"};

float KhImageRegion::* const KhImageRegion::kMembers[kNumEdges] = {
    &KhImageRegion::leftEdgeX, &KhImageRegion::rightEdgeX, &KhImageRegion::topEdgeY, &KhImageRegion::bottomEdgeY};

bool KhImageRegion::isZero() const {
  return leftEdgeX == 0 && rightEdgeX == 0 && topEdgeY == 0 && bottomEdgeY == 0;
}

bool KhImageRegion::operator==(const KhImageRegion& o) const {
  return leftEdgeX == o.leftEdgeX && rightEdgeX == o.rightEdgeX && topEdgeY == o.topEdgeY &&
         bottomEdgeY == o.bottomEdgeY;
}

bool KhImageRegion::operator<(const KhImageRegion& o) const {
  // The edges are compared in kMembers order and the first unequal pair decides, so (1, 9, 0, 0)
  // sorts before (2, 0, 0, 0).
  for (auto member : kMembers) {
    float a = this->*member, b = o.*member;
    if (a != b) return a < b;
  }
  return false;
}

void KhImageRegion::toPixel(float x, float y, int w, int h, float& px, float& py) const {
  px = float(w) * (x - leftEdgeX) / (rightEdgeX - leftEdgeX) - 0.5f;
  py = float(h) * (y - topEdgeY) / (bottomEdgeY - topEdgeY) - 0.5f;
}

void KhImageRegion::fromPixel(float px, float py, int w, int h, float& x, float& y) const {
  float qx = float((double(px) + 0.5) / w);
  float qy = float((double(py) + 0.5) / h);
  x = leftEdgeX + qx * (rightEdgeX - leftEdgeX);
  y = topEdgeY + qy * (bottomEdgeY - topEdgeY);
}

KhImageRegion KhImageRegion::forImageSize(int w, int h) {
  float wf = float(w), hf = float(h);
  float w5 = float(w - 0.5), h5 = float(h - 0.5);
  // For w 512 and h 440 this gives left -0.5, right 511.5, top -0.5 and bottom 439.5.
  return KhImageRegion(-256.0f / wf, w5 * 512.0f / wf, -220.0f / hf, h5 * 440.0f / hf);
}
