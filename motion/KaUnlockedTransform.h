#pragma once
// An unlocked transform is one elementary motion of a body: a translation along
// or a rotation about one axis of the body's coordinate system, by an amount
// taken from a frame's system-variable values. A simple transform (KaTranslation,
// KaRotation) takes the value of one variable, and with id 0 is locked and never
// moves anything; a combination transform (KaCombTranslation, KaCombRotation)
// takes constant + sum of coefficient × value over its terms (KaSysVarComb).
//
// Frame values hold system variable id at index id - 1. An id below 1 or past the
// frame's values is harmless everywhere: it reads as 0.0 in a simple transform
// and contributes nothing in a combination, and writing through it changes
// nothing. Transforms never report on the message stack.
//
// Also here: the transform factory, the names and codes of transforms, the set of
// locked system variables of a mapping and the view of a transform through it.
// Transforms are created with new and owned by whoever holds the pointer (a body
// map owns its list); views own nothing.

#include <iosfwd>
#include <set>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "math/KtCoordSystem.h"
#include "motion/KaFrame.h"

// Frame values: the value of system variable id is element id - 1.
using KaFrameValues = KaVarArray;

class KaSysVarComb;

// Transformation codes 1-6: TX, TY, TZ, RX, RY, RZ.
const int kKaCodeTX = 1;
const int kKaCodeTY = 2;
const int kKaCodeTZ = 3;
const int kKaCodeRX = 4;
const int kKaCodeRY = 5;
const int kKaCodeRZ = 6;

class KaUnlockedTransform {
public:
  // The type field.
  enum Type { kTranslation = 0, kCombTranslation = 1, kRotation = 2, kCombRotation = 3 };

  virtual ~KaUnlockedTransform() = default;

  int type() const { return type_; }
  // 0 X, 1 Y, 2 Z.
  int axis() const { return axis_; }
  bool isCombination() const { return type_ == kCombTranslation || type_ == kCombRotation; }
  bool isTranslationKind() const { return type_ == kTranslation || type_ == kCombTranslation; }
  bool isRotationKind() const { return type_ == kRotation || type_ == kCombRotation; }
  // A combination always; a simple transform when its id is not 0.
  bool isUnlocked() const { return isCombination() || sysVarId() != 0; }

  // Moves or turns cs along or about its own axis by the current amount.
  virtual void apply(const KaFrameValues& values, KtCoordSystem& cs) const = 0;
  // The current amount.
  virtual float value(const KaFrameValues& values) const = 0;
  // Changes the values so that the amount becomes v (see KaSysVarComb::setValue).
  virtual void setValue(KaFrameValues& values, float v) const = 0;
  // The text form: "Translation  XAxis  7", or for a combination the class
  // word, the axis word, a line end and the combination's text.
  virtual void print(std::ostream& out) const = 0;
  // Type and axis equal, and the id or the combination equal.
  virtual bool equals(const KaUnlockedTransform& other) const;

  // The id of a simple transform; 0 for a combination.
  virtual int sysVarId() const { return 0; }
  // Sets the id of a simple transform; a combination is left unchanged.
  virtual void setSysVarId(int id) { (void)id; }
  // The combination part of a combination transform; null for a simple one.
  virtual const KaSysVarComb* combination() const { return nullptr; }
  virtual KaSysVarComb* combination() { return nullptr; }

  // KaTransformTypeName of the own type.
  KtStr typeName(bool shortName) const;
  // Axis + 1 for the translation kinds, axis + 4 for the rotation kinds (an
  // axis outside 0-2 counts as X).
  int transformationCode() const;
  // 0-2 for the rotations about X, Y, Z, 3-5 for the translations (an axis
  // outside 0-2 gives 3).
  int dofIndex() const;
  // Replaces out by [id] for a simple transform with id >= 1, by the ids of a
  // combination, and by an empty array otherwise.
  void sysVarIds(KtArray<int>& out) const;
  bool usesSysVar(int id) const;

protected:
  KaUnlockedTransform(int type, int axis) : type_(type), axis_(axis) {}
  KaUnlockedTransform(const KaUnlockedTransform&) = default;
  KaUnlockedTransform& operator=(const KaUnlockedTransform&) = delete;

private:
  int type_;
  int axis_;
};

std::ostream& operator<<(std::ostream& out, const KaUnlockedTransform& t);

// The base of the two simple transforms: the amount is one system variable's value.
class Ka_SimpleTransform : public KaUnlockedTransform {
public:
  // The value of the variable; 0.0 for an id below 1 or past the values.
  float value(const KaFrameValues& values) const override;
  // Writes the variable; nothing for an id below 1 or past the values.
  void setValue(KaFrameValues& values, float v) const override;
  // Nothing when the id is 0.
  void apply(const KaFrameValues& values, KtCoordSystem& cs) const override;
  void print(std::ostream& out) const override;
  bool equals(const KaUnlockedTransform& other) const override;
  int sysVarId() const override { return sysVarId_; }
  void setSysVarId(int id) override { sysVarId_ = id; }

protected:
  Ka_SimpleTransform(int type, int axis, int sysVarId) : KaUnlockedTransform(type, axis), sysVarId_(sysVarId) {}
  Ka_SimpleTransform(const Ka_SimpleTransform&) = default;

private:
  int sysVarId_;
};

class KaTranslation : public Ka_SimpleTransform {
public:
  explicit KaTranslation(int axis, int sysVarId = 0) : Ka_SimpleTransform(kTranslation, axis, sysVarId) {}
  KaTranslation(const KaTranslation&) = default;
};

class KaRotation : public Ka_SimpleTransform {
public:
  KaRotation(int axis, int sysVarId) : Ka_SimpleTransform(kRotation, axis, sysVarId) {}
  KaRotation(const KaRotation&) = default;
};

class KaTransformView;

// A linear combination of system variables: constant + the sum over the terms
// of coefficient × value. The two arrays always have the same length; term k is
// (ids[k], coefficients[k]).
class KaSysVarComb {
public:
  KaSysVarComb() = default;
  KaSysVarComb(const KtArray<float>& coefficients, const KtArray<int>& ids, float constant);
  // The reducing form: every term whose id the view's locked set holds becomes
  // part of the constant (coefficient × the variable's current value); the other
  // terms are kept in order. Without a locked set the result equals comb.
  KaSysVarComb(const KaTransformView& view, const KaSysVarComb& comb, const KaFrameValues& values);
  KaSysVarComb(const KaSysVarComb&) = default;
  KaSysVarComb& operator=(const KaSysVarComb&) = default;

  float constant() const { return constant_; }
  void setConstant(float c) { constant_ = c; }
  int termCount() const { return ids_.count(); }
  const KtDArray<float>& coefficients() const { return coefficients_; }
  const KtDArray<int>& ids() const { return ids_; }

  // Terms whose id is below 1 or past the values contribute nothing.
  float value(const KaFrameValues& values) const;
  // Changes the usable terms' values by the least sum of squares that makes the
  // value t; nothing when no usable term has a non-zero coefficient.
  void setValue(KaFrameValues& values, float t) const;
  // Constants, coefficients and ids exactly equal (a NaN is never equal).
  bool operator==(const KaSysVarComb& other) const;
  bool operator!=(const KaSysVarComb& other) const { return !(*this == other); }

  void addTerm(int id, float coefficient);
  // Requires: 0 <= k < termCount().
  void setId(int k, int id) { ids_[k] = id; }
  // Removes the term at the position (from 0); a position outside the terms changes nothing.
  void removeTerm(int position);
  // Removes the terms at the listed positions; positions outside the terms are ignored.
  void removeTerms(const KtArray<int>& positions);

  // "  System Variables:", the ids, "  Coefficients:", the coefficients, each
  // on a line of its own after two blanks; no line end after the last
  // coefficient. The constant is not written.
  void print(std::ostream& out) const;

private:
  float constant_ = 0.0f;
  KtDArray<float> coefficients_;
  KtDArray<int> ids_;
};

// The base of the two combination transforms.
class Ka_CombTransform : public KaUnlockedTransform, public KaSysVarComb {
public:
  void apply(const KaFrameValues& values, KtCoordSystem& cs) const override;
  float value(const KaFrameValues& values) const override { return KaSysVarComb::value(values); }
  void setValue(KaFrameValues& values, float v) const override { KaSysVarComb::setValue(values, v); }
  void print(std::ostream& out) const override;
  bool equals(const KaUnlockedTransform& other) const override;
  const KaSysVarComb* combination() const override { return this; }
  KaSysVarComb* combination() override { return this; }

protected:
  Ka_CombTransform(int type, int axis, const KaSysVarComb& comb)
      : KaUnlockedTransform(type, axis), KaSysVarComb(comb) {}
  Ka_CombTransform(const Ka_CombTransform&) = default;
};

class KaCombTranslation : public Ka_CombTransform {
public:
  KaCombTranslation(int axis, const KtArray<float>& coefficients, const KtArray<int>& ids, float constant)
      : Ka_CombTransform(kCombTranslation, axis, KaSysVarComb(coefficients, ids, constant)) {}
  KaCombTranslation(int axis, const KaSysVarComb& comb) : Ka_CombTransform(kCombTranslation, axis, comb) {}
  KaCombTranslation(const KaCombTranslation&) = default;
};

class KaCombRotation : public Ka_CombTransform {
public:
  KaCombRotation(int axis, const KtArray<float>& coefficients, const KtArray<int>& ids, float constant)
      : Ka_CombTransform(kCombRotation, axis, KaSysVarComb(coefficients, ids, constant)) {}
  KaCombRotation(int axis, const KaSysVarComb& comb) : Ka_CombTransform(kCombRotation, axis, comb) {}
  KaCombRotation(const KaCombRotation&) = default;
};

// ---- factory: new objects owned by the caller, or null ----

// A copy of the same class as the type field says; null for another type.
KaUnlockedTransform* KaMakeUnlockedTransform(const KaUnlockedTransform& t);
// A KaTranslation for codes 1-3, a KaRotation for codes 4-6, on the code's
// axis; id 0 makes it locked. Null for another code.
KaUnlockedTransform* KaMakeSimpleTransform(int code, int sysVarId);
// A KaCombTranslation for codes 1-3 or a KaCombRotation for codes 4-6 with the
// terms (ids[k], coefficients[k]); null for another code.
KaUnlockedTransform* KaMakeCombTransform(int code, const KtArray<int>& ids, const KtArray<float>& coefficients,
                                         float constant);

// ---- names and codes ----

// Axis 0, 1, 2 for codes 1 and 4, 2 and 5, 3 and 6; kind 1 (translation) for
// codes 1-3 and 2 (rotation) for codes 4-6. A code outside 1-6 leaves both alone.
void KaDecodeRotationOrder(int code, int& axis, int& kind);
// "Translation", "Combination Translation", "Rotation", "Combination Rotation",
// or "T", "CT", "R", "CR"; the null string for another type.
KtStr KaTransformTypeName(int type, bool shortName);
// "X", "Y" or "Z", followed by "Axis" unless shortName; another axis gives the
// null string, or "Axis" alone unless shortName.
KtStr KaAxisName(const KaUnlockedTransform& t, bool shortName);
// "tx", "ty", "tz", "rx", "ry", "rz" for codes 1-6; the null string otherwise.
KtStr KaTransformationCodeName(int code);
// The code whose name equals the text without regard to case; -1 for none.
int KaParseTransformationCode(const KtStr& text);

// ---- locked system variables ----

// The system variables a mapping keeps fixed: conversion and fitting never
// change them. A null pointer, a clear present flag and an empty set all mean
// that nothing is locked.
struct KaLockedSysVarSet {
  bool present = false;
  std::set<int> ids;

  bool isLocked(int id) const { return present && ids.count(id) != 0; }
};

// True when the set exists, is present and holds the id.
inline bool KaIsLockedSysVar(const KaLockedSysVarSet* locked, int id) { return locked && locked->isLocked(id); }

// True when both sets are absent (null) or empty, or when both hold the same
// ids and the same present flag.
bool KaAttributeRecordsEqual(const KaLockedSysVarSet* a, const KaLockedSysVarSet* b);

// A transform seen through a locked set (possibly null). Owns nothing.
class KaTransformView {
public:
  KaTransformView(const KaUnlockedTransform* transform, const KaLockedSysVarSet* locked)
      : transform_(transform), locked_(locked) {}

  const KaUnlockedTransform* transform() const { return transform_; }
  const KaLockedSysVarSet* locked() const { return locked_; }

  // A simple transform whose id (>= 1) is locked acts as the combination of its
  // kind; every other transform keeps its type.
  int effectiveType() const;
  // The transform's ids in order, without the locked ones; out is replaced.
  void unlockedSysVarIds(KtArray<int>& out) const;
  // False for a locked simple transform (id 0); otherwise whether the id is
  // among unlockedSysVarIds.
  bool isUnlockedSysVar(int id) const;
  // For a simple transform with an id >= 1 that is not locked: stores it and
  // returns true. Otherwise false, leaving id alone.
  bool unlockedSysVarId(int& id) const;
  // The name of the effective type.
  KtStr typeName(bool shortName) const;

private:
  const KaUnlockedTransform* transform_;
  const KaLockedSysVarSet* locked_;
};
