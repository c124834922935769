/*
 * Checks that Return in the value field runs the ok handler or the apply handler depending on the
 * button layout number. It also covers the optional info label and the value label, and shows that
 * a value is selected whole when the dialog is shown. A second create on the same object replaces
 * the first dialog and no longer has the info text. Last, it checks that the scrolled text
 * dialog's append moves the insertion point to the end of the text.
 */
#include "tests/widgets/DialogTestSupport.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <string>

#include "widgets/KwScrolledTextDialog.h"
#include "widgets/KwStrDialog.h"
#include "widgets/KwTextField.h"

namespace ZTCL_TEST_FILE_ID {

using dialogtest::activate;

TEST(KwStrDialog, ReturnActsByLayout) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    int layout;
    const char* ran;
  } cases[] = {{0, ""}, {1, "ok"}, {2, "ok"}, {3, ""}, {4, "apply"}, {5, ""}};
  for (const Case& c : cases) {
    KwStrDialog dialog;
    std::string ran;
    dialog.clientData = &ran;
    // The comma operator appends the name and then returns 1.
    dialog.okCallback = [](KwStrDialog*, void* data) { return *static_cast<std::string*>(data) += "ok", 1; };
    dialog.applyCallback = [](KwStrDialog*, void* data) { return *static_cast<std::string*>(data) += "apply", 1; };
    // The layout is set before create, which builds the dialog's buttons.
    dialog.setButtonLayout(c.layout);
    dialog.create(shell.shell(), "value");
    dialog.show();
    activate(dialog.valueText());
    EXPECT_EQ(ran, c.ran) << c.layout;
  }
}

TEST(KwStrDialog, InfoTextValueAndSelection) {
  ZTCL_WIDGET_SHELL(shell);
  KwStrDialog dialog;
  dialog.create(shell.shell(), "value");
  // With no info text there is no info label widget at all, and the value field's parent is
  // attached to the top of the form.
  EXPECT_EQ(dialog.infoLabel(), nullptr);
  EXPECT_EQ(XtNameToWidget(dialog.widget(), "*infoLabel"), nullptr);
  unsigned char top = 0;
  XtVaGetValues(XtParent(dialog.valueText()), XmNtopAttachment, &top, static_cast<void*>(nullptr));
  EXPECT_EQ(top, XmATTACH_FORM);
  EXPECT_EQ(widgettest::resourceText(dialog.valueLabel(), XmNlabelString), "Value");
  dialog.setValueLabel("Name");
  EXPECT_EQ(widgettest::resourceText(dialog.valueLabel(), XmNlabelString), "Name");

  // Showing an empty value selects nothing; a value is selected whole.
  dialog.show();
  XmTextPosition left = 0, right = 0;
  // With an empty value, showing the dialog leaves no selection, so this returns False.
  EXPECT_FALSE(XmTextFieldGetSelectionPosition(dialog.valueText(), &left, &right));
  dialog.hide();
  dialog.setValue("take01");
  EXPECT_STREQ(dialog.value().chars(), "take01");
  // The value is set while the dialog is hidden; the cursor goes to the end, position 6, the
  // length of "take01".
  EXPECT_EQ(XmTextFieldGetInsertionPosition(dialog.valueText()), 6);
  dialog.show();
  // Showing the dialog selects the whole value, from 0 to 6.
  ASSERT_TRUE(XmTextFieldGetSelectionPosition(dialog.valueText(), &left, &right));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 6);

  // The info text serves one create.
  KwStrDialog info;
  info.setInfoText("Name of the new directory:");
  // These become the text field's XmNcolumns and XmNmaxLength, as the read-back below shows.
  info.setColumns(12);
  info.setMaxLength(40);
  info.create(shell.shell(), "withInfo");
  ASSERT_NE(info.infoLabel(), nullptr);
  EXPECT_EQ(widgettest::resourceText(info.infoLabel(), XmNlabelString), "Name of the new directory:");
  short columns = 0;
  int maxLength = 0;
  XtVaGetValues(info.valueText(), XmNcolumns, &columns, XmNmaxLength, &maxLength, static_cast<void*>(nullptr));
  EXPECT_EQ(columns, 12);
  EXPECT_EQ(maxLength, 40);
  // Calling create again on the same object uses a new name; the info text was used up by the
  // first create.
  info.create(shell.shell(), "again");
  EXPECT_EQ(info.infoLabel(), nullptr);
  // The second create replaced the first dialog.
  EXPECT_EQ(XtNameToWidget(shell.shell(), "*withInfo"), nullptr);
  EXPECT_STREQ(XtName(info.widget()), "again");
}

TEST(KwScrolledTextDialog, AppendPlacesTheCursorAtTheEnd) {
  ZTCL_WIDGET_SHELL(shell);
  KwScrolledTextDialog dialog;
  // The size is set in fields before create.
  dialog.rows = 4;
  dialog.columns = 30;
  dialog.create(shell.shell(), "scrolled");
  EXPECT_STREQ(dialog.text().chars(), "");
  dialog.append("first line\n");
  EXPECT_STREQ(dialog.text().chars(), "first line\n");
  // "first line\n" is 11 characters long, so the cursor sits at 11; appending "second" moves it to
  // 11 + 6 = 17.
  EXPECT_EQ(XmTextGetInsertionPosition(dialog.textWidget()), 11);
  dialog.append("second");
  EXPECT_STREQ(dialog.text().chars(), "first line\nsecond");
  EXPECT_EQ(XmTextGetInsertionPosition(dialog.textWidget()), 17);
  dialog.setText("replaced");
  EXPECT_STREQ(dialog.text().chars(), "replaced");
  // This moves the cursor inside "replaced" without changing the text.
  dialog.setInsertionPosition(3);
  EXPECT_EQ(XmTextGetInsertionPosition(dialog.textWidget()), 3);
  // The dialog has neither a button form nor an extra area.
  EXPECT_EQ(dialog.buttonForm(), nullptr);
  EXPECT_EQ(dialog.extraArea(), nullptr);
}

}  // namespace ZTCL_TEST_FILE_ID
