/*
 * Builds and updates the Motif widgets behind a list's action buttons and its move box, as plain
 * functions. The button templates in KwListButton.h call them: KwCreateListButtons makes each
 * button through KwCreateListButtonWidget, KwRefreshListButtons sets sensitivity through
 * KwSetListButtonSensitive, and KwDeleteListButtons detaches the callbacks through
 * KwRemoveListButtonCallbacks before freeing a record. The move-box pair creates the box and then
 * sets its arrows from a selection flag or a procedure's answer.
 */
#include "widgets/KwListButton.h"

#include <Xm/PushB.h>

#include "widgets/KwArgList.h"
#include "widgets/KwResource.h"
#include "widgets/KwSpinBox.h"
#include "widgets/KwUtil.h"
#include "widgets/KwStyle.h"
#include "widgets/KwXmStr.h"

// The widget is named from its index, so index 3 gives "button3", and it is managed at once. Both
// callbacks get data, which is the button record.
Widget KwCreateListButtonWidget(Widget form, int index, const KtStr& label, bool hidden, Widget top,
                                const KwListButtonStyle& style, XtCallbackProc activated, XtCallbackProc destroyed,
                                XtPointer data) {
  KwXmStr text(label);
  KwArgList args(XmNmarginWidth, XtArgVal(style.marginWidth), XmNmarginHeight, XtArgVal(style.marginHeight),
                 XmNlabelString, text.xmString(), XmNshadowThickness, XtArgVal(KwShadowThickness()),
                 XmNhighlightThickness, XtArgVal(KwHighlightThickness()), nullptr);
  // The first row attaches to the form. A later row attaches below the last widget of the previous
  // row. Both use the row-spacing offset.
  if (top)
    args.attachWidget("T", top, style.rowSpacing);
  else
    args.attachForm("T", style.rowSpacing);
  // A hidden button still takes its place in the form's layout but is never drawn.
  if (hidden) args.add(XmNmappedWhenManaged, XtArgVal(False));
  KtStr name;
  name.sprintf("button%d", index);
  Widget button = XmCreatePushButton(form, const_cast<char*>(name.chars()), args.args(), args.count());
  XtManageChild(button);
  XtAddCallback(button, XmNactivateCallback, activated, data);
  XtAddCallback(button, XmNdestroyCallback, destroyed, data);
  return button;
}

// The procedures and data must be the ones given at creation, or XtRemoveCallback finds nothing to
// remove.
void KwRemoveListButtonCallbacks(Widget button, XtCallbackProc activated, XtCallbackProc destroyed,
                                 XtPointer data) {
  XtRemoveCallback(button, XmNactivateCallback, activated, data);
  XtRemoveCallback(button, XmNdestroyCallback, destroyed, data);
}

void KwSetListButtonSensitive(Widget button, bool sensitive) {
  // Returning early avoids a forced redraw when nothing changes.
  if (bool(XtIsSensitive(button)) == sensitive) return;
  XtSetSensitive(button, sensitive ? True : False);
  KwForceExpose(button);
}

KwSpinBox* KwCreateMoveBox(Widget parent, Widget top, int topOffset, const KtStr& label,
                           void (*up)(KwSpinBox*, void*), void (*down)(KwSpinBox*, void*), void* data) {
  auto* box = new KwSpinBox;
  box->setLabel(label);
  box->incCallback = up;
  box->decCallback = down;
  box->callbackData = data;
  KwArgList args;
  if (top)
    args.attachWidget("T", top, topOffset);
  else
    args.attachForm("T", topOffset);
  box->create(parent, "moveButton", args);
  // The box is sized from its parts. With arrows 20 and 20 wide and a label 60 by 20, the form
  // becomes 20+20+60+8 = 108 wide and 20+12 = 32 high.
  Dimension upWidth = 0, downWidth = 0, labelWidth = 0, labelHeight = 0;
  KwGetValue(box->incButton(), XmNwidth, &upWidth);
  KwGetValue(box->decButton(), XmNwidth, &downWidth);
  XtVaGetValues(box->label(), XmNwidth, &labelWidth, XmNheight, &labelHeight, static_cast<void*>(nullptr));
  KwSetValues(box->form(), XmNwidth, XtArgVal(upWidth + downWidth + labelWidth + 8), XmNheight,
              XtArgVal(labelHeight + 12), nullptr);
  box->manage();
  return box;
}

// Without a procedure, answer is ignored. With one, selected is ignored.
void KwUpdateMoveBox(KwSpinBox* box, bool hasProcedure, int answer, bool selected) {
  Widget form = box->form();
  if (!hasProcedure) {
    XtSetSensitive(form, selected ? True : False);
  } else {
    // Answer 3 only makes the form insensitive and leaves each arrow's own sensitivity as it was.
    XtSetSensitive(form, answer == 3 ? False : True);
    if (answer == 2) {
      XtSetSensitive(box->incButton(), True);
      XtSetSensitive(box->decButton(), True);
    } else if (answer == 1) {
      XtSetSensitive(box->incButton(), False);
      XtSetSensitive(box->decButton(), True);
    } else if (answer != 3) {
      XtSetSensitive(box->incButton(), True);
      XtSetSensitive(box->decButton(), False);
    }
  }
  // The arrows are redrawn after every update, whichever branch ran.
  box->redrawArrows();
}
