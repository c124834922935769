#pragma once
// The error dialog: shows the messages on the process-wide message stack in a
// modal "exceptionDialog" with one Close button. The newest message comes in
// full; the older ones follow at once when it is a warning, and behind the
// toggle "Show Details" when it is an error. Texts are wrapped at 80 columns,
// older messages at 78.

#include <X11/Intrinsic.h>

#include "base/KtStr.h"

class KtMessage;

// The dialog's text for the message and the ones below it: the message
// alone when it has none below or is an error without details; otherwise
// each older message on its own line, newest first; an error with details
// puts an empty line after its text and indents the older ones by two blanks.
KtStr KwFormatMessages(const KtMessage* message, bool details);

// Shows the stack in the modal dialog under parent until Close. The stack
// holds the same messages afterwards, with any that callbacks pushed while
// the dialog was up on top of them.
void KwExceptionDialog(Widget parent);

// With messages on the stack: shows them, clears the stack and answers
// whether the newest was an error. An empty stack shows nothing and answers false.
bool KwShowPendingMessages(Widget parent);

// When the newest message is an error, pushes the formatted text (cut to
// 1023 characters) as a further error; then KwShowPendingMessages.
bool KwReportPendingError(Widget parent, const char* format, ...) __attribute__((format(printf, 2, 3)));
