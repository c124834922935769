#include "widgets/KwListButton.h"

#include <Xm/PushB.h>

#include "widgets/KwArgList.h"
#include "widgets/KwResource.h"
#include "widgets/KwStyle.h"
#include "widgets/KwXmStr.h"

Widget KwCreateListButtonWidget(Widget form, int index, const KtStr& label, bool hidden, Widget top,
                                const KwListButtonStyle& style, XtCallbackProc activated, XtCallbackProc destroyed,
                                XtPointer data) {
  KwXmStr text(label);
  KwArgList args(XmNmarginWidth, XtArgVal(style.marginWidth), XmNmarginHeight, XtArgVal(style.marginHeight),
                 XmNlabelString, text.xmString(), XmNshadowThickness, XtArgVal(KwShadowThickness()),
                 XmNhighlightThickness, XtArgVal(KwHighlightThickness()), nullptr);
  if (top)
    args.attachWidget("T", top, style.rowSpacing);
  else
    args.attachForm("T", style.rowSpacing);
  if (hidden) args.add(XmNmappedWhenManaged, XtArgVal(False));
  KtStr name;
  name.sprintf("button%d", index);
  Widget button = XmCreatePushButton(form, const_cast<char*>(name.chars()), args.args(), args.count());
  XtManageChild(button);
  XtAddCallback(button, XmNactivateCallback, activated, data);
  XtAddCallback(button, XmNdestroyCallback, destroyed, data);
  return button;
}

void KwRemoveListButtonCallbacks(Widget button, XtCallbackProc activated, XtCallbackProc destroyed,
                                 XtPointer data) {
  XtRemoveCallback(button, XmNactivateCallback, activated, data);
  XtRemoveCallback(button, XmNdestroyCallback, destroyed, data);
}

void KwSetListButtonSensitive(Widget button, bool sensitive) {
  if (bool(XtIsSensitive(button)) == sensitive) return;
  XtSetSensitive(button, sensitive ? True : False);
  KwForceExpose(button);
}
