/*
 * Implements the transforms of a body map and how they move a coordinate system: a simple
 * transform reads one system variable, and a combination (KaSysVarComb) evaluates a constant plus
 * weighted variables. Values are taken from KaFrameValues at index id - 1; ids outside that range
 * read as 0 and are never written. Factories build transforms either from another transform or
 * from a code 1 to 6, which KaDecodeRotationOrder splits into an axis and a translation or
 * rotation kind. KaTransformView shows a transform through a locked set: a simple transform whose
 * variable is locked reports itself as the combination kind, and locked ids are left out of its
 * unlocked ids.
 */
#include "motion/KaUnlockedTransform.h"

#include <ostream>

#include "math/KtPoint.h"

namespace {

// The index of system variable id in the values, or -1 when it has none there.
int valueIndex(const KaFrameValues& values, int id) { return id >= 1 && id <= values.count() ? id - 1 : -1; }

// A line end as the text forms write it: a newline and a flush.
void lineEnd(std::ostream& out) { out << '\n' << std::flush; }

void moveOrTurn(const KaUnlockedTransform& t, float v, KtCoordSystem& cs) {
  int axis = t.axis();
  // An axis outside 0 to 2 leaves cs unchanged.
  if (axis < 0 || axis > 2) return;
  if (t.isTranslationKind()) {
    // A translation adds v times the axis row to elements 12 to 15. For example, axis 1 with v = 2
    // adds 2·m[4+c] to each m[12+c].
    for (int c = 0; c < 4; ++c) cs.m[12 + c] += v * cs.m[4 * axis + c];
  } else if (axis == 0) {
    cs.rotateX(v);
  } else if (axis == 1) {
    cs.rotateY(v);
  } else {
    cs.rotateZ(v);
  }
}

// The class word of the text form.
const char* printWord(int type) {
  // The default case covers kCombRotation and any other type value.
  switch (type) {
    case KaUnlockedTransform::kTranslation:
      return "Translation";
    case KaUnlockedTransform::kCombTranslation:
      return "CombTranslation";
    case KaUnlockedTransform::kRotation:
      return "Rotation";
    default:
      return "CombRotation";
  }
}

void printHead(std::ostream& out, const KaUnlockedTransform& t) {
  out << printWord(t.type()) << "  ";
  KtWriteAxisName(out, t.axis());
  out << "  ";
}

// Indexed by code - 1, so code 1 is "tx" and code 6 is "rz"; KaParseTransformationCode reads them
// back without regard to case.
const char* const kCodeNames[6] = {"tx", "ty", "tz", "rx", "ry", "rz"};

}  // namespace

// ---- KaUnlockedTransform ----

bool KaUnlockedTransform::equals(const KaUnlockedTransform& other) const {
  // The base compares only type and axis; subclasses add their variable or combination comparison.
  return type_ == other.type_ && axis_ == other.axis_;
}

KtStr KaUnlockedTransform::typeName(bool shortName) const { return KaTransformTypeName(type_, shortName); }

int KaUnlockedTransform::transformationCode() const {
  // Translations map to codes 1 to 3 and rotations to 4 to 6, and an invalid axis counts as X. For
  // example, a rotation about axis 2 gives 6.
  int axisNumber = axis_ >= 0 && axis_ <= 2 ? axis_ + 1 : 1;
  return isRotationKind() ? axisNumber + 3 : axisNumber;
}

int KaUnlockedTransform::dofIndex() const {
  // Rotations map to 0 to 2 and translations to 3 to 5; an invalid axis gives 3, the same as a
  // translation along X.
  if (axis_ < 0 || axis_ > 2) return 3;
  return isRotationKind() ? axis_ : axis_ + 3;
}

// A combination yields all of its ids as stored, repeats included; a simple transform yields its
// id only when it is 1 or more, so id 0 gives an empty list.
void KaUnlockedTransform::sysVarIds(KtArray<int>& out) const {
  out.resize(0);
  if (const KaSysVarComb* comb = combination()) {
    out = comb->ids();
  } else if ((type_ == kTranslation || type_ == kRotation) && sysVarId() >= 1) {
    out.append(sysVarId());
  }
}

// A combination is matched on any stored id; a simple transform matches only when its id is 1 or
// more.
bool KaUnlockedTransform::usesSysVar(int id) const {
  if (const KaSysVarComb* comb = combination()) {
    for (int v : comb->ids())
      if (v == id) return true;
    return false;
  }
  int own = sysVarId();
  return own >= 1 && own == id;
}

std::ostream& operator<<(std::ostream& out, const KaUnlockedTransform& t) {
  t.print(out);
  return out;
}

// ---- simple transforms ----

float Ka_SimpleTransform::value(const KaFrameValues& values) const {
  int i = valueIndex(values, sysVarId_);
  return i < 0 ? 0.0f : float(values[i]);
}

void Ka_SimpleTransform::setValue(KaFrameValues& values, float v) const {
  int i = valueIndex(values, sysVarId_);
  if (i >= 0) values[i] = v;
}

void Ka_SimpleTransform::apply(const KaFrameValues& values, KtCoordSystem& cs) const {
  // Id 0 returns before moveOrTurn; any other out-of-range id still applies, with the value 0.
  if (sysVarId_ == 0) return;
  moveOrTurn(*this, value(values), cs);
}

void Ka_SimpleTransform::print(std::ostream& out) const {
  printHead(out, *this);
  out << sysVarId_;
}

bool Ka_SimpleTransform::equals(const KaUnlockedTransform& other) const {
  // Compares against other.sysVarId(); a combination never matches here, because the base check
  // compares types first.
  return KaUnlockedTransform::equals(other) && sysVarId_ == other.sysVarId();
}

// ---- KaSysVarComb ----

KaSysVarComb::KaSysVarComb(const KtArray<float>& coefficients, const KtArray<int>& ids, float constant)
    : constant_(constant) {
  // The arrays pair by index; a longer one loses its unpaired tail.
  int n = coefficients.count() < ids.count() ? coefficients.count() : ids.count();
  // For example, 3 coefficients and 2 ids give 2 terms, and the third coefficient is dropped.
  for (int k = 0; k < n; ++k) addTerm(ids[k], coefficients[k]);
}

KaSysVarComb::KaSysVarComb(const KaTransformView& view, const KaSysVarComb& comb, const KaFrameValues& values)
    : constant_(comb.constant_) {
  // Locked variables are folded into the constant. For example, 1 + 2·v3 + 4·v5 with v3 locked at
  // 0.5 becomes 2 + 4·v5.
  for (int k = 0; k < comb.termCount(); ++k) {
    int id = comb.ids_[k];
    float c = comb.coefficients_[k];
    if (KaIsLockedSysVar(view.locked(), id)) {
      int i = valueIndex(values, id);
      constant_ += c * (i < 0 ? 0.0f : float(values[i]));
    } else {
      addTerm(id, c);
    }
  }
}

float KaSysVarComb::value(const KaFrameValues& values) const {
  float v = constant_;
  for (int k = 0; k < ids_.count(); ++k) {
    int i = valueIndex(values, ids_[k]);
    // Ids outside the values contribute nothing, so they act as 0.
    if (i >= 0) v += coefficients_[k] * float(values[i]);
  }
  return v;
}

void KaSysVarComb::setValue(KaFrameValues& values, float t) const {
  // Sums in double; each value is rounded through float first so the sum matches what value()
  // computes.
  double s = 0.0, q = 0.0;
  for (int k = 0; k < ids_.count(); ++k) {
    int i = valueIndex(values, ids_[k]);
    if (i < 0) continue;
    s += double(coefficients_[k]) * double(float(values[i]));
    q += double(coefficients_[k]) * double(coefficients_[k]);
  }
  // With no in-range terms, all coefficients zero, or a NaN in q, the values are left unchanged.
  if (!(q > 0.0)) return;
  double d = double(t) - (double(constant_) + s);
  for (int k = 0; k < ids_.count(); ++k) {
    int i = valueIndex(values, ids_[k]);
    // Each variable moves by d·c/q, which shifts the sum by exactly d. For example, with constant
    // 0, v1 + v2, both at 0 and t = 2: q = 2 and d = 2, so each becomes 1 and the sum is 2.
    if (i >= 0) values[i] = float(double(float(values[i])) + d * double(coefficients_[k]) / q);
  }
}

bool KaSysVarComb::operator==(const KaSysVarComb& other) const {
  // Written as !(==), so a NaN constant or coefficient never compares equal; terms must also match
  // in order.
  if (!(constant_ == other.constant_)) return false;
  if (coefficients_.count() != other.coefficients_.count() || ids_.count() != other.ids_.count()) return false;
  for (int k = 0; k < coefficients_.count(); ++k)
    if (!(coefficients_[k] == other.coefficients_[k])) return false;
  for (int k = 0; k < ids_.count(); ++k)
    if (ids_[k] != other.ids_[k]) return false;
  return true;
}

void KaSysVarComb::addTerm(int id, float coefficient) {
  ids_.append(id);
  coefficients_.append(coefficient);
}

void KaSysVarComb::removeTerm(int position) {
  // A position out of range is ignored.
  if (position < 0 || position >= termCount()) return;
  ids_.removeAt(position);
  coefficients_.removeAt(position);
}

void KaSysVarComb::removeTerms(const KtArray<int>& positions) {
  KtDArray<float> coefficients;
  KtDArray<int> ids;
  // positions may be in any order and may repeat; the kept terms stay in their original order.
  for (int k = 0; k < termCount(); ++k) {
    bool listed = false;
    for (int p : positions) listed = listed || p == k;
    if (listed) continue;
    ids.append(ids_[k]);
    coefficients.append(coefficients_[k]);
  }
  ids_ = ids;
  coefficients_ = coefficients;
}

void KaSysVarComb::print(std::ostream& out) const {
  out << "  System Variables:";
  lineEnd(out);
  for (int id : ids_) {
    out << "  " << id;
    lineEnd(out);
  }
  out << "  Coefficients:";
  lineEnd(out);
  for (int k = 0; k < coefficients_.count(); ++k) {
    out << "  " << double(coefficients_[k]);
    // No line end follows the last coefficient; the caller ends that line.
    if (k + 1 < coefficients_.count()) lineEnd(out);
  }
}

// ---- combination transforms ----

void Ka_CombTransform::apply(const KaFrameValues& values, KtCoordSystem& cs) const {
  // Unlike simple transforms, there is no id-0 skip: an empty combination still applies its
  // constant.
  moveOrTurn(*this, value(values), cs);
}

void Ka_CombTransform::print(std::ostream& out) const {
  printHead(out, *this);
  lineEnd(out);
  KaSysVarComb::print(out);
}

bool Ka_CombTransform::equals(const KaUnlockedTransform& other) const {
  const KaSysVarComb* comb = other.combination();
  // The base check runs first; other must also have a combination, and then its terms and constant
  // are compared.
  return KaUnlockedTransform::equals(other) && comb && static_cast<const KaSysVarComb&>(*this) == *comb;
}

// ---- factory ----

KaUnlockedTransform* KaMakeUnlockedTransform(const KaUnlockedTransform& t) {
  // The new transform belongs to the caller; a combination type without a combination gives
  // nullptr.
  switch (t.type()) {
    case KaUnlockedTransform::kTranslation:
      return new KaTranslation(t.axis(), t.sysVarId());
    case KaUnlockedTransform::kRotation:
      return new KaRotation(t.axis(), t.sysVarId());
    case KaUnlockedTransform::kCombTranslation:
      return t.combination() ? new KaCombTranslation(t.axis(), *t.combination()) : nullptr;
    case KaUnlockedTransform::kCombRotation:
      return t.combination() ? new KaCombRotation(t.axis(), *t.combination()) : nullptr;
    default:
      return nullptr;
  }
}

KaUnlockedTransform* KaMakeSimpleTransform(int code, int sysVarId) {
  // KaDecodeRotationOrder leaves its outputs unchanged for a bad code, so kind stays 0 and nullptr
  // is returned.
  int axis = -1, kind = 0;
  KaDecodeRotationOrder(code, axis, kind);
  if (kind == 1) return new KaTranslation(axis, sysVarId);
  if (kind == 2) return new KaRotation(axis, sysVarId);
  return nullptr;
}

KaUnlockedTransform* KaMakeCombTransform(int code, const KtArray<int>& ids, const KtArray<float>& coefficients,
                                         float constant) {
  int axis = -1, kind = 0;
  KaDecodeRotationOrder(code, axis, kind);
  // Coefficients come before ids here, the order the combination constructors take.
  if (kind == 1) return new KaCombTranslation(axis, coefficients, ids, constant);
  if (kind == 2) return new KaCombRotation(axis, coefficients, ids, constant);
  return nullptr;
}

// ---- names and codes ----

void KaDecodeRotationOrder(int code, int& axis, int& kind) {
  if (code < kKaCodeTX || code > kKaCodeRZ) return;
  // For example, code 5 gives axis 1 and kind 2, a rotation about Y; code 3 gives axis 2 and kind
  // 1.
  axis = (code - 1) % 3;
  kind = code <= kKaCodeTZ ? 1 : 2;
}

KtStr KaTransformTypeName(int type, bool shortName) {
  static const char* const kLong[4] = {"Translation", "Combination Translation", "Rotation", "Combination Rotation"};
  static const char* const kShort[4] = {"T", "CT", "R", "CR"};
  // Both tables are indexed by the type value; a value outside 0 to 3 gives a null string.
  if (type < 0 || type > 3) return KtStr();
  return KtStr(shortName ? kShort[type] : kLong[type]);
}

KtStr KaAxisName(const KaUnlockedTransform& t, bool shortName) {
  static const char* const kLetters[3] = {"X", "Y", "Z"};
  int axis = t.axis();
  // An invalid axis gives an empty short name and the long name "Axis"; valid long names have no
  // space, as in "XAxis".
  if (axis < 0 || axis > 2) return shortName ? KtStr() : KtStr("Axis");
  KtStr name(kLetters[axis]);
  if (!shortName) name.append("Axis");
  return name;
}

KtStr KaTransformationCodeName(int code) {
  if (code < kKaCodeTX || code > kKaCodeRZ) return KtStr();
  return KtStr(kCodeNames[code - 1]);
}

int KaParseTransformationCode(const KtStr& text) {
  // A null string or any text that is not a code name gives -1; for example, "RY" gives 5.
  if (text.isNull()) return -1;
  for (int code = kKaCodeTX; code <= kKaCodeRZ; ++code)
    if (text.compareNoCase(kCodeNames[code - 1]) == 0) return code;
  return -1;
}

// ---- KaTransformView ----

namespace {

// True for a simple transform whose id the set locks.
bool lockedSimple(const KaUnlockedTransform& t, const KaLockedSysVarSet* locked) {
  // Combinations are excluded here; their locked ids are handled term by term.
  return !t.isCombination() && t.sysVarId() >= 1 && KaIsLockedSysVar(locked, t.sysVarId());
}

}  // namespace

int KaTransformView::effectiveType() const {
  int type = transform_->type();
  // A simple transform with a locked id reports the combination kind of the same motion; for
  // example, a locked kRotation reports kCombRotation.
  if (lockedSimple(*transform_, locked_))
    return type == KaUnlockedTransform::kTranslation ? KaUnlockedTransform::kCombTranslation
                                                     : KaUnlockedTransform::kCombRotation;
  return type;
}

void KaTransformView::unlockedSysVarIds(KtArray<int>& out) const {
  KtDArray<int> all;
  transform_->sysVarIds(all);
  out.resize(0);
  for (int id : all)
    if (!KaIsLockedSysVar(locked_, id)) out.append(id);
}

bool KaTransformView::isUnlockedSysVar(int id) const {
  // Returns false at once when the transform reports isUnlocked() as false, before any id is
  // looked at.
  if (!transform_->isUnlocked()) return false;
  KtDArray<int> ids;
  unlockedSysVarIds(ids);
  for (int v : ids)
    if (v == id) return true;
  return false;
}

bool KaTransformView::unlockedSysVarId(int& id) const {
  // Only a simple transform with an unlocked id of 1 or more sets id; otherwise id is left
  // unchanged.
  if (transform_->isCombination() || transform_->sysVarId() < 1) return false;
  if (KaIsLockedSysVar(locked_, transform_->sysVarId())) return false;
  id = transform_->sysVarId();
  return true;
}

KtStr KaTransformView::typeName(bool shortName) const { return KaTransformTypeName(effectiveType(), shortName); }

bool KaAttributeRecordsEqual(const KaLockedSysVarSet* a, const KaLockedSysVarSet* b) {
  bool aSet = a && !a->ids.empty();
  bool bSet = b && !b->ids.empty();
  // A null set and a set with no ids count as the same; only two non-empty sets have their ids and
  // present compared.
  if (!aSet && !bSet) return true;
  if (aSet != bSet) return false;
  return a->ids == b->ids && a->present == b->present;
}
