#pragma once
// Posing a model whose vertices are stored in body-local coordinates: every
// vertex of every body below the root moves to its world position for one set
// of system-variable values, the body's mapping transform applied first. With
// a mapping, a flex effect (weight w) undoes w of the body's own transform and
// a flex2 effect (weight w, other body o) pulls the vertex by w towards where
// it would be if it followed o rigidly from its rest position.
//
// Matrices are row-vector KtCoordSystems (A · B applies A first). The matrix
// arrays hold one entry per body-table entry, by body id. The walks over the
// children arrays build the rest and posed world matrices; the vertex moves
// find a body's children by their parent ids. Every walk visits a body once:
// a parent chain that never reaches body 0 is left alone, and an id outside an
// array is skipped, never used as an index. Nothing here reports on the
// message stack; the model is changed in place, so posing twice moves twice.

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"
#include "modelfile/KaVertexVisitor.h"
#include "motion/KaUnlockedMapping.h"

class KaModel;

// Moves the vertices of one body: the effects with a mapping (see above), then
// the body's posed world matrix. The pointers belong to the walk that makes
// the visitor. The inverses of the pose and of the posed world matrix are
// taken once, on construction; the four matrices of a flex2 effect are joined
// into one once per body the effects name, so each effect costs one point
// transform per vertex.
class MoveVisitor : public KaVertexVisitor {
public:
  MoveVisitor(int bodyId, const KtCoordSystem* world, const KtCoordSystem* pose,
              const KtDArray<KtCoordSystem>* restWorld, const KtDArray<KtCoordSystem>* posedWorld, bool hasMapping);
  void visit(KaVertex& vertex) override;

  int bodyId;
  const KtCoordSystem* world;
  const KtCoordSystem* pose;
  const KtDArray<KtCoordSystem>* restWorld;
  const KtDArray<KtCoordSystem>* posedWorld;
  bool hasMapping;

private:
  // The flex2 move towards body o as one matrix; null for an id outside the arrays.
  const KtCoordSystem* flex2Matrix(int o);

  KtCoordSystem poseInverse_;
  KtCoordSystem posedInverse_;
  bool ownInRange_ = false;
  KtDArray<int> otherIds_;
  KtDArray<KtCoordSystem> otherMatrices_;
};

// Rest world matrices of the body and its subtree: out[b] = L(b) · out[parent]
// (the identity for a body without a parent id). Children come after their
// parent. Requires: out has one entry per body-table entry.
void KaComputeWorldMatrices(KtDArray<KtCoordSystem>& out, const KaModel& model, int bodyId);
// Applies every transform of the body's body map, in list order, to pose.
// Callers start pose at the identity.
void KaApplyBodyMapping(KtCoordSystem& pose, const KaUnlockedMapping& mapping, const KaFrameValues& values,
                        int bodyId);
// Posed world matrices of the body and its subtree: out[b] = S(b) · L(b) ·
// out[parent], S(b) the body's mapping pose; body 0 takes part with its own.
void KaComputePosedWorldMatrices(KtDArray<KtCoordSystem>& out, const KaModel& model,
                                 const KaUnlockedMapping& mapping, const KaFrameValues& values, int bodyId);
// Moves every vertex of every body below body 0 to its posed world position;
// without a mapping by the rest matrices alone, effects ignored.
void KaPoseModel(KaModel& model, const KaUnlockedMapping* mapping, const KaFrameValues& values);
// The walk of KaPoseModel: the bodies whose parent id is parentId, in table
// order, with the given parent world matrix, then their subtrees.
void KaMoveBodyTree(KaModel& model, int parentId, const KtCoordSystem& parentWorld, const KaUnlockedMapping* mapping,
                    const KaFrameValues& values, const KtDArray<KtCoordSystem>& rest,
                    const KtDArray<KtCoordSystem>& posed);
