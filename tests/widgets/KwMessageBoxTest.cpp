#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/ToggleB.h>
#include <Xm/XmP.h>

#include <memory>
#include <string>

#include "base/KtMessageStack.h"
#include "widgets/KwMessageBox.h"

namespace ZTCL_TEST_FILE_ID {

using widgettest::BoxDriver;
using widgettest::messageOf;
using widgettest::press;

namespace {

// Clears the box's toggle and presses a button; answers whether the toggle was set.
bool clearToggleAndPress(Widget box, const char* toggleName, unsigned char button) {
  Widget toggle = XtNameToWidget(box, toggleName);
  bool wasSet = XmToggleButtonGetState(toggle);
  XmToggleButtonSetState(toggle, False, False);
  press(box, button);
  return wasSet;
}

}  // namespace

TEST(KwQuestionBox, WrapsAtFiftyColumnsAndAnswersByButton) {
  ZTCL_WIDGET_SHELL(shell);
  const char* message =
      "This question is long enough to be broken into several lines\tof at most fifty columns each.";
  KtStr expected;
  KtWrapText(expected, message, 50, 8);
  std::string shown;
  BoxDriver driver(shell.shell(), "questionMessageBox", [&](Widget box) {
    shown = messageOf(box);
    press(box, XmDIALOG_OK_BUTTON);
  });
  EXPECT_EQ(KwQuestionBox::askYesNo(shell.shell(), message), 1);
  EXPECT_EQ(shown, expected.chars());
  size_t start = 0, lines = 0;
  for (size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
    EXPECT_LE(end - start, 50u);
  EXPECT_GE(lines, 1u);

  struct Case {
    unsigned char button;
    const char* third;
    int answer;
  } cases[] = {{XmDIALOG_CANCEL_BUTTON, nullptr, 0}, {XmDIALOG_CANCEL_BUTTON, "Later", 0},
               {XmDIALOG_HELP_BUTTON, "Later", 2}, {XmDIALOG_OK_BUTTON, "Later", 1}};
  for (const Case& c : cases) {
    BoxDriver answer(shell.shell(), "questionMessageBox", [&](Widget box) { press(box, c.button); });
    EXPECT_EQ(KwQuestionBox::ask(shell.shell(), "Go?", "Go", "Stop", c.third), c.answer) << int(c.button);
  }
  // The box goes with its call.
  EXPECT_EQ(XtNameToWidget(shell.shell(), "*questionMessageBox"), nullptr);
}

// A word longer than the wrap width is broken over lines whole up to four
// lines, and keeps both ends around "..." in four lines when longer; shorter
// words, blanks, tabs and line ends stay as they are, and no UTF-8 character
// is cut.
TEST(KwBoxText, BreaksLongWordsAndShortensOnlyVeryLongOnes) {
  const std::string x50(50, 'x'), e = "\xc3\xa9";  // é
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  std::string path = "/";
  while (path.size() < 10000) path += "take";
  path += "/end.mot";
  // The quoted path keeps its first 98 and last 99 bytes: 200 with "...".
  const std::string quoted = "\"" + path + "\"";
  const std::string kept = quoted.substr(0, 98) + "..." + quoted.substr(quoted.size() - 99);
  const std::string path120 = "/" + times("abcdefghi/", 11) + "end.mot..";  // 120 bytes
  struct Case {
    std::string message, shown;
  } cases[] = {
      {"Save the take?", "Save the take?"},
      {"a\tb\n\nc d", "a\tb\n\nc d"},
      {x50, x50},
      {"<" + x50 + ">", "<" + std::string(49, 'x') + "\nx>"},
      {"Open " + path120 + " now",
       "Open\n" + path120.substr(0, 50) + "\n" + path120.substr(50, 50) + "\n" + path120.substr(100) + " now"},
      {"Directory " + quoted + " does not exist, create it?",
       "Directory\n" + kept.substr(0, 50) + "\n" + kept.substr(50, 50) + "\n" + kept.substr(100, 50) + "\n" +
           kept.substr(150) + "\ndoes not exist, create it?"},
      // 61 two-byte characters: 25, 25 and 11 to a line.
      {e + times(e, 60), times(e, 25) + "\n" + times(e, 25) + "\n" + times(e, 11)},
      // 150 of them: 49 whole ones, "...", 49 whole ones, no line cutting one.
      {times(e, 150),
       times(e, 25) + "\n" + times(e, 24) + "..\n." + times(e, 24) + "\n" + times(e, 25)},
  };
  for (const Case& c : cases) EXPECT_EQ(KwBoxText(c.message.c_str(), 50).chars(), c.shown) << c.message.substr(0, 60);
}

TEST(KwQuestionBox, ToggleStartsAsGivenAndReportsItsState) {
  ZTCL_WIDGET_SHELL(shell);
  int state = 1;
  bool startedSet = false;
  BoxDriver driver(shell.shell(), "questionMessageBox", [&](Widget box) {
    startedSet = clearToggleAndPress(box, "*toggleBtn", XmDIALOG_CANCEL_BUTTON);
  });
  EXPECT_EQ(KwQuestionBox::askWithToggle(shell.shell(), "Keep?", "Remember", &state, "Yes", "No"), 0);
  EXPECT_TRUE(startedSet);
  EXPECT_EQ(state, 0);
}

TEST(KwMessageBox, WarningShowAgainFlag) {
  ZTCL_WIDGET_SHELL(shell);
  // A flag that is false shows nothing and returns at once.
  bool showAgain = false;
  KwMessageBox::showWarning(shell.shell(), "Not shown", &showAgain);
  EXPECT_FALSE(showAgain);
  EXPECT_EQ(XtNameToWidget(shell.shell(), "*warningMessageBox"), nullptr);

  showAgain = true;
  bool toggleWasSet = false;
  BoxDriver driver(shell.shell(), "warningMessageBox", [&](Widget box) {
    toggleWasSet = clearToggleAndPress(box, "*showAgainToggle", XmDIALOG_OK_BUTTON);
  });
  KwMessageBox::showWarning(shell.shell(), "Careful", &showAgain);
  EXPECT_TRUE(toggleWasSet);
  EXPECT_FALSE(showAgain);
}

TEST(KwMessageBox, BoxOpenedInsideAnotherWaitKeepsItsOwnAnswer) {
  ZTCL_WIDGET_SHELL(shell);
  bool innerShown = false;
  std::unique_ptr<BoxDriver> answerOuter;
  // Inside the question's wait an error box comes and goes; only then is the
  // question answered, so its wait must outlast the inner box's answer.
  BoxDriver outer(shell.shell(), "questionMessageBox", [&](Widget) {
    BoxDriver inner(shell.shell(), "errorMessageBox", [&](Widget box) {
      innerShown = true;
      press(box, XmDIALOG_OK_BUTTON);
    });
    KwMessageBox::showError(shell.shell(), "Inner");
    answerOuter = std::make_unique<BoxDriver>(shell.shell(), "questionMessageBox",
                                              [](Widget question) { press(question, XmDIALOG_OK_BUTTON); });
  });
  EXPECT_EQ(KwQuestionBox::askYesNo(shell.shell(), "Outer?"), 1);
  EXPECT_TRUE(innerShown);
  EXPECT_TRUE(answerOuter && answerOuter->done());
}

// A text far taller than the screen scrolls in the box, and a toggle under it
// keeps working: the box, shown, is within four fifths of the screen's height
// and holds the toggle inside its bounds.
TEST(KwMessageBox, LongTextScrollsAboveTheToggle) {
  ZTCL_WIDGET_SHELL(shell);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "The take could not be saved. ";
  const int limit = HeightOfScreen(XtScreen(shell.shell())) * 4 / 5;
  struct Seen {
    int height = 0;
    bool scrolled = false, toggleInside = false, wasSet = false;
  };
  auto look = [&](Widget box, const char* toggleName, Seen& seen) {
    widgettest::runUntil(shell.app(), [&] { return XtIsRealized(box) && XtHeight(XtParent(box)) > 1; });
    seen.height = XtHeight(XtParent(box));
    Widget text = XtNameToWidget(box, "*messageText");
    seen.scrolled = text && XtIsManaged(text) && messageOf(box).empty();
    Widget toggle = XtNameToWidget(box, toggleName);
    Position x = 0, y = 0, boxX = 0, boxY = 0;
    XtTranslateCoords(toggle, 0, 0, &x, &y);
    XtTranslateCoords(box, 0, 0, &boxX, &boxY);
    seen.toggleInside = XtIsManaged(toggle) && y >= boxY && y + XtHeight(toggle) <= boxY + XtHeight(box);
  };

  Seen warning;
  bool showAgain = true;
  BoxDriver warn(shell.shell(), "warningMessageBox", [&](Widget box) {
    look(box, "*showAgainToggle", warning);
    warning.wasSet = clearToggleAndPress(box, "*showAgainToggle", XmDIALOG_OK_BUTTON);
  });
  KwMessageBox::showWarning(shell.shell(), text.c_str(), &showAgain);
  EXPECT_TRUE(warning.scrolled);
  EXPECT_GT(warning.height, limit / 2);
  EXPECT_LE(warning.height, limit);
  EXPECT_TRUE(warning.toggleInside);
  EXPECT_TRUE(warning.wasSet);
  EXPECT_FALSE(showAgain);

  Seen question;
  int state = 1;
  BoxDriver ask(shell.shell(), "questionMessageBox", [&](Widget box) {
    look(box, "*toggleBtn", question);
    question.wasSet = clearToggleAndPress(box, "*toggleBtn", XmDIALOG_OK_BUTTON);
  });
  EXPECT_EQ(KwQuestionBox::askWithToggle(shell.shell(), text.c_str(), "Remember", &state, "Yes", "No"), 1);
  EXPECT_TRUE(question.scrolled);
  EXPECT_LE(question.height, limit);
  EXPECT_TRUE(question.toggleInside);
  EXPECT_TRUE(question.wasSet);
  EXPECT_EQ(state, 0);
}

}  // namespace ZTCL_TEST_FILE_ID
