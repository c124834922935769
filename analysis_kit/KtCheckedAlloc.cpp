#include "analysis_kit/KtCheckedAlloc.h"

#include <cstdio>
#include <cstdlib>

void* KtCheckedAlloc(size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) {
    std::fprintf(stderr, "Out of memory - couldn't allocate another %zu bytes\n", size);
    std::exit(1);
  }
  return block;
}

void* KtCheckedRealloc(void* block, size_t size) {
  // realloc(block, 0) may free the block and answer null; one byte keeps it.
  void* grown = std::realloc(block, size ? size : 1);
  if (!grown) {
    std::fprintf(stderr, "Out of memory - couldn't reallocate %zu bytes\n", size);
    std::exit(1);
  }
  return grown;
}
