// The main of every GoogleTest program of the tests. A run in which a test
// was skipped, or in which no test ran, ends with status 77, which CTest
// shows as skipped (SKIP_RETURN_CODE, tests/CMakeLists.txt), so that a CTest
// test running a whole suite never shows as passed while some of its tests
// did not run. A failure still ends with GoogleTest's status.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  if (status != 0 || GTEST_FLAG_GET(list_tests)) return status;
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (run.test_to_run_count() == 0) {
    std::printf("No test ran: skipped.\n");
    return 77;
  }
  if (run.skipped_test_count() > 0) {
    std::printf("%d of %d tests skipped: the run counts as skipped.\n", run.skipped_test_count(),
                run.test_to_run_count());
    return 77;
  }
  return 0;
}
