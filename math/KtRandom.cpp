#include "math/KtRandom.h"

#include <cmath>
#include <cstdlib>

float KtRandomFloatFrom(float a, float b, long r) {
  float range = b - a;
  float v = float(double(a) + double(r) * 4.656612873077393e-10 * double(range));
  // Rounding to float can reach b itself for r close to 2^31; keep the range half open.
  if (v == b && a != b) v = std::nextafter(b, a);
  return v;
}

float KtRandomFloat(float a, float b) { return KtRandomFloatFrom(a, b, std::rand()); }

int KtRandomInt(int a, int b) { return int(std::floor(KtRandomFloat(float(a), float(b)))); }

void KtSeedRandom(unsigned seed) { std::srand(seed); }
