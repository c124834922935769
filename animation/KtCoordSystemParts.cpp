/*
 * Composes a coordinate system from an origin, a rotation and per-row scales. It decomposes one
 * again by taking the row lengths as scales, row 3 as the origin, and the Euler angles of the
 * normalised rows.
 */
#include "animation/KtCoordSystemParts.h"

#include <cmath>

#include "math/KtEuler.h"

KtCoordSystem& KtComposeCoordSystem(KtCoordSystem& out, const KtPoint& origin, const KtRotMatrix& rotation,
                                    const KtPoint& scales) {
  out = KtCoordSystem::identity;
  out.setOrigin(origin);
  out.setRotation(rotation);
  out.scaleAxes(scales.x, scales.y, scales.z);
  return out;
}

KtCoordSystem& KtComposeCoordSystemEuler(KtCoordSystem& out, const KtPoint& origin, const KtPoint& angles,
                                         const KtPoint& scales) {
  KtRotMatrix rotation;
  // The z, y, x sequence is the order the header gives for KtEulerAngles, which the decomposition
  // uses to read the angles back.
  rotation.rotateZ(angles.z);
  rotation.rotateY(angles.y);
  rotation.rotateX(angles.x);
  return KtComposeCoordSystem(out, origin, rotation, scales);
}

void KtDecomposeCoordSystem(KtPoint& origin, KtPoint& angles, KtPoint& scales, const KtCoordSystem& m) {
  float s[3];
  KtRotMatrix rotation;
  for (int r = 0; r < 3; ++r) {
    s[r] = KtVectorLength(KtPoint(m(r, 0), m(r, 1), m(r, 2)));
    // A zero-length row is copied unscaled rather than divided by zero, and its scale is reported
    // as 0.
    for (int c = 0; c < 3; ++c) rotation(r, c) = s[r] != 0.0f ? m(r, c) / s[r] : m(r, c);
  }
  scales = KtPoint(s[0], s[1], s[2]);
  origin = KtPoint(m(3, 0), m(3, 1), m(3, 2));
  KtEulerAngles(angles, rotation);
}

KtPoint& KtEulerAngles(KtPoint& out, const KtRotMatrix& rotation) {
  static const int order[3] = {3, 2, 1};
  float a[3] = {0, 0, 0};
  KtEulerFromRotMatrix(a, order, rotation);
  out = KtPoint(a[0], a[1], a[2]);
  return out;
}

float KtVectorLength(const KtPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

KtCoordSystem& KtCoordSystemAboutPoint(KtCoordSystem& out, const KtCoordSystem& m, const KtPoint& p) {
  out = m;
  out.aboutPivot(p);
  return out;
}

KtCoordSystem& KtCoordSystemAboutPoint(KtCoordSystem& out, const KtCoordSystem& m, float x, float y, float z) {
  return KtCoordSystemAboutPoint(out, m, KtPoint(x, y, z));
}
