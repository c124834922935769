#pragma once
// The last resort when the main thread's stack overflows after all (in a
// library that recurses on its input without a check, say): instead of a bare
// crash, the program writes one line to standard error, runs its last duties
// (KtEndSignals: temporary save files removed, held-back counts told) and
// ends by the signal, as a crash would. The handler runs on an alternate
// signal stack, with an inaccessible page below it, and calls only
// async-signal-safe functions.
// A fault counts as an overflow when the system raised it (a signal sent with
// kill, tgkill or sigqueue never does) on the thread that installed the
// handler, at an address at the end of that thread's stack: below the lowest
// address the stack may use, or in the gap the system keeps there. Every other
// SIGSEGV is handed to the handling there was before, each time, as if nothing
// had been installed: the handler that was there is called with the same
// arguments, flags and mask; under the default action the process ends by the
// signal (a fault comes again on return; a sent signal runs the last duties
// first, as KtEndSignals does for the signals it handles, and is sent again).
// The handler stays in place for the faults that follow.

#include <cstdint>

// Installs the handler for the calling thread, which must be the main thread,
// after any change of its stack limit; `line` (copied) is written on an
// overflow. Installing again replaces the line.
void KtCatchStackOverflow(const char* line);

// True when `address` lies where an overflow of a stack whose lowest usable
// address is `floor` faults, with the stack pointer at `stackPointer`.
bool KtIsStackOverflow(uintptr_t address, uintptr_t floor, uintptr_t stackPointer);
