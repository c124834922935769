#pragma once
// NonBlockingWriter hands bytes to a device that may take only part of them
// and never waits for it: what the device does not take at once is kept in a
// pending queue, in order, and goes out first at the next write or flush.
// A subclass supplies the device through rawWrite. Nothing here reports on the
// message stack; a device failure shows as a -1 result and leaves the queue as
// it was.

#include <cstdint>

#include "base/KtByteQueue.h"

class NonBlockingWriter {
public:
  NonBlockingWriter() = default;
  virtual ~NonBlockingWriter();
  NonBlockingWriter(const NonBlockingWriter&) = delete;
  NonBlockingWriter& operator=(const NonBlockingWriter&) = delete;

  // Hands the pending bytes to the device until it takes fewer than offered.
  // Returns the number it took, or -1 when it reported an error.
  int flush();
  // Flushes, then sends or queues the n bytes behind what is still pending.
  // Returns n, or -1 when the device reported an error (nothing new is queued).
  // Requires: n <= INT32_MAX.
  int write(const void* data, uint32_t n);

  const KtByteQueue& pending() const { return pending_; }
  uint64_t pendingBytes() const { return pending_.total(); }
  // Drops every pending byte.
  void discardPending();

protected:
  // Gives the device up to n bytes; returns how many it took, 0 when it would
  // block, a negative value on an error.
  virtual int rawWrite(const void* data, uint32_t n) = 0;

private:
  KtByteQueue pending_;
};
