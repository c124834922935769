#pragma once
// KtTMeshData is the plain record of a triangle mesh that the model files
// exchange: vertex positions and a flat list of vertex indices, three per
// triangle. The record owns both arrays; copies are deep. Nothing checks that
// the indices lie within the points.

#include "base/KtArray.h"
#include "math/KtPoint.h"

class KtTMeshData {
public:
  KtTMeshData() = default;
  KtTMeshData(const KtTMeshData& other);
  // Each array takes the other's count and elements; self-assignment is harmless.
  void operator=(const KtTMeshData& other);
  ~KtTMeshData();

  KtDArray<KtPoint> points;
  KtDArray<int> indices;
};
