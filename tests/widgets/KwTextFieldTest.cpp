/*
 * Checks the text-field helpers. The number readers parse the field's text against a minimum and
 * maximum; on failure they leave the output alone and, when given a name, show an
 * "errorMessageBox" whose message names the field. The writers put strings and numbers into the
 * field, and the remaining checks cover widget paths and labelled fields.
 */
#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <cfloat>
#include <climits>
#include <memory>

#include "widgets/KwTextField.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Adds one to the int that data points at, so the test can count how often the field's value
// changes.
void countChange(Widget, XtPointer data, XtPointer) { ++*static_cast<int*>(data); }

}  // namespace

TEST(KwTextField, NumberReadersCheckTheirRangeAndNameTheField) {
  ZTCL_WIDGET_SHELL(shell);
  // The boxes go on the field's parent.
  Widget form = widgettest::managedForm(shell.shell(), "form");
  Widget field = XmCreateTextField(form, const_cast<char*>("field"), nullptr, 0);
  enum Reader { kInt, kFloat, kHex };
  // The message depends on which bound is open. A maximum of INT_MAX gives "greater than or equal
  // to" and a minimum of INT_MIN gives "less than or equal to"; two finite bounds give a range.
  // Floats show three decimals, and hex bounds show in hex: 16 becomes "10" and 255 becomes "ff".
  struct Case {
    Reader reader;
    const char* text;
    double min, max;
    bool ok;
    double value;
    const char* message;  // of the error box; null for none
  } cases[] = {
      {kInt, "-1", 0, INT_MAX, false, 0, "The value of n must be greater than or equal to 0."},
      {kInt, "11", 1, 10, false, 0, "The valid range for n is 1 - 10."},
      {kInt, "11", INT_MIN, 10, false, 0, "The value of n must be less than or equal to 10."},
      {kInt, " 7 ", 1, 10, true, 7, nullptr},
      {kInt, "   ", 1, 10, false, 0, "No value entered for n."},
      {kInt, "7x", 1, 10, false, 0, "Invalid input for n."},
      {kFloat, "1.5", 0, 1, false, 0, "The valid range for n is 0.000 - 1.000."},
      {kFloat, "0.25", 0, 1, true, 0.25, nullptr},
      // Boxes wrap at 50 columns.
      {kFloat, "-3", 0, FLT_MAX, false, 0, "The value of n must be greater than or equal to\n0.000."},
      {kHex, "ff0", 16, 255, false, 0, "The valid range for n is 10 - ff."},
      {kHex, "1f", 16, 255, true, 31, nullptr},
  };
  // Each case sets the text and arms a box driver only when a box is expected. It then reads with
  // the chosen reader and checks the result, the message and the output.
  for (const Case& c : cases) {
    XmTextFieldSetString(field, const_cast<char*>(c.text));
    std::string shown;
    std::unique_ptr<widgettest::BoxDriver> driver;
    if (c.message) {
      // Waits on the shell for the error box, records its message and presses OK to dismiss it.
      driver = std::make_unique<widgettest::BoxDriver>(shell.shell(), "errorMessageBox", [&](Widget box) {
        shown = widgettest::messageOf(box);
        widgettest::press(box, XmDIALOG_OK_BUTTON);
      });
    }
    // The sentinels show whether a failed read wrote to its output.
    int i = -99;
    float f = -99.0f;
    bool ok = false;
    switch (c.reader) {
      case kInt:
        // Bounds pass through double; INT_MIN, INT_MAX and the small limits survive the round trip
        // exactly.
        ok = KwTextFieldGetInt(field, "n", &i, int(c.min), int(c.max));
        break;
      case kFloat:
        ok = KwTextFieldGetFloat(field, "n", &f, float(c.min), float(c.max));
        break;
      case kHex:
        ok = KwTextFieldGetHex(field, "n", &i, int(c.min), int(c.max));
        break;
    }
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.message) {
      EXPECT_EQ(shown, c.message) << c.text;
    }
    // Only the variable of the reader used can have changed, so it alone is compared.
    double value = c.reader == kFloat ? double(f) : double(i);
    EXPECT_EQ(value, c.ok ? c.value : -99.0) << c.text;  // left alone on failure
  }
  // Without a name no box is shown.
  XmTextFieldSetString(field, const_cast<char*>("-1"));
  int value = 3;
  // With a null name the read still fails on "-1", but no driver is armed.
  EXPECT_FALSE(KwTextFieldGetInt(field, nullptr, &value, 0, INT_MAX));
  EXPECT_EQ(value, 3);
}

TEST(KwTextField, StringsAndNumbersWritten) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = XmCreateForm(shell.shell(), const_cast<char*>("f"), nullptr, 0);
  Widget field = XmCreateTextField(form, const_cast<char*>("field"), nullptr, 0);
  int changes = 0;
  XtAddCallback(field, XmNvalueChangedCallback, countChange, &changes);
  KwTextFieldSetString(field, "same");
  KwTextFieldSetString(field, "same");
  // Setting the same text twice fires the callback once. The caret ends at 4, the end of "same".
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(XmTextFieldGetInsertionPosition(field), 4);
  KwTextFieldSetString(field, "trailing \t ");
  // The text read back has the trailing blanks and tab removed.
  EXPECT_STREQ(KwTextFieldGetString(field).chars(), "trailing");
  KwTextFieldSetFloat(field, nullptr, -0.0f);
  // Negative zero is written as "0", and 0.1f as "0.1" rather than its full float digits.
  EXPECT_STREQ(KwTextFieldGetString(field).chars(), "0");
  KwTextFieldSetFloat(field, nullptr, 0.1f);
  EXPECT_STREQ(KwTextFieldGetString(field).chars(), "0.1");
  KwTextFieldSetInt(field, -42);
  EXPECT_STREQ(KwTextFieldGetString(field).chars(), "-42");

  Widget ok = XmCreatePushButton(form, const_cast<char*>("ok"), nullptr, 0);
  // With a null top the path starts at the shell's name; passing the shell stops below it.
  EXPECT_STREQ(KwWidgetPath(ok, nullptr).chars(), "test.f.ok");
  EXPECT_STREQ(KwWidgetPath(ok, shell.shell()).chars(), "f.ok");

  // The names come from the prefix "gain". The field pointer is overwritten with the new text
  // field, and the form comes back unmanaged.
  Widget labelled = KwLabelledField(form, "gain", nullptr, "Gain", 6, &field, nullptr, nullptr, nullptr);
  EXPECT_STREQ(XtName(labelled), "gainForm");
  EXPECT_FALSE(XtIsManaged(labelled));
  EXPECT_STREQ(XtName(field), "gainTextField");
  EXPECT_NE(XtNameToWidget(labelled, "gainLabel"), nullptr);
}

}  // namespace ZTCL_TEST_FILE_ID
