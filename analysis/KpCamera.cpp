/*
 * Turns the eleven DLT coefficients into camera geometry once, in the constructor, by inverting
 * the homogeneous mapping. Projection, ray casting and the dump then only read the stored focal
 * point, image centre and the two direction matrices, with the lens record applied after
 * projection and removed before casting. KtDltFromPoints goes the other way, fitting coefficients
 * to image–world pairs by least squares.
 */
#include "analysis/KpCamera.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "analysis/KtBlob.h"
#include "analysis_kit/KtCheckedAlloc.h"
#include "analysis_kit/KtMatrixInverse.h"

namespace {

// A 3-vector from the first three elements of a row.
KtVector3d head(const double* row) { return KtVector3d(row[0], row[1], row[2]); }

void setRow(KtMatrix3d& m, int r, const KtVector3d& v) {
  m.m[3 * r] = v.x;
  m.m[3 * r + 1] = v.y;
  m.m[3 * r + 2] = v.z;
}

}  // namespace

KpCamera::KpCamera(const double L[kNumDLT], const KhLensDistortion& lensRecord) : lens(lensRecord) {
  // A homogeneous world point (X, Y, Z, 1) times M is the homogeneous image
  // position (x − 256, 256 − y, 1) scaled by the depth term.
  double** m = KtMatrixAlloc(4);
  const double rows[4][4] = {{L[0], L[4], L[8], 0},
                             {L[1], L[5], L[9], 0},
                             {L[2], L[6], L[10], 0},
                             {10 * L[3], 10 * L[7], 1, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = rows[r][c];
  double** q = KtMatrixInverseFullPivot(m, 4);
  // Row 3 of the inverse is the world point mapped to (0, 0, 0, 1): zero numerators and zero depth
  // term, the centre of projection. Because M's last column is (0, 0, 0, 1), rows 0 to 2 end in 0
  // and are directions: one unit of x numerator, of y numerator and of depth term.
  focalPoint = head(q[3]);
  imageCentre = head(q[2]) + head(q[3]);
  setRow(pixelToDirection, 0, head(q[0]));
  setRow(pixelToDirection, 1, head(q[1]));
  setRow(pixelToDirection, 2, imageCentre - focalPoint);
  KtMatrixFree(m, 4);
  KtMatrixFree(q, 4);

  double** t = KtMatrixAlloc(3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[r][c] = pixelToDirection.m[3 * c + r];
  double** inverse = KtMatrixInverseFullPivot(t, 3);
  for (int r = 0; r < 3; ++r) setRow(directionToPixel, r, head(inverse[r]));
  KtMatrixFree(t, 3);
  KtMatrixFree(inverse, 3);
}

void KpCamera::projectTo(const KtVector3d& point, double& u, double& v) const {
  KtVector3d d = point - focalPoint;
  KtVector3d image;
  KtMatrix3d::transformColumn(image, directionToPixel, d);
  // Dividing by the depth term removes the scale of d; the 256 offsets and the flipped y turn the
  // centred coordinates back into pixels.
  u = image.x / image.z + 256;
  v = 256 - image.y / image.z;
  lens.distort(u, v);
}

KpImagePoint KpCamera::project(const KtVector3d& point) const {
  KpImagePoint p;
  projectTo(point, p.x, p.y);
  return p;
}

KtRay KpCamera::rayOf(double x, double y) const {
  // The lens is corrected first because the direction matrix works on ideal pixel positions.
  lens.correct(x, y);
  KtVector3d direction;
  KtMatrix3d::transformRow(direction, pixelToDirection, KtVector3d(x - 256, 256 - y, 1));
  direction.normalize();
  return KtRay(1.0, focalPoint, direction);
}

std::ostream& KpCameraDump(const KpCamera& camera, std::ostream& out) {
  KtVector3d gxRow = camera.pixelToDirection.row(0);
  KtVector3d gyRow = camera.pixelToDirection.row(1);
  KtPrintVector3d(camera.focalPoint, out) << "   Focal point\n";
  KtPrintVector3d(camera.imageCentre, out) << "   Image Center\n";
  KtPrintVector3d(gxRow, out) << "   Per X Pixel Sensitivity\n";
  KtPrintVector3d(gyRow, out) << "   Per Y Pixel Sensitivity\n";
  double distance = (camera.focalPoint - camera.imageCentre).length();
  double gx = gxRow.length();
  double gy = gyRow.length();
  // 45 / (π / 4) is 180 / π, so a right angle between the pixel rows prints 90.
  double angle = std::acos(KtVector3d::dot(gxRow, gyRow) / (gx * gy));
  out << "A 1 pixel shift in the camera x direction corresponds to a movement\n"
      << "of " << gx << " units at a distance of " << distance << " units from the camera.\n";
  out << "A 1 pixel shift in the camera y direction corresponds to a movement\n"
      << "of " << gy << " units at a distance of " << distance << " units from the camera.\n";
  out << "Orthogonality Parameter = " << angle * 45 / (M_PI / 4) << std::endl;
  return out;
}

double* KtDltFromPoints(int n, const KtBlob* const* imagePoints, const double* const* worldPoints) {
  // The normal equations of the 2n rows, accumulated row by row; column 11
  // is their right-hand side.
  double normal[11][12] = {};
  for (int p = 0; p < n; ++p) {
    const double* w = worldPoints[p];
    // a is −(x − 256), so the first row states L1 X + L2 Y + L3 Z + 10 L4 + a (L9 X + L10 Y + L11
    // Z) = −a, which is the x equation multiplied by its denominator; b does the same for y.
    double a = 256 - imagePoints[p]->x;
    double b = imagePoints[p]->y - 256;
    const double rows[2][12] = {{w[0], w[1], w[2], 10, 0, 0, 0, 0, a * w[0], a * w[1], a * w[2], -a},
                                {0, 0, 0, 0, w[0], w[1], w[2], 10, b * w[0], b * w[1], b * w[2], -b}};
    for (const double* row : rows)
      for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 12; ++j) normal[i][j] += row[i] * row[j];
  }
  double** left = KtMatrixAlloc(11);
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 11; ++j) left[i][j] = normal[i][j];
  double** inverse = KtMatrixInverse(left, 11);
  double* L = static_cast<double*>(KtCheckedAlloc(sizeof(double) * 11));
  for (int i = 0; i < 11; ++i) {
    L[i] = 0;
    // L = (AᵀA)⁻¹ Aᵀb, the least-squares solution of the 2n equations.
    for (int j = 0; j < 11; ++j) L[i] += inverse[i][j] * normal[j][11];
  }
  KtMatrixFree(left, 11);
  KtMatrixFree(inverse, 11);
  return L;
}
