#include "base/KtByteQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ZTCL_TEST_FILE_ID {

namespace {

const uint32_t kChunk = kKtByteQueueChunkSize;

// Bytes that differ from their neighbours across chunk boundaries.
std::vector<uint8_t> pattern(size_t n, size_t start = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((start + i) * 7 + (start + i) / 251);
  return v;
}

// The queued bytes, walked through the chunk links with dataAt and spanFrom.
std::vector<uint8_t> contents(const KtByteQueue& q) {
  std::vector<uint8_t> out;
  KtByteQueueChunk* chunk = q.firstChunk();
  uint32_t offset = q.readOffset();
  while (chunk) {
    uint32_t span = 0;
    const uint8_t* p = q.dataAt(chunk, offset, &span);
    out.insert(out.end(), p, p + span);
    chunk = chunk->next;
    offset = 0;
  }
  return out;
}

int chunkCount(const KtByteQueue& q) {
  int n = 0;
  for (KtByteQueueChunk* c = q.firstChunk(); c; c = c->next) ++n;
  return n;
}

}  // namespace

TEST(KtByteQueue, ChunkLayout) {
  EXPECT_EQ(sizeof(KtByteQueueChunk), 65544u);
  KtByteQueue q;
  EXPECT_EQ(chunkCount(q), 1);
  EXPECT_EQ(q.firstChunk(), q.lastChunk());
  EXPECT_EQ(q.firstChunk()->next, nullptr);
  EXPECT_EQ(q.readOffset(), 0u);
  EXPECT_EQ(q.writeOffset(), 0u);
  EXPECT_EQ(q.total(), 0u);
  EXPECT_TRUE(q.isEmpty());
}

TEST(KtByteQueue, AppendFillsChunksAndChainsNewOnesOnlyWhenNeeded) {
  KtByteQueue q;
  std::vector<uint8_t> data = pattern(kChunk);
  q.append(data.data(), data.size());
  EXPECT_EQ(chunkCount(q), 1);  // exactly full: no empty chunk yet
  EXPECT_EQ(q.writeOffset(), kChunk);

  std::vector<uint8_t> more = pattern(kChunk + 10, kChunk);
  q.append(more.data(), more.size());
  EXPECT_EQ(chunkCount(q), 3);
  EXPECT_EQ(q.writeOffset(), 10u);
  EXPECT_EQ(q.total(), 2 * uint64_t(kChunk) + 10);
  EXPECT_EQ(contents(q), pattern(2 * kChunk + 10));
  q.append(nullptr, 0);
  EXPECT_EQ(q.total(), 2 * uint64_t(kChunk) + 10);
}

TEST(KtByteQueue, ConsumeFreesEmptiedChunksAndResetsTheLast) {
  KtByteQueue q;
  std::vector<uint8_t> data = pattern(3 * kChunk - 5);
  q.append(data.data(), data.size());
  KtByteQueueChunk* second = q.firstChunk()->next;

  EXPECT_EQ(q.consume(100), 100u);
  EXPECT_EQ(q.readOffset(), 100u);
  EXPECT_EQ(q.consume(kChunk - 100), kChunk - 100);  // empties the first chunk exactly
  EXPECT_EQ(q.firstChunk(), second);
  EXPECT_EQ(q.readOffset(), 0u);
  EXPECT_EQ(chunkCount(q), 2);
  EXPECT_EQ(contents(q), pattern(2 * kChunk - 5, kChunk));

  EXPECT_EQ(q.consume(kChunk + 3), kChunk + 3);
  EXPECT_EQ(chunkCount(q), 1);
  EXPECT_EQ(q.readOffset(), 3u);
  EXPECT_EQ(q.total(), uint64_t(kChunk) - 8);

  // More than is queued: everything goes, the last chunk is kept and reset.
  EXPECT_EQ(q.consume(1u << 30), uint64_t(kChunk) - 8);
  EXPECT_TRUE(q.isEmpty());
  EXPECT_EQ(chunkCount(q), 1);
  EXPECT_EQ(q.readOffset(), 0u);
  EXPECT_EQ(q.writeOffset(), 0u);

  q.append("ab", 2);
  EXPECT_EQ(contents(q), (std::vector<uint8_t>{'a', 'b'}));
}

TEST(KtByteQueue, SpanFromAndDataAt) {
  KtByteQueue q;
  std::vector<uint8_t> data = pattern(kChunk + 300);
  q.append(data.data(), data.size());
  KtByteQueueChunk* first = q.firstChunk();
  KtByteQueueChunk* last = q.lastChunk();
  EXPECT_EQ(q.spanFrom(first, 0), kChunk);
  EXPECT_EQ(q.spanFrom(first, kChunk - 1), 1u);
  EXPECT_EQ(q.spanFrom(last, 100), 200u);
  EXPECT_EQ(q.spanFrom(last, 300), 0u);
  EXPECT_EQ(q.spanFrom(last, 400), 0u);  // past the filled part

  uint32_t span = 0;
  const uint8_t* p = q.dataAt(last, 100, &span);
  EXPECT_EQ(span, 200u);
  EXPECT_EQ(*p, data[kChunk + 100]);
  EXPECT_EQ(q.dataAt(first, 5), first->data + 5);
}

TEST(KtByteQueue, EqualityComparesBytesNotChunkBoundaries) {
  std::vector<uint8_t> data = pattern(2 * kChunk + 77);
  KtByteQueue a, b, empty1, empty2;
  EXPECT_TRUE(empty1 == empty2);

  a.append(data.data(), data.size());
  // b holds the same bytes behind 1000 consumed ones, so its boundaries are shifted.
  std::vector<uint8_t> lead = pattern(1000, 99);
  b.append(lead.data(), lead.size());
  b.append(data.data(), data.size());
  b.consume(1000);
  EXPECT_NE(a.readOffset(), b.readOffset());
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(b == a);

  b.append("x", 1);
  EXPECT_FALSE(a == b);  // totals differ
  a.append("y", 1);
  EXPECT_FALSE(a == b);  // the last byte differs
  EXPECT_FALSE(a == empty1);

  // A difference right at a chunk boundary of one of them.
  KtByteQueue c, d;
  c.append(data.data(), data.size());
  std::vector<uint8_t> changed = data;
  changed[kChunk] ^= 1;
  d.append(changed.data(), changed.size());
  EXPECT_FALSE(c == d);
}

TEST(KtByteQueue, ReadCopiesAcrossChunksAndStopsAtTheQueuedBytes) {
  KtByteQueue q;
  std::vector<uint8_t> data = pattern(kChunk + 500);
  q.append(data.data(), data.size());
  q.consume(kChunk - 100);  // 100 bytes left in the first chunk, 500 in the second
  KtByteQueueChunk* second = q.firstChunk()->next;

  std::vector<uint8_t> out(300);
  EXPECT_EQ(q.read(out.data(), out.size()), 300u);
  EXPECT_EQ(out, std::vector<uint8_t>(data.begin() + (kChunk - 100), data.begin() + (kChunk + 200)));
  EXPECT_EQ(q.firstChunk(), second);  // the emptied chunk is gone
  EXPECT_EQ(chunkCount(q), 1);
  EXPECT_EQ(q.total(), 300u);

  // Asked for more than is queued: copies and drops only what is there.
  std::vector<uint8_t> rest(1000, 0xee);
  EXPECT_EQ(q.read(rest.data(), rest.size()), 300u);
  EXPECT_EQ(std::vector<uint8_t>(rest.begin(), rest.begin() + 300),
            std::vector<uint8_t>(data.begin() + (kChunk + 200), data.end()));
  EXPECT_EQ(rest[300], 0xee);
  EXPECT_TRUE(q.isEmpty());
  EXPECT_EQ(q.readOffset(), 0u);
  EXPECT_EQ(q.writeOffset(), 0u);
  EXPECT_EQ(q.read(rest.data(), 5), 0u);
}

}  // namespace ZTCL_TEST_FILE_ID
