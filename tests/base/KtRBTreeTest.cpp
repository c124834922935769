/*
 * Tests of the red-black tree holding pointers to ints ordered by compareInts. checkTree and
 * checkSubtree walk the whole tree, recording wrong parent links, order, red-red pairs, a red
 * root, unequal black heights or a wrong count. The tests cover unique insertion, iterator
 * registration, sorted and random input against a std::set, and freeing nodes.
 */
#include "base/KtRBTree.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace ZTCL_TEST_FILE_ID {

namespace {

int compareInts(const void* key, const void* element) {
  int a = *static_cast<const int*>(key), b = *static_cast<const int*>(element);
  // (a > b) - (a < b) gives -1, 0 or 1 with no subtraction that could overflow, as a - b would for
  // large values of opposite sign.
  return (a > b) - (a < b);
}

// Checks links, order, colours and black heights below n; returns the black
// height, or -1 after recording a failure.
int checkSubtree(const KtRBTreeNode* n, const KtRBTreeNode* parent, const int* low, const int* high,
                 int* count) {
  // An empty child counts as a black leaf of height 1, so a lone black node gives 2.
  if (!n) return 1;
  ++*count;
  int v = *static_cast<const int*>(n->data);
  EXPECT_EQ(n->parent, parent) << "parent link of " << v;
  // low and high are bounds from the ancestors: the less side is capped by v and the greater side
  // starts at v; both are inclusive because insertNode keeps equal elements.
  if (low) {
    EXPECT_GE(v, *low) << "order at " << v;
  }
  if (high) {
    EXPECT_LE(v, *high) << "order at " << v;
  }
  if (n->red) {
    EXPECT_FALSE(n->less && n->less->red) << "red " << v << " has a red child";
    EXPECT_FALSE(n->greater && n->greater->red) << "red " << v << " has a red child";
  }
  int lh = checkSubtree(n->less, n, low, &v, count);
  int gh = checkSubtree(n->greater, n, &v, high, count);
  EXPECT_EQ(lh, gh) << "black heights differ under " << v;
  // HasFailure covers the whole test, so after any earlier failure every check answers -1 and the
  // callers' ASSERT_GE stops the test.
  if (lh < 0 || gh < 0 || lh != gh || ::testing::Test::HasFailure()) return -1;
  return lh + (n->red ? 0 : 1);
}

// The red-black invariants of the whole tree; returns its black height.
int checkTree(const KtRBTree& tree) {
  int count = 0;
  if (tree.root()) {
    EXPECT_FALSE(tree.root()->red) << "red root";
  }
  int h = checkSubtree(tree.root(), nullptr, nullptr, nullptr, &count);
  EXPECT_EQ(unsigned(count), tree.count());
  return h;
}

// Counts nodes on the longest path with null as 0, while black height counts null as 1: a lone
// black node has height 1 and black height 2.
int height(const KtRBTreeNode* n) {
  if (!n) return 0;
  int a = height(n->less), b = height(n->greater);
  return 1 + (a > b ? a : b);
}

std::vector<int> walk(const KtRBTree& tree) {
  std::vector<int> out;
  for (KtRBTreeIterator it(&tree); !it.finished();) out.push_back(*static_cast<int*>(it.next()));
  return out;
}

void countingDeleter(void* element, void* arg) {
  ++*static_cast<int*>(arg);
  delete static_cast<int*>(element);
}

}  // namespace

TEST(KtRBTree, InsertUniqueSharesEqualElements) {
  KtRBTree tree;
  int a = 7, b = 7, c = 7;
  EXPECT_EQ(tree.insertUnique(&a, compareInts), &a);
  // The equal element already stored is returned in place of the new one, which the tree does not
  // keep.
  EXPECT_EQ(tree.insertUnique(&b, compareInts), &a);
  EXPECT_EQ(tree.insertUnique(&c, compareInts), &a);
  EXPECT_EQ(tree.count(), 1u);
  int key = 7, other = 8;
  ASSERT_NE(tree.findNode(tree.root(), &key, compareInts), nullptr);
  EXPECT_EQ(tree.findNode(tree.root(), &key, compareInts)->data, &a);
  EXPECT_EQ(tree.findNode(tree.root(), &other, compareInts), nullptr);
  EXPECT_EQ(tree.findNode(nullptr, &key, compareInts), nullptr);

  // The comparison given at construction serves calls that pass none.
  KtRBTree byDefault(compareInts);
  EXPECT_EQ(byDefault.insertUnique(&a), &a);
  EXPECT_EQ(byDefault.insertUnique(&b), &a);
  EXPECT_EQ(byDefault.count(), 1u);
}

TEST(KtRBTree, IteratorWalksInOrderAndCountsItself) {
  KtRBTree tree(compareInts);
  int keys[] = {5, 1, 3};
  for (int& k : keys) tree.insertUnique(&k);
  {
    KtRBTreeIterator it(&tree);
    EXPECT_EQ(tree.iterationCount(), 1u);
    std::vector<int> seen;
    while (!it.finished()) seen.push_back(*static_cast<int*>(it.next()));
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(tree.iterationCount(), 0u);
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(tree.iterationCount(), 0u);
  }
  {
    KtRBTreeIterator left(&tree);
    left.next();
    EXPECT_EQ(tree.iterationCount(), 1u);
  }
  EXPECT_EQ(tree.iterationCount(), 0u);  // an abandoned iterator unregisters

  KtRBTree empty;
  KtRBTreeIterator it(&empty);
  // An iterator over an empty tree is finished from the start and is not counted while it lives.
  EXPECT_TRUE(it.finished());
  EXPECT_EQ(it.next(), nullptr);
  EXPECT_EQ(empty.iterationCount(), 0u);
}

TEST(KtRBTree, StaysBalancedOnSortedInput) {
  for (bool increasing : {true, false}) {
    SCOPED_TRACE(increasing ? "increasing" : "decreasing");
    std::vector<int> keys(1000);
    for (int i = 0; i < 1000; ++i) keys[size_t(i)] = increasing ? i : 1000 - i;
    KtRBTree tree(compareInts);
    for (int& k : keys) tree.insertUnique(&k);
    int blackHeight = checkTree(tree);
    ASSERT_GT(blackHeight, 0);
    // Every root-to-leaf path is within twice the black height.
    EXPECT_LE(height(tree.root()), 2 * blackHeight);
    EXPECT_EQ(tree.count(), 1000u);
  }
}

TEST(KtRBTree, RandomInsertionsKeepTheInvariants) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int range = round % 2 ? 50 : 100000;  // many duplicates, or nearly none
    int n = 1 + int(rng() % 2000);
    KtRBTree tree(compareInts);
    std::set<int> model;
    std::vector<int*> owned;
    for (int i = 0; i < n; ++i) {
      int* k = new int(int(rng() % unsigned(range)));
      void* stored = tree.insertUnique(k);
      // model.insert reports whether the key is new; only then must the tree keep k itself, else
      // it hands back the equal stored element and k is freed here.
      if (model.insert(*k).second) {
        EXPECT_EQ(stored, k);
        owned.push_back(k);
      } else {
        EXPECT_NE(stored, k);
        EXPECT_EQ(*static_cast<int*>(stored), *k);
        delete k;
      }
      // Checking every 97 insertions, from the first, catches a broken rebalance near where it
      // happened rather than only at the end.
      if (i % 97 == 0) {
        ASSERT_GE(checkTree(tree), 0) << "after " << i << " insertions";
      }
    }
    ASSERT_GE(checkTree(tree), 0);
    EXPECT_EQ(walk(tree), std::vector<int>(model.begin(), model.end()));

    // Freeing one subtree keeps the rest linked and counted.
    int freed = 0;
    KtRBTreeNode* sub = tree.root()->less;
    if (sub) {
      // Freeing the root's less subtree must clear that link and take the freed nodes off the
      // count.
      tree.destroyNodes(sub, countingDeleter, &freed);
      EXPECT_EQ(tree.root()->less, nullptr);
      EXPECT_EQ(tree.count() + unsigned(freed), model.size());
      EXPECT_EQ(walk(tree).size(), tree.count());
    }
    tree.destroyNodes(tree.root(), countingDeleter, &freed);
    // freed adds up over both calls, so it matches the distinct keys kept.
    EXPECT_EQ(size_t(freed), owned.size());
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(tree.count(), 0u);
  }
}

TEST(KtRBTree, PreparedNodesAndDestroyWithoutDeleter) {
  KtRBTree tree(compareInts);
  int keys[] = {4, 2, 4, 9};
  for (int& k : keys) {
    KtRBTreeNode* n = new KtRBTreeNode;
    // The data is set before insertNode because placing the node compares it.
    n->data = &k;
    tree.insertNode(n);
  }
  EXPECT_EQ(tree.count(), 4u);  // insertNode keeps equal elements
  ASSERT_GE(checkTree(tree), 0);
  EXPECT_EQ(walk(tree), (std::vector<int>{2, 4, 4, 9}));
  tree.destroyNodes(tree.root());
  EXPECT_EQ(tree.count(), 0u);
  EXPECT_EQ(keys[3], 9);  // elements stay with the caller
}

}  // namespace ZTCL_TEST_FILE_ID
