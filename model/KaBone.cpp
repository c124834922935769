/*
 * Reads and writes bone records and builds the prism outline that the drawing code and the bounds
 * share. boundingBox only builds the outline and takes its extents, so it follows the same rules
 * for n and width. write stops at the first failed step and pushes an error that names that step.
 */
#include "model/KaBone.h"

#include <climits>
#include <cmath>
#include <istream>
#include <ostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "math/KtPolygon.h"
#include "model/KaRecordIO.h"

namespace {

KtPoint scaledTo(const KtPoint& v, float length) {
  float k = length / KtLength(v);
  return KtPoint(v.x * k, v.y * k, v.z * k);
}

}  // namespace

void KaBone::read(std::istream& in) {
  if (!KaReadElementIds(in, bodyId, materialId)) return;
  if (!KaReadPoint(in, start)) {
    KtPushError("Unable to read first bone coordinate.");
    return;
  }
  if (!KaReadPoint(in, end)) KtPushError("Unable to read second bone coordinate.");
}

void KaBone::write(std::ostream& out) const {
  out << "B  " << bodyId;
  if (!out) {
    KtPushError("Unable to write body id.");
    return;
  }
  out << "  " << materialId << std::endl;
  if (!out) {
    KtPushError("Unable to write material id.");
    return;
  }
  KtWriteFloatExact(out, start.x) << "  ";
  KtWriteFloatExact(out, start.y) << "  ";
  KtWriteFloatExact(out, start.z) << "  ";
  if (!out) {
    KtPushError("Unable to write first bone coordinate.");
    return;
  }
  KtWriteFloatExact(out, end.x) << "  ";
  KtWriteFloatExact(out, end.y) << "  ";
  KtWriteFloatExact(out, end.z) << std::endl;
  if (!out) KtPushError("Unable to write second bone coordinate.");
}

void KaBone::boundingBox(const KaBone& bone, float& xmin, float& xmax, float& ymin, float& ymax, float& zmin,
                         float& zmax, int n, float width) {
  KtDArray<KtPoint> points;
  KaComputeBonePoints(points, bone.start, bone.end, n, width);
  KtPointArrayBounds(xmin, xmax, ymin, ymax, zmin, zmax, points);
}

void KaComputeBonePoints(KtDArray<KtPoint>& points, const KtPoint& start, const KtPoint& end, int n, float width) {
  // The upper bound keeps 2n within int range; for example, n = 4 gives 8 points.
  if (n < 1 || n > INT_MAX / 2) {
    points.resize(0);
    return;
  }
  points.resize(2 * n);
  KtPoint d(end.x - start.x, end.y - start.y, end.z - start.z);
  float length = KtLength(d);
  KtPoint c1, c2, u, v;
  // Written as a negated less-than, so a NaN length also takes the perpendicular branch.
  if (!(double(length) < 1e-5)) {
    KtPoint perpendicular;
    KtPerpendicular(perpendicular, d);
    u = scaledTo(perpendicular, width);
    // u and v are perpendicular to the segment and to each other, so they span the ring's plane at
    // radius width.
    v = scaledTo(KtCross(d, perpendicular), width);
    c1 = start;
    c2 = end;
  } else {
    // A segment this short has no direction, so fixed xy rings are pushed apart along z to keep
    // the prism from being flat.
    float h = 1.5f * width;
    c1 = KtPoint(start.x, start.y, start.z - h);
    c2 = KtPoint(end.x, end.y, end.z + h);
    u = KtPoint(h, 0, 0);
    v = KtPoint(0, h, 0);
  }
  for (int i = 0; i < n; ++i) {
    // The angles start half a step from u: n = 4 gives t at 45, 135, 225 and 315 degrees.
    float t = (float(i) + 0.5f) * 6.2831855f / float(n);
    float cs = std::cos(t), sn = std::sin(t);
    KtPoint o(u.x * cs + v.x * sn, u.y * cs + v.y * sn, u.z * cs + v.z * sn);
    points[i] = KtPoint(c1.x + o.x, c1.y + o.y, c1.z + o.z);
    // The same offset on both rings makes points i and n+i the two ends of one prism edge.
    points[n + i] = KtPoint(c2.x + o.x, c2.y + o.y, c2.z + o.z);
  }
}
