/*
 * Reports a fatal signal on standard error and then aborts the process. The install function
 * points six signals at the report handler. The handler writes only with write(2) on descriptor 2,
 * never through stdio, and ends in abort() after putting SIGABRT back to its default action.
 */
#include "base/KtSignalReport.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The name line of each signal number; null where there is none.
const char* signalLine(int number) {
  switch (number) {
    case 1: return "hangup\n";
    case 2: return "interrupt (rubout)\n";
    case 3: return "quit (ASCII FS)\n";
    case 4: return "illegal instruction\n";
    case 6: return "Abort\n";
    case 8: return "Arithmetic Exception\n";
    case 9: return "Killed\n";
    case 10: return "User Signal 1\n";
    case 11: return "Segmentation Fault\n";
    case 12: return "User Signal 2\n";
    case 13: return "Broken Pipe\n";
    case 14: return "Alarm Clock\n";
    case 15: return "Terminated\n";
    case 17: return "Child Status Changed\n";
    case 18: return "Continued\n";
    case 19:
    case 20:
    case 21:
    case 22: return "Stopped\n";
    default: return nullptr;
  }
}

// A write may take only part of the text, so the loop sends the rest. It gives up on an error or a
// zero-byte write rather than spinning, and the report simply ends short.
void writeText(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = write(2, text, left);
    if (n <= 0) return;
    text += n;
    left -= size_t(n);
  }
}

}  // namespace

void KtInstallSignalReport(bool /*fatalOnly*/) {
  // The signals the header leaves out keep whatever handling they had.
  for (int number : {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV}) signal(number, KtReportCaughtSignal);
}

void KtReportCaughtSignal(int signalNumber) {
  writeText("signal caught: \n");
  if (const char* line = signalLine(signalNumber)) writeText(line);
  // The abort must end the process, not come back into the report.
  signal(SIGABRT, SIG_DFL);
  // While the report runs for SIGABRT itself, that signal can be masked in the handler. Unmasking
  // it lets the abort() below be delivered and end the process.
  sigset_t abortOnly;
  sigemptyset(&abortOnly);
  sigaddset(&abortOnly, SIGABRT);
  sigprocmask(SIG_UNBLOCK, &abortOnly, nullptr);
  abort();
}
