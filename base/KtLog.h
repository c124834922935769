#pragma once
// The process-wide log: lines appended to a log file, each stamped with the
// local date and time and, when set, a name prefix:
//   [prefix ": "] "(" %m/%d/%Y %T ") " text "\n"
// KtLogPrintf first moves a log that has grown past the size limit to the
// previous-run path; KtLogWrite never does.
// The log file is opened without following a symbolic link and created with
// mode 0600. Failures are told on standard error and never reach the caller
// or the message stack.

#include <cstdint>

#include "base/KtStr.h"

// Settings; at start the paths are KtTempDir() + "/default.log" and
// "/default.last_log", the prefix is null and the limit 100000 bytes.
void KtLogSetPath(const KtStr& path);
void KtLogSetLastPath(const KtStr& path);
void KtLogSetPrefix(const KtStr& prefix);
void KtLogSetMaxSize(int64_t bytes);
KtStr KtLogPath();
KtStr KtLogLastPath();

// Removes the previous-run file, then the log file; true when the log file was removed.
bool KtLogRemoveFiles();
// Creates the log file empty; true when that worked.
bool KtLogCreate();
// Appends one stamped line; a null text writes the stamp and the line end only.
void KtLogWrite(const char* text);
// Rotates an oversized log, then appends the formatted line (cut to 1023 characters).
void KtLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
