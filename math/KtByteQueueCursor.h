#pragma once
// KtByteQueueCursor is a position in the chunks of a KtByteQueue: a chunk and
// an offset into its data. It only reads the chunk links; it owns nothing,
// never changes the queue, and is invalid once the queue frees its chunk.

#include <cstdint>

#include "base/KtByteQueue.h"

class KtByteQueueCursor {
public:
  KtByteQueueCursor(KtByteQueueChunk* chunk, uint32_t offset) : chunk_(chunk), offset_(offset) {}

  KtByteQueueChunk* chunk() const { return chunk_; }
  uint32_t offset() const { return offset_; }

  // Moves to offset 0 of the next chunk and returns it; null, staying put, when there is none.
  KtByteQueueChunk* nextChunk();
  // Moves n bytes forward across chunks. A skip past the end of the last
  // chunk stops at that chunk's end (offset 65,536) and answers false.
  bool skip(uint64_t n);

private:
  KtByteQueueChunk* chunk_;
  uint32_t offset_;
};
