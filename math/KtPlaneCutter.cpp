/*
 * Cuts polygons by a plane in stages that share the cutter's tables. vertexIndex gives each
 * distinct position one vertex and fixes its side once. edgeVertex caches one cut vertex per
 * unordered edge. addPolygon walks a polygon's edges, keeps its positive-side corners plus the cut
 * vertices, and records where it enters and leaves the positive side. After all polygons are
 * added, capLoop links the segments end to start into a loop, and collect or results return the
 * kept polygons followed by that cap.
 */
#include "math/KtPlaneCutter.h"

KtPlaneCutter::KtPlaneCutter(const float point[3], const float normal[3]) {
  for (int i = 0; i < 3; ++i) {
    planePoint[i] = point[i];
    planeNormal[i] = normal[i];
  }
}

int KtPlaneCutter::vertexIndex(const KtPoint& p) {
  auto found = positionMap.find(p);
  // Lookup is by exact position, so points that differ by rounding get separate vertices.
  if (found != positionMap.end()) return found->second;
  // Signed distance times the normal's length, used only for its sign. A point on the plane has d
  // = 0 and is marked side 0.
  float d = (p.x - planePoint[0]) * planeNormal[0] + (p.y - planePoint[1]) * planeNormal[1] +
            (p.z - planePoint[2]) * planeNormal[2];
  int index = vertices.append(Vertex{p.x, p.y, p.z, d > 0 ? 1 : 0});
  positionMap.emplace(p, index);
  return index;
}

int KtPlaneCutter::edgeVertex(int i, int j) {
  // Ordering the pair makes (i, j) and (j, i) one key. The cut is also always computed from the
  // lower index, so both polygons sharing the edge get the same point.
  std::pair<int, int> key(i < j ? i : j, i < j ? j : i);
  auto found = edgeMap.find(key);
  if (found != edgeMap.end()) return found->second;
  KtPoint a = position(key.first), b = position(key.second);
  KtPoint ab(b.x - a.x, b.y - a.y, b.z - a.z);
  KtPoint n(planeNormal[0], planeNormal[1], planeNormal[2]);
  KtPoint pa(planePoint[0] - a.x, planePoint[1] - a.y, planePoint[2] - a.z);
  float along = KtDot(ab, n);
  // An edge that runs along the plane (only reachable by rounding) is cut at its lower end.
  float t = along != 0 ? KtDot(pa, n) / along : 0;
  // The cut point goes through vertexIndex, so a cut that lands on an existing position reuses
  // that vertex.
  int index = vertexIndex(KtPoint(a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t));
  edgeMap.emplace(key, index);
  return index;
}

void KtPlaneCutter::addPolygon(const KtArray<KtPoint>& points, void* tag) {
  addPolygon(points.data(), points.count(), tag);
}

void KtPlaneCutter::addPolygon(const std::vector<KtPoint>& points, void* tag) {
  addPolygon(points.data(), int(points.size()), tag);
}

void KtPlaneCutter::addPolygon(const KtPoint* points, int count, void* tag) {
  if (count <= 0) return;
  KtArray<int> corners(count);
  for (int i = 0; i < count; ++i) corners[i] = vertexIndex(points[i]);
  KtArray<int> kept;
  int entry = -1, exit = -1;
  // Starting from the last corner makes the first edge examined the closing edge, from corner
  // count − 1 to corner 0.
  int prev = corners[count - 1];
  for (int i = 0; i < count; ++i) {
    int cur = corners[i];
    int side = vertices[cur].side;
    // A side change means the edge crosses the plane. Its cut vertex is kept, and it marks an
    // entry when the walk arrives on the positive side and an exit when it leaves. With more than
    // one crossing pair, the last entry and exit found are recorded.
    if (side != vertices[prev].side) {
      int e = edgeVertex(prev, cur);
      kept.append(e);
      (side == 1 ? entry : exit) = e;
    }
    if (side == 1) kept.append(cur);
    prev = cur;
  }
  // A polygon that never crosses, or whose two cuts share one vertex, adds no segment.
  if (entry != -1 && exit != -1 && entry != exit) segments.append(Segment{entry, exit});
  if (kept.count() >= 3) {
    int at = polygons.append(Polygon());
    polygons[at].tag = tag;
    polygons[at].indices = std::move(kept);
  }
}

void KtPlaneCutter::capLoop(std::vector<int>& out) const {
  out.clear();
  int m = segments.count();
  if (m == 0) return;
  // next[u] is the segment that follows u in the cap. loop[u] is the loop number u joined, or -1
  // while u is unvisited.
  std::vector<int> next(size_t(m), -1), loop(size_t(m), -1);
  int loopNumber = 0, links = 0;
  for (;;) {
    // Each pass starts a new loop at the lowest unvisited segment. If none is left before links
    // reaches m, out stays empty.
    int s0 = 0;
    while (s0 < m && loop[s0] != -1) ++s0;
    if (s0 == m) return;
    int u = s0;
    for (;;) {
      loop[u] = loopNumber;
      int exitOfU = segments[u].exit;
      // Splice in an earlier closed loop that continues from here.
      int t = 0;
      while (t < m && !(loop[t] >= 0 && loop[t] < loopNumber && segments[t].entry == exitOfU)) ++t;
      // If an earlier loop has a segment starting where u ends, that loop is relabelled into this
      // one and walked to its last segment before t, and the search continues from there. If the
      // walk does not come back to t, the function returns with out empty.
      if (t < m) {
        next[u] = t;
        int x = t, last = t, steps = 0;
        do {
          loop[x] = loopNumber;
          last = x;
          x = next[x];
        } while (x != t && x >= 0 && ++steps <= m);
        if (x != t) return;
        u = last;
        continue;
      }
      t = 0;
      while (t < m && !(segments[t].entry == exitOfU && (t == s0 || loop[t] == -1))) ++t;
      if (t == m) return;
      next[u] = t;
      ++links;
      // Arriving back at s0 closes the current loop.
      if (t == s0) break;
      u = t;
    }
    // links counts the links made. Once it reaches the segment count, no further loop is started.
    if (links >= m) break;
    ++loopNumber;
  }
  // Emits the entry of each segment in segment 0's loop. With segments 0:(a,b), 1:(c,a), 2:(b,c),
  // the links are 0→2→1→0 and out = a, b, c. If the walk does not return to 0 within m steps, out
  // is cleared.
  int s = 0, steps = 0;
  do {
    out.push_back(segments[s].entry);
    s = next[s];
  } while (s > 0 && ++steps < m);
  if (s != 0) out.clear();
}

void KtPlaneCutter::collect(std::vector<std::vector<KtPoint>>& lists, void* capTag,
                            std::vector<void*>& tags) const {
  lists.clear();
  tags.clear();
  for (const Polygon& polygon : polygons) {
    std::vector<KtPoint> list;
    for (int index : polygon.indices) list.push_back(position(index));
    lists.push_back(std::move(list));
    tags.push_back(polygon.tag);
  }
  std::vector<int> cap;
  capLoop(cap);
  // Fewer than three cap vertices cannot form a polygon, so no cap is added.
  if (cap.size() >= 3) {
    std::vector<KtPoint> list;
    for (int index : cap) list.push_back(position(index));
    lists.push_back(std::move(list));
    tags.push_back(capTag);
  }
}

// Same content as collect, copied into KtArray containers. Both outputs are resized to the number
// of lists, kept polygons first and the cap last.
void KtPlaneCutter::results(KtArray<KtArray<KtPoint>>& lists, void* capTag, KtArray<void*>& tags) const {
  std::vector<std::vector<KtPoint>> collected;
  std::vector<void*> collectedTags;
  collect(collected, capTag, collectedTags);
  int n = int(collected.size());
  lists.resize(n);
  tags.resize(n);
  for (int i = 0; i < n; ++i) {
    const std::vector<KtPoint>& list = collected[size_t(i)];
    lists[i].resize(int(list.size()));
    for (int k = 0; k < lists[i].count(); ++k) lists[i][k] = list[size_t(k)];
    tags[i] = collectedTags[size_t(i)];
  }
}
