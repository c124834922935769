#pragma once
// KaTextureCoords is one texture coordinate pair (s, t) of a textured element.
// Pairs order by s, then by t, so that other code can sort and merge them.

#include <cstdint>

class KaTextureCoords {
public:
  static constexpr uint64_t kTag = 0x97819;

  KaTextureCoords() = default;
  KaTextureCoords(float ps, float pt) : s(ps), t(pt) {}
  KaTextureCoords(const KaTextureCoords&) = default;
  KaTextureCoords& operator=(const KaTextureCoords&) = default;
  ~KaTextureCoords() { tag = 0; }

  bool operator<(const KaTextureCoords& b) const {
    if (s < b.s) return true;
    if (b.s < s) return false;
    return t < b.t;
  }

  uint64_t tag = kTag;
  float s = 0;
  float t = 0;
};
