/*
 * Builds and drives a Motif working dialog for a KwWorkingDialog object. create turns the stored
 * title, wrapped message, modality and cancel label into creation arguments, adds the optional
 * drawing-area bar, restyles the three buttons, and installs a destroy callback and a one-shot
 * visibility handler. Every later method tests widget_ first, because destroyed clears it however
 * the box goes. The bar is painted by hand in drawBar with a GC taken lazily from Xt's cache, and
 * show runs the event loop for a short while so the box can be drawn before it returns.
 */
#include "widgets/KwWorkingDialog.h"

#include <Xm/DrawingA.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>

#include <sys/times.h>
#include <unistd.h>

#include "base/KtMessageStack.h"
#include "widgets/KwArgList.h"
#include "widgets/KwMessageBox.h"
#include "widgets/KwResource.h"
#include "widgets/KwStyle.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmStr.h"

namespace {

// The message cannot scroll: a working dialog shows at most this many lines of it.
constexpr int kMessageLines = 12;

// create and setMessage both pass the text through here, so message_ keeps the unwrapped text and
// setMessage compares against that.
KtStr wrappedText(const KtStr& message) { return KwBoxLines(KwBoxText(message), kMessageLines); }

}  // namespace

KwWorkingDialog::KwWorkingDialog() = default;

// The destroy callback is removed before the destroy, so destroyed never writes into this object
// once it is gone. When the box's parent is a shell, the shell is destroyed so that it does not
// outlive the box, and the GC is released while widget_ is still valid.
KwWorkingDialog::~KwWorkingDialog() {
  if (!widget_) return;
  if (gc_) XtReleaseGC(widget_, gc_);
  XtRemoveCallback(widget_, XmNdestroyCallback, destroyed, this);
  Widget shell = XtParent(widget_);
  XtDestroyWidget(XtIsShell(shell) ? shell : widget_);
}

// Reached from the OK callback list set in create, and from the window manager's close if
// firstVisible chose it. With no handler set, a press does nothing, and because automatic
// unmanaging is off the box stays up.
void KwWorkingDialog::okPressed(Widget, XtPointer data, XtPointer) {
  KwWorkingDialog* self = static_cast<KwWorkingDialog*>(data);
  if (self->okCallback_) self->okCallback_(self, self->clientData_);
}

void KwWorkingDialog::cancelPressed(Widget, XtPointer data, XtPointer) {
  KwWorkingDialog* self = static_cast<KwWorkingDialog*>(data);
  if (self->cancelCallback_) self->cancelCallback_(self, self->clientData_);
}

// Runs when the box goes by a route other than the destructor, which removes this callback first.
// The bar goes with the box, so both pointers are cleared.
void KwWorkingDialog::destroyed(Widget, XtPointer data, XtPointer) {
  KwWorkingDialog* self = static_cast<KwWorkingDialog*>(data);
  self->widget_ = nullptr;
  self->progressBar_ = nullptr;
  self->gc_ = nullptr;  // Xt releases the cache entry with the display
}

// Removes itself on the first VisibilityNotify, so the choice between Cancel and OK for the close
// is made once, at the first showing. A hideCancelButton call made before then makes the close act
// as OK.
void KwWorkingDialog::firstVisible(Widget box, XtPointer data, XEvent* event, Boolean*) {
  if (event->type != VisibilityNotify) return;
  XtRemoveEventHandler(box, VisibilityChangeMask, False, firstVisible, data);
  Widget cancel = XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON);
  KwAddWmDeleteCallback(XtParent(box), XtIsManaged(cancel) ? cancelPressed : okPressed, data);
}

void KwWorkingDialog::create(Widget parent, const char* name) { create(parent, name, KwArgList()); }

void KwWorkingDialog::create(Widget parent, const char* name, const KwArgList& extra) {
  KwArgList args(extra);
  XtCallbackRec okList[] = {{okPressed, this}, {nullptr, nullptr}};
  XtCallbackRec cancelList[] = {{cancelPressed, this}, {nullptr, nullptr}};
  args.add(XmNokCallback, okList);
  args.add(XmNcancelCallback, cancelList);
  args.add(XmNdialogTitle, args.addString(title_.chars()));
  args.add(XmNmessageString, args.addString(wrappedText(message_).chars()));
  // Only the value 1 makes the box full-application modal; 0, 2 or any other value leaves it
  // modeless.
  args.add(XmNdialogStyle, modal_ == 1 ? XmDIALOG_FULL_APPLICATION_MODAL : XmDIALOG_MODELESS);
  args.add(XmNautoUnmanage, XtArgVal(False));
  if (!cancelLabel_.isNull()) args.add(XmNcancelLabelString, args.addString(cancelLabel_.chars()));
  if (KwCompactLayout()) {
    args.add(XmNmarginWidth, 5);
    args.add(XmNmarginHeight, 5);
  }
  widget_ = XmCreateWorkingDialog(parent, const_cast<char*>(name), args.args(), args.count());
  // Made after the box, as an extra child of it, so the message box lays it out with its other
  // children.
  if (hasProgressBar_) {
    progressBar_ = XmCreateDrawingArea(widget_, const_cast<char*>("progressBar"), nullptr, 0);
    XtVaSetValues(progressBar_, XmNborderWidth, 1, XmNheight, 10, static_cast<void*>(nullptr));
    XtManageChild(progressBar_);
  }
  // The buttons belong to the box and exist only after it is made, so they are restyled here one
  // by one.
  for (unsigned char which : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON}) {
    KwArgList buttonArgs;
    buttonArgs.add(XmNshadowThickness, KwShadowThickness());
    buttonArgs.add(XmNhighlightThickness, KwHighlightThickness());
    if (KwCompactLayout()) {
      buttonArgs.add(XmNmarginWidth, 5);
      buttonArgs.add(XmNmarginHeight, 0);
      buttonArgs.add(XmNmarginTop, 4);
      buttonArgs.add(XmNmarginBottom, 4);
      buttonArgs.add(XmNmarginLeft, 4);
      buttonArgs.add(XmNmarginRight, 4);
    }
    buttonArgs.setValues(XmMessageBoxGetChild(widget_, which));
  }
  XtVaSetValues(XtParent(widget_), XmNmwmFunctions, -20, static_cast<void*>(nullptr));
  XtAddCallback(widget_, XmNdestroyCallback, destroyed, this);
  XtAddEventHandler(widget_, VisibilityChangeMask, False, firstVisible, this);
}

void KwWorkingDialog::show() {
  if (!widget_ || XtIsManaged(widget_)) return;
  KwBusy busy;
  XtManageChild(widget_);
  Widget box = widget_;
  XtAppContext app = XtWidgetToApplicationContext(box);
  struct tms ignored;
  clock_t start = times(&ignored);
  clock_t limit = clock_t(sysconf(_SC_CLK_TCK) * 0.25);
  bool exposed = false;
  // The loop ends on the box's first Expose, when a dispatched event destroys the box (destroyed
  // clears widget_), or after the quarter second: at 100 ticks a second the limit is 25 ticks.
  while (!exposed && widget_ && times(&ignored) - start < limit) {
    XtInputMask pending = XtAppPending(app);
    if (!(pending & XtIMXEvent)) {
      // Time-outs and inputs, but never a wait for an X event.
      if (pending)
        XtAppProcessEvent(app, pending);
      else
        usleep(1000);
      continue;
    }
    XEvent event;
    XtAppNextEvent(app, &event);
    // widget_ is tested again because the previous dispatch may have destroyed the box.
    if (event.type == Expose && widget_ && event.xexpose.window == XtWindow(widget_)) exposed = true;
    XtDispatchEvent(&event);
  }
  if (widget_) KwProcessPendingEvents(widget_);
}

void KwWorkingDialog::hide() {
  if (widget_) XtUnmanageChild(widget_);
}

bool KwWorkingDialog::isShown() const { return widget_ && XtIsManaged(widget_); }

void KwWorkingDialog::setTitle(const KtStr& title) {
  title_ = title;
  if (widget_) {
    KwXmStr string(title);
    XtVaSetValues(widget_, XmNdialogTitle, string.xmString(), static_cast<void*>(nullptr));
  }
}

void KwWorkingDialog::setMessage(const KtStr& message) {
  if (message == message_) return;
  message_ = message;
  if (!widget_) return;
  KwXmStr string(wrappedText(message));
  XtVaSetValues(widget_, XmNmessageString, string.xmString(), static_cast<void*>(nullptr));
  refresh();
}

// A NaN passes both tests unchanged and is stored; drawBar then paints no fill.
void KwWorkingDialog::setProgress(float percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  progress_ = percent;
  if (isShown()) drawBar();
}

void KwWorkingDialog::refresh() {
  if (!isShown()) return;
  KwForceExpose(XmMessageBoxGetChild(widget_, XmDIALOG_MESSAGE_LABEL));
  drawBar();
}

// Does nothing until the bar has a window. The whole window is cleared and refilled from the left:
// a width of 200 at 37.5 percent gives 75 filled pixels.
void KwWorkingDialog::drawBar() {
  if (!hasProgressBar_ || !progressBar_ || !XtWindow(progressBar_)) return;
  Display* display = XtDisplay(progressBar_);
  Window window = XtWindow(progressBar_);
  XClearWindow(display, window);
  if (!(progress_ > 0)) return;  // also a value that is not a number
  if (!gc_) {
    Pixel blue = 0;
    // If "blue" cannot be converted, the foreground stays pixel 0 and the conversion's message is
    // taken off the global message stack.
    if (!KwStringToPixel(progressBar_, "blue", &blue)) KtGlobalMessages().clear();
    Pixel background = 0;
    XtVaGetValues(progressBar_, XmNbackground, &background, static_cast<void*>(nullptr));
    XGCValues values;
    values.foreground = blue;
    values.background = background;
    gc_ = XtGetGC(progressBar_, GCForeground | GCBackground, &values);
  }
  Dimension width = 0, height = 0;
  KwGetSize(progressBar_, &width, &height);
  unsigned filled = unsigned(width * progress_ / 100);
  if (filled) XFillRectangle(display, window, gc_, 0, 0, filled, height);
}

void KwWorkingDialog::hideCancelButton() {
  if (widget_) XtUnmanageChild(XmMessageBoxGetChild(widget_, XmDIALOG_CANCEL_BUTTON));
}

void KwWorkingDialog::hideOkButton() {
  if (widget_) XtUnmanageChild(XmMessageBoxGetChild(widget_, XmDIALOG_OK_BUTTON));
}

void KwWorkingDialog::hideHelpButton() {
  if (widget_) XtUnmanageChild(XmMessageBoxGetChild(widget_, XmDIALOG_HELP_BUTTON));
}

// Looks the label up by the child name "Message", so it needs a created box.
void KwWorkingDialog::fixMessageSize() {
  if (widget_) XtVaSetValues(KwWidgetByName(widget_, "Message"), XmNrecomputeSize, False, static_cast<void*>(nullptr));
}
