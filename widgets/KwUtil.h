#pragma once
// Free functions of the widget toolkit on Xt and Motif: widget creation with
// resource lists, single-resource access, label texts, menus, window-manager
// protocol callbacks, cursors, wheel scrolling of scroll bars, the nested event
// loops of modal dialogs and of `processevents`, and X error handlers.
//
// The event procedure is one process-wide function pointer, null at start: when
// it is set, the nested event loops use it instead of the Xt event calls. It is
// called with 1 to wait for one event and handle it, with 0 to handle one
// pending event without waiting, and answers non-zero while it handled one. The
// shell sets it to its Tcl notifier step when it opens the X Toolkit, so Tcl
// timers, Xt time-outs, work procedures and X events all keep running inside
// a modal wait. Callbacks run from inside these loops: callers must allow re-entry.
//
// Variadic lists are name and value pairs ending with a null name; values are
// read as XtArgVal, so pass integers and pointers cast to it.

#include <X11/Intrinsic.h>

#include <cstdint>
#include <functional>

// A Motif creation function such as XmCreatePushButton.
using KwCreateProc = Widget (*)(Widget parent, String name, ArgList args, Cardinal count);

// Widget creation; the plain forms leave the widget unmanaged.
Widget KwCreateWidgetFromArgs(KwCreateProc create, Widget parent, const char* name, ArgList args, Cardinal count);
Widget KwCreateManagedWidgetFromArgs(KwCreateProc create, Widget parent, const char* name, ArgList args,
                                     Cardinal count);
Widget KwCreateWidget(KwCreateProc create, Widget parent, const char* name, ...);
Widget KwCreateManagedWidget(KwCreateProc create, Widget parent, const char* name, ...);
Widget KwCreateManagedChild(Widget parent, const char* name, KwCreateProc create);
// A managed button with the label, the toolkit's shadow thickness, the mnemonic
// (when not 0) and proc on the named callback list; made sensitive.
Widget KwCreateButton(Widget parent, const char* name, const char* label, XtCallbackProc proc, XtPointer clientData,
                      char mnemonic, KwCreateProc create, const char* callbackName);
// A pulldown "<name>_pulldown" (unmanaged) under the menu bar and a managed
// cascade button gadget "<name>_cascade" that opens it; answers the pulldown.
Widget KwCreateMenu(Widget menuBar, const char* name, const char* label, char mnemonic);
// KwCreateMenu, and the cascade becomes the menu bar's help widget.
Widget KwCreateHelpMenu(Widget menuBar, const char* name, const char* label, char mnemonic);
// XtDestroyWidget, or, while a KwDestroyDeferral is open, a mark: the last
// deferral to close destroys the marked widgets. A widget whose destroy is
// put off (marked, or inside an Xt dispatch) leaves the screen at once:
// unmanaged, a shell popped down or withdrawn, the popups below it popped
// down; KwWidgetLives answers false for it and its descendants from then on.
// Either way a posted menu that the widget takes part in is taken down first,
// and no cascade button or option menu posts its panes any more
// (KwTakeDownMenus).
void KwDestroyWidget(Widget widget);
// Xt completes a destroy asked for while it dispatches an event only once the
// dispatch ends, so a callback that destroys its own widget leaves it whole
// for the toolkit code that called it. A call made from outside any dispatch
// that sets off callbacks (a script command that selects an item or sets a
// toggle or a text) opens a deferral around it for the same effect.
class KwDestroyDeferral {
public:
  KwDestroyDeferral();
  ~KwDestroyDeferral();
  KwDestroyDeferral(const KwDestroyDeferral&) = delete;
  KwDestroyDeferral& operator=(const KwDestroyDeferral&) = delete;
};

// Code under which an object of the toolkit may wait on the stack while
// events or scripts run, and see its widgets destroyed meanwhile, keeps a
// KwBusy open: the event loops below, a working dialog's first show, and a
// wrapper's command or callback script. Whatever frees such an object's
// memory with its widgets waits until none is open; the procedure set by
// KwSetQuietProc runs each time the last one closes.
class KwBusy {
public:
  KwBusy();
  ~KwBusy();
  KwBusy(const KwBusy&) = delete;
  KwBusy& operator=(const KwBusy&) = delete;
};
// How many are open.
int KwBusyDepth();
void KwSetQuietProc(void (*proc)());

// One resource; KwGetValue writes into the caller's storage of the resource's type.
void KwGetValue(Widget widget, const char* resource, XtPointer address);
void KwSetValue(Widget widget, const char* resource, XtArgVal value);
void KwSetValues(Widget widget, ...);
// Either address may be null.
void KwGetSize(Widget widget, Dimension* width, Dimension* height);
// The size the widget asks for when nothing is proposed (XtQueryGeometry).
int KwPreferredWidth(Widget widget);
int KwPreferredHeight(Widget widget);
// The text as "labelString"; line ends start new lines.
void KwSetLabelString(Widget widget, const char* text);
// The formatted text, cut to 20 characters, as "labelString".
void KwSetLabelFormat(Widget widget, const char* format, ...) __attribute__((format(printf, 2, 3)));
void KwSetLabelInt(Widget widget, int value);

void KwAddWmProtocolCallback(Widget shell, Atom protocol, XtCallbackProc proc, XtPointer clientData);
// proc runs when the window manager asks the shell's window to close.
void KwAddWmDeleteCallback(Widget shell, XtCallbackProc proc, XtPointer clientData);
// The outermost window below the root that holds the widget's window (the
// window manager's frame when there is one).
Window KwTopLevelWindow(Widget widget);

void KwResetCursor(Widget widget);
void KwSetFontCursor(Widget widget, unsigned shape);
void KwSetInvisibleCursor(Widget widget);

// Wheel buttons 4 and 5 released over the widget move the scroll bar by a
// quarter of its slider (at least 1): proc gets the new value, the client data
// and the old value, and sets the bar itself. The widget's own wheel handling
// never sees the wheel. The record forgets the widget when it is destroyed.
using KwWheelScrollProc = void (*)(int newValue, XtPointer clientData, int oldValue);
struct KwWheelScroll {
  static constexpr uint32_t kTag = 0x98A23A1;
  uint32_t tag;
  Widget widget;  // null once destroyed
  Widget scrollBar;
  KwWheelScrollProc proc;
  XtPointer clientData;
};
KwWheelScroll* KwAddWheelScrolling(Widget widget, Widget scrollBar, KwWheelScrollProc proc, XtPointer clientData);
// Removes the handler (while the widget lives) and frees the record.
void KwRemoveWheelScrolling(KwWheelScroll* record);

using KwEventProc = int (*)(int wait);
void KwSetEventProc(KwEventProc proc);
// The procedure set last; null when none was.
KwEventProc KwGetEventProc();
// Syncs with the server, then handles every pending event without waiting.
void KwProcessPendingEvents(Widget widget);
// Handles events until *flag is non-zero (answer 1). The wait is abandoned
// (answer 0) when a non-shell ancestor of the widget is no longer managed, or
// when the widget is destroyed or on its way out (KwWidgetLives); the caller
// must not touch a destroyed widget.
int KwWaitForFlag(Widget widget, int* flag);
// True when every ancestor that is no shell is managed (the widget itself is not tested).
bool KwAncestorsManaged(Widget widget);
// What a walk over a subtree does once it has visited a widget: go on below
// it, pass over what is below it, or end.
enum class KwWalk { kInto, kOver, kStop };
// Visits the widget, then each widget below it, depth first: a widget's popup
// shells, then its children (gadgets too), each one followed by what is below
// it. Answers false when a visit ended the walk. The visit must not add or
// remove widgets in the subtree: collect them, and change them after the walk.
bool KwWalkSubtree(Widget widget, const std::function<KwWalk(Widget)>& visit);

// Adds the callback to the display's destroy hook, which Xt calls as the
// destroy of each widget begins: once for each display and callback.
void KwAddDestroyHook(Display* display, XtCallbackProc callback);

// False for a null widget and for one on its way out: being destroyed by Xt,
// or it or an ancestor marked by KwDestroyWidget.
bool KwWidgetLives(Widget widget);
// Handles pending X events and updates the display until a pass handles none.
void KwFlushEvents(XtAppContext appContext, Widget widget);
void KwFlushWidgetEvents(Widget widget);

// Installs the three handlers below.
void KwInstallXErrorHandlers(XtAppContext appContext);
// Reports an X protocol error on standard error (text, request and serial
// number) and lets the process go on.
int KwXErrorHandler(Display* display, XErrorEvent* error);
// The connection is gone: "X IO-Error" on standard error, then abort.
int KwXIOErrorHandler(Display* display);
// An Xt error: "XtError" and the message on standard error, then abort.
void KwXtErrorHandler(String message);
// The core protocol request name of a major opcode; "Unknown" for others.
const char* KwXRequestName(int code);
