// Transforms between the animations of a tree at the current frames and at a
// frame, (animation, body) pairs with their matrices, box corners and mean
// positions, and a body's pose transformed over a range of frames.
#include <algorithm>
#include <cfloat>
#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagAnimBodySet.h"
#include "animation/KagBodyWorld.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "math/KtPolygon.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Carries p by m into out and returns out for chaining.
KtPoint& carry(KtPoint& out, const KtPoint& p, const KtCoordSystem& m) {
  KtCoordSystem::transformPoint(out, p, m);
  return out;
}

// m is taken by value, so inverting it leaves the caller's matrix as it was.
KtPoint& carryInverse(KtPoint& out, const KtPoint& p, KtCoordSystem m) {
  m.scaledInverse();
  KtCoordSystem::transformPoint(out, p, m);
  return out;
}

// The frame offsets from a up to, not including, top.
int offsetsUpTo(const KagAnim* a, const KagAnim* top) {
  // Summed in 64 bits, then narrowed; if top is not above a, every offset up to the root is
  // summed.
  int64_t sum = 0;
  for (; a && a != top; a = a->parentAnim) sum += a->frameOffset;
  return int(sum);
}

// a must not be null.
const KagAnim* rootOf(const KagAnim* a) {
  while (a->parentAnim) a = a->parentAnim;
  return a;
}

// One past the largest body id, so sparse ids fit: ids 0, 1 and 5 give 6.
int bodyTableSize(const KagModel& model) {
  int n = 0;
  for (const KagBody* b : model.bodies())
    if (b) n = std::max(n, b->id() + 1);
  return n;
}

// Which pairs of an animation are posed with which frame record.
struct PoseChoice {
  // Set when all of an animation's pairs must stay invalid.
  bool skip = false;
  // Null lets computeWorldMatrices place bodies without pose values.
  const KaFrame* frame = nullptr;
};

}  // namespace

// ---- at the current frames ----

KtCoordSystem& KagAnim::bodyMatrixNow(KtCoordSystem& out, int bodyId) const {
  // Identity when the body id is unknown, and also when the animation is mapped with a motion but
  // has no current frame record. An unmapped or motionless animation uses the body's static world
  // matrix.
  out = KtCoordSystem::identity;
  const KagBody* body = model ? model->body(bodyId) : nullptr;
  if (!body) return out;
  if (mapping && motion) {
    if (const KaFrame* record = currentFrameRecord(false)) bodyWorldMatrixAt(out, record, mapping, *body);
    return out;
  }
  return KagBodyWorldMatrix(out, *body);
}

// Identity unless this animation hangs from a body of a parent animation; then it is that body's
// matrix at the parent's current frame.
KtCoordSystem& KagAnim::parentBodyTransform(KtCoordSystem& out) const {
  out = KtCoordSystem::identity;
  if (parentBody && parentAnim) parentAnim->bodyMatrixNow(out, parentBody->id());
  return out;
}

// Product of each animation's composeMatrix from anim upward, stopping before ancestor, or through
// the root when ancestor is not on the path; a null anim gives identity.
KtCoordSystem& KagAnim::chainMatrix(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* anim) {
  out = KtCoordSystem::identity;
  KtCoordSystem step;
  for (const KagAnim* a = anim; a && a != ancestor; a = a->parentAnim) out *= a->composeMatrix(step);
  return out;
}

// Carries point by the inverse of chainMatrix, the opposite way from the chain.
KtPoint& KagAnim::pointFromAncestorNow(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim,
                                       const KtPoint& point) {
  KtCoordSystem m;
  return carryInverse(out, point, chainMatrix(ancestor, m, anim));
}

// ---- at a frame ----

KtCoordSystem& KagAnim::bodyMatrixAt(KtCoordSystem& out, int bodyId, int f, const KaMotion* other) const {
  // Like bodyMatrixNow but at frame f. When other is given, f is looked up in that motion instead
  // of this one, still with this animation's mapping.
  out = KtCoordSystem::identity;
  const KagBody* body = model ? model->body(bodyId) : nullptr;
  if (!body) return out;
  if (mapping && motion) {
    const KaFrame* record = other ? other->findFrame(f) : frameRecord(f);
    if (record) bodyWorldMatrixAt(out, record, mapping, *body);
    return out;
  }
  return KagBodyWorldMatrix(out, *body);
}

KtCoordSystem& KagAnim::parentBodyTransformAt(KtCoordSystem& out, int f, const KaMotion* other) const {
  out = KtCoordSystem::identity;
  // The parent is read at f + frameOffset: frame 10 of a child with offset 5 is the parent's frame
  // 15, the reverse of the shift in transformTree.
  if (parentBody && parentAnim) parentAnim->bodyMatrixAt(out, parentBody->id(), f + frameOffset, other);
  return out;
}

KtCoordSystem& KagAnim::parentBodyTransformNow(KtCoordSystem& out) const {
  return parentBodyTransformAt(out, *frame, nullptr);
}

// This animation's own matrix followed by the parent body's matrix at frame f.
KtCoordSystem& KagAnim::transformAt(KtCoordSystem& out, int f, const KaMotion* other) const {
  KtCoordSystem parentPart;
  parentBodyTransformAt(parentPart, f, other);
  out = matrix;
  out *= parentPart;
  return out;
}

KtCoordSystem& KagAnim::transformAtCurrentFrame(KtCoordSystem& out) const { return transformAt(out, *frame, nullptr); }

// Product of transformAtCurrentFrame from anim up to, not including, ancestor. pointToAncestor
// carries by it and pointFromAncestor by its inverse.
KtCoordSystem& KagAnim::chainTransform(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* anim) {
  out = KtCoordSystem::identity;
  KtCoordSystem step;
  for (const KagAnim* a = anim; a && a != ancestor; a = a->parentAnim) out *= a->transformAtCurrentFrame(step);
  return out;
}

// Like chainTransform but at frame f of anim. After each level is used, f gains that level's
// frameOffset, so each level is posed at its own frame: anim at 10 with offset 5 places its parent
// at 15.
KtCoordSystem& KagAnim::chainTransformAt(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* anim, int f,
                                         const KaMotion* other) {
  out = KtCoordSystem::identity;
  KtCoordSystem step;
  for (const KagAnim* a = anim; a && a != ancestor; a = a->parentAnim) {
    out *= a->transformAt(step, f, other);
    f += a->frameOffset;
  }
  return out;
}

KtPoint& KagAnim::pointFromAncestor(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim,
                                    const KtPoint& point) {
  KtCoordSystem m;
  return carryInverse(out, point, chainTransform(ancestor, m, anim));
}

KtPoint& KagAnim::pointToAncestor(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim, const KtPoint& point) {
  KtCoordSystem m;
  return carry(out, point, chainTransform(ancestor, m, anim));
}

KtPoint& KagAnim::pointFromAncestorAt(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim,
                                      const KtPoint& point, int f, const KaMotion* other) {
  KtCoordSystem m;
  return carryInverse(out, point, chainTransformAt(ancestor, m, anim, f, other));
}

KtPoint& KagAnim::pointToAncestorAt(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim, const KtPoint& point,
                                    int f) {
  KtCoordSystem m;
  return carry(out, point, chainTransformAt(ancestor, m, anim, f, nullptr));
}

// a's chain followed by the inverse of b's, both up to ancestor, going from a's space to b's
// through their shared ancestor.
KtCoordSystem& KagAnim::relativeTransform(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* a,
                                          const KagAnim* b) {
  KtCoordSystem toB;
  chainTransform(ancestor, toB, b);
  toB.scaledInverse();
  chainTransform(ancestor, out, a);
  out *= toB;
  return out;
}

// The body's matrix is taken at frame f of anim's motion, but the animations above are at their
// current frames. The chain starts at anim's parent, so anim's own transform is not included.
KtCoordSystem& KagAnim::bodyMatrixInAncestor(const KagAnim* ancestor, KtCoordSystem& out, int f, const KagAnim* anim,
                                             int bodyId) {
  out = KtCoordSystem::identity;
  if (!anim) return out;
  const KagBody* body = anim->model ? anim->model->body(bodyId) : nullptr;
  if (body) {
    if (anim->motion)
      bodyWorldMatrixAt(out, anim->motion->findFrame(f), anim->mapping, *body);
    else
      KagBodyWorldMatrix(out, *body);
  }
  KtCoordSystem step;
  for (const KagAnim* a = anim->parentAnim; a && a != ancestor; a = a->parentAnim)
    out *= a->transformAtCurrentFrame(step);
  return out;
}

// ---- body positions at a frame ----

KtPoint& KagAnim::bodyOriginAt(KtPoint& out, const KagBody& body, int f) const {
  // f = -1, or a missing model, mapping or motion, falls back to the body's static world
  // placement.
  if (model && mapping && motion && f != -1) return bodyToWorldAt(out, frameRecord(f), mapping, body, KtPoint(0, 0, 0));
  return KagBodyPointToWorld(out, body, KtPoint(0, 0, 0));
}

KtPoint& KagAnim::bodyCentreAt(KtPoint& out, KagBody& body, int f) const {
  // Same as bodyOriginAt, but for the centre of the body's bounds.
  KtPoint centre = KagBodyBoundsCentre(body);
  if (model && mapping && motion && f != -1) return bodyToWorldAt(out, frameRecord(f), mapping, body, centre);
  return KagBodyPointToWorld(out, body, centre);
}

KtPoint& KagAnim::worldToBodyAtFrame(KtPoint& out, const KagBody& body, const KtPoint& point, int f) const {
  // There is no f = -1 fallback here: f is looked up in the motion directly.
  if (model && mapping && motion) return worldToBodyAt(out, motion->findFrame(f), mapping, body, point);
  return KagWorldToBodyPoint(out, body, point);
}

// ---- pair sets ----

void KagAnim::collectDrawnBodies(KtList<KagAnimBody_t>& out, bool recursive) {
  // A hidden animation adds nothing, children included.
  if (hidden) return;
  if (model) {
    for (const KagAnimBodyData_t& record : bodyData) {
      KagBody* body = model->body(record.bodyId);
      if (!body) continue;
      // Selected bodies are always drawn. Others are drawn only when not hidden and they have
      // elements with drawElements set, or bones with drawBones set.
      bool drawn = record.selected ||
                   (!record.hidden && ((drawElements && body->elementCount > 0) || (drawBones && body->bones.count() > 0)));
      if (drawn) out.append(KagAnimBody_t{this, body});
    }
  }
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->collectDrawnBodies(out, true);
}

void KagAnim::drawnBodies(KtDArray<KagAnimBody_t>& out, bool recursive) {
  KtList<KagAnimBody_t> list;
  collectDrawnBodies(list, recursive);
  // Flattens the list into out, resized to exactly its count.
  out.resize(int(list.count()));
  int k = 0;
  for (KtListReadCursor<KagAnimBody_t> c(&list); !c.atEnd(); c.next()) out[k++] = c.item();
}

void KagAnim::collectMatchingBodies(KagAnimBodySet& set, KagBodyFilter filter, bool recursive) {
  // Starts below body 0 of each model; the root itself is never tested.
  if (model)
    if (KagBody* root = model->body(0)) collectFilteredBodies(set, root, filter);
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->collectMatchingBodies(set, filter, true);
}

// Memoised: done marks ids already filled. Root id 0 is identity. For any other body the parent is
// filled first; the body's local matrix then gets the pose from f's values ahead of it, when f and
// a body map exist. The result is scaled evenly by factor and followed by the parent's matrix. Ids
// outside either array are skipped, and a parent outside them leaves the body without its parent's
// matrix.
void KagAnim::computeWorldMatrices(const KagBody& body, const KaFrame* f, KtArray<KtCoordSystem>& matrices,
                                   KtArray<bool>& done) const {
  int id = body.id();
  if (id < 0 || id >= matrices.count() || id >= done.count() || done[id]) return;
  if (id == 0) {
    matrices[0] = KtCoordSystem::identity;
    done[0] = true;
    return;
  }
  const KagBody* parent = body.parent();
  int parentId = parent ? parent->id() : -1;
  bool parentKnown = parentId >= 0 && parentId < done.count();
  if (parent && parentKnown && !done[parentId]) computeWorldMatrices(*parent, f, matrices, done);
  KtCoordSystem local;
  KtCoordSystem m;
  m *= body.getMatrix(local);
  const KaUnlockedBodyMap* map = f && mapping ? mapping->bodyMap(id) : nullptr;
  if (map) {
    KtCoordSystem pose;
    KaBodyCoordSystem(pose, f->values(), KaReadOnlyBodyMapWrapper(map));
    KtCoordSystem::multiply(matrices[id], pose, m);
  } else {
    matrices[id] = m;
  }
  float s = body.factor();
  matrices[id].scaleAxes(s, s, s);
  if (parentKnown && done[parentId]) matrices[id] *= matrices[parentId];
  done[id] = true;
}

namespace {

// Poses the pairs group by group (animations in order of first appearance)
// and carries each body's world matrix into the reference's space.
template <class Choose>
void groupedPairMatrices(const KagAnim& reference, KtArray<KtCoordSystem>& out, KtArray<bool>& valid,
                         const KtArray<KagAnimBody_t>& pairs, Choose choose) {
  // Every slot starts invalid at identity, so a skipped animation or unknown body leaves identity
  // there.
  int n = pairs.count();
  out.resize(n);
  valid.resize(n);
  for (int k = 0; k < n; ++k) {
    out[k] = KtCoordSystem::identity;
    valid[k] = false;
  }
  std::vector<KagAnim*> order;
  for (const KagAnimBody_t& pair : pairs)
    if (pair.anim && std::find(order.begin(), order.end(), pair.anim) == order.end()) order.push_back(pair.anim);

  KtCoordSystem toReference;
  for (KagAnim* a : order) {
    PoseChoice choice = choose(*a);
    if (choice.skip) continue;
    // Each animation's bodies are posed in one pass, computing only the matrices its pairs need.
    int size = bodyTableSize(*a->model);
    KtArray<KtCoordSystem> world;
    KtArray<bool> done;
    world.resize(size);
    done.resize(size);
    for (int i = 0; i < size; ++i) done[i] = false;
    for (const KagAnimBody_t& pair : pairs)
      if (pair.anim == a && pair.body) a->computeWorldMatrices(*pair.body, choice.frame, world, done);
    // t takes a's space up to the root of a's tree, then back down into reference's space through
    // the inverse of reference's chain.
    const KagAnim* top = rootOf(a);
    KtCoordSystem t, r;
    KagAnim::chainTransform(top, t, a);
    KagAnim::chainTransform(top, r, &reference);
    r.scaledInverse();
    t *= r;
    for (int k = 0; k < n; ++k) {
      const KagAnimBody_t& pair = pairs[k];
      if (pair.anim != a || !pair.body) continue;
      int id = pair.body->id();
      if (id < 0 || id >= size || !done[id]) continue;
      out[k] = world[id];
      out[k] *= t;
      valid[k] = true;
    }
  }
}

// Each valid pair gives eight corners transformed by its matrix, and out is trimmed to what was
// written: three pairs with one invalid give 16 points.
void boxCorners(KtArray<KtPoint>& out, const KtArray<KtCoordSystem>& matrices, const KtArray<bool>& valid,
                const KtArray<KagAnimBody_t>& pairs) {
  out.resize(8 * pairs.count());
  int written = 0;
  KtArray<KtPoint> corners;
  for (int k = 0; k < pairs.count(); ++k) {
    if (!valid[k]) continue;
    KagBody& body = *pairs[k].body;
    if (!body.boundsValid) body.computeBodyBounds();
    float x0 = body.bounds[0], x1 = body.bounds[1], y0 = body.bounds[2], y1 = body.bounds[3];
    float z0 = body.bounds[4], z1 = body.bounds[5];
    // A body with no elements and no bones gets a cube from -1 to 1 on each axis instead of its
    // bounds.
    if (body.elementCount == 0 && body.bones.count() == 0) x0 = y0 = z0 = -1, x1 = y1 = z1 = 1;
    KtBoxCorners(corners, x0, y0, z0, x1, y1, z1);
    for (int c = 0; c < 8; ++c) KtCoordSystem::transformPoint(out[written++], corners[c], matrices[k]);
  }
  out.resize(written);
}

}  // namespace

void KagAnim::pairMatrices(KtArray<KtCoordSystem>& out, KtArray<bool>& valid, const KtArray<KagAnimBody_t>& pairs) {
  // An animation without a model is skipped. One with a motion is posed at its current record, and
  // a mapped one with a motion but no current record is skipped rather than placed unposed.
  groupedPairMatrices(*this, out, valid, pairs, [](const KagAnim& a) {
    PoseChoice choice;
    if (!a.model) {
      choice.skip = true;
      return choice;
    }
    if (a.motion) choice.frame = a.currentFrameRecord(false);
    if (a.mapping && a.hasMotion() && !choice.frame) choice.skip = true;
    return choice;
  });
}

void KagAnim::pairBoxCorners(KtArray<KtPoint>& out, const KtArray<KagAnimBody_t>& pairs) {
  KtArray<KtCoordSystem> matrices;
  KtArray<bool> valid;
  pairMatrices(matrices, valid, pairs);
  boxCorners(out, matrices, valid, pairs);
}

void KagAnim::pairMatricesAt(KtArray<KtCoordSystem>& out, KtArray<bool>& valid, const KtArray<KagAnimBody_t>& pairs,
                             const KagAnim* frameAnim, int f) {
  groupedPairMatrices(*this, out, valid, pairs, [frameAnim, f](const KagAnim& a) {
    PoseChoice choice;
    if (!a.model) {
      choice.skip = true;
      return choice;
    }
    // f is in frameAnim's frames, and subtracting the offsets from a up to frameAnim gives a's own
    // frame: offsets 3 on a and 2 on its parent turn 20 into 15.
    int own = f - offsetsUpTo(&a, frameAnim);
    if (a.motion) choice.frame = a.frameRecord(own);
    if (a.mapping && a.motion && !choice.frame) choice.skip = true;
    return choice;
  });
}

void KagAnim::pairBoxCornersAt(KtArray<KtPoint>& out, const KtArray<KagAnimBody_t>& pairs, const KagAnim* frameAnim,
                               int f) {
  KtArray<KtCoordSystem> matrices;
  KtArray<bool> valid;
  pairMatricesAt(matrices, valid, pairs, frameAnim, f);
  boxCorners(out, matrices, valid, pairs);
}

// Axis-aligned box around all corners at frame f, as eight points. When there is no corner, box is
// still resized to eight but left unset, and false is returned.
bool KagAnim::pairBoundsAt(KtArray<KtPoint>& box, const KtArray<KagAnimBody_t>& pairs, const KagAnim* frameAnim,
                           int f) {
  KtArray<KtPoint> corners;
  pairBoxCornersAt(corners, pairs, frameAnim, f);
  box.resize(8);
  if (corners.count() == 0) return false;
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const KtPoint& p : corners) {
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], v[i]);
      hi[i] = std::max(hi[i], v[i]);
    }
  }
  KtBoxCorners(box, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  return true;
}

// ---- mean positions ----

namespace {

template <class Position>
void averagePosition(KtPoint& out, const KtList<KagAnim*>& anims, const KtList<KagBody*>& bodies, uint8_t* ok,
                     Position position) {
  // Pairs with a null side, or that the position callback rejects, are left out of the mean; with
  // none left, ok is 0 and out untouched.
  KtPoint sum(0, 0, 0);
  int n = 0;
  KtListReadCursor<KagAnim*> a(&anims);
  for (KtListReadCursor<KagBody*> b(&bodies); !b.atEnd() && !a.atEnd(); b.next(), a.next()) {
    KtPoint p;
    if (!a.item() || !b.item() || !position(p, *a.item(), *b.item())) continue;
    sum.x += p.x;
    sum.y += p.y;
    sum.z += p.z;
    ++n;
  }
  if (n == 0) {
    if (ok) *ok = 0;
    return;
  }
  out = KtPoint(sum.x / n, sum.y / n, sum.z / n);
  if (ok) *ok = 1;
}

}  // namespace

// Positions are world positions at the current frames, carried into this animation's space. A pair
// whose animation has a motion but no current record is rejected.
void KagAnim::averageBodyPosition(bool useCentre, KtPoint& out, const KtList<KagAnim*>& anims,
                                  const KtList<KagBody*>& bodies, uint8_t* ok) {
  averagePosition(out, anims, bodies, ok, [this, useCentre](KtPoint& p, KagAnim& a, KagBody& body) {
    if (a.hasMotion() && !a.currentFrameRecord(false)) return false;
    if (a.motion) {
      if (useCentre)
        a.bodyCentreInWorld(p, body);
      else
        a.bodyOriginInWorld(p, body);
    } else if (useCentre) {
      KagBodyCentreToWorld(p, body);
    } else {
      KagBodyOriginToWorld(p, body);
    }
    localToAncestor(this, p, &a, KtPoint(p));
    return true;
  });
}

void KagAnim::averageBodyPositionAt(bool useCentre, KtPoint& out, const KtList<KagAnim*>& anims,
                                    const KtList<KagBody*>& bodies, int f, uint8_t* ok) {
  averagePosition(out, anims, bodies, ok, [this, useCentre, f](KtPoint& p, KagAnim& a, KagBody& body) {
    // Each pair's animation is posed at f less the offsets up to this, and a mapped pair with no
    // record there is rejected.
    int own = f - offsetsUpTo(&a, this);
    if (a.model && a.mapping && a.motion && !a.frameRecord(own)) return false;
    if (useCentre)
      a.bodyCentreAt(p, body, own);
    else
      a.bodyOriginAt(p, body, own);
    pointToAncestorAt(this, p, &a, KtPoint(p), own);
    return true;
  });
}

// ---- a body's pose over frames ----

namespace {

// Each frame with data from the first at or after `from` up to `to`.
template <class Edit>
void overFrames(const KagAnim& anim, int from, int to, Edit edit) {
  int f = anim.hasFrameRecord(from) ? from : anim.nextFrameWithData(from);
  for (; f != -1 && f <= to; f = anim.nextFrameWithData(f)) edit(f);
}

}  // namespace

// t is placed before the body's motion matrix at each frame, and the fit always seeds from the
// previous frame.
void KagAnim::preTransformBodyOverFrames(const KagBody& body, const KtCoordSystem& t, int from, int to) {
  overFrames(*this, from, to, [&](int f) {
    KtCoordSystem pose, m;
    bodyMotionMatrix(pose, frameRecord(f), mapping, body);
    KtCoordSystem::multiply(m, t, pose);
    fitBodyAtFrame(body, m, f, true);
  });
}

// t is placed after the body's motion matrix at each data frame in from..to, and the result is
// fitted back into that frame.
void KagAnim::postTransformBodyOverFrames(const KagBody& body, const KtCoordSystem& t, int from, int to,
                                          bool seedFromPrevious) {
  overFrames(*this, from, to, [&](int f) {
    KtCoordSystem m;
    bodyMotionMatrix(m, frameRecord(f), mapping, body);
    m *= t;
    fitBodyAtFrame(body, m, f, seedFromPrevious);
  });
}

// t is wrapped by the body's static world matrix w (w, then t, then w's inverse), giving one
// matrix for all frames. That matrix is then applied after the motion matrix.
void KagAnim::transformBodyInPlaceOverFrames(const KagBody& body, const KtCoordSystem& t, int from, int to,
                                             bool seedFromPrevious) {
  KtCoordSystem w, inverse;
  KagBodyWorldMatrix(w, body);
  KtCoordSystem::scaledInverse(inverse, w);
  KtCoordSystem m = w;
  m *= t;
  m *= inverse;
  postTransformBodyOverFrames(body, m, from, to, seedFromPrevious);
}
