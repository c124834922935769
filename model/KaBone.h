#pragma once
// KaBone is a bone of a body: a segment from `start` to `end` in the body's
// local frame, drawn with a material as a thin prism around the segment.
// KaComputeBonePoints gives the prism's outline (two rings of points, one
// around each end), which the drawing code and the bounding box share.
// read and write handle the version-1 'B' record after the letter; failures go
// to the global message stack.

#include <iosfwd>

#include "base/KtArray.h"
#include "math/KtPoint.h"

class KaBone {
public:
  void read(std::istream& in);
  // The coordinates use the stream's number format.
  void write(std::ostream& out) const;

  // The box of the bone's outline with n points per ring and the given width.
  // An n below 1 leaves the outputs as they were.
  static void boundingBox(const KaBone& bone, float& xmin, float& xmax, float& ymin, float& ymax, float& zmin,
                          float& zmax, int n, float width);

  int bodyId = 0;
  int materialId = 0;
  KtPoint start;
  KtPoint end;
};

// Fills points with 2n outline points: n around `start` (the first n) and n
// around `end`, at radius `width` in the plane perpendicular to the segment,
// half a step turned from KtPerpendicular of it. A segment shorter than 1e-5
// gets rings of radius 1.5 width in the xy plane, moved 1.5 width below the
// start and above the end. An n below 1, or too large for 2n points, gives none.
void KaComputeBonePoints(KtDArray<KtPoint>& points, const KtPoint& start, const KtPoint& end, int n, float width);
