/*
 * Applies the nine-value lens model to points. Each call normalises the point by centre and scale,
 * works in double, and maps the result back. Coefficients::apply holds the forward formula:
 * correct uses it once, while distort inverts it by iteration, and aitken speeds up each pass. The
 * float variants only widen and narrow around the double ones.
 */
#include "defs/KhLensDistortion.h"

#include "math/KtRandom.h"

const char* const KhLensDistortion::kKeywords[kNumValues] = {
    "RADIAL1", "RADIAL2", "RADIAL3", "TANGENTIAL1", "TANGENTIAL2", "CENTER_X", "CENTER_Y", "SCALE_X", "SCALE_Y"};

const float KhLensDistortion::kDefaults[kNumValues] = {0, 0, 0, 0, 0, 256, 256, 1, 1};

float KhLensDistortion::* const KhLensDistortion::kMembers[kNumValues] = {
    &KhLensDistortion::radial1,     &KhLensDistortion::radial2, &KhLensDistortion::radial3,
    &KhLensDistortion::tangential1, &KhLensDistortion::tangential2, &KhLensDistortion::centerX,
    &KhLensDistortion::centerY,     &KhLensDistortion::scaleX,  &KhLensDistortion::scaleY};

namespace {

// The distorted position of a normalised point (step 3 of the correction).
struct Coefficients {
  double k1, k2, k3, p1, p2;

  void apply(double x, double y, double& fx, double& fy) const {
    double r2 = x * x + y * y;
    // r2 is the squared radius, so the radial factor is 1 + k1 r^2 + k2 r^4 + k3 r^6; the p1 and
    // p2 terms add the tangential shift.
    double radial = 1 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
    fx = radial * x + 2 * p1 * x * y + p2 * (r2 + 2 * x * x);
    fy = radial * y + p1 * (r2 + 2 * y * y) + 2 * p2 * x * y;
  }
};

// Aitken's delta-squared step over three iterates; equally spaced ones keep the last.
double aitken(const double a[3]) {
  double d = (a[2] - a[1]) - (a[1] - a[0]);
  // A zero second difference would divide by zero, so the last iterate is kept. For iterates 1,
  // 0.5, 0.25: d is 0.25, s is -0.5, and the result is 0, the limit of that sequence.
  if (d == 0) return a[2];
  double s = a[1] - a[0];
  return a[0] - s * s / d;
}

}  // namespace

void KhLensDistortion::correct(double& u, double& v) const {
  Coefficients c{radial1, radial2, radial3, tangential1, tangential2};
  double cx = centerX, cy = centerY, sx = scaleX, sy = scaleY;
  double x = (u - cx) / sx;
  double y = (v - cy) / sy;
  double fx, fy;
  c.apply(x, y, fx, fy);
  u = fx * sx + cx;
  v = fy * sy + cy;
}

void KhLensDistortion::distort(double& u, double& v) const {
  Coefficients c{radial1, radial2, radial3, tangential1, tangential2};
  double cx = centerX, cy = centerY, sx = scaleX, sy = scaleY;
  double x0 = (u - cx) / sx;
  double y0 = (v - cy) / sy;
  double x = x0, y = y0;
  // Four passes of three fixed-point steps make twelve apply calls in all. Each step moves x and y
  // by how far the model's output misses the target x0, y0, and each pass ends by extrapolating x
  // and y separately.
  for (int pass = 0; pass < 4; ++pass) {
    double ax[3], ay[3];
    for (int step = 0; step < 3; ++step) {
      double fx, fy;
      c.apply(x, y, fx, fy);
      x -= fx - x0;
      y -= fy - y0;
      ax[step] = x;
      ay[step] = y;
    }
    x = aitken(ax);
    y = aitken(ay);
  }
  u = x * sx + cx;
  v = y * sy + cy;
}

void KhLensDistortion::correctPoint(float& u, float& v) const {
  double du = u, dv = v;
  correct(du, dv);
  u = float(du);
  v = float(dv);
}

void KhLensDistortion::distortPoint(float& u, float& v) const {
  double du = u, dv = v;
  distort(du, dv);
  u = float(du);
  v = float(dv);
}

bool KhLensDistortion::operator==(const KhLensDistortion& o) const {
  // The test is written as !(a == b), so any NaN value makes the two records unequal.
  for (auto member : kMembers)
    if (!(this->*member == o.*member)) return false;
  return true;
}

KhLensDistortion& KhLensDistortion::randomize() {
  radial1 = KtRandomFloat(-0.25f, 0.25f);
  radial2 = KtRandomFloat(-0.25f, 0.25f);
  radial3 = KtRandomFloat(-0.1f, 0.1f);
  tangential1 = KtRandomFloat(-0.01f, 0.01f);
  tangential2 = KtRandomFloat(-0.01f, 0.01f);
  centerX = KtRandomFloat(246, 266);
  centerY = KtRandomFloat(246, 266);
  scaleX = KtRandomFloat(250, 1000);
  scaleY = KtRandomFloat(250, 1000);
  return *this;
}
