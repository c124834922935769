#pragma once
// KtPoint is the 3D point and vector value of the system: three floats x, y, z
// and nothing else, so arrays of it hold the floats contiguously and derived
// vertex classes share the layout. KtPoint2D is its 2D companion. The free
// functions here are the vector algebra the rest of the library builds on.
// Points are row vectors: a point is transformed as p · M. Nothing here owns
// memory or reports errors; arithmetic is single precision.

#include <iosfwd>

class KtRotMatrix;
class KtCoordSystem;

class KtPoint {
public:
  constexpr KtPoint() = default;
  constexpr KtPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}

  // Lexicographic order on x, then y, then z; equal points compare false both ways.
  bool operator<(const KtPoint& b) const;
  bool operator>(const KtPoint& b) const;

  // p = ((x, y, z, 1) · M) / w, w the fourth component; w = 0 is not guarded.
  void transformBy(const KtCoordSystem& m);
  // Reads the sixteen floats as a column-vector matrix: p = (M · (x, y, z, 1)ᵀ) / w.
  void transformByTransposed(const float m[16]);
  // p = p · R.
  void rotateBy(const KtRotMatrix& r);
  // p = R · pᵀ, that is p times the transpose of R.
  void rotateByTransposed(const KtRotMatrix& r);

  float x = 0;
  float y = 0;
  float z = 0;
};

class KtPoint2D {
public:
  constexpr KtPoint2D() = default;
  constexpr KtPoint2D(float px, float py) : x(px), y(py) {}
  float x = 0;
  float y = 0;
};

// out = a × b; out may be a or b.
void KtCross(KtPoint& out, const KtPoint& a, const KtPoint& b);
KtPoint KtCross(const KtPoint& a, const KtPoint& b);
float KtDot(const KtPoint& a, const KtPoint& b);
float KtLength(const KtPoint& p);
// A vector perpendicular to v (v crossed with a unit axis picked from v's
// largest components), not normalised; zero for the zero vector.
void KtPerpendicular(KtPoint& out, const KtPoint& v);
// Unit normal (p3 − p2) × (p1 − p2); left as the zero vector for collinear points.
KtPoint& KtTriangleNormal(KtPoint& out, const KtPoint& p1, const KtPoint& p2, const KtPoint& p3);
// True when every coordinate differs by at most 0.0001; a NaN makes them not near.
bool KtPointsNear(const KtPoint& a, const KtPoint& b);
// Writes "[ x  y  z ]" in the stream's number format.
std::ostream& KtPrintPoint(std::ostream& out, const KtPoint& p);
// Writes "XAxis" for 0, "YAxis" for 1 and "ZAxis" for any other value.
std::ostream& KtWriteAxisName(std::ostream& out, int axis);
