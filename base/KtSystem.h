#pragma once
// Thin process-wide wrappers over the operating system: environment copies,
// error texts, processor count, clock ticks, process liveness, user names and
// the one-time locale check.

#include <sys/types.h>

#include "base/KtStr.h"

// A malloc'd copy of the variable's value, or null when unset; the caller frees it.
char* KtGetEnv(const char* name);
char* KtGetEnvCopy(const char* name);
bool KtHasEnv(const char* name);
// As KtGetEnv; an unset variable prints a message and exits with status 1.
char* KtGetEnvOrExit(const char* name);
// The variable's value as a string; null when unset.
KtStr KtGetEnvStr(const char* name);
void KtSetEnv(const char* name, const char* value);
void KtUnsetEnv(const char* name);

// Once per process: switches every locale category to "POSIX" when LANG names one.
void KtCheckLang();

// The system's text for an error number, malloc'd; the caller frees it.
char* KtStrerror(int error);
// The same as a string.
KtStr KtErrorText(int error);
int KtProcessorCount();
long KtClockTicksPerSecond();
void KtSleepTicks(int ticks);
long KtProcessTicks();
bool KtProcessAlive(pid_t pid);
// The effective user's login and full name; false when the user has no entry.
bool KtUserNames(KtStr* loginOut, KtStr* fullNameOut);
