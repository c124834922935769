/*
 * Builds a dialog's button row: create makes the form and, in the layout's order, chains each push
 * button to the one on its left, appending it to buttons_, with help last. addCallbacks and the
 * button getters find buttons by their position in buttons_, so they must agree with the order
 * create uses.
 */
#include "widgets/KwDialogButtonSet.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>

#include "widgets/KwArgList.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"

KwDialogButtonSet::KwDialogButtonSet(int buttonLayout) : buttonLayout_(buttonLayout) {}

// Each button is attached on its left to the previous one; the first has no left attachment. The
// name is the label plus "Btn", so "Help..." gives "Help...Btn". Margins shrink with the compact
// layout.
Widget KwDialogButtonSet::makeButton(const KtStr& label, Widget previous) {
  KwArgList args;
  args.add(XmNlabelString, args.addString(label.chars()));
  args.add(XmNmarginWidth, KwCompactLayout() ? 5 : 10);
  args.add(XmNmarginHeight, KwCompactLayout() ? 0 : 2);
  args.add(XmNshadowThickness, KwShadowThickness());
  args.add(XmNhighlightThickness, KwHighlightThickness());
  if (previous) args.attachWidget("L", previous);
  KtStr name = label + "Btn";
  Widget button = KwCreateManagedWidgetFromList(XmCreatePushButton, form_, name.chars(), args);
  buttons_.append(button);
  return button;
}

Widget KwDialogButtonSet::create(Widget parent, const char* name, Widget top, int offset) {
  KwArgList args;
  args.attachForm("LRB");
  if (top) args.attachWidget("T", top, offset);
  // A grow-only row uses the grow-only resize policy; otherwise the row's resizable constraint on
  // the parent form is off.
  if (growOnly_)
    args.add(XmNresizePolicy, XmRESIZE_GROW);
  else
    args.add(XmNresizable, XtArgVal(False));
  form_ = KwCreateWidgetFromList(XmCreateForm, parent, name, args);

  Widget previous = nullptr;
  switch (buttonLayout_) {
    case 1:
      previous = makeButton(okLabel_, previous);
      break;
    case 2:
      previous = makeButton(okLabel_, previous);
      previous = makeButton(cancelLabel_, previous);
      break;
    case 3:
      previous = makeButton(closeLabel_, previous);
      break;
    case 4:
      previous = makeButton(okLabel_, previous);
      previous = makeButton(applyLabel_, previous);
      previous = makeButton(cancelLabel_, previous);
      break;
    case 5:
      previous = makeButton(applyLabel_, previous);
      previous = makeButton(cancelLabel_, previous);
      break;
    default:
      break;
  }
  if (hasHelp_) makeButton(helpLabel_, previous);
  // The row layout gets the buttons only after all of them exist, in buttons_ order.
  for (Widget button : buttons_) layout_.add(button);
  return form_;
}

void KwDialogButtonSet::manage() {
  if (form_) XtManageChild(form_);
}

void KwDialogButtonSet::unmanage() {
  if (form_) XtUnmanageChild(form_);
}

void KwDialogButtonSet::addCallbacks(XtCallbackProc first, XtCallbackProc second, XtCallbackProc third,
                                     XtPointer clientData) {
  XtCallbackProc procs[] = {first, second, third};
  // A position without a proc or without a button is skipped, so a shorter row takes fewer
  // callbacks.
  for (int i = 0; i < 3; ++i)
    if (procs[i] && buttonAt(i)) XtAddCallback(buttonAt(i), XmNactivateCallback, procs[i], clientData);
}

void KwDialogButtonSet::addHelpCallback(XtCallbackProc proc, XtPointer clientData) {
  if (Widget help = helpButton()) XtAddCallback(help, XmNactivateCallback, proc, clientData);
}

Widget KwDialogButtonSet::okButton() const {
  return buttonLayout_ == 1 || buttonLayout_ == 2 || buttonLayout_ == 4 ? buttonAt(0) : nullptr;
}

Widget KwDialogButtonSet::applyButton() const {
  if (buttonLayout_ == 4) return buttonAt(1);
  if (buttonLayout_ == 5) return buttonAt(0);
  return nullptr;
}

Widget KwDialogButtonSet::cancelButton() const {
  if (buttonLayout_ == 2 || buttonLayout_ == 5) return buttonAt(1);
  if (buttonLayout_ == 4) return buttonAt(2);
  return nullptr;
}

// The last button is help only when help was asked for; otherwise this is null even when other
// buttons exist.
Widget KwDialogButtonSet::helpButton() const {
  return hasHelp_ && buttons_.count() ? buttons_.last() : nullptr;
}
