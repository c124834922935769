#pragma once
// KaUnlockedBodyMap says how the system variables of a frame move one body: an
// ordered list of unlocked transforms applied in list order to the body's
// coordinate system, the body's id, and named attributes whose values frames
// carry. A complete body map holds exactly one transform per transformation
// code 1-6 (TX, TY, TZ, RX, RY, RZ); the record reader and the constructor
// make complete ones. On a body map that is not complete the accessors of the
// simple transforms give null and id 0, the fixed outputs hold what they find
// (at most three entries), and normalizeOrder changes nothing.
//
// The body map owns its transforms: it deletes them, and copies copy them.
// Positions count from 0 over the list. Nothing here reports on the message
// stack. The wrappers view a body map (with a mapping's locked set) and own
// nothing.

#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "motion/KaFrame.h"
#include "motion/KaUnlockedTransform.h"

// A named value of a body that frames carry: among the frame's values when its
// id lies from 1 to the frame's number of values, else in the frame's user tag
// "body<id>.<name>". Kind 3 is an integer and kind 4 a flag (0 or 1), both
// rounded when stored; kinds 1-4 are interpolated between frames.
struct KaBodyMapAttribute {
  KaBodyMapAttribute() = default;
  KaBodyMapAttribute(const KtStr& n, int id, int k) : name(n), sysVarId(id), kind(k) {}

  // "body<bodyId>.<name>".
  KtStr tagName(int bodyId) const;
  // The value the frame holds; false when it is in no value and no tag, or
  // the tag's text is no number.
  bool value(double& out, int bodyId, const KaFrame& frame) const;
  // Stores v (rounded for kinds 3 and 4) in the frame's value or user tag.
  void setValue(KaFrame& frame, int bodyId, double v) const;

  KtStr name;
  int sysVarId = 0;
  int kind = 0;
};

class KaUnlockedBodyMap {
public:
  // An empty body map (body id -1 is the record reader's "not yet read").
  explicit KaUnlockedBodyMap(int bodyId = -1) : bodyId_(bodyId) {}
  // setTransforms(order, sysVarIds).
  KaUnlockedBodyMap(int bodyId, const KtList<int>& order, const KtList<int>& sysVarIds);
  KaUnlockedBodyMap(const KaUnlockedBodyMap& other);
  KaUnlockedBodyMap& operator=(const KaUnlockedBodyMap& other);
  ~KaUnlockedBodyMap();

  int bodyId() const { return bodyId_; }
  void setBodyId(int id) { bodyId_ = id; }
  const KtList<KaUnlockedTransform*>& transforms() const { return transforms_; }
  int transformCount() const { return int(transforms_.count()); }
  // The transform at the position; null past the end.
  KaUnlockedTransform* transformAt(int position) const;
  KtDArray<KaBodyMapAttribute>& attributes() { return attributes_; }
  const KtDArray<KaBodyMapAttribute>& attributes() const { return attributes_; }
  // One transform for each code 1-6.
  bool isComplete() const;

  // ---- editing; the add forms return the new transform, or null for a bad code ----

  // Replaces the list: for each of the six codes of order in turn, the simple
  // transform of that code with sysVarIds entry code - 1 (0 past its end).
  void setTransforms(const KtList<int>& order, const KtList<int>& sysVarIds);
  // Appends the simple transform of the code (1-3 translation along X, Y, Z,
  // 4-6 rotation about X, Y, Z) driven by the system variable; id 0 makes it locked.
  KaUnlockedTransform* addTransform(int code, int sysVarId);
  KaUnlockedTransform* appendTransform(int code, int sysVarId) { return addTransform(code, sysVarId); }
  KaUnlockedTransform* appendCombTransform(int code, const KtArray<int>& ids, const KtArray<float>& coefficients,
                                           float constant);
  KaUnlockedTransform* appendCopy(const KaUnlockedTransform& t);
  // Inserts before the transform at the position; at or past the end, appends.
  KaUnlockedTransform* insertTransform(int position, int code, int sysVarId);
  KaUnlockedTransform* insertCombTransform(int position, int code, const KtArray<int>& ids,
                                           const KtArray<float>& coefficients, float constant);
  // A copy of t takes the place of the transform at the position, which is
  // deleted; past the end nothing changes.
  void replaceTransform(int position, const KaUnlockedTransform& t);
  // Takes t over and inserts it right after the first transform of the
  // degree-of-freedom index; when there is none, t is deleted. True when inserted.
  bool insertAfterDof(int dofIndex, KaUnlockedTransform* t);
  // Deletes every transform, from the last, and empties the list.
  void deleteTransforms();
  // The canonical order: the unlocked transforms keep their order and each
  // locked one goes to its place in TX, TY, TZ, RZ, RY, RX. Only for a
  // complete body map; no transform is copied or deleted.
  void normalizeOrder();

  // ---- queries ----

  // The first transform of exactly that type and axis.
  KaUnlockedTransform* findTransform(int type, int axis) const;
  // The first transform of the code's kind (simple or combination) and axis.
  KaUnlockedTransform* transform(int code) const;
  KaUnlockedTransform* findByCode(int code) const { return transform(code); }
  KaUnlockedTransform* findByDof(int dofIndex) const;
  // -1 at or past the end.
  int codeAt(int position) const;
  // Empties out and appends codeAt(0) .. codeAt(5).
  void transformationOrder(KtList<int>& out) const;
  // The axis numbers (1 X, 2 Y, 3 Z) of the rotation kinds among positions
  // 0-5, from entry 0; at most three are written, and out grows to three
  // entries when it has fewer.
  void rotationOrder(KtArray<int>& out) const;
  // The axis numbers of the rotation kinds in list order, at most three,
  // from out[0]. Returns how many were written.
  int rotationAxes(int out[3]) const;
  // The same into an array, which grows to three entries when it has fewer.
  int rotationAxes(KtArray<int>& out) const;
  // Empties out, then appends each axis number of rotationAxes whose rotation is unlocked.
  void unlockedRotationAxes(KtArray<int>& out) const;
  // Append (without emptying) the ids of every transform, of the translation
  // kinds or of the rotation kinds, in list order with repeats.
  void sysVarIds(KtArray<int>& out) const;
  void translationSysVarIds(KtArray<int>& out) const;
  void rotationSysVarIds(KtArray<int>& out) const;
  bool usesSysVar(int id) const;
  // Appends the transforms themselves, not copies.
  void transformsUsingSysVar(int id, KtList<KaUnlockedTransform*>& out) const;
  // table[k - 1] is the new id of old id k; ids outside 1 .. table.count() are kept.
  void renumberSysVars(const KtArray<int>& table);
  // The same with a function from old id to new id, called for ids >= 1 only.
  template <class Fn>
  void renumberSysVarsBy(Fn newId);
  // The rotation of the body's coordinate system for the values, as a
  // quaternion (w, x, y, z).
  void orientation(float quat[4], const KaFrameValues& values) const;
  // Equal transforms in order and equal attributes (name, id, kind); body ids not compared.
  bool sameTransforms(const KaUnlockedBodyMap& other) const;
  bool operator==(const KaUnlockedBodyMap& other) const;
  bool operator!=(const KaUnlockedBodyMap& other) const { return !(*this == other); }
  // The body id, two blanks, then each transform's text, a line end between two.
  void print(std::ostream& out) const;

  // ---- the simple transforms: null and 0 when the body map has none ----
  KaUnlockedTransform* rotationZ() const { return findTransform(KaUnlockedTransform::kRotation, 2); }
  KaUnlockedTransform* rotationY() const { return findTransform(KaUnlockedTransform::kRotation, 1); }
  KaUnlockedTransform* rotationX() const { return findTransform(KaUnlockedTransform::kRotation, 0); }
  KaUnlockedTransform* translationZ() const { return findTransform(KaUnlockedTransform::kTranslation, 2); }
  KaUnlockedTransform* translationY() const { return findTransform(KaUnlockedTransform::kTranslation, 1); }
  KaUnlockedTransform* translationX() const { return findTransform(KaUnlockedTransform::kTranslation, 0); }
  int rotationZSysVar() const { return idOf(rotationZ()); }
  int rotationYSysVar() const { return idOf(rotationY()); }
  int rotationXSysVar() const { return idOf(rotationX()); }
  int translationZSysVar() const { return idOf(translationZ()); }
  int translationYSysVar() const { return idOf(translationY()); }
  int translationXSysVar() const { return idOf(translationX()); }

  // ---- attributes ----

  // The first attribute whose name equals the name without regard to case, and
  // its index in *index; null and -1 when there is none.
  KaBodyMapAttribute* findAttribute(const KtStr& name, int* index = nullptr);
  const KaBodyMapAttribute* findAttribute(const KtStr& name, int* index = nullptr) const;
  // Some attribute of kind 1, 2, 3 or 4.
  bool hasInterpolatedAttributes() const;

private:
  static int idOf(const KaUnlockedTransform* t) { return t ? t->sysVarId() : 0; }
  KaUnlockedTransform* insertAt(int position, KaUnlockedTransform* t);
  void copyTransformsFrom(const KaUnlockedBodyMap& other);

  KtList<KaUnlockedTransform*> transforms_;
  int bodyId_;
  KtDArray<KaBodyMapAttribute> attributes_;
};

std::ostream& operator<<(std::ostream& out, const KaUnlockedBodyMap& map);

template <class Fn>
void KaUnlockedBodyMap::renumberSysVarsBy(Fn newId) {
  for (KtListReadCursor<KaUnlockedTransform*> c(&transforms_); !c.atEnd(); c.next()) {
    KaUnlockedTransform* t = c.item();
    if (KaSysVarComb* comb = t->combination()) {
      for (int k = 0; k < comb->termCount(); ++k)
        if (comb->ids()[k] >= 1) comb->setId(k, newId(comb->ids()[k]));
    } else if (t->sysVarId() >= 1) {
      t->setSysVarId(newId(t->sysVarId()));
    }
  }
}

// ---- unlocked predicates: true as soon as one transform qualifies ----

// A Translation with an id not 0, or a Combination Translation.
bool KaHasUnlockedTranslation(const KaUnlockedBodyMap& map);
bool KaHasUnlockedTranslationX(const KaUnlockedBodyMap& map);
bool KaHasUnlockedTranslationY(const KaUnlockedBodyMap& map);
bool KaHasUnlockedTranslationZ(const KaUnlockedBodyMap& map);
// A Rotation with an id not 0, or a Combination Rotation.
bool KaHasUnlockedRotation(const KaUnlockedBodyMap& map);
bool KaHasUnlockedRotationX(const KaUnlockedBodyMap& map);
bool KaHasUnlockedRotationY(const KaUnlockedBodyMap& map);
bool KaHasUnlockedRotationZ(const KaUnlockedBodyMap& map);

// ---- views of a body map ----

// A body map whose transforms are only read (coordinate systems, amounts).
// A null body map stands for a body without one.
class KaReadOnlyBodyMapWrapper {
public:
  explicit KaReadOnlyBodyMapWrapper(const KaUnlockedBodyMap* bodyMap = nullptr) : bodyMap_(bodyMap) {}
  const KaUnlockedBodyMap* bodyMap() const { return bodyMap_; }

private:
  const KaUnlockedBodyMap* bodyMap_;
};

// A body map through which frame values are written, with the locked set
// (possibly null) of the mapping that holds it. The body map itself is not
// changed through the wrapper.
class KaWritableBodyMapWrapper {
public:
  explicit KaWritableBodyMapWrapper(KaUnlockedBodyMap* bodyMap = nullptr, const KaLockedSysVarSet* locked = nullptr)
      : bodyMap_(bodyMap), locked_(locked) {}
  KaUnlockedBodyMap* bodyMap() const { return bodyMap_; }
  const KaLockedSysVarSet* locked() const { return locked_; }

  // Appends the body map's ids (in order, with repeats) that are not locked.
  void unlockedSysVarIds(KtArray<int>& out) const;
  // Append, per transform in list order, its unlocked ids when the transform
  // is of the rotation kinds, respectively the translation kinds.
  void rotationSysVarIds(KtArray<int>& out) const;
  void translationSysVarIds(KtArray<int>& out) const;
  // Both locked sets absent or empty; or both non-empty with the same ids and
  // the same present flag.
  static bool hasSameLockedIds(const KaWritableBodyMapWrapper& a, const KaWritableBodyMapWrapper& b);

private:
  void kindSysVarIds(KtArray<int>& out, bool rotations) const;

  KaUnlockedBodyMap* bodyMap_;
  const KaLockedSysVarSet* locked_;
};
