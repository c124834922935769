#pragma once
// The shell's one event loop is Tcl's notifier. These functions bring X events
// into it: a Tcl event source that queues a Tcl event while the X Toolkit has X
// events pending, and a file handler on the X connection that wakes the
// notifier when the server sends something. The notifier never blocks while
// Xlib already holds events in its queue, and otherwise wakes at least every
// 50 ms. The X Toolkit's time-outs and work procedures reach the notifier
// through the program's own XtAppAddTimeOut and XtAppAddWorkProc (see
// XtTimerOverride.h). Everything runs on the one thread.

#include <X11/Intrinsic.h>

struct Tcl_Event;

// What the event source needs; allocated once with XtMalloc and kept for the
// rest of the process.
struct XEventSourceRecord {
  char* name;  // the shell's name (XtMalloc copy), null when it has none
  XtAppContext appContext;
  Display* display;
};

// Installs the X event source and the file handler for the shell's display and
// puts the notifier in the mode that services all events. Returns the record.
// Installs once per process: later calls answer the first record.
XEventSourceRecord* InstallXEventSource(Widget shell);
// InstallXEventSource, then Tcl_DoOneEvent for ever. Never returns.
[[noreturn]] void RunTclDrivenXtLoop(Widget shell);

// The event source: the setup procedure flushes the display and sets the
// notifier's longest wait; the check procedure (also the X connection's file
// procedure) queues a Tcl event at the tail while an X event is pending.
void XEventSourceSetup(void* record, int flags);
void XEventSourceCheck(void* record, int flags);
// The queued event's procedure: takes and dispatches one X event. Returns 1.
int DispatchXEvent(Tcl_Event* event, int flags);

// Handles one event of any kind: with wait set it waits for one, otherwise it
// handles one pending event without waiting. Tcl_DoOneEvent's answer.
int ProcessOneTclEvent(int wait);
