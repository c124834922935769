/*
 * Tests the exception dialog and its helpers against message stacks. KwFormatMessages is checked
 * directly on local stacks: an error on top shows only itself unless details are asked for, while
 * a warning on top lists every message. The dialog tests push onto KtGlobalMessages and set up a
 * BoxDriver that reads and closes the dialog when it appears. Then they call the function that
 * shows it and check what was read. Most tests clear the global stack before and after, so one
 * test's messages do not reach the next.
 */
#include "tests/widgets/DialogTestSupport.h"

#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <string>

#include "base/KtMessageStack.h"
#include "widgets/KwExceptionDialog.h"

namespace ZTCL_TEST_FILE_ID {

using dialogtest::press;
using widgettest::BoxDriver;

namespace {

// XmTextGetString hands back an allocated copy, so it is copied into the std::string and then
// released with XtFree.
std::string textOf(Widget dialog) {
  char* chars = XmTextGetString(XtNameToWidget(dialog, "*text"));
  std::string text = chars;
  XtFree(chars);
  return text;
}

void close(Widget dialog) { press(XtNameToWidget(dialog, "*CloseBtn")); }

// The global stack's entries, newest first, as "E:" or "W:" and the text.
std::string stackText() {
  std::string out;
  // Walks from the newest entry through next() and joins entries with " | ". For example, pushing
  // first (error), second (warning) and third (error) gives "E:third | W:second | E:first".
  for (const KtMessage* m = KtGlobalMessages().top(); m; m = m->next())
    out += std::string(out.empty() ? "" : " | ") + (m->isError() ? "E:" : "W:") + m->text().chars();
  return out;
}

}  // namespace

TEST(KwFormatMessages, ErrorHidesOlderMessagesUnlessDetailsAndWarningListsThem) {
  KtMessageStack stack;
  stack.pushErrorStr("first");
  stack.pushWarningStr("second");
  stack.pushErrorStr("Could not read the take.");
  EXPECT_STREQ(KwFormatMessages(stack.top(), false).chars(), "Could not read the take.");
  // With details, the older messages follow after a blank line, each indented by two spaces,
  // newest first.
  EXPECT_STREQ(KwFormatMessages(stack.top(), true).chars(), "Could not read the take.\n\n  second\n  first");

  KtMessageStack warnings;
  warnings.pushErrorStr("first");
  warnings.pushWarningStr("second");
  warnings.pushWarningStr("Some markers were skipped.");
  // A warning on top lists every message, one per line and without indent, whether or not details
  // are asked for.
  EXPECT_STREQ(KwFormatMessages(warnings.top(), false).chars(), "Some markers were skipped.\nsecond\nfirst");
  EXPECT_STREQ(KwFormatMessages(warnings.top(), true).chars(), "Some markers were skipped.\nsecond\nfirst");

  KtMessageStack single;
  single.pushErrorStr("alone");
  EXPECT_STREQ(KwFormatMessages(single.top(), true).chars(), "alone");
}

TEST(KwFormatMessages, WrapsTheNewestAtEightyAndOlderAtSeventyEightIndentingEveryLine) {
  std::string older;
  for (int i = 0; i < 12; ++i) older += "marker" + std::to_string(i) + " ";
  older += "end";  // 95 characters in words of 8 and 9
  // Joins two copies with a space, so the newest message is long enough to wrap over several lines
  // at 80 columns.
  std::string newest = older + " " + older;
  KtMessageStack stack;
  stack.pushErrorStr(older.c_str());
  stack.pushErrorStr(newest.c_str());
  KtStr head, tail;
  KtWrapText(head, newest.c_str(), 80, 8);
  KtWrapText(tail, older.c_str(), 78, 8);
  std::string indented = "\n" + std::string(tail.chars());
  // Inserts two spaces after each newline. Adding 3 steps past the newline and the inserted
  // spaces, so the same newline is not found again. The leading "\n" also indents the first older
  // line.
  for (size_t at = 0; (at = indented.find('\n', at)) != std::string::npos; at += 3) indented.insert(at + 1, "  ");
  // The newest message is wrapped at 80, then comes a blank line, then the older one wrapped at 78
  // and indented by 2, so both reach at most 80 columns.
  EXPECT_EQ(std::string(KwFormatMessages(stack.top(), true).chars()), std::string(head.chars()) + "\n" + indented);
  EXPECT_NE(indented.find("\n  marker", 3), std::string::npos);  // a wrapped line, indented too
}

TEST(KwExceptionDialog, ShowsErrorWithDetailsToggleAndKeepsTheStack) {
  ZTCL_WIDGET_SHELL(shell);
  KtGlobalMessages().clear();
  KtPushError("first");
  KtPushWarning("second");
  KtPushError("Could not read the take.");
  std::string title, shortText, detailText, restoredText;
  bool toggleFound = false;
  // The lambda runs while the dialog is up. The checks after KwExceptionDialog returns rely on it
  // having run by then.
  BoxDriver driver(shell.shell(), "exceptionDialog", [&](Widget dialog) {
    title = widgettest::resourceText(dialog, XmNdialogTitle);
    shortText = textOf(dialog);
    Widget toggle = XtNameToWidget(dialog, "*detailsToggle");
    toggleFound = toggle != nullptr;
    if (toggle) {
      // The final True makes the toggle call its callbacks, which is what makes the dialog swap in
      // the detailed text.
      XmToggleButtonSetState(toggle, True, True);
      detailText = textOf(dialog);
      XmToggleButtonSetState(toggle, False, True);
      restoredText = textOf(dialog);
    }
    close(dialog);
  });
  KwExceptionDialog(shell.shell());
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(shortText, "Could not read the take.");
  EXPECT_TRUE(toggleFound);
  EXPECT_EQ(detailText, "Could not read the take.\n\n  second\n  first");
  EXPECT_EQ(restoredText, shortText);
  // Showing the dialog leaves the global stack as it was, with its entries in their order.
  EXPECT_EQ(stackText(), "E:Could not read the take. | W:second | E:first");
  // Once closed, no exceptionDialog widget remains under the shell.
  EXPECT_EQ(XtNameToWidget(shell.shell(), "*exceptionDialog"), nullptr);
  KtGlobalMessages().clear();
}

TEST(KwExceptionDialog, KeepsMessagesPushedWhileItWasUp) {
  ZTCL_WIDGET_SHELL(shell);
  KtGlobalMessages().clear();
  KtPushError("older");
  KtPushError("shown");
  BoxDriver driver(shell.shell(), "exceptionDialog", [&](Widget dialog) {
    KtPushWarning("pushed meanwhile");
    close(dialog);
  });
  KwExceptionDialog(shell.shell());
  // A message pushed while the dialog is up stays on the stack, on top of the ones it showed.
  EXPECT_EQ(stackText(), "W:pushed meanwhile | E:shown | E:older");
  KtGlobalMessages().clear();
}

// An error quoting a path of 10,000 characters leaves the dialog as wide as
// a short one: its text scrolls within the 80 columns, the whole path in it.
TEST(KwExceptionDialog, LongPathKeepsTheWidth) {
  ZTCL_WIDGET_SHELL(shell);
  // 10,000 characters: "/" followed by 9,999 'p's.
  std::string path = "/" + std::string(9999, 'p');
  int widths[2] = {0, 0};
  std::string shown;
  for (int i = 0; i < 2; ++i) {
    KtGlobalMessages().clear();
    std::string text = "Unable to create \"" + (i == 0 ? std::string("/tmp/x") : path) + "\".";
    KtPushErrorStr(text.c_str());
    BoxDriver driver(shell.shell(), "exceptionDialog", [&](Widget dialog) {
      Dimension width = 0;
      // The width is read from the dialog's parent shell, which is what sets the window's size.
      XtVaGetValues(XtParent(dialog), XmNwidth, &width, static_cast<void*>(nullptr));
      widths[i] = width;
      shown = textOf(dialog);
      close(dialog);
    });
    KwExceptionDialog(shell.shell());
  }
  EXPECT_GT(widths[0], 0);
  EXPECT_EQ(widths[1], widths[0]);
  // The text breaks after "Unable to create", and the whole quoted path stays on one line that
  // scrolls.
  EXPECT_EQ(shown, "Unable to create\n\"" + path + "\".");
  KtGlobalMessages().clear();
}

TEST(KwShowPendingMessages, EmptyStackShowsNothingAndWarningsAnswerFalse) {
  ZTCL_WIDGET_SHELL(shell);
  KtGlobalMessages().clear();
  EXPECT_FALSE(KwShowPendingMessages(shell.shell()));
  EXPECT_EQ(XtNameToWidget(shell.shell(), "*exceptionDialog"), nullptr);

  struct Case {
    bool error;
    const char* title;
    bool toggle;
  } cases[] = {{false, "Warning", false}, {true, "Error", true}};
  for (const Case& c : cases) {
    KtPushError("first");
    if (c.error)
      KtPushError("top");
    else
      KtPushWarning("top");
    std::string title, text;
    bool toggle = false;
    BoxDriver driver(shell.shell(), "exceptionDialog", [&](Widget dialog) {
      title = widgettest::resourceText(dialog, XmNdialogTitle);
      text = textOf(dialog);
      toggle = XtNameToWidget(dialog, "*detailsToggle") != nullptr;
      close(dialog);
    });
    // The answer is true only for an error on top, and the stack is emptied in both cases.
    EXPECT_EQ(KwShowPendingMessages(shell.shell()), c.error);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(text, c.error ? "top" : "top\nfirst");
    EXPECT_EQ(toggle, c.toggle);
    EXPECT_FALSE(KtGlobalMessages().hasMessages());
  }
}

TEST(KwReportPendingError, AddsTheTextOnlyAboveAnError) {
  ZTCL_WIDGET_SHELL(shell);
  KtGlobalMessages().clear();
  struct Case {
    bool error;
    const char* shown;
    bool answer;
  } cases[] = {{false, "low disk\ncause", false}, {true, "Saving %s failed: 100%", true}};
  for (const Case& c : cases) {
    KtPushError("cause");
    if (c.error)
      KtPushError("low disk");
    else
      KtPushWarning("low disk");
    std::string text;
    BoxDriver driver(shell.shell(), "exceptionDialog", [&](Widget dialog) {
      text = textOf(dialog);
      close(dialog);
    });
    // A text from outside is only ever an argument of the format.
    EXPECT_EQ(KwReportPendingError(shell.shell(), "Saving %s failed: %d%%", "%s", 100), c.answer);
    EXPECT_EQ(text, c.shown);
    EXPECT_FALSE(KtGlobalMessages().hasMessages());
  }
}

}  // namespace ZTCL_TEST_FILE_ID
