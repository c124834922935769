#include "math/KtNumeric.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>

#include "base/KtTimecode.h"

double KtAngleFromSine(double sine, double cosine) {
  double s = sine > 1 ? 1 : (sine < -1 ? -1 : sine);
  double a = std::asin(s);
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

bool KtReadFloat(std::istream& in, float& value) {
  double d = 0;
  if (!(in >> d)) return false;
  if (!(std::fabs(d) <= double(FLT_MAX))) {
    in.setstate(std::ios::failbit);
    return false;
  }
  value = float(d);
  return true;
}

std::ostream& KtWriteFloatExact(std::ostream& out, float value) {
  if (!std::isfinite(value)) return out << double(value);
  std::ios::fmtflags field = out.flags() & std::ios::floatfield;
  int precision = int(out.precision());
  if (precision < 0) precision = 6;
  char text[400];
  std::to_chars_result r{text, std::errc::value_too_large};
  if (field == std::ios::fixed || field == std::ios::scientific || field == std::ios::fmtflags(0)) {
    std::chars_format format = field == std::ios::fixed        ? std::chars_format::fixed
                               : field == std::ios::scientific ? std::chars_format::scientific
                                                               : std::chars_format::general;
    if (precision == 0 && format == std::chars_format::general) precision = 1;
    r = std::to_chars(text, text + sizeof text - 1, double(value), format, precision);
  }
  double back = 0;
  bool exact = r.ec == std::errc() && std::from_chars(text, r.ptr, back).ec == std::errc() && float(back) == value;
  if (!exact) r = std::to_chars(text, text + sizeof text - 1, double(value), std::chars_format::general, 9);
  *r.ptr = '\0';
  return out << text;
}

int KtIntHash31(int key) { return key % 31; }

void KtInterpolateFramePosition(int& frameOut, float& fractionOut, int frameA, int frameB, float fractionA,
                                float fractionB, float t) {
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
    case kKtRate29_97df:
      return 29.9700279f;
    case kKtRate30:
      return 30;
    default:
      return 0;
  }
}
