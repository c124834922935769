#pragma once
// What the dialog tests share beside WidgetTestSupport.h: a short spell of
// event handling, the window manager's close request, and a window's state.
#include "tests/widgets/WidgetTestSupport.h"

namespace dialogtest {

// Handles X events and time-outs for about ms milliseconds.
inline void settle(XtAppContext app, int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    usleep(10000);
  }
}

// What a window manager sends when the user closes the shell's window.
inline void sendClose(Widget shell) {
  Display* display = XtDisplay(shell);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = XtWindow(shell);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
  XFlush(display);
}

inline bool viewable(Widget w) {
  XWindowAttributes attributes;
  return XtWindow(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &attributes) &&
         attributes.map_state == IsViewable;
}

// Presses a push button as a click would.
inline void press(Widget button) {
  XmPushButtonCallbackStruct data = {};
  data.reason = XmCR_ACTIVATE;
  XtCallCallbacks(button, XmNactivateCallback, &data);
}

// Activates a text or text field as Return would.
inline void activate(Widget text) {
  XmAnyCallbackStruct data = {};
  data.reason = XmCR_ACTIVATE;
  XtCallCallbacks(text, XmNactivateCallback, &data);
}

}  // namespace dialogtest
