#pragma once
// The program's own XtAppAddTimeOut, XtRemoveTimeOut, XtAppAddWorkProc and
// XtRemoveWorkProc (declared by <X11/Intrinsic.h>). The executable defines and
// exports them, so Motif and libXt call these instead of their own: time-outs
// become Tcl timer handlers and work procedures Tcl idle callbacks, and they
// run inside Tcl's notifier. The application context is not used.
// Time-out ids are slot numbers from 1, reused once their slot is free again;
// a work procedure's id is the address of its record. Procedures may add and
// remove time-outs and work procedures, their own included, while they run.
// This file must be linked into the executable itself as an object file, with
// the four names exported (see app/CMakeLists.txt), or libXt keeps its own.

#include <X11/Intrinsic.h>

struct Tcl_TimerToken_;

// One pending time-out; freed when it fires or is removed.
struct XtTimerOverride_t {
  XtTimerCallbackProc proc;
  XtPointer clientData;
  Tcl_TimerToken_* token;  // null while the procedure runs
};

// The Tcl timer procedure of every time-out; data is the interval id.
void FireXtTimerOverride(void* data);
// The Tcl idle procedure of every work procedure; data is its record.
void RunXtWorkProcOverride(void* data);
