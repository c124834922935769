#include "widgets/KwXftDraws.h"

#include <X11/StringDefs.h>

#include <algorithm>
#include <vector>

// Motif's table of Xft draws, by display and drawable; libXm exports it
// without a header. Weak, so that a Motif without it links too. The first
// answers the drawable's draw, made when it had none; the second frees it and
// takes it out of the table.
extern "C" {
void* _XmXftDrawCreate(Display* display, Window window) __attribute__((weak));
void _XmXftDrawDestroy(Display* display, Window window, void* draw) __attribute__((weak));
}

namespace {

// Xt destroys the window after the destroy callbacks, and Motif draws nothing
// into a window on its way out: its draw goes here.
void windowGoes(Widget widget, XtPointer, XtPointer) {
  if (!XtIsRealized(widget)) return;
  Display* display = XtDisplay(widget);
  Window window = XtWindow(widget);
  _XmXftDrawDestroy(display, window, _XmXftDrawCreate(display, window));
}

// Xt calls it for the widget that XtDestroyWidget is called on and for each
// widget below it, popups included, as their destroy begins.
void destroyBegins(Widget, XtPointer, XtPointer callData) {
  Widget widget = static_cast<XtDestroyHookDataRec*>(callData)->widget;
  // A gadget draws into its parent's window.
  if (XtIsWidget(widget) && XtIsRealized(widget)) XtAddCallback(widget, XtNdestroyCallback, windowGoes, nullptr);
}

}  // namespace

void KwFreeXftDrawsWithWindows(Display* display) {
  static std::vector<Display*> displays;
  if (!_XmXftDrawCreate || !_XmXftDrawDestroy) return;
  if (std::find(displays.begin(), displays.end(), display) != displays.end()) return;
  displays.push_back(display);
  XtAddCallback(XtHooksOfDisplay(display), XtNdestroyHook, destroyBegins, nullptr);
}
