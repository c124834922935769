#pragma once
// The program's own Tcl_CreateThreadExitHandler (declared by <tcl.h>), which
// hands every call on to Tcl's and, once, learns which procedure Tcl's timer
// module registers to drop a thread's timer handlers when the thread ends.
// ReleaseThreadTimers calls that procedure early: at the end of a run, before
// the interpreters go, so that each pending `after` event they cancel no
// longer searches Tcl's timer queue (one search per event made the end take
// time in the square of their number). The procedure is found by making one
// timer in a short-lived thread of its own, whose timer module is fresh; the
// thread is joined before ReleaseThreadTimers returns.
// Nothing else changes: handlers are registered and run as Tcl has them, and
// running the procedure again when the thread ends finds nothing left.
// This file must be linked into the executable itself as an object file, with
// the name exported (see app/CMakeLists.txt), or libtcl keeps its own.

// Drops every Tcl timer handler of the calling thread at once, as Tcl does
// when the thread ends; none of them fires after. False when Tcl's procedure
// for it could not be told apart (the handlers then stay).
// Requires: nothing the thread does afterwards needs a timer to fire; for the
// end of a run.
bool ReleaseThreadTimers();
