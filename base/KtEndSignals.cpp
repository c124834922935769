#include "base/KtEndSignals.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// The signals whose default action ends the process, but SIGKILL (no handler
// sees it) and SIGXFSZ (caught by a handler that does nothing instead);
// endSignalSet adds the real-time ones.
const int kEndSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kEndSignals) sigaddset(&set, number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) sigaddset(&set, number);
  return set;
}

static_assert(std::atomic<KtEndSignalDuty>::is_always_lock_free, "the handler reads the duties lock-free");

// Filled in order; a slot once set is never emptied.
std::atomic<KtEndSignalDuty> gDuties[kKtMaxEndSignalDuties];
// Set by the first of the signals to come: its handler runs the duties.
std::atomic<bool> gEnding{false};
// The process whose duties they are; a forked child has another id.
std::atomic<pid_t> gOwner{0};

// The holds taken now, by every thread and by this one. The thread's own
// count rises before the shared one and falls after it, so that a signal in
// between never makes the handler wait for its own thread.
std::atomic<int> gHolds{0};
thread_local std::atomic<int> tHolds{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the holds lock-free");

bool otherHoldsEnded() { return gHolds.load() <= tHolds.load(); }

bool inOwner() { return getpid() == gOwner.load(); }

// Runs the duties unless they have run or are running; false then. The flag
// is set before the holds are read, and a hold is counted before it reads
// the flag: either the hold sees the program ending, or the duties wait for it.
bool runDutiesOnce() {
  if (!inOwner() || gEnding.exchange(true)) return false;
  KtSignalSafeWaitFor(otherHoldsEnded);
  for (std::atomic<KtEndSignalDuty>& slot : gDuties) {
    KtEndSignalDuty duty = slot.load();
    if (!duty) break;
    duty();
  }
  return true;
}

// A fault the system raised runs again when its handler returns.
bool recurringFault(int number, const siginfo_t* info) {
  bool fault = number == SIGSEGV || number == SIGBUS || number == SIGILL || number == SIGFPE;
  return fault && info && info->si_code > 0;
}

// A trap the system raised (a breakpoint, a refused system call) does not
// come again; it ends the program as a fault does.
bool systemTrap(int number, const siginfo_t* info) {
  return (number == SIGTRAP || number == SIGSYS) && info && info->si_code > 0;
}

// Ends the process by the signal under its default action: sent again to
// this thread, and let through at once.
void endByDefault(int number) {
  KtRestoreDefaultSignalAction(number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
}

void onEndSignal(int number, siginfo_t* info, void*) { KtEndBySignal(number, info); }

// Does nothing: the write past the file size limit that raised the signal
// fails with EFBIG. Unlike an ignored signal, a caught one is back at its
// default action in the programs started after.
void onFileSizeSignal(int) {}

// Takes over the signals where they still have their default action. Runs
// once; a thread that comes while another runs it waits until it is done.
void installHandler() {
  gOwner.store(getpid());
  KtCatchFileSizeSignal();
  const sigset_t all = endSignalSet();
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&all, number) != 1) continue;
    struct sigaction old;
    if (sigaction(number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = onEndSignal;
    action.sa_flags = SA_SIGINFO;
    action.sa_mask = all;
    sigaction(number, &action, nullptr);
  }
}

}  // namespace

bool KtAddEndSignalDuty(KtEndSignalDuty duty) {
  if (!duty) return false;
  for (std::atomic<KtEndSignalDuty>& slot : gDuties) {
    // A slot taken already, by another thread just now too, holds this duty or sends the search on.
    KtEndSignalDuty there = nullptr;
    if (slot.compare_exchange_strong(there, duty) || there == duty) {
      static std::once_flag installed;
      std::call_once(installed, installHandler);
      return true;
    }
  }
  return false;
}

bool KtRunEndSignalDuties() { return runDutiesOnce(); }

void KtEndBySignal(int number, const siginfo_t* info) {
  if (recurringFault(number, info)) {
    KtRestoreDefaultSignalAction(number);
    return;
  }
  // A signal while another thread runs the duties: that one ends the program.
  if (!systemTrap(number, info) && inOwner() && !runDutiesOnce()) return;
  endByDefault(number);
}

void KtRestoreDefaultSignalAction(int signalNumber) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

bool KtEndSignalHandled(int signalNumber) {
  struct sigaction current;
  return sigaction(signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
         current.sa_sigaction == onEndSignal;
}

void KtCatchFileSizeSignal() {
  struct sigaction old;
  if (sigaction(SIGXFSZ, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onFileSizeSignal;
  // One sent by another process interrupts no call of the program.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

KtEndSignalHold::KtEndSignalHold() {
  tHolds.fetch_add(1);
  gHolds.fetch_add(1);
  ending_ = gEnding.load();
}

KtEndSignalHold::~KtEndSignalHold() {
  gHolds.fetch_sub(1);
  tHolds.fetch_sub(1);
}

bool KtSignalSafeWaitFor(bool (*done)()) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (done()) return true;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= kKtEndSignalWaitMs) return done();
    poll(nullptr, 0, 1);
  }
}

void KtSignalSafeWrite(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= size_t(n);
  }
}

size_t KtSignalSafeDecimal(uint64_t value, char* buffer) {
  char reversed[kKtDecimalRoom];
  size_t n = 0;
  do {
    reversed[n++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (size_t i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
  return n;
}
