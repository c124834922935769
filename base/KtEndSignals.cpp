#include "base/KtEndSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

const int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM};

static_assert(std::atomic<KtEndSignalDuty>::is_always_lock_free, "the handler reads the duties lock-free");

// Filled in order; a slot once set is never emptied.
std::atomic<KtEndSignalDuty> gDuties[kKtMaxEndSignalDuties];
// Set by the first of the signals to come: its handler runs the duties.
std::atomic<bool> gEnding{false};

// Runs the duties unless they have run or are running; false then.
bool runDutiesOnce() {
  if (gEnding.exchange(true)) return false;
  for (std::atomic<KtEndSignalDuty>& slot : gDuties) {
    KtEndSignalDuty duty = slot.load();
    if (!duty) break;
    duty();
  }
  return true;
}

void runDutiesAndEnd(int signalNumber) {
  // A signal while another thread runs the duties: that one ends the program.
  if (!runDutiesOnce()) return;
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
}

// Takes over the three signals where they still have their default action, once.
void installHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int number : kEndSignals) {
    struct sigaction old;
    if (sigaction(number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = runDutiesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int other : kEndSignals) sigaddset(&action.sa_mask, other);
    sigaction(number, &action, nullptr);
  }
}

}  // namespace

bool KtAddEndSignalDuty(KtEndSignalDuty duty) {
  if (!duty) return false;
  for (std::atomic<KtEndSignalDuty>& slot : gDuties) {
    KtEndSignalDuty there = slot.load();
    if (there == duty) return true;
    if (!there) {
      slot.store(duty);
      installHandler();
      return true;
    }
  }
  return false;
}

bool KtRunEndSignalDuties() { return runDutiesOnce(); }

bool KtEndSignalHandled(int signalNumber) {
  struct sigaction current;
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == runDutiesAndEnd;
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
