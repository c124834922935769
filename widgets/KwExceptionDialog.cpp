/*
 * Shows the process-wide message stack in a modal scrolled-text dialog and leaves the stack as it
 * was around it. KwExceptionDialog copies and clears the stack, formats the newest message with
 * KwFormatMessages, adds a details toggle for an error with older messages, and runs the dialog.
 * Afterwards restoreBelow puts the copy back beneath anything pushed meanwhile.
 * KwShowPendingMessages and KwReportPendingError wrap it and clear the stack once it closes.
 */
#include "widgets/KwExceptionDialog.h"

#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cstdarg>
#include <cstdio>

#include "base/KtMessageStack.h"
#include "widgets/KwArgList.h"
#include "widgets/KwScrolledTextDialog.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"

namespace {

struct DetailsToggle {
  KwScrolledTextDialog* dialog;
  const KtMessage* message;
};

// Rebuilds the text from the message the toggle was made for; the toggle's new state decides
// whether an error's older messages show.
void detailsChanged(Widget toggle, XtPointer data, XtPointer) {
  DetailsToggle* details = static_cast<DetailsToggle*>(data);
  details->dialog->setText(KwFormatMessages(details->message, XmToggleButtonGetState(toggle)));
}

// Puts the saved messages back below whatever was pushed meanwhile.
void restoreBelow(const KtMessageStack& saved) {
  KtMessageStack& stack = KtGlobalMessages();
  KtMessageStack merged;
  // Oldest first, so that the newest ends on top: the saved ones, then the new ones.
  KtArray<const KtMessage*> order;
  // Both stacks are read top down, newest first, and pushed back from the array ends. Example:
  // saved A over B, with C pushed meanwhile, pushes B, A, C, leaving C on top, then A, then B.
  // Each message is rebuilt from its text and its error or warning kind.
  for (const KtMessage* m = stack.top(); m; m = m->next()) order.append(m);
  KtArray<const KtMessage*> savedOrder;
  for (const KtMessage* m = saved.top(); m; m = m->next()) savedOrder.append(m);
  for (int i = int(savedOrder.count()) - 1; i >= 0; --i) {
    const KtMessage* m = savedOrder[i];
    m->isError() ? merged.pushErrorStr(m->text()) : merged.pushWarningStr(m->text());
  }
  for (int i = int(order.count()) - 1; i >= 0; --i) {
    const KtMessage* m = order[i];
    m->isError() ? merged.pushErrorStr(m->text()) : merged.pushWarningStr(m->text());
  }
  stack = merged;
}

}  // namespace

KtStr KwFormatMessages(const KtMessage* message, bool details) {
  KtStr head;
  KtWrapText(head, message->text(), 80, 8);
  if (!message->hasNext() || (message->isError() && !details)) return head;
  KtStr tail("");
  for (const KtMessage* m = message->next(); m; m = m->next()) {
    KtStr wrapped;
    KtWrapText(wrapped, m->text(), 78, 8);
    tail += "\n";
    tail += wrapped;
  }
  // Example: error "E" over warning "W" with details turns tail "\nW" into "\n  W" and head into
  // "E\n", giving "E\n\n  W"; a warning "W1" over "W2" gives "W1\nW2".
  if (message->isError()) {
    tail.replaceAll("\n", "\n  ");
    head += "\n";
  }
  return head + tail;
}

void KwExceptionDialog(Widget parent) {
  // The stack stays empty while the dialog is up, so anything callbacks push meanwhile is kept
  // apart from the saved messages.
  KtMessageStack saved = KtGlobalMessages();
  KtGlobalMessages().clear();
  const KtMessage* message = saved.top();
  if (!message) return;
  bool error = message->isError();

  KwScrolledTextDialog* dialog = new KwScrolledTextDialog;
  dialog->setModal(1);
  dialog->setButtonLayout(3);
  dialog->setTitle(error ? "Error" : "Warning");
  // The extra area is only wanted when there are older messages for the toggle.
  dialog->hasChildArea = message->hasNext() ? 1 : 0;
  dialog->editable = 0;
  dialog->cursorPositionVisible = 0;
  dialog->rows = 8;
  dialog->columns = 80;
  dialog->create(parent, "exceptionDialog");
  XtVaSetValues(dialog->textWidget(), XmNtraversalOn, False, static_cast<void*>(nullptr));
  dialog->setText(KwFormatMessages(message, false));

  DetailsToggle details = {dialog, message};
  Widget toggle = nullptr;
  if (error && message->hasNext()) {
    KwArgList args;
    args.add(XmNlabelString, args.addString("Show Details"));
    args.add(XmNset, XtArgVal(False));
    args.add(XmNhighlightThickness, KwHighlightThickness());
    args.add(XmNtraversalOn, XtArgVal(False));
    args.add(XmNuserData, const_cast<KtMessage*>(message));
    args.attachForm("LT");
    toggle = KwCreateManagedWidgetFromList(XmCreateToggleButton, dialog->extraArea(), "detailsToggle", args);
    XtAddCallback(toggle, XmNvalueChangedCallback, detailsChanged, &details);
  }

  dialog->show();
  // Traversal comes back on only after show, and only while the dialog still has its widget.
  if (dialog->widget()) {
    XtVaSetValues(dialog->textWidget(), XmNtraversalOn, True, static_cast<void*>(nullptr));
    if (toggle) XtVaSetValues(toggle, XmNtraversalOn, True, static_cast<void*>(nullptr));
  }
  dialog->runModal();
  dialog->hide();
  delete dialog;  // destroys the widgets when they still exist

  restoreBelow(saved);
}

bool KwShowPendingMessages(Widget parent) {
  KtMessageStack& stack = KtGlobalMessages();
  if (!stack.hasMessages()) return false;
  bool error = stack.hasError();
  KwExceptionDialog(parent);
  KtGlobalMessages().clear();
  return error;
}

bool KwReportPendingError(Widget parent, const char* format, ...) {
  if (KtGlobalMessages().hasError()) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text to 1023 characters plus the terminating null.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KtPushErrorStr(text);
  }
  return KwShowPendingMessages(parent);
}
