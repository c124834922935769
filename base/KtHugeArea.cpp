// Huge-page aligned anonymous mappings.
#include "base/KtHugeArea.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// The length the system maps for bytes: whole pages.
size_t pageRound(size_t bytes) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

void* KtMapHugeArea(size_t bytes, bool populate) {
  if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
  bytes = pageRound(bytes);
  // Mapped a huge page larger, then trimmed to the boundary.
  void* area = mmap(nullptr, bytes + kKtHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(area);
  uintptr_t aligned = (start + kKtHugePage - 1) & ~(kKtHugePage - 1);
  if (aligned > start) munmap(area, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + bytes), start + kKtHugePage - aligned);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  // One call faults in the whole area: a fault taken by a filling loop costs
  // more than one taken in the kernel.
  if (populate) madvise(p, bytes, MADV_POPULATE_WRITE);
#else
  (void)populate;
#endif
  return p;
}

void KtUnmapHugeArea(void* area, size_t bytes) {
  if (area) munmap(area, pageRound(bytes));
}
