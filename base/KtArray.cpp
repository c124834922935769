/*
 * Holds the reallocation hook that the arrays call, which starts as std::realloc, and the fatal
 * handler they call when no block can be had.
 */
#include "base/KtArray.h"

#include <iostream>

#include "base/KtCheckedAllocation.h"

KtReallocFn KtArrayRealloc = &std::realloc;

void KtArrayAllocFailed(uint64_t count, uint64_t bytes) {
  KtCheckAllocationFailure();
  std::cerr << "\n"
            << "Unable to allocate memory!\n"
            << "Attempted to allocate " << count << " elements, total size: " << bytes << ".\n"
            << "\n"
            << std::flush;
  abort();
}
