#include "shell/TclXtEventLoop.h"

#include <cstring>

#include <tcl.h>

namespace {

XtAppContext gAppContext = nullptr;
XEventSourceRecord* gRecord = nullptr;

}  // namespace

void XEventSourceSetup(void* data, int) {
  XEventSourceRecord* record = static_cast<XEventSourceRecord*>(data);
  XFlush(record->display);
  // Events already read into Xlib's queue bring no file activity: never block on them.
  Tcl_Time wait = {0, XQLength(record->display) < 1 ? 50000 : 0};
  Tcl_SetMaxBlockTime(&wait);
}

void XEventSourceCheck(void* data, int) {
  XEventSourceRecord* record = static_cast<XEventSourceRecord*>(data);
  // Only X events count: taking one with XtAppNextEvent must never wait.
  if (!(XtAppPending(record->appContext) & XtIMXEvent)) return;
  Tcl_Event* event = reinterpret_cast<Tcl_Event*>(Tcl_Alloc(sizeof(Tcl_Event)));
  event->proc = DispatchXEvent;
  Tcl_QueueEvent(event, TCL_QUEUE_TAIL);
}

int DispatchXEvent(Tcl_Event*, int flags) {
  if (!(flags & TCL_WINDOW_EVENTS)) return 0;  // stays queued for a pass that takes window events
  // A marker whose event was taken by a nested loop is simply dropped.
  if (!(XtAppPending(gAppContext) & XtIMXEvent)) return 1;
  XEvent event;
  XtAppNextEvent(gAppContext, &event);
  XtDispatchEvent(&event);
  return 1;
}

XEventSourceRecord* InstallXEventSource(Widget shell) {
  if (gRecord) return gRecord;
  XEventSourceRecord* record = reinterpret_cast<XEventSourceRecord*>(XtMalloc(sizeof(XEventSourceRecord)));
  const char* name = XtName(shell);
  record->name = nullptr;
  if (name) {
    record->name = XtMalloc(Cardinal(strlen(name) + 1));
    strcpy(record->name, name);
  }
  record->appContext = XtWidgetToApplicationContext(shell);
  record->display = XtDisplay(shell);
  gAppContext = record->appContext;
  Tcl_CreateEventSource(XEventSourceSetup, XEventSourceCheck, record);
  Tcl_CreateFileHandler(ConnectionNumber(record->display), TCL_READABLE | TCL_EXCEPTION, XEventSourceCheck, record);
  Tcl_SetServiceMode(TCL_SERVICE_ALL);
  gRecord = record;
  return record;
}

void RunTclDrivenXtLoop(Widget shell) {
  InstallXEventSource(shell);
  for (;;) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

int ProcessOneTclEvent(int wait) { return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : TCL_ALL_EVENTS | TCL_DONT_WAIT); }
