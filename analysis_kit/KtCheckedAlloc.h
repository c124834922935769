#pragma once
// Allocation that never returns without memory: when the system allocator
// has none, the failing request is written to standard error and the process
// ends with status 1. Blocks come from malloc and are released with free. A
// size of 0 still gives a block (of one byte), so a null pointer always means
// the process has ended.

#include <cstddef>

// "Out of memory - couldn't allocate another <size> bytes" on failure.
void* KtCheckedAlloc(size_t size);
// "Out of memory - couldn't reallocate <size> bytes" on failure; the block is
// then left as it was (the process ends anyway). A null block allocates.
void* KtCheckedRealloc(void* block, size_t size);
