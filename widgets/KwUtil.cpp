/*
 * Wraps Xt and Motif calls behind the helpers of KwUtil.h. Creation from name and value pairs goes
 * through createFromPairs and KwCArgList into a Motif creation function, and the menu helpers
 * build on the creation helpers. KwDestroyWidget shares gDeferrals and gDoomed with
 * KwDestroyDeferral and isDoomed: a widget marked while a deferral is open leaves the screen at
 * once and is destroyed when the outermost deferral closes. KwBusy keeps a nesting count that the
 * nested event loops raise while they dispatch. Those loops use gEventProc when it is set and the
 * Xt application context otherwise.
 */
#include "widgets/KwUtil.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/ShellP.h>
#include <X11/StringDefs.h>
#include <X11/cursorfont.h>
#include <Xm/CascadeBG.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "base/KtStr.h"
#include "widgets/KwCArgList.h"
#include "widgets/KwPostedMenus.h"
#include "widgets/KwStyle.h"
#include "widgets/KwWidgetRefs.h"
#include "widgets/KwXmStr.h"

namespace {

// Read by KwProcessPendingEvents and KwWaitForFlag to choose between it and the Xt event calls;
// null until KwSetEventProc sets it.
KwEventProc gEventProc = nullptr;

// Requests 2 to 119 of the core protocol.
const char* const kRequestNames[] = {
    "X_ChangeWindowAttributes", "X_GetWindowAttributes", "X_DestroyWindow", "X_DestroySubwindows",
    "X_ChangeSaveSet", "X_ReparentWindow", "X_MapWindow", "X_MapSubwindows", "X_UnmapWindow",
    "X_UnmapSubwindows", "X_ConfigureWindow", "X_CirculateWindow", "X_GetGeometry", "X_QueryTree",
    "X_InternAtom", "X_GetAtomName", "X_ChangeProperty", "X_DeleteProperty", "X_GetProperty",
    "X_ListProperties", "X_SetSelectionOwner", "X_GetSelectionOwner", "X_ConvertSelection", "X_SendEvent",
    "X_GrabPointer", "X_UngrabPointer", "X_GrabButton", "X_UngrabButton", "X_ChangeActivePointerGrab",
    "X_GrabKeyboard", "X_UngrabKeyboard", "X_GrabKey", "X_UngrabKey", "X_AllowEvents", "X_GrabServer",
    "X_UngrabServer", "X_QueryPointer", "X_GetMotionEvents", "X_TranslateCoords", "X_WarpPointer",
    "X_SetInputFocus", "X_GetInputFocus", "X_QueryKeymap", "X_OpenFont", "X_CloseFont", "X_QueryFont",
    "X_QueryTextExtents", "X_ListFonts", "X_ListFontsWithInfo", "X_SetFontPath", "X_GetFontPath",
    "X_CreatePixmap", "X_FreePixmap", "X_CreateGC", "X_ChangeGC", "X_CopyGC", "X_SetDashes",
    "X_SetClipRectangles", "X_FreeGC", "X_ClearArea", "X_CopyArea", "X_CopyPlane", "X_PolyPoint", "X_PolyLine",
    "X_PolySegment", "X_PolyRectangle", "X_PolyArc", "X_FillPoly", "X_PolyFillRectangle", "X_PolyFillArc",
    "X_PutImage", "X_GetImage", "X_PolyText8", "X_PolyText16", "X_ImageText8", "X_ImageText16",
    "X_CreateColormap", "X_FreeColormap", "X_CopyColormapAndFree", "X_InstallColormap", "X_UninstallColormap",
    "X_ListInstalledColormaps", "X_AllocColor", "X_AllocNamedColor", "X_AllocColorCells", "X_AllocColorPlanes",
    "X_FreeColors", "X_StoreColors", "X_StoreNamedColor", "X_QueryColors", "X_LookupColor", "X_CreateCursor",
    "X_CreateGlyphCursor", "X_FreeCursor", "X_RecolorCursor", "X_QueryBestSize", "X_QueryExtension",
    "X_ListExtensions", "X_ChangeKeyboardMapping", "X_GetKeyboardMapping", "X_ChangeKeyboardControl",
    "X_GetKeyboardControl", "X_Bell", "X_ChangePointerControl", "X_GetPointerControl", "X_SetScreenSaver",
    "X_GetScreenSaver", "X_ChangeHosts", "X_ListHosts", "X_SetAccessControl", "X_SetCloseDownMode",
    "X_KillClient", "X_RotateProperties", "X_ForceScreenSaver", "X_SetPointerMapping", "X_GetPointerMapping",
    "X_SetModifierMapping", "X_GetModifierMapping",
};

// Presses are selected as well as releases so the handler can swallow both halves of a wheel
// click, though only the release moves the bar.
constexpr EventMask kWheelEvents = ButtonPressMask | ButtonReleaseMask;

// Ahead of the widget's own handlers and translations, which would scroll too:
// wheel presses and releases go no further.
void wheelScrolled(Widget, XtPointer data, XEvent* event, Boolean* dispatchOn) {
  // The record that KwAddWheelScrolling registered along with this handler.
  KwWheelScroll* record = static_cast<KwWheelScroll*>(data);
  unsigned button = event->xbutton.button;
  // Other buttons pass through untouched, with dispatching left on.
  if (button != Button4 && button != Button5) return;
  *dispatchOn = False;
  // A press stops here after being swallowed, so one click moves the bar once; over an unmanaged
  // bar the release is swallowed too but moves nothing.
  if (event->type != ButtonRelease || !XtIsManaged(record->scrollBar)) return;
  int value = 0, minimum = 0, maximum = 0, sliderSize = 0;
  XtVaGetValues(record->scrollBar, XmNvalue, &value, XmNminimum, &minimum, XmNmaximum, &maximum, XmNsliderSize,
                &sliderSize, static_cast<void*>(nullptr));
  // A quarter of the slider, at least 1: a slider of 10 gives a step of 2, a slider of 3 gives 1.
  int step = std::max(1, sliderSize / 4);
  int newValue;
  if (button == Button4) {
    newValue = value - step;
    // Scrolling up stops at the bar's minimum.
    if (newValue < minimum) newValue = minimum;
  } else {
    newValue = value + step;
    // Keeps value plus slider within maximum, as an XmScrollBar requires: with maximum 100, slider
    // 20, value 78 and step 5, the sum 83 + 20 passes 100, so the new value is 80.
    if (newValue + sliderSize > maximum) newValue = maximum - sliderSize;
  }
  // No call when clamping left the value where it was, as at either end of the bar; proc must set
  // the bar itself.
  if (newValue != value) record->proc(newValue, record->clientData, value);
}

// Clears the record's widget so that KwRemoveWheelScrolling does not remove handlers from a
// destroyed widget.
void wheelWidgetDestroyed(Widget, XtPointer data, XtPointer) { static_cast<KwWheelScroll*>(data)->widget = nullptr; }

// Tells a caller that registered a local bool whether Xt finished the destroy or only marked it.
void markDestroyed(Widget, XtPointer data, XtPointer) { *static_cast<bool*>(data) = true; }

void defineCursor(Widget widget, Cursor cursor) {
  XDefineCursor(XtDisplay(widget), XtWindow(widget), cursor);
  // The flush sends the cursor change to the server at once instead of with the next request that
  // flushes.
  XFlush(XtDisplay(widget));
}

// The widget made with the name and value pairs of a va_list.
Widget createFromPairs(KwCreateProc create, Widget parent, const char* name, va_list pairs) {
  // The first name is read apart because KwCArgList takes it separately from the pairs that
  // follow.
  const char* first = va_arg(pairs, const char*);
  KwCArgList list(first, pairs);
  // Motif creation functions take a non-const String, hence the cast; count() is narrowed to
  // Cardinal for the Xt call.
  return create(parent, const_cast<char*>(name), list.args(), Cardinal(list.count()));
}

}  // namespace

Widget KwCreateWidgetFromArgs(KwCreateProc create, Widget parent, const char* name, ArgList args, Cardinal count) {
  return create(parent, const_cast<char*>(name), args, count);
}

Widget KwCreateManagedWidgetFromArgs(KwCreateProc create, Widget parent, const char* name, ArgList args,
                                     Cardinal count) {
  Widget widget = KwCreateWidgetFromArgs(create, parent, name, args, count);
  XtManageChild(widget);
  return widget;
}

Widget KwCreateWidget(KwCreateProc create, Widget parent, const char* name, ...) {
  va_list ap;
  va_start(ap, name);
  Widget widget = createFromPairs(create, parent, name, ap);
  va_end(ap);
  return widget;
}

Widget KwCreateManagedWidget(KwCreateProc create, Widget parent, const char* name, ...) {
  va_list ap;
  va_start(ap, name);
  Widget widget = createFromPairs(create, parent, name, ap);
  va_end(ap);
  XtManageChild(widget);
  return widget;
}

Widget KwCreateManagedChild(Widget parent, const char* name, KwCreateProc create) {
  // No resources: a null list of count 0.
  return KwCreateManagedWidgetFromArgs(create, parent, name, nullptr, 0);
}

Widget KwCreateButton(Widget parent, const char* name, const char* label, XtCallbackProc proc, XtPointer clientData,
                      char mnemonic, KwCreateProc create, const char* callbackName) {
  KwXmStr text(label);
  KwCArgList args(XmNlabelString, XtArgVal(text.xmString()), XmNshadowThickness, XtArgVal(KwShadowThickness()),
                  static_cast<const char*>(nullptr));
  // A mnemonic of 0 leaves the resource unset.
  if (mnemonic) args.add(XmNmnemonic, XtArgVal(mnemonic));
  Widget button = KwCreateManagedWidgetFromArgs(create, parent, name, args.args(), Cardinal(args.count()));
  // A null proc leaves the button with no callback of its own; callbackName chooses which list
  // proc joins.
  if (proc) XtAddCallback(button, callbackName, proc, clientData);
  XtSetSensitive(button, True);
  return button;
}

Widget KwCreateMenu(Widget menuBar, const char* name, const char* label, char mnemonic) {
  KtStr pulldownName, cascadeName;
  // A null name leaves both names null, so both widgets are created with a null name.
  if (name) {
    pulldownName = KtStr(name) + "_pulldown";
    cascadeName = KtStr(name) + "_cascade";
  }
  // The pulldown stays unmanaged; the cascade below opens it through subMenuId.
  Widget pulldown =
      KwCreateWidget(XmCreatePulldownMenu, menuBar, pulldownName.isNull() ? nullptr : pulldownName.chars(),
                     XmNshadowThickness, XtArgVal(KwShadowThickness()), static_cast<const char*>(nullptr));
  KwXmStr text(label);
  KwCArgList args(XmNlabelString, XtArgVal(text.xmString()), XmNsubMenuId, XtArgVal(pulldown), XmNshadowThickness,
                  XtArgVal(KwShadowThickness()), static_cast<const char*>(nullptr));
  if (mnemonic) args.add(XmNmnemonic, XtArgVal(mnemonic));
  KwCreateManagedWidgetFromArgs(XmCreateCascadeButtonGadget, menuBar,
                                cascadeName.isNull() ? nullptr : cascadeName.chars(), args.args(),
                                Cardinal(args.count()));
  return pulldown;
}

Widget KwCreateHelpMenu(Widget menuBar, const char* name, const char* label, char mnemonic) {
  Widget pulldown = KwCreateMenu(menuBar, name, label, mnemonic);
  WidgetList children = nullptr;
  Cardinal count = 0;
  // KwCreateMenu does not return the cascade, so it is found again among the menu bar's children
  // by its subMenuId.
  XtVaGetValues(menuBar, XmNchildren, &children, XmNnumChildren, &count, static_cast<void*>(nullptr));
  for (Cardinal i = 0; i < count; ++i) {
    Widget menu = nullptr;
    XtVaGetValues(children[i], XmNsubMenuId, &menu, static_cast<void*>(nullptr));
    // Only the child whose submenu is the new pulldown becomes the help widget; the loop still
    // runs to the end.
    if (menu == pulldown) XtVaSetValues(menuBar, XmNmenuHelpWidget, children[i], static_cast<void*>(nullptr));
  }
  return pulldown;
}

namespace {

// Depth of open KwDestroyDeferral objects; KwDestroyWidget marks instead of destroying only while
// it is above zero.
int gDeferrals = 0;
// Widgets marked for destruction, each until it goes (also with an ancestor).
std::vector<Widget> gDoomed;

void doomedDestroyed(Widget widget, XtPointer, XtPointer) {
  // Drops the widget once Xt destroys it, also as a descendant of a destroyed ancestor, so the
  // list holds no freed widgets.
  gDoomed.erase(std::remove(gDoomed.begin(), gDoomed.end(), widget), gDoomed.end());
}

bool isDoomed(Widget widget) {
  // A widget counts as doomed when it or any ancestor is on the list, which is how the descendants
  // of a marked widget are treated as dying.
  for (Widget w = widget; w; w = XtParent(w))
    if (std::find(gDoomed.begin(), gDoomed.end(), w) != gDoomed.end()) return true;
  return false;
}

// Pops down every popup shell held by the widget or a descendant, the inner
// ones first.
void hidePopups(Widget widget) {
  // Collected first and popped down after the walk, which must not change the subtree it walks.
  std::vector<Widget> shells;
  KwWalkSubtree(widget, [&](Widget w) {
    // The widget itself is left to the caller.
    if (w != widget && XtIsShell(w)) shells.push_back(w);
    return KwWalk::kInto;
  });
  // The walk visits ancestors before descendants, so going backwards pops inner shells down before
  // the shells that hold them.
  for (auto shell = shells.rbegin(); shell != shells.rend(); ++shell)
    if (reinterpret_cast<ShellWidget>(*shell)->shell.popped_up) XtPopdown(*shell);
}

// A popup goes down by XtPopdown (Xt refuses to unmanage the child of a
// shell being destroyed); the application shell's window is withdrawn.
void hideShell(Widget shell) {
  hidePopups(shell);
  // A shell that is not popped up and has no parent is an application shell; only a realized one
  // has a window to withdraw.
  if (reinterpret_cast<ShellWidget>(shell)->shell.popped_up)
    XtPopdown(shell);
  else if (!XtParent(shell) && XtIsRealized(shell))
    XWithdrawWindow(XtDisplay(shell), XtWindow(shell), XScreenNumberOfScreen(XtScreen(shell)));
}

// Takes a widget whose destroy is put off off the screen: it is unmanaged
// (a shell popped down or withdrawn), and so are the popups below it.
void hide(Widget widget) {
  if (XtIsShell(widget)) {
    hideShell(widget);
  } else {
    hidePopups(widget);
    Widget parent = XtParent(widget);
    // A child whose parent is being destroyed stays managed, since Xt refuses that unmanage.
    if (XtIsManaged(widget) && !parent->core.being_destroyed) XtUnmanageChild(widget);
  }
  // Flushes so the widget leaves the screen before the caller goes on.
  XFlush(XtDisplayOfObject(widget));
}

}  // namespace

void KwDestroyWidget(Widget widget) {
  if (gDeferrals > 0) {
    // Nothing more to do when it or an ancestor is already marked; the marked ancestor's destroy
    // takes it along.
    if (isDoomed(widget)) return;
    KwTakeDownMenus(widget);
    KwDetachSiblings(widget);
    gDoomed.push_back(widget);
    // Takes the entry off the list if Xt destroys the widget before the deferral closes, for
    // example together with an ancestor.
    XtAddCallback(widget, XmNdestroyCallback, doomedDestroyed, nullptr);
    hide(widget);
    return;
  }
  KwTakeDownMenus(widget);
  KwDetachSiblings(widget);
  // Inside a dispatch Xt only marks the widget and frees it when the dispatch ends.
  bool destroyed = false;
  // The flag tells an immediate destroy, after which the widget must not be touched, from one Xt
  // only marked.
  XtAddCallback(widget, XmNdestroyCallback, markDestroyed, &destroyed);
  XtDestroyWidget(widget);
  // The widget is freed; nothing below may use it.
  if (destroyed) return;
  // Still alive inside a dispatch: the callback would later write to this frame's flag after it is
  // gone, so it is removed before returning.
  XtRemoveCallback(widget, XmNdestroyCallback, markDestroyed, &destroyed);
  hide(widget);
}

KwDestroyDeferral::KwDestroyDeferral() { ++gDeferrals; }

KwDestroyDeferral::~KwDestroyDeferral() {
  // Only the outermost deferral destroys; inner ones only drop the count.
  if (--gDeferrals > 0) return;
  // A marked descendant goes off the list with its ancestor when Xt destroys
  // at once; inside a dispatch Xt finishes them all when the dispatch ends.
  while (!gDoomed.empty()) {
    Widget widget = gDoomed.front();
    // Erased before the destroy, because destroying an ancestor takes marked descendants off the
    // list through doomedDestroyed while this loop runs.
    gDoomed.erase(gDoomed.begin());
    // The entry is already off the list, so its remover is detached before the destroy.
    XtRemoveCallback(widget, XmNdestroyCallback, doomedDestroyed, nullptr);
    XtDestroyWidget(widget);
  }
}

namespace {

int gBusy = 0;
void (*gQuietProc)() = nullptr;

}  // namespace

KwBusy::KwBusy() { ++gBusy; }

KwBusy::~KwBusy() {
  // The quiet procedure runs only when the count drops to zero, not on every close.
  if (--gBusy == 0 && gQuietProc) gQuietProc();
}

int KwBusyDepth() { return gBusy; }

void KwSetQuietProc(void (*proc)()) { gQuietProc = proc; }

void KwGetValue(Widget widget, const char* resource, XtPointer address) {
  Arg arg;
  // The address goes in as the value, so XtGetValues writes the resource through it.
  XtSetArg(arg, const_cast<char*>(resource), address);
  XtGetValues(widget, &arg, 1);
}

void KwSetValue(Widget widget, const char* resource, XtArgVal value) {
  Arg arg;
  XtSetArg(arg, const_cast<char*>(resource), value);
  XtSetValues(widget, &arg, 1);
}

void KwSetValues(Widget widget, ...) {
  va_list ap;
  va_start(ap, widget);
  const char* first = va_arg(ap, const char*);
  KwCArgList list(first, ap);
  va_end(ap);
  // An empty list makes no XtSetValues call.
  if (list.count()) XtSetValues(widget, list.args(), Cardinal(list.count()));
}

void KwGetSize(Widget widget, Dimension* width, Dimension* height) {
  Arg args[2];
  Cardinal n = 0;
  if (width) XtSetArg(args[n], XmNwidth, width), ++n;
  if (height) XtSetArg(args[n], XmNheight, height), ++n;
  // Only the sizes asked for are fetched; with both addresses null no call is made.
  if (n) XtGetValues(widget, args, n);
}

int KwPreferredWidth(Widget widget) {
  XtWidgetGeometry preferred = {};
  XtQueryGeometry(widget, nullptr, &preferred);
  return preferred.width;
}

int KwPreferredHeight(Widget widget) {
  XtWidgetGeometry preferred = {};
  XtQueryGeometry(widget, nullptr, &preferred);
  return preferred.height;
}

void KwSetLabelString(Widget widget, const char* text) {
  KwXmStr label(text);
  KwSetValue(widget, XmNlabelString, XtArgVal(label.xmString()));
}

void KwSetLabelFormat(Widget widget, const char* format, ...) {
  // Room for 20 characters and the terminator; vsnprintf cuts longer results.
  char text[21];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  KwSetLabelString(widget, text);
}

void KwSetLabelInt(Widget widget, int value) { KwSetLabelFormat(widget, "%d", value); }

void KwAddWmProtocolCallback(Widget shell, Atom protocol, XtCallbackProc proc, XtPointer clientData) {
  Atom protocols = XInternAtom(XtDisplay(shell), "WM_PROTOCOLS", False);
  // The callback is registered for the given protocol under the WM_PROTOCOLS property that carries
  // such messages.
  XmAddProtocolCallback(shell, protocols, protocol, proc, clientData);
}

void KwAddWmDeleteCallback(Widget shell, XtCallbackProc proc, XtPointer clientData) {
  Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
  KwAddWmProtocolCallback(shell, deleteWindow, proc, clientData);
}

Window KwTopLevelWindow(Widget widget) {
  Display* display = XtDisplay(widget);
  Window rootOfScreen = DefaultRootWindow(display);
  Window window = XtWindow(widget);
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Climbs one parent per XQueryTree until the parent is the root or none; a failed query
    // answers the window reached so far.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
    // XQueryTree allocates the child list, which is not needed here.
    if (children) XFree(children);
    if (parent == rootOfScreen || parent == 0) return window;
    window = parent;
  }
}

void KwResetCursor(Widget widget) {
  XUndefineCursor(XtDisplay(widget), XtWindow(widget));
  XFlush(XtDisplay(widget));
}

void KwSetFontCursor(Widget widget, unsigned shape) {
  Cursor cursor = XCreateFontCursor(XtDisplay(widget), shape);
  defineCursor(widget, cursor);
  // The server keeps a cursor while a window uses it, so it can be freed right after it is
  // defined.
  XFreeCursor(XtDisplay(widget), cursor);
}

void KwSetInvisibleCursor(Widget widget) {
  Display* display = XtDisplay(widget);
  // An 8 by 8 bitmap with no bit set serves as source and mask, so no pixel of the cursor is
  // drawn.
  static const char bits[8] = {0};
  Pixmap pixmap = XCreateBitmapFromData(display, XtWindow(widget), bits, 8, 8);
  XColor black;
  black.pixel = 0;
  black.red = black.green = black.blue = 0;
  black.flags = DoRed | DoGreen | DoBlue;
  Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
  defineCursor(widget, cursor);
  XFreePixmap(display, pixmap);
  XFreeCursor(display, cursor);
}

KwWheelScroll* KwAddWheelScrolling(Widget widget, Widget scrollBar, KwWheelScrollProc proc, XtPointer clientData) {
  // The tag marks the record as live; KwRemoveWheelScrolling clears it before freeing.
  KwWheelScroll* record = new KwWheelScroll{KwWheelScroll::kTag, widget, scrollBar, proc, clientData};
  // XtListHead puts this handler ahead of the widget's other handlers so it can keep the wheel
  // from reaching them.
  XtInsertEventHandler(widget, kWheelEvents, False, wheelScrolled, record, XtListHead);
  XtAddCallback(widget, XmNdestroyCallback, wheelWidgetDestroyed, record);
  return record;
}

void KwRemoveWheelScrolling(KwWheelScroll* record) {
  // A null widget means it was destroyed and its handlers went with it.
  if (record->widget) {
    XtRemoveEventHandler(record->widget, kWheelEvents, False, wheelScrolled, record);
    XtRemoveCallback(record->widget, XmNdestroyCallback, wheelWidgetDestroyed, record);
  }
  record->tag = 0;
  delete record;
}

void KwSetEventProc(KwEventProc proc) { gEventProc = proc; }
KwEventProc KwGetEventProc() { return gEventProc; }

void KwProcessPendingEvents(Widget widget) {
  // Keeps objects that callbacks run from here may destroy in memory until this loop returns.
  KwBusy busy;
  // Syncs first so the events caused by requests already sent are queued before the loop reads
  // them.
  XSync(XtDisplayOfObject(widget), False);
  if (gEventProc) {
    // Called with 0, the procedure handles one pending event per call without waiting, until it
    // reports none.
    while (gEventProc(0)) {
    }
    return;
  }
  XtAppContext app = XtWidgetToApplicationContext(widget);
  while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
}

int KwWaitForFlag(Widget widget, int* flag) {
  KwBusy busy;
  bool destroyed = false;
  XtAddCallback(widget, XmNdestroyCallback, markDestroyed, &destroyed);
  XtAppContext app = XtWidgetToApplicationContext(widget);
  // Stays 1 when the flag was already set and the loop never runs.
  int answer = 1;
  while (!*flag) {
    // Destroyed inside a callback, Xt frees the widget only when that
    // callback's dispatch ends (or a deferral closes): no answer can come
    // before, so stop waiting.
    if (!KwWidgetLives(widget)) {
      answer = 0;
      break;
    }
    // A time-out or work procedure may set the flag too: handle one input of
    // any kind, not only X events, and look at the flag again.
    if (gEventProc)
      gEventProc(1);
    else
      XtAppProcessEvent(app, XtIMAll);
    // A flag set by the very event that destroyed or unmanaged the widget still counts as
    // answered.
    if (destroyed || !KwAncestorsManaged(widget)) {
      answer = *flag ? 1 : 0;
      break;
    }
  }
  // Once destroyed, the widget must not be touched, so the callback is removed only while it
  // lives.
  if (!destroyed) XtRemoveCallback(widget, XmNdestroyCallback, markDestroyed, &destroyed);
  return answer;
}

bool KwAncestorsManaged(Widget widget) {
  // Starts at the parent: the widget's own state is not tested.
  for (Widget w = XtParent(widget); w; w = XtParent(w))
    if (!XtIsShell(w) && !XtIsManaged(w)) return false;
  return true;
}

bool KwWalkSubtree(Widget widget, const std::function<KwWalk(Widget)>& visit) {
  KwWalk step = visit(widget);
  // kOver answers true without descending; kStop answers false, which each level of the recursion
  // passes up.
  if (step != KwWalk::kInto) return step != KwWalk::kStop;
  // Only widgets, not gadgets or other objects, carry a core popup list.
  if (XtIsWidget(widget))
    for (Cardinal i = 0; i < widget->core.num_popups; ++i)
      if (!KwWalkSubtree(widget->core.popup_list[i], visit)) return false;
  if (!XtIsComposite(widget)) return true;
  CompositeWidget composite = reinterpret_cast<CompositeWidget>(widget);
  for (Cardinal i = 0; i < composite->composite.num_children; ++i)
    if (!KwWalkSubtree(composite->composite.children[i], visit)) return false;
  return true;
}

namespace {

void addHook(Display* display, const char* hook, XtCallbackProc callback) {
  // Remembers each display, hook and callback, so a repeated call adds nothing; the hook name
  // compares by pointer, so only the same constant matches.
  static std::vector<std::tuple<Display*, const char*, XtCallbackProc>> added;
  const auto entry = std::make_tuple(display, hook, callback);
  if (std::find(added.begin(), added.end(), entry) != added.end()) return;
  added.push_back(entry);
  XtAddCallback(XtHooksOfDisplay(display), hook, callback, nullptr);
}

}  // namespace

void KwAddDestroyHook(Display* display, XtCallbackProc callback) { addHook(display, XtNdestroyHook, callback); }

bool KwWidgetLives(Widget widget) { return widget && !widget->core.being_destroyed && !isDoomed(widget); }

void KwFlushEvents(XtAppContext appContext, Widget widget) {
  KwBusy busy;
  bool handled;
  do {
    // Repeats because dispatching can send requests whose events arrive only after the next XSync;
    // a pass that handles nothing ends the loop.
    handled = false;
    XSync(XtDisplayOfObject(widget), False);
    // Only X events are taken here; timers and other input wait for the main loop.
    while (XtAppPending(appContext) & XtIMXEvent) {
      XEvent event;
      XtAppNextEvent(appContext, &event);
      XtDispatchEvent(&event);
      handled = true;
    }
    // XmUpdateDisplay handles pending exposures so widgets redraw before the next pass.
    XmUpdateDisplay(widget);
  } while (handled);
}

void KwFlushWidgetEvents(Widget widget) { KwFlushEvents(XtWidgetToApplicationContext(widget), widget); }

void KwInstallXErrorHandlers(XtAppContext appContext) {
  XSetErrorHandler(KwXErrorHandler);
  XSetIOErrorHandler(KwXIOErrorHandler);
  XtAppSetErrorHandler(appContext, KwXtErrorHandler);
}

const char* KwXRequestName(int code) {
  // The table starts at request 2, so code 2 is index 0.
  if (code >= 2 && code <= 119) return kRequestNames[code - 2];
  if (code == 127) return "X_NoOperation";
  return "Unknown";
}

int KwXErrorHandler(Display* display, XErrorEvent* error) {
  char text[256];
  XGetErrorText(display, error->error_code, text, sizeof text);
  fprintf(stderr, "\nX Error of failed request:   %s\n", text);
  fprintf(stderr, "  Major opcode of failed request:   %d (%s)\n", error->request_code,
          KwXRequestName(error->request_code));
  fprintf(stderr, "  Serial number of failed request:   %lu\n", error->serial);
  fflush(stderr);
  // Answering 0 returns to Xlib, and the process goes on.
  return 0;
}

int KwXIOErrorHandler(Display*) {
  fputs("\nX IO-Error\n", stderr);
  fflush(stderr);
  // Exits at once: the connection cannot be used again.
  abort();
}

void KwXtErrorHandler(String message) {
  fprintf(stderr, "\nXtError\n%s\n", message);
  fflush(stderr);
  // Xt error handlers must not return, so the process aborts after the message.
  abort();
}
