#include "app/TclIdleOverride.h"

#include <tcl.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/ZTclLibraryCheck.h"
#include "base/KtNextFunction.h"

namespace {

struct IdleEntry {
  Tcl_IdleProc* proc;
  ClientData data;
  unsigned generation;  // the queue's generation when it was made
  IdleEntry* prev;      // in the order made
  IdleEntry* next;
  IdleEntry* bucketPrev;  // among the entries of its bucket
  IdleEntry* bucketNext;
};

// One thread's idle callbacks.
struct Queue {
  IdleEntry* first = nullptr;
  IdleEntry* last = nullptr;
  size_t count = 0;
  // Heads of the buckets; a power of two, never fewer than kFewestBuckets.
  std::vector<IdleEntry*> buckets;
  // Entries freed, for the next ones made; at most kSpareEntries, linked by `next`.
  IdleEntry* spare = nullptr;
  size_t spareCount = 0;
  // Bumped by each pass; a pass runs the entries of earlier generations.
  unsigned generation = 0;
  // The trampoline is on Tcl's own idle list of the thread.
  bool registered = false;
};

const size_t kFewestBuckets = 16;
// An index up to this size stays when the queue empties: a program that
// makes and runs a thousand callbacks a pass does not build it each time.
const size_t kKeptBuckets = 1024;
const size_t kSpareEntries = 1024;

thread_local Queue* tQueue = nullptr;

// Set by Tcl's exit handlers, which run before the last thread is finalized.
std::atomic<bool> gProcessEnds{false};

void processEnds(ClientData) { gProcessEnds.store(true); }

const KtNextFunction<void(Tcl_IdleProc*, ClientData)> tclDoWhenIdle("Tcl", "Tcl_DoWhenIdle");
const KtNextFunction<void(Tcl_IdleProc*, ClientData)> tclCancelIdleCall("Tcl", "Tcl_CancelIdleCall");

size_t bucketOf(const Queue* queue, Tcl_IdleProc* proc, ClientData data) {
  uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(proc)) * 0x9e3779b97f4a7c15ULL;
  h ^= uint64_t(reinterpret_cast<uintptr_t>(data)) + (h >> 29);
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 32;
  return size_t(h) & (queue->buckets.size() - 1);
}

void addToBucket(Queue* queue, IdleEntry* entry) {
  IdleEntry*& head = queue->buckets[bucketOf(queue, entry->proc, entry->data)];
  entry->bucketPrev = nullptr;
  entry->bucketNext = head;
  if (head) head->bucketPrev = entry;
  head = entry;
}

void resize(Queue* queue, size_t buckets) {
  queue->buckets.assign(buckets, nullptr);
  for (IdleEntry* entry = queue->first; entry; entry = entry->next) addToBucket(queue, entry);
}

void unlinkEntry(Queue* queue, IdleEntry* entry) {
  (entry->prev ? entry->prev->next : queue->first) = entry->next;
  (entry->next ? entry->next->prev : queue->last) = entry->prev;
  if (entry->bucketPrev) entry->bucketPrev->bucketNext = entry->bucketNext;
  else queue->buckets[bucketOf(queue, entry->proc, entry->data)] = entry->bucketNext;
  if (entry->bucketNext) entry->bucketNext->bucketPrev = entry->bucketPrev;
  --queue->count;
  // A large index goes once the queue is empty.
  if (!queue->count && queue->buckets.size() > kKeptBuckets) {
    queue->buckets.assign(kFewestBuckets, nullptr);
    queue->buckets.shrink_to_fit();
  }
}

IdleEntry* makeEntry(Queue* queue) {
  IdleEntry* entry = queue->spare;
  if (!entry) return new IdleEntry;
  queue->spare = entry->next;
  --queue->spareCount;
  return entry;
}

void freeEntry(Queue* queue, IdleEntry* entry) {
  if (queue->spareCount == kSpareEntries) {
    delete entry;
    return;
  }
  entry->next = queue->spare;
  queue->spare = entry;
  ++queue->spareCount;
}

void runPass(ClientData);

// Tcl's list holds the trampoline exactly while the queue is not empty, so
// that Tcl_DoOneEvent polls and runs a pass just when Tcl's own would.
void settle(Queue* queue) {
  if (queue->first && !queue->registered) {
    queue->registered = true;
    tclDoWhenIdle(runPass, nullptr);
  } else if (!queue->first && queue->registered) {
    queue->registered = false;
    tclCancelIdleCall(runPass, nullptr);
  }
}

// When Tcl finalizes the thread: its entries go unrun. At the end of the
// process nothing is released, as Tcl releases nothing of a thread then: what
// a waiting callback was to use stays reachable through it.
void releaseQueue(ClientData data) {
  if (gProcessEnds.load()) return;
  Queue* queue = static_cast<Queue*>(data);
  if (tQueue == queue) tQueue = nullptr;
  for (IdleEntry* list : {queue->first, queue->spare}) {
    while (IdleEntry* entry = list) {
      list = entry->next;
      delete entry;
    }
  }
  if (queue->registered) tclCancelIdleCall(runPass, nullptr);
  delete queue;
}

// The trampoline: one pass, run by Tcl's own pass over its idle list, which
// has taken it off that list. Runs the entries made before it started, in
// order, as Tcl would: each is taken off before its call, and while others
// wait behind it the trampoline is back on Tcl's list, so that a pass run
// from inside the call (`update idletasks`) finds them.
void runPass(ClientData) {
  Queue* queue = tQueue;
  if (!queue) return;
  queue->registered = false;
  const unsigned started = queue->generation++;
  while (IdleEntry* entry = queue->first) {
    if (int(started - entry->generation) < 0) break;  // made during this pass
    unlinkEntry(queue, entry);
    settle(queue);
    Tcl_IdleProc* proc = entry->proc;
    ClientData data = entry->data;
    freeEntry(queue, entry);
    proc(data);
  }
  settle(queue);
}

}  // namespace

void Tcl_DoWhenIdle(Tcl_IdleProc* proc, ClientData data) {
  // Tcl keeps the callbacks of the start-up probe, and every one where
  // libtcl's own calls do not all come here.
  if (ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kDoWhenIdle) || !ZTclLibraryCheck::idleIndexOn()) {
    tclDoWhenIdle(proc, data);
    return;
  }
  Queue* queue = tQueue;
  if (!queue) {
    static const bool watchingTheEnd = (Tcl_CreateExitHandler(processEnds, nullptr), true);
    (void)watchingTheEnd;
    queue = tQueue = new Queue;
    queue->buckets.assign(kFewestBuckets, nullptr);
    Tcl_CreateThreadExitHandler(releaseQueue, queue);
  }
  IdleEntry* entry = makeEntry(queue);
  *entry = IdleEntry{proc, data, queue->generation, queue->last, nullptr, nullptr, nullptr};
  (queue->last ? queue->last->next : queue->first) = entry;
  queue->last = entry;
  if (++queue->count > queue->buckets.size()) resize(queue, queue->buckets.size() * 2);
  else addToBucket(queue, entry);
  if (queue->registered) {
    // As Tcl's own does: the notifier only polls while a callback waits.
    Tcl_Time now = {0, 0};
    Tcl_SetMaxBlockTime(&now);
  } else {
    settle(queue);
  }
}

void Tcl_CancelIdleCall(Tcl_IdleProc* proc, ClientData data) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kCancelIdleCall);
  tclCancelIdleCall(proc, data);
  Queue* queue = tQueue;
  if (!queue || !queue->first) return;
  IdleEntry* entry = queue->buckets[bucketOf(queue, proc, data)];
  while (entry) {
    IdleEntry* next = entry->bucketNext;
    if (entry->proc == proc && entry->data == data) {
      // The index shrinks only once the queue is empty, when `next` is null.
      unlinkEntry(queue, entry);
      freeEntry(queue, entry);
    }
    entry = next;
  }
  settle(queue);
}
