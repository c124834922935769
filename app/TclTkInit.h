#pragma once
// InitTk starts Tk in the shell's interpreter: the built-in Tk script library
// (written under the application base directory unless TK_LIBRARY is set; the
// installed system library when it cannot be written or no home is known),
// Tk_Init, the static package "Tk", a withdrawn main window, and the Tcl
// notifier as the widget toolkit's event procedure. The shell's start-up never
// calls it; the shell's own windows are Motif widgets.

class TclInterp;

// Returns 0, also when Tk_Init failed ("Tk_Init failed." on standard error and
// Tk's message pushed as an error). Sets the locale to "POSIX".
int InitTk(TclInterp* interp);
