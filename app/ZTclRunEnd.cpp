#include "app/ZTclRunEnd.h"

#include <atomic>
#include <cstdint>
#include <iostream>
#include <string>

#include "app/TclTimerRelease.h"
#include "base/KtStrUtil.h"
#include "shell/TclInterp.h"
#include "shell/XtAppHolder.h"
#include "widgets/KwPostedMenus.h"

namespace {

// The thread whose `exit` ends the run through `current`; any thread reads it.
std::atomic<Tcl_ThreadId> owner{nullptr};
// Used by the owner thread only.
ZTclRunEnd* current = nullptr;

}  // namespace

ZTclRunEnd::ZTclRunEnd(TclInterp* interp, XtAppHolder* holder) : interp_(interp), holder_(holder) {
  current = this;
  owner = Tcl_GetCurrentThread();
  Tcl_SetExitProc(&ZTclRunEnd::endProcess);
}

ZTclRunEnd::~ZTclRunEnd() {
  Tcl_SetExitProc(nullptr);
  owner = nullptr;
  current = nullptr;
}

int ZTclRunEnd::close(int status) {
  if (state_ == State::kOpen) {
    state_ = State::kClosing;
    // Motif gives back the focus it took for a menu only as the menu goes
    // down; left to the end of the connection, the focus would revert as the
    // program's windows go, to None where nothing had set it, and the display
    // would take no keys. Taking the menu down handles no event: no script
    // runs.
    if (Widget shell = holder_->shell(); shell && KwDismissMenus(shell)) XSync(XtDisplay(shell), False);
    interp_->closeChannels([this](const std::string& failure) {
      lost_ = true;
      std::cerr << "Error: " << KtEscapeTerminalControls(KtStr(failure.data(), unsigned(failure.size()))).chars()
                << "\n"
                << std::flush;
    });
    // No timer fires from here on: the pending ones go at once, not one
    // search of Tcl's timer queue for each `after` event.
    ReleaseThreadTimers();
    state_ = State::kClosed;
  }
  // The process ends with the status's low byte.
  return lost_ && (status & 0xff) == 0 ? 1 : status;
}

void ZTclRunEnd::endProcess(ClientData data) {
  int status = int(intptr_t(data));
  // An `exit` while the channels close finds the end begun and closes nothing more.
  if (Tcl_GetCurrentThread() == owner.load() && current) status = current->close(status);
  // With no exit procedure, Tcl_Exit ends as Tcl's own `exit`: Tcl's exit
  // handlers, the calling thread's channels, then the process. The procedure
  // goes for good, whichever thread came here: the process is ending.
  Tcl_SetExitProc(nullptr);
  Tcl_Exit(status);
}
