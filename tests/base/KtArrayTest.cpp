/*
 * Tests the KtArray, KtDArray and KtList containers. It covers buffer reuse and release on resize,
 * construction and destruction of class elements, and buffer sharing on assignment. It also covers
 * appending the array's own element while it grows, quickSort by direction and inclusive range,
 * the KtArrayRealloc failure hook, inverted sampling, the owned-pointer helpers, and KtList
 * copying and sorting.
 */
#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"

#include <gtest/gtest.h>

#include <string>

#include <vector>

namespace ZTCL_TEST_FILE_ID {

TEST(KtArray, ResizeAndRelease) {
  KtArray<int> a(3);
  const int* before = a.data();
  // Resizing to the same count keeps the buffer; resizing to zero frees it.
  a.resize(3);
  EXPECT_EQ(a.data(), before);
  a.resize(0);
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(a.data(), nullptr);
  KtArray<int> f(4, 7);
  for (int v : f) EXPECT_EQ(v, 7);
}

TEST(KtDArray, ClassElementsConstructedAndDestroyed) {
  KtDArray<KtStr> a(2);
  a[0] = "x";
  a[1] = "y";
  // New slots are default KtStr values, which are null; shrinking keeps the leading elements.
  a.resize(5);
  EXPECT_EQ(a[0], "x");
  EXPECT_EQ(a[1], "y");
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(a[i].isNull());
  a.resize(1);
  EXPECT_EQ(a.count(), 1);
  EXPECT_EQ(a[0], "x");
  a.append("z");
  EXPECT_EQ(a[1], "z");
}

TEST(KtDArray, AssignmentSharesBuffers) {
  KtDArray<KtStr> src(3), dst(5);
  for (int i = 0; i < 3; ++i) src[i] = KtStr("s").appendf("%d", i);
  dst = src;
  ASSERT_EQ(dst.count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(dst[i].sharesBufferWith(src[i]));
  // Self-assignment leaves the array whole.
  dst = dst;
  EXPECT_EQ(dst.count(), 3);
  KtDArray<KtStr> big(1);
  big = src;
  EXPECT_EQ(big[2], "s2");
}

TEST(KtDArray, AppendOwnElementWhileGrowing) {
  KtDArray<KtStr> a;
  a.append("first");
  // a[0] refers into the buffer that this append may move, so its value must survive the
  // reallocation.
  for (int i = 0; i < 100; ++i) a.append(a[0]);
  EXPECT_EQ(a.count(), 101);
  EXPECT_EQ(a[100], "first");
}

static int cmpInt(const int& a, const int& b) { return a - b; }

TEST(KtArray, QuickSort) {
  int values[] = {5, 3, 9, 1, 7, 3};
  KtArray<int> a;
  for (int v : values) a.append(v);
  // A second argument of 0 sorts ascending and 1 sorts descending; the bounds are inclusive
  // indices.
  a.quickSort(cmpInt, 0, 0, a.count() - 1);
  int asc[] = {1, 3, 3, 5, 7, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], asc[i]);
  a.quickSort(cmpInt, 1, 0, a.count() - 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], asc[5 - i]);
  // A one-element range at index 2 of {9, 7, 5, 3, 3, 1} leaves 5 in place.
  a.quickSort(cmpInt, 0, 2, 2);
  EXPECT_EQ(a[2], 5);
}

static void* failingRealloc(void*, size_t) { return nullptr; }

TEST(KtArrayDeathTest, FailedAllocationAborts) {
  // The hook is set inside the death test's child. Ten ints of 4 bytes give the 40 in the message.
  EXPECT_DEATH(
      {
        KtArrayRealloc = failingRealloc;
        KtArray<int> a(10);
      },
      "^\nUnable to allocate memory!\nAttempted to allocate 10 elements, total size: 40.\n\n");
}

TEST(KtArray, SampleInverted) {
  KtArray<float> s;
  s.append(0.0f);
  s.append(1.0f);
  // For this two-point table, the result is one minus the linear sample, so 0.25 gives 0.75.
  EXPECT_FLOAT_EQ(KtFloatArraySampleInverted(s, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(KtFloatArraySampleInverted(s, 0.25f), 0.75f);
  EXPECT_FLOAT_EQ(KtFloatArraySampleInverted(s, 1.0f), 0.0f);
}

TEST(KtDArray, OwnedPointers) {
  KtDArray<std::string*> a;
  for (const char* v : {"a", "bb", "c", "dd"}) a.append(new std::string(v));
  a.append(nullptr);
  KtDArray<std::string*> copy;
  // The copy points to new strings, and null entries stay null.
  copy.copyElements(a);
  ASSERT_EQ(copy.count(), 5);
  EXPECT_NE(copy[0], a[0]);
  EXPECT_EQ(copy[4], nullptr);
  // Picked elements go (ASan sees any leak), null ones are never offered, order stays.
  a.deleteWhere([](const std::string* s) { return s->size() == 2; });
  ASSERT_EQ(a.count(), 3);
  EXPECT_EQ(*a[0], "a");
  EXPECT_EQ(*a[1], "c");
  EXPECT_EQ(a[2], nullptr);
  // Each array deletes its own strings.
  a.deleteAll();
  copy.deleteAll();
  EXPECT_EQ(a.count(), 0);
}

TEST(KtList, OwnsCopies) {
  KtList<KtStr> l;
  KtStr s("a");
  l.append(s);
  // append stored a copy, so changing s leaves the list's "a" as it was.
  s.setAt(0, 'b');
  EXPECT_EQ(l.at(0), "a");
  EXPECT_TRUE(l.contains(KtStr("a")));
  EXPECT_FALSE(l.contains(KtStr("b")));
  l.append(KtStr("c"));
  // removeLast hands the element to the caller, who deletes it.
  KtStr* last = l.removeLast();
  EXPECT_EQ(*last, "c");
  delete last;
  EXPECT_EQ(l.count(), 1u);
}

TEST(KtList, SortAndAppendAll) {
  auto compare = [](const int* a, const int* b) { return *a < *b ? -1 : (*a > *b ? 1 : 0); };
  auto values = [](const KtList<int>& l) {
    std::vector<int> v;
    for (KtListReadCursor<int> c(&l); !c.atEnd(); c.next()) v.push_back(c.item());
    return v;
  };
  KtList<int> l;
  for (int v : {5, 1, 4, 1}) l.append(v);
  l.sort(compare, 0);
  EXPECT_EQ(values(l), (std::vector<int>{1, 1, 4, 5}));
  l.sort(compare, 1);
  EXPECT_EQ(values(l), (std::vector<int>{5, 4, 1, 1}));
  KtList<int> copy;
  copy.appendAll(l);
  // Appending a list to itself copies only the elements it already had, doubling it.
  copy.appendAll(copy);
  EXPECT_EQ(values(copy), (std::vector<int>{5, 4, 1, 1, 5, 4, 1, 1}));

  // Many equal elements: the sort neither recurses deeply nor degrades to quadratic time.
  KtList<int> same;
  // 200000 elements of only two values.
  for (int i = 0; i < 200000; ++i) same.append(i % 2 ? 7 : 3);
  same.sort(compare, 0);
  EXPECT_EQ(same.at(0), 3);
  EXPECT_EQ(same.at(199999), 7);
}

}  // namespace ZTCL_TEST_FILE_ID
