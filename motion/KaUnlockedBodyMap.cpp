/*
 * Implements the body map: an owned list of transform pointers, the edits and queries over it,
 * attribute values kept in frames, and the id lists of the writable wrapper. Appends go straight
 * onto the list. Inserts in the middle copy the pointers into a vector, insert there and rebuild
 * the list with setItems, so no transform is copied or freed on the way. Transforms are deleted
 * only by deleteTransforms, replaceTransform and a refused insertAfterDof. The unlocked predicates
 * all go through anyTransform, and normalizeOrder reads them before it reorders anything.
 */
#include "motion/KaUnlockedBodyMap.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "math/KtQuaternion.h"
#include "motion/KaBodyPose.h"

namespace {

using Transforms = KtList<KaUnlockedTransform*>;

// The transforms in list order.
std::vector<KaUnlockedTransform*> itemsOf(const Transforms& list) {
  std::vector<KaUnlockedTransform*> items;
  items.reserve(list.count());
  for (KtListReadCursor<KaUnlockedTransform*> c(&list); !c.atEnd(); c.next()) items.push_back(c.item());
  return items;
}

// Makes the list hold exactly these transforms, in order; none is deleted.
void setItems(Transforms& list, const std::vector<KaUnlockedTransform*>& items) {
  // The list is cleared and refilled with the same pointers, so a caller can edit the vector from
  // itemsOf freely and then put it back.
  list.clear();
  for (KaUnlockedTransform* t : items) list.append(t);
}

// Only unlocked transforms count; rotations false takes every transform not of the rotation kinds,
// and axis -1 takes any axis.
bool anyTransform(const KaUnlockedBodyMap& map, bool rotations, int axis) {
  for (KtListReadCursor<KaUnlockedTransform*> c(&map.transforms()); !c.atEnd(); c.next()) {
    const KaUnlockedTransform* t = c.item();
    if (t->isRotationKind() != rotations || !t->isUnlocked()) continue;
    if (axis < 0 || t->axis() == axis) return true;
  }
  return false;
}

// The text of a double as a tag holds it: 16 significant digits, or 17 where
// 16 would not read back as the same value.
KtStr tagNumber(double v) {
  KtStr text;
  text.sprintf("%.16g", v);
  // A double printed with 17 significant digits always reads back as the same value, so the second
  // form is needed only when 16 digits lose it.
  if (std::strtod(text.chars(), nullptr) != v) text.sprintf("%.17g", v);
  return text;
}

// floor(v + 0.5), through an int where it fits.
float rounded(float v) {
  // Halves round up: 2.5 gives 3 and -2.5 gives -2.
  float r = std::floor(v + 0.5f);
  // The int conversion is done only inside the int range (float(INT_MAX) is 2^31, hence the strict
  // bound); NaN and larger values are returned as floor gives them.
  if (r >= float(INT_MIN) && r < float(INT_MAX)) return float(int(r));
  return r;
}

}  // namespace

// ---- KaBodyMapAttribute ----

KtStr KaBodyMapAttribute::tagName(int bodyId) const {
  KtStr tag;
  tag.sprintf("body%d.", bodyId);
  // A null name leaves just "body<id>.".
  if (!name.isNull()) tag.append(name);
  return tag;
}

bool KaBodyMapAttribute::value(double& out, int bodyId, const KaFrame& frame) const {
  // Ids count from 1 over the frame's values, so id k is at index k - 1; any other id falls
  // through to the user tags.
  if (sysVarId >= 1 && sysVarId <= frame.numValues()) {
    // The value passes through float, so it matches what setValue stores in a value.
    out = double(float(frame.values()[sysVarId - 1]));
    return true;
  }
  if (!frame.userTags()) return false;
  KtStr text = frame.userTagValue(tagName(bodyId));
  if (text.isNull()) return false;
  double v = 0.0;
  // On a tag that is no number, out keeps what it held.
  if (!text.toDouble(v)) return false;
  out = v;
  return true;
}

void KaBodyMapAttribute::setValue(KaFrame& frame, int bodyId, double v) const {
  if (sysVarId >= 1 && sysVarId <= frame.numValues()) {
    float f = float(v);
    // Kind 3 becomes a whole number; kind 4 is rounded first and then clamped, so 0.6 gives 1, 0.4
    // gives 0 and -3 gives 0.
    if (kind == 3) {
      f = rounded(f);
    } else if (kind == 4) {
      f = rounded(f);
      f = f < 0.0f ? 0.0f : (f < 1.0f ? f : 1.0f);
    }
    frame.values()[sysVarId - 1] = f;
    return;
  }
  // In the tag branch the kind plays no part: v is written as tagNumber prints it.
  frame.setUserTag(tagName(bodyId), tagNumber(v));
}

// ---- construction ----

KaUnlockedBodyMap::KaUnlockedBodyMap(int bodyId, const KtList<int>& order, const KtList<int>& sysVarIds)
    : bodyId_(bodyId) {
  setTransforms(order, sysVarIds);
}

KaUnlockedBodyMap::KaUnlockedBodyMap(const KaUnlockedBodyMap& other)
    : bodyId_(other.bodyId_), attributes_(other.attributes_) {
  copyTransformsFrom(other);
}

KaUnlockedBodyMap& KaUnlockedBodyMap::operator=(const KaUnlockedBodyMap& other) {
  // Without this check deleteTransforms would free the very transforms that copyTransformsFrom is
  // about to copy.
  if (this == &other) return *this;
  deleteTransforms();
  copyTransformsFrom(other);
  bodyId_ = other.bodyId_;
  attributes_ = other.attributes_;
  return *this;
}

KaUnlockedBodyMap::~KaUnlockedBodyMap() { deleteTransforms(); }

void KaUnlockedBodyMap::copyTransformsFrom(const KaUnlockedBodyMap& other) {
  // Each copy is made by KaMakeUnlockedTransform; a copy that comes back null is dropped by
  // insertAt.
  for (KtListReadCursor<KaUnlockedTransform*> c(&other.transforms_); !c.atEnd(); c.next()) appendCopy(*c.item());
}

KaUnlockedTransform* KaUnlockedBodyMap::transformAt(int position) const {
  KtDLListNode* node = transforms_.nthNode(position);
  // The node's data points at the cell holding the transform pointer.
  return node ? *static_cast<KaUnlockedTransform**>(node->data) : nullptr;
}

bool KaUnlockedBodyMap::isComplete() const {
  // Six transforms and no repeated code; the code is used directly as an index into seen.
  if (transforms_.count() != 6) return false;
  bool seen[7] = {false, false, false, false, false, false, false};
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next()) {
    int code = c.item()->transformationCode();
    if (seen[code]) return false;
    seen[code] = true;
  }
  return true;
}

// ---- editing ----

void KaUnlockedBodyMap::setTransforms(const KtList<int>& order, const KtList<int>& sysVarIds) {
  // The old transforms are freed first.
  deleteTransforms();
  int n = 0;
  // At most six entries of order are used; n counts every one, including codes that make no
  // transform.
  for (KtListReadCursor<int> c(&order); !c.atEnd() && n < 6; c.next(), ++n) {
    int code = c.item();
    // Code k takes sysVarIds entry k - 1: with ids (11, 12, 13, 14, 15, 16), code 4 gets 14; a
    // code outside 1 .. count gets 0.
    int id = code >= 1 && code - 1 < int(sysVarIds.count()) ? sysVarIds.at(code - 1) : 0;
    addTransform(code, id);
  }
}

KaUnlockedTransform* KaUnlockedBodyMap::insertAt(int position, KaUnlockedTransform* t) {
  // A null transform (a bad code, or a copy that failed) is passed on as null, so every add and
  // insert form returns null for it.
  if (!t) return nullptr;
  // Positions at or past the end, INT_MAX among them, append without rebuilding the list.
  if (position >= int(transforms_.count())) {
    transforms_.append(t);
    return t;
  }
  // Negative positions insert at the head.
  if (position < 0) position = 0;
  std::vector<KaUnlockedTransform*> items = itemsOf(transforms_);
  items.insert(items.begin() + position, t);
  setItems(transforms_, items);
  return t;
}

KaUnlockedTransform* KaUnlockedBodyMap::addTransform(int code, int sysVarId) {
  // INT_MAX always appends.
  return insertAt(INT_MAX, KaMakeSimpleTransform(code, sysVarId));
}

KaUnlockedTransform* KaUnlockedBodyMap::appendCombTransform(int code, const KtArray<int>& ids,
                                                            const KtArray<float>& coefficients, float constant) {
  return insertAt(INT_MAX, KaMakeCombTransform(code, ids, coefficients, constant));
}

KaUnlockedTransform* KaUnlockedBodyMap::appendCopy(const KaUnlockedTransform& t) {
  return insertAt(INT_MAX, KaMakeUnlockedTransform(t));
}

KaUnlockedTransform* KaUnlockedBodyMap::insertTransform(int position, int code, int sysVarId) {
  return insertAt(position, KaMakeSimpleTransform(code, sysVarId));
}

KaUnlockedTransform* KaUnlockedBodyMap::insertCombTransform(int position, int code, const KtArray<int>& ids,
                                                            const KtArray<float>& coefficients, float constant) {
  return insertAt(position, KaMakeCombTransform(code, ids, coefficients, constant));
}

void KaUnlockedBodyMap::replaceTransform(int position, const KaUnlockedTransform& t) {
  KtDLListNode* node = transforms_.nthNode(position);
  if (!node) return;
  // The copy is made before the old transform is deleted, so t may be the very transform at that
  // position.
  KaUnlockedTransform* copy = KaMakeUnlockedTransform(t);
  if (!copy) return;
  // The pointer is replaced inside the existing node; the list's order and size stay as they were.
  KaUnlockedTransform*& cell = *static_cast<KaUnlockedTransform**>(node->data);
  delete cell;
  cell = copy;
}

bool KaUnlockedBodyMap::insertAfterDof(int dofIndex, KaUnlockedTransform* t) {
  if (!t) return false;
  std::vector<KaUnlockedTransform*> items = itemsOf(transforms_);
  for (size_t i = 0; i < items.size(); ++i) {
    // Only the first transform with that dof index is used as the anchor.
    if (items[i]->dofIndex() != dofIndex) continue;
    items.insert(items.begin() + long(i) + 1, t);
    setItems(transforms_, items);
    return true;
  }
  // t is owned from the call on, so after a false return the caller must not use it.
  delete t;
  return false;
}

void KaUnlockedBodyMap::deleteTransforms() {
  // removeLast hands back the heap cell holding the pointer, null once the list is empty; both the
  // transform and the cell are freed.
  while (KaUnlockedTransform** cell = transforms_.removeLast()) {
    delete *cell;
    delete cell;
  }
}

void KaUnlockedBodyMap::normalizeOrder() {
  // An incomplete body map is left untouched.
  if (!isComplete()) return;
  std::vector<KaUnlockedTransform*> items;
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next())
    if (c.item()->isUnlocked()) items.push_back(c.item());

  // Inserts the transform of dof index `dof` right after the one of index
  // `anchor` (at the head for anchor -1); nothing when the anchor is missing.
  auto placeAfter = [&](int dof, int anchor) {
    // The transform is looked up in transforms_, which stays unchanged until the end, so it is
    // found whether or not items holds it yet.
    KaUnlockedTransform* t = findByDof(dof);
    if (!t) return;
    if (anchor < 0) {
      items.insert(items.begin(), t);
      return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i]->dofIndex() == anchor) {
        items.insert(items.begin() + long(i) + 1, t);
        return;
      }
    }
  };
  // The predicates and the searches above look at the list as it was.
  bool tx = KaHasUnlockedTranslationX(*this), ty = KaHasUnlockedTranslationY(*this);
  bool tz = KaHasUnlockedTranslationZ(*this), rz = KaHasUnlockedRotationZ(*this);
  bool ry = KaHasUnlockedRotationY(*this), rx = KaHasUnlockedRotationX(*this);
  // With every transform locked, items starts empty and these calls build the dof order 3, 4, 5,
  // 2, 1, 0, provided each dof index is present.
  if (!tx) placeAfter(3, -1);
  if (!ty) placeAfter(4, 3);
  if (!tz) placeAfter(5, 4);
  if (!rz) placeAfter(2, 5);
  if (!ry) placeAfter(1, 2);
  if (!rx) placeAfter(0, 1);
  // A complete body map gets every transform back; anything else stays as it was.
  if (items.size() == transforms_.count()) setItems(transforms_, items);
}

// ---- queries ----

KaUnlockedTransform* KaUnlockedBodyMap::findTransform(int type, int axis) const {
  // Combination types do not match the simple types, so the simple accessors never return a
  // combination.
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next())
    if (c.item()->type() == type && c.item()->axis() == axis) return c.item();
  return nullptr;
}

KaUnlockedTransform* KaUnlockedBodyMap::transform(int code) const {
  int axis = -1, kind = 0;
  // Kind 0 marks a code that is not valid; kind 2 selects the rotation kinds and any other kind
  // the translation kinds, simple or combination alike.
  KaDecodeRotationOrder(code, axis, kind);
  if (kind == 0) return nullptr;
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next()) {
    const KaUnlockedTransform* t = c.item();
    if (t->axis() == axis && t->isRotationKind() == (kind == 2)) return c.item();
  }
  return nullptr;
}

KaUnlockedTransform* KaUnlockedBodyMap::findByDof(int dofIndex) const {
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next())
    if (c.item()->dofIndex() == dofIndex) return c.item();
  return nullptr;
}

int KaUnlockedBodyMap::codeAt(int position) const {
  const KaUnlockedTransform* t = transformAt(position);
  return t ? t->transformationCode() : -1;
}

void KaUnlockedBodyMap::transformationOrder(KtList<int>& out) const {
  out.clear();
  // Always six entries: a map of four transforms ends with -1, -1.
  for (int i = 0; i < 6; ++i) out.append(codeAt(i));
}

void KaUnlockedBodyMap::rotationOrder(KtArray<int>& out) const {
  if (out.count() < 3) out.resize(3);
  int n = 0;
  for (int i = 0; i < 6 && n < 3; ++i) {
    int code = codeAt(i);
    // Rotation codes map to axis numbers 1-3; entries past the last one written keep what they
    // held.
    if (code >= kKaCodeRX && code <= kKaCodeRZ) out[n++] = code - 3;
  }
}

int KaUnlockedBodyMap::rotationAxes(int out[3]) const {
  int n = 0;
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd() && n < 3; c.next()) {
    const KaUnlockedTransform* t = c.item();
    // Locked and combination rotations are counted too; axis 0-2 becomes 1-3.
    if (t->isRotationKind()) out[n++] = t->axis() + 1;
  }
  return n;
}

int KaUnlockedBodyMap::rotationAxes(KtArray<int>& out) const {
  int axes[3];
  int n = rotationAxes(axes);
  if (out.count() < 3) out.resize(3);
  // Entries from n on keep their earlier values.
  for (int i = 0; i < n; ++i) out[i] = axes[i];
  return n;
}

void KaUnlockedBodyMap::unlockedRotationAxes(KtArray<int>& out) const {
  out.resize(0);
  int axes[3];
  int n = rotationAxes(axes);
  for (int i = 0; i < n; ++i) {
    // Each axis is tested through the predicates, so a locked rotation is kept when any other
    // rotation about the same axis is unlocked.
    bool unlocked = (axes[i] == 1 && KaHasUnlockedRotationX(*this)) ||
                    (axes[i] == 2 && KaHasUnlockedRotationY(*this)) || (axes[i] == 3 && KaHasUnlockedRotationZ(*this));
    if (unlocked) out.append(axes[i]);
  }
}

namespace {

// Appends the ids of the transforms that pass the filter.
template <class Filter>
void appendIds(const Transforms& list, KtArray<int>& out, Filter pass) {
  KtDArray<int> ids;
  for (KtListReadCursor<KaUnlockedTransform*> c(&list); !c.atEnd(); c.next()) {
    if (!pass(*c.item())) continue;
    c.item()->sysVarIds(ids);
    // Each transform's ids are appended as sysVarIds gives them, repeats included.
    for (int id : ids) out.append(id);
  }
}

}  // namespace

void KaUnlockedBodyMap::sysVarIds(KtArray<int>& out) const {
  appendIds(transforms_, out, [](const KaUnlockedTransform&) { return true; });
}

void KaUnlockedBodyMap::translationSysVarIds(KtArray<int>& out) const {
  appendIds(transforms_, out, [](const KaUnlockedTransform& t) { return t.isTranslationKind(); });
}

void KaUnlockedBodyMap::rotationSysVarIds(KtArray<int>& out) const {
  appendIds(transforms_, out, [](const KaUnlockedTransform& t) { return t.isRotationKind(); });
}

bool KaUnlockedBodyMap::usesSysVar(int id) const {
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next())
    if (c.item()->usesSysVar(id)) return true;
  return false;
}

void KaUnlockedBodyMap::transformsUsingSysVar(int id, KtList<KaUnlockedTransform*>& out) const {
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next())
    if (c.item()->usesSysVar(id)) out.append(c.item());
}

void KaUnlockedBodyMap::renumberSysVars(const KtArray<int>& table) {
  // renumberSysVarsBy calls this only for ids of at least 1, so the index stays in range: with
  // table (7, 9), id 2 becomes 9 and id 3 stays 3.
  renumberSysVarsBy([&table](int id) { return id <= table.count() ? table[id - 1] : id; });
}

void KaUnlockedBodyMap::orientation(float quat[4], const KaFrameValues& values) const {
  KtCoordSystem cs;
  KaBodyCoordSystem(cs, values, KaReadOnlyBodyMapWrapper(this));
  KtRotMatrix r;
  cs.getRotation(r);
  KtQuaternion q;
  // The result is reordered so that w comes first.
  KtRotationToQuaternion(r, q);
  quat[0] = q.w;
  quat[1] = q.x;
  quat[2] = q.y;
  quat[3] = q.z;
}

bool KaUnlockedBodyMap::sameTransforms(const KaUnlockedBodyMap& other) const {
  // Equal counts let the parallel walk cover both lists entirely.
  if (transforms_.count() != other.transforms_.count()) return false;
  KtListReadCursor<KaUnlockedTransform*> a(&transforms_), b(&other.transforms_);
  for (; !a.atEnd() && !b.atEnd(); a.next(), b.next())
    if (!a.item()->equals(*b.item())) return false;
  if (attributes_.count() != other.attributes_.count()) return false;
  // Attributes are compared position by position, so the same attributes in a different order are
  // not equal.
  for (int i = 0; i < attributes_.count(); ++i) {
    const KaBodyMapAttribute& x = attributes_[i];
    const KaBodyMapAttribute& y = other.attributes_[i];
    if (x.name != y.name || x.sysVarId != y.sysVarId || x.kind != y.kind) return false;
  }
  return true;
}

bool KaUnlockedBodyMap::operator==(const KaUnlockedBodyMap& other) const {
  return bodyId_ == other.bodyId_ && sameTransforms(other);
}

void KaUnlockedBodyMap::print(std::ostream& out) const {
  out << bodyId_ << "  ";
  bool first = true;
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next()) {
    // Transforms are separated by a line end with a flush, and none follows the last.
    if (!first) out << '\n' << std::flush;
    first = false;
    c.item()->print(out);
  }
}

std::ostream& operator<<(std::ostream& out, const KaUnlockedBodyMap& map) {
  map.print(out);
  return out;
}

// ---- attributes ----

KaBodyMapAttribute* KaUnlockedBodyMap::findAttribute(const KtStr& name, int* index) {
  const KaUnlockedBodyMap& self = *this;
  // The const search is reused; casting away const is sound here because this object is not const.
  return const_cast<KaBodyMapAttribute*>(self.findAttribute(name, index));
}

const KaBodyMapAttribute* KaUnlockedBodyMap::findAttribute(const KtStr& name, int* index) const {
  for (int i = 0; i < attributes_.count(); ++i) {
    const KtStr& own = attributes_[i].name;
    // A null name matches only another null name; other names match without regard to case, so
    // "Mass" finds "mass".
    bool equal = own.isNull() || name.isNull() ? own.isNull() && name.isNull() : own.compareNoCase(name.chars()) == 0;
    if (equal) {
      if (index) *index = i;
      return &attributes_[i];
    }
  }
  if (index) *index = -1;
  return nullptr;
}

bool KaUnlockedBodyMap::hasInterpolatedAttributes() const {
  for (const KaBodyMapAttribute& a : attributes_)
    if (a.kind >= 1 && a.kind <= 4) return true;
  return false;
}

// ---- predicates ----

bool KaHasUnlockedTranslation(const KaUnlockedBodyMap& map) { return anyTransform(map, false, -1); }
bool KaHasUnlockedTranslationX(const KaUnlockedBodyMap& map) { return anyTransform(map, false, 0); }
bool KaHasUnlockedTranslationY(const KaUnlockedBodyMap& map) { return anyTransform(map, false, 1); }
bool KaHasUnlockedTranslationZ(const KaUnlockedBodyMap& map) { return anyTransform(map, false, 2); }
bool KaHasUnlockedRotation(const KaUnlockedBodyMap& map) { return anyTransform(map, true, -1); }
bool KaHasUnlockedRotationX(const KaUnlockedBodyMap& map) { return anyTransform(map, true, 0); }
bool KaHasUnlockedRotationY(const KaUnlockedBodyMap& map) { return anyTransform(map, true, 1); }
bool KaHasUnlockedRotationZ(const KaUnlockedBodyMap& map) { return anyTransform(map, true, 2); }

// ---- KaWritableBodyMapWrapper ----

void KaWritableBodyMapWrapper::unlockedSysVarIds(KtArray<int>& out) const {
  // A wrapper without a body map appends nothing.
  if (!bodyMap_) return;
  KtDArray<int> ids;
  bodyMap_->sysVarIds(ids);
  for (int id : ids)
    if (!KaIsLockedSysVar(locked_, id)) out.append(id);
}

void KaWritableBodyMapWrapper::kindSysVarIds(KtArray<int>& out, bool rotations) const {
  if (!bodyMap_) return;
  KtDArray<int> ids;
  for (KtListReadCursor<KaUnlockedTransform*> c(&bodyMap_->transforms()); !c.atEnd(); c.next()) {
    KaTransformView view(c.item(), locked_);
    view.unlockedSysVarIds(ids);
    // A transform whose ids are all locked is skipped.
    if (ids.count() == 0) continue;
    int type = view.effectiveType();
    // The kind follows the view's effective type under the locked set, not the transform's own
    // type; only kRotation and kCombRotation count as rotations, every other type as translation.
    bool rotation = type == KaUnlockedTransform::kRotation || type == KaUnlockedTransform::kCombRotation;
    if (rotation != rotations) continue;
    for (int id : ids) out.append(id);
  }
}

void KaWritableBodyMapWrapper::rotationSysVarIds(KtArray<int>& out) const { kindSysVarIds(out, true); }

void KaWritableBodyMapWrapper::translationSysVarIds(KtArray<int>& out) const { kindSysVarIds(out, false); }

bool KaWritableBodyMapWrapper::hasSameLockedIds(const KaWritableBodyMapWrapper& a, const KaWritableBodyMapWrapper& b) {
  return KaAttributeRecordsEqual(a.locked_, b.locked_);
}
