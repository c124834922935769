/*
 * Implements KtIntArray's arithmetic on four wrapping int operations that compute in 64 bits and
 * keep the low 32. Two templates apply one of those operations to each element in place, one
 * against a scalar and one against another array. The binary operators copy the array and run the
 * matching compound operator on the copy.
 */
#include "math/KtIntArray.h"

#include <climits>
#include <cstdint>

namespace {

// Keeps the low 32 bits as a signed int: 2147483647 + 1 is 2147483648 in 64 bits, which wraps to
// -2147483648.
int wrap(int64_t v) { return int(uint32_t(uint64_t(v))); }

int addInt(int a, int b) { return wrap(int64_t(a) + b); }
int subInt(int a, int b) { return wrap(int64_t(a) - b); }
int mulInt(int a, int b) { return wrap(int64_t(a) * b); }
int divInt(int a, int b) {
  // A zero divisor returns the dividend. A divisor of -1 negates in 64 bits, so the smallest int
  // wraps back to itself without overflowing the division. Other divisors truncate toward zero, so
  // -7 / 2 is -3.
  if (b == 0) return a;
  if (b == -1) return wrap(-int64_t(a));
  return a / b;
}

template <int (*Op)(int, int)>
void applyIntScalar(KtIntArray& x, int s) {
  for (int i = 0; i < x.count(); ++i) x[i] = Op(x[i], s);
}

template <int (*Op)(int, int)>
void applyIntArray(KtIntArray& x, const KtIntArray& a) {
  // Only the first min(count, a.count()) elements change: with this array 5 long and a 3 long,
  // elements 3 and 4 keep their values.
  int n = x.count() < a.count() ? x.count() : a.count();
  for (int i = 0; i < n; ++i) x[i] = Op(x[i], a[i]);
}

}  // namespace

KtIntArray::KtIntArray(int n, int first, int step) {
  if (n <= 0) return;
  resize(n);
  int v = first;
  for (int i = 0; i < n; ++i) {
    (*this)[i] = v;
    // The steps wrap like the operators: n = 3, first = 5, step = -2 gives 5, 3, 1.
    v = addInt(v, step);
  }
}

KtIntArray& KtIntArray::operator+=(int s) { applyIntScalar<addInt>(*this, s); return *this; }
KtIntArray& KtIntArray::operator-=(int s) { applyIntScalar<subInt>(*this, s); return *this; }
KtIntArray& KtIntArray::operator*=(int s) { applyIntScalar<mulInt>(*this, s); return *this; }
KtIntArray& KtIntArray::operator/=(int s) { applyIntScalar<divInt>(*this, s); return *this; }
KtIntArray& KtIntArray::operator+=(const KtIntArray& a) { applyIntArray<addInt>(*this, a); return *this; }
KtIntArray& KtIntArray::operator-=(const KtIntArray& a) { applyIntArray<subInt>(*this, a); return *this; }
KtIntArray& KtIntArray::operator*=(const KtIntArray& a) { applyIntArray<mulInt>(*this, a); return *this; }
KtIntArray& KtIntArray::operator/=(const KtIntArray& a) { applyIntArray<divInt>(*this, a); return *this; }

bool KtIntArray::operator==(int s) const {
  for (int v : *this)
    if (v != s) return false;
  return true;
}

bool KtIntArray::operator==(const KtIntArray& a) const {
  // A longer a still matches when its first count() elements agree, so a == b and b == a can
  // differ.
  if (a.count() < count()) return false;
  for (int i = 0; i < count(); ++i)
    if ((*this)[i] != a[i]) return false;
  return true;
}

// Each binary operator works on a copy and leaves this array unchanged.
KtIntArray KtIntArray::operator+(int s) const { KtIntArray t(*this); t += s; return t; }
KtIntArray KtIntArray::operator-(int s) const { KtIntArray t(*this); t -= s; return t; }
KtIntArray KtIntArray::operator*(int s) const { KtIntArray t(*this); t *= s; return t; }
KtIntArray KtIntArray::operator/(int s) const { KtIntArray t(*this); t /= s; return t; }
KtIntArray KtIntArray::operator+(const KtIntArray& a) const { KtIntArray t(*this); t += a; return t; }
KtIntArray KtIntArray::operator-(const KtIntArray& a) const { KtIntArray t(*this); t -= a; return t; }
KtIntArray KtIntArray::operator*(const KtIntArray& a) const { KtIntArray t(*this); t *= a; return t; }
KtIntArray KtIntArray::operator/(const KtIntArray& a) const { KtIntArray t(*this); t /= a; return t; }
