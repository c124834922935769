// Checked allocation: blocks for every size, and the end of the process with
// the exact message when memory runs out, seen from a forked child.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis_kit/KtCheckedAlloc.h"

namespace ZTCL_TEST_FILE_ID {

// Under AddressSanitizer an impossible request must come back as null, as
// from the system allocator, instead of ending in the sanitizer's report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

TEST(KtCheckedAlloc, GivesUsableBlocksAlsoForSizeZero) {
  char* block = static_cast<char*>(KtCheckedAlloc(0));
  ASSERT_NE(block, nullptr);
  block = static_cast<char*>(KtCheckedRealloc(block, 5));
  std::memcpy(block, "abcd", 5);
  block = static_cast<char*>(KtCheckedRealloc(block, 3));
  EXPECT_EQ(std::memcmp(block, "abc", 3), 0);
  // Shrinking to nothing keeps a block rather than reporting a failure.
  block = static_cast<char*>(KtCheckedRealloc(block, 0));
  ASSERT_NE(block, nullptr);
  std::free(block);
  void* fresh = KtCheckedRealloc(nullptr, 16);
  ASSERT_NE(fresh, nullptr);
  std::free(fresh);
}

namespace {

// The whole of standard error: the message, after the sanitizer's own
// warning in a sanitized build.
std::string wholeOutput(const std::string& message) {
  return "^(==[0-9]+==WARNING: AddressSanitizer failed to allocate[^\n]*\n)?" + message + "\n$";
}

// Reachable from here, so that the child's leak check has nothing to say.
void* volatile grownBlock;

}  // namespace

TEST(KtCheckedAllocDeathTest, OutOfMemoryEndsTheProcessWithStatusOne) {
  const size_t huge = SIZE_MAX - 4095;
  EXPECT_EXIT(KtCheckedAlloc(huge), testing::ExitedWithCode(1),
              wholeOutput("Out of memory - couldn't allocate another 18446744073709547520 bytes"));
  EXPECT_EXIT(
      {
        grownBlock = KtCheckedAlloc(8);
        grownBlock = KtCheckedRealloc(grownBlock, huge);
      },
      testing::ExitedWithCode(1), wholeOutput("Out of memory - couldn't reallocate 18446744073709547520 bytes"));
}

}  // namespace ZTCL_TEST_FILE_ID
