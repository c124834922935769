#include "base/KtStackOverflow.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/KtEndSignals.h"
#include "base/KtStack.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const char kLine[] = "stack overflowed\n";
void sayDuty() { KtSignalSafeWrite(2, "duty ran\n", 9); }

// Recurses until the stack ends; the frames cannot be folded away.
int (*volatile gDescend)(int);
int descend(int depth) {
  volatile char frame[512];
  frame[0] = char(depth);
  return gDescend(depth + 1) + frame[0];
}
[[noreturn]] void overflow() {
  gDescend = descend;
  exit(gDescend(0) == 42 ? 0 : 3);
}

// A 1 MB stack for the child that overflows it, as a program starts with it,
// and the default handling of SIGSEGV (not a sanitizer's) before the handler.
void smallStack() {
  struct rlimit limit;
  getrlimit(RLIMIT_STACK, &limit);
  limit.rlim_cur = 1 << 20;
  setrlimit(RLIMIT_STACK, &limit);
  signal(SIGSEGV, SIG_DFL);
}

// The handler in place, with its duty, in a child as it starts.
void catchOverflow() {
  smallStack();
  KtAddEndSignalDuty(sayDuty);
  KtCatchStackOverflow(kLine);
}

pid_t threadId() { return pid_t(syscall(SYS_gettid)); }

// SIGSEGV as the processes that send it send it.
void sendByKill() { kill(getpid(), SIGSEGV); }
void sendByTgkill() { syscall(SYS_tgkill, getpid(), threadId(), SIGSEGV); }
void sendBySigqueue() {
  union sigval value;
  value.sival_int = 1;
  sigqueue(getpid(), SIGSEGV, value);
}
void faultOnNull() { *reinterpret_cast<volatile int*>(uintptr_t(16)) = 1; }

// A handler that was there before: says what it got; the signal is handled.
void sayBefore(int number, siginfo_t* info, void* context) {
  char text[64];
  int n = snprintf(text, sizeof text, "before: %d %d %s\n", number, info->si_code, context ? "context" : "none");
  KtSignalSafeWrite(2, text, size_t(n));
}
// Says which of SIGSEGV and SIGUSR1 the calling thread blocks now.
void sayBlocked(const char* who) {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  char text[64];
  int n = snprintf(text, sizeof text, "%s: segv %d usr1 %d\n", who, sigismember(&now, SIGSEGV),
                   sigismember(&now, SIGUSR1));
  KtSignalSafeWrite(2, text, size_t(n));
}

void installBefore(void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}

// A second thread that faults on its stack's floor, which lies where the
// main thread's stack floor lies; the handler before recovers it.
sigjmp_buf gRecover;
volatile pid_t gSecondThread = 0;
void recoverSecondThread(int, siginfo_t*, void*) {
  if (threadId() == gSecondThread) {
    KtSignalSafeWrite(2, "recovered\n", 10);
    siglongjmp(gRecover, 1);
  }
  signal(SIGSEGV, SIG_DFL);
}
void* faultBelowOwnStack(void* below) {
  gSecondThread = threadId();
  if (sigsetjmp(gRecover, 1) == 0) *static_cast<volatile char*>(below) = 1;
  return nullptr;
}

// True when the page below the calling thread's alternate signal stack is
// mapped inaccessible.
bool altStackGuarded() {
  stack_t alt;
  if (sigaltstack(nullptr, &alt) != 0 || (alt.ss_flags & SS_DISABLE)) return false;
  uintptr_t below = reinterpret_cast<uintptr_t>(alt.ss_sp) - 1;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    uintptr_t start = 0;
    uintptr_t end = 0;
    char dash = 0;
    std::string perms;
    fields >> std::hex >> start >> dash >> end >> perms;
    if (start <= below && below < end) return perms.compare(0, 3, "---") == 0;
  }
  return false;
}

}  // namespace

// An overflow of the main thread's stack: the line, the last duties, then
// the end by the signal.
TEST(KtStackOverflow, OverflowSaysSoRunsTheDutiesAndEndsBySignal) {
  EXPECT_EXIT(
      {
        catchOverflow();
        overflow();
      },
      testing::KilledBySignal(SIGSEGV), "^stack overflowed\nduty ran\n$");
}

// Under the default action, a SIGSEGV sent by a process runs the last duties
// and ends the process by the signal; a fault that is no overflow ends it as
// without the handler, with no line and no duties.
TEST(KtStackOverflow, OtherSignalsEndAsUnderTheDefaultAction) {
  struct Row {
    const char* name;
    void (*signal)();
    const char* said;
  } rows[] = {{"kill", sendByKill, "^duty ran\n$"},
              {"tgkill", sendByTgkill, "^duty ran\n$"},
              {"sigqueue", sendBySigqueue, "^duty ran\n$"},
              {"null", faultOnNull, "^$"}};
  for (const Row& row : rows)
    EXPECT_EXIT(
        {
          catchOverflow();
          row.signal();
          _exit(0);
        },
        testing::KilledBySignal(SIGSEGV), row.said)
        << row.name;
}

// A handler that was there before gets every signal not an overflow, each
// time, with the arguments the system gave; the handler stays for the
// overflow that comes after.
TEST(KtStackOverflow, TheHandlerBeforeGetsTheOthersAndTheHandlerStays) {
  EXPECT_EXIT(
      {
        smallStack();
        installBefore(sayBefore);
        KtAddEndSignalDuty(sayDuty);
        KtCatchStackOverflow(kLine);
        sendByKill();
        sendByTgkill();
        sendByKill();
        overflow();
      },
      testing::KilledBySignal(SIGSEGV),
      "^before: 11 0 context\nbefore: 11 -6 context\nbefore: 11 0 context\nstack overflowed\nduty ran\n$");
}

// The handler that was there before runs as the system would run it, with
// its own flags: one installed with SA_RESETHAND once, the next signal getting
// the default action; SA_NODEFER leaving SIGSEGV unblocked; its mask blocked
// while it runs; a plain handler, without SA_SIGINFO.
TEST(KtStackOverflow, TheHandlerBeforeRunsWithItsFlagsAndMask) {
  struct Row {
    const char* name;
    unsigned flags;
    bool maskUsr1;
    const char* said;
  } rows[] = {
      {"reset", SA_SIGINFO | SA_RESETHAND, false, "^before: segv 1 usr1 0\nduty ran\n$"},
      {"plain, reset", SA_RESETHAND, false, "^plain: segv 1 usr1 0\nduty ran\n$"},
      {"nodefer", SA_SIGINFO | SA_NODEFER, false,
       "^before: segv 0 usr1 0\nbefore: segv 0 usr1 0\nstack overflowed\nduty ran\n$"},
      {"mask", SA_SIGINFO, true, "^before: segv 1 usr1 1\nbefore: segv 1 usr1 1\nstack overflowed\nduty ran\n$"},
      {"plain", 0, false, "^plain: segv 1 usr1 0\nplain: segv 1 usr1 0\nstack overflowed\nduty ran\n$"},
  };
  for (const Row& row : rows)
    EXPECT_EXIT(
        {
          smallStack();
          struct sigaction action;
          memset(&action, 0, sizeof action);
          if (row.flags & SA_SIGINFO)
            action.sa_sigaction = [](int, siginfo_t*, void*) { sayBlocked("before"); };
          else
            action.sa_handler = [](int) { sayBlocked("plain"); };
          action.sa_flags = int(row.flags);
          sigemptyset(&action.sa_mask);
          if (row.maskUsr1) sigaddset(&action.sa_mask, SIGUSR1);
          sigaction(SIGSEGV, &action, nullptr);
          KtAddEndSignalDuty(sayDuty);
          KtCatchStackOverflow(kLine);
          sendByKill();
          sendByKill();
          overflow();
        },
        testing::KilledBySignal(SIGSEGV), row.said)
        << row.name;
}

// Under an ignored SIGSEGV a sent one is ignored still, and a fault ends the
// process as the system ends it.
TEST(KtStackOverflow, AnIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        catchOverflow();
        signal(SIGSEGV, SIG_IGN);
        KtCatchStackOverflow(kLine);
        sendByKill();
        sendByTgkill();
        KtSignalSafeWrite(2, "went on\n", 8);
        faultOnNull();
        _exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "^went on\n$");
}

// A fault of another thread goes to the handling before, even where it looks
// like an overflow of the main thread (the second thread's stack lies at the
// main thread's stack floor); a later overflow of the main thread still says
// so and runs the duties.
TEST(KtStackOverflow, AFaultOfAnotherThreadIsHandedOn) {
  EXPECT_EXIT(
      {
        smallStack();
        installBefore(recoverSecondThread);
        KtAddEndSignalDuty(sayDuty);
        KtCatchStackOverflow(kLine);
        uintptr_t floor = KtStackFloor();
        if (floor == 0) _exit(4);
        const size_t size = 256 * 1024;
        void* wanted = reinterpret_cast<void*>(floor + 64 * 1024);
        const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE;
        void* stack = mmap(wanted, size, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (stack != wanted) _exit(5);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstack(&attr, stack, size);
        pthread_t second;
        if (pthread_create(&second, &attr, faultBelowOwnStack, reinterpret_cast<void*>(floor + 32 * 1024)) != 0)
          _exit(6);
        pthread_join(second, nullptr);
        munmap(stack, size);
        overflow();
      },
      testing::KilledBySignal(SIGSEGV), "^recovered\nstack overflowed\nduty ran\n$");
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

// The handler's alternate stack has an inaccessible page below it.
TEST(KtStackOverflow, TheAlternateStackHasAGuardPage) {
  EXPECT_EXIT(
      {
        catchOverflow();
        _exit(altStackGuarded() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace ZTCL_TEST_FILE_ID
