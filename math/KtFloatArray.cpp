/*
 * Implements KtFloatArray's arithmetic with two templates that apply one of four float operations
 * in place: with a scalar on every element, or with a second array up to the shorter count. The
 * value operators copy the array and apply the compound form to the copy.
 */
#include "math/KtFloatArray.h"

namespace {

float addF(float a, float b) { return a + b; }
float subF(float a, float b) { return a - b; }
float mulF(float a, float b) { return a * b; }
float divF(float a, float b) { return a / b; }

template <float (*Op)(float, float)>
void applyScalar(KtFloatArray& x, float s) {
  for (int i = 0; i < x.count(); ++i) x[i] = Op(x[i], s);
}

template <float (*Op)(float, float)>
void applyArray(KtFloatArray& x, const KtFloatArray& a) {
  // E.g. x with 5 elements and a with 3 changes only x[0] to x[2]. a may be x itself, since each
  // element is read before its own store.
  int n = x.count() < a.count() ? x.count() : a.count();
  for (int i = 0; i < n; ++i) x[i] = Op(x[i], a[i]);
}

}  // namespace

KtFloatArray::KtFloatArray(int n, float first, float step) {
  if (n <= 0) return;
  resize(n);
  // The step is accumulated rather than multiplied, so the first element is exactly first; e.g. n
  // 3, first 1 and step 0.5 give 1, 1.5, 2.
  float s = 0;
  for (int i = 0; i < n; ++i) {
    (*this)[i] = first + s;
    s += step;
  }
}

KtFloatArray& KtFloatArray::operator+=(float s) { applyScalar<addF>(*this, s); return *this; }
KtFloatArray& KtFloatArray::operator-=(float s) { applyScalar<subF>(*this, s); return *this; }
KtFloatArray& KtFloatArray::operator*=(float s) { applyScalar<mulF>(*this, s); return *this; }
KtFloatArray& KtFloatArray::operator/=(float s) { applyScalar<divF>(*this, s); return *this; }
KtFloatArray& KtFloatArray::operator+=(const KtFloatArray& a) { applyArray<addF>(*this, a); return *this; }
KtFloatArray& KtFloatArray::operator-=(const KtFloatArray& a) { applyArray<subF>(*this, a); return *this; }
KtFloatArray& KtFloatArray::operator*=(const KtFloatArray& a) { applyArray<mulF>(*this, a); return *this; }
KtFloatArray& KtFloatArray::operator/=(const KtFloatArray& a) { applyArray<divF>(*this, a); return *this; }

bool KtFloatArray::operator==(float s) const {
  // The negated test makes a NaN element fail even when s is NaN.
  for (float v : *this)
    if (!(v == s)) return false;
  return true;
}

bool KtFloatArray::operator==(const KtFloatArray& a) const {
  // Only this array's count is compared: {1, 2} == {1, 2, 3} is true, but {1, 2, 3} == {1, 2} is
  // false.
  if (a.count() < count()) return false;
  for (int i = 0; i < count(); ++i)
    if (!((*this)[i] == a[i])) return false;
  return true;
}

KtFloatArray KtFloatArray::operator+(float s) const { KtFloatArray t(*this); t += s; return t; }
KtFloatArray KtFloatArray::operator-(float s) const { KtFloatArray t(*this); t -= s; return t; }
KtFloatArray KtFloatArray::operator*(float s) const { KtFloatArray t(*this); t *= s; return t; }
KtFloatArray KtFloatArray::operator/(float s) const { KtFloatArray t(*this); t /= s; return t; }
KtFloatArray KtFloatArray::operator+(const KtFloatArray& a) const { KtFloatArray t(*this); t += a; return t; }
KtFloatArray KtFloatArray::operator-(const KtFloatArray& a) const { KtFloatArray t(*this); t -= a; return t; }
KtFloatArray KtFloatArray::operator*(const KtFloatArray& a) const { KtFloatArray t(*this); t *= a; return t; }
KtFloatArray KtFloatArray::operator/(const KtFloatArray& a) const { KtFloatArray t(*this); t /= a; return t; }
