#include "base/KtNextFunction.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
  KtNextFunction<long(long)> library("libc", "labs");
  EXPECT_EQ(library(-5), 5);
  EXPECT_NE(library.address(), reinterpret_cast<void*>(own));
}

// A definition that a library may lack gives the fallback and calls nothing;
// it keeps no start from going on.
TEST(KtNextFunction, AMissingOptionalOneGivesItsFallback) {
  KtNextFunction<int(int)> optional("Test", kMissing, -7);
  EXPECT_EQ(optional(3), -7);
  EXPECT_EQ(optional.address(), nullptr);
  KtStr missing("");
  EXPECT_TRUE(KtFindNextFunctions(&missing));
  EXPECT_STREQ(missing.chars(), "");
}

// One the program cannot run without refuses the start, named with its
// library; a call before start-up ends the process with the same words
// rather than calling through a null pointer.
TEST(KtNextFunction, AMissingRequiredOneRefusesTheStart) {
  {
    KtNextFunction<void(int)> required("Test", kMissing);
    KtNextFunction<long(long)> present("libc", "labs");
    KtStr missing("");
    EXPECT_FALSE(KtFindNextFunctions(&missing));
    EXPECT_STREQ(missing.chars(), "Test's kt_next_function_that_no_library_defines");
    EXPECT_EXIT(required(1), testing::ExitedWithCode(1),
                "^ztcl: cannot start: missing from the libraries loaded: Test's "
                "kt_next_function_that_no_library_defines\n$");
  }
  // Gone with its scope: the start may go on.
  KtStr missing("");
  EXPECT_TRUE(KtFindNextFunctions(&missing));
}
