/*
 * Keeps the in-memory set of system variable limits: a list of KhSysVarLimit values in insertion
 * order, plus INCLUDE records. Every setter goes through findOrAdd, so a new id first gets a
 * mode-0 limit whose mode is then widened. Removal, remapping and merging with an offset act on
 * that list. Merge builds its result in a copy and assigns it only when every id fits. Equality of
 * sets skips limits of mode 0.
 */
#include "defs/KhSysVarLimits.h"

#include <climits>
#include <set>

#include "base/KtMessageStack.h"

// ---- KhSysVarLimit ----

void KhSysVarLimit::clear() {
  id = 0;
  mode = kNone;
  upper = 0;
  lower = 0;
  upperWeight.unset();
  lowerWeight.unset();
}

bool KhSysVarLimit::operator==(const KhSysVarLimit& o) const {
  if (id != o.id || mode != o.mode) return false;
  // Only active bounds are compared, so inactive bound values may differ. Weights are compared
  // whatever the mode.
  if (hasUpper() && !(upper == o.upper)) return false;
  if (hasLower() && !(lower == o.lower)) return false;
  return upperWeight == o.upperWeight && lowerWeight == o.lowerWeight;
}

// ---- KhSysVarLimits ----

namespace {

// The cursor's data is a KhSysVarLimit stored by limits_.
KhSysVarLimit& limitAt(const Kt_DLListCursor& c) { return *static_cast<KhSysVarLimit*>(c.data()); }

// id + offset, false when the sum leaves 1 .. INT_MAX.
bool shiftId(int id, int offset, int& out) {
  // Summed in long long so no overflow occurs. For example, id 5 with offset 3 gives 8, while id 1
  // with offset -1 gives 0 and fails.
  long long v = static_cast<long long>(id) + offset;
  if (v < 1 || v > INT_MAX) return false;
  out = int(v);
  return true;
}

}  // namespace

// The copy is made by assignment, which copies no includeOffset_, so the new set keeps the default
// -1.
KhSysVarLimits::KhSysVarLimits(const KhSysVarLimits& other) { *this = other; }

KhSysVarLimits& KhSysVarLimits::operator=(const KhSysVarLimits& other) {
  // Without this check, clear() would empty the source before it is copied.
  if (this == &other) return *this;
  clear();
  for (KtListReadCursor<KhSysVarLimit> c(&other.limits_); !c.atEnd(); c.next()) limits_.append(c.item());
  for (KtListReadCursor<KhSysVarLimitsInclude> c(&other.includes_); !c.atEnd(); c.next()) includes_.append(c.item());
  return *this;
}

void KhSysVarLimits::clear() {
  limits_.clear();
  includes_.clear();
}

void KhSysVarLimits::clearIncludes() { includes_.clear(); }

const KhSysVarLimit* KhSysVarLimits::find(int id) const {
  // Linear search; with duplicate ids, only the first is ever found.
  for (KtListReadCursor<KhSysVarLimit> c(&limits_); !c.atEnd(); c.next())
    if (c.item().id == id) return &c.item();
  return nullptr;
}

KhSysVarLimit* KhSysVarLimits::find(int id) {
  return const_cast<KhSysVarLimit*>(static_cast<const KhSysVarLimits*>(this)->find(id));
}

KhSysVarLimit* KhSysVarLimits::findOrAdd(int id) {
  KhSysVarLimit* limit = find(id);
  return limit ? limit : appendCopy(KhSysVarLimit(id));
}

KhSysVarLimit* KhSysVarLimits::appendCopy(const KhSysVarLimit& limit) {
  // The returned pointer addresses the copy stored in the list node, not the argument.
  return static_cast<KhSysVarLimit*>(limits_.append(limit)->data);
}

void KhSysVarLimits::setLower(int id, float value) {
  KhSysVarLimit* limit = findOrAdd(id);
  limit->lower = value;
  // The |= keeps an upper bound that was already active.
  limit->mode |= KhSysVarLimit::kLower;
}

void KhSysVarLimits::setUpper(int id, float value) {
  KhSysVarLimit* limit = findOrAdd(id);
  limit->upper = value;
  limit->mode |= KhSysVarLimit::kUpper;
}

void KhSysVarLimits::setLowerWeight(int id, float weight) { findOrAdd(id)->lowerWeight.set(weight); }

void KhSysVarLimits::setUpperWeight(int id, float weight) { findOrAdd(id)->upperWeight.set(weight); }

int KhSysVarLimits::highestSysVarId() const {
  int highest = 0;
  bool any = false;
  for (KtListReadCursor<KhSysVarLimit> c(&limits_); !c.atEnd(); c.next()) {
    // The any flag lets the first id be taken even when it is not positive; an empty set gives 0.
    if (!any || c.item().id > highest) highest = c.item().id;
    any = true;
  }
  return highest;
}

void KhSysVarLimits::removeSysVar(int id) {
  for (KtDLListCursor c(&limits_); !c.atEnd(); c.next())
    if (limitAt(c).id == id) delete static_cast<KhSysVarLimit*>(c.remove());
}

void KhSysVarLimits::removeSysVars(const KtArray<int>& ids) {
  // A set gives quick lookup; repeated ids in the argument are harmless.
  std::set<int> gone(ids.begin(), ids.end());
  for (KtDLListCursor c(&limits_); !c.atEnd(); c.next())
    if (gone.count(limitAt(c).id)) delete static_cast<KhSysVarLimit*>(c.remove());
}

bool KhSysVarLimits::applySysVarIdMap(const KtArray<int>& map) {
  // Every id is checked before any is changed, so one id outside the map leaves the whole set
  // untouched. For example, map {4, 2} maps id 1 to 4 and id 2 to 2, but id 3 fails.
  for (KtListReadCursor<KhSysVarLimit> c(&limits_); !c.atEnd(); c.next()) {
    int id = c.item().id;
    if (id < 1 || id > map.count()) {
      KtPushError("System variable id %d has no entry in the id map.", id);
      return false;
    }
  }
  // The mapped values themselves are not checked.
  for (KtListReadCursor<KhSysVarLimit> c(&limits_); !c.atEnd(); c.next()) c.item().id = map[c.item().id - 1];
  return true;
}

void KhSysVarLimits::addInclude(const KtStr& fileName, int offset) { includes_.append({fileName, offset}); }

bool KhSysVarLimits::merge(const KhSysVarLimits& base, const KhSysVarLimits& other, int offset) {
  // Built in a copy because base and other may both be this set.
  KhSysVarLimits result(base);
  std::set<int> present;
  for (KtListReadCursor<KhSysVarLimit> c(&result.limits_); !c.atEnd(); c.next()) present.insert(c.item().id);
  // With base ids 1..3 and offset -1, other's ids 1 and 2 become 4 and 5.
  if (offset == -1) offset = base.highestSysVarId();
  bool ok = true;
  // ok ends the loop at the first bad id.
  for (KtListReadCursor<KhSysVarLimit> c(&other.limits_); ok && !c.atEnd(); c.next()) {
    KhSysVarLimit copy(c.item());
    if (!shiftId(c.item().id, offset, copy.id)) {
      KtPushError("Sys var id %d with offset %d is out of range.", c.item().id, offset);
      ok = false;
    } else if (!present.insert(copy.id).second) {
      KtPushError("Sys var id %d cannot have more than one set of limits.", copy.id);
      ok = false;
    } else {
      result.appendCopy(copy);
    }
  }
  // Only now, with no cursor left on `other`, which may be this set.
  if (!ok) {
    // A failed merge leaves this set empty, not as it was.
    clear();
    return false;
  }
  *this = result;
  return true;
}

bool KhSysVarLimits::operator==(const KhSysVarLimits& o) const {
  KtListReadCursor<KhSysVarLimit> a(&limits_);
  KtListReadCursor<KhSysVarLimit> b(&o.limits_);
  for (;;) {
    while (!a.atEnd() && a.item().mode == KhSysVarLimit::kNone) a.next();
    while (!b.atEnd() && b.item().mode == KhSysVarLimit::kNone) b.next();
    // The sets are equal only if both lists run out together.
    if (a.atEnd() || b.atEnd()) return a.atEnd() && b.atEnd();
    if (a.item() != b.item()) return false;
    a.next();
    b.next();
  }
}
