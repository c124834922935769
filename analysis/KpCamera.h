#pragma once
// KpCamera is the pinhole camera of the analysis with its lens distortion,
// built from the eleven parameters L1..L11 of a direct linear transformation.
// The parameters map a world point (X, Y, Z) to the image as
//   x − 256 = (L1 X + L2 Y + L3 Z + 10 L4) / (L9 X + L10 Y + L11 Z + 1)
//   256 − y = (L5 X + L6 Y + L7 Z + 10 L8) / (L9 X + L10 Y + L11 Z + 1)
// (the constant terms carry the factor 10). Image coordinates are pixels with
// the centre at (256, 256), x to the right and y downward; points are row
// vectors (KtMatrix3d.h). A camera is a plain value that owns nothing. Nothing
// here tests for singular parameters: they give non-finite fields, and a point
// in the camera's focal plane projects to non-finite coordinates.

#include <iosfwd>

#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtRay.h"
#include "analysis_kit/KtVector3d.h"
#include "defs/KhLensDistortion.h"

class KtBlob;

// An image position in pixels.
struct KpImagePoint {
  double x;
  double y;
};

class KpCamera {
public:
  static const int kNumDLT = 11;

  // The camera of the parameters L[0..10]; the lens record is copied.
  KpCamera(const double L[kNumDLT], const KhLensDistortion& lens);

  // The observed image position (u, v) of a 3D point: the ideal projection,
  // then the lens distortion.
  void projectTo(const KtVector3d& point, double& u, double& v) const;
  KpImagePoint project(const KtVector3d& point) const;
  // The ray of an observed image position, lens distortion removed: weight 1,
  // the focal point and the unit direction through the position.
  KtRay rayOf(double x, double y) const;

  // The centre of projection.
  KtVector3d focalPoint;
  // The point whose image is the image centre at unit homogeneous depth.
  KtVector3d imageCentre;
  // Rows: the direction step of one pixel along image x, of one pixel against
  // image y, and imageCentre − focalPoint; a ray direction is (dx, dy, 1) · it.
  KtMatrix3d pixelToDirection;
  // The inverse of the transpose of pixelToDirection.
  KtMatrix3d directionToPixel;
  KhLensDistortion lens;
};

// Writes the focal point, image centre and per-pixel steps, the size of a
// pixel step at the distance of the image centre, and the angle between the
// pixel rows as "Orthogonality Parameter = <degrees>", in the stream's
// current number format.
std::ostream& KpCameraDump(const KpCamera& camera, std::ostream& out);

// The least-squares DLT parameters of n pairs of an image position (the x and
// y of imagePoints[i]) and a world point (worldPoints[i], three doubles),
// through the normal equations. The result is eleven doubles from
// KtCheckedAlloc that the caller frees. Fewer than six pairs in general
// position leave the normal equations singular and give non-finite values.
double* KtDltFromPoints(int n, const KtBlob* const* imagePoints, const double* const* worldPoints);
