#pragma once
// KtArray<T> and KtDArray<T> are the growable arrays of the system: a contiguous
// block of `count()` elements. Storage grows geometrically underneath, so
// appending one element at a time is amortised O(1); an empty array holds no block.
// New elements are value-initialised (zero for numbers and pointers).
// A failed allocation is fatal: the allocation message goes to standard error
// and the process aborts. Indices are not checked: callers keep them in range,
// and counts that come from files or scripts are checked by the caller first.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

// Writes the allocation-failure message for `count` elements of `bytes` in all, then aborts.
[[noreturn]] void KtArrayAllocFailed(uint64_t count, uint64_t bytes);

// The reallocation function the arrays use; tests replace it to simulate failure.
using KtReallocFn = void* (*)(void*, size_t);
extern KtReallocFn KtArrayRealloc;

template <class T>
class KtArray {
public:
  KtArray() = default;
  explicit KtArray(int n) { resize(n); }
  KtArray(int n, const T& value) { resizeFill(n, value); }
  KtArray(const KtArray& other) { copyFrom(other); }
  KtArray(KtArray&& other) noexcept : data_(other.data_), count_(other.count_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.count_ = other.capacity_ = 0;
  }
  virtual ~KtArray() { clear(); }

  KtArray& operator=(const KtArray& other) {
    if (this == &other) return *this;
    int n = other.count_;
    if (n <= count_) {
      resize(n);
      for (int i = 0; i < n; ++i) data_[i] = other.data_[i];
    } else {
      clear();
      copyFrom(other);
    }
    return *this;
  }
  KtArray& operator=(KtArray&& other) noexcept {
    if (this != &other) {
      clear();
      std::swap(data_, other.data_);
      std::swap(count_, other.count_);
      std::swap(capacity_, other.capacity_);
    }
    return *this;
  }

  int count() const { return count_; }
  int size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](int i) { return data_[i]; }
  const T& operator[](int i) const { return data_[i]; }
  T& last() { return data_[count_ - 1]; }
  const T& last() const { return data_[count_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

  // Destroys every element and releases the block.
  void clear() {
    destroy(0, count_);
    std::free(data_);
    data_ = nullptr;
    count_ = capacity_ = 0;
  }

  // Sets the count to n; new elements are value-initialised, surplus ones destroyed.
  void resize(int n) {
    if (n == count_) return;
    if (n == 0) {
      clear();
      return;
    }
    if (n < 0) KtArrayAllocFailed(uint32_t(n), uint64_t(uint32_t(n)) * sizeof(T));
    if (n < count_) {
      destroy(n, count_);
      count_ = n;
      if (capacity_ > 64 && n < capacity_ / 4) reserveExact(n);
      return;
    }
    if (n > capacity_) grow(n);
    for (int i = count_; i < n; ++i) new (data_ + i) T();
    count_ = n;
  }
  void reallocate(int n) { resize(n); }
  void setSize(int n) { resize(n); }
  void resizeFill(int n, const T& value) {
    int old = count_;
    resize(n);
    for (int i = old; i < n; ++i) data_[i] = value;
  }

  // Appends a copy of the value and returns its index.
  int append(const T& value) {
    if (count_ == capacity_) {
      T copy(value);  // value may live in this array
      grow(count_ + 1);
      new (data_ + count_) T(std::move(copy));
    } else {
      new (data_ + count_) T(value);
    }
    return count_++;
  }
  // Removes the element at i, moving the later ones down.
  void removeAt(int i) {
    for (int k = i; k + 1 < count_; ++k) data_[k] = std::move(data_[k + 1]);
    resize(count_ - 1);
  }

  // Recursive quicksort of [lo, hi]; order 0 ascending, 1 descending.
  void quickSort(int (*compare)(const T&, const T&), int order, int lo, int hi) {
    if (hi < 0 || lo >= count_ || hi <= lo) return;
    swapAt(lo, (lo + hi) / 2);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i) {
      int r = compare(data_[i], data_[lo]);
      if ((order == 0 && r < 0) || (order == 1 && r > 0)) swapAt(++last, i);
    }
    swapAt(lo, last);
    quickSort(compare, order, lo, last - 1);
    quickSort(compare, order, last + 1, hi);
  }

private:
  void swapAt(int a, int b) {
    if (a != b) std::swap(data_[a], data_[b]);
  }
  void destroy(int from, int to) {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (int i = from; i < to; ++i) data_[i].~T();
    (void)from;
    (void)to;
  }
  void copyFrom(const KtArray& other) {
    if (other.count_ == 0) return;
    reserveExact(other.count_);
    for (int i = 0; i < other.count_; ++i) new (data_ + i) T(other.data_[i]);
    count_ = other.count_;
  }
  void grow(int n) {
    int64_t cap = int64_t(capacity_) * 2;
    if (cap < n) cap = n;
    if (cap < 4) cap = 4;
    if (cap > INT32_MAX) cap = n;
    reserveExact(int(cap), n);
  }
  // Moves the elements into a block of exactly `cap` elements; `wanted` is the
  // count reported when the allocation fails.
  void reserveExact(int cap, int wanted = -1) {
    if (wanted < 0) wanted = cap;
    uint64_t bytes = uint64_t(cap) * sizeof(T);
    T* block;
    if constexpr (std::is_trivially_copyable_v<T>) {
      block = static_cast<T*>(KtArrayRealloc(data_, bytes));
      if (!block && cap > wanted) {
        cap = wanted;
        block = static_cast<T*>(KtArrayRealloc(data_, uint64_t(cap) * sizeof(T)));
      }
      if (!block) KtArrayAllocFailed(uint32_t(wanted), uint64_t(wanted) * sizeof(T));
    } else {
      block = static_cast<T*>(KtArrayRealloc(nullptr, bytes));
      if (!block && cap > wanted) {
        cap = wanted;
        block = static_cast<T*>(KtArrayRealloc(nullptr, uint64_t(cap) * sizeof(T)));
      }
      if (!block) KtArrayAllocFailed(uint32_t(wanted), uint64_t(wanted) * sizeof(T));
      for (int i = 0; i < count_; ++i) {
        new (block + i) T(std::move(data_[i]));
        data_[i].~T();
      }
      std::free(data_);
    }
    data_ = block;
    capacity_ = cap;
  }

  T* data_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

// The array for element types with constructors; the same operations as KtArray.
template <class T>
class KtDArray : public KtArray<T> {
public:
  using KtArray<T>::KtArray;
  KtDArray() = default;

  // For arrays of owned pointers. Deletes every non-null element, then empties the array.
  void deleteAll() {
    static_assert(std::is_pointer_v<T>, "deleteAll needs an array of pointers");
    for (int i = 0; i < this->count(); ++i) delete (*this)[i];
    this->resize(0);
  }
  // For arrays of owned pointers. Deletes the elements the predicate picks
  // (never null ones) and closes the gaps, keeping the order.
  template <class Pred>
  void deleteWhere(Pred pick) {
    static_assert(std::is_pointer_v<T>, "deleteWhere needs an array of pointers");
    int kept = 0;
    for (int i = 0; i < this->count(); ++i) {
      T e = (*this)[i];
      if (e && pick(e)) {
        delete e;
        continue;
      }
      (*this)[kept++] = e;
    }
    this->resize(kept);
  }
  // For arrays of owned pointers. Sizes the array to the source's count and puts a
  // new copy of each source element in its slot (null stays null). The previous
  // elements are not deleted: callers delete them first.
  void copyElements(const KtDArray& source) {
    static_assert(std::is_pointer_v<T>, "copyElements needs an array of pointers");
    using Element = std::remove_const_t<std::remove_pointer_t<T>>;
    if (&source == this) return;
    this->resize(0);
    this->resize(source.count());
    for (int i = 0; i < source.count(); ++i) (*this)[i] = source[i] ? new Element(*source[i]) : nullptr;
  }
};

// Samples spread evenly over t in [0, 1], read inverted: 1 - lerp(samples, t).
// Requires: at least one sample.
inline float KtFloatArraySampleInverted(const KtArray<float>& samples, float t) {
  float p = float(samples.count() - 1) * t;
  int i = int(p);
  float f = p - float(i);
  float a = samples[i];
  float b = i + 1 < samples.count() ? samples[i + 1] : a;
  return 1.0f - ((1.0f - f) * a + f * b);
}
