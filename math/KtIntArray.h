#pragma once
// KtIntArray is a growable array of 32-bit ints (a KtArray<int> with no member
// of its own) with element-wise and scalar arithmetic and comparisons. Euler
// orders and short index lists are held in it. Arithmetic wraps around at 32
// bits. The array forms work on the elements both arrays hold: elements beyond
// the other array's count are left as they are, and == is false when the other
// array is shorter. A division by zero (or of the smallest int by −1, which
// wraps) leaves the element unchanged.

#include "base/KtArray.h"

class KtIntArray : public KtArray<int> {
public:
  using KtArray<int>::KtArray;
  KtIntArray() = default;
  // n elements first, first + step, first + 2·step, ...; n <= 0 gives an empty array.
  KtIntArray(int n, int first, int step);
  KtIntArray(const KtIntArray&) = default;
  KtIntArray(KtIntArray&&) = default;
  KtIntArray& operator=(const KtIntArray&) = default;
  KtIntArray& operator=(KtIntArray&&) = default;
  ~KtIntArray() override = default;

  KtIntArray& operator+=(int s);
  KtIntArray& operator-=(int s);
  KtIntArray& operator*=(int s);
  // Integer division truncating toward zero.
  KtIntArray& operator/=(int s);
  KtIntArray& operator+=(const KtIntArray& a);
  KtIntArray& operator-=(const KtIntArray& a);
  KtIntArray& operator*=(const KtIntArray& a);
  KtIntArray& operator/=(const KtIntArray& a);
  // Every element equals s; an empty array equals every scalar.
  bool operator==(int s) const;
  // Element i equals a[i] for every i below this array's count.
  bool operator==(const KtIntArray& a) const;

  KtIntArray operator+(int s) const;
  KtIntArray operator-(int s) const;
  KtIntArray operator*(int s) const;
  KtIntArray operator/(int s) const;
  KtIntArray operator+(const KtIntArray& a) const;
  KtIntArray operator-(const KtIntArray& a) const;
  KtIntArray operator*(const KtIntArray& a) const;
  KtIntArray operator/(const KtIntArray& a) const;
};
