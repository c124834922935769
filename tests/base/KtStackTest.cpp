#include "base/KtStack.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

// A thread's room is its stack less what lies above the caller: the test's
// frames and the thread's start take a few kilobytes at most.
TEST(KtStack, RoomOfAThreadIsItsStackLessWhatIsInUse) {
  for (size_t size : {size_t(256) << 10, size_t(1) << 20, size_t(64) << 20}) {
    size_t room = 0;
    testsupport::onStackOf(size, [&] { room = KtStackRoom(); });
    EXPECT_LE(room, size) << size;
    EXPECT_GE(room, size - (64 << 10)) << size;
  }
}

// The main thread's room follows the stack limit in force.
TEST(KtStack, RoomOfTheMainThreadIsWithinItsLimit) {
  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  size_t room = KtStackRoom();
  EXPECT_GT(room, size_t(64) << 10);
  if (limit.rlim_cur != RLIM_INFINITY) {
    EXPECT_LT(room, size_t(limit.rlim_cur));
  }
}

}  // namespace ZTCL_TEST_FILE_ID
