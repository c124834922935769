/*
 * Checks how the dialog builds a match pattern from its text field and its substring toggle, which
 * widgets the hideLabel and hasChildArea flags add or drop, and that the apply button and Return
 * in the text field both run patternCallback while the close button hides the dialog.
 */
#include "tests/widgets/DialogTestSupport.h"

#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>

#include "widgets/KwPatternDialog.h"
#include "widgets/KwTextField.h"

namespace ZTCL_TEST_FILE_ID {

using dialogtest::press;

using dialogtest::activate;

TEST(KwPatternDialog, PatternFollowsTextAndToggle) {
  ZTCL_WIDGET_SHELL(shell);
  KwPatternDialog dialog;
  dialog.create(shell.shell(), "pattern");
  EXPECT_STREQ(dialog.title(), "Select By Pattern");
  EXPECT_NE(XtNameToWidget(dialog.widget(), "*patternLabel"), nullptr);
  EXPECT_EQ(dialog.extraArea(), nullptr);
  EXPECT_TRUE(XmToggleButtonGetState(dialog.matchSubstringsToggle()));
  // Substring matching wraps the text in '*' and keeps any '*' already in it, so "a*c" becomes
  // "*a*c*"; an empty text gives "*" whatever the toggle says.
  struct Case {
    const char* text;
    bool partial;
    const char* pattern;
  } cases[] = {{"", true, "*"}, {"", false, "*"}, {"abc", true, "*abc*"}, {"abc", false, "abc"}, {"a*c", true, "*a*c*"}};
  for (const Case& c : cases) {
    KwTextFieldSetString(dialog.patternText(), c.text);
    // False sets the state without running the toggle's callbacks, so pattern() reads the state as
    // it now stands.
    XmToggleButtonSetState(dialog.matchSubstringsToggle(), c.partial, False);
    EXPECT_STREQ(dialog.pattern().chars(), c.pattern) << c.text << " " << c.partial;
  }
}

TEST(KwPatternDialog, ApplyAndReturnRunTheHandlerAndCloseHides) {
  ZTCL_WIDGET_SHELL(shell);
  KwPatternDialog dialog;
  // Both flags are set before create and change the widgets it builds.
  dialog.hideLabel = 1;
  dialog.hasChildArea = 1;
  std::string seen;
  dialog.clientData = &seen;
  dialog.create(shell.shell(), "pattern");
  EXPECT_EQ(XtNameToWidget(dialog.widget(), "*patternLabel"), nullptr);
  ASSERT_NE(dialog.extraArea(), nullptr);
  EXPECT_STREQ(XtName(dialog.extraArea()), "childArea");
  EXPECT_EQ(XtParent(dialog.extraArea()), dialog.childArea());
  dialog.show();

  // Without a handler nothing happens.
  press(dialog.applyButton());
  // With no patternCallback set, these two calls add nothing to seen, as the final count shows.
  activate(dialog.patternText());
  dialog.patternCallback = [](KwPatternDialog* d, void* data) {
    *static_cast<std::string*>(data) += d->pattern().chars() + std::string(";");
  };
  KwTextFieldSetString(dialog.patternText(), "walk");
  press(dialog.applyButton());
  activate(dialog.patternText());
  // One "*walk*;" for each call: the apply button and Return each ran the handler once, and the
  // toggle is still on, so "walk" is wrapped.
  EXPECT_EQ(seen, "*walk*;*walk*;");

  EXPECT_STREQ(XtName(dialog.buttonForm()), "btnForm");
  EXPECT_TRUE(dialog.isShown());
  // The close button is found by name under the button form, and its activate callbacks are run
  // directly.
  XtCallCallbacks(XtNameToWidget(dialog.buttonForm(), "CloseBtn"), XmNactivateCallback, nullptr);
  EXPECT_FALSE(dialog.isShown());
}

}  // namespace ZTCL_TEST_FILE_ID
