#pragma once
// KtByteQueue is a first-in-first-out queue of bytes kept in linked chunks of
// 65,536 data bytes each; the streaming connections park in it what a
// non-blocking send could not take. The queue owns its chunks: appending
// chains new ones at the end, consuming frees each one it empties, except the
// last, which is kept and reset. A queue always holds at least one chunk.
// Readers walk the chunks through firstChunk/readOffset and the links, up to
// lastChunk/writeOffset; nothing here reports on the message stack, and a
// failed chunk allocation aborts like the arrays do.

#include <cstddef>
#include <cstdint>

const uint32_t kKtByteQueueChunkSize = 65536;

struct KtByteQueueChunk {
  KtByteQueueChunk* next;  // null in the last chunk
  uint8_t data[kKtByteQueueChunkSize];
};

class KtByteQueue {
public:
  // One empty chunk; both offsets and the total at 0.
  KtByteQueue();
  ~KtByteQueue();
  KtByteQueue(const KtByteQueue&) = delete;
  KtByteQueue& operator=(const KtByteQueue&) = delete;

  // Copies n bytes to the end of the queue.
  void append(const void* data, size_t n);
  // Drops up to n bytes from the front; returns how many were dropped.
  uint64_t consume(uint64_t n);
  // Copies up to n bytes from the front into out and drops them; returns how
  // many were copied (fewer than n only when fewer were queued).
  uint64_t read(void* out, uint64_t n);

  uint64_t total() const { return total_; }
  bool isEmpty() const { return total_ == 0; }
  KtByteQueueChunk* firstChunk() const { return first_; }
  KtByteQueueChunk* lastChunk() const { return last_; }
  // Offset of the first queued byte in the first chunk.
  uint32_t readOffset() const { return readOffset_; }
  // Offset after the last queued byte in the last chunk.
  uint32_t writeOffset() const { return writeOffset_; }

  // True when both queues hold the same bytes, however they are split into chunks.
  bool operator==(const KtByteQueue& other) const;
  bool operator!=(const KtByteQueue& other) const { return !(*this == other); }
  // Bytes from `offset` to the end of the chunk's filled part: up to the write
  // offset in the last chunk, up to the chunk's end in any other; 0 past them.
  uint32_t spanFrom(const KtByteQueueChunk* chunk, uint32_t offset) const;
  // The address of the byte at `offset` of `chunk`, with spanFrom in *span when asked.
  uint8_t* dataAt(KtByteQueueChunk* chunk, uint32_t offset, uint32_t* span = nullptr) const;

private:
  static KtByteQueueChunk* newChunk();

  KtByteQueueChunk* first_;
  KtByteQueueChunk* last_;
  uint32_t readOffset_ = 0;
  uint32_t writeOffset_ = 0;
  uint64_t total_ = 0;
};
