#pragma once
// KtList<T> is a list of heap copies over KtDoubleLinkedList; the list owns the
// copies (for a pointer type, the cells holding the pointers, not the objects).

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
};

// Typed walk over a KtList.
template <class T>
class KtListReadCursor : public KtDLListReadCursor {
public:
  explicit KtListReadCursor(const KtList<T>* list) : KtDLListReadCursor(list) {}
  T& item() const { return *static_cast<T*>(data()); }
};
