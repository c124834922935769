/*
 * Implements the numeric helpers as free functions with no shared state. Both number writers go
 * through one helper that saves the stream's flags and precision, writes once, and restores them.
 */
#include "math/KtNumeric.h"

#include <cmath>
#include <ostream>

#include "base/KtTimecode.h"

double KtAngleFromSine(double sine, double cosine) {
  double s = sine > 1 ? 1 : (sine < -1 ? -1 : sine);
  double a = std::asin(s);
  // Sine 0.5 gives a = π/6, and a cosine of -0.8 turns that into 5π/6. This recovers the quadrant
  // that asin alone, limited to [-π/2, π/2], cannot tell apart.
  return cosine < 0 ? M_PI - a : a;
}

float KtAngleFromSineF(float sine, float cosine) {
  float s = sine > 1 ? 1 : (sine < -1 ? -1 : sine);
  float a = std::asin(s);
  return cosine < 0 ? float(M_PI) - a : a;
}

namespace {

std::ostream& writeGeneral(std::ostream& out, double value, int digits) {
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  // Only the fixed bit is cleared, so a scientific bit that is already set stays in effect for
  // this write.
  out.unsetf(std::ios::fixed);
  out.precision(digits);
  out << value;
  out.flags(flags);
  out.precision(precision);
  return out;
}

}  // namespace

std::ostream& KtWriteDouble(std::ostream& out, double value) { return writeGeneral(out, value, 16); }

std::ostream& KtWriteFloat(std::ostream& out, float value) { return writeGeneral(out, double(value), 9); }

// C++ % keeps the dividend's sign, so -40 gives -9.
int KtIntHash31(int key) { return key % 31; }

void KtInterpolateFramePosition(int& frameOut, float& fractionOut, int frameA, int frameB, float fractionA,
                                float fractionB, float t) {
  // fractionB is measured from frameA, so a following frameB adds one. For A = 10, B = 11,
  // fractions 0.8 and 0.2 and t = 0.5, f = 0.4 + 0.6 = 1.0, which gives frame 11 with fraction 0.
  float to = frameA == frameB ? fractionB : fractionB + 1;
  float f = (1 - t) * fractionA + to * t;
  if (f >= 1) {
    frameOut = frameB;
    fractionOut = f - 1;
  } else {
    frameOut = frameA;
    fractionOut = f;
  }
}

float KtTimecodeRateFps(unsigned rateCode) {
  switch (rateCode) {
    case kKtRate23_976:
      return 23.9760227f;
    case kKtRate24:
      return 24;
    case kKtRate25:
      return 25;
    case kKtRate29_97:
    // The drop-frame and non-drop 29.97 codes share one rate.
    case kKtRate29_97df:
      return 29.9700279f;
    case kKtRate30:
      return 30;
    default:
      return 0;
  }
}
