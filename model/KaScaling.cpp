/*
 * Compares, edits and combines body scalings held in a table of owned pointers indexed by body id.
 * Each entry is null or a heap copy made with new; clear, removeBodyScaling and the destructor
 * delete what the table holds, and moveBodyScaling hands over a pointer rather than copying. The
 * table only grows, through growTo, which addBodyScaling and moveBodyScaling reach after checking
 * the id. operator<< prints one scaling for a person to read.
 */
#include "model/KaScaling.h"

#include <ostream>

#include "base/KtMessageStack.h"
#include "model/KaBodyId.h"

// ---- KaBodyScaling ----

namespace {

// Exact float comparison: a NaN component never matches.
bool samePoint(const KtPoint& a, const KtPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

bool KaBodyScaling::operator==(const KaBodyScaling& other) const {
  // Child ids are compared in order, so the same ids in another order are unequal.
  if (bodyId != other.bodyId || weightedBodyId != other.weightedBodyId) return false;
  if (childIds.count() != other.childIds.count()) return false;
  for (int i = 0; i < childIds.count(); ++i)
    if (childIds[i] != other.childIds[i]) return false;
  return rotation == other.rotation && samePoint(scaling, other.scaling) &&
         samePoint(originToOrigin, other.originToOrigin);
}

void KaBodyScaling::scalingMatrix(KtCoordSystem& out) const {
  KtCoordSystem r;
  r.setRotation(rotation);
  KtCoordSystem s;
  s(0, 0) = scaling.x;
  s(1, 1) = scaling.y;
  s(2, 2) = scaling.z;
  KtCoordSystem ri;
  KtCoordSystem::rigidInverse(ri, r);
  out = r;
  KtCoordSystem::multiply(out, s, out);
  KtCoordSystem::multiply(out, ri, out);
}

std::ostream& operator<<(std::ostream& out, const KaBodyScaling& s) {
  out << ">--- body scaling for body id = " << s.bodyId << std::endl;
  out << "  weighted body id = " << s.weightedBodyId << std::endl;
  out << "  rotation matrix  = ";
  KtPrintRotMatrix(out, s.rotation) << std::endl;
  out << "  scaling vector   = ";
  KtPrintPoint(out, s.scaling) << std::endl;
  out << "  oto correction   = ";
  KtPrintPoint(out, s.originToOrigin) << std::endl;
  out << "  child bodies     = [  ";
  for (int id : s.childIds) out << id << "  ";
  out << "]" << std::endl;
  return out << "<---";
}

// ---- KaScaling ----

KaScaling::~KaScaling() { clear(); }

KaScaling& KaScaling::operator=(const KaScaling& other) {
  if (this == &other) return *this;
  // clear leaves the body count, which the next line then overwrites; bodyIdOffset_ is not copied
  // by assignment.
  clear();
  bodyCount_ = other.bodyCount_;
  bodyScalings_.copyElements(other.bodyScalings_);
  includes_.appendAll(other.includes_);
  return *this;
}

bool KaScaling::operator==(const KaScaling& other) const {
  if (bodyCount_ != other.bodyCount_ || tableSize() != other.tableSize()) return false;
  for (int i = 0; i < tableSize(); ++i) {
    const KaBodyScaling* a = bodyScalings_[i];
    const KaBodyScaling* b = other.bodyScalings_[i];
    // !a != !b holds when exactly one of the two entries is null.
    if (!a != !b || (a && *a != *b)) return false;
  }
  if (includes_.count() != other.includes_.count()) return false;
  // The counts are already equal, so cursor b advances in step with a and never runs out first.
  KtListReadCursor<KaScalingInclude> b(&other.includes_);
  for (KtListReadCursor<KaScalingInclude> a(&includes_); !a.atEnd(); a.next(), b.next())
    if (!(a.item() == b.item())) return false;
  return true;
}

int KaScaling::maxBodyId() const {
  // The loop stops at 1, so a scaling at id 0 is never reported: a table holding only id 0 gives
  // 0.
  for (int i = tableSize() - 1; i >= 1; --i)
    if (bodyScalings_[i]) return i;
  return 0;
}

void KaScaling::growTo(int n) {
  if (n > tableSize()) bodyScalings_.resize(n);
}

bool KaScaling::addBodyScaling(const KaBodyScaling& s) {
  if (!KaIsValidBodyId(s.bodyId)) {
    KtPushError("Invalid body id %d.", s.bodyId);
    return false;
  }
  if (hasBodyScaling(s.bodyId)) {
    KtPushError("There is already a body scaling for body %d.", s.bodyId);
    return false;
  }
  growTo(s.bodyId + 1);
  // The table owns this copy until removeBodyScaling, clear or the destructor deletes it.
  bodyScalings_[s.bodyId] = new KaBodyScaling(s);
  return true;
}

void KaScaling::removeBodyScaling(int id) {
  if (!hasBodyScaling(id)) return;
  delete bodyScalings_[id];
  bodyScalings_[id] = nullptr;
}

bool KaScaling::moveBodyScaling(int from, int to) {
  if (from == to) return true;
  // Both ids are checked, `from` as well as `to`.
  for (int id : {from, to}) {
    if (!KaIsValidBodyId(id)) {
      KtPushError("Invalid body id %d.", id);
      return false;
    }
  }
  // An empty `from` or an occupied `to` returns false without a message.
  if (!hasBodyScaling(from) || hasBodyScaling(to)) return false;
  growTo(to + 1);
  // The pointer moves and `from` is nulled, so the scaling is owned by one entry only and is not
  // deleted twice.
  bodyScalings_[to] = bodyScalings_[from];
  bodyScalings_[from] = nullptr;
  bodyScalings_[to]->bodyId = to;
  return true;
}

void KaScaling::addInclude(const KtStr& fileName, int bodyIdOffset) {
  includes_.append(KaScalingInclude(fileName, bodyIdOffset));
}

void KaScaling::clearIncludes() { includes_.clear(); }

void KaScaling::clear() {
  bodyScalings_.deleteAll();
  clearIncludes();
}

bool KaScaling::combine(const KaScaling& first, const KaScaling& second, int offset) {
  // Built aside, so that either argument may be this set.
  KaScaling result;
  result = first;
  // Example: first's highest id 5, second holding ids 1 and 3, offset -1: they are stored at 6 and
  // 8.
  if (offset < 0) offset = first.maxBodyId();
  int added = 0;
  bool ok = true;
  for (int i = 0; i < second.tableSize() && ok; ++i) {
    const KaBodyScaling* s = second.bodyScalings_[i];
    if (!s) continue;
    // The sum is formed in long long so that a large offset cannot overflow int before the range
    // check.
    long long id = (long long)s->bodyId + offset;
    if (!KaIsValidBodyId(id)) {
      KtPushError("Invalid body id %lld.", id);
      ok = false;
    } else if (result.hasBodyScaling(int(id))) {
      KtPushError("Combining would result in two scalings for body %d", int(id));
      ok = false;
    } else {
      KaBodyScaling copy(*s);
      copy.bodyId = int(id);
      result.addBodyScaling(copy);
      ++added;
    }
  }
  // On failure the body count stays first's, taken over by the assignment, while the scalings
  // added before the clash stay in result; result is then copied into this set either way.
  if (ok) result.bodyCount_ = first.bodyCount_ + added;
  *this = result;
  return ok;
}
