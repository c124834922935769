#pragma once
// KtRBTree is an untyped balanced search tree of element pointers, ordered by a
// comparison function (key, element) -> negative / 0 / positive. Its main use is
// insertUnique: insert unless an equal element is present, and get the stored
// one back either way, so that callers share equal records.
// The tree owns its nodes, never the elements: destroyNodes (or the destructor)
// frees nodes and calls the deleter, when one is given, on each element.
// There is no removal of single elements.

#include <cstdint>

struct KtRBTreeNode {
  KtRBTreeNode* greater = nullptr;
  KtRBTreeNode* less = nullptr;  // elements that compare below this one
  KtRBTreeNode* parent = nullptr;
  uint32_t red = 0;
  void* data = nullptr;
};

class KtRBTree {
public:
  using Compare = int (*)(const void* key, const void* element);
  using Deleter = void (*)(void* element, void* arg);

  // `compare` is used by the operations that are given none.
  explicit KtRBTree(Compare compare = nullptr) : compare_(compare) {}
  KtRBTree(const KtRBTree&) = delete;
  KtRBTree& operator=(const KtRBTree&) = delete;
  // Frees the nodes; the elements stay with the caller.
  ~KtRBTree() { destroyNodes(root_); }

  KtRBTreeNode* root() const { return root_; }
  uint32_t count() const { return count_; }
  // Iterators in progress over this tree.
  uint32_t iterationCount() const { return iterations_; }

  // From `subtree` down: the node whose element compares equal to the key, or null.
  KtRBTreeNode* findNode(KtRBTreeNode* subtree, const void* key, Compare compare = nullptr) const;
  // The element equal to the key when there is one; otherwise stores the key
  // itself as a new element and returns it.
  void* insertUnique(void* key, Compare compare = nullptr);
  // Top-down insertion of a node allocated with new; the tree takes it and
  // counts it. Equal elements go to the greater side.
  void insertNode(KtRBTreeNode* node, Compare compare = nullptr);
  // Frees the subtree under `node` (less side, greater side, then the node),
  // calling deleter(element, arg) on each element first when given; the
  // subtree is unlinked from its parent and the count lowered.
  void destroyNodes(KtRBTreeNode* node, Deleter deleter = nullptr, void* arg = nullptr);

private:
  friend class KtRBTreeIterator;

  Compare pick(Compare compare) const { return compare ? compare : compare_; }
  void fixUp(KtRBTreeNode* y, const void* key, Compare compare);
  void rotateUp(KtRBTreeNode* child);
  uint32_t freeSubtree(KtRBTreeNode* node, Deleter deleter, void* arg);

  KtRBTreeNode* root_ = nullptr;
  uint32_t count_ = 0;
  mutable uint32_t iterations_ = 0;
  Compare compare_;
};

// In-order walk. The tree must outlive the iterator and not change under it.
class KtRBTreeIterator {
public:
  explicit KtRBTreeIterator(const KtRBTree* tree);
  KtRBTreeIterator(const KtRBTreeIterator&) = delete;
  KtRBTreeIterator& operator=(const KtRBTreeIterator&) = delete;
  // An iterator left before the end unregisters here.
  ~KtRBTreeIterator() { finish(); }

  bool finished() const { return tree_ == nullptr; }
  // The current element, then a step to its in-order successor; null once finished.
  void* next();

private:
  void finish();

  const KtRBTree* tree_ = nullptr;
  KtRBTreeNode* node_ = nullptr;
};
