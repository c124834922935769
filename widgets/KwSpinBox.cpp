/*
 * Builds the spin box's nested forms, two arrow buttons and label, and drives auto-repeat on each
 * arrow. KwAutoRepeat hooks arm, disarm, activate, destroy and focus events on its button. Arming
 * schedules a timed event, and each expiry calls the button's activate callbacks itself with no X
 * event, then schedules the next. The box forwards each activation of an arrow, whether from the
 * user or repeated, to incCallback or decCallback. The form's destroy callback clears its widgets
 * and handlers.
 */
#include "widgets/KwSpinBox.h"

#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <cstring>

#include "base/KtTimedEvent.h"
#include "widgets/KwArgList.h"
#include "widgets/KwResource.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwTimedEvent.h"
#include "widgets/KwUtil.h"

KwAutoRepeat::~KwAutoRepeat() {
  cancelPending();
  // After the button's destroy callback button_ is null, so nothing is removed from a widget that
  // is gone.
  if (button_) {
    XtRemoveCallback(button_, XmNarmCallback, armed, this);
    XtRemoveCallback(button_, XmNdisarmCallback, disarmed, this);
    XtRemoveCallback(button_, XmNactivateCallback, activated, this);
    XtRemoveCallback(button_, XmNdestroyCallback, buttonDestroyed, this);
    XtRemoveEventHandler(button_, FocusChangeMask, False, focusChanged, this);
  }
}

void KwAutoRepeat::attach(Widget button, int interval) {
  button_ = button;
  interval_ = interval;
  XtAddCallback(button, XmNarmCallback, armed, this);
  XtAddCallback(button, XmNdisarmCallback, disarmed, this);
  XtAddCallback(button, XmNactivateCallback, activated, this);
  XtAddCallback(button, XmNdestroyCallback, buttonDestroyed, this);
  XtAddEventHandler(button, FocusChangeMask, False, focusChanged, this);
}

void KwAutoRepeat::cancelPending() {
  // Only a pending repeat: a fired one is gone, and its pointer may name a new event.
  if (!pending_) return;
  KtTimedEvent* event = pending_;
  // The member is cleared before the cancel, so it never names an event that no longer exists.
  pending_ = nullptr;
  KtCancelTimedEvent(event);
}

void KwAutoRepeat::start(unsigned long delayMs) {
  cancelPending();
  pending_ = KwAddTimedEvent(XtWidgetToApplicationContext(button_), delayMs, expired, this);
}

void KwAutoRepeat::armed(Widget, XtPointer data, XtPointer) {
  KwAutoRepeat* self = static_cast<KwAutoRepeat*>(data);
  self->stopped_ = 0;
  self->repeating_ = 0;
  // The press's own activation counts as the first, so count() is 1 before any repeat.
  self->count_ = 1;
  self->start(kFirstDelayMs);
}

void KwAutoRepeat::disarmed(Widget, XtPointer data, XtPointer) { static_cast<KwAutoRepeat*>(data)->stopped_ = 1; }

void KwAutoRepeat::activated(Widget, XtPointer data, XtPointer callData) {
  XmAnyCallbackStruct* call = static_cast<XmAnyCallbackStruct*>(callData);
  // Repeats pass a null event, so only an activation from the user, which carries one, stops the
  // repeat.
  if (call && call->event) static_cast<KwAutoRepeat*>(data)->stopped_ = 1;
}

void KwAutoRepeat::focusChanged(Widget, XtPointer data, XEvent*, Boolean*) {
  static_cast<KwAutoRepeat*>(data)->stopped_ = 1;
}

void KwAutoRepeat::buttonDestroyed(Widget, XtPointer data, XtPointer) {
  KwAutoRepeat* self = static_cast<KwAutoRepeat*>(data);
  self->cancelPending();
  self->button_ = nullptr;
  self->stopped_ = 1;
}

void KwAutoRepeat::expired(KtTimedEvent* event, void* data) {
  KwAutoRepeat* self = static_cast<KwAutoRepeat*>(data);
  // A stale expiry, one that is not the pending event, is ignored.
  if (event != self->pending_) return;
  self->pending_ = nullptr;  // the event deletes itself after this call
  if (!self->button_) return;
  if (!XtIsSensitive(self->button_)) {
    self->stopped_ = 1;
    return;
  }
  if (self->stopped_) return;
  self->repeating_ = 0;
  XmArrowButtonCallbackStruct call;
  memset(&call, 0, sizeof call);
  call.reason = XmCR_ACTIVATE;
  call.event = nullptr;
  call.click_count = 1;
  // The callbacks run at once and may disarm the button, make it insensitive or destroy it, so the
  // flags are checked again afterwards.
  XtCallCallbacks(self->button_, XmNactivateCallback, &call);
  ++self->count_;
  self->repeating_ = 1;
  if (self->stopped_ || !self->button_) return;
  // Pending events are handled before the next repeat is scheduled, so a release or focus change
  // can set stopped_ first; with interval 0 this alone paces the repeats.
  KwProcessPendingEvents(self->button_);
  if (!self->stopped_ && self->button_) self->start(static_cast<unsigned long>(self->interval_));
}

KwSpinBox::~KwSpinBox() {
  if (!form_) return;
  // The destroy callback is removed first, because Xt may run destroy callbacks after
  // XtDestroyWidget returns, and formDestroyed would then write into a box that is gone.
  XtRemoveCallback(form_, XmNdestroyCallback, formDestroyed, this);
  XtDestroyWidget(form_);
}

void KwSpinBox::formDestroyed(Widget, XtPointer data, XtPointer) {
  KwSpinBox* self = static_cast<KwSpinBox*>(data);
  self->form_ = self->incBtn_ = self->decBtn_ = self->label_ = nullptr;
  // With the widgets gone, the handlers and label text are dropped too, so setLabel, manage,
  // unmanage and redrawArrows do nothing until create is called again.
  self->labelText_ = KtStr();
  self->incCallback = self->decCallback = nullptr;
  self->callbackData = nullptr;
}

void KwSpinBox::incActivated(Widget, XtPointer data, XtPointer) {
  KwSpinBox* self = static_cast<KwSpinBox*>(data);
  if (self->incCallback) self->incCallback(self, self->callbackData);
}

void KwSpinBox::decActivated(Widget, XtPointer data, XtPointer) {
  KwSpinBox* self = static_cast<KwSpinBox*>(data);
  if (self->decCallback) self->decCallback(self, self->callbackData);
}

void KwSpinBox::create(Widget parent, const char* name) { create(parent, name, KwArgList()); }

void KwSpinBox::create(Widget parent, const char* name, const KwArgList& extra) {
  // The label shows the widget name unless setLabel ran before create.
  if (labelText_.isNull()) labelText_ = name;
  int s = KwShadowThickness();
  KwArgList formArgs(extra);
  formArgs.add(XmNnavigationType, XmNONE);
  formArgs.add(XmNmarginHeight, 0);
  form_ = KwCreateWidgetFromList(XmCreateForm, parent, name, formArgs);
  XtAddCallback(form_, XmNdestroyCallback, formDestroyed, this);

  KwArgList outerArgs;
  outerArgs.add(XmNmarginHeight, 0);
  outerArgs.add(XmNshadowThickness, s);
  outerArgs.add(XmNnavigationType, XmNONE);
  // Each nested form is inset by the shadow thickness so the outer form's shadow stays visible
  // around it.
  outerArgs.attachForm("LRTB", s);
  Widget outer = KwCreateWidgetFromList(XmCreateForm, form_, "outerForm", outerArgs);

  KwArgList innerArgs;
  innerArgs.add(XmNmarginHeight, 0);
  innerArgs.add(XmNnavigationType, XmNONE);
  innerArgs.attachForm("LRTB", s);
  Widget inner = KwCreateWidgetFromList(XmCreateForm, outer, "innerForm", innerArgs);

  auto arrowArgs = [s](KwArgList& args, unsigned char direction) {
    args.add(XmNmarginHeight, 0);
    args.add(XmNarrowDirection, direction);
    args.add(XmNshadowThickness, 0);
    args.add(XmNdetailShadowThickness, s);
    args.add(XmNhighlightThickness, KwHighlightThickness());
    args.attachForm("TB");
  };
  KwArgList incArgs;
  arrowArgs(incArgs, XmARROW_UP);
  incArgs.attachForm("L");
  incBtn_ = KwCreateManagedWidgetFromList(XmCreateArrowButton, inner, "incBtn", incArgs);
  // With interval 0, after the first 350 ms each repeat follows as soon as pending events are
  // handled. The repeat's activate callback is added before incActivated.
  incRepeat_.attach(incBtn_, 0);
  XtAddCallback(incBtn_, XmNactivateCallback, incActivated, this);

  KwArgList decArgs;
  arrowArgs(decArgs, XmARROW_DOWN);
  decArgs.attachWidget("L", incBtn_);
  decBtn_ = KwCreateManagedWidgetFromList(XmCreateArrowButton, inner, "decBtn", decArgs);
  decRepeat_.attach(decBtn_, 0);
  XtAddCallback(decBtn_, XmNactivateCallback, decActivated, this);

  KwArgList labelFormArgs;
  labelFormArgs.add(XmNmarginHeight, 0);
  labelFormArgs.attachWidget("L", decBtn_);
  labelFormArgs.attachForm("RTB");
  Widget labelForm = KwCreateWidgetFromList(XmCreateForm, inner, "labelForm", labelFormArgs);
  // The label's form is taken out of keyboard traversal, and the forms around it have navigation
  // type none.
  XmRemoveTabGroup(labelForm);

  KwArgList labelArgs;
  labelArgs.add(XmNlabelString, labelArgs.addString(labelText_.chars()));
  labelArgs.add(XmNalignment, XmALIGNMENT_BEGINNING);
  labelArgs.add(XmNhighlightThickness, 0);
  labelArgs.add(XmNshadowThickness, 0);
  labelArgs.add(XmNmarginHeight, 0);
  labelArgs.add(XmNmarginWidth, 5);
  labelArgs.add(XmNfillOnArm, XtArgVal(False));
  labelArgs.attachForm("LRTB");
  label_ = KwCreateManagedWidgetFromList(XmCreateLabel, labelForm, "label", labelArgs);

  // The forms are managed from the innermost out, and form_ stays unmanaged until manage is
  // called.
  XtManageChild(labelForm);
  XtManageChild(inner);
  XtManageChild(outer);
}

void KwSpinBox::setLabel(const KtStr& text) {
  labelText_ = text;
  if (label_) KwSetLabelString(label_, text.isNull() ? "" : text.chars());
}

void KwSpinBox::manage() {
  if (form_) XtManageChild(form_);
}

void KwSpinBox::unmanage() {
  if (form_) XtUnmanageChild(form_);
}

void KwSpinBox::redrawArrows() {
  if (!form_ || !XtWindow(form_)) return;
  for (Widget arrow : {incBtn_, decBtn_}) {
    // A zero width and height clear the whole window without Expose events; KwForceExpose then
    // draws the arrow.
    XClearArea(XtDisplay(arrow), XtWindow(arrow), 0, 0, 0, 0, False);
    KwForceExpose(arrow);
  }
}
