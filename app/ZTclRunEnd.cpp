#include "app/ZTclRunEnd.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>

#include "app/TclTimerRelease.h"
#include "base/KtStrUtil.h"
#include "shell/TclInterp.h"
#include "shell/XtAppHolder.h"
#include "widgets/KwPostedMenus.h"

namespace {

// What the threads know of the end; every field under `endMutex`. Neither
// is ever destroyed: threads still wait on them while the process ends.
std::mutex& endMutex = *new std::mutex;
std::condition_variable& endChanged = *new std::condition_variable;
struct {
  // The thread whose `exit` ends the run through `current`.
  Tcl_ThreadId owner = nullptr;
  ZTclRunEnd* current = nullptr;
  // Marked by another thread's `exit`; runs in the owner's thread.
  Tcl_AsyncHandler answer = nullptr;
  // kAsked: another thread's `exit` waits for the owner; kBegun: the owner
  // closes the channels; kLeft: a thread that waited in vain ends the process.
  enum { kNone, kAsked, kBegun, kLeft } phase = kNone;
  // The status the asking thread's `exit` gave, and whether its Tcl has ended.
  int askedStatus = 0;
  bool askerEnded = false;
} shared;

// The process ends with the status's low byte: 1 where that is 0.
int failedStatus(int status) { return (status & 0xff) == 0 ? 1 : status; }

// Holds the calling thread until the process ends.
[[noreturn]] void waitForTheEnd(std::unique_lock<std::mutex>& lock) {
  for (;;) endChanged.wait(lock);
}

}  // namespace

ZTclRunEnd::ZTclRunEnd(TclInterp* interp, XtAppHolder* holder) : interp_(interp), holder_(holder) {
  std::lock_guard<std::mutex> lock(endMutex);
  shared.current = this;
  shared.owner = Tcl_GetCurrentThread();
  shared.answer = Tcl_AsyncCreate(&ZTclRunEnd::answerOtherThread, nullptr);
  shared.phase = shared.kNone;
  Tcl_SetExitProc(&ZTclRunEnd::endProcess);
}

ZTclRunEnd::~ZTclRunEnd() {
  Tcl_SetExitProc(nullptr);
  std::lock_guard<std::mutex> lock(endMutex);
  Tcl_AsyncDelete(shared.answer);
  shared.answer = nullptr;
  shared.owner = nullptr;
  shared.current = nullptr;
}

int ZTclRunEnd::close(int status) {
  if (state_ == State::kOpen) {
    {
      // Another thread's `exit` waits no longer; one that gave up waiting
      // ends the process itself, and this thread touches nothing more.
      std::unique_lock<std::mutex> lock(endMutex);
      if (shared.phase == shared.kLeft) waitForTheEnd(lock);
      shared.phase = shared.kBegun;
      endChanged.notify_all();
    }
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
  return lost_ ? failedStatus(status) : status;
}

void ZTclRunEnd::endProcess(ClientData data) {
  int status = int(intptr_t(data));
  std::unique_lock<std::mutex> lock(endMutex);
  if (shared.current && Tcl_GetCurrentThread() != shared.owner) endFromOtherThread(status, lock);
  ZTclRunEnd* end = shared.current;
  lock.unlock();
  // An `exit` while the channels close finds the end begun and closes nothing more.
  if (end) status = end->close(status);
  // With no exit procedure, Tcl_Exit ends as Tcl's own `exit`: Tcl's exit
  // handlers, the calling thread's channels, then the process. The procedure
  // goes for good: the process is ending.
  Tcl_SetExitProc(nullptr);
  Tcl_Exit(status);
}

void ZTclRunEnd::endFromOtherThread(int status, std::unique_lock<std::mutex>& lock) {
  bool asking = shared.phase == shared.kNone;
  if (asking) {
    shared.phase = shared.kAsked;
    shared.askedStatus = status;
    Tcl_AsyncMark(shared.answer);
  }
  lock.unlock();
  // This thread's Tcl ends as Tcl's `exit` ends it: its channels go out and
  // close; a `thread::send` waiting for it hears that it died.
  Tcl_FinalizeThread();
  lock.lock();
  if (!asking) waitForTheEnd(lock);
  shared.askerEnded = true;
  endChanged.notify_all();
  if (endChanged.wait_for(lock, std::chrono::seconds(kThreadWaitSeconds),
                          [] { return shared.phase != shared.kAsked; }))
    waitForTheEnd(lock);
  shared.phase = shared.kLeft;
  lock.unlock();
  std::cerr << "Error: exit in a thread: the main thread did not answer within " << kThreadWaitSeconds
            << " s; its channels are left unclosed, their output may be lost\n"
            << std::flush;
  Tcl_SetExitProc(nullptr);
  Tcl_Exit(failedStatus(status));
}

int ZTclRunEnd::answerOtherThread(ClientData, Tcl_Interp*, int code) {
  std::unique_lock<std::mutex> lock(endMutex);
  if (shared.phase != shared.kAsked) return code;
  // The asking thread's channels go out before this one ends the process.
  endChanged.wait_for(lock, std::chrono::seconds(kThreadWaitSeconds), [] { return shared.askerEnded; });
  // Begun here, so that the asking thread waits for it from now on.
  shared.phase = shared.kBegun;
  endChanged.notify_all();
  int status = shared.askedStatus;
  lock.unlock();
  Tcl_Exit(status);
}
