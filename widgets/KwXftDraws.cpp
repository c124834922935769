#include "widgets/KwXftDraws.h"

#include <X11/StringDefs.h>

#include <map>
#include <utility>
#include <vector>

#include "base/KtNextFunction.h"
#include "widgets/KwUtil.h"

// Motif's table of Xft draws, by display and drawable; libXm exports it
// without a header. The second frees a draw and takes it out of the table;
// weak, so that a Motif without it links too.
extern "C" {
void* _XmXftDrawCreate(Display* display, Drawable drawable);
void _XmXftDrawDestroy(Display* display, Drawable drawable, void* draw) __attribute__((weak));
}

namespace {

using Drawables = std::map<std::pair<Display*, Drawable>, void*>;

// The draws Motif has now, by display and drawable. Never destroyed: pixmaps
// may be freed while the process ends.
Drawables& draws() {
  static Drawables* live = new Drawables;
  return *live;
}

KwXftDrawCounts& drawCounts() {
  static KwXftDrawCounts c;
  return c;
}

// Frees the drawable's draw, when it has one.
void freeDraw(Display* display, Drawable drawable) {
  Drawables& live = draws();
  auto found = live.find({display, drawable});
  if (found == live.end()) return;
  void* draw = found->second;
  live.erase(found);
  if (_XmXftDrawDestroy) _XmXftDrawDestroy(display, drawable, draw);
  ++drawCounts().freed;
}

// Xt destroys the window after the destroy callbacks, and Motif draws nothing
// into a window on its way out: its draw goes here.
void windowGoes(Widget widget, XtPointer, XtPointer) {
  if (XtIsRealized(widget)) freeDraw(XtDisplay(widget), XtWindow(widget));
}

// Xt calls it for the widget that XtDestroyWidget is called on and for each
// widget below it, popups included, as their destroy begins.
void drawDestroyBegins(Widget, XtPointer, XtPointer callData) {
  Widget widget = static_cast<XtDestroyHookDataRec*>(callData)->widget;
  // A gadget draws into its parent's window.
  if (XtIsWidget(widget) && XtIsRealized(widget)) XtAddCallback(widget, XtNdestroyCallback, windowGoes, nullptr);
}

// A Motif built without Xft has no draws, and never asks for one.
const KtNextFunction<void*(Display*, Drawable)> motifXftDrawCreate("Motif", "_XmXftDrawCreate", nullptr);
const KtNextFunction<int(Display*, Pixmap)> xFreePixmap("Xlib", "XFreePixmap");

}  // namespace

// Motif's own, with each draw it makes recorded.
extern "C" __attribute__((visibility("default"))) void* _XmXftDrawCreate(Display* display, Drawable drawable) {
  void* draw = motifXftDrawCreate(display, drawable);
  if (draw) {
    void*& known = draws()[{display, drawable}];
    if (known != draw) ++drawCounts().made;
    known = draw;
  }
  return draw;
}

// Xlib's own, with the pixmap's draw freed first.
extern "C" __attribute__((visibility("default"))) int XFreePixmap(Display* display, Pixmap pixmap) {
  freeDraw(display, pixmap);
  return xFreePixmap(display, pixmap);
}

void KwFreeXftDrawsWithWindows(Display* display) { KwAddDestroyHook(display, drawDestroyBegins); }

KwXftDrawCounts KwXftDrawCount() {
  KwXftDrawCounts c = drawCounts();
  c.live = long(draws().size());
  return c;
}
