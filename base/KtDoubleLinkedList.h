#pragma once
// KtDoubleLinkedList is the untyped list under every list of the system. Its
// elements are data pointers it never owns. Lists are walked and edited through
// cursors; each node counts the cursors standing on it, so removing a node under
// a cursor only marks it deleted until the last cursor lets go. Walks skip
// deleted nodes, and the live count (not the links) decides emptiness.

#include <cstdint>
#include <iosfwd>

struct KtDLListNode {
  explicit KtDLListNode(void* d) : data(d) {}
  void* data;
  uint8_t deleted = 0;
  uint32_t refs = 0;
  KtDLListNode* next = nullptr;
  KtDLListNode* prev = nullptr;
};

class Kt_DLListCursor;

class KtDoubleLinkedList {
public:
  KtDoubleLinkedList() = default;
  KtDoubleLinkedList(const KtDoubleLinkedList&) = delete;
  KtDoubleLinkedList& operator=(const KtDoubleLinkedList&) = delete;
  // Frees every linked node (not the data). No cursor may stand on the list.
  virtual ~KtDoubleLinkedList();

  unsigned count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  KtDLListNode* head() const { return head_; }
  KtDLListNode* tail() const { return tail_; }

  KtDLListNode* append(void* data);
  KtDLListNode* prepend(void* data);
  KtDoubleLinkedList& appendList(const KtDoubleLinkedList& other);
  // Returns the node's data; a node under a cursor is only marked deleted.
  void* remove(KtDLListNode* node);
  void* removeAt(int n);
  void swap(Kt_DLListCursor& a, Kt_DLListCursor& b);
  // The n-th live element, or null with a message on standard output.
  void* operator[](int n) const;
  KtDLListNode* lastNode() const;
  KtDLListNode* nthNode(int n) const;
  static void refNode(KtDLListNode* node) { ++node->refs; }
  static void print(std::ostream& out, const KtDoubleLinkedList& list);

private:
  friend class KtDLListCursor;
  friend class KtDLListReadCursor;
  void linkAfter(KtDLListNode* at, KtDLListNode* node);
  void linkBefore(KtDLListNode* at, KtDLListNode* node);
  void unlink(KtDLListNode* node);

  KtDLListNode* head_ = nullptr;
  KtDLListNode* tail_ = nullptr;
  unsigned count_ = 0;
};

// Base of both cursors: a node or the end.
class Kt_DLListCursor {
public:
  virtual ~Kt_DLListCursor() = default;
  virtual KtDoubleLinkedList* list() const = 0;

  bool atEnd() const { return atEnd_; }
  KtDLListNode* node() const { return node_; }
  // The current data. Aborts with a message when the node was removed.
  void* data() const;
  void next();
  void prev();
  KtDLListNode* peekPrev() const;
  void first();
  void last();
  // n equal to the live count moves to the end.
  void gotoIndex(int n);
  int position() const;
  void unrefNode(KtDLListNode* node);
  bool operator==(const Kt_DLListCursor& o) const {
    return (atEnd_ && o.atEnd_) || (!atEnd_ && !o.atEnd_ && node_ == o.node_);
  }
  bool operator!=(const Kt_DLListCursor& o) const { return !(*this == o); }

protected:
  Kt_DLListCursor() = default;
  Kt_DLListCursor(const Kt_DLListCursor&) = delete;
  Kt_DLListCursor& operator=(const Kt_DLListCursor&) = delete;
  virtual void releaseNode(KtDLListNode* node) = 0;
  void start();
  void setNode(KtDLListNode* node);
  void leave() { setNode(nullptr); }

  KtDLListNode* node_ = nullptr;
  bool atEnd_ = true;
};

// Walks a list without changing its head or tail.
class KtDLListReadCursor : public Kt_DLListCursor {
public:
  explicit KtDLListReadCursor(const KtDoubleLinkedList* list);
  // A cursor at the end of the list.
  static KtDLListReadCursor endOf(const KtDoubleLinkedList* list);
  KtDLListReadCursor(KtDLListReadCursor&& other) noexcept;
  ~KtDLListReadCursor() override { leave(); }
  KtDoubleLinkedList* list() const override { return list_; }

protected:
  void releaseNode(KtDLListNode* node) override;

private:
  KtDLListReadCursor(const KtDoubleLinkedList* list, bool) : list_(const_cast<KtDoubleLinkedList*>(list)) {}
  KtDoubleLinkedList* list_;
};

// Walks and edits a list.
class KtDLListCursor : public Kt_DLListCursor {
public:
  explicit KtDLListCursor(KtDoubleLinkedList* list);
  ~KtDLListCursor() override { leave(); }
  KtDoubleLinkedList* list() const override { return list_; }

  // Marks the current node deleted and returns its data.
  void* remove();
  void insertAfter(void* data);
  void insertBefore(void* data);
  void setData(void* data) { node_->data = data; }

protected:
  void releaseNode(KtDLListNode* node) override;

private:
  KtDoubleLinkedList* list_;
};

// Loop helper: walks a list from a current cursor to an end cursor.
class KtDLListRange {
public:
  explicit KtDLListRange(const KtDoubleLinkedList* list)
      : list_(list), end_(KtDLListReadCursor::endOf(list)), current_(list) {}
  bool done() const { return current_ == end_; }
  bool atEnd() const { return done(); }
  void next() { current_.next(); }
  void* data() const { return current_.data(); }
  KtDLListReadCursor& current() { return current_; }

private:
  const KtDoubleLinkedList* list_;
  KtDLListReadCursor end_;
  KtDLListReadCursor current_;
};
