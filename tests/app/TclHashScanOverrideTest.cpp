#include "app/TclHashScanOverride.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The first entry as Tcl's own search finds it: from the first bucket.
Tcl_HashEntry* firstFromTheStart(Tcl_HashTable* table) {
  Tcl_HashSearch search;
  search.tablePtr = table;
  search.nextIndex = 0;
  search.nextEntryPtr = nullptr;
  return Tcl_NextHashEntry(&search);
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
