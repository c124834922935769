#pragma once
// The program's own Tcl_CreateThreadExitHandler (declared by <tcl.h>), which
// hands every call on to Tcl's and, while LearnThreadTimerRelease runs, notes
// which procedure Tcl's timer module registers to drop a thread's timer
// handlers when the thread ends. ReleaseThreadTimers calls that procedure
// early: at the end of a run, before the interpreters go, so that each pending
// `after` event they cancel no longer searches Tcl's timer queue (one search
// per event made the end take time in the square of their number).
// The procedure is learnt once, at start-up, from the main thread's first use
// of the timer module; no thread is made for it. Where it was not learnt, the
// end goes as Tcl's does: each pending timer cancelled in turn.
// Nothing else changes: handlers are registered and run as Tcl has them, and
// running the procedure again when the thread ends finds nothing left.
// This file must be linked into the executable itself as an object file, with
// the name exported (see app/CMakeLists.txt), or libtcl keeps its own.

// Makes and deletes one Tcl timer handler and learns the procedure from what
// that registers: exactly one thread exit handler, with no data. False when
// it registers anything else or nothing (the module was used before, or
// libtcl's own calls do not reach the program's Tcl_CreateThreadExitHandler);
// nothing is learnt then.
// Requires: Tcl set up (Tcl_FindExecutable); the calling thread has not used
// Tcl's timer module yet. For the start of a run.
bool LearnThreadTimerRelease();

// Drops every Tcl timer handler of the calling thread at once, as Tcl does
// when the thread ends; none of them fires after. False when the procedure
// for it was not learnt or the Tcl mends are off (the handlers then stay).
// Requires: nothing the thread does afterwards needs a timer to fire; for the
// end of a run.
bool ReleaseThreadTimers();
