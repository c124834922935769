#pragma once
// Element indexers tell where an element stands in the model array of its
// kind while elements are taken out of that array and the last one moved
// into their place. The search indexer reads the array as it is; the map
// indexer keeps a map of pointer to index that the caller fills and that
// remove and insert keep current. Neither owns the elements.

#include <map>

#include "base/KtArray.h"

template <class T>
class KaElementIndexer {
public:
  virtual ~KaElementIndexer() = default;
  // The element's index; -1 when it is not known.
  virtual int indexOf(const T* element) const = 0;
  virtual void remove(const T* element) = 0;
  virtual void insert(const T* element, int index) = 0;
};

template <class T>
class KaElementSearchIndexer : public KaElementIndexer<T> {
public:
  explicit KaElementSearchIndexer(const KtDArray<T*>* array) : array_(array) {}
  // The first index that holds the pointer.
  int indexOf(const T* element) const override {
    for (int i = 0; i < array_->count(); ++i)
      if ((*array_)[i] == element) return i;
    return -1;
  }
  void remove(const T*) override {}
  void insert(const T*, int) override {}

private:
  const KtDArray<T*>* array_;
};

template <class T>
class KaElementMapIndexer : public KaElementIndexer<T> {
public:
  int indexOf(const T* element) const override {
    auto found = indices_.find(element);
    return found == indices_.end() ? -1 : found->second;
  }
  void remove(const T* element) override { indices_.erase(element); }
  void insert(const T* element, int index) override { indices_[element] = index; }
  // Records every element of the array with its index.
  void fill(const KtDArray<T*>& array) {
    for (int i = 0; i < array.count(); ++i) indices_[array[i]] = i;
  }

private:
  std::map<const T*, int> indices_;
};
