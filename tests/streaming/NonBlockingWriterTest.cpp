#include "streaming/NonBlockingWriter.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include "base/KtSocket.h"
#include "streaming/ZRVPConnection.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A device that takes at most `room` bytes per call, or fails when `fail` is set.
class FakeDevice : public NonBlockingWriter {
public:
  std::string taken;
  size_t room = 0;
  bool fail = false;
  int calls = 0;

protected:
  int rawWrite(const void* data, uint32_t n) override {
    ++calls;
    if (fail) return -1;
    size_t k = n < room ? n : room;
    taken.append(static_cast<const char*>(data), k);
    room -= k;
    return int(k);
  }
};

std::string pattern(size_t n, size_t start = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((start + i) * 13 + (start + i) / 256);
  return s;
}

}  // namespace

TEST(NonBlockingWriter, QueuesWhatTheDeviceLeavesAndSendsItFirst) {
  FakeDevice d;
  std::string a = pattern(100), b = pattern(50, 100);
  d.room = 30;
  EXPECT_EQ(d.write(a.data(), 100), 100);
  EXPECT_EQ(d.taken, a.substr(0, 30));
  EXPECT_EQ(d.pendingBytes(), 70u);

  // Still full: the new bytes go behind the queue without being offered.
  int calls = d.calls;
  EXPECT_EQ(d.write(b.data(), 50), 50);
  EXPECT_EQ(d.calls, calls + 1);  // only the flush attempt
  EXPECT_EQ(d.pendingBytes(), 120u);

  d.room = 1000;
  EXPECT_EQ(d.write("xyz", 3), 3);
  EXPECT_EQ(d.taken, a + b + "xyz");
  EXPECT_TRUE(d.pending().isEmpty());
}

TEST(NonBlockingWriter, FlushCountsWhatWentAndStopsWhenTheDeviceIsFull) {
  FakeDevice d;
  std::string big = pattern(3 * kKtByteQueueChunkSize / 2);
  EXPECT_EQ(d.write(big.data(), uint32_t(big.size())), int(big.size()));
  EXPECT_EQ(d.pendingBytes(), big.size());
  d.room = kKtByteQueueChunkSize + 10;  // the whole first chunk and 10 bytes of the next
  EXPECT_EQ(d.flush(), int(kKtByteQueueChunkSize + 10));
  EXPECT_EQ(d.pendingBytes(), big.size() - kKtByteQueueChunkSize - 10);
  d.room = big.size();
  EXPECT_EQ(d.flush(), int(big.size() - kKtByteQueueChunkSize - 10));
  EXPECT_EQ(d.taken, big);
  EXPECT_EQ(d.flush(), 0);
}

TEST(NonBlockingWriter, DeviceErrorGivesMinusOneAndQueuesNothingNew) {
  FakeDevice d;
  d.fail = true;
  EXPECT_EQ(d.write("abc", 3), -1);
  EXPECT_EQ(d.pendingBytes(), 0u);

  d.fail = false;
  d.room = 1;
  EXPECT_EQ(d.write("abc", 3), 3);
  EXPECT_EQ(d.pendingBytes(), 2u);
  d.fail = true;
  EXPECT_EQ(d.flush(), -1);
  EXPECT_EQ(d.write("def", 3), -1);
  EXPECT_EQ(d.pendingBytes(), 2u);  // the queue keeps its bytes, nothing is added
  d.discardPending();
  EXPECT_EQ(d.pendingBytes(), 0u);
}

TEST(NonBlockingWriter, SocketWriterDeliversEveryByteInOrder) {
  int fd[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
  KtSocket socket;
  socket.setDescriptor(fd[0]);
  ASSERT_TRUE(socket.setNonBlocking(true));
  ZRVPConnection::Writer writer(&socket);

  // Far more than the socket holds: most of it is queued.
  std::string data = pattern(4 << 20);
  EXPECT_EQ(writer.write(data.data(), uint32_t(data.size())), int(data.size()));
  EXPECT_GT(writer.pendingBytes(), 0u);

  std::string got;
  char buf[65536];
  while (got.size() < data.size()) {
    ssize_t n = read(fd[1], buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, size_t(n));
    ASSERT_GE(writer.flush(), 0);
  }
  EXPECT_TRUE(got == data);
  EXPECT_EQ(writer.pendingBytes(), 0u);

  close(fd[1]);
  EXPECT_EQ(writer.write("x", 1), -1);
  EXPECT_EQ(writer.lastError(), EPIPE);
}

}  // namespace ZTCL_TEST_FILE_ID
