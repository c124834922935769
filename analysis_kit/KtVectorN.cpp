/*
 * Manages the owned array of a KtVectorN. Each resize or assignment first releases the old array
 * through clear, and the two-vector loops stop at the shorter of the two counts.
 */
#include "analysis_kit/KtVectorN.h"

#include <algorithm>
#include <cmath>
#include <ostream>

KtVectorN::KtVectorN(uint32_t n) { resize(n); }

// The members start empty from their default initialisers, so the clear inside assignment has
// nothing to release.
KtVectorN::KtVectorN(const KtVectorN& other) { *this = other; }

KtVectorN& KtVectorN::operator=(const KtVectorN& other) {
  if (this == &other) return *this;
  clear();
  count = other.count;
  // A count of 0 still allocates a zero-length array here, unlike resize.
  values = new double[count];
  std::copy(other.values, other.values + count, values);
  return *this;
}

void KtVectorN::clear() {
  delete[] values;
  values = nullptr;
  count = 0;
}

void KtVectorN::resize(uint32_t n) {
  clear();
  if (n == 0) return;
  // The () value-initialises every new value to 0.
  values = new double[n]();
  count = n;
}

double KtVectorN::norm() const { return std::sqrt(dot(*this)); }

double KtVectorN::normalize() {
  double l = norm();
  // The length is returned even when nothing is divided, so an empty vector gives 0.
  if (count < 1 || l == 0) return l;
  scale(1 / l);
  return l;
}

void KtVectorN::setValues(const double* array) { std::copy(array, array + count, values); }

void KtVectorN::add(const KtVectorN& b) {
  for (uint32_t i = 0, n = std::min(count, b.count); i < n; ++i) values[i] += b.values[i];
}

void KtVectorN::subtract(const KtVectorN& b) {
  for (uint32_t i = 0, n = std::min(count, b.count); i < n; ++i) values[i] -= b.values[i];
}

double KtVectorN::dot(const KtVectorN& b) const {
  double sum = 0;
  for (uint32_t i = 0, n = std::min(count, b.count); i < n; ++i) sum += values[i] * b.values[i];
  return sum;
}

void KtVectorN::scale(double d) {
  for (uint32_t i = 0; i < count; ++i) values[i] *= d;
}

void KtVectorN::printValue(std::ostream& out, uint32_t i) const {
  if (i < 1 || i > count) return;
  out << values[i - 1] << "  " << i;
}

void KtVectorN::print(std::ostream& out) const {
  // precision returns the previous setting, which is put back after printing.
  std::streamsize precision = out.precision(14);
  out << count << std::endl;
  for (uint32_t i = 1; i <= count; ++i) {
    if (i > 1) out << std::endl;
    printValue(out, i);
  }
  out.precision(precision);
}
