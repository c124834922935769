// Google Test comes before the X headers, whose None macro it would trip over.
#include <gtest/gtest.h>

#include "shell/TclXtEventLoop.h"


#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <tcl.h>

#include <chrono>
#include <cstring>

#include "shell/TclInterp.h"
#include "shell/XtAppHolder.h"
#include "tests/support/TestDisplay.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

int gClientMessages = 0;

void countClientMessage(Widget, XtPointer, XEvent* event, Boolean*) {
  if (event->type == ClientMessage) ++gClientMessages;
}

void noteTimeOut(XtPointer data, XtIntervalId*) { ++*static_cast<int*>(data); }

Boolean noteWork(XtPointer data) {
  ++*static_cast<int*>(data);
  return True;
}

void safetyTimer(void* data) { *static_cast<bool*>(data) = true; }

}  // namespace

TEST(TclXtEventLoop, XtAndXEventsRunOnTheTclNotifier) {
  ZTCL_REQUIRE_DISPLAY();
  TclInterp interp;
  char program[] = "ztcl", geometry[] = "-geometry", size[] = "40x30", last[] = "last";
  char* argv[] = {program, geometry, size, last, nullptr};
  XtAppHolder holder(4, argv, "EventLoopTest");
  holder.initialize();
  ASSERT_TRUE(holder.isInitialized());
  EXPECT_EQ(holder.argc(), 2);  // the X Toolkit took -geometry 40x30
  EXPECT_STREQ(argv[1], "last");

  // The fallback resources reach the widgets.
  Pixel background = 0;
  XtVaGetValues(holder.shell(), XtNbackground, &background, static_cast<void*>(nullptr));
  XColor colour;
  colour.pixel = background;
  XQueryColor(XtDisplay(holder.shell()), DefaultColormapOfScreen(XtScreen(holder.shell())), &colour);
  EXPECT_EQ(colour.red >> 8, 0xc1);
  EXPECT_EQ(colour.green >> 8, 0xc1);
  EXPECT_EQ(colour.blue >> 8, 0xc1);

  XtRealizeWidget(holder.shell());
  XtAddEventHandler(holder.shell(), NoEventMask, True, countClientMessage, nullptr);
  XEventSourceRecord* record = InstallXEventSource(holder.shell());
  EXPECT_STREQ(record->name, XtName(holder.shell()));
  EXPECT_EQ(record->display, XtDisplay(holder.shell()));
  EXPECT_EQ(InstallXEventSource(holder.shell()), record);  // one source per process

  // A time-out and a work procedure added through libXt's own entry points.
  int timeOuts = 0, works = 0;
  XtAddTimeOut(0, noteTimeOut, &timeOuts);
  XtAddWorkProc(noteWork, &works);
  bool gaveUp = false;
  Tcl_TimerToken safety = Tcl_CreateTimerHandler(10000, safetyTimer, &gaveUp);
  while ((timeOuts == 0 || works == 0) && !gaveUp) ProcessOneTclEvent(1);
  EXPECT_EQ(timeOuts, 1);
  EXPECT_EQ(works, 1);

  // X events already read into Xlib's queue bring no file activity, yet each
  // waiting call dispatches one at once instead of sleeping first. Events the
  // realized shell brings (exposure, mapping) are drained first, and any that
  // arrive late are allowed for by waiting on the count, not the calls.
  Display* display = XtDisplay(holder.shell());
  XSync(display, False);
  while (ProcessOneTclEvent(0)) {
  }
  const int sent = 100;
  for (int i = 0; i < sent; ++i) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(holder.shell());
    event.xclient.message_type = XA_STRING;
    event.xclient.format = 32;
    XSendEvent(display, XtWindow(holder.shell()), False, NoEventMask, &event);
  }
  XSync(display, False);
  ASSERT_GE(XQLength(display), sent);
  auto start = std::chrono::steady_clock::now();
  for (int calls = 0; gClientMessages < sent && calls < 2 * sent && !gaveUp; ++calls) ProcessOneTclEvent(1);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(gClientMessages, sent);
  // Sleeping 50 ms per event would take at least 5000 ms; the bound leaves
  // ample room for a loaded machine.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2500);
  EXPECT_FALSE(gaveUp);

  Tcl_DeleteTimerHandler(safety);
}

}  // namespace ZTCL_TEST_FILE_ID
