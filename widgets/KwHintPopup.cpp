/*
 * Shows a one-line hint for an owner widget after a delay. create builds a hidden
 * override-redirect shell holding a form and a label, and hooks the owner's enter, leave and
 * destroy. An enter arms a timed event kept in pending_; when that event expires and is still the
 * pending one, the optional condition is asked and popup places and maps the shell. A leave pops
 * the shell down and cancels the delay. Owner destruction nulls every widget pointer, so later
 * calls that need the shell return early.
 */
#include "widgets/KwHintPopup.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include "base/KtMessageStack.h"
#include "base/KtTimedEvent.h"
#include "widgets/KwArgList.h"
#include "widgets/KwResource.h"
#include "widgets/KwTextField.h"
#include "widgets/KwTimedEvent.h"
#include "widgets/KwUtil.h"

KwHintPopup::~KwHintPopup() {
  // The handlers are removed only while owner_ is set; after ownerDestroyed the owner widget no
  // longer exists.
  if (owner_) {
    if (shown_) popdown();
    XtRemoveCallback(owner_, XmNdestroyCallback, ownerDestroyed, this);
    XtRemoveEventHandler(owner_, EnterWindowMask, False, entered, this);
    XtRemoveEventHandler(owner_, LeaveWindowMask, False, left, this);
  }
  cancelPending();
  tag_ = 0;
}

void KwHintPopup::setColour(int red, int green, int blue) {
  // Only recorded: create reads these values, so a call after create leaves the existing label
  // unchanged.
  hasColour_ = 1;
  red_ = uint16_t(red);
  green_ = uint16_t(green);
  blue_ = uint16_t(blue);
}

void KwHintPopup::create(Widget owner, const char* shellName) {
  owner_ = owner;
  KwArgList shellArgs;
  shellArgs.add(XmNborderWidth, 0);
  shellArgs.add(XmNallowShellResize, XtArgVal(True));
  shellArgs.add(XmNoverrideRedirect, XtArgVal(True));
  // The shell stays unmapped until popup; allowShellResize lets it follow the label's size when
  // the text changes.
  shell_ = XtCreatePopupShell(shellName, vendorShellWidgetClass, owner, shellArgs.args(), shellArgs.count());
  Widget form = XmCreateForm(shell_, const_cast<char*>("form"), nullptr, 0);
  KwArgList labelArgs;
  // A single space gives the label a size before any setText.
  labelArgs.add(XmNlabelString, labelArgs.addString(" "));
  labelArgs.add(XmNborderWidth, 1);
  labelArgs.add(XmNmarginWidth, 5);
  labelArgs.add(XmNmarginHeight, 0);
  Pixel background = 0;
  if (hasColour_) {
    // If the colour yields no pixel, the label keeps its default background and the message the
    // conversion left is cleared.
    if (KwRGBToPixel(owner, red_, green_, blue_, &background))
      labelArgs.add(XmNbackground, XtArgVal(background));
    else
      KtGlobalMessages().clear();
  }
  label_ = KwCreateManagedWidgetFromList(XmCreateLabel, form, "label", labelArgs);
  XtManageChild(form);
  XtAddEventHandler(owner_, EnterWindowMask, False, entered, this);
  XtAddEventHandler(owner_, LeaveWindowMask, False, left, this);
  XtAddCallback(owner_, XmNdestroyCallback, ownerDestroyed, this);
}

void KwHintPopup::cancelPending() {
  // Only a pending delay: a fired one is gone, and its pointer may name a new event.
  if (!pending_) return;
  // pending_ is cleared before the cancel, so no path can see a cancelled event as still pending.
  KtTimedEvent* event = pending_;
  pending_ = nullptr;
  KtCancelTimedEvent(event);
}

void KwHintPopup::entered(Widget, XtPointer data, XEvent*, Boolean*) {
  KwHintPopup* self = static_cast<KwHintPopup*>(data);
  // A shown hint is not re-armed by further enters.
  if (self->shown_) return;
  self->cancelPending();
  // The earlier delay is cancelled first so that at most one runs; expired compares against the
  // handle stored here.
  self->pending_ = KwAddTimedEvent(XtWidgetToApplicationContext(self->owner_), kDelayMs, expired, self);
}

void KwHintPopup::left(Widget, XtPointer data, XEvent*, Boolean*) {
  KwHintPopup* self = static_cast<KwHintPopup*>(data);
  // Cancelling as well keeps a delay armed before the leave from bringing the hint up afterwards.
  if (self->shell_) self->popdown();
  self->cancelPending();
}

void KwHintPopup::ownerDestroyed(Widget, XtPointer data, XtPointer) {
  KwHintPopup* self = static_cast<KwHintPopup*>(data);
  // The shell and label are the owner's descendants and went with it, so they are forgotten rather
  // than destroyed.
  self->owner_ = nullptr;
  self->shell_ = nullptr;
  self->label_ = nullptr;
  self->shown_ = 0;
  self->cancelPending();
}

void KwHintPopup::expired(KtTimedEvent* event, void* data) {
  KwHintPopup* self = static_cast<KwHintPopup*>(data);
  // An event that no longer matches pending_ was replaced or cancelled and may not bring up the
  // hint.
  if (event != self->pending_) return;
  self->pending_ = nullptr;  // the event deletes itself after this call
  if (!self->shell_) return;
  // A false answer keeps the hint hidden until the next enter arms a new delay.
  if (self->condition_ && !self->condition_(self, self->conditionData_)) return;
  self->popup();
}

void KwHintPopup::setText(const char* text) {
  if (text_ == text) return;
  text_ = text;
  if (!shell_) return;
  // text_ is set before position, because centred placement measures text_.
  position();
  KwSetLabelString(label_, text_.chars());
}

void KwHintPopup::position() {
  Widget reference = positionWidget_ ? positionWidget_ : owner_;
  if (!reference || !shell_) return;
  Position x = 0, y = 0;
  Dimension width = 0, height = 0;
  // x and y are the reference's place within its parent; width and height its size.
  XtVaGetValues(reference, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  Position rootX = 0, rootY = 0;
  // rootX and rootY are the reference's top-left corner in root-window coordinates.
  XtTranslateCoords(reference, 0, 0, &rootX, &rootY);
  int shellX = 0, shellY = 0;
  if (centred_) {
    XmFontList fonts = nullptr;
    Dimension marginWidth = 0, marginHeight = 0;
    XtVaGetValues(label_, XmNfontList, &fonts, XmNmarginWidth, &marginWidth, XmNmarginHeight, &marginHeight,
                  static_cast<void*>(nullptr));
    XmString string = XmStringCreateLocalized(const_cast<char*>(text_.chars()));
    int textWidth = fonts ? XmStringWidth(fonts, string) : 0;
    XmStringFree(string);
    // The label's width is the text width plus both margins. With rootX 100, width 80, textWidth
    // 40 and margin 5: 100 + 40 - 50/2 = 115, so the label's centre falls at 140, the reference's
    // centre.
    shellX = rootX + width / 2 - (textWidth + 2 * marginWidth) / 2;
    shellY = rootY + height;
    if (shellX < 0) shellX = 0;
    if (shellY < 0) shellY = 0;
  } else {
    // rootX - x is the parent's root origin, so the offsets count from the parent's corner: rootX
    // 300, x 20 and xOffset_ 10 give 290.
    shellX = rootX + xOffset_ - x;
    shellY = rootY + yOffset_ - y;
  }
  XtVaSetValues(shell_, XmNx, shellX, XmNy, shellY, static_cast<void*>(nullptr));
}

void KwHintPopup::popup() {
  if (!shell_) return;
  position();
  // XtGrabNone leaves input to the rest of the application unblocked while the hint is up.
  XtPopup(shell_, XtGrabNone);
  shown_ = 1;
}

void KwHintPopup::popdown() {
  if (shell_) XtPopdown(shell_);
  // shown_ is cleared even when the shell is gone.
  shown_ = 0;
}
