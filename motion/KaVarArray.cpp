// The storage of frame values: own blocks and slices of shared blocks.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "base/KtArray.h"
#include "base/KtHugeArea.h"
#include "motion/KaFrame.h"

// A shared block: this header, then the values, all zero when it is made.
// The slab and every slice taken from it hold a reference.
struct alignas(16) KaVarBlock {
  int refs;
  int capacity;  // values
  size_t bytes;  // of a mapped block; 0 for one from the allocator
};

namespace {

const size_t kLargestBlock = size_t(4) << 20;

KaVar* valuesOf(KaVarBlock* block) { return reinterpret_cast<KaVar*>(block + 1); }

// Blocks are mapped areas faulted in when made (huge pages from 2 MiB up):
// a block is filled whole, and a fault taken by the filling loop costs more
// than one taken in the kernel.
// Under AddressSanitizer blocks below 2 MiB come zeroed from the allocator,
// so that its bounds and leak checks see them.
KaVarBlock* newBlock(size_t bytes) {
#ifdef __SANITIZE_ADDRESS__
  const bool mapped = bytes >= kKtHugePage;
#else
  const bool mapped = true;
#endif
  void* p = mapped ? KtMapHugeArea(bytes, true) : std::calloc(1, bytes);
  if (!p) KtArrayAllocFailed(bytes / sizeof(KaVar), bytes);
  KaVarBlock* block = new (p) KaVarBlock;
  block->refs = 1;
  block->capacity = int((bytes - sizeof(KaVarBlock)) / sizeof(KaVar));
  block->bytes = mapped ? bytes : 0;
  return block;
}

void unref(KaVarBlock* block) {
  if (--block->refs > 0) return;
  if (block->bytes)
    KtUnmapHugeArea(block, block->bytes);
  else
    std::free(block);
}

}  // namespace

// ---- KaVarArray ----

KaVarArray::KaVarArray(KaVarArray&& other) noexcept
    : data_(other.data_), count_(other.count_), capacity_(other.capacity_), block_(other.block_) {
  other.data_ = nullptr;
  other.count_ = other.capacity_ = 0;
  other.block_ = nullptr;
}

KaVarArray& KaVarArray::operator=(const KaVarArray& other) {
  if (this != &other) assign(other.data_, other.count_);
  return *this;
}

KaVarArray& KaVarArray::operator=(KaVarArray&& other) noexcept {
  if (this != &other) {
    release();
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    std::swap(block_, other.block_);
  }
  return *this;
}

void KaVarArray::release() {
  if (block_)
    unref(block_);
  else
    std::free(data_);
  data_ = nullptr;
  count_ = capacity_ = 0;
  block_ = nullptr;
}

void KaVarArray::reserveOwn(int n) {
  size_t bytes = size_t(n) * sizeof(KaVar);
  KaVar* p;
  if (block_) {
    p = static_cast<KaVar*>(std::malloc(bytes));
    if (p && count_ > 0) std::memcpy(static_cast<void*>(p), data_, size_t(count_) * sizeof(KaVar));
  } else {
    p = static_cast<KaVar*>(std::realloc(data_, bytes));
  }
  if (!p) KtArrayAllocFailed(uint32_t(n), bytes);
  if (block_) unref(block_);
  block_ = nullptr;
  data_ = p;
  capacity_ = n;
}

void KaVarArray::resize(int n) {
  if (n <= 0) {
    release();
    return;
  }
  if (n > capacity_) {
    // Geometric growth, so that values appended one by one cost O(n).
    int64_t grown = block_ ? n : int64_t(capacity_) * 2;
    reserveOwn(int(grown > n && grown <= INT32_MAX ? grown : n));
  }
  if (n > count_) std::memset(static_cast<void*>(data_ + count_), 0, size_t(n - count_) * sizeof(KaVar));
  count_ = n;
}

void KaVarArray::assign(const KaVar* values, int n) {
  if (n <= 0) {
    release();
    return;
  }
  if (std::less_equal<const KaVar*>()(data_, values) && std::less<const KaVar*>()(values, data_ + count_)) {
    // From inside this array: keep the values while the storage changes.
    KaVarArray copy;
    copy.assign(values, n);
    *this = std::move(copy);
    return;
  }
  if (block_ || n > capacity_) {
    release();
    reserveOwn(n);
  }
  std::memcpy(static_cast<void*>(data_), values, size_t(n) * sizeof(KaVar));
  count_ = n;
}

// ---- KaVarSlab ----

KaVarSlab::~KaVarSlab() {
  if (block_) unref(block_);
}

void KaVarSlab::give(KaVarArray& values, int n) {
  values.release();
  if (n <= 0) return;
  size_t bytes = size_t(n) * sizeof(KaVar);
  if (bytes > kLargestBlock / 4) {
    values.resize(n);
    return;
  }
  if (!block_ || block_->capacity - used_ < n) {
    if (block_) unref(block_);
    while (nextBytes_ < kLargestBlock && nextBytes_ < 4 * bytes) nextBytes_ *= 2;
    block_ = newBlock(nextBytes_);
    used_ = 0;
    if (nextBytes_ < kLargestBlock) nextBytes_ *= 2;
  }
  // Each slice is given once, so it is still zero.
  KaVar* p = valuesOf(block_) + used_;
  used_ += n;
  ++block_->refs;
  values.data_ = p;
  values.count_ = values.capacity_ = n;
  values.block_ = block_;
}
