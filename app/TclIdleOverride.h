#pragma once
// The program's own Tcl_DoWhenIdle and Tcl_CancelIdleCall (declared by
// <tcl.h>). Tcl keeps a thread's idle callbacks in one list, and each of its
// cancels searches the whole of it: deleting an interpreter cancels each of
// its pending `after idle` events, in time in the square of their number with
// Tcl's own. Here each thread keeps its callbacks in a list of
// its own, indexed by procedure and data, so that a cancel costs the entries
// it removes; Tcl's list holds one entry of the program's (its trampoline)
// while this list is not empty.
// They run as Tcl runs them: in the order they were made, each pass over the
// callbacks (one per Tcl_DoOneEvent that finds nothing else to do) only those
// made before it started, a callback made during a pass waiting for the next
// one (also for a pass that a callback runs, as `update idletasks` does). A
// cancel removes every entry of the procedure and data, also while a pass
// runs. Cancels are handed on to Tcl's own too, for any entry Tcl holds
// itself. The entries are the thread's: a callback never runs in another
// thread, and those left when Tcl finalizes a thread that ends before the
// process are freed then, unrun (at the end of the process they stay).
// Where libtcl's own calls do not reach both definitions (the start-up probe
// of ZTclLibraryCheck), and while that probe runs, every call is Tcl's own.
// This file must be linked into the executable itself as an object file, with
// the names exported (see app/CMakeLists.txt), or libtcl keeps its own.
