/*
 * Implements the chunk chain. append fills the last chunk from writeOffset_ and links a new chunk
 * only when more bytes arrive for a full one. consume advances readOffset_ and frees each fully
 * read chunk except the last, and read copies span by span, then consumes. total_ counts the bytes
 * between the two offsets, and spanFrom bounds every walk so the last chunk is read only up to
 * writeOffset_.
 */
#include "base/KtByteQueue.h"

#include <cstdlib>
#include <cstring>

#include "base/KtArray.h"

KtByteQueueChunk* KtByteQueue::newChunk() {
  auto* chunk = static_cast<KtByteQueueChunk*>(std::malloc(sizeof(KtByteQueueChunk)));
  if (!chunk) KtArrayAllocFailed(1, sizeof(KtByteQueueChunk));
  chunk->next = nullptr;
  return chunk;
}

KtByteQueue::KtByteQueue() : first_(newChunk()), last_(first_) {}

KtByteQueue::~KtByteQueue() {
  while (first_) {
    KtByteQueueChunk* next = first_->next;
    std::free(first_);
    first_ = next;
  }
}

void KtByteQueue::append(const void* data, size_t n) {
  const auto* from = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // Appending 70000 bytes to an empty queue puts 65536 in the first chunk and 4464 in a new one,
    // leaving writeOffset_ at 4464.
    if (writeOffset_ == kKtByteQueueChunkSize) {
      last_->next = newChunk();
      last_ = last_->next;
      writeOffset_ = 0;
    }
    size_t k = kKtByteQueueChunkSize - writeOffset_;
    if (k > n) k = n;
    memcpy(last_->data + writeOffset_, from, k);
    writeOffset_ += uint32_t(k);
    total_ += k;
    from += k;
    n -= k;
  }
}

uint64_t KtByteQueue::consume(uint64_t n) {
  if (n > total_) n = total_;
  uint64_t left = n;
  while (left > 0) {
    uint32_t span = spanFrom(first_, readOffset_);
    uint32_t k = left < span ? uint32_t(left) : span;
    readOffset_ += k;
    total_ -= k;
    left -= k;
    // The last chunk is never freed here, even when read to its end, so the queue keeps one chunk.
    if (first_ != last_ && readOffset_ == kKtByteQueueChunkSize) {
      KtByteQueueChunk* empty = first_;
      first_ = first_->next;
      std::free(empty);
      readOffset_ = 0;
    }
  }
  // An emptied queue restarts its single chunk at offset 0, including after a full chunk was read,
  // when both offsets were 65536.
  if (first_ == last_ && readOffset_ == writeOffset_) readOffset_ = writeOffset_ = 0;
  return n;
}

uint64_t KtByteQueue::read(void* out, uint64_t n) {
  auto* to = static_cast<uint8_t*>(out);
  uint64_t copied = 0;
  while (copied < n && total_ > 0) {
    uint32_t span = spanFrom(first_, readOffset_);
    uint64_t k = n - copied < span ? n - copied : span;
    memcpy(to + copied, first_->data + readOffset_, size_t(k));
    copied += k;
    // consume may free the chunk just copied from, so the next pass reads first_ afresh.
    consume(k);
  }
  return copied;
}

uint32_t KtByteQueue::spanFrom(const KtByteQueueChunk* chunk, uint32_t offset) const {
  uint32_t end = chunk == last_ ? writeOffset_ : kKtByteQueueChunkSize;
  return offset < end ? end - offset : 0;
}

uint8_t* KtByteQueue::dataAt(KtByteQueueChunk* chunk, uint32_t offset, uint32_t* span) const {
  if (span) *span = spanFrom(chunk, offset);
  return chunk->data + offset;
}

bool KtByteQueue::operator==(const KtByteQueue& other) const {
  if (total_ != other.total_) return false;
  const KtByteQueueChunk* a = first_;
  const KtByteQueueChunk* b = other.first_;
  uint32_t ia = readOffset_;
  uint32_t ib = other.readOffset_;
  for (uint64_t left = total_; left > 0;) {
    uint32_t na = spanFrom(a, ia);
    uint32_t nb = other.spanFrom(b, ib);
    // A span of 0 means this chunk's bytes are used up, so the walk moves to the next chunk at
    // offset 0.
    if (na == 0) {
      a = a->next;
      ia = 0;
      continue;
    }
    if (nb == 0) {
      b = b->next;
      ib = 0;
      continue;
    }
    uint32_t k = na < nb ? na : nb;
    if (k > left) k = uint32_t(left);
    if (memcmp(a->data + ia, b->data + ib, k) != 0) return false;
    ia += k;
    ib += k;
    left -= k;
  }
  return true;
}
