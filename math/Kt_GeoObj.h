#pragma once
// Kt_GeoObj is the abstract base of a geometric object placed in its parent
// frame by a coordinate system. A derived class owns its meshes in local
// coordinates and sets the placement; the base hands out deep copies of the
// meshes moved into the parent frame and never changes the object's own.

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"
#include "math/KtTMeshData.h"

class Kt_GeoObj {
public:
  Kt_GeoObj() = default;
  virtual ~Kt_GeoObj();

  // The object's meshes in local coordinates.
  virtual KtArray<KtTMeshData>& meshes() = 0;
  // out = a copy of meshes() with every point p replaced by ((p, 1) . placement) / w;
  // the indices are copied unchanged. Requires: out is not the array meshes() returns.
  void transformedMeshes(KtArray<KtTMeshData>& out);

  // Where the object sits in its parent frame; the identity until set.
  KtCoordSystem placement;
};
