/*
 * Nodes hold a data pointer, a deleted mark and the count of cursors standing on them. Removing a
 * node that a cursor holds only marks it and lowers the live count; the last cursor to let go
 * unlinks and frees it through releaseNode, except that a read cursor leaves a marked head or tail
 * linked for the list to drop. Walks, indexes and lastNode skip marked nodes. append and prepend
 * throw away the whole leftover chain once the live count is zero.
 */
#include "base/KtDoubleLinkedList.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

KtDoubleLinkedList::~KtDoubleLinkedList() {
  // Marked nodes still linked are freed with the live ones, which is why no cursor may stand on
  // the list here.
  for (KtDLListNode* n = head_; n;) {
    KtDLListNode* next = n->next;
    delete n;
    n = next;
  }
  head_ = tail_ = nullptr;
}

void KtDoubleLinkedList::linkAfter(KtDLListNode* at, KtDLListNode* node) {
  node->prev = at;
  node->next = at->next;
  if (at->next) at->next->prev = node;
  at->next = node;
  if (tail_ == at) tail_ = node;
}

void KtDoubleLinkedList::linkBefore(KtDLListNode* at, KtDLListNode* node) {
  node->next = at;
  node->prev = at->prev;
  if (at->prev) at->prev->next = node;
  at->prev = node;
  if (head_ == at) head_ = node;
}

void KtDoubleLinkedList::unlink(KtDLListNode* node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  if (head_ == node) head_ = node->next;
  if (tail_ == node) tail_ = node->prev;
  node->next = node->prev = nullptr;
}

// Starts a fresh chain when no live element is left: deleted nodes that a
// cursor still holds leave the chain (their cursor frees them), the others go.
static void dropDeadChain(KtDLListNode* head) {
  for (KtDLListNode* n = head; n;) {
    KtDLListNode* next = n->next;
    if (n->refs == 0) {
      delete n;
    } else {
      // Detached, the held node has no neighbours, so its cursor's later release touches nothing
      // of the new chain.
      n->next = n->prev = nullptr;
    }
    n = next;
  }
}

KtDLListNode* KtDoubleLinkedList::append(void* data) {
  KtDLListNode* node = new KtDLListNode(data);
  // A zero live count can still leave marked nodes linked, held by cursors or kept at the head or
  // tail by a read cursor; they go before the new node becomes the whole chain.
  if (count_ == 0) {
    dropDeadChain(head_);
    head_ = tail_ = node;
  } else {
    linkAfter(tail_, node);
  }
  ++count_;
  return node;
}

KtDLListNode* KtDoubleLinkedList::prepend(void* data) {
  KtDLListNode* node = new KtDLListNode(data);
  if (count_ == 0) {
    dropDeadChain(head_);
    head_ = tail_ = node;
  } else {
    linkBefore(head_, node);
  }
  ++count_;
  return node;
}

KtDoubleLinkedList& KtDoubleLinkedList::appendList(const KtDoubleLinkedList& other) {
  unsigned n = other.count_;  // appending a list to itself copies it once
  KtDLListReadCursor c(&other);
  for (unsigned i = 0; i < n && !c.atEnd(); ++i, c.next()) append(c.data());
  return *this;
}

void* KtDoubleLinkedList::remove(KtDLListNode* node) {
  void* data = node->data;
  // A node a cursor already marked was counted out then, so the count drops only once.
  if (!node->deleted) --count_;
  if (node->refs > 0) {
    node->deleted = 1;
  } else {
    unlink(node);
    delete node;
  }
  return data;
}

void* KtDoubleLinkedList::removeAt(int n) {
  // A negative n or one past the live count leaves the cursor at the end and gives null; otherwise
  // the node is only marked, and the cursor's destructor frees it at return.
  KtDLListCursor c(this);
  c.gotoIndex(n);
  if (c.atEnd()) return nullptr;
  return c.remove();
}

void KtDoubleLinkedList::swap(Kt_DLListCursor& a, Kt_DLListCursor& b) {
  // Only data pointers move, so each cursor keeps its node and its reference.
  if (a == b || a.atEnd() || b.atEnd()) return;
  void* t = a.node()->data;
  a.node()->data = b.node()->data;
  b.node()->data = t;
}

KtDLListNode* KtDoubleLinkedList::nthNode(int n) const {
  if (n < 0) return nullptr;
  for (KtDLListNode* p = head_; p; p = p->next) {
    if (p->deleted) continue;
    // Example: A, B (marked), C with n = 1: A takes n to 0, B is skipped, C is returned.
    if (n-- == 0) return p;
  }
  return nullptr;
}

void* KtDoubleLinkedList::operator[](int n) const {
  KtDLListNode* p = nthNode(n);
  if (!p) {
    printf("KtDoubleLinkedList::operator [] (int) : element %d not found!\n", n);
    fflush(stdout);
    return nullptr;
  }
  return p->data;
}

KtDLListNode* KtDoubleLinkedList::lastNode() const {
  if (count_ == 0) return nullptr;
  KtDLListNode* p = tail_;
  while (p && p->deleted) p = p->prev;
  return p;
}

void KtDoubleLinkedList::print(std::ostream& out, const KtDoubleLinkedList& list) {
  if (list.count_ == 0) {
    out << "[" << std::endl << "Empty" << std::endl << "]";
    return;
  }
  out << "[" << std::endl;
  for (KtDLListReadCursor c(&list); !c.atEnd(); c.next()) out << "   " << c.data() << std::endl;
  out << "]";
}

// ---- cursors ----

void* Kt_DLListCursor::data() const {
  if (node_->deleted) {
    printf("Kt_DLListCursor::data(): retrieving data from deleted node.\n");
    fflush(stdout);
    abort();
  }
  return node_->data;
}

void Kt_DLListCursor::unrefNode(KtDLListNode* node) {
  // Only the last cursor leaving a marked node releases it; a live node just loses a reference.
  if (--node->refs == 0 && node->deleted) releaseNode(node);
}

void Kt_DLListCursor::setNode(KtDLListNode* node) {
  // Referencing the new node before dropping the old keeps a node from being freed when the cursor
  // is set to the node it already holds.
  if (node) KtDoubleLinkedList::refNode(node);
  KtDLListNode* old = node_;
  node_ = node;
  atEnd_ = node == nullptr;
  if (old) unrefNode(old);
}

void Kt_DLListCursor::start() {
  // Runs from constructors only, when no node is held, so nothing is unreferenced.
  node_ = nullptr;
  atEnd_ = true;
  first();
}

void Kt_DLListCursor::next() {
  KtDLListNode* cand;
  if (node_) {
    // The successor is read before the old node is let go, since releasing it may unlink and free
    // it.
    cand = node_->next;
    KtDLListNode* old = node_;
    node_ = nullptr;
    unrefNode(old);
  } else {
    // From the end, next starts again at the head.
    cand = list()->head();
  }
  while (cand) {
    // Referencing each candidate and dropping the reference again lets a marked node that nobody
    // else holds be freed as the walk passes it; after is read first for that reason.
    KtDoubleLinkedList::refNode(cand);
    if (!cand->deleted) {
      node_ = cand;
      atEnd_ = false;
      return;
    }
    KtDLListNode* after = cand->next;
    unrefNode(cand);
    cand = after;
  }
  atEnd_ = true;
}

KtDLListNode* Kt_DLListCursor::peekPrev() const {
  // From the end, prev goes to the last live node.
  KtDLListNode* p = node_ ? node_->prev : list()->tail();
  while (p && p->deleted) p = p->prev;
  return p;
}

void Kt_DLListCursor::prev() { setNode(peekPrev()); }

void Kt_DLListCursor::first() {
  KtDLListNode* p = list()->head();
  while (p && p->deleted) p = p->next;
  setNode(p);
}

void Kt_DLListCursor::last() { setNode(list()->lastNode()); }

void Kt_DLListCursor::gotoIndex(int n) { setNode(list()->nthNode(n)); }

int Kt_DLListCursor::position() const {
  // At the end node_ is null, so every live node is counted and the result equals count().
  int i = 0;
  for (KtDLListNode* p = list()->head(); p && p != node_; p = p->next)
    if (!p->deleted) ++i;
  return i;
}

KtDLListReadCursor::KtDLListReadCursor(const KtDoubleLinkedList* list)
    : list_(const_cast<KtDoubleLinkedList*>(list)) {
  start();
}

KtDLListReadCursor KtDLListReadCursor::endOf(const KtDoubleLinkedList* list) {
  return KtDLListReadCursor(list, true);
}

KtDLListReadCursor::KtDLListReadCursor(KtDLListReadCursor&& other) noexcept : list_(other.list_) {
  // The reference moves with the node; the source is left at the end holding none, so its
  // destructor unreferences nothing.
  node_ = other.node_;
  atEnd_ = other.atEnd_;
  other.node_ = nullptr;
  other.atEnd_ = true;
}

void KtDLListReadCursor::releaseNode(KtDLListNode* node) {
  if (node == list_->head_ || node == list_->tail_) return;  // the list frees it later
  list_->unlink(node);
  delete node;
}

KtDLListCursor::KtDLListCursor(KtDoubleLinkedList* list) : list_(list) { start(); }

void* KtDLListCursor::remove() {
  // The node stays linked and held by this cursor; it is freed when the cursor moves off or is
  // destroyed.
  node_->deleted = 1;
  --list_->count_;
  return node_->data;
}

void KtDLListCursor::insertAfter(void* data) {
  // At the end the cursor counts as both after the tail and before the head, so insertAfter
  // prepends and insertBefore appends.
  if (atEnd_) {
    list_->prepend(data);
  } else if (node_ == list_->tail_) {
    list_->append(data);
  } else {
    list_->linkAfter(node_, new KtDLListNode(data));
    ++list_->count_;
  }
}

void KtDLListCursor::insertBefore(void* data) {
  if (atEnd_) {
    list_->append(data);
  } else if (node_ == list_->head_) {
    list_->prepend(data);
  } else {
    list_->linkBefore(node_, new KtDLListNode(data));
    ++list_->count_;
  }
}

void KtDLListCursor::releaseNode(KtDLListNode* node) {
  // Unlike a read cursor, an editing cursor frees a marked head or tail at once, unlink moving
  // head_ or tail_.
  list_->unlink(node);
  delete node;
}
