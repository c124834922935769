#pragma once
// KaFlexiblePolygon is a polygon element that spans two bodies: its own
// (bodyId) and otherBodyId; each KaFlexibleVertex carries a mode besides its
// point and effects. The polygon owns its vertices; copies are deep.
// read and write handle the version-1 'f' record after the letter; the reader
// is called on a fresh polygon, grows the vertices as they are read and stops
// at the first error. Failures go to the global message stack.

#include <iosfwd>

#include "base/KtArray.h"
#include "model/KaVertex.h"

class KaFlexibleVertex : public KaVertex {
public:
  KaFlexibleVertex() = default;

  // The mode, then the vertex entry.
  void read(std::istream& in);
  // " " and the mode on a line of its own, then the vertex entry.
  void write(std::ostream& out) const;

  int mode = 0;
};

class KaFlexiblePolygon {
public:
  void read(std::istream& in);
  void write(std::ostream& out) const;

  int bodyId = 0;
  int materialId = 0;
  KtDArray<KaFlexibleVertex> vertices;
  int otherBodyId = 0;
};
