/*
 * Clips a corner list against one axis-aligned half-plane, and clips against a rectangle by
 * running four such passes in turn, each feeding the next. Cut points are interpolated in all
 * three coordinates. Results are built in a separate array, so the output may be the input itself.
 */
#include "math/KtClipPlane.h"

#include <utility>

namespace {

float& coord(KtPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
float coord(const KtPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

bool KtClipPlane::inside(const KtPoint& p) const {
  float v = coord(p, axis);
  return keepBelow ? v <= value : v >= value;
}

void KtClipEdgePoint(KtPoint& out, const KtClipPlane& plane, const KtPoint& a, const KtPoint& b) {
  int k = plane.axis;
  // f is the fraction of the way from a to b at which the clip coordinate reaches the value; a.x =
  // 0, b.x = 4 and value 1 give f = 0.25.
  float f = (plane.value - coord(a, k)) / (coord(b, k) - coord(a, k));
  KtPoint p(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
  // Writing the clip coordinate directly keeps the cut point exactly on the line despite rounding
  // in f.
  coord(p, k) = plane.value;
  out = p;
}

void KtClipPolygonHalfPlane(KtArray<KtPoint>& out, const KtArray<KtPoint>& in, const KtClipPlane& plane) {
  int n = in.count();
  KtArray<KtPoint> result;  // in may be out itself
  auto inside = [&](int i) { return plane.inside(in[i]); };
  auto onLine = [&](int i) { return coord(in[i], plane.axis) == plane.value; };
  auto cut = [&](int from, int to) {
    KtPoint p;
    KtClipEdgePoint(p, plane, in[from], in[to]);
    result.append(p);
  };
  // A corner on the line is its own cut point; it is emitted once, as a corner.
  auto enter = [&](int from, int to) {
    if (!onLine(to)) cut(from, to);
  };
  auto leave = [&](int from, int to) {
    if (!onLine(from)) cut(from, to);
  };
  if (n == 0) {
    out.clear();
    return;
  }
  // The walk must begin on an inside corner. When the last corner is outside, the leading outside
  // corners are skipped and the entry cut is emitted first, so the trailing outside run closes
  // onto it.
  int c = 0, prev = n - 1;
  if (!inside(n - 1)) {
    while (c < n && !inside(c)) ++c;
    if (c == n) {
      out.clear();
      return;
    }
    enter(c == 0 ? n - 1 : c - 1, c);
  }
  while (c < n) {
    if (inside(c)) {
      result.append(in[c]);
      prev = c++;
      continue;
    }
    leave(prev, c);
    int d = c + 1;
    while (d < n && !inside(d)) ++d;
    // No inside corner is left before the end; the entry cut back in was emitted at the start.
    if (d == n) break;
    enter(d - 1, d);
    c = d;
  }
  out = std::move(result);
}

void KtClipPolygonToRect(KtArray<KtPoint>& out, const KtArray<KtPoint>& in, float xmin, float xmax, float ymin,
                         float ymax) {
  if (in.isEmpty()) return;
  bool right = false, left = false, above = false, below = false;
  for (const KtPoint& p : in) {
    right = right || p.x >= xmin;
    left = left || p.x <= xmax;
    above = above || p.y >= ymin;
    below = below || p.y <= ymax;
  }
  // A flag left false means that no corner reaches the kept side of that edge.
  if (!right || !left || !above || !below) {
    out.clear();
    return;
  }
  const KtClipPlane planes[4] = {{0, xmin, 0}, {0, xmax, 1}, {1, ymin, 0}, {1, ymax, 1}};
  KtArray<KtPoint> stage(in);  // in may be out itself
  for (const KtClipPlane& plane : planes) {
    KtClipPolygonHalfPlane(stage, stage, plane);
    if (stage.isEmpty()) break;
  }
  out = std::move(stage);
}
