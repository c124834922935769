/*
 * Tests for KwDialog that use two subclasses: TestDialog, whose handlers record their names in a
 * log, and PlainDialog, which sets no handlers. Each test builds a dialog under a managed form or
 * the test shell. It picks a button layout, help button, spacing, labels, title or menu bar, then
 * calls create, and only then shows, presses or waits. Modal waits are driven by a BoxDriver that
 * acts on the named dialog while runModal runs its loop. Close requests, a centred top-level
 * shell's geometry, and member callbacks are checked through the same create/show/hide sequence.
 */
#include "tests/widgets/DialogTestSupport.h"

#include <Xm/Form.h>

#include <string>
#include <vector>

#include "widgets/KwDialog.h"
#include "widgets/KwDialogButtonSet.h"
#include "widgets/KwStyle.h"

namespace ZTCL_TEST_FILE_ID {

using widgettest::BoxDriver;
using widgettest::managedForm;
using widgettest::runUntil;
using dialogtest::press;
using dialogtest::sendClose;
using dialogtest::settle;

namespace {

// A dialog that records which handler ran.
class TestDialog : public KwDialog<TestDialog> {
public:
  // Each handler appends its name to log and returns an answer. Only OK's answer can be changed,
  // through okAnswer; Apply, Cancel and Help always answer 1.
  TestDialog() {
    okCallback = [](TestDialog* d, void*) { return d->note("ok", d->okAnswer); };
    applyCallback = [](TestDialog* d, void*) { return d->note("apply", 1); };
    cancelCallback = [](TestDialog* d, void*) { return d->note("cancel", 1); };
    helpCallback = [](TestDialog* d, void*) { return d->note("help", 1); };
  }
  // Keeps the contents area so tests can read its attachments and parent, or create a nested
  // dialog inside it.
  void createContents(Widget area) override { contents = area; }
  // Builds a space-separated record in call order; for example, OK then Apply gives "ok apply".
  int note(const char* what, int answer) {
    log += std::string(log.empty() ? "" : " ") + what;
    return answer;
  }
  std::string log;
  int okAnswer = 1;
  Widget contents = nullptr;
};

// A dialog with the default notifications.
class PlainDialog : public KwDialog<PlainDialog> {
public:
  // Sets no callbacks, so presses show what the base class does with none.
  void createContents(Widget) override {}
};

// Names of the row's buttons in row order; empty when buttonSet() is null, that is, when the
// dialog has no button row.
std::vector<std::string> buttonNames(const KwDialogBase& dialog) {
  std::vector<std::string> names;
  if (const KwDialogButtonSet* row = dialog.buttonSet())
    for (int i = 0; i < row->buttonCount(); ++i) names.push_back(XtName(row->button(i)));
  return names;
}

}  // namespace

// With layout 4 plus help, runModal answers 1 to 4 depending on the button pressed. During the
// wait only Help's handler runs; OK, Cancel and Apply only end the wait.
TEST(KwDialog, RunModalAnswersTheButtonAndRunsOnlyTheHelpHandler) {
  ZTCL_WIDGET_SHELL(shell);
  Widget parent = managedForm(shell.shell(), "parent");
  TestDialog dialog;
  dialog.setButtonLayout(4);
  dialog.setHelpButton(true);
  dialog.create(parent, "modal");
  struct Case {
    const char* label;
    Widget (KwDialogBase::*button)() const;
    int code;
    const char* log;
  } cases[] = {{"OK", &KwDialogBase::okButton, 1, ""},
               {"Cancel", &KwDialogBase::cancelButton, 2, ""},
               {"Apply", &KwDialogBase::applyButton, 3, ""},
               {"Help", &KwDialogBase::helpButton, 4, "help"}};
  for (const Case& c : cases) {
    dialog.log.clear();
    Widget button = (dialog.*c.button)();
    // The driver presses the case's button on the dialog named "modal" while runModal waits;
    // done() confirms that it acted.
    BoxDriver driver(parent, "modal", [button](Widget) { press(button); });
    EXPECT_EQ(dialog.runModal(), c.code) << c.label;
    EXPECT_TRUE(driver.done());
    // accepted() is true only for code 1, the OK answer.
    EXPECT_EQ(dialog.accepted(), c.code == 1) << c.label;
    EXPECT_EQ(dialog.log, c.log) << c.label;
    // The dialog stays up until its caller hides it; the wait is over.
    EXPECT_TRUE(dialog.isShown()) << c.label;
    // Once the wait returns, resultCode() goes back to kIdle even though the dialog is still
    // shown.
    EXPECT_EQ(dialog.resultCode(), KwDialogBase::kIdle);
  }
  // Outside a wait the same buttons run their handlers.
  dialog.log.clear();
  press(dialog.okButton());
  press(dialog.applyButton());
  press(dialog.cancelButton());
  press(dialog.helpButton());
  EXPECT_EQ(dialog.log, "ok apply cancel help");
  // A hidden dialog's OK, Apply and Cancel do nothing; Help still runs.
  dialog.hide();
  // The log is cleared so that only presses made while hidden are counted.
  dialog.log.clear();
  press(dialog.okButton());
  press(dialog.applyButton());
  press(dialog.cancelButton());
  press(dialog.helpButton());
  EXPECT_EQ(dialog.log, "help");
}

// Unmanaging an ancestor during the wait ends it with 0. The parent is managed again so the second
// half can use the dialog.
TEST(KwDialog, WaitEndsWithZeroWhenAnAncestorIsUnmanagedOrTheDialogDestroyed) {
  ZTCL_WIDGET_SHELL(shell);
  Widget parent = managedForm(shell.shell(), "parent");
  TestDialog dialog;
  dialog.setButtonLayout(2);
  dialog.create(parent, "waiting");
  BoxDriver unmanage(parent, "waiting", [parent](Widget) { XtUnmanageChild(parent); });
  EXPECT_EQ(dialog.runModal(), 0);
  EXPECT_FALSE(dialog.accepted());
  XtManageChild(parent);

  // A time-out destroys the dialog's widgets during the wait; nothing touches them afterwards.
  XtAppAddTimeOut(
      shell.app(), 100, [](XtPointer data, XtIntervalId*) { XtDestroyWidget(XtParent(static_cast<Widget>(data))); },
      dialog.widget());
  // After 100 ms the time-out destroys the dialog's parent shell while hideAndFlush waits; the
  // wait answers 0 and widget() becomes null.
  EXPECT_EQ(dialog.hideAndFlush(), 0);
  EXPECT_EQ(dialog.widget(), nullptr);
  EXPECT_FALSE(dialog.isShown());
  // With the widgets gone, show and hide must cope with a null widget, and runModal answers 0 at
  // once.
  dialog.show();
  dialog.hide();
  EXPECT_EQ(dialog.runModal(), 0);
  EXPECT_EQ(XtNameToWidget(parent, "*waiting"), nullptr);
}

// Each layout number, with or without help, maps to named buttons, the handlers their presses run,
// and whether a button row exists. Layout 0 without help has no row, layout 7 has an empty row,
// and layout 3's CloseBtn runs the cancel handler.
TEST(KwDialog, LayoutsGiveTheirButtonsAndActions) {
  ZTCL_WIDGET_SHELL(shell);
  Widget parent = managedForm(shell.shell(), "parent");
  struct Case {
    int layout;
    bool help;
    std::vector<std::string> names;
    const char* log;  // pressing every button in order, outside a wait
    bool row;
  } cases[] = {
      {0, false, {}, "", false},
      {0, true, {"Help...Btn"}, "help", true},
      {1, false, {"OKBtn"}, "ok", true},
      {2, false, {"OKBtn", "CancelBtn"}, "ok cancel", true},
      {3, false, {"CloseBtn"}, "cancel", true},
      {4, false, {"OKBtn", "ApplyBtn", "CancelBtn"}, "ok apply cancel", true},
      {5, true, {"ApplyBtn", "CancelBtn", "Help...Btn"}, "apply cancel help", true},
      {7, false, {}, "", true},
  };
  for (const Case& c : cases) {
    TestDialog dialog;
    dialog.setButtonLayout(c.layout);
    dialog.setHelpButton(c.help);
    dialog.create(parent, "layout");
    dialog.show();
    std::string label = std::to_string(c.layout) + (c.help ? " with help" : "");
    EXPECT_EQ(buttonNames(dialog), c.names) << label;
    // The row can be found both by its name btnForm and through buttonForm().
    EXPECT_EQ(XtNameToWidget(dialog.widget(), "*btnForm") != nullptr, c.row) << label;
    EXPECT_EQ(dialog.buttonForm() != nullptr, c.row) << label;
    if (const KwDialogButtonSet* row = dialog.buttonSet())
      for (int i = 0; i < row->buttonCount(); ++i) press(row->button(i));
    EXPECT_EQ(dialog.log, c.log) << label;
    Widget inner = XtNameToWidget(dialog.widget(), "innerForm");
    unsigned char bottom = 0;
    // With a row, the contents' bottom attaches to a widget; without one, it attaches to the form.
    // The contents always sit in innerForm.
    XtVaGetValues(dialog.contents, XmNbottomAttachment, &bottom, static_cast<void*>(nullptr));
    EXPECT_EQ(bottom, c.row ? XmATTACH_WIDGET : XmATTACH_FORM) << label;
    EXPECT_EQ(XtParent(dialog.contents), inner);
  }
}

// No case sets a help button, so helpButton() is null throughout. Layout 3's Close button is
// reported as none of ok, apply or cancel, and layout 5 has no OK.
TEST(KwDialog, AccessorsFollowTheLayout) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    int layout;
    const char* ok;
    const char* apply;
    const char* cancel;
  } cases[] = {{1, "OKBtn", nullptr, nullptr},
               {2, "OKBtn", nullptr, "CancelBtn"},
               {3, nullptr, nullptr, nullptr},
               {4, "OKBtn", "ApplyBtn", "CancelBtn"},
               {5, nullptr, "ApplyBtn", "CancelBtn"}};
  auto name = [](Widget w) { return std::string(w ? XtName(w) : "(none)"); };
  auto expected = [](const char* n) { return std::string(n ? n : "(none)"); };
  for (const Case& c : cases) {
    TestDialog dialog;
    dialog.setButtonLayout(c.layout);
    dialog.create(shell.shell(), "accessors");
    EXPECT_EQ(name(dialog.okButton()), expected(c.ok)) << c.layout;
    EXPECT_EQ(name(dialog.applyButton()), expected(c.apply)) << c.layout;
    EXPECT_EQ(name(dialog.cancelButton()), expected(c.cancel)) << c.layout;
    EXPECT_EQ(dialog.helpButton(), nullptr);
  }
}

// Spacing -1 takes the default inner-form offset: 15, or 5 in compact layout. Any other spacing is
// used as given, whatever the compact setting. The contents' bottom offset depends on compact
// alone: 10, or 5.
TEST(KwDialog, SpacingLabelsAndTitle) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    int spacing;
    bool compact;
    int offset;
  } cases[] = {{-1, false, 15}, {-1, true, 5}, {0, false, 0}, {8, true, 8}};
  for (const Case& c : cases) {
    KwSetCompactLayout(c.compact);
    TestDialog dialog;
    dialog.setSpacing(c.spacing);
    dialog.setButtonLayout(1);
    dialog.create(shell.shell(), "spaced");
    int left = -1, top = -1;
    XtVaGetValues(XtNameToWidget(dialog.widget(), "innerForm"), XmNleftOffset, &left, XmNtopOffset, &top,
                  static_cast<void*>(nullptr));
    EXPECT_EQ(left, c.offset) << c.spacing << " " << c.compact;
    EXPECT_EQ(top, c.offset) << c.spacing << " " << c.compact;
    int rowOffset = -1;
    XtVaGetValues(dialog.contents, XmNbottomOffset, &rowOffset, static_cast<void*>(nullptr));
    EXPECT_EQ(rowOffset, c.compact ? 5 : 10);
  }
  // Restores the global compact setting so later dialogs get the normal offsets.
  KwSetCompactLayout(false);

  TestDialog dialog;
  dialog.setButtonLayout(4);
  // A button's name is its label plus "Btn": "Accept" gives "AcceptBtn", and "Dismiss" replaces
  // "CancelBtn".
  dialog.setOkLabel("Accept");
  dialog.setCancelLabel("Dismiss");
  // The title is empty until set. setTitle after create also updates the dialog's dialogTitle
  // resource.
  EXPECT_STREQ(dialog.title(), "");
  dialog.setTitle("Settings");
  dialog.create(shell.shell(), "labelled");
  EXPECT_EQ(buttonNames(dialog), (std::vector<std::string>{"AcceptBtn", "ApplyBtn", "DismissBtn"}));
  EXPECT_EQ(widgettest::resourceText(dialog.okButton(), XmNlabelString), "Accept");
  EXPECT_STREQ(dialog.title(), "Settings");
  dialog.setTitle("Other");
  EXPECT_EQ(widgettest::resourceText(dialog.widget(), XmNdialogTitle), "Other");

  // The menu bar sits above the inner form.
  TestDialog withMenu;
  // The menu bar is named "menuBar" and is managed, and innerForm's top attachment points at it.
  withMenu.setMenuBar();
  withMenu.create(shell.shell(), "menu");
  ASSERT_NE(withMenu.menuBar(), nullptr);
  EXPECT_STREQ(XtName(withMenu.menuBar()), "menuBar");
  EXPECT_TRUE(XtIsManaged(withMenu.menuBar()));
  Widget topWidget = nullptr;
  XtVaGetValues(XtNameToWidget(withMenu.widget(), "innerForm"), XmNtopWidget, &topWidget,
                static_cast<void*>(nullptr));
  EXPECT_EQ(topWidget, withMenu.menuBar());
}

// With no handlers, Apply leaves the dialog shown, OK hides it and sets accepted(), show() clears
// accepted(), and Cancel hides it.
TEST(KwDialog, DefaultNotificationsHideOnOkUnlessApplyRefuses) {
  ZTCL_WIDGET_SHELL(shell);
  PlainDialog plain;
  plain.setButtonLayout(4);
  plain.create(shell.shell(), "plain");
  plain.show();
  press(plain.applyButton());
  EXPECT_TRUE(plain.isShown());
  press(plain.okButton());
  EXPECT_FALSE(plain.isShown());
  EXPECT_TRUE(plain.accepted());
  plain.show();
  EXPECT_FALSE(plain.accepted());
  press(plain.cancelButton());
  EXPECT_FALSE(plain.isShown());

  // An apply handler that answers 0 keeps the dialog up on OK.
  plain.applyCallback = [](PlainDialog*, void*) { return 0; };
  plain.show();
  press(plain.okButton());
  EXPECT_TRUE(plain.isShown());
}

// The outer dialog is modeless (setModal(0)); the inner one, made inside its contents, is modal by
// default.
TEST(KwDialog, CloseRequestActsAsCancelUnlessAModalDialogOfTheTreeIsOpen) {
  ZTCL_WIDGET_SHELL(shell);
  TestDialog outer;
  outer.setButtonLayout(2);
  outer.setModal(0);
  outer.create(shell.shell(), "outer");
  outer.show();
  runUntil(shell.app(), [&] { return dialogtest::viewable(outer.shell()); });
  ASSERT_TRUE(dialogtest::viewable(outer.shell()));

  TestDialog inner;
  inner.setButtonLayout(1);
  inner.create(outer.contents, "inner");
  inner.show();
  EXPECT_TRUE(outer.hasModalDialogOpen());
  EXPECT_TRUE(outer.hasDialogOpen());
  // While inner is shown, a close request to the outer shell runs no handler. settle gives it 300
  // ms to show that nothing happens.
  sendClose(outer.shell());
  settle(shell.app(), 300);
  EXPECT_EQ(outer.log, "");

  inner.hide();
  EXPECT_FALSE(outer.hasModalDialogOpen());
  // With inner hidden, the close request runs the cancel handler.
  sendClose(outer.shell());
  runUntil(shell.app(), [&] { return !outer.log.empty(); });
  EXPECT_EQ(outer.log, "cancel");

  // Inside a wait the close ends it with the Cancel code.
  outer.log.clear();
  // Inside a wait the close request answers 2 and runs no handler.
  BoxDriver close(shell.shell(), "outer", [&](Widget) { sendClose(outer.shell()); });
  EXPECT_EQ(outer.runModal(), 2);
  EXPECT_EQ(outer.log, "");
}

// setTopLevel gives the dialog a top-level shell named after it plus "Shell", and a "+x+y"
// geometry that centres it on the parent.
TEST(KwDialog, CentredTopLevelDialogGetsItsPositionAsGeometry) {
  ZTCL_WIDGET_SHELL(shell);
  Widget parent = XmCreateForm(shell.shell(), const_cast<char*>("parent"), nullptr, 0);
  XtVaSetValues(parent, XmNwidth, 600, XmNheight, 400, static_cast<void*>(nullptr));
  XtManageChild(parent);
  XtVaSetValues(shell.shell(), XmNx, 30, XmNy, 20, static_cast<void*>(nullptr));
  XtRealizeWidget(shell.shell());
  TestDialog dialog;
  dialog.setButtonLayout(2);
  dialog.setTitle("Centred");
  dialog.setTopLevel("centredIcon", true);
  dialog.create(parent, "centred");
  ASSERT_NE(dialog.shell(), nullptr);
  EXPECT_STREQ(XtName(dialog.shell()), "centredShell");
  EXPECT_TRUE(XtIsTopLevelShell(dialog.shell()));

  Dimension width = 0, height = 0;
  XtVaGetValues(dialog.widget(), XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  Position rootX = 0, rootY = 0;
  Position x = 0, y = 0;
  XtVaGetValues(parent, XmNx, &x, XmNy, &y, static_cast<void*>(nullptr));
  XtTranslateCoords(shell.shell(), x, y, &rootX, &rootY);
  // x is the parent's root x + 600/2 - width/2, truncated to int16_t. For example, a parent at
  // root x 40 and a 200-wide dialog give +240.
  char expected[81];
  snprintf(expected, sizeof expected, "+%d+%d", int16_t(rootX + 600 / 2 - width / 2),
           int16_t(rootY + 400 / 2 - height / 2));
  String geometry = nullptr;
  XtVaGetValues(dialog.shell(), XmNgeometry, &geometry, static_cast<void*>(nullptr));
  ASSERT_NE(geometry, nullptr);
  EXPECT_STREQ(geometry, expected);

  int gx, gy, gw, gh;
  // geometry() fails and isShown() is false until the dialog is shown; once it is viewable, the
  // reported width matches the shell's width.
  EXPECT_FALSE(dialog.geometry(&gx, &gy, &gw, &gh));
  EXPECT_FALSE(dialog.isShown());
  dialog.show();
  EXPECT_TRUE(dialog.isTopLevelPoppedUp());
  EXPECT_TRUE(dialog.isShown());
  runUntil(shell.app(), [&] { return dialogtest::viewable(dialog.shell()); });
  EXPECT_TRUE(dialog.geometry(&gx, &gy, &gw, &gh));
  Dimension shellWidth = 0;
  XtVaGetValues(dialog.shell(), XmNwidth, &shellWidth, static_cast<void*>(nullptr));
  EXPECT_EQ(gw, int(shellWidth));
  dialog.hide();
  EXPECT_FALSE(dialog.isShown());
}

// Probe registers a member callback with client data 7. During the call, callbackWidget,
// callbackClientData and callbackCallData hold that call's values, and callbackWidget is null
// again afterwards.
TEST(KwDialog, MemberCallbacksSeeTheirCallAndFindOpenDialogTellsModalFromModeless) {
  ZTCL_WIDGET_SHELL(shell);
  class Probe : public KwDialog<Probe> {
  public:
    void createContents(Widget area) override {
      button = XmCreatePushButton(area, const_cast<char*>("probe"), nullptr, 0);
      XtManageChild(button);
      addCallback(button, XmNactivateCallback, &Probe::pressed, reinterpret_cast<XtPointer>(7));
    }
    void pressed() {
      seenWidget = callbackWidget;
      seenValue = callbackClientData;
      seenData = callbackCallData;
    }
    Widget button = nullptr;
    Widget seenWidget = nullptr;
    XtPointer seenValue = nullptr;
    XtPointer seenData = nullptr;
  };
  Probe probe;
  probe.setModal(0);
  probe.create(shell.shell(), "probe");
  XmPushButtonCallbackStruct data = {};
  // XtCallCallbacks runs the list synchronously with &data as the call data, so the checks can
  // follow immediately.
  XtCallCallbacks(probe.button, XmNactivateCallback, &data);
  EXPECT_EQ(probe.seenWidget, probe.button);
  EXPECT_EQ(probe.seenValue, reinterpret_cast<XtPointer>(7));
  EXPECT_EQ(probe.seenData, &data);
  EXPECT_EQ(probe.callbackWidget, nullptr);

  // Nothing is open before show. Probe is modeless, so it is found only when the third argument is
  // true.
  EXPECT_FALSE(KwFindOpenDialog(shell.shell(), true, true));
  probe.show();
  EXPECT_FALSE(KwFindOpenDialog(shell.shell(), true, false));
  EXPECT_TRUE(KwFindOpenDialog(shell.shell(), false, true));
}

}  // namespace ZTCL_TEST_FILE_ID
