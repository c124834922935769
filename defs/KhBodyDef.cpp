// The body definition in memory: copies, queries, edits, renumbering, merging
// and the checks against a problem definition.
#include "defs/KhBodyDef.h"

#include <algorithm>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "defs/KhPDDBodyMap.h"
#include "defs/KhPDDFixMarker.h"
#include "defs/KhProbDef.h"

namespace {

// Ids shift with wrapping, so that no edit overflows whatever ids it is given.
int shifted(int id, int by) { return int(unsigned(id) + unsigned(by)); }

// Lets the count checks treat a null problem definition as one with no bodies or markers. The
// static empty object is built once and shared.
const KhProbDef& orEmpty(const KhProbDef* p) {
  static const KhProbDef empty;
  return p ? *p : empty;
}

// Three-way compare giving -1, 0 or 1. Example: sign(3, 5) is -1.
int sign(int a, int b) { return a == b ? 0 : (a < b ? -1 : 1); }

}  // namespace

// ---- life cycle ----

KhBodyDef::KhBodyDef(const KhBodyDef& other) { *this = other; }

// Self-assignment returns early, because clear would otherwise delete the source's records before
// they are copied. The probDef_ pointer is copied as is.
KhBodyDef& KhBodyDef::operator=(const KhBodyDef& other) {
  if (this == &other) return *this;
  clear();
  probDef_ = other.probDef_;
  cameraCount_ = other.cameraCount_;
  copyBodies(bodies_, other.bodies_);
  copyMarkers(realMarkers_, other.realMarkers_);
  copyMarkers(fixedMarkers_, other.fixedMarkers_);
  copyMarkers(doubleMarkers_, other.doubleMarkers_);
  copyMarkers(artificialMarkers_, other.artificialMarkers_);
  includes_.appendAll(other.includes_);
  return *this;
}

KhBodyDef::~KhBodyDef() { clear(); }

void KhBodyDef::clear() {
  bodies_.deleteAll();
  realMarkers_.deleteAll();
  fixedMarkers_.deleteAll();
  doubleMarkers_.deleteAll();
  artificialMarkers_.deleteAll();
  includes_.clear();
}

// Moves the record tables out of other instead of copying them. other's includes are appended, not
// moved. Self returns early for the same reason as in operator=.
void KhBodyDef::takeRecords(KhBodyDef& other) {
  if (&other == this) return;
  clear();
  probDef_ = other.probDef_;
  cameraCount_ = other.cameraCount_;
  bodies_ = std::move(other.bodies_);
  realMarkers_ = std::move(other.realMarkers_);
  fixedMarkers_ = std::move(other.fixedMarkers_);
  doubleMarkers_ = std::move(other.doubleMarkers_);
  artificialMarkers_ = std::move(other.artificialMarkers_);
  includes_.appendAll(other.includes_);
}

void KhBodyDef::copyBodies(KtDArray<KhBDBody*>& target, const KtDArray<KhBDBody*>& source) {
  target.deleteAll();
  target.copyElements(source);
}

void KhBodyDef::copyMarkers(KtDArray<KhBDMarker*>& target, const KtDArray<KhBDMarker*>& source) {
  target.deleteAll();
  target.copyElements(source);
}

// ---- comparison ----

bool KhBodyDef::operator==(const KhBodyDef& other) const {
  // The tables are compared in order, then the includes pairwise by file name and suffix.
  // probDef_, cameraCount_ and strict_ take no part.
  if (this == &other) return true;
  if (!bodiesEqual(bodies_, other.bodies_) || !markersEqual(realMarkers_, other.realMarkers_) ||
      !markersEqual(fixedMarkers_, other.fixedMarkers_) || !markersEqual(doubleMarkers_, other.doubleMarkers_) ||
      !markersEqual(artificialMarkers_, other.artificialMarkers_) || includes_.count() != other.includes_.count())
    return false;
  KtListReadCursor<KhBDInclude> b(&other.includes_);
  for (KtListReadCursor<KhBDInclude> a(&includes_); !a.atEnd(); a.next(), b.next())
    if (a.item().fileName != b.item().fileName || a.item().suffix != b.item().suffix) return false;
  return true;
}

namespace {

// Pairwise equality; two null entries are equal, a null and a record are not.
template <class T>
bool pairwiseEqual(const KtDArray<T*>& a, const KtDArray<T*>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    if (!a[i] || !b[i]) {
      if (a[i] || b[i]) return false;
    } else if (!(*a[i] == *b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool KhBodyDef::bodiesEqual(const KtDArray<KhBDBody*>& a, const KtDArray<KhBDBody*>& b) { return pairwiseEqual(a, b); }

bool KhBodyDef::markersEqual(const KtDArray<KhBDMarker*>& a, const KtDArray<KhBDMarker*>& b) {
  return pairwiseEqual(a, b);
}

// ---- queries ----

bool KhBodyDef::hasNoBodiesOrMarkers() const {
  return bodies_.isEmpty() && realMarkers_.isEmpty() && fixedMarkers_.isEmpty() && doubleMarkers_.isEmpty() &&
         artificialMarkers_.isEmpty();
}

bool KhBodyDef::isEmpty() const { return hasNoBodiesOrMarkers() && includes_.isEmpty(); }

int KhBodyDef::markerCount() const {
  return realMarkers_.count() + fixedMarkers_.count() + doubleMarkers_.count() + artificialMarkers_.count();
}

// Every table is scanned, because ids need not be ordered across tables. The any flag lets a first
// marker with an id of 0 or below still set last. With no markers the answer is 0.
int KhBodyDef::lastMarkerId() const {
  int last = 0;
  bool any = false;
  for (const KtDArray<KhBDMarker*>* table : {&realMarkers_, &fixedMarkers_, &doubleMarkers_, &artificialMarkers_})
    for (const KhBDMarker* m : *table)
      if (m && (!any || m->id > last)) {
        last = m->id;
        any = true;
      }
  return last;
}

int KhBodyDef::lastRealMarkerId() const {
  // Only the last entry is looked at. The answer is its id, or 0 for an empty table or a null last
  // entry.
  return realMarkers_.isEmpty() || !realMarkers_.last() ? 0 : realMarkers_.last()->id;
}

KhBDMarker* KhBodyDef::findMarker(int id) const {
  for (const KtDArray<KhBDMarker*>* table : {&realMarkers_, &fixedMarkers_, &doubleMarkers_, &artificialMarkers_})
    for (KhBDMarker* m : *table)
      if (m && m->id == id) return m;
  return nullptr;
}

KhBDBody* KhBodyDef::findBody(const char* name) const {
  if (!name) return nullptr;
  for (KhBDBody* b : bodies_)
    if (b && b->name == name) return b;
  return nullptr;
}

// Names match regardless of case, unlike findBody. -1 means a null name or no body of that name.
int KhBodyDef::probDefBodyId(const KtStr& name, const KtDArray<KhPDDBodyMap*>& bodies) {
  if (name.isNull()) return -1;
  for (const KhPDDBodyMap* b : bodies)
    if (b && !b->name.isNull() && b->name.compareNoCase(name.chars()) == 0) return b->id;
  return -1;
}

// For each body whose name recurs later, that body is appended once, then every later one with the
// name. Example: A, B, A, A gives A0, A2, A3 from the first A, then A2, A3 again from the second
// A.
void KhBodyDef::duplicateBodies(KtList<KhBDBody*>& out) const {
  for (int i = 0; i < bodies_.count(); ++i) {
    KhBDBody* b = bodies_[i];
    if (!b) continue;
    bool first = true;
    for (int j = i + 1; j < bodies_.count(); ++j) {
      if (!bodies_[j] || bodies_[j]->name != b->name) continue;
      if (first) out.append(b);
      first = false;
      out.append(bodies_[j]);
    }
  }
}

// ---- edits ----

void KhBodyDef::addBody(const KhBDBody& body) { bodies_.append(new KhBDBody(body)); }

void KhBodyDef::setBodies(const KtDArray<KhBDBody*>& bodies) {
  // For the same table, copyBodies would delete the records before copying them, so the call
  // returns at once.
  if (&bodies == &bodies_) return;
  copyBodies(bodies_, bodies);
}

void KhBodyDef::setRealMarkers(const KtDArray<KhBDMarker*>& markers) {
  if (&markers != &realMarkers_) copyMarkers(realMarkers_, markers);
}

void KhBodyDef::setFixedMarkers(const KtDArray<KhBDMarker*>& markers) {
  if (&markers != &fixedMarkers_) copyMarkers(fixedMarkers_, markers);
}

void KhBodyDef::setDoubleMarkers(const KtDArray<KhBDMarker*>& markers) {
  if (&markers != &doubleMarkers_) copyMarkers(doubleMarkers_, markers);
}

void KhBodyDef::setArtificialMarkers(const KtDArray<KhBDMarker*>& markers) {
  if (&markers != &artificialMarkers_) copyMarkers(artificialMarkers_, markers);
}

// Finds the first slot whose id is not below the new marker's, passing over null slots. The copy
// is inserted there, and every real marker moved after it has its id raised by one, as have all
// fixed, double and artificial markers. Example: real ids 1, 2, 3 and a new marker 2 give 1, 2
// (new), 3, 4, and the other tables shift up by 1.
void KhBodyDef::addRealMarker(const KhBDMarker& marker) {
  int at = 0;
  while (at < realMarkers_.count() && (!realMarkers_[at] || realMarkers_[at]->id < marker.id)) ++at;
  realMarkers_.append(nullptr);
  for (int i = realMarkers_.count() - 1; i > at; --i) {
    realMarkers_[i] = realMarkers_[i - 1];
    if (realMarkers_[i]) realMarkers_[i]->id = shifted(realMarkers_[i]->id, 1);
  }
  realMarkers_[at] = new KhBDMarker(marker);
  for (const KtDArray<KhBDMarker*>* table : {&fixedMarkers_, &doubleMarkers_, &artificialMarkers_})
    for (KhBDMarker* m : *table)
      if (m) m->id = shifted(m->id, 1);
}

// Appends without sorting or renumbering, unlike addRealMarker.
void KhBodyDef::appendRealMarker(const KhBDMarker& marker) { realMarkers_.append(new KhBDMarker(marker)); }

void KhBodyDef::removeRealMarker(int id) {
  for (int i = 0; i < realMarkers_.count(); ++i) {
    if (realMarkers_[i] && realMarkers_[i]->id == id) {
      delete realMarkers_[i];
      realMarkers_.removeAt(i);
      return;
    }
  }
}

// Deletes the last record and shrinks the table by one; a null last slot is simply dropped.
void KhBodyDef::removeLastRealMarker() {
  if (realMarkers_.isEmpty()) return;
  delete realMarkers_.last();
  realMarkers_.resize(realMarkers_.count() - 1);
}

// Artificial markers are stored as consecutive pairs, which checkAgainstProbDef counts as two per
// problem-definition entry.
void KhBodyDef::addArtificialPair(const KhBDMarker& first, const KhBDMarker& second) {
  artificialMarkers_.append(new KhBDMarker(first));
  artificialMarkers_.append(new KhBDMarker(second));
}

void KhBodyDef::appendIncludeSuffix(const KtStr& suffix) {
  // A null suffix is treated as empty before KhWithSuffix joins the new suffix to it.
  for (KtListReadCursor<KhBDInclude> c(&includes_); !c.atEnd(); c.next())
    c.item().suffix = KhWithSuffix(c.item().suffix.isNull() ? KtStr("") : c.item().suffix, suffix);
}

// ---- renumbering and removal ----

void KhBodyDef::applyMarkerIdMap(const KtArray<int>& map) {
  // Each marker id n from 1 to map.count() becomes map[n - 1]; any other id becomes 0. Example:
  // map {3, 1, 2} turns ids 1, 2, 3 into 3, 1, 2, and the sort puts the table back in order 1, 2,
  // 3.
  for (KtDArray<KhBDMarker*>* table : {&realMarkers_, &fixedMarkers_, &doubleMarkers_, &artificialMarkers_}) {
    for (KhBDMarker* m : *table)
      if (m) m->id = m->id >= 1 && m->id <= map.count() ? map[m->id - 1] : 0;
    // Stable, so that equal ids keep their order; null entries go last.
    std::stable_sort(table->begin(), table->end(), [](const KhBDMarker* a, const KhBDMarker* b) {
      // A record sorts before a null, and nulls are equivalent to each other, which keeps the
      // ordering strict and weak.
      if (!a || !b) return a && !b;
      return a->id < b->id;
    });
  }
}

void KhBodyDef::removeMarkersFromArray(KtDArray<KhBDMarker*>& markers, const std::set<int>& ids) {
  // A marker is deleted when its id is in the set.
  markers.deleteWhere([&](const KhBDMarker* m) { return ids.count(m->id) != 0; });
}

void KhBodyDef::removeMarkers(const KtArray<int>& ids) {
  // Repeated ids in the array collapse into one set entry.
  std::set<int> set(ids.begin(), ids.end());
  for (KtDArray<KhBDMarker*>* table : {&realMarkers_, &fixedMarkers_, &doubleMarkers_, &artificialMarkers_})
    removeMarkersFromArray(*table, set);
}

void KhBodyDef::removeBodies(const KtArray<KtStr>& names) {
  std::set<KtStr, KtStrLess> set(names.begin(), names.end());
  bodies_.deleteWhere([&](const KhBDBody* b) { return set.count(b->name) != 0; });
}

// ---- combining ----

void KhBodyDef::concatMarkers(KtDArray<KhBDMarker*>& destination, const KtDArray<KhBDMarker*>& a,
                              const KtDArray<KhBDMarker*>& b, int offsetA, int offsetB) {
  // The result gets a slot for every entry of a, then of b, and a null source slot stays null. Ids
  // from a shift by offsetA, those from b by offsetB, wrapping instead of overflowing.
  KtDArray<KhBDMarker*> result(a.count() + b.count());
  auto copyAll = [&result](const KtDArray<KhBDMarker*>& from, int at, int offset) {
    for (int i = 0; i < from.count(); ++i) {
      if (!from[i]) continue;
      KhBDMarker* m = new KhBDMarker(*from[i]);
      m->id = shifted(m->id, offset);
      result[at + i] = m;
    }
  };
  copyAll(a, 0, offsetA);
  copyAll(b, a.count(), offsetB);
  // Copied first, so that a or b may be the destination itself.
  destination.deleteAll();
  destination = std::move(result);
}

void KhBodyDef::merge(const KhBodyDef& a, const KhBodyDef& b, const KtStr& suffixA, const KtStr& suffixB) {
  KtDArray<KhBDBody*> bodies;
  const KhBodyDef* sides[2] = {&a, &b};
  const KtStr* suffixes[2] = {&suffixA, &suffixB};
  // Copies of a's bodies come first, then b's, each name given its side's suffix; null bodies stay
  // as null slots.
  for (int s = 0; s < 2; ++s) {
    const KtStr& suffix = *suffixes[s];
    for (const KhBDBody* body : sides[s]->bodies_) {
      KhBDBody* copy = body ? new KhBDBody(*body) : nullptr;
      if (copy) copy->name = KhWithSuffix(copy->name, suffix);
      bodies.append(copy);
    }
  }
  // The offsets number the merged tables in the order real, fixed, double, artificial. a's reals
  // keep their ids, b's follow them (+ra), a's fixed move up past b's reals (+rb), b's fixed past
  // a's reals and fixed (+ra+fa), and so on. Example: a with 2 real and 1 fixed, and b with 3 real
  // and 1 fixed, give reals 1-5 and fixed 6 (a's, 3+3) and 7 (b's, 4+3).
  const int ra = a.realMarkers_.count(), fa = a.fixedMarkers_.count(), da = a.doubleMarkers_.count();
  const int aa = a.artificialMarkers_.count();
  const int rb = b.realMarkers_.count(), fb = b.fixedMarkers_.count(), db = b.doubleMarkers_.count();
  KtDArray<KhBDMarker*> real, fixed, dbl, artificial;
  concatMarkers(real, a.realMarkers_, b.realMarkers_, 0, ra);
  concatMarkers(fixed, a.fixedMarkers_, b.fixedMarkers_, rb, ra + fa);
  concatMarkers(dbl, a.doubleMarkers_, b.doubleMarkers_, rb + fb, ra + fa + da);
  concatMarkers(artificial, a.artificialMarkers_, b.artificialMarkers_, rb + fb + db, ra + fa + da + aa);
  // Nothing of this object changes until every copy is made, so a or b may be this object.
  // Includes and probDef_ are left as they were.
  bodies_.deleteAll();
  bodies_ = std::move(bodies);
  realMarkers_.deleteAll();
  realMarkers_ = std::move(real);
  fixedMarkers_.deleteAll();
  fixedMarkers_ = std::move(fixed);
  doubleMarkers_.deleteAll();
  doubleMarkers_ = std::move(dbl);
  artificialMarkers_.deleteAll();
  artificialMarkers_ = std::move(artificial);
}

// ---- checks ----

bool KhBodyDef::markerIdsStartAtOne() const {
  // Only the first non-empty table, in the order real, fixed, double, artificial, decides. With no
  // markers the answer is true.
  for (const KtDArray<KhBDMarker*>* table : {&realMarkers_, &fixedMarkers_, &doubleMarkers_, &artificialMarkers_})
    if (!table->isEmpty()) return firstIdIsOne(*table);
  return true;
}

bool KhBodyDef::markerIdsConsecutive() const {
  if (!idsConsecutive(realMarkers_)) return false;
  // last is a long long, so last + 1 cannot overflow for the largest int id. Each non-empty table
  // must start right after the previous non-empty one ends. Example: reals 1-3 mean the fixed
  // markers must start at 4.
  long long last = realMarkers_.isEmpty() ? 0 : realMarkers_.last()->id;
  for (const KtDArray<KhBDMarker*>* table : {&fixedMarkers_, &doubleMarkers_, &artificialMarkers_}) {
    if (table->isEmpty()) continue;
    if (!idsConsecutive(*table) || (*table)[0]->id != last + 1) return false;
    last = table->last()->id;
  }
  return true;
}

int KhBodyDef::compareBodyCount(const KhProbDef* p) const {
  // An explicit problem definition takes precedence over probDef_; with neither, the count is
  // compared with 0.
  return sign(bodies_.count(), orEmpty(p ? p : probDef_).bodies().count());
}

int KhBodyDef::compareMarkerCount(const KhProbDef* p) const {
  return sign(markerCount(), orEmpty(p ? p : probDef_).markerCount());
}

// The checks run in this order and only the first failure is pushed, so one call reports at most
// one error.
void KhBodyDef::validate() const {
  KtList<KhBDBody*> duplicates;
  duplicateBodies(duplicates);
  if (!duplicates.isEmpty()) {
    KtPushError("There are duplicate body names in the bodydef.");
  } else if (compareBodyCount() != 0) {
    KtPushError("The number of bodies in the bodydef does not match the problem definition.");
  } else if (!markerIdsStartAtOne()) {
    KtPushError("The marker ids do not start at 1 in the bodydef.");
  } else if (!markerIdsConsecutive()) {
    KtPushError("The markers are not consecutively numbered in the bodydef.");
  } else if (compareMarkerCount() != 0) {
    KtPushError("The number of markers in the bodydef does not match the problem definition.");
  }
}

// Unlike compareBodyCount, a null p means the empty problem definition, not probDef_. strict_
// decides whether both messages are pushed as errors or as warnings.
void KhBodyDef::checkBodyCount(int count, const KhProbDef* p) const {
  int expected = orEmpty(p).bodies().count();
  if (count == expected) return;
  KtMessageStack& stack = KtGlobalMessages();
  const char* first =
      "The number of bodies in this body def (%d) does not match the number of bodies in the given problem def (%d).";
  const char* second = "The body def does not match the previously loaded problem def.";
  if (strict_) {
    stack.pushError(first, count, expected);
    stack.pushError("%s", second);
  } else {
    stack.pushWarning(first, count, expected);
    stack.pushWarning("%s", second);
  }
}

bool KhBodyDef::checkAgainstProbDef(const KhProbDef* p, const KhBodyDef& d) {
  const KhProbDef& pd = orEmpty(p);
  struct Kind {
    const char* name;
    long long probDefCount;
    int bodyDefCount;
  };
  // Each artificial entry of the problem definition stands for two body-definition markers, and
  // long long keeps the doubled count from overflowing.
  const Kind kinds[] = {{"real", pd.realMarkers().count(), d.realMarkers_.count()},
                        {"fix", pd.fixMarkers().count(), d.fixedMarkers_.count()},
                        {"double", pd.doubleMarkers().count(), d.doubleMarkers_.count()},
                        {"artificial", 2LL * pd.artificialMarkers().count(), d.artificialMarkers_.count()}};
  for (const Kind& k : kinds) {
    if (k.probDefCount != k.bodyDefCount) {
      KtPushError("The number of %s markers in the problem definition and body definition do not match.", k.name);
      return false;
    }
  }
  // Every named body of the problem definition must appear here under its name; extra bodies in
  // this body definition are not reported. The first missing body is reported and ends the check.
  std::set<KtStr, KtStrLess> names;
  for (const KhBDBody* b : d.bodies_)
    if (b) names.insert(b->name);
  for (const KhPDDBodyMap* b : pd.bodies()) {
    if (b && !names.count(b->name)) {
      KtPushErrorStr(KtStr("Body \"") + KtQuoteForMessage(b->name.isNull() ? KtStr("") : b->name) +
                     "\" is in the problem definition but not in the body definition.");
      return false;
    }
  }
  return true;
}
