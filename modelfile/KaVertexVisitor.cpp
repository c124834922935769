// Vertex visitors, the per-body vertex walk, localisation and body measures.

#include "modelfile/KaVertexVisitor.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "modelfile/KaModel.h"

void BoundingBoxVisitor::visit(const KaVertex& v) {
  // std::fmin/fmax ignore a NaN argument, so a NaN coordinate keeps the bound.
  *minX = std::fmin(*minX, v.x);
  *maxX = std::fmax(*maxX, v.x);
  *minY = std::fmin(*minY, v.y);
  *maxY = std::fmax(*maxY, v.y);
  *minZ = std::fmin(*minZ, v.z);
  *maxZ = std::fmax(*maxZ, v.z);
}

void FurthestDistanceVisitor::visit(const KaVertex& v) {
  float dx = v.x - center[0], dy = v.y - center[1], dz = v.z - center[2];
  float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d > *result) *result = d;
}

void KaVisitVertices(KtDArray<KaVertex>& vertices, KaVertexVisitor& visitor) {
  for (KaVertex& v : vertices) visitor.visit(v);
}

namespace {

template <class T>
void visitElements(KtDArray<T*>& elements, int id, KaVertexVisitor& visitor) {
  for (T* e : elements)
    if (e && e->bodyId == id) KaVisitVertices(e->vertices, visitor);
}

}  // namespace

void KaVisitBodyVertices(KaModel& model, const KaGenericBody& body, KaVertexVisitor& visitor) {
  int id = body.id();
  visitElements(model.polygons, id, visitor);
  visitElements(model.texturedPolygons, id, visitor);
  visitElements(model.tMeshes, id, visitor);
  visitElements(model.texturedTMeshes, id, visitor);
}

void KaVisitBodyVerticesConst(KaModel& model, const KaGenericBody& body, KaConstVertexVisitor& visitor) {
  ToConstVertexVisitor toConst(&visitor);
  KaVisitBodyVertices(model, body, toConst);
}

void KaLocalizeBodyTree(KaModel& model, int parentId, const KtCoordSystem& parentWorld) {
  // Iterative over (parent id, world matrix); each body is reached once from
  // its own parent id, and a body never visited twice ends any cycle.
  struct Step {
    int parentId;
    KtCoordSystem world;
  };
  std::vector<Step> pending{{parentId, parentWorld}};
  std::vector<bool> done(model.bodies.count(), false);
  while (!pending.empty()) {
    Step step = pending.back();
    pending.pop_back();
    // Children in decreasing id order on the stack, so they run increasing.
    std::vector<Step> children;
    for (int i = 0; i < model.bodies.count(); ++i) {
      KaBody* b = model.bodies[i];
      if (!b || b->parentId() != step.parentId || i == 0 || done[i]) continue;
      done[i] = true;
      KtCoordSystem world;
      KtCoordSystem::multiply(world, b->matrix(), step.world);
      KtCoordSystem inverse;
      KtCoordSystem::scaledInverse(inverse, world);
      LocalizeVisitor localize(&inverse);
      KaVisitBodyVertices(model, *b, localize);
      children.push_back({i, world});
    }
    for (auto c = children.rbegin(); c != children.rend(); ++c) pending.push_back(*c);
  }
}

void KaLocalizeModel(KaModel& model) { KaLocalizeBodyTree(model, 0, KtCoordSystem::identity); }

void KaBodyBoundingBox(KaModel& model, const KaGenericBody& body, float& minX, float& maxX, float& minY,
                       float& maxY, float& minZ, float& maxZ) {
  minX = minY = minZ = FLT_MAX;
  maxX = maxY = maxZ = -FLT_MAX;
  BoundingBoxVisitor box(&minX, &maxX, &minY, &maxY, &minZ, &maxZ);
  KaVisitBodyVerticesConst(model, body, box);
}

void KaBodyBoundingSphere(KaModel& model, const KaGenericBody& body, float center[3], float& radius) {
  float minX, maxX, minY, maxY, minZ, maxZ;
  KaBodyBoundingBox(model, body, minX, maxX, minY, maxY, minZ, maxZ);
  if (minX == FLT_MAX) {
    center[0] = center[1] = center[2] = 0.0f;
    radius = 1.0f;
    return;
  }
  center[0] = (minX + maxX) * 0.5f;
  center[1] = (minY + maxY) * 0.5f;
  center[2] = (minZ + maxZ) * 0.5f;
  radius = 0.0f;
  FurthestDistanceVisitor furthest(&radius, center[0], center[1], center[2]);
  KaVisitBodyVerticesConst(model, body, furthest);
}
