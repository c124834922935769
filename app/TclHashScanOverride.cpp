#include "app/TclHashScanOverride.h"

#include <tcl.h>

#include "base/KtNextFunction.h"

namespace {

// A table of fewer buckets is searched from the start: quick enough, and
// such tables, the most by far, never take a place below.
const int kLargeTable = 1024;

// Where the first entry of a large table was last found, and what the table
// looked like then.
struct Resume {
  Tcl_HashTable* table = nullptr;
  Tcl_HashEntry** buckets = nullptr;
  int numBuckets = 0;
  int entries = 0;  // the entries then, less those deleted since
  int from = 0;     // no entry in any bucket below this one
};

// A few tables at once: the deletion of one variable may search another
// large table (an array's) in between.
const int kPlaces = 4;
thread_local Resume gPlaces[kPlaces];
thread_local int gNextPlace = 0;

Resume* placeOf(const Tcl_HashTable* table) {
  for (Resume& place : gPlaces)
    if (place.table == table) return &place;
  return nullptr;
}

void forget(const Tcl_HashTable* table) {
  if (Resume* place = placeOf(table)) *place = Resume();
}

const KtNextFunction<void(Tcl_HashEntry*)> tclDeleteHashEntry("Tcl", "Tcl_DeleteHashEntry");
const KtNextFunction<void(Tcl_HashTable*, int)> tclInitHashTable("Tcl", "Tcl_InitHashTable");
const KtNextFunction<void(Tcl_HashTable*, int, const Tcl_HashKeyType*)> tclInitCustomHashTable(
    "Tcl", "Tcl_InitCustomHashTable");
const KtNextFunction<void(Tcl_HashTable*)> tclInitObjHashTable("Tcl", "Tcl_InitObjHashTable");
const KtNextFunction<void(Tcl_HashTable*)> tclDeleteHashTable("Tcl", "Tcl_DeleteHashTable");

}  // namespace

Tcl_HashEntry* Tcl_FirstHashEntry(Tcl_HashTable* table, Tcl_HashSearch* search) {
  Resume* place = placeOf(table);
  int from = 0;
  if (place && place->buckets == table->buckets && place->numBuckets == table->numBuckets &&
      place->entries == table->numEntries)
    from = place->from;
  search->tablePtr = table;
  search->nextIndex = from;
  search->nextEntryPtr = nullptr;
  Tcl_HashEntry* entry = Tcl_NextHashEntry(search);
  if (table->numBuckets < kLargeTable) {
    if (place) *place = Resume();
    return entry;
  }
  if (!place) {
    place = &gPlaces[gNextPlace];
    gNextPlace = (gNextPlace + 1) % kPlaces;
  }
  place->table = table;
  place->buckets = table->buckets;
  place->numBuckets = table->numBuckets;
  place->entries = table->numEntries;
  // The search took the bucket it found the entry in and stepped past it.
  place->from = entry ? search->nextIndex - 1 : table->numBuckets;
  return entry;
}

void Tcl_DeleteHashEntry(Tcl_HashEntry* entry) {
  if (Resume* place = placeOf(entry->tablePtr)) --place->entries;
  tclDeleteHashEntry(entry);
}

void Tcl_InitHashTable(Tcl_HashTable* table, int keyType) {
  forget(table);
  tclInitHashTable(table, keyType);
}

void Tcl_InitCustomHashTable(Tcl_HashTable* table, int keyType, const Tcl_HashKeyType* type) {
  forget(table);
  tclInitCustomHashTable(table, keyType, type);
}

void Tcl_InitObjHashTable(Tcl_HashTable* table) {
  forget(table);
  tclInitObjHashTable(table);
}

void Tcl_DeleteHashTable(Tcl_HashTable* table) {
  forget(table);
  tclDeleteHashTable(table);
}
