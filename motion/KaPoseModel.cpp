// Posing a model by system-variable values, with flex and flex2 blending.

#include "motion/KaPoseModel.h"

#include <vector>

#include "model/Ka_VertexEffect.h"
#include "modelfile/KaModel.h"

namespace {

bool inRange(const KtDArray<KtCoordSystem>& a, int id) { return id >= 0 && id < a.count(); }

// Pre-order walk over the children arrays from the body of the id, each body
// once; step(body, out[parent id] or null when the id is outside out) fills
// out[body id].
template <class Step>
void walkChildren(KtDArray<KtCoordSystem>& out, const KaModel& model, int bodyId, Step step) {
  const KaBody* top = model.body(bodyId);
  if (!top || !inRange(out, bodyId)) return;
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
    for (int i = b->childCount() - 1; i >= 0; --i)
      if (const KaBodyObj* c = b->child(i)) pending.push_back(c);
  }
}

}  // namespace

MoveVisitor::MoveVisitor(int bodyId, const KtCoordSystem* world, const KtCoordSystem* pose,
                         const KtDArray<KtCoordSystem>* restWorld, const KtDArray<KtCoordSystem>* posedWorld,
                         bool hasMapping)
    : bodyId(bodyId), world(world), pose(pose), restWorld(restWorld), posedWorld(posedWorld), hasMapping(hasMapping) {
  if (!hasMapping) return;
  KtCoordSystem::inverse(poseInverse_, *pose);
  ownInRange_ = inRange(*restWorld, bodyId) && inRange(*posedWorld, bodyId);
  if (ownInRange_) KtCoordSystem::rigidInverse(posedInverse_, (*posedWorld)[bodyId]);
}

const KtCoordSystem* MoveVisitor::flex2Matrix(int o) {
  if (!inRange(*restWorld, o) || !inRange(*posedWorld, o)) return nullptr;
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
  KtPoint acc = point;
  if (hasMapping) {
    for (const Ka_VertexEffect* e : vertex.effects) {
      if (!e) continue;
      const KtCoordSystem* m = nullptr;
      float w = 0.0f;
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
    if (b.parentId() < 0) {
      out[b.id()] = KtCoordSystem::identity;
      return;
    }
    KtCoordSystem m = b.matrix();
    if (parent) m *= *parent;
    out[b.id()] = m;
  });
}

void KaApplyBodyMapping(KtCoordSystem& pose, const KaUnlockedMapping& mapping, const KaFrameValues& values,
                        int bodyId) {
  const KaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
  if (!map) return;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next())
    if (c.item()) c.item()->apply(values, pose);
}

void KaComputePosedWorldMatrices(KtDArray<KtCoordSystem>& out, const KaModel& model,
                                 const KaUnlockedMapping& mapping, const KaFrameValues& values, int bodyId) {
  walkChildren(out, model, bodyId, [&](const KaBodyObj& b, const KtCoordSystem* parent) {
    KtCoordSystem pose;
    KaApplyBodyMapping(pose, mapping, values, b.id());
    pose *= b.matrix();
    if (b.parentId() >= 0 && parent) pose *= *parent;
    out[b.id()] = pose;
  });
}

void KaPoseModel(KaModel& model, const KaUnlockedMapping* mapping, const KaFrameValues& values) {
  KtDArray<KtCoordSystem> rest, posed;
  if (mapping) {
    rest.resize(model.bodies.count());
    posed.resize(model.bodies.count());
    KaComputeWorldMatrices(rest, model, 0);
    KaComputePosedWorldMatrices(posed, model, *mapping, values, 0);
  }
  KaMoveBodyTree(model, 0, KtCoordSystem::identity, mapping, values, rest, posed);
}

void KaMoveBodyTree(KaModel& model, int parentId, const KtCoordSystem& parentWorld, const KaUnlockedMapping* mapping,
                    const KaFrameValues& values, const KtDArray<KtCoordSystem>& rest,
                    const KtDArray<KtCoordSystem>& posed) {
  int n = model.bodies.count();
  // Children by parent id, in table order; body 0 is never moved.
  std::vector<std::vector<int>> children(static_cast<size_t>(n));
  for (int i = 1; i < n; ++i) {
    const KaBody* b = model.bodies[i];
    if (b && b->parentId() >= 0 && b->parentId() < n) children[size_t(b->parentId())].push_back(i);
  }
  struct Step {
    int bodyId;
    KtCoordSystem parentWorld;
  };
  std::vector<Step> pending;
  std::vector<bool> done(size_t(n), false);
  auto moveChildren = [&](int p, const KtCoordSystem& w) {
    if (p < 0 || p >= n) return;
    const std::vector<int>& kids = children[size_t(p)];
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) pending.push_back({*k, w});
  };
  moveChildren(parentId, parentWorld);
  while (!pending.empty()) {
    Step step = pending.back();
    pending.pop_back();
    int i = step.bodyId;
    if (done[size_t(i)]) continue;
    done[size_t(i)] = true;
    KaBody* b = model.bodies[i];
    KtCoordSystem world = b->matrix();
    world *= step.parentWorld;
    KtCoordSystem pose;
    if (mapping) {
      KaApplyBodyMapping(pose, *mapping, values, b->id());
      KtCoordSystem posedWorld = pose;
      posedWorld *= world;
      world = posedWorld;
    }
    MoveVisitor move(i, &world, &pose, &rest, &posed, mapping != nullptr);
    KaVisitBodyVertices(model, *b, move);
    moveChildren(i, world);
  }
}
