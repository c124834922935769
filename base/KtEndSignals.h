#pragma once
// The program's last duties when a hang-up, interrupt or termination signal
// ends it. One handler serves the three signals: it runs every duty added, in
// the order added, and then ends the program as the signal would have, so
// that the exit status still names the signal. The handler is installed with
// the first duty, for those of the three signals that still have their
// default action then: an ignored or otherwise handled signal keeps its
// handling.
// Duties run inside the handler, possibly on another thread than the one the
// program was running: they may use only async-signal-safe calls (write,
// unlink and the like) on lock-free state, never stdio, the heap or a lock.
// A second of the signals that comes while the duties run changes nothing.

#include <cstddef>
#include <cstdint>

using KtEndSignalDuty = void (*)();

// The most duties the handler runs.
const int kKtMaxEndSignalDuties = 8;

// Adds the duty to those the handler runs; adding it again does nothing.
// False when kKtMaxEndSignalDuties others are there already.
// Not to be called from a signal handler.
bool KtAddEndSignalDuty(KtEndSignalDuty duty);
// Runs the duties as the handler does, for another path that ends the program
// at once (a stack overflow, say); false, running nothing, when they have run
// or are running. Async-signal-safe.
bool KtRunEndSignalDuties();
// True when the signal's handler is the one that runs the duties.
bool KtEndSignalHandled(int signalNumber);

// For duties: writes the whole text to the descriptor with write(2), on after
// an interrupted or partial write; gives up at the first other failure.
void KtSignalSafeWrite(int fd, const char* text, size_t length);
// For duties: the decimal digits of value at buffer (which holds at least
// kKtDecimalRoom bytes), without a terminating zero; returns their count.
const size_t kKtDecimalRoom = 20;
size_t KtSignalSafeDecimal(uint64_t value, char* buffer);
