/*
 * Keeps a mapping's body maps in two views: a list that owns them in the order they were added,
 * and a table indexed by body id whose entry points at the last body map added for that id.
 * Adding, deleting and moving a body map keeps the two views in step. System-variable ids are
 * renumbered through one function applied to the body maps and the slider variables, and
 * updateNumSysVars then recounts the largest id in use. Blend-effect, material texture index and
 * include records are owned heap records, deep-copied by assignment and freed by clear.
 * KaLockedMapping narrows some queries to the ids its locked set does not hold.
 */
#include "motion/KaUnlockedMapping.h"

#include <algorithm>
#include <climits>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "model/KaBodyId.h"
#include "model/KaGenericBody.h"

namespace {

// Deletes the records a list of owned pointers holds and empties it.
template <class T>
void deleteRecords(KtList<T*>& list) {
  // removeLast hands back the list's cell as well as the record, so both are deleted; the loop
  // ends when it returns null on an empty list.
  while (T** cell = list.removeLast()) {
    delete *cell;
    delete cell;
  }
}

// The body maps of a list by body id, in list order.
std::unordered_map<int, std::vector<const KaUnlockedBodyMap*>> byBodyId(const KtList<KaUnlockedBodyMap*>& list) {
  // Body maps that share an id stay together in one vector, in list order, so callers can compare
  // each duplicate.
  std::unordered_map<int, std::vector<const KaUnlockedBodyMap*>> out;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&list); !c.atEnd(); c.next()) out[c.item()->bodyId()].push_back(c.item());
  return out;
}

// The different ids the transforms of the body maps use.
std::set<int> distinctSysVarIds(const KtList<KaUnlockedBodyMap*>& bodyMaps) {
  std::set<int> ids;
  KtDArray<int> own;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps); !c.atEnd(); c.next()) {
    // own is emptied before each call so that only this body map's ids go into the set.
    own.resize(0);
    c.item()->sysVarIds(own);
    ids.insert(own.begin(), own.end());
  }
  return ids;
}

// The body's name in the model, or null when the model has no (named) body of the id.
KtStr bodyName(const KaBodyTable* model, int id) {
  // A null model is treated like a model without the body, so messages fall back to the id.
  const KaGenericBody* body = model ? model->body(id) : nullptr;
  if (!body || body->name().isNull()) return KtStr();
  return KtQuoteForMessage(body->name());
}

}  // namespace

// ---- construction ----

KaUnlockedMapping::KaUnlockedMapping(const KtList<KaUnlockedBodyMap*>& bodyMaps) {
  // Counts distinct ids rather than taking the largest one, so ids {2, 9} give 2 here, while
  // updateNumSysVars would give 9.
  numSysVars_ = countSysVars(bodyMaps);
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps); !c.atEnd(); c.next())
    addBodyMap(new KaUnlockedBodyMap(*c.item()));
}

// The members start from their defaults, including the live stamp, so the assignment below only
// has to fill the lists.
KaUnlockedMapping::KaUnlockedMapping(const KaUnlockedMapping& other) { *this = other; }

KaUnlockedMapping& KaUnlockedMapping::operator=(const KaUnlockedMapping& other) {
  // Without this guard, clear would delete the very records about to be copied.
  if (this == &other) return *this;
  clear();
  numSysVars_ = other.numSysVars_;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&other.bodyMaps_); !c.atEnd(); c.next())
    addBodyMap(new KaUnlockedBodyMap(*c.item()));
  for (KtListReadCursor<BlendEffectMap*> c(&other.blendEffectMaps_); !c.atEnd(); c.next())
    blendEffectMaps_.append(new BlendEffectMap(*c.item()));
  for (KtListReadCursor<MaterialTextureIndexMap*> c(&other.materialMaps_); !c.atEnd(); c.next())
    materialMaps_.append(new MaterialTextureIndexMap(*c.item()));
  for (KtListReadCursor<Include*> c(&other.includes_); !c.atEnd(); c.next())
    includes_.append(c.item() ? new Include(*c.item()) : nullptr);
  return *this;
}

KaUnlockedMapping::~KaUnlockedMapping() {
  clear();
  // Zeroing the stamp makes isValid false on a destroyed object.
  stamp_ = 0;
}

int KaUnlockedMapping::countSysVars(const KtList<KaUnlockedBodyMap*>& bodyMaps) {
  return int(distinctSysVarIds(bodyMaps).size());
}

void KaUnlockedMapping::clear() {
  while (KaUnlockedBodyMap** cell = bodyMaps_.removeLast()) {
    KaUnlockedBodyMap* map = *cell;
    // Only the table entry that points at this very map is reset. An older duplicate of the same
    // id is in the list but not in the table.
    if (KaIsValidBodyId(map->bodyId()) && map->bodyId() < table_.count() && table_[map->bodyId()] == map)
      table_[map->bodyId()] = nullptr;
    delete map;
    delete cell;
  }
  // The table keeps its size; only its entries are nulled, for any left pointing at deleted maps.
  for (KaUnlockedBodyMap*& entry : table_) entry = nullptr;
  numSysVars_ = 0;
  deleteRecords(blendEffectMaps_);
  deleteRecords(materialMaps_);
  deleteRecords(includes_);
}

// ---- body maps ----

bool KaUnlockedMapping::addBodyMap(KaUnlockedBodyMap* bodyMap) {
  if (!bodyMap) return false;
  int id = bodyMap->bodyId();
  if (!KaIsValidBodyId(id)) {
    KtPushError("Invalid body id %d.", id);
    // The map is taken over even when it is refused, so callers must not use the pointer after a
    // false return.
    delete bodyMap;
    return false;
  }
  bodyMaps_.append(bodyMap);
  // Growing to id + 1 makes table_[id] valid; for example, id 7 in a table of 3 entries grows it
  // to 8.
  if (id >= table_.count()) table_.resize(id + 1);
  // A second map with the same id replaces the first in the table, while both stay in the list.
  table_[id] = bodyMap;
  return true;
}

bool KaUnlockedMapping::addBodyMapCopy(const KaUnlockedBodyMap& bodyMap) {
  if (!addBodyMap(new KaUnlockedBodyMap(bodyMap))) return false;
  updateNumSysVars();
  return true;
}

template <class Pred>
void KaUnlockedMapping::deleteBodyMapsWhere(Pred pick) {
  std::vector<KaUnlockedBodyMap*> kept, dropped;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next())
    (pick(*c.item()) ? dropped : kept).push_back(c.item());
  // Nothing matched, so the list is left untouched.
  if (dropped.empty()) return;
  // The list is rebuilt from kept so that the remaining body maps keep their relative order.
  bodyMaps_.clear();
  for (KaUnlockedBodyMap* map : kept) bodyMaps_.append(map);
  for (KaUnlockedBodyMap* map : dropped) {
    int id = map->bodyId();
    // The table entry is cleared only when it names the dropped map; entries for kept maps are
    // untouched.
    if (id >= 0 && id < table_.count() && table_[id] == map) table_[id] = nullptr;
    delete map;
  }
}

void KaUnlockedMapping::removeBodyMap(int bodyId) {
  deleteBodyMapsWhere([bodyId](const KaUnlockedBodyMap& map) { return map.bodyId() == bodyId; });
}

void KaUnlockedMapping::removeLockedBodyMaps() {
  deleteBodyMapsWhere(
      [](const KaUnlockedBodyMap& map) { return !KaHasUnlockedTranslation(map) && !KaHasUnlockedRotation(map); });
}

void KaUnlockedMapping::changeBodyId(int oldId, int newId) {
  if (oldId == newId || oldId < 0 || !KaIsValidBodyId(newId)) return;
  KaUnlockedBodyMap* map = bodyMap(oldId);
  if (!map) return;
  // Only the table entry moves; the map keeps its place in the list. Any map already at newId
  // stays in the list but loses its table entry.
  table_[oldId] = nullptr;
  map->setBodyId(newId);
  if (newId >= table_.count()) table_.resize(newId + 1);
  table_[newId] = map;
}

void KaUnlockedMapping::bodyIds(KtArray<int>& out) const {
  out.resize(0);
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next()) out.append(c.item()->bodyId());
}

// ---- system variables ----

void KaUnlockedMapping::updateNumSysVars() {
  int n = 0;
  KtDArray<int> ids;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next()) {
    const KaUnlockedBodyMap* map = c.item();
    for (KtListReadCursor<KaUnlockedTransform*> t(&map->transforms()); !t.atEnd(); t.next()) {
      // Locked transforms add nothing to the count here, although attribute and slider ids add to
      // it whatever their lock state.
      if (!t.item()->isUnlocked()) continue;
      t.item()->sysVarIds(ids);
      for (int id : ids) n = std::max(n, id);
    }
    for (const KaBodyMapAttribute& a : map->attributes()) n = std::max(n, a.sysVarId);
  }
  for (KtListReadCursor<BlendEffectMap*> c(&blendEffectMaps_); !c.atEnd(); c.next())
    for (const SliderVar& s : c.item()->sliders) n = std::max(n, s.sysVarId);
  // With no ids in use, n stays 0.
  numSysVars_ = n;
}

void KaUnlockedMapping::usedSysVarIds(KtArray<int>& out) const {
  std::set<int> ids = distinctSysVarIds(bodyMaps_);
  // std::set already yields ascending, unique ids, so the result is copied out in order.
  out.resize(int(ids.size()));
  int i = 0;
  for (int id : ids) out[i++] = id;
}

KtArray<int> KaUnlockedMapping::compactSysVars() {
  KtArray<int> old;
  usedSysVarIds(old);
  // The renumbering table runs to the larger of the number of system variables
  // and the largest used id; it maps used ids to their rank and every other id
  // of its range to 0. It is applied without being built, so that no count
  // sizes anything.
  long long tableSize = std::max<long long>(numSysVars_, old.count() > 0 ? old.last() : 0);
  renumberSysVarsBy([&old, tableSize](int id) {
    const int* found = std::lower_bound(old.begin(), old.end(), id);
    // lower_bound relies on old being ascending; the rank of the found id plus 1 is its new id.
    if (found != old.end() && *found == id) return int(found - old.begin()) + 1;
    return id <= tableSize ? 0 : id;
  });
  updateNumSysVars();
  return old;
}

void KaUnlockedMapping::renumberSysVars(const KtArray<int>& table) {
  // Example: table [4, 2] turns id 1 into 4 and id 2 into 2, and keeps id 3.
  renumberSysVarsBy([&table](int id) { return id <= table.count() ? table[id - 1] : id; });
}

void KaRenumberSliderVars(KtArray<KaUnlockedMapping::SliderVar>& sliders, const KtArray<int>& table) {
  // Both bounds are checked, so unset (-1) and 0 ids are never used as an index.
  for (KaUnlockedMapping::SliderVar& s : sliders)
    if (s.sysVarId >= 1 && s.sysVarId <= table.count()) s.sysVarId = table[s.sysVarId - 1];
}

void KaUnlockedMapping::bodiesUsingSysVar(KtArray<int>& out, int id) const {
  out.resize(0);
  // An id of 0 stands for no variable, so no body can use it.
  if (id == 0) return;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next())
    if (c.item()->usesSysVar(id)) out.append(c.item()->bodyId());
}

void KaUnlockedMapping::transformsUsingSysVar(KtList<KaUnlockedTransform*>& out, int id) const {
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next())
    c.item()->transformsUsingSysVar(id, out);
}

void KaUnlockedMapping::bodiesSharingSysVars(KtArray<int>& out, const KaUnlockedTransform& t) const {
  out.resize(0);
  KtDArray<int> ids;
  t.sysVarIds(ids);
  std::set<int> bodies;
  for (int id : ids)
    for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next())
      for (KtListReadCursor<KaUnlockedTransform*> u(&c.item()->transforms()); !u.atEnd(); u.next())
        if (u.item() != &t && u.item()->usesSysVar(id)) bodies.insert(c.item()->bodyId());
  for (int body : bodies) out.append(body);
}

bool KaUnlockedMapping::sharesSysVar(const KaUnlockedTransform& t) const {
  KtDArray<int> ids;
  t.sysVarIds(ids);
  for (int id : ids)
    for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next())
      for (KtListReadCursor<KaUnlockedTransform*> u(&c.item()->transforms()); !u.atEnd(); u.next())
        if (u.item() != &t && u.item()->usesSysVar(id)) return true;
  return false;
}

// ---- blend-effect maps, material texture index maps, includes ----

KaUnlockedMapping::BlendEffectMap* KaUnlockedMapping::findBlendEffectMap(const KtStr& sliderGroup) {
  const KaUnlockedMapping& self = *this;
  // The non-const lookup goes through the const one; casting the result back is sound because this
  // object is not const.
  return const_cast<BlendEffectMap*>(self.findBlendEffectMap(sliderGroup));
}

const KaUnlockedMapping::BlendEffectMap* KaUnlockedMapping::findBlendEffectMap(const KtStr& sliderGroup) const {
  for (KtListReadCursor<BlendEffectMap*> c(&blendEffectMaps_); !c.atEnd(); c.next())
    if (c.item()->sliderGroup == sliderGroup) return c.item();
  return nullptr;
}

void KaUnlockedMapping::addBlendEffectMap(const KtStr& sliderGroup, const KtArray<SliderVar>& sliders) {
  BlendEffectMap* map = new BlendEffectMap;
  map->sliderGroup = sliderGroup;
  for (const SliderVar& s : sliders) map->sliders.append(s);
  blendEffectMaps_.append(map);
}

void KaUnlockedMapping::removeBlendEffectMaps(const KtStr& sliderGroup) {
  std::vector<BlendEffectMap*> kept;
  for (KtListReadCursor<BlendEffectMap*> c(&blendEffectMaps_); !c.atEnd(); c.next()) {
    if (c.item()->sliderGroup == sliderGroup)
      delete c.item();
    else
      kept.push_back(c.item());
  }
  blendEffectMaps_.clear();
  for (BlendEffectMap* map : kept) blendEffectMaps_.append(map);
}

int KaUnlockedMapping::sliderSysVar(const char* sliderGroup, const KtStr& slider) const {
  for (KtListReadCursor<BlendEffectMap*> c(&blendEffectMaps_); !c.atEnd(); c.next()) {
    if (c.item()->sliderGroup != sliderGroup) continue;
    for (const SliderVar& s : c.item()->sliders)
      if (s.name == slider) return s.sysVarId;
  }
  return 0;
}

void KaUnlockedMapping::addMaterialTextureIndexMap(int materialId, int sysVarId) {
  MaterialTextureIndexMap* map = new MaterialTextureIndexMap;
  map->materialId = materialId;
  map->sysVarId = sysVarId;
  // Records are appended as given; neither this nor addInclude checks for duplicates.
  materialMaps_.append(map);
}

void KaUnlockedMapping::addInclude(const KtStr& fileName, int bodyIdOffset, int sysVarIdOffset) {
  Include* include = new Include;
  include->fileName = fileName;
  include->bodyIdOffset = bodyIdOffset;
  include->sysVarIdOffset = sysVarIdOffset;
  includes_.append(include);
}

void KaUnlockedMapping::deleteIncludes() { deleteRecords(includes_); }

// ---- comparison ----

bool KaUnlockedMapping::operator==(const KaUnlockedMapping& other) const {
  // With equal counts, the matched-id check below proves that other has no body id this mapping
  // lacks.
  if (bodyMaps_.count() != other.bodyMaps_.count()) return false;
  std::unordered_map<int, std::vector<const KaUnlockedBodyMap*>> others = byBodyId(other.bodyMaps_);
  std::unordered_set<int> matchedIds;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next()) {
    auto found = others.find(c.item()->bodyId());
    if (found == others.end()) return false;
    for (const KaUnlockedBodyMap* b : found->second)
      if (!(*b == *c.item())) return false;
    matchedIds.insert(found->first);
  }
  if (matchedIds.size() != others.size()) return false;

  if (blendEffectMaps_.count() != other.blendEffectMaps_.count()) return false;
  KtListReadCursor<BlendEffectMap*> a(&blendEffectMaps_), b(&other.blendEffectMaps_);
  // The cursors can advance together because the counts matched just above; this holds again for
  // the material maps and the includes.
  for (; !a.atEnd(); a.next(), b.next()) {
    const BlendEffectMap& x = *a.item();
    const BlendEffectMap& y = *b.item();
    if (x.sliderGroup != y.sliderGroup || x.sliders.count() != y.sliders.count()) return false;
    for (int i = 0; i < x.sliders.count(); ++i)
      if (x.sliders[i].name != y.sliders[i].name || x.sliders[i].sysVarId != y.sliders[i].sysVarId) return false;
  }

  if (materialMaps_.count() != other.materialMaps_.count()) return false;
  KtListReadCursor<MaterialTextureIndexMap*> m(&materialMaps_), n(&other.materialMaps_);
  for (; !m.atEnd(); m.next(), n.next())
    if (m.item()->materialId != n.item()->materialId || m.item()->sysVarId != n.item()->sysVarId) return false;

  if (includes_.count() != other.includes_.count()) return false;
  KtListReadCursor<Include*> i(&includes_), j(&other.includes_);
  for (; !i.atEnd(); i.next(), j.next()) {
    const Include* x = i.item();
    const Include* y = j.item();
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    if (x->fileName != y->fileName || x->bodyIdOffset != y->bodyIdOffset || x->sysVarIdOffset != y->sysVarIdOffset)
      return false;
  }
  return true;
}

bool KaUnlockedMapping::checkCompatible(const KaUnlockedMapping& source, const KaBodyTable* model) const {
  std::unordered_map<int, std::vector<const KaUnlockedBodyMap*>> sources = byBodyId(source.bodyMaps_);
  std::unordered_set<int> matchedIds;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next()) {
    int id = c.item()->bodyId();
    auto found = sources.find(id);
    // A body that only this mapping has is allowed; only the source's extra bodies fail below.
    if (found == sources.end()) continue;
    for (const KaUnlockedBodyMap* b : found->second) {
      if (*b == *c.item()) continue;
      KtStr name = bodyName(model, id);
      if (name.isNull())
        KtPushError("The transformations do not match for body with id of %d.", id);
      else
        KtPushError("The transformations do not match for body \"%s\".", name.chars());
      // Stops at the first difference, so only one message is pushed.
      return false;
    }
    matchedIds.insert(id);
  }
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&source.bodyMaps_); !c.atEnd(); c.next()) {
    int id = c.item()->bodyId();
    // Any source id left unmatched is a body this mapping lacks.
    if (matchedIds.count(id)) continue;
    KtStr name = bodyName(model, id);
    if (name.isNull())
      KtPushError("The source model has extra transformations for body with id of %d.", id);
    else
      KtPushError("The source model has extra transformations for body \"%s\".", name.chars());
    return false;
  }
  return true;
}

// ---- merging ----

void KaUnlockedMapping::checkMerge(const KaUnlockedMapping& base, const KaUnlockedMapping& sub, int bodyIdOffset,
                                   int sysVarIdOffset) {
  // Either argument may be this mapping.
  KaUnlockedMapping baseCopy, subCopy;
  // Copying first protects an aliased argument from the assignment to *this below, which clears
  // this mapping before reading its source.
  const KaUnlockedMapping& b = &base == this ? (baseCopy = base) : base;
  const KaUnlockedMapping& s = &sub == this ? (subCopy = sub) : sub;

  *this = b;
  // The merged result drops the includes, including any copied from base.
  deleteIncludes();
  // Example: base has 5 system variables. Offset -1 places sub's first id at 6, while offset 3
  // would place it at 4 and fail the overlap check.
  long long offset = sysVarIdOffset < 0 ? b.numSysVars_ : sysVarIdOffset;
  if (s.numSysVars_ >= 1) {
    // Every later failure returns with this mapping equal to base, except for its includes.
    if (1 + offset <= b.numSysVars_) {
      KtPushError("The resulting mapping would have overlapping system variable ids.");
      return;
    }
    // The sum is done in long long, so a huge offset is reported rather than wrapping around.
    if (s.numSysVars_ + offset > INT_MAX) {
      KtPushError("The resulting system variable id %lld would be invalid.", s.numSysVars_ + offset);
      return;
    }
  }
  int subVars = s.numSysVars_;
  int shift = int(offset);
  bool added = false;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&s.bodyMaps_); !c.atEnd(); c.next()) {
    long long newId = (long long)bodyIdOffset + c.item()->bodyId();
    // Body id 0 is refused here, although addBodyMap would accept it.
    if (newId < 1 || newId > kKaMaxBodyId) {
      KtPushError("The resulting body id %lld would be invalid.", newId);
      // Stops at the first bad body; the maps merged before it stay.
      break;
    }
    // Collisions are checked only against base's table.
    if (newId < b.table_.count() && b.table_[int(newId)]) {
      KtPushError("The resulting mapping would contain two mappings for body id %lld.", newId);
      break;
    }
    KaUnlockedBodyMap* copy = new KaUnlockedBodyMap(*c.item());
    copy->setBodyId(int(newId));
    // Only sub's own range is shifted. For example, with 4 variables and a shift of 5, id 2
    // becomes 7 and id 6 stays 6.
    copy->renumberSysVarsBy([subVars, shift](int id) { return id <= subVars ? id + shift : id; });
    // addBodyMap is called before the || so that it runs even once added is true.
    added = addBodyMap(copy) || added;
  }
  // Each body map added counts as added with addBodyMapCopy: the number of
  // system variables is recounted once at the end.
  if (added) updateNumSysVars();
}

// ---- KaLockedMapping ----

KtArray<int> KaLockedMapping::lockedSysVarIds(int bodyId) const {
  KtArray<int> out;
  const KaUnlockedBodyMap* map = bodyMap(bodyId);
  // Without a present locked set nothing counts as locked, so the result is empty.
  if (!locked_.present || !map) return out;
  KtDArray<int> ids;
  map->sysVarIds(ids);
  for (int id : ids)
    if (locked_.isLocked(id)) out.append(id);
  return out;
}

KtArray<int> KaLockedMapping::lockedCodes(int bodyId) const {
  KtArray<int> out;
  const KaUnlockedBodyMap* map = bodyMap(bodyId);
  if (!locked_.present || !map) return out;
  KtDArray<int> ids;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next()) {
    c.item()->sysVarIds(ids);
    // A transform without ids is skipped; otherwise it would count as all locked.
    if (ids.count() == 0) continue;
    bool all = true;
    for (int id : ids) all = all && locked_.isLocked(id);
    if (all) out.append(c.item()->transformationCode());
  }
  return out;
}

void KaLockedMapping::bodiesUsingSysVar(KtArray<int>& out, int id) const {
  out.resize(0);
  // This hides rather than overrides the base method, so a call through a KaUnlockedMapping
  // reference gets the unfiltered list.
  if (id == 0 || locked_.isLocked(id)) return;
  KaUnlockedMapping::bodiesUsingSysVar(out, id);
}
