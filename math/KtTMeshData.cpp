/*
 * Copying goes through assignment alone, and the destructor only empties both arrays.
 */
#include "math/KtTMeshData.h"

KtTMeshData::KtTMeshData(const KtTMeshData& other) { *this = other; }

void KtTMeshData::operator=(const KtTMeshData& other) {
  // Resizing first makes each loop's bound equal the source's count.
  points.resize(other.points.count());
  for (int i = 0; i < points.count(); ++i) points[i] = other.points[i];
  indices.resize(other.indices.count());
  for (int i = 0; i < indices.count(); ++i) indices[i] = other.indices[i];
}

KtTMeshData::~KtTMeshData() {
  indices.clear();
  points.clear();
}
