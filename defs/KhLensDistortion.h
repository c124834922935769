#pragma once
// KhLensDistortion is the non-linear lens model of a calibrated camera: nine
// floats (radial k1-k3, tangential p1-p2, centre and scale in image
// coordinates) applied to the point normalised by centre and scale. `correct`
// turns an observed image point into the ideal one of the linear camera model in
// closed form; `distort` inverts it by a fixed number of fixed-point steps with
// Aitken extrapolation. The defaults are the identity. A plain value: it owns
// nothing, reports nothing and never fails; bad values give non-finite points.

class KhLensDistortion {
public:
  // The defaults: no radial or tangential terms, centre (256, 256), scale (1, 1).
  KhLensDistortion() = default;
  // A distortion made from one radial coefficient: k1 = K, the rest defaults.
  explicit KhLensDistortion(float K) : radial1(K) {}

  // Observed -> ideal, in place, in double precision.
  void correct(double& u, double& v) const;
  // Ideal -> observed, in place, in double precision; no convergence test.
  void distort(double& u, double& v) const;
  // The same on floats: widened, transformed, narrowed back.
  void correctPoint(float& u, float& v) const;
  void distortPoint(float& u, float& v) const;

  // Fills the nine values from KtRandomFloat, in file order: radial 1-2 in
  // [-0.25, 0.25), radial 3 in [-0.1, 0.1), tangential in [-0.01, 0.01),
  // centre in [246, 266), scale in [250, 1000). Returns this record.
  KhLensDistortion& randomize();

  // Exact comparison of the nine values; a NaN is never equal.
  bool operator==(const KhLensDistortion& o) const;
  bool operator!=(const KhLensDistortion& o) const { return !(*this == o); }

  // The values in file order, with their keywords and defaults.
  static const int kNumValues = 9;
  static const char* const kKeywords[kNumValues];
  static const float kDefaults[kNumValues];
  static float KhLensDistortion::* const kMembers[kNumValues];

  float radial1 = 0;
  float radial2 = 0;
  float radial3 = 0;
  float tangential1 = 0;
  float tangential2 = 0;
  float centerX = 256;
  float centerY = 256;
  float scaleX = 1;
  float scaleY = 1;
};
