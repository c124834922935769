// Reshaping a whole problem definition: the INCLUDE merge, and the sub-problem
// operations that remove markers, bodies and system variables and renumber the rest.
//
// combine (A, B, sA, sB, bodyIdOffset, sysVarIdOffset):
// - system variables: with a negative offset, A's (descriptions + sA) and then B's
//   as A.count + 1, ... (descriptions + sB), B's references shifted by A.count;
//   otherwise A's only, unchanged, and B's references shifted by the offset;
// - bodies: A's, then B's with ids + bodyIdOffset and shifted references; names and
//   parents (but "ReferenceSystemZero") get their side's suffix;
// - markers: A's then B's of each kind, body names suffixed, renumbered from 1 over
//   real, fix, double markers and then both ids of each artificial pair.
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

#include "base/KtIncludeGuard.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "defs/KhProbDef.h"

namespace {

// One included file, loaded, with the suffix and offsets copied from its INCLUDE record;
// mergeIncludesGuarded holds all of them until every load has succeeded.
struct SubProblem {
  KhProbDef def;
  KtStr fileName;
  KtStr suffix;
  int bodyIdOffset = 0;
  // Negative means the sub-problem's variables are appended after the ones already merged.
  int sysVarIdOffset = -1;
};

// Wrapping addition: combine never overflows, whatever its caller passes.
int addWrapped(int a, int b) { return int(unsigned(a) + unsigned(b)); }

// The caller widens the sum to long long first, so this only checks whether the true result fits
// in an int.
bool fitsInt(long long v) { return v >= INT_MIN && v <= INT_MAX; }

// Every system variable reference of the body, for reading or changing.
template <class F>
void forEachSysVarRef(KhPDDBodyMap& b, F f) {
  // A positive var is one reference and a negative var marks a combined mapping whose terms hold
  // the ids; a zero var gives nothing. f gets an int& so that renumbering can rewrite ids in
  // place.
  for (KhVarMapping& m : b.mappings) {
    if (m.var > 0) {
      f(m.var);
    } else if (m.var < 0) {
      for (KtListReadCursor<KhVarMapping::Term> c(&m.terms); !c.atEnd(); c.next()) f(c.item().id);
    }
  }
  // A type variable of 0 is skipped, so it is never shifted or remapped.
  if (b.typeOneVar != 0) f(b.typeOneVar);
  if (b.typeTwoVar != 0) f(b.typeTwoVar);
}

// The shifted ids of a sub-problem must stay ints.
bool offsetsFit(const SubProblem& sub, int varShift) {
  // Checks in 64-bit every body id plus bodyIdOffset and every reference plus varShift, and names
  // the file for the first that overflows. For example, body id 2147483640 with offset 10 fails.
  // appendCombined wraps these sums, so this check must come first.
  for (KhPDDBodyMap* b : sub.def.bodies()) {
    if (!fitsInt(static_cast<long long>(b->id) + sub.bodyIdOffset)) {
      KtPushErrorStr(KtStr("BODY_ID_OFFSET of \"") + KtEscapeForMessage(sub.fileName) +
                     "\" takes body ids out of range.");
      return false;
    }
    bool fits = true;
    // The lambda only reads; once fits is false, the && skips the remaining sums.
    forEachSysVarRef(*b, [&](int& id) { fits = fits && fitsInt(static_cast<long long>(id) + varShift); });
    if (!fits) {
      KtPushErrorStr(KtStr("SYS_VAR_ID_OFFSET of \"") + KtEscapeForMessage(sub.fileName) +
                     "\" takes system variable ids out of range.");
      return false;
    }
  }
  return true;
}

// Stable compaction without deleting: [A, null, B] becomes [A, B] with kept = 2. The nulls are
// records already deleted by removeBodyTree.
template <class T>
void dropNulls(KtDArray<T*>& table) {
  int kept = 0;
  for (int i = 0; i < table.count(); ++i)
    if (table[i]) table[kept++] = table[i];
  table.resize(kept);
}

// map[id - 1] for an id the map holds, else 0.
int mapped(const KtDArray<int>& map, int id) { return id >= 1 && id <= map.count() ? map[id - 1] : 0; }

// Ids outside 1..count are ignored, so id 0 or an id above the map's size writes nothing.
void setMapped(KtDArray<int>& map, int id, int value) {
  if (id >= 1 && id <= map.count()) map[id - 1] = value;
}

}  // namespace

// ---- INCLUDE merge ----

bool KhProbDef::mergeIncludes() {
  // A fresh guard for each top-level call; it is passed down through every nested load, so an
  // INCLUDE cycle is caught.
  Changing changing(this);
  KtIncludeGuard guard;
  return mergeIncludesGuarded(guard);
}

bool KhProbDef::mergeIncludesGuarded(KtIncludeGuard& guard) {
  Changing changing(this);
  // With no includes there is nothing to load, and the records are left untouched.
  if (includes_.isEmpty()) return true;
  // Every file is loaded before any merging, so a failing load returns while this definition is
  // still unchanged.
  std::vector<std::unique_ptr<SubProblem>> subs;
  for (KtListReadCursor<KhPDDInclude> c(&includes_); !c.atEnd(); c.next()) {
    const KhPDDInclude& inc = c.item();
    std::unique_ptr<SubProblem> sub(new SubProblem);
    // A null file name becomes "" so that chars() has a string to pass.
    sub->fileName = inc.fileName.isNull() ? KtStr("") : inc.fileName;
    // mergeIncludes is true, so the sub-file's own includes are merged into it first, using the
    // same guard.
    bool complete = sub->def.loadGuarded(sub->fileName.chars(), true, guard);
    if (KtGlobalMessages().hasError()) {
      KtPushError("Unable to include sub-problem definition data.");
      return false;
    }
    // A false result without an error is a cancel.
    if (!complete) return false;  // cancelled: the warning is on top
    sub->suffix = inc.suffix;
    sub->bodyIdOffset = inc.bodyIdOffset;
    sub->sysVarIdOffset = inc.sysVarIdOffset;
    subs.push_back(std::move(sub));
  }

  // Merging into a copy keeps this definition intact if a later offsetsFit fails. The copy's
  // include list is cleared because only the records are taken over.
  KhProbDef accumulator(*this);
  accumulator.clearIncludes();
  for (const std::unique_ptr<SubProblem>& sub : subs) {
    // Example: the accumulator holds 4 variables and the offset is negative, so the sub-problem's
    // reference 2 becomes 6. Otherwise the INCLUDE offset is used as given.
    int varShift = sub->sysVarIdOffset < 0 ? accumulator.sysVars().count() : sub->sysVarIdOffset;
    if (!offsetsFit(*sub, varShift)) {
      KtPushError("Unable to include sub-problem definition data.");
      return false;
    }
    // combine (accumulator, sub, "", suffix, ...) in place: the accumulator's own
    // records keep their names, so only the sub-problem's are copied.
    accumulator.appendCombined(sub->def, sub->suffix, sub->bodyIdOffset, sub->sysVarIdOffset);
  }
  // The include list is cleared after the move, so a second mergeIncludes does not load the same
  // files again.
  takeRecords(accumulator);
  includes_.clear();
  return true;
}

void KhProbDef::combine(const KhProbDef& first, const KhProbDef& second, const KtStr& firstSuffix,
                        const KtStr& secondSuffix, int bodyIdOffset, int sysVarIdOffset) {
  Changing changing(this);
  // clear() would delete the records being copied when first or second is this definition. The
  // union is therefore built in a temporary and then moved in.
  if (&first == this || &second == this) {
    KhProbDef result;
    result.combine(first, second, firstSuffix, secondSuffix, bodyIdOffset, sysVarIdOffset);
    takeRecords(result);
    includes_.clear();
    return;
  }
  clear();
  // Shared variables (offset 0 or more) stay as they are.
  KtStr varSuffix = sysVarIdOffset < 0 ? firstSuffix : KtStr("");
  for (const KhPDDSysVar* v : first.sysVars_)
    sysVars_.append(new KhPDDSysVar(v->id, KhWithSuffix(v->description, varSuffix)));
  for (const KhPDDBodyMap* b : first.bodies_) bodies_.append(suffixedCopy(*b, firstSuffix));
  // Empty tables for the second source, so only first's markers are appended here; second's are
  // appended by appendCombined.
  KtDArray<KhPDDRealMarker*> noReal;
  KtDArray<KhPDDFixMarker*> noFix;
  KtDArray<KhPDDDoubleMarker*> noDouble;
  KtDArray<KhPDDArtificialMarker*> noPair;
  KhConcatRealMarkers(realMarkers_, first.realMarkers_, noReal, firstSuffix, "");
  KhConcatFixMarkers(fixMarkers_, first.fixMarkers_, noFix, firstSuffix, "");
  KhConcatDoubleMarkers(doubleMarkers_, first.doubleMarkers_, noDouble, firstSuffix, "");
  KhConcatArtificialMarkers(artificialMarkers_, first.artificialMarkers_, noPair, firstSuffix, "");
  // appendCombined renumbers every marker, first's included.
  appendCombined(second, secondSuffix, bodyIdOffset, sysVarIdOffset);
}

// The caller owns the copy. A parent equal to the fixed frame's name keeps it, so root bodies stay
// attached.
KhPDDBodyMap* KhProbDef::suffixedCopy(const KhPDDBodyMap& b, const KtStr& suffix) {
  KhPDDBodyMap* copy = new KhPDDBodyMap(b);
  copy->name = KhWithSuffix(b.name, suffix);
  if (b.parent != kKhReferenceSystemZero) copy->parent = KhWithSuffix(b.parent, suffix);
  return copy;
}

void KhProbDef::appendCombined(const KhProbDef& second, const KtStr& suffix, int bodyIdOffset, int sysVarIdOffset) {
  Changing changing(this);
  int shift = sysVarIdOffset;
  // Example: 3 variables already present and second has 2, so they get ids 4 and 5, and a
  // reference to 2 becomes 5.
  if (sysVarIdOffset < 0) {
    shift = sysVars_.count();
    int id = shift;
    for (const KhPDDSysVar* v : second.sysVars_)
      sysVars_.append(new KhPDDSysVar(++id, KhWithSuffix(v->description, suffix)));
  }
  for (const KhPDDBodyMap* b : second.bodies_) {
    KhPDDBodyMap* copy = suffixedCopy(*b, suffix);
    // Wraps rather than overflowing; only mergeIncludes checks the range first (offsetsFit).
    copy->id = addWrapped(copy->id, bodyIdOffset);
    forEachSysVarRef(*copy, [&](int& id) { id = addWrapped(id, shift); });
    bodies_.append(copy);
  }
  // A generic lambda, so each marker kind is copied with its own type; only its body name gets the
  // suffix.
  auto appendCopies = [&](auto& mine, const auto& theirs) {
    for (const auto* m : theirs) {
      auto* copy = new std::remove_const_t<std::remove_pointer_t<decltype(m)>>(*m);
      copy->body = KhWithSuffix(m->body, suffix);
      mine.append(copy);
    }
  };
  appendCopies(realMarkers_, second.realMarkers_);
  appendCopies(fixMarkers_, second.fixMarkers_);
  appendCopies(doubleMarkers_, second.doubleMarkers_);
  // Only the newly appended pairs get their second body suffixed; earlier pairs already carry
  // their suffix.
  int firstPair = artificialMarkers_.count();
  appendCopies(artificialMarkers_, second.artificialMarkers_);
  for (int i = firstPair; i < artificialMarkers_.count(); ++i)
    artificialMarkers_[i]->secondBody = KhWithSuffix(artificialMarkers_[i]->secondBody, suffix);

  // Numbered afresh, so the map of renumberMarkers would be the identity.
  int id = 0;
  // Example: 2 real markers, 1 fix marker, no double markers and 1 pair give ids 1, 2, 3, then 4
  // and 5 for the pair.
  for (KhPDDRealMarker* m : realMarkers_) m->id = ++id;
  for (KhPDDFixMarker* m : fixMarkers_) m->id = ++id;
  for (KhPDDDoubleMarker* m : doubleMarkers_) m->id = ++id;
  for (KhPDDArtificialMarker* m : artificialMarkers_) {
    m->id = ++id;
    m->secondId = ++id;
  }
}

// ---- removal ----

void KhProbDef::removeMarkers(const KtArray<int>& ids) {
  Changing changing(this);
  // Only the id field is compared, so a pair matches by its first id alone; repeated ids in the
  // input collapse in the set.
  std::set<int> drop(ids.begin(), ids.end());
  auto picked = [&](const KhPDDFixMarker* m) { return drop.count(m->id) > 0; };
  realMarkers_.deleteWhere(picked);
  fixMarkers_.deleteWhere(picked);
  doubleMarkers_.deleteWhere(picked);
  artificialMarkers_.deleteWhere(picked);
}

void KhProbDef::removeBodies(const KtArray<KtStr>& names) {
  Changing changing(this);
  std::set<KtStr, KtStrLess> drop(names.begin(), names.end());
  // Every body with a listed name goes, namesakes included; children and markers that name them
  // are kept.
  bodies_.deleteWhere([&](const KhPDDBodyMap* b) { return drop.count(b->name) > 0; });
}

void KhProbDef::removeBody(const KtStr& name) {
  Changing changing(this);
  // Only the first body with that name is removed; removeBodyTree leaves null slots, which
  // compactTables then closes.
  for (int i = 0; i < bodies_.count(); ++i) {
    if (bodies_[i] && bodies_[i]->name == name) {
      removeBodyTree(i);
      compactTables();
      return;
    }
  }
}

void KhProbDef::removeBodyTree(int index) {
  Changing changing(this);
  if (index < 0 || index >= bodies_.count() || !bodies_[index]) return;
  // Walked with an explicit stack and visited marks, so that deep trees cannot
  // exhaust the call stack and parent cycles end.
  std::multimap<KtStr, int, KtStrLess> children;
  // Children are keyed by their parent's name, so the walk finds a body's children through its
  // name.
  for (int i = 0; i < bodies_.count(); ++i)
    if (bodies_[i]) children.emplace(bodies_[i]->parent, i);
  // visited stops parent cycles. With A's parent B and B's parent A, starting at A pushes B, and
  // B's child A is skipped.
  std::vector<char> visited(size_t(bodies_.count()), 0);
  std::vector<int> pending{index};
  std::set<KtStr, KtStrLess> names;
  visited[size_t(index)] = 1;
  while (!pending.empty()) {
    int i = pending.back();
    pending.pop_back();
    names.insert(bodies_[i]->name);
    auto range = children.equal_range(bodies_[i]->name);
    for (auto it = range.first; it != range.second; ++it) {
      if (visited[size_t(it->second)]) continue;
      visited[size_t(it->second)] = 1;
      pending.push_back(it->second);
    }
  }
  // Deletes and nulls the slot rather than erasing it, so indexes stay valid until compactTables.
  auto clearWhere = [&](auto& table, auto pick) {
    for (int i = 0; i < table.count(); ++i) {
      if (table[i] && pick(table[i])) {
        delete table[i];
        table[i] = nullptr;
      }
    }
  };
  auto onBody = [&](const KhPDDFixMarker* m) { return names.count(m->body) > 0; };
  clearWhere(realMarkers_, onBody);
  clearWhere(fixMarkers_, onBody);
  clearWhere(doubleMarkers_, onBody);
  // A pair goes when either end lies on a removed body.
  clearWhere(artificialMarkers_,
             [&](const KhPDDArtificialMarker* m) { return names.count(m->body) || names.count(m->secondBody); });
  for (int i = 0; i < bodies_.count(); ++i) {
    if (visited[size_t(i)]) {
      delete bodies_[i];
      bodies_[i] = nullptr;
    }
  }
}

void KhProbDef::compactTables() {
  Changing changing(this);
  dropNulls(bodies_);
  dropNulls(realMarkers_);
  dropNulls(fixMarkers_);
  dropNulls(doubleMarkers_);
  dropNulls(artificialMarkers_);
}

// Plain mappings to a dropped variable become 0 and combined ones delegate to the mapping.
// Surviving ids keep their values; renumberSysVars closes the gaps.
void KhProbDef::removeSysVars(const KtArray<int>& ids) {
  Changing changing(this);
  std::set<int> drop(ids.begin(), ids.end());
  sysVars_.deleteWhere([&](const KhPDDSysVar* v) { return drop.count(v->id) > 0; });
  for (KhPDDBodyMap* b : bodies_) {
    for (KhVarMapping& m : b->mappings) {
      if (m.var < 0)
        m.removeSysVars(drop);
      else if (m.var > 0 && drop.count(m.var))
        m.var = 0;
    }
  }
}

// ---- renumbering ----

KtDArray<int> KhProbDef::renumberSysVars() {
  Changing changing(this);
  // Indexed by old id minus 1, so the map is as long as the highest id.
  KtDArray<int> map(std::max(0, lastSysVarId()));
  int n = 0;
  for (KhPDDSysVar* v : sysVars_) {
    // Example: variables 3 and 7 give map[2] = 1 and map[6] = 2. A reference to 5, or to any id
    // outside the map, becomes 0 through mapped.
    setMapped(map, v->id, ++n);
    v->id = n;
  }
  for (KhPDDBodyMap* b : bodies_) forEachSysVarRef(*b, [&](int& id) { id = mapped(map, id); });
  return map;
}

void KhProbDef::makeMarkerIdMap(KtDArray<int>& map) const {
  // Emptied first so that nothing of the caller's earlier contents carries over.
  map.resize(0);
  map.resize(std::max(0, lastMarkerId()));
  int n = 0;
  // Same order as appendCombined: real, fix, double, then both ids of each pair. Example: real
  // marker 5 and fix marker 9 give map[4] = 1 and map[8] = 2.
  for (const KhPDDRealMarker* m : realMarkers_) setMapped(map, m->id, ++n);
  for (const KhPDDFixMarker* m : fixMarkers_) setMapped(map, m->id, ++n);
  for (const KhPDDDoubleMarker* m : doubleMarkers_) setMapped(map, m->id, ++n);
  for (const KhPDDArtificialMarker* m : artificialMarkers_) {
    setMapped(map, m->id, ++n);
    setMapped(map, m->secondId, ++n);
  }
}

void KhProbDef::applyMarkerIdMap(const KtDArray<int>& map) {
  Changing changing(this);
  // An id the map does not hold becomes 0.
  for (KhPDDRealMarker* m : realMarkers_) m->id = mapped(map, m->id);
  for (KhPDDFixMarker* m : fixMarkers_) m->id = mapped(map, m->id);
  for (KhPDDDoubleMarker* m : doubleMarkers_) m->id = mapped(map, m->id);
  for (KhPDDArtificialMarker* m : artificialMarkers_) {
    m->id = mapped(map, m->id);
    m->secondId = mapped(map, m->secondId);
  }
}

// The returned map sends old id minus 1 to the new id, so callers can rewrite their own marker
// references.
KtDArray<int> KhProbDef::renumberMarkers() {
  Changing changing(this);
  KtDArray<int> map;
  makeMarkerIdMap(map);
  applyMarkerIdMap(map);
  return map;
}

// ---- system variable use ----

KtDArray<int> KhProbDef::orphanSysVarIds() const {
  // Example: variables 1 to 4, with bodies using 1 and 3, give {2, 4}. mark ignores 0 and ids
  // above the highest, so references to missing variables change nothing.
  int highest = std::max(0, lastSysVarId());
  std::vector<char> used(size_t(highest) + 1, 0);
  auto mark = [&](int id) {
    if (id >= 1 && id <= highest) used[size_t(id)] = 1;
  };
  for (const KhPDDBodyMap* b : bodies_) {
    if (b->usesTypeOne()) mark(b->typeOneVar);
    if (b->usesTypeTwo()) mark(b->typeTwoVar);
    for (const KhVarMapping& m : b->mappings) {
      if (m.var >= 0) {
        mark(m.var);
      } else {
        for (KtListReadCursor<KhVarMapping::Term> c(&m.terms); !c.atEnd(); c.next()) mark(c.item().id);
      }
    }
  }
  KtDArray<int> orphans;
  for (int id = 1; id <= highest; ++id)
    if (!used[size_t(id)]) orphans.append(id);
  return orphans;
}

// Delegates to each body's own test, stopping at the first body that uses the id.
bool KhProbDef::usesSysVar(int id) const {
  for (const KhPDDBodyMap* b : bodies_)
    if (b->usesSysVar(id)) return true;
  return false;
}
