/*
 * Builds and runs the standard dialog: create makes the shell, the outer form, an optional menu
 * bar, the inner form, the button row and the child area, then lets createContents fill the child
 * area. Button presses and window-manager closes reach okAction, applyAction and cancelAction.
 * While runModal waits (result is kNone), these only record a code in options_->result; otherwise
 * they call ok, apply and cancel, which run the notifications. widgetDestroyed and destroyWidget
 * both null the cached widgets and renew liveness_, so code holding a guard can tell the dialog
 * went away. KwFindOpenDialog lets a close request be refused while a nested modal form dialog is
 * up.
 */
#include "widgets/KwDialog.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/ShellP.h>
#include <X11/Shell.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>

#include <cstdio>

#include "widgets/KwArgList.h"
#include "widgets/KwDialogButtonSet.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmStr.h"

namespace {

// A popup counts only when its sole child is a managed XmForm, so a shell with two children or an
// unmanaged form never counts; a dialogStyle outside 0 to 3 answers false for both kinds.
bool countsAsOpen(Widget popup, bool modal, bool modeless) {
  Cardinal count = 0;
  WidgetList children = nullptr;
  XtVaGetValues(popup, XmNnumChildren, &count, XmNchildren, &children, static_cast<void*>(nullptr));
  if (count != 1 || !XmIsForm(children[0]) || !XtIsManaged(children[0])) return false;
  unsigned char style = 0;
  XtVaGetValues(children[0], XmNdialogStyle, &style, static_cast<void*>(nullptr));
  if (style >= 1 && style <= 3) return modal;
  if (style == 0) return modeless;
  return false;
}

}  // namespace

// The walk starts at widget itself and descends only into managed composites. A shell is judged by
// countsAsOpen and never entered, so forms under a nested popup shell are not searched. The
// walker's answer is negated, so stopping at a counting shell yields true.
bool KwFindOpenDialog(Widget widget, bool modal, bool modeless) {
  return !KwWalkSubtree(widget, [&](Widget w) {
    if (w == widget) return KwWalk::kInto;
    if (XtIsShell(w)) return XtIsComposite(w) && countsAsOpen(w, modal, modeless) ? KwWalk::kStop : KwWalk::kOver;
    return XtIsComposite(w) && XtIsManaged(w) ? KwWalk::kInto : KwWalk::kOver;
  });
}

KwDialogOptions::~KwDialogOptions() { delete buttonSet; }

KwDialogBase::KwDialogBase() : options_(new KwDialogOptions) {}

// destroyWidget runs before options_ is deleted because it reads options_->topLevel and
// options_->shell; magic_ is zeroed last, so the finished object no longer carries kMagic.
KwDialogBase::~KwDialogBase() {
  destroyWidget();
  delete options_;
  magic_ = 0;
}

// Taking the destroy callback off first keeps widgetDestroyed from running for this teardown, and
// renewing liveness_ makes earlier guards report not alive. A top-level dialog destroys its stored
// shell and a form dialog its parent dialog shell; the form alone is destroyed only when no shell
// is found.
void KwDialogBase::destroyWidget() {
  if (!widget_) return;
  Widget widget = widget_;
  XtRemoveCallback(widget, XmNdestroyCallback, widgetDestroyed, this);
  liveness_.renew();
  widget_ = nullptr;
  Widget shell = options_->topLevel ? options_->shell : XtParent(widget);
  options_->shell = nullptr;
  KwDestroyWidget(shell && XtIsShell(shell) ? shell : widget);
}

// Runs when the form is destroyed other than through destroyWidget, for example with its parent.
// It clears every cached widget, so later calls see a dialog without a widget.
void KwDialogBase::widgetDestroyed(Widget, XtPointer data, XtPointer) {
  KwDialogBase* self = static_cast<KwDialogBase*>(data);
  self->liveness_.renew();
  self->widget_ = nullptr;
  self->menuBar_ = nullptr;
  self->childArea_ = nullptr;
  self->options_->shell = nullptr;
}

// The stored title is used by the next create; a built dialog also gets it at once as a compound
// string on the form.
void KwDialogBase::setTitle(const KtStr& title) {
  options_->title = title;
  if (widget_) {
    KwXmStr string(title);
    XtVaSetValues(widget_, XmNdialogTitle, string.xmString(), static_cast<void*>(nullptr));
  }
}

void KwDialogBase::setTopLevel(const KtStr& iconName, bool centre) {
  options_->topLevel = 1;
  options_->iconName = iconName;
  options_->centre = centre ? 1 : 0;
}

void KwDialogBase::create(Widget parent, const char* name) { create(parent, name, KwArgList()); }

void KwDialogBase::create(Widget parent, const char* name, const KwArgList& extra) {
  KwDialogOptions& o = *options_;
  // A second create replaces the first dialog.
  destroyWidget();
  // The old row's widgets went with the old form, so only the set object is freed here.
  delete o.buttonSet;
  o.buttonSet = nullptr;
  menuBar_ = childArea_ = nullptr;
  KwArgList args(extra);
  Widget shell = nullptr;
  // A top-level dialog gives the title and icon name to a shell of its own, together with the
  // extra args; the form inside gets only the grow-only policy. XmDO_NOTHING leaves the window
  // manager's close to closeRequested, which is added on the first VisibilityNotify.
  if (o.topLevel) {
    if (!o.title.isNull()) args.add(XmNtitle, const_cast<char*>(o.title.chars()));
    if (!o.iconName.isNull()) args.add(XmNiconName, const_cast<char*>(o.iconName.chars()));
    args.add(XmNdeleteResponse, XmDO_NOTHING);
    KtStr shellName = KtStr(name) + "Shell";
    shell = XtCreatePopupShell(shellName.chars(), topLevelShellWidgetClass, parent, args.args(), args.count());
    o.shell = shell;
    KwArgList formArgs;
    if (o.growOnly) formArgs.add(XmNresizePolicy, XmRESIZE_GROW);
    widget_ = KwCreateWidgetFromList(XmCreateForm, shell, name, formArgs);
    XtAddEventHandler(widget_, VisibilityChangeMask, False, firstVisible, this);
  } else {
    // A form dialog gets the extra args, the title and the style: modal 1 gives full-application
    // modal, any other value modeless. autoUnmanage is off, so its buttons never unmanage it
    // themselves, and the window manager's close goes to closeRequested after the first map.
    if (!o.title.isNull()) args.add(XmNdialogTitle, args.addString(o.title.chars()));
    args.add(XmNdialogStyle, o.modal == 1 ? XmDIALOG_FULL_APPLICATION_MODAL : XmDIALOG_MODELESS);
    args.add(XmNautoUnmanage, XtArgVal(False));
    args.add(XmNdeleteResponse, XmDO_NOTHING);
    if (o.growOnly) args.add(XmNresizePolicy, XmRESIZE_GROW);
    widget_ = KwCreateWidgetFromList(XmCreateFormDialog, parent, name, args);
    shell = XtParent(widget_);
    XtAddCallback(widget_, XmNmapCallback, firstMap, this);
  }
  // Added on both paths, so a destroy from elsewhere always clears the cached widgets.
  XtAddCallback(widget_, XmNdestroyCallback, widgetDestroyed, this);
  XtVaSetValues(shell, XmNmwmFunctions, o.resizable ? -2 : -20, static_cast<void*>(nullptr));

  if (o.menuBar) {
    KwArgList barArgs;
    barArgs.add(XmNshadowThickness, KwShadowThickness());
    barArgs.attachForm("LRT");
    menuBar_ = KwCreateManagedWidgetFromList(XmCreateMenuBar, widget_, "menuBar", barArgs);
  }

  int spacing = o.spacing;
  // Default margin: -1 becomes 5 with the compact layout and 15 otherwise. The inner form sits
  // that far below the menu bar, or that far from the outer form's sides.
  if (spacing == -1) spacing = KwCompactLayout() ? 5 : 15;
  KwArgList innerArgs;
  if (menuBar_) {
    innerArgs.attachWidget("T", menuBar_, spacing);
    innerArgs.attachForm("LRB", spacing);
  } else {
    innerArgs.attachForm("LRTB", spacing);
  }
  if (o.growOnly) innerArgs.add(XmNresizePolicy, XmRESIZE_GROW);
  Widget inner = KwCreateWidgetFromList(XmCreateForm, widget_, "innerForm", innerArgs);

  // A row is built for any non-zero layout, or for help alone. Callbacks bind by position in the
  // order KwDialogButtonSet::create makes the buttons, so Close in layout 3 and Cancel elsewhere
  // call cancelAction. With layout 0 and help, only the help callback is added.
  if (o.buttonLayout != 0 || o.helpButton) {
    KwDialogButtonSet* row = new KwDialogButtonSet(o.buttonLayout);
    o.buttonSet = row;
    row->setGrowOnly(o.growOnly);
    if (!o.okLabel.isNull()) row->setOkLabel(o.okLabel);
    if (!o.applyLabel.isNull()) row->setApplyLabel(o.applyLabel);
    if (!o.closeLabel.isNull()) row->setCloseLabel(o.closeLabel);
    if (!o.cancelLabel.isNull()) row->setCancelLabel(o.cancelLabel);
    if (!o.helpLabel.isNull()) row->setHelpLabel(o.helpLabel);
    row->setHelp(o.helpButton);
    row->create(inner, "btnForm", nullptr, 0);
    row->manage();
    switch (o.buttonLayout) {
      case 1:
        row->addCallbacks(okAction, nullptr, nullptr, this);
        break;
      case 2:
        row->addCallbacks(okAction, cancelAction, nullptr, this);
        break;
      case 3:
        row->addCallbacks(cancelAction, nullptr, nullptr, this);
        break;
      case 4:
        row->addCallbacks(okAction, applyAction, cancelAction, this);
        break;
      case 5:
        row->addCallbacks(applyAction, cancelAction, nullptr, this);
        break;
      default:
        break;
    }
    if (o.helpButton) row->addHelpCallback(helpAction, this);
  }

  KwArgList areaArgs;
  // The child area sits above the button row, 5 or 10 pixels from it, or fills the whole inner
  // form when there is no row.
  if (o.buttonSet) {
    areaArgs.attachForm("LRT");
    areaArgs.attachWidget("B", o.buttonSet->form(), KwCompactLayout() ? 5 : 10);
  } else {
    areaArgs.attachForm("LRTB");
  }
  childArea_ = KwCreateWidgetFromList(XmCreateForm, inner, "childArea", areaArgs);
  createContents(childArea_);
  // createContents may destroy the dialog, which nulls widget_ and childArea_. Returning keeps the
  // managing below from touching destroyed widgets. Except when centring, the outer form is left
  // for show to manage.
  if (!widget_) return;  // the contents destroyed the dialog
  XtManageChild(childArea_);
  XtManageChild(inner);

  if (o.topLevel && o.centre) centreOver(parent);
}

// The form is managed and the shell realized only to measure it, then unrealized so nothing
// appears. The parent's x and y are relative to its own parent, so they are translated to the
// root; they are used as they are when the parent has none. Example: a parent at (100, 50), 800 by
// 600, and a dialog 300 by 200 give "+350+250".
void KwDialogBase::centreOver(Widget parent) {
  Widget shell = options_->shell;
  XtManageChild(widget_);
  XtRealizeWidget(shell);
  Dimension parentWidth = 0, parentHeight = 0, width = 0, height = 0;
  Position parentX = 0, parentY = 0;
  XtVaGetValues(parent, XmNwidth, &parentWidth, XmNheight, &parentHeight, XmNx, &parentX, XmNy, &parentY,
                static_cast<void*>(nullptr));
  Position rootX = parentX, rootY = parentY;
  if (XtParent(parent)) XtTranslateCoords(XtParent(parent), parentX, parentY, &rootX, &rootY);
  KwGetSize(widget_, &width, &height);
  XtUnrealizeWidget(shell);
  int16_t x = int16_t(rootX + parentWidth / 2 - width / 2);
  int16_t y = int16_t(rootY + parentHeight / 2 - height / 2);
  // Static storage keeps the string valid after return; each centring overwrites it.
  static char geometry[81];
  snprintf(geometry, sizeof geometry, "+%d+%d", x, y);
  XtVaSetValues(shell, XmNgeometry, geometry, static_cast<void*>(nullptr));
}

// Removes itself, so the window-manager close callback is added to the dialog shell on the first
// map only.
void KwDialogBase::firstMap(Widget widget, XtPointer data, XtPointer) {
  XtRemoveCallback(widget, XmNmapCallback, firstMap, data);
  KwAddWmDeleteCallback(XtParent(widget), closeRequested, data);
}

// The same for a top-level shell, on its first VisibilityNotify; any other event leaves the
// handler in place.
void KwDialogBase::firstVisible(Widget widget, XtPointer data, XEvent* event, Boolean*) {
  if (event->type != VisibilityNotify) return;
  XtRemoveEventHandler(widget, VisibilityChangeMask, False, firstVisible, data);
  KwAddWmDeleteCallback(XtParent(widget), closeRequested, data);
}

// A close while a modal form dialog is open under this one is dropped. Otherwise it acts as a
// press of Cancel, including cancelAction's isShown check.
void KwDialogBase::closeRequested(Widget, XtPointer data, XtPointer) {
  KwDialogBase* self = static_cast<KwDialogBase*>(data);
  if (self->hasModalDialogOpen()) return;
  cancelAction(nullptr, data, nullptr);
}

// The guard fails once liveness_ has been renewed by destroyWidget or widgetDestroyed, even if a
// new widget was created since.
bool KwDialogBase::survived(const KwLiveness::Guard& guard) const { return guard.alive() && KwWidgetLives(widget_); }

Widget KwDialogBase::shell() const {
  if (options_->topLevel) return options_->shell;
  return widget_ ? XtParent(widget_) : nullptr;
}

// Reads popped_up straight from the shell's instance record; it is true between XtPopup and
// XtPopdown.
bool KwDialogBase::isTopLevelPoppedUp() const {
  Widget shell = options_->shell;
  return options_->topLevel && shell && reinterpret_cast<ShellWidget>(shell)->shell.popped_up;
}

// A form dialog counts as shown while its form is managed, which is what keeps its dialog shell
// popped up.
bool KwDialogBase::isShown() const {
  if (options_->topLevel) return isTopLevelPoppedUp();
  return widget_ && XtIsManaged(widget_);
}

bool KwDialogBase::hasModalDialogOpen() const { return widget_ && KwFindOpenDialog(widget_, true, false); }

bool KwDialogBase::hasDialogOpen() const { return widget_ && KwFindOpenDialog(widget_, true, true); }

// accepted_ is cleared even without a widget. A top-level shell pops up without a grab and is
// raised when it already has a window. A form dialog already shown is only raised; otherwise
// managing the form pops it up. shown_ stays set for good and enables geometry.
void KwDialogBase::show() {
  accepted_ = 0;
  if (!widget_) return;
  if (options_->topLevel) {
    Widget shell = options_->shell;
    XtManageChild(widget_);
    XtPopup(shell, XtGrabNone);
    if (XtWindow(shell)) XMapRaised(XtDisplay(shell), XtWindow(shell));
  } else if (isShown()) {
    Widget shell = XtParent(widget_);
    if (XtWindow(shell)) XMapRaised(XtDisplay(shell), XtWindow(shell));
  } else {
    XtManageChild(widget_);
  }
  shown_ = 1;
}

// Unmanaging pops a form dialog down; a top-level shell must also be popped down.
void KwDialogBase::hide() {
  if (!widget_) return;
  XtUnmanageChild(widget_);
  if (options_->topLevel && options_->shell) XtPopdown(options_->shell);
}

// Setting result to kNone makes the actions record their code instead of running handlers. Without
// a widget the wait is skipped and 0 comes back. Afterwards result returns to kIdle, so later
// presses run handlers again, and accepted is set only for OK.
int KwDialogBase::runModal() {
  if (!isShown()) show();
  accepted_ = 0;
  options_->result = kNone;
  // The wait ends with 0 when the widget goes: read it fresh afterwards.
  if (widget_) KwWaitForFlag(widget_, &options_->result);
  int code = options_->result;
  options_->result = kIdle;
  accepted_ = code == kOk ? 1 : 0;
  return code;
}

// Processing the pending events lets the hide take effect before returning; this is skipped when
// the widget was destroyed during the wait.
int KwDialogBase::hideAndFlush() {
  int code = runModal();
  hide();
  if (widget_) KwProcessPendingEvents(widget_);
  return code;
}

// Inside a wait, OK only records its code and answers 0. Outside one, accepted is set before
// okNotify, so it already reads true inside the handler.
int KwDialogBase::ok() {
  if (!canOk()) return 0;
  if (inModalWait()) {
    options_->result = kOk;
    return 0;
  }
  accepted_ = 1;
  return okNotify();
}

int KwDialogBase::apply() {
  if (!canApply()) return 0;
  if (inModalWait()) {
    options_->result = kApply;
    return 0;
  }
  return applyNotify();
}

int KwDialogBase::cancel() {
  if (!canCancel()) return 0;
  if (inModalWait()) {
    options_->result = kCancel;
    return 0;
  }
  return cancelNotify();
}

// Unlike the others, Help records kHelp during a wait and still runs helpNotify.
void KwDialogBase::help() {
  if (!canHelp()) return;
  if (inModalWait()) options_->result = kHelp;
  helpNotify();
}

// Presses on a hidden dialog are ignored. During a wait canOk decides whether the code is
// recorded; outside one, ok() runs and checks canOk again.
void KwDialogBase::okAction(Widget, XtPointer data, XtPointer) {
  KwDialogBase* self = static_cast<KwDialogBase*>(data);
  if (!self->isShown()) return;
  if (self->inModalWait()) {
    if (self->canOk()) self->options_->result = kOk;
  } else {
    self->ok();
  }
}

void KwDialogBase::applyAction(Widget, XtPointer data, XtPointer) {
  KwDialogBase* self = static_cast<KwDialogBase*>(data);
  if (!self->isShown()) return;
  if (self->inModalWait()) {
    if (self->canApply()) self->options_->result = kApply;
  } else {
    self->apply();
  }
}

void KwDialogBase::cancelAction(Widget, XtPointer data, XtPointer) {
  KwDialogBase* self = static_cast<KwDialogBase*>(data);
  if (!self->isShown()) return;
  if (self->inModalWait()) {
    if (self->canCancel()) self->options_->result = kCancel;
  } else {
    self->cancel();
  }
}

// Help has no isShown check, so it acts on a hidden dialog too.
void KwDialogBase::helpAction(Widget, XtPointer data, XtPointer) { static_cast<KwDialogBase*>(data)->help(); }

Widget KwDialogBase::okButton() const { return options_->buttonSet ? options_->buttonSet->okButton() : nullptr; }
Widget KwDialogBase::applyButton() const {
  return options_->buttonSet ? options_->buttonSet->applyButton() : nullptr;
}
Widget KwDialogBase::cancelButton() const {
  return options_->buttonSet ? options_->buttonSet->cancelButton() : nullptr;
}
Widget KwDialogBase::helpButton() const {
  return options_->buttonSet ? options_->buttonSet->helpButton() : nullptr;
}
Widget KwDialogBase::buttonForm() const { return options_->buttonSet ? options_->buttonSet->form() : nullptr; }

const char* KwDialogBase::title() const { return options_->title.isNull() ? "" : options_->title.chars(); }

// Every button in the row changes, help included; nothing happens before create.
void KwDialogBase::setButtonsSensitive(bool sensitive) {
  if (!options_->buttonSet || !widget_) return;
  for (int i = 0; i < options_->buttonSet->buttonCount(); ++i)
    XtSetSensitive(options_->buttonSet->button(i), sensitive);
}

void KwDialogBase::addCancelCallback(Widget widget) {
  XtAddCallback(widget, XmNactivateCallback, cancelAction, this);
}

// False until the dialog has been shown once, and whenever it has no widget.
bool KwDialogBase::geometry(int* x, int* y, int* width, int* height) const {
  if (!shown_ || !widget_) return false;
  XRectangle frame = KwShellFrameGeometry(widget_);
  *x = frame.x;
  *y = frame.y;
  *width = frame.width;
  *height = frame.height;
  return true;
}
