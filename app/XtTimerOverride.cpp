#include "app/XtTimerOverride.h"

#include <cstdint>

#include <tcl.h>

#include "base/KtArray.h"

namespace {

// Slot i holds the time-out with id i + 1; null marks a free slot. Never
// destroyed, so pending records stay reachable until the process ends.
KtDArray<XtTimerOverride_t*>& timerSlots() {
  static KtDArray<XtTimerOverride_t*>* slots = new KtDArray<XtTimerOverride_t*>;
  return *slots;
}

// The id that fired or was removed last; 0 after a time-out is added.
XtIntervalId gLastHandledId = 0;

struct XtWorkProcRecord {
  XtWorkProc proc;
  XtPointer clientData;
  bool running;  // its procedure is being called
  bool removed;  // removed while running: freed once the call returns
};

XtIntervalId takeSlot(XtTimerOverride_t* record) {
  KtDArray<XtTimerOverride_t*>& slots = timerSlots();
  int i = 0;
  while (i < slots.count() && slots[i]) ++i;
  if (i == slots.count()) slots.append(nullptr);
  slots[i] = record;
  return XtIntervalId(i) + 1;
}

XtTimerOverride_t* slotOf(XtIntervalId id) {
  KtDArray<XtTimerOverride_t*>& slots = timerSlots();
  return id >= 1 && id <= XtIntervalId(slots.count()) ? slots[int(id - 1)] : nullptr;
}

void freeSlot(XtIntervalId id) {
  KtDArray<XtTimerOverride_t*>& slots = timerSlots();
  delete slots[int(id - 1)];
  slots[int(id - 1)] = nullptr;
}

}  // namespace

XtIntervalId XtAppAddTimeOut(XtAppContext, unsigned long interval, XtTimerCallbackProc proc, XtPointer clientData) {
  XtTimerOverride_t* record = new XtTimerOverride_t{proc, clientData, nullptr};
  XtIntervalId id = takeSlot(record);
  int ms = interval > 0x7fffffffUL ? 0x7fffffff : int(interval);
  record->token = Tcl_CreateTimerHandler(ms, FireXtTimerOverride, reinterpret_cast<void*>(id));
  gLastHandledId = 0;
  return id;
}

void FireXtTimerOverride(void* data) {
  XtIntervalId id = XtIntervalId(reinterpret_cast<uintptr_t>(data));
  XtTimerOverride_t* record = slotOf(id);
  if (!record) return;
  record->token = nullptr;
  record->proc(record->clientData, &id);
  gLastHandledId = id;
  freeSlot(id);
}

void XtRemoveTimeOut(XtIntervalId id) {
  if (id == gLastHandledId) return;  // it has just fired or been removed
  XtTimerOverride_t* record = slotOf(id);
  if (!record || !record->token) return;  // unknown, or its own procedure is running
  Tcl_DeleteTimerHandler(record->token);
  gLastHandledId = id;
  freeSlot(id);
}

XtWorkProcId XtAppAddWorkProc(XtAppContext, XtWorkProc proc, XtPointer clientData) {
  XtWorkProcRecord* record = new XtWorkProcRecord{proc, clientData, false, false};
  Tcl_DoWhenIdle(RunXtWorkProcOverride, record);
  return reinterpret_cast<XtWorkProcId>(record);
}

void RunXtWorkProcOverride(void* data) {
  XtWorkProcRecord* record = static_cast<XtWorkProcRecord*>(data);
  record->running = true;
  Boolean done = record->proc(record->clientData);
  record->running = false;
  if (done || record->removed) {
    Tcl_CancelIdleCall(RunXtWorkProcOverride, record);
    delete record;
    return;
  }
  // Not done: once more at the next idle time.
  Tcl_DoWhenIdle(RunXtWorkProcOverride, record);
}

void XtRemoveWorkProc(XtWorkProcId id) {
  XtWorkProcRecord* record = reinterpret_cast<XtWorkProcRecord*>(id);
  if (!record) return;
  Tcl_CancelIdleCall(RunXtWorkProcOverride, record);
  if (record->running) {
    record->removed = true;
    return;
  }
  delete record;
}
