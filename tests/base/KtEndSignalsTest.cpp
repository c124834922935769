#include "base/KtEndSignals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ZTCL_TEST_FILE_ID {

namespace {

void sayOne() { KtSignalSafeWrite(2, "one\n", 4); }

void sayTwo() {
  char digits[kKtDecimalRoom];
  KtSignalSafeWrite(2, digits, KtSignalSafeDecimal(2, digits));
  KtSignalSafeWrite(2, " two\n", 5);
}

// Every signal as a program starts with it, whatever the runner (or a
// sanitizer) left.
void defaultActions() {
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
}

void raiseIt(int number) { raise(number); }
void sendIt(int number) { kill(getpid(), number); }

// The faults the system raises, each the one named.
void faultOnNull(int) { *reinterpret_cast<volatile int*>(uintptr_t(16)) = 1; }
void faultPastAFilesEnd(int) {
  FILE* empty = tmpfile();
  void* page = empty ? mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0) : MAP_FAILED;
  if (page != MAP_FAILED) (void)*static_cast<volatile char*>(page);
}
#if defined(__x86_64__)
void divideByZero(int) { asm volatile("xor %%ecx, %%ecx\n\tdiv %%ecx" ::: "eax", "ecx", "edx"); }
void badInstruction(int) { asm volatile("ud2"); }
void breakpoint(int) { asm volatile("int3"); }
#endif

// Duties each of which notes that it ran.
std::atomic<unsigned> gDutiesRun{0};
template <int N>
void noteDuty() {
  gDutiesRun.fetch_or(1u << N);
}
template <int... N>
std::vector<KtEndSignalDuty> notingDuties(std::integer_sequence<int, N...>) {
  return {noteDuty<N>...};
}

}  // namespace

// Each signal whose default ends the program, raised or sent: the duties, in
// their order, then the end by the signal. A fault the system raised runs no
// duties: the program ends by it as without the handler.
TEST(KtEndSignals, DutiesRunInTheirOrderThenTheSignalEndsTheProgram) {
  struct Row {
    int number;
    void (*cause)(int);
    bool duties;
  };
  std::vector<Row> rows;
  for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
                     SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSYS})
    rows.push_back({number, raiseIt, true});
  rows.push_back({SIGRTMIN, sendIt, true});
  rows.push_back({SIGRTMAX, sendIt, true});
  rows.push_back({SIGSEGV, sendIt, true});
  rows.push_back({SIGSEGV, faultOnNull, false});
  rows.push_back({SIGBUS, faultPastAFilesEnd, false});
#if defined(__x86_64__)
  rows.push_back({SIGFPE, divideByZero, false});
  rows.push_back({SIGILL, badInstruction, false});
  rows.push_back({SIGTRAP, breakpoint, false});
#endif
  for (const Row& row : rows)
    EXPECT_EXIT(
        {
          defaultActions();
          KtAddEndSignalDuty(sayOne);
          KtAddEndSignalDuty(sayTwo);
          KtAddEndSignalDuty(sayOne);  // once only
          row.cause(row.number);
          _exit(0);
        },
        testing::KilledBySignal(row.number), row.duties ? "^one\n2 two\n$" : "^$")
        << "signal " << row.number << (row.duties ? "" : ", a fault");
}

// An ignored or handled signal keeps its handling; SIGXFSZ is caught from
// the first duty on, and changes nothing, while a program started after
// has it at its default action again.
TEST(KtEndSignals, AnIgnoredOrHandledSignalKeepsItsHandling) {
  EXPECT_EXIT(
      {
        defaultActions();
        signal(SIGHUP, SIG_IGN);
        signal(SIGUSR1, [](int) { KtSignalSafeWrite(2, "usr1\n", 5); });
        KtAddEndSignalDuty(sayOne);
        struct sigaction fileSize;
        sigaction(SIGXFSZ, nullptr, &fileSize);
        bool handled = !KtEndSignalHandled(SIGHUP) && !KtEndSignalHandled(SIGUSR1) && KtEndSignalHandled(SIGINT) &&
                       KtEndSignalHandled(SIGQUIT) && KtEndSignalHandled(SIGRTMAX) &&
                       fileSize.sa_handler != SIG_IGN && fileSize.sa_handler != SIG_DFL;
        raise(SIGHUP);
        raise(SIGUSR1);
        raise(SIGXFSZ);
        pid_t program = fork();
        if (program == 0) {
          execl("/bin/sh", "sh", "-c", "kill -XFSZ $$", static_cast<char*>(nullptr));
          _exit(127);
        }
        int status = 0;
        waitpid(program, &status, 0);
        bool started = WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
        exit(handled && started ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^usr1\n$");
}

// A child forked from the program ends by the signal without the duties,
// which belong to its parent (a save's file is the parent's to remove);
// the parent's still run.
TEST(KtEndSignals, AForkedChildRunsNoDuties) {
  EXPECT_EXIT(
      {
        defaultActions();
        KtAddEndSignalDuty(sayOne);
        for (int number : {SIGTERM, SIGQUIT, SIGUSR1}) {
          pid_t child = fork();
          if (child == 0) {
            raise(number);
            _exit(0);
          }
          int status = 0;
          waitpid(child, &status, 0);
          if (!WIFSIGNALED(status) || WTERMSIG(status) != number) _exit(1);
        }
        KtSignalSafeWrite(2, "parent\n", 7);
        raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "^parent\none\n$");
}

// Threads adding their first duties at once: each returns with its duty
// there and the handler in place, and the duties all run. A fresh process for
// each round, the threads let go together.
TEST(KtEndSignals, DutiesAddedByThreadsAtOnceAreAllKept) {
  const std::vector<KtEndSignalDuty> duties = notingDuties(std::make_integer_sequence<int, kKtMaxEndSignalDuties>());
  const unsigned all = (1u << duties.size()) - 1;
  const int rounds = 100;
  int lost = 0;
  for (int round = 0; round < rounds; ++round) {
    pid_t child = fork();
    if (child == 0) {
      defaultActions();
      std::atomic<int> ready{0};
      std::atomic<bool> go{false};
      std::atomic<bool> late{false};
      std::vector<std::thread> threads;
      for (KtEndSignalDuty duty : duties)
        threads.emplace_back([&, duty] {
          ready.fetch_add(1);
          while (!go.load()) {
          }
          if (!KtAddEndSignalDuty(duty) || !KtEndSignalHandled(SIGRTMAX)) late.store(true);
        });
      while (ready.load() < int(threads.size())) {
      }
      go.store(true);
      for (std::thread& thread : threads) thread.join();
      _exit(KtRunEndSignalDuties() && gDutiesRun.load() == all && !late.load() ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++lost;
  }
  EXPECT_EQ(lost, 0) << "rounds with a duty lost or added before the handler was in place, of " << rounds;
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

}  // namespace ZTCL_TEST_FILE_ID
