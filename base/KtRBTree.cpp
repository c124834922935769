#include "base/KtRBTree.h"

namespace {

bool isRed(const KtRBTreeNode* n) { return n && n->red; }

}  // namespace

KtRBTreeNode* KtRBTree::findNode(KtRBTreeNode* subtree, const void* key, Compare compare) const {
  compare = pick(compare);
  for (KtRBTreeNode* x = subtree; x;) {
    int r = compare(key, x->data);
    if (r == 0) return x;
    x = r < 0 ? x->less : x->greater;
  }
  return nullptr;
}

void* KtRBTree::insertUnique(void* key, Compare compare) {
  compare = pick(compare);
  if (KtRBTreeNode* found = findNode(root_, key, compare)) return found->data;
  KtRBTreeNode* n = new KtRBTreeNode;
  n->data = key;
  insertNode(n, compare);
  return key;
}

void KtRBTree::insertNode(KtRBTreeNode* node, Compare compare) {
  compare = pick(compare);
  const void* key = node->data;
  node->less = node->greater = nullptr;
  node->red = 1;
  ++count_;
  if (!root_) {
    node->parent = nullptr;
    node->red = 0;
    root_ = node;
    return;
  }
  for (KtRBTreeNode* x = root_;;) {
    // Split a node with two red children on the way down, so that the leaf
    // insertion below never meets a red uncle.
    if (isRed(x->less) && isRed(x->greater)) {
      x->red = 1;
      x->less->red = x->greater->red = 0;
      fixUp(x, key, compare);
    }
    KtRBTreeNode*& link = compare(key, x->data) < 0 ? x->less : x->greater;
    if (!link) {
      link = node;
      node->parent = x;
      fixUp(node, key, compare);
      break;
    }
    x = link;
  }
  root_->red = 0;
  root_->parent = nullptr;
}

// y has just turned red; repairs a red parent by one or two rotations.
// After it, y is still on the search path of the key.
void KtRBTree::fixUp(KtRBTreeNode* y, const void* key, Compare compare) {
  KtRBTreeNode* p = y->parent;
  if (!p) {
    y->red = 0;  // the root stays black
    return;
  }
  if (!p->red) return;
  KtRBTreeNode* g = p->parent;  // a red node is never the root
  g->red = 1;
  bool belowG = compare(key, g->data) < 0;
  bool belowP = compare(key, p->data) < 0;
  KtRBTreeNode* top = p;
  if (belowG != belowP) {
    rotateUp(y);
    top = y;
  }
  rotateUp(top);
  top->red = 0;
}

// Moves `child` into its parent's place, the parent becoming its child.
void KtRBTree::rotateUp(KtRBTreeNode* child) {
  KtRBTreeNode* p = child->parent;
  KtRBTreeNode* g = p->parent;
  if (p->less == child) {
    p->less = child->greater;
    if (p->less) p->less->parent = p;
    child->greater = p;
  } else {
    p->greater = child->less;
    if (p->greater) p->greater->parent = p;
    child->less = p;
  }
  p->parent = child;
  child->parent = g;
  if (!g)
    root_ = child;
  else if (g->less == p)
    g->less = child;
  else
    g->greater = child;
}

void KtRBTree::destroyNodes(KtRBTreeNode* node, Deleter deleter, void* arg) {
  if (!node) return;
  KtRBTreeNode* p = node->parent;
  if (node == root_)
    root_ = nullptr;
  else if (p && p->less == node)
    p->less = nullptr;
  else if (p && p->greater == node)
    p->greater = nullptr;
  count_ -= freeSubtree(node, deleter, arg);
}

uint32_t KtRBTree::freeSubtree(KtRBTreeNode* node, Deleter deleter, void* arg) {
  if (!node) return 0;
  uint32_t n = freeSubtree(node->less, deleter, arg);
  n += freeSubtree(node->greater, deleter, arg);
  if (deleter) deleter(node->data, arg);
  delete node;
  return n + 1;
}

KtRBTreeIterator::KtRBTreeIterator(const KtRBTree* tree) {
  if (!tree || !tree->root_) return;
  tree_ = tree;
  ++tree->iterations_;
  node_ = tree->root_;
  while (node_->less) node_ = node_->less;
}

void* KtRBTreeIterator::next() {
  if (!tree_) return nullptr;
  void* data = node_->data;
  if (node_->greater) {
    node_ = node_->greater;
    while (node_->less) node_ = node_->less;
  } else {
    KtRBTreeNode* from = node_;
    node_ = node_->parent;
    while (node_ && node_->greater == from) {
      from = node_;
      node_ = node_->parent;
    }
  }
  if (!node_) finish();
  return data;
}

void KtRBTreeIterator::finish() {
  if (!tree_) return;
  --tree_->iterations_;
  tree_ = nullptr;
  node_ = nullptr;
}
