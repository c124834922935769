// Fixed-size slots in huge-page areas.
#include "base/KtSlotPool.h"

#include <new>

#include "base/KtHugeArea.h"

// The head of an area, in its first slots. An area is found from any of its
// slots by rounding the address down to the area size.
struct KtSlotPool::Area {
  Area* prev;
  Area* next;
  void* freed;      // freed slots, each holding the next
  uint32_t live;    // slots in use
  uint32_t carved;  // slots handed out at least once
  uint32_t first;   // index of the first slot after the head
  uint32_t count;   // slots in the area, the head's included
  bool isOpen;
};

namespace {

const size_t kAreaBytes = kKtHugePage;

size_t roundUp16(size_t n) { return (n + 15) & ~size_t(15); }

}  // namespace

KtSlotPool::KtSlotPool(size_t slotSize) : slotSize_(roundUp16(slotSize < sizeof(void*) ? sizeof(void*) : slotSize)) {}

KtSlotPool::~KtSlotPool() {
  for (Area* a = open_; a;) {
    Area* next = a->next;
    if (a->live == 0) KtUnmapHugeArea(a, kAreaBytes);
    a = next;
  }
}

void KtSlotPool::link(Area* a) {
  a->prev = nullptr;
  a->next = open_;
  if (open_) open_->prev = a;
  open_ = a;
  a->isOpen = true;
}

void KtSlotPool::unlink(Area* a) {
  if (a->prev)
    a->prev->next = a->next;
  else
    open_ = a->next;
  if (a->next) a->next->prev = a->prev;
  a->prev = a->next = nullptr;
  a->isOpen = false;
}

void* KtSlotPool::allocate() {
  if (!open_) {
    void* p = KtMapHugeArea(kAreaBytes, false);
    if (!p) throw std::bad_alloc();
    Area* a = new (p) Area{};
    a->count = uint32_t(kAreaBytes / slotSize_);
    a->first = uint32_t((sizeof(Area) + slotSize_ - 1) / slotSize_);
    a->carved = a->first;
    ++areas_;
    link(a);
  }
  Area* a = open_;
  void* slot;
  if (a->freed) {
    slot = a->freed;
    a->freed = *static_cast<void**>(slot);
  } else {
    slot = reinterpret_cast<char*>(a) + size_t(a->carved++) * slotSize_;
  }
  ++a->live;
  if (!a->freed && a->carved == a->count) unlink(a);
  return slot;
}

void KtSlotPool::deallocate(void* p) {
  if (!p) return;
  Area* a = reinterpret_cast<Area*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(kAreaBytes) - 1));
  *static_cast<void**>(p) = a->freed;
  a->freed = p;
  --a->live;
  if (!a->isOpen) link(a);
  // An empty area goes back unless it is the only one with room, so that a
  // steady make-and-free does not map and unmap an area each time.
  if (a->live == 0 && (a->prev || a->next)) {
    unlink(a);
    --areas_;
    KtUnmapHugeArea(a, kAreaBytes);
  }
}
