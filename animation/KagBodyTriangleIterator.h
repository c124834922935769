#pragma once
// KagBodyTriangleIterator walks the surface of one graphic body: each polygon
// (plain or textured) once with its own vertex list, and each triangle strip
// (plain or textured) one triangle per strip vertex from the third on, in
// element order. Bones and other kinds are skipped. Strip triangles keep one
// winding: the corner a new strip vertex pushes out alternates, unless the
// vertex's swap flag is set, when it stays.
//
// KagNearestSurfacePoint finds the point of the body's surface nearest a query
// point over those primitives.

#include "base/KtArray.h"
#include "math/KtPoint.h"

class KagBody;
class KagVertex;

class KagBodyTriangleIterator {
public:
  // The body is not owned and must outlive the walk.
  explicit KagBodyTriangleIterator(KagBody* body);
  KagBodyTriangleIterator(const KagBodyTriangleIterator&) = delete;
  KagBodyTriangleIterator& operator=(const KagBodyTriangleIterator&) = delete;

  // Every primitive has been handed out.
  bool atEnd() const;
  // The next primitive's vertices and their number: a polygon's own list, or
  // the iterator's three-entry triangle. Valid until the next call; call only
  // while not atEnd.
  KagVertex* const* next(int& count);

private:
  // Moves the element index past elements that are not polygons or strips,
  // unless a strip is under way.
  void skip();
  void endStrip();

  KagBody* body_;
  int element_ = 0;
  // The next strip vertex; 0 when no strip is under way.
  int stripPos_ = 0;
  KtDArray<KagVertex*> triangle_;
  KagVertex* const* stripVertices_ = nullptr;
  const int* stripFlags_ = nullptr;
  int stripLength_ = 0;
  // Which of the triangle's first two corners the next strip vertex replaces; -1 without a strip.
  int replaceSlot_ = -1;
};

// out = the point of the body's surface nearest p ((0, 0, 0) when the body has
// no polygons or strips). The distance, when asked for, is signed: along the
// nearest triangle's normal (0 without a surface). The triangle, when asked
// for, receives the three vertices of the triangle holding the point; it is
// left untouched without a surface. Of equally near primitives the first wins.
void KagNearestSurfacePoint(KtPoint& out, KagBody* body, const KtPoint& p, float* distance = nullptr,
                            KagVertex** triangle = nullptr);
