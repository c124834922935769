#include "base/KtSideStack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Recurses `depth` times taking a kilobyte of stack each time; answers the depth.
__attribute__((noinline)) int sideDescend(int depth) {
  volatile char frame[1024];
  memset(const_cast<char*>(frame), depth & 0xff, sizeof frame);
  if (depth == 0) return 0;
  return 1 + sideDescend(depth - 1) + (frame[depth % sizeof frame] == char(depth & 0xff) ? 0 : 1000000);
}

thread_local int tSideMark = 0;

// The address space the process takes (VmSize), in bytes.
size_t addressSpace() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 7, "VmSize:") == 0) return size_t(std::stoull(line.substr(7))) << 10;
  ADD_FAILURE() << "no VmSize in /proc/self/status";
  return 0;
}

}  // namespace

// Work 8 MB deep runs from a thread of 256 KB, in that thread (its
// thread-local state is the caller's), and the caller goes on after it; again
// and again, each time on a fresh stack.
TEST(KtSideStack, RunsDeepWorkInTheCallingThread) {
  testsupport::onStackOf(size_t(256) << 10, [] {
    for (int round = 0; round < 3; ++round) {
      int depth = -1;
      tSideMark = round;
      bool ran = KtSideStack::run(size_t(16) << 20, [&] {
        depth = sideDescend(8 * 1024);
        tSideMark += 10;
      });
      EXPECT_TRUE(ran);
      EXPECT_EQ(depth, 8 * 1024);
      EXPECT_EQ(tSideMark, round + 10);
    }
  });
}

// A stack that cannot be mapped runs nothing.
TEST(KtSideStack, RunsNothingWithoutAStack) {
  bool ran = false;
  EXPECT_FALSE(KtSideStack::run(size_t(1) << 62, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

// Each stack goes with its work: runs on stacks of 64 MB each leave the
// address space as it was.
TEST(KtSideStack, EachStackIsUnmappedAfterItsWork) {
  const size_t stack = size_t(64) << 20;
  const size_t before = addressSpace();
  for (int round = 0; round < 8; ++round) ASSERT_TRUE(KtSideStack::run(stack, [] { sideDescend(16); }));
  EXPECT_LT(addressSpace(), before + stack);
}

}  // namespace ZTCL_TEST_FILE_ID
