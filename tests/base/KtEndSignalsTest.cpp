#include "base/KtEndSignals.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM};

void sayOne() { KtSignalSafeWrite(2, "one\n", 4); }

void sayTwo() {
  char digits[kKtDecimalRoom];
  KtSignalSafeWrite(2, digits, KtSignalSafeDecimal(2, digits));
  KtSignalSafeWrite(2, " two\n", 5);
}

// The three signals as a program starts with them, whatever the runner left.
void defaultActions() {
  for (int number : kEndSignals) signal(number, SIG_DFL);
}

}  // namespace

TEST(KtEndSignals, DutiesRunInTheirOrderThenTheSignalEndsTheProgram) {
  for (int number : kEndSignals)
    EXPECT_EXIT(
        {
          defaultActions();
          KtAddEndSignalDuty(sayOne);
          KtAddEndSignalDuty(sayTwo);
          KtAddEndSignalDuty(sayOne);  // once only
          raise(number);
        },
        testing::KilledBySignal(number), "^one\n2 two\n$")
        << "signal " << number;
}

TEST(KtEndSignals, AnIgnoredSignalKeepsItsHandling) {
  EXPECT_EXIT(
      {
        defaultActions();
        signal(SIGHUP, SIG_IGN);
        KtAddEndSignalDuty(sayOne);
        bool handled = !KtEndSignalHandled(SIGHUP) && KtEndSignalHandled(SIGINT) && KtEndSignalHandled(SIGTERM);
        raise(SIGHUP);
        exit(handled ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(KtEndSignals, DecimalDigits) {
  const struct Case {
    uint64_t value;
    const char* digits;
  } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {1234567890, "1234567890"}, {UINT64_MAX, "18446744073709551615"}};
  for (const Case& c : cases) {
    char buffer[kKtDecimalRoom];
    EXPECT_EQ(std::string(buffer, KtSignalSafeDecimal(c.value, buffer)), c.digits);
  }
}
