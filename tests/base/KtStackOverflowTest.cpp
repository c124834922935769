#include "base/KtStackOverflow.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/KtEndSignals.h"

namespace {

void sayDuty() { KtSignalSafeWrite(2, "duty ran\n", 9); }

// Recurses until the stack ends; the frames cannot be folded away.
int (*volatile gDescend)(int);
int descend(int depth) {
  volatile char frame[512];
  frame[0] = char(depth);
  return gDescend(depth + 1) + frame[0];
}

// A 1 MB stack for the child that overflows it, as a program starts with it.
void smallStack() {
  struct rlimit limit;
  getrlimit(RLIMIT_STACK, &limit);
  limit.rlim_cur = 1 << 20;
  setrlimit(RLIMIT_STACK, &limit);
  signal(SIGSEGV, SIG_DFL);
}

}  // namespace

// An overflow of the main thread's stack: the line, the last duties, then
// the end by the signal.
TEST(KtStackOverflow, OverflowSaysSoRunsTheDutiesAndEndsBySignal) {
  EXPECT_EXIT(
      {
        smallStack();
        KtAddEndSignalDuty(sayDuty);
        KtCatchStackOverflow("stack overflowed\n");
        gDescend = descend;
        exit(gDescend(0) == 42 ? 0 : 3);
      },
      testing::KilledBySignal(SIGSEGV), "stack overflowed\nduty ran\n");
}

// Any other fault crashes as it did before: no line, no duties.
TEST(KtStackOverflow, OtherFaultsCrashAsBefore) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    smallStack();
    KtAddEndSignalDuty(sayDuty);
    KtCatchStackOverflow("stack overflowed\n");
    volatile int* nowhere = reinterpret_cast<volatile int*>(uintptr_t(16));
    *nowhere = 1;
    _exit(0);
  }
  close(fds[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(said.find("stack overflowed"), std::string::npos) << said;
  EXPECT_EQ(said.find("duty ran"), std::string::npos) << said;
}

// Where a fault counts as an overflow: at the end of the stack, near the
// stack pointer.
TEST(KtStackOverflow, OverflowIsAFaultAtTheEndOfTheStack) {
  const uintptr_t floor = uintptr_t(0x7f0000000000);
  const uintptr_t mb = 1 << 20;
  struct Row {
    uintptr_t address;
    uintptr_t stackPointer;
    bool overflow;
  } rows[] = {
      {floor - 8, floor + 64, true},           // just below the stack
      {floor + mb - 8, floor + mb + 64, true},  // in the gap the system keeps
      {floor - 600 * 1024, floor - 500 * 1024, true},
      {16, floor + 64, false},                 // a null pointer
      {floor - 8, floor + 4 * mb, false},      // far from the stack pointer
      {floor - 3 * mb, floor - 3 * mb, false},  // far below the stack
      {floor + 8 * mb, floor + 8 * mb, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(KtIsStackOverflow(row.address, floor, row.stackPointer), row.overflow) << std::hex << row.address;
  EXPECT_FALSE(KtIsStackOverflow(floor - 8, 0, floor));
}
