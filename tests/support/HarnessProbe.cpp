// Suites whose tests pass, skip or fail, and one that needs X, for the test of
// how CTest shows what ran (harness_reports.sh). Not a test of its own.
#include <gtest/gtest.h>

#include "tests/support/TestDisplay.h"

TEST(Passing, Passes) {}

TEST(AllSkipped, One) { GTEST_SKIP() << "skipped on purpose"; }
TEST(AllSkipped, Two) { GTEST_SKIP() << "skipped on purpose"; }

TEST(SomeSkipped, Passes) {}
TEST(SomeSkipped, Skips) { GTEST_SKIP() << "skipped on purpose"; }

TEST(SkippedAndFailed, Skips) { GTEST_SKIP() << "skipped on purpose"; }
TEST(SkippedAndFailed, Fails) { FAIL() << "failed on purpose"; }

TEST(NeedsDisplay, Opens) {
  ZTCL_REQUIRE_DISPLAY();
  EXPECT_NE(std::getenv("DISPLAY"), nullptr);
}
