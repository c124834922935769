/*
 * Tests the environment and process helpers of base/KtSystem.h and the KtTimedEvent allocator
 * hook. The death tests run KtGetEnvOrExit and KtCheckLang in child processes and check the exit
 * code and exact stderr text, so locale and environment changes there stay out of the other tests.
 */
#include "base/KtSystem.h"
#include "base/KtTimedEvent.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace ZTCL_TEST_FILE_ID {

// An empty value still counts as set: KtGetEnv returns a copy of "", freed with free. After the
// variable is unset it returns null.
TEST(KtSystem, Environment) {
  setenv("KT_TEST_VAR", "", 1);
  char* v = KtGetEnv("KT_TEST_VAR");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "");
  free(v);
  EXPECT_TRUE(KtHasEnv("KT_TEST_VAR"));
  KtUnsetEnv("KT_TEST_VAR");
  EXPECT_FALSE(KtHasEnv("KT_TEST_VAR"));
  EXPECT_EQ(KtGetEnv("KT_TEST_VAR"), nullptr);
  KtSetEnv("KT_TEST_VAR", "v");
  EXPECT_EQ(KtGetEnvStr("KT_TEST_VAR"), "v");
  KtUnsetEnv("KT_TEST_VAR");
}

TEST(KtSystemDeathTest, GetEnvOrExit) {
  unsetenv("KT_SURELY_UNSET");
  EXPECT_EXIT(KtGetEnvOrExit("KT_SURELY_UNSET"), testing::ExitedWithCode(1),
              "^Environment variable 'KT_SURELY_UNSET' not defined.\n$");
}

// The first call with LANG set switches LC_ALL to "C", and the child exits with 3 only if that
// happened. The second call prints nothing. A LANG of ".UTF-8" leaves "C.UTF-8", and a missing
// LANG prints a warning without exiting.
TEST(KtSystemDeathTest, CheckLangOnce) {
  EXPECT_EXIT(
      {
        setlocale(LC_ALL, "C.UTF-8");
        setenv("LANG", "en_US.UTF-8", 1);
        KtCheckLang();
        bool posix = strcmp(setlocale(LC_ALL, nullptr), "C") == 0;
        unsetenv("LANG");
        KtCheckLang();  // the second call prints nothing
        exit(posix ? 3 : 4);
      },
      testing::ExitedWithCode(3), "^$");
  EXPECT_EXIT(
      {
        setlocale(LC_ALL, "C.UTF-8");
        setenv("LANG", ".UTF-8", 1);
        KtCheckLang();
        exit(strcmp(setlocale(LC_ALL, nullptr), "C.UTF-8") == 0 ? 3 : 4);
      },
      testing::ExitedWithCode(3), "^$");
  EXPECT_EXIT(
      {
        unsetenv("LANG");
        KtCheckLang();
        exit(3);
      },
      testing::ExitedWithCode(3), "^LANG environment variable is not defined!\n$");
}

TEST(KtSystem, ProcessQueries) {
  EXPECT_GT(KtProcessorCount(), 0);
  EXPECT_GT(KtClockTicksPerSecond(), 0);
  EXPECT_TRUE(KtProcessAlive(getpid()));
  EXPECT_EQ(KtErrorText(ENOENT), strerror(ENOENT));
  KtStr login;
  EXPECT_EQ(KtUserNames(nullptr, nullptr), KtUserNames(&login, nullptr));
}

namespace {
int fired = 0;
void onFire(KtTimedEvent*, void* data) { fired += *static_cast<int*>(data); }

// Creates events with new and counts each cancellation before deleting the event.
class FakeAllocator : public KtTimedEventAllocator {
public:
  KtTimedEvent* create(unsigned long ms, KtTimedEventProc proc, void* data) override {
    return new KtTimedEvent(ms, proc, data);
  }
  void cancel(KtTimedEvent* e) override {
    ++cancelled;
    delete e;
  }
  int cancelled = 0;
};
}  // namespace

// KtCancelTimedEvent goes through the installed allocator. Clearing the instance at the end means
// later tests again see no allocator.
TEST(KtTimedEvent, AllocatorAndFire) {
  EXPECT_FALSE(KtTimedEventAllocator::hasInstance());
  FakeAllocator alloc;
  KtTimedEventAllocator::setInstance(&alloc);
  int step = 5;
  KtTimedEvent* e = alloc.create(10, onFire, &step);
  e->fire();
  EXPECT_EQ(fired, 5);
  KtCancelTimedEvent(e);
  EXPECT_EQ(alloc.cancelled, 1);
  KtTimedEventAllocator::setInstance(nullptr);
}

}  // namespace ZTCL_TEST_FILE_ID
