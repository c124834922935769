/*
 * Groups a problem's bodies and cuts per-group sub-problems from it. KhpBuildChildLists turns the
 * parent names into index lists, with entry 0 holding the roots; the subtree walks, KhpRootOfBody
 * and KhpFindBodyGroups all read these lists. KhpFindBodyGroups merges root subtrees through a
 * union of roots, keyed by shared system variables and artificial marker pairs, then flags each
 * group's markers and variables. KhpExtractSubProblem takes one group's names and flags, removes
 * everything unflagged from copies of the whole problem and returns the local-to-whole id maps.
 * The flags from KhpFindBodyGroups are indexed by the whole problem's ids, so they must be applied
 * before any renumbering.
 */
#include "analysis/KhpSubProblem.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/KtStrUtil.h"

namespace {

// The index of the first body named name, or -1.
int firstBodyIndex(const KhProbDef& p, const KtStr& name) {
  const KtDArray<KhPDDBodyMap*>& bodies = p.bodies();
  // Null entries are skipped, so a null slot never matches.
  for (int i = 0; i < bodies.count(); ++i)
    if (bodies[i] && bodies[i]->name == name) return i;
  return -1;
}

bool isReferenceFrame(const KtStr& name) { return name == kKhReferenceSystemZero; }

// Calls visit(i) for each body below entry top of the lists, depth first in
// pre-order, without recursion.
template <class Visit>
void walkSubtree(const KtDArray<KtDArray<int>>& lists, int top, Visit visit) {
  // An entry outside the lists, such as body + 1 for a body index past the end, visits nothing.
  if (top < 0 || top >= lists.count()) return;
  // Each frame holds a list entry and the position of the next child to visit in it; the back
  // frame is re-read each round because pushing can reallocate the vector.
  std::vector<std::pair<int, int>> stack{{top, 0}};
  while (!stack.empty()) {
    std::pair<int, int>& at = stack.back();
    const KtDArray<int>& entry = lists[at.first];
    if (at.second >= entry.count()) {
      stack.pop_back();
      continue;
    }
    // The child is visited before its own children are pushed, giving pre-order; entry child + 1
    // holds its children, and a child index beyond the lists pushes nothing.
    int child = entry[at.second++];
    visit(child);
    if (child + 1 < lists.count()) stack.emplace_back(child + 1, 0);
  }
}

// Ids are 1-based: id 3 sets flags[2]; 0, negative and too-large ids are ignored.
void setFlag(KtDArray<int>& flags, int id) {
  if (id >= 1 && id <= flags.count()) flags[id - 1] = 1;
}

// Connected roots, found by union: each set is known by its largest root index.
class RootSets {
public:
  // Each root starts as its own set.
  explicit RootSets(int n) : parent_(size_t(n)) { std::iota(parent_.begin(), parent_.end(), 0); }
  int find(int r) {
    // Path halving points each visited node at its grandparent; since join always hangs the
    // smaller root under the larger, a parent is never below its child, so the representative
    // found is the set's largest index.
    while (parent_[size_t(r)] != r) {
      parent_[size_t(r)] = parent_[size_t(parent_[size_t(r)])];
      r = parent_[size_t(r)];
    }
    return r;
  }
  void join(int a, int b) {
    a = find(a);
    b = find(b);
    // Keeping the larger as representative is what lets KhpFindBodyGroups order groups by largest
    // root index; e.g. joining 1 and 4, then 4 and 2, leaves 4 representing {1, 2, 4}.
    if (a < b) std::swap(a, b);
    parent_[size_t(b)] = a;
  }

private:
  std::vector<int> parent_;
};

}  // namespace

void KhpBuildChildLists(const KhProbDef& p, KtDArray<KtDArray<int>>& lists) {
  const KtDArray<KhPDDBodyMap*>& bodies = p.bodies();
  // Names and their body indices are sorted together so that each parent name costs one binary
  // search instead of a scan; null bodies take an empty name to keep positions aligned.
  KtDArray<KtStr> sorted;
  KtDArray<int> index;
  for (int i = 0; i < bodies.count(); ++i) {
    sorted.append(bodies[i] ? bodies[i]->name : KtStr(""));
    index.append(i);
  }
  KtQuickSortStrings(sorted, index, 0, 0, sorted.count() - 1);

  // Clearing first drops any entries the caller's lists already held, before sizing to one entry
  // per body plus the root entry.
  lists.resize(0);
  lists.resize(bodies.count() + 1);
  for (int i = 0; i < bodies.count(); ++i) {
    if (!bodies[i]) continue;
    if (isReferenceFrame(bodies[i]->parent)) {
      lists[0].append(i);
      continue;
    }
    // index[at] maps the sorted position back to the parent's body index, whose children sit at
    // entry index + 1.
    int at = KtFindSortedStr(sorted, bodies[i]->parent);
    if (at >= 0) lists[index[at] + 1].append(i);
  }
}

int KhpRootOfBody(const KhProbDef& p, const KtDArray<int>& roots, const KtStr& name) {
  const KtDArray<KhPDDBodyMap*>& bodies = p.bodies();
  KtStr current = name;
  // At most bodies.count() + 1 names are checked, so a parent loop ends in -1. Example: C's parent
  // is B, B's parent is A, and A is a root at roots[2]; C and B miss, and A returns 2 at step 2.
  for (int step = 0; step <= bodies.count(); ++step) {
    for (int k = 0; k < roots.count(); ++k) {
      int r = roots[k];
      if (r >= 0 && r < bodies.count() && bodies[r] && bodies[r]->name == current) return k;
    }
    int body = firstBodyIndex(p, current);
    // A name that matches no body ends the search with -1.
    if (body < 0) return -1;
    current = bodies[body]->parent;
  }
  return -1;
}

void KhpAppendSubtreeNames(KtDArray<KtStr>& names, const KhProbDef& p, int body,
                           const KtDArray<KtDArray<int>>& lists) {
  // The walk starts at the entry of body's children, so body's own name is not appended.
  walkSubtree(lists, body + 1, [&](int child) { names.append(p.bodies()[child]->name); });
}

void KhpSubtreeSysVarIds(KtDArray<int>& ids, const KhProbDef& p, int body, const KtDArray<KtDArray<int>>& lists) {
  if (body < 0 || body >= p.bodies().count() || !p.bodies()[body]) return;
  // Seeding with the ids already held keeps the output free of repeats across calls that append to
  // one list.
  std::unordered_set<int> held(ids.begin(), ids.end());
  auto add = [&](int b) {
    for (int id : p.bodies()[b]->sysVarIds())
      if (held.insert(id).second) ids.append(id);
  };
  add(body);
  walkSubtree(lists, body + 1, add);
}

KtDArray<int> KhpZeroFlagIds(const KtArray<int>& flags) {
  KtDArray<int> ids;
  for (int k = 1; k <= flags.count(); ++k)
    if (flags[k - 1] == 0) ids.append(k);
  return ids;
}

KtDArray<int> KhpInvertIdMap(const KtArray<int>& map, int n) {
  // n below 0 gives an empty result. Example: map {2, 0, 1} with n 2 gives {3, 1}: old 1 is new 2,
  // old 3 is new 1, and old 2 was removed.
  KtDArray<int> out(std::max(0, n));
  for (int k = 1; k <= map.count(); ++k) {
    int to = map[k - 1];
    if (to >= 1 && to <= out.count()) out[to - 1] = k;
  }
  return out;
}

void KhpFindBodyGroups(KtDArray<KtDArray<KtStr>>& names, KtDArray<KtDArray<int>>& markerFlags,
                       KtDArray<KtDArray<int>>& varFlags, const KhProbDef& p) {
  names.resize(0);
  markerFlags.resize(0);
  varFlags.resize(0);
  KtDArray<KtDArray<int>> lists;
  KhpBuildChildLists(p, lists);
  // A copy, as lists is only read afterwards; lists always has entry 0, even for a problem with no
  // bodies.
  const KtDArray<int> roots = lists[0];
  const int rootCount = roots.count();
  const int lastVar = std::max(0, p.lastSysVarId());

  // Roots that use one variable, or that an artificial pair joins, go together.
  RootSets sets(rootCount);
  // Indexed directly by id, so slot 0 stays unused; owner holds the first root seen using each id,
  // and every later root using it is joined to that one.
  std::vector<int> owner(size_t(lastVar) + 1, -1);
  for (int r = 0; r < rootCount; ++r) {
    KtDArray<int> ids;
    KhpSubtreeSysVarIds(ids, p, roots[r], lists);
    for (int id : ids) {
      if (id < 1 || id > lastVar) continue;
      if (owner[size_t(id)] < 0)
        owner[size_t(id)] = r;
      else
        sets.join(r, owner[size_t(id)]);
    }
  }
  // A pair whose bodies reach roots in different subtrees ties those subtrees; a pair with a body
  // under no root changes nothing.
  for (const KhPDDArtificialMarker* m : p.artificialMarkers()) {
    if (!m) continue;
    int first = KhpRootOfBody(p, roots, m->body);
    int second = KhpRootOfBody(p, roots, m->secondBody);
    if (first >= 0 && second >= 0 && first != second) sets.join(first, second);
  }

  // Groups in ascending order of their largest root index, roots in root order.
  std::vector<std::vector<int>> members(static_cast<size_t>(rootCount));
  // Bucketing by representative and scanning the buckets in index order gives groups ascending by
  // largest root index, with members in root order because r rises.
  for (int r = 0; r < rootCount; ++r) members[size_t(sets.find(r))].push_back(r);
  for (const std::vector<int>& group : members) {
    if (group.empty()) continue;
    KtDArray<KtStr> list;
    for (int r : group) {
      const KtStr& rootName = p.bodies()[roots[r]]->name;
      list.append(rootName);
      KhpAppendSubtreeNames(list, p, firstBodyIndex(p, rootName), lists);
    }
    names.append(list);
  }

  std::map<KtStr, const KhPDDBodyMap*> byName;
  for (const KhPDDBodyMap* b : p.bodies())
    if (b) byName[b->name] = b;
  const int lastMarker = std::max(0, p.lastMarkerId());
  markerFlags.resize(names.count());
  varFlags.resize(names.count());
  for (int g = 0; g < names.count(); ++g) {
    std::set<KtStr> inGroup(names[g].begin(), names[g].end());
    KtDArray<int>& markers = markerFlags[g];
    markers.resize(lastMarker);
    auto flagOnBody = [&](const KhPDDFixMarker* m) {
      if (m && inGroup.count(m->body)) setFlag(markers, m->id);
    };
    for (const KhPDDRealMarker* m : p.realMarkers()) flagOnBody(m);
    for (const KhPDDFixMarker* m : p.fixMarkers()) flagOnBody(m);
    for (const KhPDDDoubleMarker* m : p.doubleMarkers()) flagOnBody(m);
    // An artificial pair is flagged through its first body only, and both its ids are set, so the
    // second id follows the group of the first body.
    for (const KhPDDArtificialMarker* m : p.artificialMarkers()) {
      if (!m || !inGroup.count(m->body)) continue;
      setFlag(markers, m->id);
      setFlag(markers, m->secondId);
    }
    KtDArray<int>& vars = varFlags[g];
    vars.resize(lastVar);
    for (const KtStr& name : names[g]) {
      auto found = byName.find(name);
      if (found == byName.end()) continue;
      for (int id : found->second->sysVarIds()) setFlag(vars, id);
    }
  }
}

void KhpExtractSubProblem(KhpSubProblem& sub, KtDArray<int>& markerIds, KtDArray<int>& sysVarIds,
                          const KhpSubProblem& whole, const KtDArray<KtStr>& names, const KtArray<int>& markerFlags,
                          const KtArray<int>& varFlags) {
  // Only the copies are cut down, so whole is left unchanged.
  sub.probDef = whole.probDef;
  sub.bodyDef = whole.bodyDef;
  sub.limits = whole.limits;

  // The zero flags are ids of the whole problem, so these markers are removed before renumbering
  // changes the numbering.
  KtDArray<int> removed = KhpZeroFlagIds(markerFlags);
  sub.probDef.removeMarkers(removed);
  sub.bodyDef.removeMarkers(removed);
  KtDArray<int> markerMap = sub.probDef.renumberMarkers();
  // The number of the doubled marker follows the renumbering too; a doubled
  // marker outside the group maps to 0.
  for (KhPDDDoubleMarker* m : sub.probDef.doubleMarkers()) {
    if (!m) continue;
    int old = m->doublePointNumber;
    m->doublePointNumber = old >= 1 && old <= markerMap.count() ? markerMap[old - 1] : 0;
  }
  // The body definition gets the same map so its marker references match the problem definition's
  // new ids.
  sub.bodyDef.applyMarkerIdMap(markerMap);

  std::set<KtStr> kept(names.begin(), names.end());
  std::set<KtStr> others;
  // Bodies to drop come only from the problem definition; a body that only the body definition has
  // is never listed and so stays.
  for (const KhPDDBodyMap* b : sub.probDef.bodies())
    if (b && !kept.count(b->name)) others.insert(b->name);
  KtDArray<KtStr> dropped;
  for (const KtStr& name : others) dropped.append(name);
  sub.probDef.removeBodies(dropped);
  sub.bodyDef.removeBodies(dropped);

  // Variables follow the same order as markers: removal by whole-problem ids, then renumbering,
  // then the limits take the map.
  removed = KhpZeroFlagIds(varFlags);
  sub.probDef.removeSysVars(removed);
  sub.limits.removeSysVars(removed);
  KtDArray<int> varMap = sub.probDef.renumberSysVars();
  sub.limits.applySysVarIdMap(varMap);

  // Sizes come from the new last ids, so each local id 1..last has a slot; e.g. markerMap {0, 1,
  // 2} with last id 2 gives markerIds {2, 3}.
  markerIds = KhpInvertIdMap(markerMap, sub.probDef.lastMarkerId());
  sysVarIds = KhpInvertIdMap(varMap, sub.probDef.lastSysVarId());
}
