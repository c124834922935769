#pragma once
// The signal report: a handler that names a fatal signal on standard error
// before the process aborts. It is installed only for the signals that end a
// program by a fault (quit, illegal instruction, abort, bus error, arithmetic
// exception, segmentation fault); hang-ups, interrupts, finished children,
// alarms and the rest keep whatever handling they had.

// Installs KtReportCaughtSignal for signals 3, 4, 6, 8, 7 and 11. Both values
// of fatalOnly install the same fatal set: a finished child process or an
// alarm must never end the program through the report.
void KtInstallSignalReport(bool fatalOnly = true);
// Writes "signal caught: " and a line end, then the signal's name line (none
// for numbers without one), to standard error and aborts the process.
// Safe to call from a signal handler.
[[noreturn]] void KtReportCaughtSignal(int signalNumber);
