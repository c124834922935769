#include "app/TclHashScanOverride.h"

#include <tcl.h>

#include <atomic>
#include <mutex>

#include "app/ZTclLibraryCheck.h"
#include "base/KtNextFunction.h"

namespace {

// A table of fewer buckets is searched from the start: quick enough, and
// such tables, the most by far, never take a place below.
const int kLargeTable = 1024;

// Where the first entry of a large table was last found, and what the table
// looked like then. The places are the process's, not a thread's: a table
// may be changed by one thread and searched by another (each change under
// the lock its owner keeps, which orders it before the next search).
struct Resume {
  // Written under gLock; read without it to tell whether a table has a
  // place (a table is changed and searched by one thread at a time, so the
  // place of its own table is never taken meanwhile).
  std::atomic<Tcl_HashTable*> table{nullptr};
  Tcl_HashEntry** buckets = nullptr;
  int numBuckets = 0;
  // The entries then, less those deleted since: a deletion counts here
  // without the lock. One that lands on a place just taken over by another
  // table only makes that table's next search start at the first bucket.
  std::atomic<int> entries{0};
  int from = 0;  // no entry in any bucket below this one
};

// A few tables at once: the deletion of one variable may search another
// large table (an array's) in between.
const int kPlaces = 4;
Resume gPlaces[kPlaces];
int gNextPlace = 0;  // under gLock
std::mutex gLock;

// The place of the table; null when it has none. Requires: gLock held, or
// only a hint (see Resume::table).
Resume* placeOf(const Tcl_HashTable* table) {
  for (Resume& place : gPlaces)
    if (place.table.load(std::memory_order_relaxed) == table) return &place;
  return nullptr;
}

void clear(Resume* place) {
  place->table.store(nullptr, std::memory_order_relaxed);
  place->buckets = nullptr;
  place->numBuckets = 0;
  place->entries.store(0, std::memory_order_relaxed);
  place->from = 0;
}

void forget(const Tcl_HashTable* table) {
  if (!placeOf(table)) return;
  std::lock_guard<std::mutex> hold(gLock);
  if (Resume* place = placeOf(table)) clear(place);
}

const KtNextFunction<void(Tcl_HashEntry*)> tclDeleteHashEntry("Tcl", "Tcl_DeleteHashEntry");
const KtNextFunction<void(Tcl_HashTable*, int)> tclInitHashTable("Tcl", "Tcl_InitHashTable");
const KtNextFunction<void(Tcl_HashTable*, int, const Tcl_HashKeyType*)> tclInitCustomHashTable(
    "Tcl", "Tcl_InitCustomHashTable");
const KtNextFunction<void(Tcl_HashTable*)> tclInitObjHashTable("Tcl", "Tcl_InitObjHashTable");
const KtNextFunction<void(Tcl_HashTable*)> tclDeleteHashTable("Tcl", "Tcl_DeleteHashTable");

}  // namespace

Tcl_HashEntry* Tcl_FirstHashEntry(Tcl_HashTable* table, Tcl_HashSearch* search) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kFirstHashEntry);
  search->tablePtr = table;
  search->nextEntryPtr = nullptr;
  if (table->numBuckets < kLargeTable || !ZTclLibraryCheck::hashResumeOn()) {
    forget(table);
    search->nextIndex = 0;
    return Tcl_NextHashEntry(search);
  }
  std::lock_guard<std::mutex> hold(gLock);
  Resume* place = placeOf(table);
  int from = 0;
  if (place && place->buckets == table->buckets && place->numBuckets == table->numBuckets &&
      place->entries.load(std::memory_order_relaxed) == table->numEntries)
    from = place->from;
  search->nextIndex = from;
  Tcl_HashEntry* entry = Tcl_NextHashEntry(search);
  if (!place) {
    place = &gPlaces[gNextPlace];
    gNextPlace = (gNextPlace + 1) % kPlaces;
  }
  place->table.store(table, std::memory_order_relaxed);
  place->buckets = table->buckets;
  place->numBuckets = table->numBuckets;
  place->entries.store(table->numEntries, std::memory_order_relaxed);
  // The search took the bucket it found the entry in and stepped past it.
  place->from = entry ? search->nextIndex - 1 : table->numBuckets;
  return entry;
}

void Tcl_DeleteHashEntry(Tcl_HashEntry* entry) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kDeleteHashEntry);
  if (Resume* place = placeOf(entry->tablePtr)) place->entries.fetch_sub(1, std::memory_order_relaxed);
  tclDeleteHashEntry(entry);
}

void Tcl_InitHashTable(Tcl_HashTable* table, int keyType) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kInitHashTable);
  forget(table);
  tclInitHashTable(table, keyType);
}

void Tcl_InitCustomHashTable(Tcl_HashTable* table, int keyType, const Tcl_HashKeyType* type) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kInitCustomHashTable);
  forget(table);
  tclInitCustomHashTable(table, keyType, type);
}

void Tcl_InitObjHashTable(Tcl_HashTable* table) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kInitObjHashTable);
  forget(table);
  tclInitObjHashTable(table);
}

void Tcl_DeleteHashTable(Tcl_HashTable* table) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kDeleteHashTable);
  forget(table);
  tclDeleteHashTable(table);
}
