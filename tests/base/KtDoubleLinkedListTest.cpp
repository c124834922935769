/*
 * Exercises the doubly linked list of untyped pointers together with its cursors, read cursors,
 * ranges and printing. Removing a node while a cursor stands on it only marks the node deleted and
 * lowers the count. The node stays linked until the cursor moves on, and reading its data in the
 * meantime aborts with a message. Each element is the address of an entry in one shared array, so
 * the checks compare pointers, not values.
 */
#include "base/KtDoubleLinkedList.h"

#include <gtest/gtest.h>

#include <sstream>

#include <unistd.h>

namespace ZTCL_TEST_FILE_ID {

namespace {
// Each entry at index i holds i, so its address stands for value i; RangeWalkAndPrev casts these
// addresses back and sums 1+2+3.
int v[6] = {0, 1, 2, 3, 4, 5};
}

TEST(KtDoubleLinkedList, RemoveUnderCursorDefersRelease) {
  KtDoubleLinkedList l;
  l.append(&v[1]);
  KtDLListNode* n2 = l.append(&v[2]);
  l.append(&v[3]);
  KtDLListCursor c(&l);
  c.next();
  ASSERT_EQ(c.data(), &v[2]);
  // The cursor stands on n2, so the remove only marks it and drops the count to 2; unlinking is
  // left until the cursor leaves the node.
  l.remove(n2);
  EXPECT_EQ(l.count(), 2u);
  EXPECT_TRUE(n2->deleted);
  EXPECT_EQ(l.head()->next, n2);  // still linked
  c.next();
  EXPECT_EQ(c.data(), &v[3]);
  // Once the cursor has moved to v[3], the head's next is that node, which shows n2 was unlinked
  // on the way.
  EXPECT_EQ(l.head()->next, c.node());  // released once the cursor moved on
}

TEST(KtDoubleLinkedListDeathTest, DataOfRemovedNodeAborts) {
  KtDoubleLinkedList l;
  KtDLListNode* n = l.append(&v[1]);
  KtDLListReadCursor c(&l);
  l.remove(n);
  // dup2 points standard output at standard error, which EXPECT_DEATH matches, so the abort
  // message is checked wherever it is written.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        c.data();
      },
      "^Kt_DLListCursor::data\\(\\): retrieving data from deleted node.\n");
}

TEST(KtDoubleLinkedList, ReadCursorLeavesDeletedTailLinked) {
  KtDoubleLinkedList l;
  l.append(&v[1]);
  KtDLListNode* tail = l.append(&v[2]);
  {
    KtDLListReadCursor c(&l);
    c.last();
    l.remove(tail);
    c.next();
    EXPECT_TRUE(c.atEnd());
  }
  // Leaving the scope destroys the read cursor, yet the removed tail stays linked as tail() while
  // lastNode() skips it to v[1].
  EXPECT_EQ(l.tail(), tail);
  EXPECT_EQ(l.lastNode()->data, &v[1]);
  EXPECT_EQ(l.count(), 1u);
}

TEST(KtDoubleLinkedList, AppendAfterRemovingOnlyElementUnderCursor) {
  KtDoubleLinkedList l;
  KtDLListNode* only = l.append(&v[1]);
  KtDLListCursor c(&l);
  // Removing the only node under the cursor leaves the cursor on it, while the list's head and
  // tail both become the fresh node.
  l.remove(only);
  KtDLListNode* fresh = l.append(&v[2]);
  EXPECT_EQ(l.head(), fresh);
  EXPECT_EQ(l.tail(), fresh);
  c.next();
  EXPECT_TRUE(c.atEnd());  // the old chain does not reach the new element
  c.next();                // from the end, next starts again at the head
  EXPECT_EQ(c.data(), &v[2]);
}

TEST(KtDoubleLinkedList, InsertAtEndAndIndexing) {
  KtDoubleLinkedList l;
  l.append(&v[2]);
  KtDLListCursor c(&l);
  c.gotoIndex(1);
  EXPECT_TRUE(c.atEnd());
  c.insertAfter(&v[1]);  // at the end: goes to the head
  c.insertBefore(&v[3]);  // at the end: goes to the tail
  EXPECT_EQ(l[0], &v[1]);
  EXPECT_EQ(l[1], &v[2]);
  EXPECT_EQ(l[2], &v[3]);
  c.gotoIndex(1);
  EXPECT_EQ(c.position(), 1);
  c.insertAfter(&v[4]);
  c.insertBefore(&v[5]);
  // Traced: the cursor sits on v[2] in 1,2,3; insertAfter puts 4 after it and insertBefore puts 5
  // before it, giving 1,5,2,4,3.
  int expect[] = {1, 5, 2, 4, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l[i], &v[expect[i]]);
  EXPECT_EQ(l.removeAt(1), &v[5]);
  EXPECT_EQ(l.count(), 4u);

  // After removeAt only indices 0..3 exist, so l[4] answers null and prints its complaint to
  // standard output, which is captured here.
  testing::internal::CaptureStdout();
  EXPECT_EQ(l[4], nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "KtDoubleLinkedList::operator [] (int) : element 4 not found!\n");
}

TEST(KtDoubleLinkedList, PrintAndAppendList) {
  KtDoubleLinkedList l;
  std::ostringstream empty;
  KtDoubleLinkedList::print(empty, l);
  EXPECT_EQ(empty.str(), "[\nEmpty\n]");
  l.append(&v[1]);
  l.append(&v[2]);
  // Appending the list to itself adds only the two elements it held at the call, so the count
  // becomes 4 and does not keep growing.
  l.appendList(l);
  EXPECT_EQ(l.count(), 4u);
  EXPECT_EQ(l[3], &v[2]);
  KtDLListCursor a(&l), b(&l);
  b.last();
  // a starts on the first node and b on the last, so swap exchanges the data of the two ends.
  l.swap(a, b);
  EXPECT_EQ(l[0], &v[2]);
  EXPECT_EQ(l[3], &v[1]);
}

TEST(KtDoubleLinkedList, RangeWalkAndPrev) {
  KtDoubleLinkedList l;
  for (int i = 1; i <= 3; ++i) l.append(&v[i]);
  int sum = 0;
  for (KtDLListRange r(&l); !r.done(); r.next()) sum += *static_cast<int*>(r.data());
  EXPECT_EQ(sum, 6);
  KtDLListReadCursor c(&l);
  // With three elements, index 3 is the end, and prev from the end steps to the last element.
  c.gotoIndex(3);
  c.prev();
  EXPECT_EQ(c.data(), &v[3]);
  EXPECT_EQ(c.peekPrev()->data, &v[2]);
}

}  // namespace ZTCL_TEST_FILE_ID
