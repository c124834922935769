#pragma once
// KtOptional<T> is a value slot that may be unset: the value followed by an int
// flag, 0 while a value is held and 1 while the slot is unset. Model, material,
// limit and motion records keep their optional numbers and colours in it.
// A plain value: it owns nothing beyond T and never reports.

template <class T>
class KtOptional {
public:
  // Unset.
  KtOptional() = default;
  explicit KtOptional(const T& v) : value_(v), unset_(0) {}

  bool isSet() const { return unset_ == 0; }
  void set(const T& v) {
    value_ = v;
    unset_ = 0;
  }
  void unset() {
    value_ = T();
    unset_ = 1;
  }

  // The address of the held value, for writing; null while the slot is unset.
  T* value() { return isSet() ? &value_ : nullptr; }
  // The address of the held value, for reading; null while the slot is unset.
  const T* constValue() const { return isSet() ? &value_ : nullptr; }

  // Equal when both are unset, or both are set to equal values.
  bool operator==(const KtOptional& o) const { return unset_ == o.unset_ && (!isSet() || value_ == o.value_); }
  bool operator!=(const KtOptional& o) const { return !(*this == o); }

private:
  T value_{};
  int unset_ = 1;
};
