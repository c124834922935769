// Body-tree matching between models and the moving bodies of a mapping.

#include "motion/KaMatchModelBodies.h"

#include <cmath>
#include <set>
#include <vector>

#include "model/KaGenericBody.h"
#include "modelfile/KaModel.h"

namespace {

const double kTolerance = 0.001;

bool near(float a, float b) { return std::fabs(double(a) - double(b)) <= kTolerance; }

// The bodies on the path from the top of a trial down to the current pair; a
// body met again closes a cycle in the links, which never matches.
using Path = std::set<const KaGenericBody*>;

bool hasMovingDescendant(const KaGenericBody& body, const KaUnlockedMapping& mapping,
                         std::set<const KaGenericBody*>& seen) {
  if (!seen.insert(&body).second) return false;
  for (int i = 0; i < body.childCount(); ++i) {
    const KaGenericBody* c = body.child(i);
    if (!c) continue;
    if (KaIsMovingBody(*c, mapping) || hasMovingDescendant(*c, mapping, seen)) return true;
  }
  return false;
}

void collectMoving(KtList<KaGenericBody*>& list, const KaGenericBody& body, const KaUnlockedMapping& mapping,
                   std::set<const KaGenericBody*>& seen) {
  if (!seen.insert(&body).second) return;
  for (int i = 0; i < body.childCount(); ++i) {
    KaGenericBody* c = body.child(i);
    if (!c) continue;
    if (KaIsMovingBody(*c, mapping))
      list.append(c);
    else
      collectMoving(list, *c, mapping, seen);
  }
}

// Step 1 of a candidate: both without a body map, or both with equal ones
// under equal records of locked variables.
bool sameBodyMaps(const KaGenericBody& ca, const KaGenericBody& cb, const KaUnlockedMapping& mappingA,
                  const KaUnlockedMapping& mappingB) {
  const KaUnlockedBodyMap* a = mappingA.bodyMap(ca.id());
  const KaUnlockedBodyMap* b = mappingB.bodyMap(cb.id());
  if (!a && !b) return true;
  if (!a || !b) return false;
  return KaAttributeRecordsEqual(mappingA.lockedSysVars(), mappingB.lockedSysVars()) && a->sameTransforms(*b);
}

bool matchChildren(const KaGenericBody& a, const KaGenericBody& b, const KaUnlockedMapping& mappingA,
                   const KaUnlockedMapping& mappingB, KaBodyNameMap& names, bool translationsFree, Path& path) {
  if (!KaHasMovingDescendant(a, mappingA) && !KaHasMovingDescendant(b, mappingB)) return true;
  int n = a.childCount();
  if (n != b.childCount()) return false;
  if (n == 0) return true;
  if (path.count(&a) || path.count(&b)) return false;
  path.insert(&a);
  path.insert(&b);
  std::vector<int> used(size_t(n), 0);
  bool result = true;
  for (int i = 0; i < n && result; ++i) {
    const KaGenericBody* ca = a.child(i);
    int candidates = 0, last = -1, named = -1;
    for (int j = 0; ca && j < n && result; ++j) {
      const KaGenericBody* cb = b.child(j);
      if (!cb || !sameBodyMaps(*ca, *cb, mappingA, mappingB) || !KaSameRotation(*ca, *cb)) continue;
      const KaUnlockedBodyMap* mapA = mappingA.bodyMap(ca->id());
      bool originFree = translationsFree && mapA && KaHasUnlockedTranslation(*mapA);
      if (!originFree && !KaSameOrigin(*ca, *cb)) continue;
      if (!matchChildren(*ca, *cb, mappingA, mappingB, names, translationsFree, path)) continue;
      if (cb->name() == ca->name()) {
        if (named >= 0) result = false;
        named = j;
      }
      ++candidates;
      last = j;
    }
    if (!result) break;
    int pick = candidates <= 1 ? last : named;
    if (pick < 0 || used[size_t(pick)]) {
      result = false;
      break;
    }
    used[size_t(pick)] = 1;
    names[ca->name()] = b.child(pick)->name();
  }
  for (int j = 0; j < n && result; ++j)
    if (!used[size_t(j)]) result = false;
  path.erase(&a);
  path.erase(&b);
  return result;
}

}  // namespace

bool KaSameRotation(const KaGenericBody& a, const KaGenericBody& b) {
  KtCoordSystem ma, mb;
  a.getMatrix(ma);
  b.getMatrix(mb);
  KtRotMatrix ra, rb;
  ma.getRotation(ra);
  mb.getRotation(rb);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (!near(ra(r, c), rb(r, c))) return false;
  return true;
}

bool KaSameOrigin(const KaGenericBody& a, const KaGenericBody& b) {
  KtCoordSystem ma, mb;
  KtPoint oa = a.getMatrix(ma).origin();
  KtPoint ob = b.getMatrix(mb).origin();
  return near(oa.x, ob.x) && near(oa.y, ob.y) && near(oa.z, ob.z);
}

bool KaIsMovingBody(const KaGenericBody& body, const KaUnlockedMapping& mapping) {
  const KaUnlockedBodyMap* map = mapping.bodyMap(body.id());
  return map && (KaHasUnlockedTranslation(*map) || KaHasUnlockedRotation(*map));
}

bool KaHasMovingDescendant(const KaGenericBody& body, const KaUnlockedMapping& mapping) {
  std::set<const KaGenericBody*> seen;
  return hasMovingDescendant(body, mapping, seen);
}

void KaCollectMovingBodies(KtList<KaGenericBody*>& list, const KaGenericBody& body, const KaUnlockedMapping& mapping) {
  std::set<const KaGenericBody*> seen;
  collectMoving(list, body, mapping, seen);
}

void KaModel::movingBodies(KtList<KaGenericBody*>& list, const KaUnlockedMapping& mapping) const {
  if (const KaBody* root = body(0)) KaCollectMovingBodies(list, *root, mapping);
}

bool KaMatchBodyChildren(const KaGenericBody& a, const KaGenericBody& b, const KaUnlockedMapping& mappingA,
                         const KaUnlockedMapping& mappingB, KaBodyNameMap& names, bool translationsFree) {
  Path path;
  return matchChildren(a, b, mappingA, mappingB, names, translationsFree, path);
}

bool KaMatchModelBodies(const KaModel& modelA, const KaUnlockedMapping& mappingA, const KaModel& modelB,
                        const KaUnlockedMapping& mappingB, KaBodyNameMap* names, bool translationsFree) {
  const KaBody* rootA = modelA.bodies.count() > 0 ? modelA.bodies[0] : nullptr;
  const KaBody* rootB = modelB.bodies.count() > 0 ? modelB.bodies[0] : nullptr;
  if (!rootA || !rootB) return false;
  if (!KaSameRotation(*rootA, *rootB) || !KaSameOrigin(*rootA, *rootB)) return false;
  KaBodyNameMap built;
  built[rootA->name()] = rootB->name();
  if (!KaMatchBodyChildren(*rootA, *rootB, mappingA, mappingB, built, translationsFree)) return false;
  if (names) *names = built;
  return true;
}
