#include "app/TclHashScanOverride.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ZTCL_TEST_FILE_ID {

namespace {

// The first entry as Tcl's own search finds it: from the first bucket.
Tcl_HashEntry* firstFromTheStart(Tcl_HashTable* table) {
  Tcl_HashSearch search;
  search.tablePtr = table;
  search.nextIndex = 0;
  search.nextEntryPtr = nullptr;
  return Tcl_NextHashEntry(&search);
}

// The bucket that holds the entry; -1 when none does.
int bucketOf(Tcl_HashTable* table, Tcl_HashEntry* entry) {
  for (int i = 0; i < table->numBuckets; ++i)
    for (Tcl_HashEntry* e = table->buckets[i]; e; e = e->nextPtr)
      if (e == entry) return i;
  return -1;
}

}  // namespace

// Random runs of what a table's emptying meets (entries deleted first or
// anywhere, new ones coming in, the table set up anew, a second large table
// searched in between): the first entry is always the one a search from the
// first bucket finds, and a search goes on from it through the whole table.
TEST(TclHashScanOverride, FirstEntryAsTclFindsIt) {
  std::mt19937 random(90);
  Tcl_HashTable tables[2];
  for (Tcl_HashTable& table : tables) Tcl_InitHashTable(&table, TCL_STRING_KEYS);
  int made = 0;
  auto fill = [&](Tcl_HashTable& table, int n) {
    for (int i = 0; i < n; ++i) {
      int isNew = 0;
      Tcl_CreateHashEntry(&table, ("k" + std::to_string(made++)).c_str(), &isNew);
    }
  };
  for (Tcl_HashTable& table : tables) fill(table, 20000);
  ASSERT_GE(tables[0].numBuckets, 1024);
  for (int step = 0; step < 60000; ++step) {
    Tcl_HashTable& table = tables[random() % 8 == 0 ? 1 : 0];
    const int what = int(random() % 100);
    Tcl_HashSearch search;
    Tcl_HashEntry* first = Tcl_FirstHashEntry(&table, &search);
    ASSERT_EQ(first, firstFromTheStart(&table)) << "step " << step;
    if (what < 80 && first) {
      Tcl_DeleteHashEntry(first);
    } else if (what < 90 && first) {
      // One further on.
      Tcl_HashEntry* entry = first;
      for (int k = int(random() % 50); k > 0 && entry; --k) entry = Tcl_NextHashEntry(&search);
      if (entry) Tcl_DeleteHashEntry(entry);
    } else if (what < 98) {
      fill(table, int(random() % 3));
    } else if (what < 99) {
      Tcl_DeleteHashTable(&table);
      Tcl_InitHashTable(&table, TCL_STRING_KEYS);
      fill(table, 5000);
    } else {
      int count = 0;
      for (Tcl_HashEntry* entry = Tcl_FirstHashEntry(&table, &search); entry; entry = Tcl_NextHashEntry(&search))
        ++count;
      ASSERT_EQ(count, table.numEntries);
    }
  }
  for (Tcl_HashTable& table : tables) Tcl_DeleteHashTable(&table);
}

// Between two searches of this thread another one changes the table (as
// threads of the Thread package may, each under the table's lock): it deletes
// an entry and adds one in a bucket below the first entry found here. The
// next search here finds the new entry, as Tcl's own does.
TEST(TclHashScanOverride, ChangesMadeByAnotherThreadAreSeen) {
  Tcl_HashTable table;
  Tcl_InitHashTable(&table, TCL_STRING_KEYS);
  for (int i = 0; i < 20000; ++i) {
    int isNew = 0;
    Tcl_CreateHashEntry(&table, ("k" + std::to_string(i)).c_str(), &isNew);
  }
  ASSERT_GE(table.numBuckets, 1024);
  // Only the last buckets keep entries: the first lies far in.
  for (int i = 0; i < table.numBuckets - 8; ++i)
    while (table.buckets[i]) Tcl_DeleteHashEntry(table.buckets[i]);
  Tcl_HashSearch search;
  Tcl_HashEntry* first = Tcl_FirstHashEntry(&table, &search);
  ASSERT_EQ(first, firstFromTheStart(&table));
  const int firstBucket = bucketOf(&table, first);
  Tcl_HashEntry* second = Tcl_NextHashEntry(&search);
  ASSERT_NE(second, nullptr);
  std::thread other([&] {
    Tcl_DeleteHashEntry(second);
    for (int i = 0; i < 1000; ++i) {
      int isNew = 0;
      Tcl_HashEntry* added = Tcl_CreateHashEntry(&table, ("new" + std::to_string(i)).c_str(), &isNew);
      if (bucketOf(&table, added) < firstBucket) break;
      Tcl_DeleteHashEntry(added);
    }
  });
  other.join();
  Tcl_HashEntry* found = Tcl_FirstHashEntry(&table, &search);
  EXPECT_EQ(found, firstFromTheStart(&table));
  EXPECT_LT(bucketOf(&table, found), firstBucket);
  Tcl_DeleteHashTable(&table);
}

}  // namespace ZTCL_TEST_FILE_ID
