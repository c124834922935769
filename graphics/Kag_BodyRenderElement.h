#pragma once
// Kag_BodyRenderElement is what a graphic body draws from: a run of its
// elements packed for drawing. The body owns its render elements and deletes
// them through this base. In this form it carries only its kind and stamp.

#include <cstdint>

class Kag_BodyRenderElement {
public:
  static constexpr uint64_t kStamp = 0xFF9182;
  enum Kind { kBasic = 0, kStrip = 1, kPolygonGroup = 2, kTexturedPolygonGroup = 3 };

  explicit Kag_BodyRenderElement(int k) : kind(k) {}
  virtual ~Kag_BodyRenderElement() { stamp = 0; }
  Kag_BodyRenderElement(const Kag_BodyRenderElement&) = delete;
  Kag_BodyRenderElement& operator=(const Kag_BodyRenderElement&) = delete;

  bool isValid() const { return stamp == kStamp; }

  int kind;
  uint64_t stamp = kStamp;
};
