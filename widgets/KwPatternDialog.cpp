/*
 * Builds a pattern dialog's contents and reads the pattern back. createContents puts a row form at
 * the top of the area (an optional label, a stretching text field, and an Apply button in a spring
 * box at the right), the toggle below it and, when asked, an extra form below that. Apply and
 * Return in the text both go through runPattern to the owner's handler, which calls pattern() to
 * combine the text and the toggle.
 */
#include "widgets/KwPatternDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include "widgets/KwArgList.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"

KwPatternDialog::KwPatternDialog() {
  setTitle("Select By Pattern");
  setButtonLayout(3);
}

// The spring box, a member, removes its handlers before the base destroys the widgets.
KwPatternDialog::~KwPatternDialog() = default;

// Shared by the Apply button and the text field's activate (Return); with no handler set, nothing
// happens.
void KwPatternDialog::runPattern(Widget, XtPointer data, XtPointer) {
  KwPatternDialog* self = static_cast<KwPatternDialog*>(data);
  if (self->patternCallback) self->patternCallback(self, self->clientData);
}

void KwPatternDialog::createContents(Widget area) {
  KwArgList formArgs;
  formArgs.attachForm("LRT");
  Widget form = KwCreateWidgetFromList(XmCreateForm, area, "patternForm", formArgs);

  Widget label = nullptr;
  if (!hideLabel) {
    KwArgList labelArgs;
    labelArgs.add(XmNlabelString, labelArgs.addString("Pattern:"));
    labelArgs.attachForm("LTB");
    label = KwCreateManagedWidgetFromList(XmCreateLabel, form, "patternLabel", labelArgs);
  }

  // The spring box is made before the text field so that the text can attach its right side to it.
  KwArgList boxArgs;
  boxArgs.attachForm("RTB");
  springBox_.create(form, "applySpringBox", boxArgs);
  KwArgList buttonArgs;
  buttonArgs.add(XmNlabelString, buttonArgs.addString("Apply"));
  buttonArgs.add(XmNmarginWidth, KwCompactLayout() ? 5 : 10);
  buttonArgs.add(XmNmarginHeight, KwCompactLayout() ? 0 : 2);
  buttonArgs.add(XmNshadowThickness, KwShadowThickness());
  buttonArgs.add(XmNhighlightThickness, KwHighlightThickness());
  applyButton_ = KwCreateManagedWidgetFromList(XmCreatePushButton, springBox_.form(), "applyBtn", buttonArgs);
  XtAddCallback(applyButton_, XmNactivateCallback, runPattern, this);
  // Managed only once its button exists.
  springBox_.manage();

  // Attached on both sides, the text field takes the width the label and the Apply box leave;
  // without a label it starts at the form's left edge.
  KwArgList textArgs;
  if (label)
    textArgs.attachWidget("L", label);
  else
    textArgs.attachForm("L");
  textArgs.attachForm("TB");
  textArgs.attachWidget("R", springBox_.form(), KwCompactLayout() ? 5 : 10);
  textArgs.add(XmNshadowThickness, KwShadowThickness());
  textArgs.add(XmNhighlightThickness, KwHighlightThickness());
  patternText_ = KwCreateManagedWidgetFromList(XmCreateTextField, form, "patternText", textArgs);
  XtAddCallback(patternText_, XmNactivateCallback, runPattern, this);
  XtManageChild(form);

  KwArgList toggleArgs;
  toggleArgs.add(XmNlabelString, toggleArgs.addString("Allow partial matches"));
  toggleArgs.add(XmNhighlightThickness, KwHighlightThickness());
  toggleArgs.add(XmNset, XtArgVal(True));
  toggleArgs.attachForm("L");
  // The toggle and any child area hang below the row form rather than from the area's top.
  toggleArgs.attachWidget("T", form, KwCompactLayout() ? 0 : 5);
  matchSubstringsToggle_ =
      KwCreateManagedWidgetFromList(XmCreateToggleButton, area, "matchSubstringsToggle", toggleArgs);

  if (hasChildArea) {
    KwArgList extraArgs;
    extraArgs.attachForm("LR");
    extraArgs.attachWidget("T", matchSubstringsToggle_, KwCompactLayout() ? 5 : 10);
    extraArea_ = KwCreateManagedWidgetFromList(XmCreateForm, area, "childArea", extraArgs);
  }
}

void KwPatternDialog::show() {
  KwDialogBase::show();
  // The focus moves only once both the contents and the dialog's widget exist.
  if (patternText_ && widget()) XmProcessTraversal(patternText_, XmTRAVERSE_CURRENT);
}

// Examples: empty or null text gives "*"; "abc" gives "*abc*" with the toggle set and "abc"
// without it. Before the widget exists the text counts as empty, so the toggle is never read then.
KtStr KwPatternDialog::pattern() const {
  KtStr text = widget() ? KwTextFieldGetString(patternText_) : KtStr("");
  if (text.isNull() || text.length() == 0) return KtStr("*");
  if (XmToggleButtonGetState(matchSubstringsToggle_)) return KtStr("*") + text + "*";
  return text;
}
