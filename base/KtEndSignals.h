#pragma once
// The program's last duties when a signal ends it. One handler serves every
// signal whose default action ends the process (hang-up, interrupt, quit,
// termination, the user, timer, profiling, CPU-limit, power and real-time
// signals, and the fault signals): it runs every duty added, in the order
// added, and then ends the program as the signal would have, so that the exit
// status still names the signal and a core is dumped where the signal's
// default dumps one. The handler is installed with the first duty, for those
// signals that still have their default action then: an ignored or otherwise
// handled signal keeps its handling (Tcl's ignored SIGPIPE, a sanitizer's
// SIGSEGV).
// A fault the system raised (an invalid access, a bad instruction, an
// arithmetic trap, a breakpoint) runs no duties: the program ends as without
// the handler.
// The same signal sent by a process (kill, sigqueue, abort) runs them. In a
// child forked from the program, before it execs, the handler runs no duties
// either: the child ends by the signal, the parent's files untouched.
// With the first duty SIGXFSZ, where it has its default action, is caught for
// good by a handler that does nothing (KtCatchFileSizeSignal): a write past
// the file size limit fails with EFBIG instead of ending the program, while
// the programs it starts have the signal at its default action again.
// Duties run inside the handler, possibly on another thread than the one the
// program was running: they may use only async-signal-safe calls (write,
// unlink and the like) on lock-free state, never stdio, the heap or a lock.
// A second signal that comes while the duties run changes nothing.
// Before the first duty runs, the handler waits for every KtEndSignalHold of
// the other threads to end, up to kKtEndSignalWaitMs: what a thread notes for
// the duties under a hold (a file it makes, a command it starts) is there
// whole when they run.

#include <signal.h>

#include <cstddef>
#include <cstdint>

using KtEndSignalDuty = void (*)();

// The most duties the handler runs.
const int kKtMaxEndSignalDuties = 8;

// Adds the duty to those the handler runs; adding it again does nothing.
// False when kKtMaxEndSignalDuties others are there already. Threads may add
// duties at once: none is lost, and each call returns with the handler in
// place. Not to be called from a signal handler.
bool KtAddEndSignalDuty(KtEndSignalDuty duty);
// Runs the duties as the handler does, for another path that ends the program
// at once (a stack overflow, say); false, running nothing, when they have run
// or are running, or in a forked child. Async-signal-safe.
bool KtRunEndSignalDuties();
// What the handler does with a signal, for another handler that stands where
// the default action would be (KtStackOverflow's): ends the program by the
// signal after the duties, or, for a fault the system raised, restores the
// default action and returns, so that the fault comes again and ends the
// program. Returns without ending it only then, or when another thread is
// running the duties (that one ends it). Async-signal-safe.
void KtEndBySignal(int signalNumber, const siginfo_t* info);
// True when the signal's handler is the one that runs the duties.
bool KtEndSignalHandled(int signalNumber);
// Puts the signal's default action back, with no signal blocked while it
// runs. Async-signal-safe.
void KtRestoreDefaultSignalAction(int signalNumber);
// Catches SIGXFSZ, when it has its default action, with a handler that does
// nothing and restarts the calls it interrupts: a write past the file size
// limit fails with EFBIG, and one sent to the program changes nothing. A
// program started after (exec resets a caught signal) has the default action.
// Not to be called from a signal handler.
void KtCatchFileSizeSignal();

// The longest the handler waits for the holds of other threads, and the
// longest a duty waits for anything (KtSignalSafeWaitFor), in milliseconds.
const int kKtEndSignalWaitMs = 2000;

// Keeps the duties from starting while a step they must find whole runs in
// this thread: a file made and its name noted, a command started and its
// process noted. A signal that begins the duties in another thread meanwhile
// waits until the hold ends (up to kKtEndSignalWaitMs); one that comes in the
// holding thread does not wait for it, so the step notes what the duties need
// before it acts, or blocks the signals. Holds may nest and be taken by many
// threads at once. Not to be taken in a signal handler.
class KtEndSignalHold {
public:
  KtEndSignalHold();
  ~KtEndSignalHold();
  KtEndSignalHold(const KtEndSignalHold&) = delete;
  KtEndSignalHold& operator=(const KtEndSignalHold&) = delete;
  // True when the duties had begun as the hold was taken: the program is
  // ending, and the step must not start, for the duties may have passed it.
  bool ending() const { return ending_; }

private:
  bool ending_;
};

// For duties: waits until done() is true, napping a millisecond at a time
// (poll with no descriptors), for at most kKtEndSignalWaitMs; returns done().
bool KtSignalSafeWaitFor(bool (*done)());

// For duties: writes the whole text to the descriptor with write(2), on after
// an interrupted or partial write; gives up at the first other failure.
void KtSignalSafeWrite(int fd, const char* text, size_t length);
// For duties: the decimal digits of value at buffer (which holds at least
// kKtDecimalRoom bytes), without a terminating zero; returns their count.
const size_t kKtDecimalRoom = 20;
size_t KtSignalSafeDecimal(uint64_t value, char* buffer);
