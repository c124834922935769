#pragma once
// KtSlotPool hands out slots of one size for many small objects of one kind,
// carved from 2 MiB huge-page areas (KtHugeArea): a reader that makes a
// hundred thousand objects faults in an area at a time instead of a page at
// a time, and allocates without a search. Freed slots are reused first; an
// area whose last slot is freed goes back to the system unless it is the only
// one with room. The pool never moves a slot. One thread at a time, as the
// program is.

#include <cstddef>
#include <cstdint>

class KtSlotPool {
public:
  // Requires: 0 < slotSize <= 4096.
  explicit KtSlotPool(size_t slotSize);
  // Areas with slots still in use stay mapped: their objects may outlive the pool.
  ~KtSlotPool();
  KtSlotPool(const KtSlotPool&) = delete;
  KtSlotPool& operator=(const KtSlotPool&) = delete;

  // A slot of slotSize bytes aligned to 16; throws std::bad_alloc when the
  // system gives no memory.
  void* allocate();
  // Requires: p came from allocate() of this pool and is not yet freed.
  void deallocate(void* p);

  size_t slotSize() const { return slotSize_; }
  // Areas mapped now.
  int areaCount() const { return areas_; }

  struct Area;

private:
  void link(Area* a);
  void unlink(Area* a);

  size_t slotSize_;
  Area* open_ = nullptr;  // areas with a free slot, most recently freed into first
  int areas_ = 0;
};
