/*
 * Queues what a non-blocking device does not take at once and sends it ahead of later data, so
 * bytes keep their order.
 */
#include "streaming/NonBlockingWriter.h"

NonBlockingWriter::~NonBlockingWriter() = default;

// Sends contiguous spans from the front until the device takes less than a span; answers bytes
// sent, or -1.
int NonBlockingWriter::flush() {
  int total = 0;
  while (!pending_.isEmpty()) {
    uint32_t span = 0;
    const uint8_t* p = pending_.dataAt(pending_.firstChunk(), pending_.readOffset(), &span);
    int taken = rawWrite(p, span);
    if (taken < 0) return -1;
    if (uint32_t(taken) > span) taken = int(span);
    total += taken;
    pending_.consume(uint64_t(taken));
    if (uint32_t(taken) < span) break;  // the device is full
  }
  return total;
}

// Answers n when accepted: with 100 bytes and 40 taken, 60 are queued and 100 is answered.
int NonBlockingWriter::write(const void* data, uint32_t n) {
  if (flush() < 0) return -1;
  if (!pending_.isEmpty()) {
    // Behind bytes that are still waiting: queue, so that the order holds.
    pending_.append(data, n);
    return int(n);
  }
  if (n == 0) return 0;
  int taken = rawWrite(data, n);
  if (taken < 0) return -1;
  if (uint32_t(taken) < n) pending_.append(static_cast<const uint8_t*>(data) + taken, n - uint32_t(taken));
  return int(n);
}

void NonBlockingWriter::discardPending() { pending_.consume(pending_.total()); }
