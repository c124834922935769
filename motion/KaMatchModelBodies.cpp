// Body-tree matching between models and the moving bodies of a mapping.

#include "motion/KaMatchModelBodies.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "model/KaGenericBody.h"
#include "modelfile/KaModel.h"

namespace {

const double kTolerance = 0.001;

bool near(float a, float b) { return std::fabs(double(a) - double(b)) <= kTolerance; }

// The bodies on the path from the top of a trial down to the current pair; a
// body met again closes a cycle in the links, which never matches.
using Path = std::set<const KaGenericBody*>;

// Walks without recursion, so that a chain of any depth needs no deep stack.
bool hasMovingDescendant(const KaGenericBody& top, const KaUnlockedMapping& mapping) {
  std::set<const KaGenericBody*> seen{&top};
  std::vector<const KaGenericBody*> pending{&top};
  while (!pending.empty()) {
    const KaGenericBody* body = pending.back();
    pending.pop_back();
    for (int i = 0; i < body->childCount(); ++i) {
      const KaGenericBody* c = body->child(i);
      if (!c) continue;
      if (KaIsMovingBody(*c, mapping)) return true;
      if (seen.insert(c).second) pending.push_back(c);
    }
  }
  return false;
}

// Depth first through the bodies that do not move, children in order: each
// stack entry is a body and the index of its next child.
void collectMoving(KtList<KaGenericBody*>& list, const KaGenericBody& top, const KaUnlockedMapping& mapping) {
  std::set<const KaGenericBody*> seen{&top};
  std::vector<std::pair<const KaGenericBody*, int>> stack{{&top, 0}};
  while (!stack.empty()) {
    std::pair<const KaGenericBody*, int>& entry = stack.back();
    if (entry.second >= entry.first->childCount()) {
      stack.pop_back();
      continue;
    }
    KaGenericBody* c = entry.first->child(entry.second++);
    if (!c) continue;
    if (KaIsMovingBody(*c, mapping))
      list.append(c);
    else if (seen.insert(c).second)
      stack.emplace_back(c, 0);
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

// One trial of the children of a against those of b: child i of a is being
// tried against child j of b.
struct MatchTrial {
  MatchTrial(const KaGenericBody* a, const KaGenericBody* b, int n) : a(a), b(b), n(n), used(size_t(n), 0) {}

  const KaGenericBody* a;
  const KaGenericBody* b;
  int n;
  std::vector<int> used;  // by child of b: taken by a child of a
  int i = 0, j = 0;
  int candidates = 0, last = -1, named = -1;  // of child i so far
  bool result = true;
};

// The backtracking search over both trees, each trial of a pair of bodies
// below the pair that started it on an explicit stack, so that a chain of any
// depth needs no deep stack. A child of a whose subtree matches that of
// several children of b is resolved by name.
class ChildMatch {
public:
  ChildMatch(const KaUnlockedMapping& mappingA, const KaUnlockedMapping& mappingB, KaBodyNameMap& names,
             bool translationsFree)
      : mappingA_(mappingA), mappingB_(mappingB), names_(names), translationsFree_(translationsFree) {}

  bool run(const KaGenericBody& a, const KaGenericBody& b) {
    int opened = open(a, b);
    if (opened >= 0) return opened == 1;
    bool outcome = false, haveOutcome = false;
    for (;;) {
      MatchTrial& trial = trials_.back();
      if (haveOutcome) take(trial, outcome);
      haveOutcome = false;
      const KaGenericBody* ca = nullptr;
      const KaGenericBody* cb = nullptr;
      if (nextCandidate(trial, ca, cb)) {
        opened = open(*ca, *cb);  // may move the trials: `trial` is not used again
        if (opened >= 0) {
          outcome = opened == 1;
          haveOutcome = true;
        }
        continue;
      }
      outcome = finish(trial);
      trials_.pop_back();
      if (trials_.empty()) return outcome;
      haveOutcome = true;
    }
  }

private:
  // Decides the pair at once (1: matches, 0: does not) or opens its trial on
  // the stack (-1).
  int open(const KaGenericBody& a, const KaGenericBody& b) {
    if (!KaHasMovingDescendant(a, mappingA_) && !KaHasMovingDescendant(b, mappingB_)) return 1;
    int n = a.childCount();
    if (n != b.childCount()) return 0;
    if (n == 0) return 1;
    if (path_.count(&a) || path_.count(&b)) return 0;
    path_.insert(&a);
    path_.insert(&b);
    trials_.emplace_back(&a, &b, n);
    return -1;
  }

  // Takes the outcome of the subtrees of child i of a and child j of b.
  void take(MatchTrial& t, bool matched) {
    if (matched) {
      if (t.b->child(t.j)->name() == t.a->child(t.i)->name()) {
        if (t.named >= 0) t.result = false;
        t.named = t.j;
      }
      ++t.candidates;
      t.last = t.j;
    }
    ++t.j;
  }

  // Moves the trial on to its next candidate pair whose subtrees are still to
  // be compared (true), or until it is decided (false). Each child of a picks
  // its only candidate, or among several the one of its name.
  bool nextCandidate(MatchTrial& t, const KaGenericBody*& ca, const KaGenericBody*& cb) {
    while (t.result && t.i < t.n) {
      const KaGenericBody* child = t.a->child(t.i);
      for (; child && t.j < t.n && t.result; ++t.j) {
        const KaGenericBody* other = t.b->child(t.j);
        if (!other || !sameBodyMaps(*child, *other, mappingA_, mappingB_) || !KaSameRotation(*child, *other))
          continue;
        const KaUnlockedBodyMap* mapA = mappingA_.bodyMap(child->id());
        bool originFree = translationsFree_ && mapA && KaHasUnlockedTranslation(*mapA);
        if (!originFree && !KaSameOrigin(*child, *other)) continue;
        ca = child;
        cb = other;
        return true;
      }
      if (!t.result) break;
      int pick = t.candidates <= 1 ? t.last : t.named;
      if (pick < 0 || t.used[size_t(pick)]) {
        t.result = false;
        break;
      }
      t.used[size_t(pick)] = 1;
      names_[child->name()] = t.b->child(pick)->name();
      ++t.i;
      t.j = 0;
      t.candidates = 0;
      t.last = -1;
      t.named = -1;
    }
    return false;
  }

  // The outcome of a decided trial: every child of b taken.
  bool finish(const MatchTrial& t) {
    bool result = t.result;
    for (int j = 0; j < t.n && result; ++j)
      if (!t.used[size_t(j)]) result = false;
    path_.erase(t.a);
    path_.erase(t.b);
    return result;
  }

  const KaUnlockedMapping& mappingA_;
  const KaUnlockedMapping& mappingB_;
  KaBodyNameMap& names_;
  bool translationsFree_;
  std::vector<MatchTrial> trials_;
  Path path_;  // the bodies of the open trials
};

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
  return hasMovingDescendant(body, mapping);
}

void KaCollectMovingBodies(KtList<KaGenericBody*>& list, const KaGenericBody& body, const KaUnlockedMapping& mapping) {
  collectMoving(list, body, mapping);
}

void KaModel::movingBodies(KtList<KaGenericBody*>& list, const KaUnlockedMapping& mapping) const {
  if (const KaBody* root = body(0)) KaCollectMovingBodies(list, *root, mapping);
}

bool KaMatchBodyChildren(const KaGenericBody& a, const KaGenericBody& b, const KaUnlockedMapping& mappingA,
                         const KaUnlockedMapping& mappingB, KaBodyNameMap& names, bool translationsFree) {
  return ChildMatch(mappingA, mappingB, names, translationsFree).run(a, b);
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
