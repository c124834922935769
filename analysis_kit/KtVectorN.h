#pragma once
// KtVectorN is the vector of a skeleton's system-variable values that the
// analysis evaluates and the minimiser changes: a count and an owned array of
// that many doubles. Variable v (1-based) lives at values[v − 1]. An empty
// vector made by construction, clear or resize holds no array. The element-wise
// operations run over this vector's count and never read another vector past
// its own count. Nothing here reports failure.

#include <cstdint>
#include <iosfwd>

class KtVectorN {
public:
  // n values, all 0; no array for n = 0.
  explicit KtVectorN(uint32_t n = 0);
  KtVectorN(const KtVectorN& other);
  // Releases, then copies the other's count and values (an array even for count 0).
  // Assigning a vector to itself leaves it unchanged.
  KtVectorN& operator=(const KtVectorN& other);
  ~KtVectorN() { clear(); }

  // Releases the values; count 0.
  void clear();
  // Releases, then n values, all 0.
  void resize(uint32_t n);

  double& operator[](uint32_t i) { return values[i]; }
  double operator[](uint32_t i) const { return values[i]; }
  // The value of variable v (1-based), 0 when v lies outside 1 .. count.
  double variable(int v) const { return v >= 1 && uint32_t(v) <= count ? values[v - 1] : 0; }

  // Euclidean length; 0 for an empty vector.
  double norm() const;
  // Divides every value by the length and returns it; an empty or zero vector
  // is left unchanged and 0 returned.
  double normalize();

  // values[i] = array[i]. Requires: array holds count values.
  void setValues(const double* array);
  // Element-wise over this vector's count. Requires: b holds as many values
  // (values past b's count are left alone, and dot ignores them).
  void add(const KtVectorN& b);
  void subtract(const KtVectorN& b);
  double dot(const KtVectorN& b) const;
  void scale(double d);

  // The value of variable i, two spaces, i; nothing for i outside 1 .. count.
  void printValue(std::ostream& out, uint32_t i) const;
  // Precision 14: the count, end of line, then one printValue line per
  // variable with no end of line after the last; the precision is restored.
  void print(std::ostream& out) const;

  uint32_t count = 0;
  double* values = nullptr;
};
