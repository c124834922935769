#pragma once
// Thin process-wide wrappers over the operating system: environment copies,
// error texts, processor count, clock ticks, process liveness, user names, the
// one-time locale check, and the size of a heap block.

#include <cstddef>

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

// The bytes that malloc(n) takes from the heap: the request and the allocator's
// 8-byte header in 16-byte steps, at least 32 (glibc on a 64-bit system).
constexpr size_t KtHeapBlockBytes(size_t n) { return n + 23 < 32 ? 32 : (n + 23) & ~size_t(15); }
