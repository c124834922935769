#pragma once
// KtPlaneCutter cuts a set of polygons by a plane and keeps the parts on the
// positive side (where (p - P) . N > 0; a point on the plane counts as
// negative). Equal positions share one vertex and both polygons along a shared
// edge share its cut vertex, so the kept parts stay connected; the cut
// segments can be linked into a cap polygon that closes the cut.
// The cutter owns its vertex table, maps, segment list and polygon list; the
// graphics code reads them directly. Tags are the caller's, never followed.

#include <map>
#include <utility>
#include <vector>

#include "base/KtArray.h"
#include "math/KtPoint.h"

class KtPlaneCutter {
public:
  struct Vertex {
    float x, y, z;
    int side;  // 1 on the positive side, else 0
  };
  struct Segment {
    int entry, exit;  // vertex indices where a polygon enters and leaves the positive side
  };
  struct Polygon {
    void* tag = nullptr;
    KtArray<int> indices;
  };

  // An empty cutter for the plane through `point` with `normal` (any non-zero length).
  KtPlaneCutter(const float point[3], const float normal[3]);

  // Index of the vertex at p, added when new.
  int vertexIndex(const KtPoint& p);
  // Index of the vertex where the edge between vertices i and j meets the plane,
  // added when new; the same for (i, j) and (j, i). Requires: valid indices.
  int edgeVertex(int i, int j);
  // Cuts one polygon: records its kept part (when it keeps three vertices or
  // more) with the tag, and its cut segment when it crosses the plane.
  // An empty polygon adds nothing.
  void addPolygon(const KtArray<KtPoint>& points, void* tag);
  void addPolygon(const std::vector<KtPoint>& points, void* tag);
  void addPolygon(const KtPoint* points, int count, void* tag);
  // out = the cap's vertex indices when every segment links into loops (a
  // segment's exit meeting the next one's entry), the loop of segment 0 in link
  // order; otherwise out is empty.
  void capLoop(std::vector<int>& out) const;
  // The kept polygons as point lists with their tags, then the cap (when it has
  // three vertices or more) with capTag. Both outputs are replaced.
  void collect(std::vector<std::vector<KtPoint>>& lists, void* capTag, std::vector<void*>& tags) const;
  void results(KtArray<KtArray<KtPoint>>& lists, void* capTag, KtArray<void*>& tags) const;

  float planePoint[3];
  float planeNormal[3];
  KtArray<Vertex> vertices;
  std::map<KtPoint, int> positionMap;
  std::map<std::pair<int, int>, int> edgeMap;
  KtArray<Segment> segments;
  KtArray<Polygon> polygons;

private:
  KtPoint position(int i) const { return KtPoint(vertices[i].x, vertices[i].y, vertices[i].z); }
};
