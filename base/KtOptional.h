#pragma once
// KtOptional<T> is a value with an unset state, for small plain values (a packed
// timecode, a colour). It owns nothing beyond the value; reading the value of an
// unset optional gives whatever was stored last (the default value at first).

template <class T>
class KtOptional {
public:
  KtOptional() = default;
  explicit KtOptional(const T& value) : value_(value), unset_(0) {}

  bool isSet() const { return unset_ == 0; }
  void set(const T& value) {
    value_ = value;
    unset_ = 0;
  }
  // Unsets; the stored value stays.
  void reset() { unset_ = 1; }
  const T& value() const { return value_; }
  KtOptional& operator=(const T& value) {
    set(value);
    return *this;
  }

private:
  T value_{};
  int unset_ = 1;
};
