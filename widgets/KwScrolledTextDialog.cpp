/*
 * Builds the dialog's contents: a managed scrolled text, optionally above a "childArea" form, with
 * wheel scrolling tied to the scrolled window's vertical bar. The text accessors do nothing, or
 * return an empty string, while the dialog has no widget.
 */
#include "widgets/KwScrolledTextDialog.h"

#include <Xm/Form.h>
#include <Xm/Text.h>

#include "widgets/KwArgList.h"
#include "widgets/KwResource.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"

KwScrolledTextDialog::KwScrolledTextDialog() { setResizable(true); }

KwScrolledTextDialog::~KwScrolledTextDialog() {
  if (wheel_) KwRemoveWheelScrolling(wheel_);
}

void KwScrolledTextDialog::createContents(Widget area) {
  if (hasChildArea) {
    KwArgList extraArgs;
    // Attaching left, right and bottom pins the child area to the foot of the dialog area, and the
    // text is attached 5 pixels above it.
    extraArgs.attachForm("LRB");
    extraArea_ = KwCreateManagedWidgetFromList(XmCreateForm, area, "childArea", extraArgs);
  }
  KwArgList args;
  args.add(XmNeditMode, editMode);
  args.add(XmNcolumns, columns);
  args.add(XmNrows, rows);
  args.add(XmNeditable, XtArgVal(editable ? True : False));
  args.add(XmNcursorPositionVisible, XtArgVal(cursorPositionVisible ? True : False));
  args.add(XmNshadowThickness, KwShadowThickness());
  args.add(XmNhighlightThickness, KwHighlightThickness());
  if (extraArea_) {
    args.attachForm("LRT");
    args.attachWidget("B", extraArea_, 5);
  } else {
    args.attachForm("LRTB");
  }
  // The attachments belong to the scrolled window that holds the text.
  text_ = XmCreateScrolledText(area, const_cast<char*>("text"), args.args(), args.count());
  XtManageChild(text_);
  // Editability is applied again through the helper once the text exists, on top of XmNeditable.
  KwSetScrolledTextEditable(text_, editable != 0);
  // activated passes the text's activate callback on to the owner's handler with activateData.
  XtAddCallback(text_, XmNactivateCallback, activated, this);
  Widget scrollBar = nullptr;
  XtVaGetValues(XtParent(text_), XmNverticalScrollBar, &scrollBar, static_cast<void*>(nullptr));
  // Without a vertical bar there is no wheel scrolling, and wheel_ stays null for the destructor.
  if (scrollBar) wheel_ = KwAddWheelScrolling(text_, scrollBar, wheelScrolled, this);
}

void KwScrolledTextDialog::activated(Widget, XtPointer data, XtPointer) {
  KwScrolledTextDialog* self = static_cast<KwScrolledTextDialog*>(data);
  if (self->activateCallback) self->activateCallback(self, self->activateData);
}

void KwScrolledTextDialog::wheelScrolled(int newValue, XtPointer data, int oldValue) {
  KwScrolledTextDialog* self = static_cast<KwScrolledTextDialog*>(data);
  // The change of the bar's value is passed to XmTextScroll as a number of lines; nothing happens
  // once the dialog's widget is gone.
  if (self->widget()) XmTextScroll(self->text_, newValue - oldValue);
}

KtStr KwScrolledTextDialog::text() const {
  if (!widget()) return KtStr("");
  // XmTextGetString returns an allocated string that the caller frees with XtFree.
  char* chars = XmTextGetString(text_);
  KtStr result(chars);
  XtFree(chars);
  return result;
}

void KwScrolledTextDialog::setText(const KtStr& text) {
  if (widget()) XmTextSetString(text_, const_cast<char*>(text.isNull() ? "" : text.chars()));
}

void KwScrolledTextDialog::append(const KtStr& text) {
  if (!widget()) return;
  XmTextInsert(text_, XmTextGetLastPosition(text_), const_cast<char*>(text.isNull() ? "" : text.chars()));
  // The insertion point follows the appended text to the new end.
  XmTextSetInsertionPosition(text_, XmTextGetLastPosition(text_));
}

void KwScrolledTextDialog::setInsertionPosition(int position) {
  if (widget()) XmTextSetInsertionPosition(text_, position);
}
