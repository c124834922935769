#include "app/TclTimerRelease.h"

#include <climits>
#include <thread>
#include <vector>

#include <tcl.h>

#include "app/ZTclLibraryCheck.h"
#include "base/KtNextFunction.h"

namespace {

struct Registration {
  Tcl_ExitProc* proc;
  ClientData data;
};

// Where the calling thread's registrations are noted; null while none are.
thread_local std::vector<Registration>* tNoted = nullptr;

const KtNextFunction<void(Tcl_ExitProc*, ClientData)> tclCreate("Tcl", "Tcl_CreateThreadExitHandler");

void neverFires(ClientData) {}

// The procedure that a fresh thread's first timer registers, with no data;
// null when that is not exactly one.
Tcl_ExitProc* findTimerExitProc() {
  Tcl_ExitProc* found = nullptr;
  std::thread probe([&found] {
    std::vector<Registration> noted;
    tNoted = &noted;
    Tcl_DeleteTimerHandler(Tcl_CreateTimerHandler(INT_MAX, neverFires, nullptr));
    tNoted = nullptr;
    if (noted.size() == 1 && !noted[0].data) found = noted[0].proc;
    Tcl_FinalizeThread();
  });
  probe.join();
  return found;
}

}  // namespace

extern "C" void Tcl_CreateThreadExitHandler(Tcl_ExitProc* proc, ClientData data) {
  if (tNoted) tNoted->push_back({proc, data});
  tclCreate(proc, data);
}

bool ReleaseThreadTimers() {
  // What the procedure drops was checked against one Tcl release only.
  if (!ZTclLibraryCheck::tclRecordMendsOn()) return false;
  static Tcl_ExitProc* const release = findTimerExitProc();
  if (!release) return false;
  release(nullptr);
  return true;
}
