/*
 * Length, normalisation and stream output of KtVector3d; normalize tests the length exactly
 * against 0, so any nonzero length is divided by.
 */
#include "analysis_kit/KtVector3d.h"

#include <cmath>
#include <ostream>

double KtVector3d::length() const { return std::sqrt(x * x + y * y + z * z); }

int KtVector3d::normalize() {
  double l = length();
  if (l == 0) return -1;
  x /= l;
  y /= l;
  z /= l;
  return 0;
}

std::ostream& KtPrintVector3d(const KtVector3d& v, std::ostream& out) {
  return out << v.x << "  " << v.y << "  " << v.z;
}
