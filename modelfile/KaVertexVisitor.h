#pragma once
// Vertex visitors: what happens to each vertex when a walk visits the
// vertices of one body of a model, and the walks built on them: moving a
// whole model from world to body-local coordinates and a body's bounding box
// and bounding sphere.
//
// The per-body walk goes over the model's element arrays (polygons, textured
// polygons, meshes, textured meshes; not flexible polygons or bones) and takes
// the elements whose own body id is the body's, and visits each matching
// element's vertices where they are (no copy of a vertex or its effects).
// The visitors hold pointers to data their maker keeps alive for the walk.

#include <functional>

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"
#include "model/KaGenericBody.h"
#include "model/KaVertex.h"

class KaBody;
class KaModel;

class KaVertexVisitor {
public:
  virtual ~KaVertexVisitor() = default;
  virtual void visit(KaVertex& vertex) = 0;
};

class KaConstVertexVisitor {
public:
  virtual ~KaConstVertexVisitor() = default;
  virtual void visit(const KaVertex& vertex) = 0;
};

// Hands every vertex on to a reading visitor.
class ToConstVertexVisitor : public KaVertexVisitor {
public:
  explicit ToConstVertexVisitor(KaConstVertexVisitor* target) : target(target) {}
  void visit(KaVertex& vertex) override { target->visit(vertex); }
  KaConstVertexVisitor* target;
};

// Moves every vertex by the matrix; effects stay.
class LocalizeVisitor : public KaVertexVisitor {
public:
  explicit LocalizeVisitor(const KtCoordSystem* matrix) : matrix(matrix) {}
  void visit(KaVertex& vertex) override { vertex.transform(*matrix); }
  const KtCoordSystem* matrix;
};

// Widens the six bounds to hold each vertex; a NaN coordinate changes nothing.
class BoundingBoxVisitor : public KaConstVertexVisitor {
public:
  BoundingBoxVisitor(float* minX, float* maxX, float* minY, float* maxY, float* minZ, float* maxZ)
      : minX(minX), maxX(maxX), minY(minY), maxY(maxY), minZ(minZ), maxZ(maxZ) {}
  void visit(const KaVertex& vertex) override;
  float* minX;
  float* maxX;
  float* minY;
  float* maxY;
  float* minZ;
  float* maxZ;
};

// Raises the result to the largest distance of a vertex from the centre.
class FurthestDistanceVisitor : public KaConstVertexVisitor {
public:
  FurthestDistanceVisitor(float* result, float x, float y, float z) : result(result), center{x, y, z} {}
  void visit(const KaVertex& vertex) override;
  float* result;
  float center[3];
};

// The visitor on every vertex of the array, in index order.
void KaVisitVertices(KtDArray<KaVertex>& vertices, KaVertexVisitor& visitor);
// The visitor on the vertices of the body's polygons, textured polygons,
// meshes and textured meshes, found in the model's arrays by body id.
void KaVisitBodyVertices(KaModel& model, const KaGenericBody& body, KaVertexVisitor& visitor);
void KaVisitBodyVerticesConst(KaModel& model, const KaGenericBody& body, KaConstVertexVisitor& visitor);
// The walk down a body tree by parent ids: the bodies whose parent id is
// parentId, in table order, each stepped with its parent's world matrix, then
// their subtrees, depth first. step (table index, body, parent world) returns
// the body's world matrix, which its children get. Body 0 is never stepped and
// no body twice, so a parent chain that never reaches parentId is left alone
// and a cycle in the links ends.
using KaBodyTreeStep = std::function<KtCoordSystem(int index, KaBody& body, const KtCoordSystem& parentWorld)>;
void KaWalkBodyTree(KaModel& model, int parentId, const KtCoordSystem& parentWorld, const KaBodyTreeStep& step);
// Converts the vertices of every body below the root from model coordinates
// into the body's own frame. Bodies whose parents never reach the root are
// left alone.
void KaLocalizeModel(KaModel& model);
// The step of KaLocalizeModel: the children of the parent id, whose world
// matrix is given, and their subtrees.
void KaLocalizeBodyTree(KaModel& model, int parentId, const KtCoordSystem& parentWorld);
// The body's bounding box; a body without visited vertices keeps the start
// values (min 3.4028235e38, max -3.4028235e38).
void KaBodyBoundingBox(KaModel& model, const KaGenericBody& body, float& minX, float& maxX, float& minY,
                       float& maxY, float& minZ, float& maxZ);
// The middle of the bounding box and the largest distance of a vertex from
// it; centre 0, 0, 0 and radius 1.0 for a body without visited vertices.
void KaBodyBoundingSphere(KaModel& model, const KaGenericBody& body, float center[3], float& radius);
