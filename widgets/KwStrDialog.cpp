/*
 * Builds a modal prompt for a single value. The constructor fixes the button layout and modality,
 * createContents lays out an optional info label above a form that holds the value label and the
 * text field, and the static activated callback turns Return in the field into one of the dialog's
 * own actions. The accessors reach the text field only once widget() exists: before that, value()
 * answers an empty string and setValue does nothing, while setValueLabel keeps its text for the
 * next create.
 */
#include "widgets/KwStrDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/TextF.h>

#include "widgets/KwArgList.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"

KwStrDialog::KwStrDialog() {
  setButtonLayout(2);
  setResizable(false);
  setModal(1);
}

KwStrDialog::~KwStrDialog() = default;

void KwStrDialog::createContents(Widget area) {
  // Reset on each create, so infoLabel() is null for a dialog built without info text.
  infoLabel_ = nullptr;
  if (!infoText_.isNull()) {
    KwArgList infoArgs;
    infoArgs.add(XmNlabelString, infoArgs.addString(infoText_.chars()));
    infoArgs.attachForm("LRT");
    infoLabel_ = KwCreateManagedWidgetFromList(XmCreateLabel, area, "infoLabel", infoArgs);
    infoText_ = KtStr();
  }
  KwArgList formArgs;
  formArgs.attachForm("LR");
  // The gap below the info label is 8 pixels in compact layout, else 15.
  if (infoLabel_)
    formArgs.attachWidget("T", infoLabel_, KwCompactLayout() ? 8 : 15);
  else
    formArgs.attachForm("T");
  Widget form = KwCreateWidgetFromList(XmCreateForm, area, "textForm", formArgs);

  KwArgList labelArgs;
  labelArgs.add(XmNlabelString, labelArgs.addString(valueLabelText_.chars()));
  labelArgs.attachForm("LTB");
  valueLabel_ = KwCreateManagedWidgetFromList(XmCreateLabel, form, "valueLabel", labelArgs);

  KwArgList textArgs;
  // Columns and maximum length are passed only when they were set; otherwise the text field keeps
  // its own defaults.
  if (columns_) textArgs.add(XmNcolumns, *columns_);
  if (maxLength_) textArgs.add(XmNmaxLength, *maxLength_);
  textArgs.add(XmNshadowThickness, KwShadowThickness());
  textArgs.add(XmNhighlightThickness, KwHighlightThickness());
  textArgs.attachWidget("L", valueLabel_, 10);
  textArgs.attachForm("RTB");
  valueText_ = KwCreateManagedWidgetFromList(XmCreateTextField, form, "valueText", textArgs);
  // The form is created unmanaged and is managed only after both of its children exist.
  XtManageChild(form);
  XtAddCallback(valueText_, XmNactivateCallback, activated, this);
}

void KwStrDialog::activated(Widget, XtPointer data, XtPointer) {
  KwStrDialog* self = static_cast<KwStrDialog*>(data);
  switch (self->buttonLayout()) {
    case 1:
    case 2:
      // The action procedures are called directly, with null widget and call data and the dialog
      // as client data.
      okAction(nullptr, self, nullptr);
      break;
    case 4:
      applyAction(nullptr, self, nullptr);
      break;
    default:
      break;
  }
}

void KwStrDialog::show() {
  KwDialogBase::show();
  if (!widget()) return;
  // The selection spans position 0 to the last position, and only when the field has text, so an
  // empty field gets no selection.
  KtStr text = KwTextFieldGetString(valueText_);
  if (text.length() > 0)
    XmTextFieldSetSelection(valueText_, 0, XmTextFieldGetLastPosition(valueText_), CurrentTime);
}

KtStr KwStrDialog::value() const { return widget() ? KwTextFieldGetString(valueText_) : KtStr(""); }

// Before create the text is dropped, not kept for later.
void KwStrDialog::setValue(const char* text) {
  if (widget()) KwTextFieldSetString(valueText_, text);
}

void KwStrDialog::setValueLabel(const char* text) {
  valueLabelText_ = text;
  if (widget()) KwSetLabelString(valueLabel_, text);
}
