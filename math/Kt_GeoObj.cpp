/*
 * Builds parent-frame copies of a derived object's meshes.
 */
#include "math/Kt_GeoObj.h"

#include <utility>

Kt_GeoObj::~Kt_GeoObj() = default;

void Kt_GeoObj::transformedMeshes(KtArray<KtTMeshData>& out) {
  const KtArray<KtTMeshData>& source = meshes();
  KtArray<KtTMeshData> copy;
  copy.resize(source.count());
  for (int r = 0; r < source.count(); ++r) copy[r] = source[r];
  for (KtTMeshData& mesh : copy)
    for (KtPoint& p : mesh.points) KtCoordSystem::transformPoint(p, p, placement);
  // The finished copy is moved in, so the meshes that out held before are replaced whole.
  out = std::move(copy);
}
