#pragma once
// KtVector3d is the double-precision 3-vector of the analysis: three doubles
// x, y, z and nothing else. Points are row vectors and a matrix acts on them
// from the right (p' = p · M, see KtMatrix3d.h). The empty constructor leaves
// the components unset; nothing here allocates or reports errors, except that
// normalize answers −1 for the zero vector.

#include <iosfwd>

class KtRay;

class KtVector3d {
public:
  // Components unset.
  KtVector3d() = default;
  constexpr KtVector3d(double px, double py, double pz) : x(px), y(py), z(pz) {}

  // The closest point of two, three or four rays, or of the first n rays of an
  // array, and the foot point of q on a ray: the KtRay operations of the same
  // name (KtRay.h); the forms are defined there.
  KtVector3d(const KtRay& r1, const KtRay& r2);
  KtVector3d(const KtRay& r1, const KtRay& r2, const KtRay& r3);
  KtVector3d(const KtRay& r1, const KtRay& r2, const KtRay& r3, const KtRay& r4);
  KtVector3d(const KtRay* rays, int n);
  KtVector3d(const KtRay& ray, const KtVector3d& q);

  // The zero vector.
  static constexpr KtVector3d zeros() { return KtVector3d(0, 0, 0); }
  // Sets the three components to 0.
  void zero() { x = y = z = 0; }

  double length() const;
  // Divides by the length and returns 0; a zero vector is left unchanged and −1 returned.
  int normalize();

  static double dot(const KtVector3d& a, const KtVector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static KtVector3d cross(const KtVector3d& a, const KtVector3d& b) {
    return KtVector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  }

  KtVector3d operator+(const KtVector3d& b) const { return KtVector3d(x + b.x, y + b.y, z + b.z); }
  KtVector3d operator-(const KtVector3d& b) const { return KtVector3d(x - b.x, y - b.y, z - b.z); }
  KtVector3d operator-() const { return KtVector3d(-x, -y, -z); }
  KtVector3d operator*(double s) const { return KtVector3d(x * s, y * s, z * s); }
  KtVector3d& operator+=(const KtVector3d& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  KtVector3d& operator-=(const KtVector3d& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  // Exact comparison; a NaN is never equal.
  bool operator==(const KtVector3d& b) const { return x == b.x && y == b.y && z == b.z; }
  bool operator!=(const KtVector3d& b) const { return !(*this == b); }

  double x;
  double y;
  double z;
};

// Writes x, two spaces, y, two spaces, z in the stream's current number format; no end of line.
std::ostream& KtPrintVector3d(const KtVector3d& v, std::ostream& out);
