#pragma once
// KtFloatArray is a growable array of 32-bit floats (a KtArray<float> with no
// member of its own) with element-wise and scalar arithmetic in single
// precision and exact comparisons (a NaN never equals). Angle triples are held
// in it. The array forms work on the elements both arrays hold: elements beyond
// the other array's count are left as they are, and == is false when the other
// array is shorter. Division by zero gives infinities or NaNs.

#include "base/KtArray.h"

class KtFloatArray : public KtArray<float> {
public:
  using KtArray<float>::KtArray;
  KtFloatArray() = default;
  // n elements first + s_i, s_0 = 0 and s_(i+1) = s_i + step summed in single
  // precision; n <= 0 gives an empty array.
  KtFloatArray(int n, float first, float step);
  KtFloatArray(const KtFloatArray&) = default;
  KtFloatArray(KtFloatArray&&) = default;
  KtFloatArray& operator=(const KtFloatArray&) = default;
  KtFloatArray& operator=(KtFloatArray&&) = default;
  ~KtFloatArray() override = default;

  KtFloatArray& operator+=(float s);
  KtFloatArray& operator-=(float s);
  KtFloatArray& operator*=(float s);
  KtFloatArray& operator/=(float s);
  KtFloatArray& operator+=(const KtFloatArray& a);
  KtFloatArray& operator-=(const KtFloatArray& a);
  KtFloatArray& operator*=(const KtFloatArray& a);
  KtFloatArray& operator/=(const KtFloatArray& a);
  // Every element equals s exactly; an empty array equals every scalar.
  bool operator==(float s) const;
  // Element i equals a[i] exactly for every i below this array's count.
  bool operator==(const KtFloatArray& a) const;

  KtFloatArray operator+(float s) const;
  KtFloatArray operator-(float s) const;
  KtFloatArray operator*(float s) const;
  KtFloatArray operator/(float s) const;
  KtFloatArray operator+(const KtFloatArray& a) const;
  KtFloatArray operator-(const KtFloatArray& a) const;
  KtFloatArray operator*(const KtFloatArray& a) const;
  KtFloatArray operator/(const KtFloatArray& a) const;
};
