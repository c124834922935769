/*
 * Converts float colours to and from the packed 32-bit form, and blends colours either as floats
 * or as packed bytes. toByte handles every float-to-byte step and channel every byte-to-float
 * step.
 */
#include "math/KtFColor.h"

#include <cmath>
#include <ostream>

namespace {

// The byte of a converted channel: its integer part kept within 0-255.
uint32_t toByte(float v) {
  // !(v > 0) catches a NaN as well as negatives; 255.7 gives 255 and 12.9 gives 12.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint32_t(v);
}

float clampBlend(float v) {
  if (v > 1) v = 1;
  if (v < 0) v = 0;
  return v;
}

float channel(uint32_t packed, int shift) { return float((packed >> shift) & 255u) / 255.0f; }

}  // namespace

void KtFColor::blend(KtFColor& out, const KtFColor& a, const KtFColor& b, float t) {
  // The test 1 > v fails for a NaN, which therefore becomes 1. All three channels are computed
  // before any store, so out may be a or b.
  auto mix = [t](float x, float y) {
    float v = x * (1 - t) + y * t;
    return 1 > v ? std::fmax(v, 0.0f) : 1.0f;
  };
  float r = mix(a.r, b.r), g = mix(a.g, b.g), bl = mix(a.b, b.b);
  out.r = r;
  out.g = g;
  out.b = bl;
}

uint32_t KtPackColor(float r, float g, float b) {
  // The 0.5 added before toByte's truncation rounds to nearest: 0.5 · 255 + 0.5 = 128.
  return toByte(r * 255 + 0.5f) | toByte(g * 255 + 0.5f) << 8 | toByte(b * 255 + 0.5f) << 16;
}

void KtUnpackColor(float& r, float& g, float& b, uint32_t packed) {
  r = channel(packed, 0);
  g = channel(packed, 8);
  b = channel(packed, 16);
}

void KtPackColorBytes(uint32_t& packed, int b, int g, int r) {
  // Masking keeps only the low byte of each int, so 256 packs as 0 and −1 as 255.
  packed = uint32_t(b & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(r & 255);
}

void KtUnpackColorBytes(uint8_t& b, uint8_t& g, uint8_t& r, uint32_t packed) {
  b = uint8_t(packed >> 16);
  g = uint8_t(packed >> 8);
  r = uint8_t(packed);
}

void KtBlendPackedColor(float& r, float& g, float& b, uint32_t c1, uint32_t c2, float t) {
  r = clampBlend(channel(c1, 0) * (1 - t) + channel(c2, 0) * t);
  g = clampBlend(channel(c1, 8) * (1 - t) + channel(c2, 8) * t);
  b = clampBlend(channel(c1, 16) * (1 - t) + channel(c2, 16) * t);
}

uint32_t KtBlendPackedColors(uint32_t c1, uint32_t c2, float t) {
  float r, g, b;
  KtBlendPackedColor(r, g, b, c1, c2, t);
  // No 0.5 is added here, so a blended 0.5 packs to 127 where KtPackColor gives 128.
  return toByte(r * 255) | toByte(g * 255) << 8 | toByte(b * 255) << 16;
}

std::ostream& KtPrintFColor(const KtFColor& c, std::ostream& out) {
  return out << "[ " << double(c.r) << ", " << double(c.g) << ", " << double(c.b) << " ]";
}
