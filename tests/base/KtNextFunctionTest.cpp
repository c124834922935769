#include "base/KtNextFunction.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ZTCL_TEST_FILE_ID {

// The test program's own labs, in place of the C library's: the next
// definition is the library's, not this one.
extern "C" long labs(long value) {
  static const KtNextFunction<long(long)> library("libc", "labs");
  return library(value) + 1;
}

namespace {

const char kMissing[] = "kt_next_function_that_no_library_defines";

}  // namespace

TEST(KtNextFunction, FindsTheLibrarysDefinitionAfterTheProgramsOwn) {
  long (*volatile own)(long) = labs;
  EXPECT_EQ(own(-5), 6);
  static const KtNextFunction<long(long)> library("libc", "labs");
  EXPECT_EQ(library(-5), 5);
  EXPECT_NE(library.address(), reinterpret_cast<void*>(own));
}

// A definition that a library may lack gives the fallback and calls nothing;
// it keeps no start from going on.
TEST(KtNextFunction, AMissingOptionalOneGivesItsFallback) {
  static const KtNextFunction<int(int)> optional("Test", kMissing, -7);
  EXPECT_EQ(optional(3), -7);
  EXPECT_EQ(optional.address(), nullptr);
  KtStr missing("");
  EXPECT_TRUE(KtFindNextFunctions(&missing));
  EXPECT_STREQ(missing.chars(), "");
}

// One the program cannot run without refuses the start, named with its
// library; a call before start-up ends the process with the same words
// rather than calling through a null pointer. In a process of its own, which
// it keeps from starting.
TEST(KtNextFunction, AMissingRequiredOneRefusesTheStart) {
  EXPECT_EXIT(
      {
        static const KtNextFunction<void(int)> required("Test", kMissing);
        static const KtNextFunction<long(long)> present("libc", "labs");
        KtStr missing("");
        if (KtFindNextFunctions(&missing) || missing != "Test's kt_next_function_that_no_library_defines") _exit(2);
        required(1);
        _exit(3);
      },
      testing::ExitedWithCode(1),
      "^ztcl: cannot start: missing from the libraries loaded: Test's kt_next_function_that_no_library_defines\n$");
}

// The program's end leaves every one whole and listed, for a thread that may
// still call through it: seen from a duty of exit that runs after the static
// objects are gone.
TEST(KtNextFunction, TheEndLeavesEachWhole) {
  EXPECT_EXIT(
      {
        // Added before the objects are made, it runs after their destruction.
        atexit([] {
          KtStr missing("");
          bool listed = !KtFindNextFunctions(&missing) && missing == "Test's kt_next_function_that_no_library_defines";
          _exit(listed ? 0 : 1);
        });
        static const KtNextFunction<void(int)> required("Test", kMissing);
        exit(2);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace ZTCL_TEST_FILE_ID
