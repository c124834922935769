#include "math/KtByteQueueCursor.h"

KtByteQueueChunk* KtByteQueueCursor::nextChunk() {
  if (!chunk_->next) return nullptr;
  chunk_ = chunk_->next;
  offset_ = 0;
  return chunk_;
}

bool KtByteQueueCursor::skip(uint64_t n) {
  for (;;) {
    uint32_t remaining = offset_ < kKtByteQueueChunkSize ? kKtByteQueueChunkSize - offset_ : 0;
    if (n < remaining) break;
    if (!chunk_->next) {
      // Nothing beyond this chunk: stop at its end rather than run past its data.
      offset_ = kKtByteQueueChunkSize;
      return n == remaining;
    }
    chunk_ = chunk_->next;
    offset_ = 0;
    n -= remaining;
  }
  offset_ += uint32_t(n);
  return true;
}
