// Posing a model by system-variable values, with flex and flex2 blending.

#include "motion/KaPoseModel.h"

#include <vector>

#include "model/Ka_VertexEffect.h"
#include "modelfile/KaModel.h"

namespace {

// True only for an id that can index the array; a negative id, such as the parent id of a root
// body, fails.
bool inRange(const KtDArray<KtCoordSystem>& a, int id) { return id >= 0 && id < a.count(); }

// Pre-order walk over the children arrays from the body of the id, each body
// once; step(body, out[parent id] or null when the id is outside out) fills
// out[body id].
template <class Step>
void walkChildren(KtDArray<KtCoordSystem>& out, const KaModel& model, int bodyId, Step step) {
  const KaBody* top = model.body(bodyId);
  if (!top || !inRange(out, bodyId)) return;
  // The seen flags keep a body that is reached twice, through two children arrays or a cycle, from
  // being stepped again. Ids outside out are dropped before their flag is read.
  std::vector<bool> seen(size_t(out.count()), false);
  std::vector<const KaBodyObj*> pending{top};
  while (!pending.empty()) {
    const KaBodyObj* b = pending.back();
    pending.pop_back();
    int id = b->id();
    if (!inRange(out, id) || seen[size_t(id)]) continue;
    seen[size_t(id)] = true;
    int parent = b->parentId();
    step(*b, inRange(out, parent) ? &out[parent] : nullptr);
    // Children are pushed last to first, so the stack pops them in array order. A parent is always
    // stepped before the children it pushes, so its out entry is already written when they read
    // it.
    for (int i = b->childCount() - 1; i >= 0; --i)
      if (const KaBodyObj* c = b->child(i)) pending.push_back(c);
  }
}

}  // namespace

MoveVisitor::MoveVisitor(int bodyId, const KtCoordSystem* world, const KtCoordSystem* pose,
                         const KtDArray<KtCoordSystem>* restWorld, const KtDArray<KtCoordSystem>* posedWorld,
                         bool hasMapping)
    : bodyId(bodyId), world(world), pose(pose), restWorld(restWorld), posedWorld(posedWorld), hasMapping(hasMapping) {
  // Without a mapping, visit ignores the effects, so neither inverse is taken and ownInRange_
  // stays false.
  if (!hasMapping) return;
  KtCoordSystem::inverse(poseInverse_, *pose);
  // Flex2 needs this body's own rest and posed entries; when either is missing, visit skips every
  // flex2 effect.
  ownInRange_ = inRange(*restWorld, bodyId) && inRange(*posedWorld, bodyId);
  if (ownInRange_) KtCoordSystem::rigidInverse(posedInverse_, (*posedWorld)[bodyId]);
}

const KtCoordSystem* MoveVisitor::flex2Matrix(int o) {
  if (!inRange(*restWorld, o) || !inRange(*posedWorld, o)) return nullptr;
  // Linear cache lookup: each other body's matrix is built for the first vertex that names it,
  // then reused for the rest of this body's vertices.
  for (int i = 0; i < otherIds_.count(); ++i)
    if (otherIds_[i] == o) return &otherMatrices_[i];
  // restWorld[body] · rigid inverse of restWorld[o] · posedWorld[o] · rigid
  // inverse of posedWorld[body], as one full product: moving a point by it is
  // moving it by the four in turn.
  KtCoordSystem otherRestInverse, m;
  KtCoordSystem::rigidInverse(otherRestInverse, (*restWorld)[o]);
  KtCoordSystem::multiply(m, (*restWorld)[bodyId], otherRestInverse);
  KtCoordSystem::multiply(m, m, (*posedWorld)[o]);
  KtCoordSystem::multiply(m, m, posedInverse_);
  otherIds_.append(o);
  otherMatrices_.append(m);
  return &otherMatrices_[otherMatrices_.count() - 1];
}

void MoveVisitor::visit(KaVertex& vertex) {
  KtPoint point(vertex.x, vertex.y, vertex.z);
  // Each effect's offset is measured from the original point, not from acc, so effects add rather
  // than chain. Example: two flex effects of weight 0.5 move the point as far as one flex effect
  // of weight 1.
  KtPoint acc = point;
  if (hasMapping) {
    for (const Ka_VertexEffect* e : vertex.effects) {
      if (!e) continue;
      const KtCoordSystem* m = nullptr;
      float w = 0.0f;
      // Moving the point by the inverse pose means that weight 1 cancels the mapping pose that
      // world applies later, and weight 0 keeps it.
      if (e->kind == Ka_VertexEffect::kFlex) {
        m = &poseInverse_;
        w = static_cast<const KaVertexFlexEffect*>(e)->weight;
      } else if (e->kind == Ka_VertexEffect::kFlex2 && ownInRange_) {
        const KaVertexFlex2Effect* f = static_cast<const KaVertexFlex2Effect*>(e);
        m = flex2Matrix(f->bodyId);
        w = f->weight;
      }
      if (!m) continue;
      KtPoint q;
      KtCoordSystem::transformPoint(q, point, *m);
      acc = KtPoint(acc.x + w * (q.x - point.x), acc.y + w * (q.y - point.y), acc.z + w * (q.z - point.z));
    }
  }
  KtPoint moved;
  KtCoordSystem::transformPoint(moved, acc, *world);
  vertex.setPoint(moved);
}

void KaComputeWorldMatrices(KtDArray<KtCoordSystem>& out, const KaModel& model, int bodyId) {
  walkChildren(out, model, bodyId, [&out](const KaBodyObj& b, const KtCoordSystem* parent) {
    // A body with a negative parent id takes the identity, not its own matrix, so its subtree's
    // rest matrices start from the identity.
    if (b.parentId() < 0) {
      out[b.id()] = KtCoordSystem::identity;
      return;
    }
    KtCoordSystem m = b.matrix();
    // parent is null when the parent id is outside out; the body then keeps its local matrix
    // alone.
    if (parent) m *= *parent;
    out[b.id()] = m;
  });
}

void KaApplyBodyMapping(KtCoordSystem& pose, const KaUnlockedMapping& mapping, const KaFrameValues& values,
                        int bodyId) {
  const KaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
  if (!map) return;
  // Null entries in the list are skipped; every other transform composes onto pose in list order.
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next())
    if (c.item()) c.item()->apply(values, pose);
}

void KaComputePosedWorldMatrices(KtDArray<KtCoordSystem>& out, const KaModel& model,
                                 const KaUnlockedMapping& mapping, const KaFrameValues& values, int bodyId) {
  walkChildren(out, model, bodyId, [&](const KaBodyObj& b, const KtCoordSystem* parent) {
    KtCoordSystem pose;
    KaApplyBodyMapping(pose, mapping, values, b.id());
    pose *= b.matrix();
    // Unlike the rest walk, a body without a parent keeps its own pose and local matrix.
    if (b.parentId() >= 0 && parent) pose *= *parent;
    out[b.id()] = pose;
  });
}

void KaPoseModel(KaModel& model, const KaUnlockedMapping* mapping, const KaFrameValues& values) {
  KtDArray<KtCoordSystem> rest, posed;
  // Without a mapping, rest and posed stay empty. MoveVisitor reads them only when hasMapping is
  // set, so they are never indexed then.
  if (mapping) {
    rest.resize(model.bodies.count());
    posed.resize(model.bodies.count());
    // Both arrays are sized by the body table's count, so a body whose id falls outside that count
    // is skipped by the walks.
    KaComputeWorldMatrices(rest, model, 0);
    KaComputePosedWorldMatrices(posed, model, *mapping, values, 0);
  }
  // Starts from the bodies whose parent id is 0, under the identity, so body 0's own vertices are
  // not moved.
  KaMoveBodyTree(model, 0, KtCoordSystem::identity, mapping, values, rest, posed);
}

void KaMoveBodyTree(KaModel& model, int parentId, const KtCoordSystem& parentWorld, const KaUnlockedMapping* mapping,
                    const KaFrameValues& values, const KtDArray<KtCoordSystem>& rest,
                    const KtDArray<KtCoordSystem>& posed) {
  // The returned world matrix is what the walk passes as parent to this body's children.
  KaWalkBodyTree(model, parentId, parentWorld, [&](int index, KaBody& b, const KtCoordSystem& parent) {
    KtCoordSystem world = b.matrix();
    world *= parent;
    KtCoordSystem pose;
    if (mapping) {
      KaApplyBodyMapping(pose, *mapping, values, b.id());
      // world becomes pose · L · parent: the mapping transform acts in body-local space, before
      // the rest chain.
      KtCoordSystem posedWorld = pose;
      posedWorld *= world;
      world = posedWorld;
    }
    // The visitor borrows world and pose, which live until this lambda returns, after all of the
    // body's vertices are visited.
    MoveVisitor move(index, &world, &pose, &rest, &posed, mapping != nullptr);
    KaVisitBodyVertices(model, b, move);
    return world;
  });
}
