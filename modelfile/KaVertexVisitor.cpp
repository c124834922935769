// Vertex visitors, the per-body vertex walk, localisation and body measures.

#include "modelfile/KaVertexVisitor.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "modelfile/KaModel.h"

// Each axis is widened on its own. From the start values FLT_MAX and -FLT_MAX, one vertex at (2,
// -1, 5) sets min and max of every axis to that vertex.
void BoundingBoxVisitor::visit(const KaVertex& v) {
  // std::fmin/fmax ignore a NaN argument, so a NaN coordinate keeps the bound.
  *minX = std::fmin(*minX, v.x);
  *maxX = std::fmax(*maxX, v.x);
  *minY = std::fmin(*minY, v.y);
  *maxY = std::fmax(*maxY, v.y);
  *minZ = std::fmin(*minZ, v.z);
  *maxZ = std::fmax(*maxZ, v.z);
}

// This only ever raises *result, so the caller must start it at 0 or a lower bound. A NaN distance
// fails the comparison and is skipped. For example, centre (0, 0, 0) and vertex (3, 4, 0) give 5.
void FurthestDistanceVisitor::visit(const KaVertex& v) {
  float dx = v.x - center[0], dy = v.y - center[1], dz = v.z - center[2];
  float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d > *result) *result = d;
}

void KaVisitVertices(KtDArray<KaVertex>& vertices, KaVertexVisitor& visitor) {
  for (KaVertex& v : vertices) visitor.visit(v);
}

namespace {

// Null slots are skipped. An element matches only on its own bodyId, so the elements of descendant
// bodies are not visited.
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

// The wrapper lets the single writable walk serve reading visitors too.
void KaVisitBodyVerticesConst(KaModel& model, const KaGenericBody& body, KaConstVertexVisitor& visitor) {
  ToConstVertexVisitor toConst(&visitor);
  KaVisitBodyVertices(model, body, toConst);
}

void KaWalkBodyTree(KaModel& model, int parentId, const KtCoordSystem& parentWorld, const KaBodyTreeStep& step) {
  int n = model.bodies.count();
  // Children by parent id, in table order; body 0 is nobody's child here.
  std::vector<std::vector<int>> children(static_cast<size_t>(n));
  // Index 0 is never listed as a child, and a null body or a parent id outside 0..n-1 is never
  // listed, so such a body is never reached.
  for (int i = 1; i < n; ++i) {
    const KaBody* b = model.bodies[i];
    if (b && b->parentId() >= 0 && b->parentId() < n) children[size_t(b->parentId())].push_back(i);
  }
  struct Pending {
    int bodyId;
    KtCoordSystem parentWorld;
  };
  std::vector<Pending> pending;
  std::vector<bool> done(size_t(n), false);
  // Pushed in decreasing id order, so that they run increasing.
  auto pushChildren = [&](int p, const KtCoordSystem& world) {
    if (p < 0 || p >= n) return;
    const std::vector<int>& kids = children[size_t(p)];
    // Reversed so the stack's back, taken first, is the lowest index: kids [3, 5, 7] are pushed 7,
    // 5, 3 and 3 is stepped first. A body's children land on top, so its subtree runs before its
    // next sibling.
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) pending.push_back({*k, world});
  };
  pushChildren(parentId, parentWorld);
  while (!pending.empty()) {
    Pending next = pending.back();
    pending.pop_back();
    // done stops a cycle. If a chain loops back to a body already stepped, that body is skipped.
    if (done[size_t(next.bodyId)]) continue;
    done[size_t(next.bodyId)] = true;
    // The world matrix the step returns becomes the parent world of this body's children.
    pushChildren(next.bodyId, step(next.bodyId, *model.bodies[next.bodyId], next.parentWorld));
  }
}

void KaLocalizeBodyTree(KaModel& model, int parentId, const KtCoordSystem& parentWorld) {
  KaWalkBodyTree(model, parentId, parentWorld, [&model](int, KaBody& b, const KtCoordSystem& parent) {
    KtCoordSystem world;
    KtCoordSystem::multiply(world, b.matrix(), parent);
    KtCoordSystem inverse;
    // The inverse of the body's world matrix takes model-coordinate vertices into the body's own
    // frame.
    KtCoordSystem::scaledInverse(inverse, world);
    LocalizeVisitor localize(&inverse);
    KaVisitBodyVertices(model, b, localize);
    return world;
  });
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
  // minX still at FLT_MAX means no visited vertex had a smaller X, for example when there are no
  // vertices.
  if (minX == FLT_MAX) {
    center[0] = center[1] = center[2] = 0.0f;
    radius = 1.0f;
    return;
  }
  // The box's middle, not the mean of the vertices. A second walk then measures the radius from
  // it.
  center[0] = (minX + maxX) * 0.5f;
  center[1] = (minY + maxY) * 0.5f;
  center[2] = (minZ + maxZ) * 0.5f;
  radius = 0.0f;
  FurthestDistanceVisitor furthest(&radius, center[0], center[1], center[2]);
  KaVisitBodyVerticesConst(model, body, furthest);
}
