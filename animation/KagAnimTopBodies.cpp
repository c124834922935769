// Top bodies of the animations of a tree, what they can do, the
// (animation, body) pairs they form and their mean position, and the
// filtered collection of bodies into a pair set.
#include <memory>
#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagAnimBodySet.h"
#include "animation/KagAnimTreeWalk.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Body 0 of the model, or null without a model.
KagBody* rootBody(const KagAnim& a) { return a.model ? a.model->body(0) : nullptr; }

}  // namespace

// Needs a mapping and a motion, a movable top body, and all three translation axes of its body map
// unlocked.
bool KagAnim::canTranslateBody(const KagBody* body) const {
  if (!mapping || !motion) return false;
  const KagBody* top = movableTopBodyOf(body);
  const KaUnlockedBodyMap* map = top ? mapping->bodyMap(top->id()) : nullptr;
  return map && KaHasUnlockedTranslationX(*map) && KaHasUnlockedTranslationY(*map) && KaHasUnlockedTranslationZ(*map);
}

// The same checks as canTranslateBody, plus a model and all three rotation axes unlocked.
bool KagAnim::canRotateBody(const KagBody* body) const {
  if (!model || !mapping || !motion) return false;
  const KagBody* top = movableTopBodyOf(body);
  if (!top || !canTranslateBody(top)) return false;
  const KaUnlockedBodyMap* map = mapping->bodyMap(top->id());
  return map && KaHasUnlockedRotationX(*map) && KaHasUnlockedRotationY(*map) && KaHasUnlockedRotationZ(*map);
}

bool KagAnim::anyBodyCanTranslate() const {
  if (!model || !mapping || !motion) return false;
  // Tests every top body, hidden ones included, not only movable ones.
  std::unique_ptr<KtList<KagBody*>> tops(topBodies(false));
  for (KtListReadCursor<KagBody*> c(tops.get()); !c.atEnd(); c.next())
    if (canTranslateBody(c.item())) return true;
  return false;
}

bool KagAnim::anyBodyCanRotate() const {
  if (!model || !mapping || !motion) return false;
  std::unique_ptr<KtList<KagBody*>> tops(topBodies(false));
  for (KtListReadCursor<KagBody*> c(tops.get()); !c.atEnd(); c.next())
    if (canRotateBody(c.item())) return true;
  return false;
}

namespace {

// bodies and anims are parallel lists, walked together until either ends; a tree that is not
// poseable fails at once.
template <class Test>
bool anyPairPasses(KagAnim& tree, Test test) {
  if (!tree.treeIsPoseable()) return false;
  KtList<KagBody*> bodies;
  KtList<KagAnim*> anims;
  tree.collectTopPairs(bodies, anims, false);
  KtListReadCursor<KagAnim*> a(&anims);
  for (KtListReadCursor<KagBody*> b(&bodies); !b.atEnd() && !a.atEnd(); b.next(), a.next())
    if (test(*a.item(), b.item())) return true;
  return false;
}

}  // namespace

bool KagAnim::anyBodyInTreeCanTranslate() {
  return anyPairPasses(*this, [](KagAnim& a, KagBody* b) { return a.canTranslateBody(b); });
}

bool KagAnim::anyBodyInTreeCanRotate() {
  return anyPairPasses(*this, [](KagAnim& a, KagBody* b) { return a.canRotateBody(b); });
}

// Visits each animation of the tree with a root body. With a mapping, it adds the animation's top
// bodies, hidden ones dropped if skipHidden; without one, it adds the root's direct children, and
// skipHidden has no effect. Each body is appended with its animation so the two lists stay
// aligned.
void KagAnim::collectTopPairs(KtList<KagBody*>& bodies, KtList<KagAnim*>& anims, bool skipHidden) {
  KagAnimForTree(*this, true, [&](KagAnim& a) {
    KagBody* root = rootBody(a);
    if (!root) return;
    if (a.mapping) {
      std::unique_ptr<KtList<KagBody*>> tops(a.topBodies(skipHidden));
      for (KtListReadCursor<KagBody*> c(tops.get()); !c.atEnd(); c.next()) {
        bodies.append(c.item());
        anims.append(&a);
      }
    } else {
      for (KagBody* child : root->children) {
        if (!child) continue;
        bodies.append(child);
        anims.append(&a);
      }
    }
  });
}

int KagAnim::countTopPairs() {
  KtList<KagBody*> bodies;
  KtList<KagAnim*> anims;
  collectTopPairs(bodies, anims, false);
  return int(bodies.count());
}

// Like collectTopPairs without hidden filtering, but animations without a mapping add nothing.
void KagAnim::collectMappedTopPairs(KtList<KagBody*>& bodies, KtList<KagAnim*>& anims) {
  KagAnimForTree(*this, true, [&](KagAnim& a) {
    if (!a.mapping || !rootBody(a)) return;
    std::unique_ptr<KtList<KagBody*>> tops(a.topBodies(false));
    for (KtListReadCursor<KagBody*> c(tops.get()); !c.atEnd(); c.next()) {
      bodies.append(c.item());
      anims.append(&a);
    }
  });
}

int KagAnim::countMappedTopPairs() {
  KtList<KagBody*> bodies;
  KtList<KagAnim*> anims;
  collectMappedTopPairs(bodies, anims);
  return int(bodies.count());
}

// Applies the same test collectTopPairs uses, first on this animation and then on each child
// subtree.
bool KagAnim::hasTopBodies() const {
  if (KagBody* root = rootBody(*this)) {
    if (mapping) {
      std::unique_ptr<KtList<KagBody*>> tops(topBodies(false));
      if (tops->count() > 0) return true;
    } else if (root->childCount() > 0) {
      return true;
    }
  }
  for (const KagAnim* child : children)
    if (child && child->hasTopBodies()) return true;
  return false;
}

// Null when there is no model or no top body.
void KagAnim::firstTopBody(KagBody*& out) const {
  out = nullptr;
  if (!model) return;
  std::unique_ptr<KtList<KagBody*>> tops(topBodies(false));
  KtListReadCursor<KagBody*> c(tops.get());
  if (!c.atEnd()) out = c.item();
}

void KagAnim::findFirstTopBody(KagAnim*& outAnim, KagBody*& outBody) {
  outAnim = nullptr;
  outBody = nullptr;
  KagAnimForTree(*this, true, [&](KagAnim& a) {
    // Once a pair is found, later animations of the walk are passed over, so the first animation
    // reached wins.
    if (outAnim || !a.model) return;
    KagBody* body;
    a.firstTopBody(body);
    if (!body) return;
    outAnim = &a;
    outBody = body;
  });
}

// Mean of the pairs' centres, carried from this animation's space into reference's. Pairs whose
// body name is in excluded are dropped from both lists together to keep them aligned. Returns
// false when no pair gives a position.
bool KagAnim::averageTopPosition(const KagAnim* reference, KtPoint& out, bool skipHidden,
                                 const std::set<KtStr>* excluded) {
  KtList<KagBody*> bodies;
  KtList<KagAnim*> anims;
  collectTopPairs(bodies, anims, skipHidden);
  if (excluded) {
    KtList<KagBody*> keptBodies;
    KtList<KagAnim*> keptAnims;
    KtListReadCursor<KagAnim*> a(&anims);
    for (KtListReadCursor<KagBody*> b(&bodies); !b.atEnd() && !a.atEnd(); b.next(), a.next()) {
      if (excluded->count(b.item()->name())) continue;
      keptBodies.append(b.item());
      keptAnims.append(a.item());
    }
    bodies.clear();
    anims.clear();
    bodies.appendAll(keptBodies);
    anims.appendAll(keptAnims);
  }
  KtPoint p;
  uint8_t ok = 0;
  averageBodyPosition(true, p, anims, bodies, &ok);
  if (!ok) return false;
  localToAncestor(reference, out, this, p);
  return true;
}

// Mean of the mapped top bodies' origins at frame f, in this animation's space; ok is set to 0
// when none gives a position.
void KagAnim::averageMappedTopPosition(KtPoint& out, int f, uint8_t* ok) {
  KtList<KagBody*> bodies;
  KtList<KagAnim*> anims;
  collectMappedTopPairs(bodies, anims);
  averageBodyPositionAt(false, out, anims, bodies, f, ok);
}

// The root body, id 0, is never accepted but is always searched below. A body that passes every
// requested map test is accepted unless it is hidden and hidden bodies are rejected, and its
// subtree is not searched either way. Below a failing body the search goes on unless
// stopBelowRejected is set.
void KagAnim::passesBodyFilter(const KagBody* body, KagBodyFilter filter, bool& accept, bool& descend) const {
  accept = false;
  descend = true;
  if (!body || body->id() == 0) return;
  descend = !filter.stopBelowRejected;
  if (filter.movable || filter.translates || filter.rotates) {
    const KaUnlockedBodyMap* map = mapping ? mapping->bodyMap(body->id()) : nullptr;
    if (!map) return;
    // movable needs any translation or rotation unlocked; translates and rotates each need all
    // three axes.
    if (filter.movable && !KaHasUnlockedTranslation(*map) && !KaHasUnlockedRotation(*map)) return;
    if (filter.translates &&
        !(KaHasUnlockedTranslationX(*map) && KaHasUnlockedTranslationY(*map) && KaHasUnlockedTranslationZ(*map)))
      return;
    if (filter.rotates &&
        !(KaHasUnlockedRotationX(*map) && KaHasUnlockedRotationY(*map) && KaHasUnlockedRotationZ(*map)))
      return;
  }
  descend = false;
  accept = !(filter.rejectHidden && isHidden(body->id()));
}

void KagAnim::collectFilteredBodies(KagAnimBodySet& set, KagBody* body, KagBodyFilter filter) {
  if (!body) return;
  // Pre-order with an explicit stack: a chain may be very deep.
  std::vector<KagBody*> pending;
  // Children are pushed last first so they pop in their own order; the start body itself is not
  // tested.
  for (int i = body->children.count(); i-- > 0;) pending.push_back(body->children[i]);
  while (!pending.empty()) {
    KagBody* child = pending.back();
    pending.pop_back();
    if (!child) continue;
    bool accept, descend;
    passesBodyFilter(child, filter, accept, descend);
    if (accept) set.add(this, child);
    if (descend)
      for (int i = child->children.count(); i-- > 0;) pending.push_back(child->children[i]);
  }
}
