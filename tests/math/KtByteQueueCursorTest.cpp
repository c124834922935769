#include "math/KtByteQueueCursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace ZTCL_TEST_FILE_ID {

namespace {

const uint32_t kChunk = kKtByteQueueChunkSize;

// A queue of n bytes whose value is their index modulo 251.
void fill(KtByteQueue& q, size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i % 251);
  q.append(v.data(), v.size());
}

KtByteQueueChunk* nthChunk(const KtByteQueue& q, int n) {
  KtByteQueueChunk* c = q.firstChunk();
  while (n-- > 0) c = c->next;
  return c;
}

}  // namespace

TEST(KtByteQueueCursor, SkipAcrossFullChunks) {
  KtByteQueue q;
  fill(q, 4 * size_t(kChunk));
  KtByteQueueCursor c(q.firstChunk(), 100);
  EXPECT_TRUE(c.skip(200000));
  EXPECT_EQ(c.chunk(), nthChunk(q, 3));
  EXPECT_EQ(c.offset(), 3492u);
  EXPECT_EQ(c.chunk()->data[c.offset()], uint8_t((100 + 200000) % 251));

  // Landing exactly on a boundary moves on to offset 0 of the next chunk.
  KtByteQueueCursor b(q.firstChunk(), 10);
  EXPECT_TRUE(b.skip(kChunk - 10));
  EXPECT_EQ(b.chunk(), nthChunk(q, 1));
  EXPECT_EQ(b.offset(), 0u);
  EXPECT_TRUE(b.skip(0));
  EXPECT_EQ(b.offset(), 0u);
  EXPECT_TRUE(b.skip(kChunk - 1));
  EXPECT_EQ(b.chunk(), nthChunk(q, 1));
  EXPECT_EQ(b.offset(), kChunk - 1);
}

TEST(KtByteQueueCursor, NextChunkAndTheEndOfTheChain) {
  KtByteQueue q;
  fill(q, kChunk + 5);
  KtByteQueueCursor c(q.firstChunk(), 7);
  EXPECT_EQ(c.nextChunk(), q.lastChunk());
  EXPECT_EQ(c.offset(), 0u);
  EXPECT_EQ(c.nextChunk(), nullptr);  // stays put
  EXPECT_EQ(c.chunk(), q.lastChunk());

  // Skipping past the last chunk stops at its end instead of running past its data.
  KtByteQueueCursor d(q.lastChunk(), 3);
  EXPECT_TRUE(d.skip(kChunk - 3));
  EXPECT_EQ(d.offset(), kChunk);
  KtByteQueueCursor e(q.firstChunk(), 0);
  EXPECT_FALSE(e.skip(3 * uint64_t(kChunk)));
  EXPECT_EQ(e.chunk(), q.lastChunk());
  EXPECT_EQ(e.offset(), kChunk);
}

}  // namespace ZTCL_TEST_FILE_ID
