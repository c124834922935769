#pragma once
// KtList<T> is a list of heap copies over KtDoubleLinkedList; the list owns the
// copies (for a pointer type, the cells holding the pointers, not the objects).

#include <algorithm>
#include <vector>

#include "base/KtDoubleLinkedList.h"

template <class T>
class KtList : public KtDoubleLinkedList {
public:
  KtList() = default;
  ~KtList() override { clear(); }

  KtDLListNode* append(const T& value) { return KtDoubleLinkedList::append(new T(value)); }
  KtDLListNode* prepend(const T& value) { return KtDoubleLinkedList::prepend(new T(value)); }
  // Removes the last live element; the caller owns the returned copy.
  T* removeLast() {
    KtDLListNode* n = lastNode();
    return n ? static_cast<T*>(remove(n)) : nullptr;
  }
  bool contains(const T& value) const {
    for (KtDLListReadCursor c(this); !c.atEnd(); c.next())
      if (*static_cast<T*>(c.data()) == value) return true;
    return false;
  }
  T& at(int n) const { return *static_cast<T*>(nthNode(n)->data); }
  void clear() {
    while (count() > 0) delete static_cast<T*>(remove(lastNode()));
  }

  // Appends a new copy of every element of the source, in order; a null element stays null.
  void appendAll(const KtList& source) {
    std::vector<const T*> items;
    for (KtDLListReadCursor c(&source); !c.atEnd(); c.next()) items.push_back(static_cast<const T*>(c.data()));
    for (const T* item : items) KtDoubleLinkedList::append(item ? new T(*item) : nullptr);
  }

  // Sorts in place by moving the data between the nodes, never the nodes. compare gets
  // two element pointers and answers negative, 0 or positive; direction 0 sorts
  // ascending, 1 descending. Not stable.
  void sort(int (*compare)(const T*, const T*), int direction) {
    if (count() == 0) return;
    std::vector<KtDLListNode*> nodes;
    std::vector<void*> data;
    for (KtDLListReadCursor c(this); !c.atEnd(); c.next()) {
      nodes.push_back(c.node());
      data.push_back(c.data());
    }
    int budget = 2;
    for (size_t n = data.size(); n > 1; n >>= 1) budget += 2;
    quickSort(data, 0, int(data.size()) - 1, compare, direction, budget);
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->data = data[i];
  }

private:
  // Quicksort of [lo, hi] around the middle element. The smaller side recurses and the
  // larger one loops, and a range that keeps splitting badly (many equal elements)
  // is finished by std::sort, so neither the stack nor the time can blow up.
  static void quickSort(std::vector<void*>& data, int lo, int hi, int (*compare)(const T*, const T*), int direction,
                        int budget) {
    auto before = [&](void* a, void* b) {
      int r = compare(static_cast<const T*>(a), static_cast<const T*>(b));
      return direction == 0 ? r < 0 : r > 0;
    };
    while (lo < hi) {
      if (budget-- <= 0) {
        std::sort(data.begin() + lo, data.begin() + hi + 1, before);
        return;
      }
      std::swap(data[size_t(lo)], data[size_t((lo + hi) / 2)]);
      int store = lo;
      for (int i = lo + 1; i <= hi; ++i)
        if (before(data[size_t(i)], data[size_t(lo)])) std::swap(data[size_t(++store)], data[size_t(i)]);
      std::swap(data[size_t(lo)], data[size_t(store)]);
      if (store - lo < hi - store) {
        quickSort(data, lo, store - 1, compare, direction, budget);
        lo = store + 1;
      } else {
        quickSort(data, store + 1, hi, compare, direction, budget);
        hi = store - 1;
      }
    }
  }
};

// Typed walk over a KtList.
template <class T>
class KtListReadCursor : public KtDLListReadCursor {
public:
  explicit KtListReadCursor(const KtList<T>* list) : KtDLListReadCursor(list) {}
  T& item() const { return *static_cast<T*>(data()); }
};
