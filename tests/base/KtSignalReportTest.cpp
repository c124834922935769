/*
 * Checks, each in a forked death test, that the signal report writes "signal caught: " and a line
 * that names the signal to standard error and then ends the process by SIGABRT, and that
 * installing it changes only the handlers of the fatal signals. KtInstallSignalReport installs
 * KtReportCaughtSignal as the handler. Even with its argument false, a finished child and an alarm
 * must leave the program running.
 */
#include "base/KtSignalReport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ZTCL_TEST_FILE_ID {

namespace {

// The six signals the report always takes over. InstalledForTheFatalSignalsOnly indexes this array
// with the literal 6, so that count must match its length.
const int kFatal[] = {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV};

// The expected standard error, as an anchored pattern.
std::string reportPattern(const char* line) { return std::string("^signal caught: \n") + line + "$"; }

// A plain handler installed before the report counts here, to show that SIGALRM still reaches it.
// The volatile sig_atomic_t keeps the handler's write visible to the code that reads it after
// raise.
volatile sig_atomic_t alarms = 0;
void countAlarm(int) { alarms = alarms + 1; }

}  // namespace

// Each case runs in its own child, so the abort ends only that child. SIGBUS expects an empty
// line, so only the header is written for it.
TEST(KtSignalReport, FatalSignalsAreNamedBeforeTheAbort) {
  struct Case {
    int signal;
    const char* line;
  } cases[] = {
      {SIGQUIT, "quit \\(ASCII FS\\)\n"}, {SIGILL, "illegal instruction\n"}, {SIGABRT, "Abort\n"},
      {SIGFPE, "Arithmetic Exception\n"}, {SIGBUS, ""},                      {SIGSEGV, "Segmentation Fault\n"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(
        {
          KtInstallSignalReport();
          raise(c.signal);
        },
        testing::KilledBySignal(SIGABRT), reportPattern(c.line))
        << "signal " << c.signal;
}

// Calls the handler directly with raw numbers, without installing it. An empty expected line means
// the header alone is written. Parentheses are escaped because the line is used inside a regular
// expression.
TEST(KtSignalReport, ReportLinesByNumber) {
  struct Case {
    int signal;
    const char* line;
  } cases[] = {
      {1, "hangup\n"},       {2, "interrupt \\(rubout\\)\n"}, {5, ""},
      {9, "Killed\n"},       {10, "User Signal 1\n"},         {12, "User Signal 2\n"},
      {13, "Broken Pipe\n"}, {14, "Alarm Clock\n"},           {15, "Terminated\n"},
      {16, ""},              {17, "Child Status Changed\n"},  {18, "Continued\n"},
      {19, "Stopped\n"},     {22, "Stopped\n"},               {23, ""},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(KtReportCaughtSignal(c.signal), testing::KilledBySignal(SIGABRT), reportPattern(c.line))
        << "signal " << c.signal;
}

// Runs in the test process itself, so every disposition is saved first and the fatal ones are put
// back at the end. The ten others are only read: after either call, their handlers must still
// equal the saved ones.
TEST(KtSignalReport, InstalledForTheFatalSignalsOnly) {
  const int others[] = {SIGHUP, SIGINT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD, SIGCONT, SIGTSTP};
  struct sigaction savedFatal[6], savedOthers[10];
  for (int i = 0; i < 6; ++i) sigaction(kFatal[i], nullptr, &savedFatal[i]);
  for (int i = 0; i < 10; ++i) sigaction(others[i], nullptr, &savedOthers[i]);
  for (bool fatalOnly : {true, false}) {
    KtInstallSignalReport(fatalOnly);
    for (int s : kFatal) {
      struct sigaction now;
      sigaction(s, nullptr, &now);
      EXPECT_EQ(now.sa_handler, &KtReportCaughtSignal) << s;
    }
    for (int i = 0; i < 10; ++i) {
      struct sigaction now;
      sigaction(others[i], nullptr, &now);
      EXPECT_EQ(now.sa_handler, savedOthers[i].sa_handler) << others[i];
    }
  }
  for (int i = 0; i < 6; ++i) sigaction(kFatal[i], &savedFatal[i], nullptr);
}

// If SIGCHLD or SIGALRM went to the report, the child would abort instead of exiting with 0. An
// alarm count of exactly 1 shows the earlier handler kept SIGALRM, and the empty pattern shows
// nothing was reported. waitpid reaps the real child before SIGCHLD is raised by hand.
TEST(KtSignalReport, FinishedChildAndAlarmDoNotEndTheProgram) {
  EXPECT_EXIT(
      {
        signal(SIGALRM, countAlarm);
        KtInstallSignalReport(false);
        pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        raise(SIGCHLD);
        raise(SIGALRM);
        std::exit(alarms == 1 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace ZTCL_TEST_FILE_ID
