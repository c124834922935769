#include "app/TclTimerRelease.h"

#include <atomic>
#include <climits>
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

// Tcl's procedure; null until learnt.
std::atomic<Tcl_ExitProc*> gRelease{nullptr};

const KtNextFunction<void(Tcl_ExitProc*, ClientData)> tclCreate("Tcl", "Tcl_CreateThreadExitHandler");

void neverFires(ClientData) {}

}  // namespace

extern "C" void Tcl_CreateThreadExitHandler(Tcl_ExitProc* proc, ClientData data) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kCreateThreadExitHandler);
  if (tNoted) tNoted->push_back({proc, data});
  tclCreate(proc, data);
}

bool LearnThreadTimerRelease() {
  std::vector<Registration> noted;
  tNoted = &noted;
  Tcl_DeleteTimerHandler(Tcl_CreateTimerHandler(INT_MAX, neverFires, nullptr));
  tNoted = nullptr;
  if (noted.size() != 1 || noted[0].data) return false;
  gRelease.store(noted[0].proc);
  return true;
}

bool ReleaseThreadTimers() {
  // What the procedure drops was checked against one Tcl release only.
  if (!ZTclLibraryCheck::tclRecordMendsOn()) return false;
  Tcl_ExitProc* release = gRelease.load();
  if (!release) return false;
  release(nullptr);
  return true;
}
