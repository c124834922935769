#pragma once
// KtFColor is a colour of three floats r, g, b in the range 0 to 1, a
// polymorphic value that material and light attributes derive from; it owns
// nothing. The packed colour is a 32-bit value with red in bits 0-7, green in
// 8-15, blue in 16-23 and alpha in 24-31 (0 in every value built here); a float
// channel v stands for the byte v · 255.

#include <cstdint>
#include <iosfwd>

class KtFColor {
public:
  constexpr KtFColor() = default;
  constexpr KtFColor(const KtFColor&) = default;
  constexpr KtFColor(float cr, float cg, float cb) : r(cr), g(cg), b(cb) {}
  virtual ~KtFColor() = default;
  KtFColor& operator=(const KtFColor&) = default;

  // Each channel a(1 − t) + b t, clamped to [0, 1] (a NaN becomes 1).
  static void blend(KtFColor& out, const KtFColor& a, const KtFColor& b, float t);

  float r = 0;
  float g = 0;
  float b = 0;
};

// Each channel rounded to the byte v · 255 + 0.5, kept within 0-255 (a NaN gives 0).
uint32_t KtPackColor(float r, float g, float b);
// Each channel byte / 255.
void KtUnpackColor(float& r, float& g, float& b, uint32_t packed);
// packed = (b & 255) << 16 | (g & 255) << 8 | (r & 255).
void KtPackColorBytes(uint32_t& packed, int b, int g, int r);
void KtUnpackColorBytes(uint8_t& b, uint8_t& g, uint8_t& r, uint32_t packed);
// Each channel (c1 / 255)(1 − t) + (c2 / 255) t, clamped to [0, 1] (a NaN stays NaN).
void KtBlendPackedColor(float& r, float& g, float& b, uint32_t c1, uint32_t c2, float t);
// The packed form of that blend, each channel truncated to the byte v · 255 (a NaN gives 0).
uint32_t KtBlendPackedColors(uint32_t c1, uint32_t c2, float t);
// Writes "[ r, g, b ]" in the stream's number format.
std::ostream& KtPrintFColor(const KtFColor& c, std::ostream& out);
