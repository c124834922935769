#pragma once
// Memory mapped on a huge-page boundary and offered huge pages, for storage
// that is filled in bulk: it faults in 2 MiB at a time instead of a 4 KiB
// page at a time. A system without huge pages ignores the advice. The areas
// come zeroed and go back to the system when unmapped.

#include <cstddef>

const size_t kKtHugePage = size_t(2) << 20;

// Maps bytes (rounded up to whole pages) of zeroed memory starting on a
// kKtHugePage boundary; null when the system refuses. With populate, the area
// is faulted in by this call (worth it only for an area about to be filled
// whole).
void* KtMapHugeArea(size_t bytes, bool populate);
// Returns an area of KtMapHugeArea, given the same bytes, to the system.
void KtUnmapHugeArea(void* area, size_t bytes);
