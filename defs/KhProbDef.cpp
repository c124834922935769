/*
 * Keeps a problem definition as owned pointer tables (system variables, bodies and four marker
 * kinds) plus a list of include records, and copies, compares, looks up and edits them. Lookups by
 * body name or id and the highest ids come from an Index that index() builds lazily and touch()
 * drops. Most changes go through a Changing guard, while addSysVars, addBodyMap and addRealMarker
 * update a built index in place. addRealMarker shifts the ids of later real markers, and of every
 * fix, double and artificial marker, up by one.
 */
#include "defs/KhProbDef.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

const char* const kKhReferenceSystemZero = "ReferenceSystemZero";

namespace {

// An absent suffix and an empty one append the same nothing.
bool sameSuffix(const KtStr& a, const KtStr& b) {
  bool aEmpty = a.isNull() || a.length() == 0;
  bool bEmpty = b.isNull() || b.length() == 0;
  // Null and empty count as the same absent suffix: null matches "" but "" does not match "a", and
  // two non-empty suffixes compare as text.
  return aEmpty || bEmpty ? aEmpty == bEmpty : a == b;
}

template <class M>
void maxId(const KtDArray<M*>& table, bool& any, int& best) {
  for (const M* m : table) {
    if (!m) continue;
    // The first non-null marker sets best whatever its value, so all-negative ids still give their
    // maximum. An empty or all-null table leaves any and best untouched.
    if (!any || m->id > best) best = m->id;
    any = true;
  }
}

template <class M>
void replaceTable(KtDArray<M*>& mine, const KtDArray<M*>& source) {
  // Without the self-check, deleteAll would free the very records that are about to be copied.
  if (&mine == &source) return;
  mine.deleteAll();
  mine.copyElements(source);
}

bool sameFixFields(const KhPDDFixMarker* a, const KhPDDFixMarker* b) {
  return a->id == b->id && a->weight == b->weight && a->body == b->body;
}

template <class M, class Same>
bool sameTables(const KtDArray<M*>& a, const KtDArray<M*>& b, Same same) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    // Null slots must sit at the same positions in both tables; same is called only on two
    // non-null entries.
    if (!a[i] || !b[i]) {
      if (a[i] || b[i]) return false;
    } else if (!same(a[i], b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

const KtStr& KhProbDefFileId() {
  // Built once on the first call and shared afterwards.
  static const KtStr id("Kem Problem Definition File");
  return id;
}

// ---- lookups ----

struct KhProbDef::Index {
  // The first body of each name (null names aside) and of each id.
  std::unordered_map<std::string, int> bodyByName;
  // The index of the first body with a null name, or -1, because null names cannot be keys of
  // bodyByName.
  int firstNullName = -1;
  std::unordered_map<int, int> bodyById;
  // As maxId leaves them.
  bool anySysVar = false;
  int lastSysVar = 0;
  // The highest id or second id over all four marker tables, or 0 when they hold no marker.
  int lastMarker = 0;
  bool anyReal = false;
  int lastReal = 0;
  // Set when the real table has a null slot, which rules out addRealMarker's fast path.
  bool realHasNull = false;

  void addBody(const KhPDDBodyMap* b, int i) {
    if (!b) return;
    if (b->name.isNull()) {
      if (firstNullName < 0) firstNullName = i;
    } else {
      // emplace keeps an existing key, so a later body with the same name or id never replaces the
      // first one.
      bodyByName.emplace(b->name.chars(), i);
    }
    bodyById.emplace(b->id, i);
  }
};

KhProbDef::Index& KhProbDef::index() const {
  // A built index is reused until touch() resets index_; building it scans every table once.
  if (index_) return *index_;
  std::unique_ptr<Index> x(new Index);
  x->bodyByName.reserve(size_t(bodies_.count()));
  x->bodyById.reserve(size_t(bodies_.count()));
  for (int i = 0; i < bodies_.count(); ++i) x->addBody(bodies_[i], i);
  maxId(sysVars_, x->anySysVar, x->lastSysVar);
  bool any = false;
  int best = 0;
  maxId(realMarkers_, any, best);
  maxId(fixMarkers_, any, best);
  maxId(doubleMarkers_, any, best);
  maxId(artificialMarkers_, any, best);
  for (const KhPDDArtificialMarker* m : artificialMarkers_)
    if (m && m->secondId > best) best = m->secondId;
  x->lastMarker = best;
  maxId(realMarkers_, x->anyReal, x->lastReal);
  for (const KhPDDRealMarker* m : realMarkers_)
    if (!m) x->realHasNull = true;
  index_ = std::move(x);
  return *index_;
}

void KhProbDef::touch() { index_.reset(); }

// ---- life cycle ----

KhProbDef::KhProbDef() = default;

// Copying goes through operator=, so both paths share one definition of what is copied.
KhProbDef::KhProbDef(const KhProbDef& other) { *this = other; }

KhProbDef& KhProbDef::operator=(const KhProbDef& other) {
  Changing changing(this);
  if (this == &other) return *this;
  // clear deletes the old records and empties includes_ first, so nothing of the previous state is
  // mixed into the copy.
  clear();
  sysVars_.copyElements(other.sysVars_);
  bodies_.copyElements(other.bodies_);
  fixMarkers_.copyElements(other.fixMarkers_);
  realMarkers_.copyElements(other.realMarkers_);
  doubleMarkers_.copyElements(other.doubleMarkers_);
  artificialMarkers_.copyElements(other.artificialMarkers_);
  includes_.appendAll(other.includes_);
  return *this;
}

KhProbDef::~KhProbDef() { clear(); }

void KhProbDef::clear() {
  Changing changing(this);
  sysVars_.deleteAll();
  bodies_.deleteAll();
  fixMarkers_.deleteAll();
  realMarkers_.deleteAll();
  doubleMarkers_.deleteAll();
  artificialMarkers_.deleteAll();
  includes_.clear();
}

void KhProbDef::takeRecords(KhProbDef& other) {
  Changing changing(this), changingOther(&other);
  // This definition's own records are deleted before the other's tables are moved in; the include
  // records of both definitions stay where they are.
  if (&other == this) return;
  sysVars_.deleteAll();
  bodies_.deleteAll();
  fixMarkers_.deleteAll();
  realMarkers_.deleteAll();
  doubleMarkers_.deleteAll();
  artificialMarkers_.deleteAll();
  sysVars_ = std::move(other.sysVars_);
  bodies_ = std::move(other.bodies_);
  fixMarkers_ = std::move(other.fixMarkers_);
  realMarkers_ = std::move(other.realMarkers_);
  doubleMarkers_ = std::move(other.doubleMarkers_);
  artificialMarkers_ = std::move(other.artificialMarkers_);
}

// ---- queries ----

int KhProbDef::lastSysVarId() const { return index().lastSysVar; }

int KhProbDef::lastMarkerId() const { return index().lastMarker; }

// Not cached: the body table is scanned on every call, and the result is 0 when there is no
// non-null body.
int KhProbDef::lastBodyId() const {
  bool any = false;
  int best = 0;
  maxId(bodies_, any, best);
  return best;
}

int KhProbDef::markerCount() const {
  // An artificial marker is a pair of points, so it counts twice: 2 fix markers and 1 artificial
  // marker give 4.
  return fixMarkers_.count() + realMarkers_.count() + doubleMarkers_.count() + 2 * artificialMarkers_.count();
}

bool KhProbDef::isEmpty() const { return hasNoRecords() && includes_.isEmpty(); }

bool KhProbDef::hasNoRecords() const {
  return sysVars_.isEmpty() && bodies_.isEmpty() && fixMarkers_.isEmpty() && realMarkers_.isEmpty() &&
         doubleMarkers_.isEmpty() && artificialMarkers_.isEmpty();
}

bool KhProbDef::hasOnlyIncludes() const { return !includes_.isEmpty() && hasNoRecords(); }

KhPDDBodyMap* KhProbDef::findBodyByName(const KtStr& name) const {
  const Index& x = index();
  // A null name finds the first body whose name is null; other names go through the hash map,
  // which holds the first body of each name.
  if (name.isNull()) return x.firstNullName < 0 ? nullptr : bodies_[x.firstNullName];
  auto it = x.bodyByName.find(name.chars());
  return it == x.bodyByName.end() ? nullptr : bodies_[it->second];
}

KhPDDBodyMap* KhProbDef::findBodyById(int id) const {
  const Index& x = index();
  auto it = x.bodyById.find(id);
  return it == x.bodyById.end() ? nullptr : bodies_[it->second];
}

int KhProbDef::realMarkerIndex(int id) const {
  // A linear scan: the first real marker with that id wins, and null slots are skipped.
  for (int i = 0; i < realMarkers_.count(); ++i)
    if (realMarkers_[i] && realMarkers_[i]->id == id) return i;
  return -1;
}

int KhProbDef::artificialMarkerIndex(int id) const {
  for (int i = 0; i < artificialMarkers_.count(); ++i)
    if (artificialMarkers_[i] && artificialMarkers_[i]->id == id) return i;
  return -1;
}

void KhProbDef::realMarkersOnBody(KtList<KhPDDRealMarker*>& out, const KtStr& body) const {
  for (KhPDDRealMarker* m : realMarkers_)
    if (m && m->body == body) out.append(m);
}

void KhProbDef::artificialPointIdsOnBody(KtList<int>& out, const KtStr& body) const {
  for (const KhPDDArtificialMarker* m : artificialMarkers_) {
    if (!m) continue;
    // Because of the else, a pair whose two bodies both match contributes only its first id.
    if (m->body == body)
      out.append(m->id);
    else if (m->secondBody == body)
      out.append(m->secondId);
  }
}

bool KhProbDef::artificialSecondIdsFree() const {
  // Collects the ids of real, fix and double markers. Artificial first ids are not collected, so
  // only a second id that collides with those three tables counts.
  std::set<int> used;
  for (const KhPDDRealMarker* m : realMarkers_)
    if (m) used.insert(m->id);
  for (const KhPDDFixMarker* m : fixMarkers_)
    if (m) used.insert(m->id);
  for (const KhPDDDoubleMarker* m : doubleMarkers_)
    if (m) used.insert(m->id);
  for (const KhPDDArtificialMarker* m : artificialMarkers_)
    if (m && used.count(m->secondId)) return false;
  return true;
}

bool KhProbDef::hasCombinedMappings() const {
  for (const KhPDDBodyMap* b : bodies_) {
    if (!b) continue;
    for (const KhVarMapping& m : b->mappings)
      if (m.var < 0) return true;
  }
  return false;
}

void KhProbDef::sortedBodyNames(KtDArray<KtStr>& out) const {
  // out is emptied first; null bodies are skipped, and the names are sorted by KtStrLess.
  out.resize(0);
  for (const KhPDDBodyMap* b : bodies_)
    if (b) out.append(b->name);
  std::sort(out.begin(), out.end(), KtStrLess());
}

KtDArray<KtStr> KhProbDef::duplicateBodyNames() const {
  // Walk backwards: a body has a later namesake when its name was seen already.
  std::set<KtStr, KtStrLess> later;
  KtArray<char> repeated(bodies_.count(), 0);
  for (int i = bodies_.count() - 1; i >= 0; --i) {
    if (!bodies_[i]) continue;
    // Walking from the end, insert fails when a later body already had this name. For A, B, A, A
    // the flags are 1, 0, 1, 0, and out gets A twice, once per earlier occurrence.
    repeated[i] = !later.insert(bodies_[i]->name).second;
  }
  KtDArray<KtStr> out;
  for (int i = 0; i < bodies_.count(); ++i)
    if (repeated[i]) out.append(bodies_[i]->name);
  return out;
}

// ---- changes ----

void KhProbDef::addSysVars(const KtDArray<KhPDDSysVar>& values) {
  for (const KhPDDSysVar& v : values) {
    sysVars_.append(new KhPDDSysVar(v.id, v.description));
    // A built index is kept current rather than dropped: with a last id of 5, adding ids 3 and 8
    // leaves lastSysVar at 8.
    if (index_ && (!index_->anySysVar || v.id > index_->lastSysVar)) index_->lastSysVar = v.id;
    if (index_) index_->anySysVar = true;
  }
}

void KhProbDef::setSysVars(const KtDArray<KhPDDSysVar*>& table) {
  Changing changing(this);
  replaceTable(sysVars_, table);
}

void KhProbDef::setSysVars(const KtDoubleLinkedList& list) {
  Changing changing(this);
  KtDArray<KhPDDSysVar*> copies;
  for (KtDLListReadCursor c(&list); !c.atEnd(); c.next()) {
    // The list is read as holding KhPDDSysVar pointers, and null entries stay null.
    const KhPDDSysVar* v = static_cast<const KhPDDSysVar*>(c.data());
    copies.append(v ? new KhPDDSysVar(*v) : nullptr);
  }
  // The copies are made before the old records are deleted.
  sysVars_.deleteAll();
  sysVars_ = std::move(copies);
}

KhPDDBodyMap* KhProbDef::addBodyMap(const KtStr& name, const KtStr& parent, int id) {
  static const int kDefaultOrder[KhPDDBodyMap::kTransformCount] = {1, 2, 3, 6, 5, 4};
  KhPDDBodyMap* b = new KhPDDBodyMap;
  b->name = name;
  b->parent = parent;
  b->id = id;
  for (int k = 0; k < KhPDDBodyMap::kTransformCount; ++k) b->order[k] = kDefaultOrder[k];
  bodies_.append(b);
  // A built index learns the new body's position, and earlier bodies stay first for their name and
  // id.
  if (index_) index_->addBody(b, bodies_.count() - 1);
  return b;
}

void KhProbDef::setBodies(const KtDArray<KhPDDBodyMap*>& table) {
  Changing changing(this);
  replaceTable(bodies_, table);
}

void KhProbDef::addRealMarker(const KhPDDRealMarker& marker) {
  int n = realMarkers_.count();
  int p = 0;
  // Appending past every real marker moves no id: the lookups stay valid.
  bool appends = index_ && !index_->realHasNull && (!index_->anyReal || index_->lastReal < marker.id) &&
                 fixMarkers_.isEmpty() && doubleMarkers_.isEmpty() && artificialMarkers_.isEmpty();
  // The fast path needs a built index, no null real slot, an id above every real id, and empty
  // fix, double and artificial tables. The cache is then updated instead of dropped.
  if (appends) {
    p = n;
    Index& x = *index_;
    x.lastMarker = n == 0 || marker.id > x.lastMarker ? marker.id : x.lastMarker;
    x.anyReal = true;
    x.lastReal = marker.id;
  } else {
    // Otherwise the index is dropped, and p becomes the first slot that is null or holds an id not
    // below the new one.
    touch();
    while (p < n && realMarkers_[p] && realMarkers_[p]->id < marker.id) ++p;
  }
  // The markers from p on move one slot up, each with its id raised by one.
  realMarkers_.append(nullptr);
  // Example: with real ids 1, 2, 4 and a new id 2, p is 1. The old 2 and 4 become 3 and 5 in slots
  // 2 and 3, and the new marker takes slot 1.
  for (int i = n; i > p; --i) {
    realMarkers_[i] = realMarkers_[i - 1];
    if (realMarkers_[i]) ++realMarkers_[i]->id;
  }
  realMarkers_[p] = new KhPDDRealMarker(marker);
  // Every fix, double and artificial marker id, artificial second ids included, rises by one; on
  // the fast path these tables are empty.
  for (KhPDDFixMarker* m : fixMarkers_)
    if (m) ++m->id;
  for (KhPDDDoubleMarker* m : doubleMarkers_)
    if (m) ++m->id;
  offsetArtificialIds(artificialMarkers_, 1);
}

void KhProbDef::appendRealMarker(const KhPDDRealMarker& marker) {
  Changing changing(this);
  // Unlike addRealMarker, no ids are shifted and the order is not checked.
  realMarkers_.append(new KhPDDRealMarker(marker));
}

void KhProbDef::appendArtificialMarker(const KhPDDArtificialMarker& marker) {
  Changing changing(this);
  artificialMarkers_.append(new KhPDDArtificialMarker(marker));
}

void KhProbDef::setRealMarkers(const KtDArray<KhPDDRealMarker*>& table) {
  Changing changing(this);
  replaceTable(realMarkers_, table);
}
void KhProbDef::setFixMarkers(const KtDArray<KhPDDFixMarker*>& table) {
  Changing changing(this);
  replaceTable(fixMarkers_, table);
}
void KhProbDef::setDoubleMarkers(const KtDArray<KhPDDDoubleMarker*>& table) {
  Changing changing(this);
  replaceTable(doubleMarkers_, table);
}
void KhProbDef::setArtificialMarkers(const KtDArray<KhPDDArtificialMarker*>& table) {
  Changing changing(this);
  replaceTable(artificialMarkers_, table);
}

void KhProbDef::removeLastRealMarker() {
  Changing changing(this);
  if (realMarkers_.isEmpty()) return;
  // The record is deleted before its slot is cut off, so the table keeps no pointer to freed
  // memory.
  delete realMarkers_.last();
  realMarkers_.resize(realMarkers_.count() - 1);
}

void KhProbDef::removeRealMarker(int id) {
  Changing changing(this);
  int i = realMarkerIndex(id);
  if (i < 0) return;
  delete realMarkers_[i];
  // The ids of the markers behind it are not renumbered.
  realMarkers_.removeAt(i);
}

// Both ids of each pair move by n, which may be negative; null slots are skipped.
void KhProbDef::offsetArtificialIds(KtDArray<KhPDDArtificialMarker*>& table, int n) {
  for (KhPDDArtificialMarker* m : table) {
    if (!m) continue;
    m->id += n;
    m->secondId += n;
  }
}

void KhProbDef::addInclude(const KtStr& fileName, const KtStr& suffix, int bodyIdOffset, int sysVarIdOffset) {
  includes_.append(KhPDDInclude{fileName, suffix, bodyIdOffset, sysVarIdOffset});
}

void KhProbDef::appendIncludeSuffix(const KtStr& text) {
  for (KtListReadCursor<KhPDDInclude> c(&includes_); !c.atEnd(); c.next())
    c.item().suffix = KhWithSuffix(c.item().suffix, text);
}

// ---- equality ----

bool KhProbDef::operator==(const KhProbDef& other) const {
  if (this == &other) return true;
  // System variables compare by id only; their descriptions do not matter.
  if (!sameTables(sysVars_, other.sysVars_, [](const KhPDDSysVar* a, const KhPDDSysVar* b) { return a->id == b->id; }))
    return false;
  if (!sameTables(bodies_, other.bodies_, [](const KhPDDBodyMap* a, const KhPDDBodyMap* b) { return *a == *b; }))
    return false;
  if (!sameTables(fixMarkers_, other.fixMarkers_, sameFixFields)) return false;
  if (!sameTables(realMarkers_, other.realMarkers_, [](const KhPDDRealMarker* a, const KhPDDRealMarker* b) {
        return sameFixFields(a, b) && a->predictionType == b->predictionType;
      }))
    return false;
  if (!sameTables(doubleMarkers_, other.doubleMarkers_, [](const KhPDDDoubleMarker* a, const KhPDDDoubleMarker* b) {
        return sameFixFields(a, b) && a->doublePointNumber == b->doublePointNumber;
      }))
    return false;
  if (!sameTables(artificialMarkers_, other.artificialMarkers_,
                  [](const KhPDDArtificialMarker* a, const KhPDDArtificialMarker* b) {
                    return sameFixFields(a, b) && a->secondId == b->secondId && a->secondBody == b->secondBody;
                  }))
    return false;
  // Include records compare in list order, by suffix under sameSuffix and by both offsets.
  if (includes_.count() != other.includes_.count()) return false;
  KtListReadCursor<KhPDDInclude> a(&includes_), b(&other.includes_);
  for (; !a.atEnd(); a.next(), b.next()) {
    const KhPDDInclude& x = a.item();
    const KhPDDInclude& y = b.item();
    if (!sameSuffix(x.suffix, y.suffix) || x.bodyIdOffset != y.bodyIdOffset || x.sysVarIdOffset != y.sysVarIdOffset)
      return false;
  }
  return true;
}
