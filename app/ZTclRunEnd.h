#pragma once
// ZTclRunEnd is the one way a run of ztcl ends, however it comes: the script
// or standard input ran out or a script error (the program then evaluates
// the script's `exit`, as Tcl's shell does), or Tcl's `exit` in the thread
// that runs the program's interpreter (from the script, a callback or timer,
// the prompt or a child interpreter). A menu still posted, or a menu bar in
// keyboard traversal, is taken down first (KwDismissMenus), and the display
// has the requests before anything else goes: Motif gives back the X input
// focus and the grabs it took, so that the display still takes keys once the
// program's windows are gone. The output of every channel the interpreter
// and the interpreters below it hold goes out next and the channels close
// (TclInterp::closeChannels); each channel whose flush or close fails is
// told once on standard error as it is found ("Error: closing file3: file
// too large"), and an end status of 0 then becomes 1. The thread's pending
// timers go next (ReleaseThreadTimers); then the process ends as Tcl's own
// `exit` ends it.
// `exit` in another thread (one of the Thread package) has that thread's
// Tcl end first (its channels flushed and closed, as Tcl's `exit` has
// them), then asks the interpreter's thread to end the run with its status,
// which it does at its next command or event (also inside a busy loop of
// script commands, or a `thread::send` waiting for that thread). Where it
// has not begun within kThreadWaitSeconds (it waits in `exec`, for a thread to
// join or for a line at the prompt), the other thread ends the process: the
// interpreter's channels are left, that is told, and the status is 1 for 0.
// An `exit` run by a channel's own script while the end closes the channels
// ends the process there, as Tcl's own does, with its status (1 for 0 when
// output was lost): what was lost before it has been told. One run by Tcl's
// exit handlers is Tcl's own.
// At most one exists at a time. It never owns the interpreter or the toolkit,
// and makes no X call while no display was opened. It makes no thread.

#include <mutex>

#include <tcl.h>

class TclInterp;
class XtAppHolder;

class ZTclRunEnd {
public:
  // How long `exit` in another thread waits for the interpreter's thread to
  // begin the end.
  static constexpr int kThreadWaitSeconds = 2;

  // Makes Tcl's `exit` end the run here.
  // Requires: the interpreter runs in the calling thread; it and the holder
  // of the widget tree outlive this.
  ZTclRunEnd(TclInterp* interp, XtAppHolder* holder);
  // `exit` is Tcl's own again.
  ~ZTclRunEnd();
  ZTclRunEnd(const ZTclRunEnd&) = delete;
  ZTclRunEnd& operator=(const ZTclRunEnd&) = delete;

  // Output was lost before the end, and told: an end status of 0 becomes 1.
  void noteLoss() { lost_ = true; }
  // The first call takes down the menus the user left open, closes the
  // channels of the interpreter and those below it, telling each failure,
  // and drops the thread's pending timers; a later one closes nothing more.
  // Requires: nothing the thread does afterwards needs a timer to fire.
  // Returns the status to end with: `status`, or 1 where the process would
  // end with 0 and output was lost.
  int close(int status);

private:
  // The application exit procedure that Tcl_Exit calls, the status as its data.
  [[noreturn]] static void endProcess(ClientData status);
  // `exit` in a thread other than the interpreter's; `lock` holds the
  // end's mutex.
  [[noreturn]] static void endFromOtherThread(int status, std::unique_lock<std::mutex>& lock);
  // Runs in the interpreter's thread when another thread's `exit` asked it
  // to end the run; returns `code` when nothing is asked any more.
  static int answerOtherThread(ClientData unused, Tcl_Interp* interp, int code);

  TclInterp* interp_;
  XtAppHolder* holder_;
  enum class State { kOpen, kClosing, kClosed };
  State state_ = State::kOpen;
  bool lost_ = false;
};
