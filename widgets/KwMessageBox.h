#pragma once
// The toolkit's blocking message and question boxes. Each call builds a stock
// Motif message dialog under the parent (a gadget's nearest widget ancestor),
// waits in a nested event loop (KwWaitForFlag) until a button is pressed,
// destroys the box and returns the answer. Texts are laid out by KwBoxText at
// 50 columns. A text that would make the box taller than four fifths of the
// screen scrolls instead, in a read-only text beside the box's symbol, with
// as many rows as keep the box within that height; the default button has the
// focus, and Return in the text answers like it too. Button and toggle labels
// show on one line of at most 50 characters, longer ones keeping both ends,
// and button labels shorter still while the box would be wider than nine
// tenths of the screen.
// Every box keeps its own answer and show-again toggle, so a box opened by a
// callback inside another box's wait neither ends nor changes the outer one.
// Closing a box through the window manager answers like its third button when
// it has one, else like Cancel (message boxes: like OK). A wait that ends
// without an answer (a non-shell ancestor of the box was unmanaged, or the box
// was destroyed) answers -1 for every question.

#include <X11/Intrinsic.h>

#include "base/KtStr.h"

// The text of a box that shows a given message (message, question and working
// boxes): word-wrapped at `columns` with tab stops every 8. A word (a run
// without blanks, tabs or line ends, such as a path) longer than `columns` is
// broken over lines of `columns`; one longer than kKwBoxWordLines such lines
// keeps its first and last characters around "..." in that many lines, so
// that no box grows wider than its wrapped lines however long the message.
// UTF-8 characters are never cut.
const int kKwBoxWordLines = 4;
const int kKwBoxColumns = 50;
KtStr KwBoxText(const KtStr& message, int columns = kKwBoxColumns);
// The text cut to at most `lines` lines (3 or more): a longer one keeps its
// first lines / 2 lines and its last ones around a line "...". For boxes
// whose text cannot scroll, such as the working dialog's.
KtStr KwBoxLines(const KtStr& text, int lines);

class KwQuestionBox {
public:
  // 1 for OK, 0 for Cancel, 2 for the third button, -1 when the wait was abandoned.
  static int ask(Widget parent, const char* message, const char* okLabel, const char* cancelLabel,
                 const char* thirdLabel);
  // "Yes", "No", "Cancel".
  static int askYesNoCancel(Widget parent, const char* message);
  // Two buttons: 1 or 0 (-1 when abandoned).
  static int askYesNo(Widget parent, const char* message, const char* okLabel, const char* cancelLabel);
  static int askYesNo(Widget parent, const char* message);
  // As ask, plus an extra button "noToAllBtn" that answers 3.
  static int askWithNoToAll(Widget parent, const char* message, const char* okLabel, const char* extraLabel,
                            const char* cancelLabel, const char* thirdLabel);
  // Yes 1, No 0, Cancel 2, No To All 3.
  static int askYesNoToAll(Widget parent, const char* message);
  // As ask or askYesNo (thirdLabel null), with a toggle that starts in *state;
  // *state receives its final state (0 or 1) unless the box was destroyed.
  static int askWithToggle(Widget parent, const char* message, const char* toggleLabel, int* state,
                           const char* okLabel, const char* cancelLabel, const char* thirdLabel = nullptr);
};

class KwMessageBox {
public:
  // "infoMessageBox", title "Information".
  static void showInfo(Widget parent, const char* message);
  // "warningMessageBox", title "Warning". With a flag that is false nothing is
  // shown; with one that is true the box carries the toggle "Show This Message
  // Again", initially set, and the flag receives its final state.
  static void showWarning(Widget parent, const char* message, bool* showAgain = nullptr);
  // "errorMessageBox", title "Error".
  static void showError(Widget parent, const char* message);
};
