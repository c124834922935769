/*
 * Exercises the KwUtil helpers on real Motif widgets under a test shell: destroys that are put
 * off, subtree walks, nested waits through a replaceable event procedure, size and menu helpers,
 * the table of X request names and the error handler, and wheel scrolling. Wheel scrolling is
 * driven both by synthetic button releases dispatched straight into Xt and by real clicks sent
 * through xdotool. The file-scope structs and counters are what the Xt callbacks write into, so a
 * test can read back after a dispatch what happened inside it.
 */
#include "tests/widgets/ListTestSupport.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <Xm/CascadeBG.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>

#include <string>

#include "widgets/KwArgList.h"
#include "widgets/KwComboBox2.h"
#include "widgets/KwHList2.h"
#include "widgets/KwList.h"
#include "widgets/KwTreeGrid.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmList.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Timer payload for the wait test; unmanage chooses whether the timeout ends the wait by raising
// the flag or by unmanaging the form, so one timeout covers both endings of KwWaitForFlag.
struct Wait {
  Widget form;
  int* flag;
  bool unmanage;
};

// Either unmanages the form, leaving the waited-on button with an unmanaged ancestor, or sets the
// flag to 1.
void endWait(XtPointer data, XtIntervalId*) {
  Wait* wait = static_cast<Wait*>(data);
  if (wait->unmanage)
    XtUnmanageChild(wait->form);
  else
    *wait->flag = 1;
}

// Counters for fakeEventProc; they live for the whole process and are never reset, so the test
// below checks them as absolute values.
int gCalls = 0;
int gWaits = 0;
// Handles "two events", then none.
int fakeEventProc(int wait) {
  ++gCalls;
  if (wait) ++gWaits;
  // Answers nonzero on calls 1 and 2 and zero on call 3, so a loop that drains until nothing is
  // handled makes exactly three calls; only calls with a nonzero wait count in gWaits.
  return gCalls < 3;
}

// What the wheel callback last received; calls counts invocations and the -1 values mark that it
// never ran.
struct Wheel {
  int calls = 0;
  int newValue = -1;
  int oldValue = -1;
};

void wheelMoved(int newValue, XtPointer data, int oldValue) {
  Wheel* wheel = static_cast<Wheel*>(data);
  ++wheel->calls;
  wheel->newValue = newValue;
  wheel->oldValue = oldValue;
}

// Builds a ButtonRelease for the widget's window and hands it straight to Xt without the server;
// the test realizes the shell first so XtWindow names a real window.
void release(Widget w, unsigned button) {
  XEvent event = {};
  event.xbutton.type = ButtonRelease;
  event.xbutton.display = XtDisplay(w);
  event.xbutton.window = XtWindow(w);
  event.xbutton.button = button;
  XtDispatchEvent(&event);
}

// Destroy callback that raises the bool it points at, marking when Xt actually destroyed the
// widget rather than when the destroy was asked for.
void markFreed(Widget, XtPointer data, XtPointer) { *static_cast<bool*>(data) = true; }

// What a destroy put off leaves of a button with a dialog below it.
struct PutOff {
  Widget button;
  Widget dialog;
  bool freed = false;
  bool managed = true, poppedUp = true, buttonLives = true, dialogLives = true, freedAtOnce = true;
  // Asks for the destroy, then at once records the state of the button and its dialog before
  // control goes back to whatever put the destroy off; every field starts as the opposite of what
  // the test expects, so a snapshot that never ran fails.
  void destroyAndLook() {
    KwDestroyWidget(button);
    managed = XtIsManaged(button);
    // The dialog's parent is its dialog shell; popped_up in the Shell part shows whether the
    // popdown already happened.
    poppedUp = reinterpret_cast<ShellWidget>(XtParent(dialog))->shell.popped_up;
    buttonLives = KwWidgetLives(button);
    dialogLives = KwWidgetLives(dialog);
    freedAtOnce = freed;
  }
};

// Runs the destroy from inside XtDispatchEvent, the second way a destroy gets put off.
void destroyInDispatch(Widget, XtPointer data, XEvent*, Boolean*) { static_cast<PutOff*>(data)->destroyAndLook(); }

}  // namespace

// Put off by a deferral or by an Xt dispatch, a destroy unmanages the widget
// and pops its dialogs down at once; Xt frees it afterwards.
TEST(KwUtil, ADestroyPutOffTakesTheWidgetOffTheScreenAtOnce) {
  ZTCL_WIDGET_SHELL(shell);
  XtRealizeWidget(shell.shell());
  // The same checks run twice, once with the destroy inside an Xt dispatch and once under a
  // KwDestroyDeferral.
  for (bool inDispatch : {false, true}) {
    SCOPED_TRACE(inDispatch ? "in a dispatch" : "under a deferral");
    Widget form = widgettest::managedForm(shell.shell(), "form");
    PutOff putOff;
    putOff.button = XmCreatePushButton(form, const_cast<char*>("b"), nullptr, 0);
    XtManageChild(putOff.button);
    putOff.dialog = XmCreateFormDialog(putOff.button, const_cast<char*>("d"), nullptr, 0);
    XtManageChild(putOff.dialog);
    XtAddCallback(putOff.button, XmNdestroyCallback, markFreed, &putOff.freed);
    if (inDispatch) {
      // ClientMessage is a nonmaskable event, so a handler with NoEventMask and nonmaskable True
      // is what sees the event dispatched below.
      XtAddEventHandler(form, NoEventMask, True, destroyInDispatch, &putOff);
      XEvent event = {};
      event.xclient.type = ClientMessage;
      event.xclient.display = XtDisplay(form);
      event.xclient.window = XtWindow(form);
      event.xclient.format = 8;
      XtDispatchEvent(&event);
    } else {
      // The deferral lasts to the end of this block, so the destroy asked for inside
      // destroyAndLook is held until the deferral goes out of scope.
      KwDestroyDeferral deferral;
      putOff.destroyAndLook();
    }
    EXPECT_FALSE(putOff.managed);
    EXPECT_FALSE(putOff.poppedUp);
    EXPECT_FALSE(putOff.buttonLives);
    EXPECT_FALSE(putOff.dialogLives);
    // Not freed at the snapshot but freed by now: Xt freed the button only after the dispatch or
    // the deferral ended.
    EXPECT_FALSE(putOff.freedAtOnce);
    EXPECT_TRUE(putOff.freed);
    EXPECT_TRUE(KwWidgetLives(form));
    EXPECT_TRUE(XtIsManaged(form));
    XtDestroyWidget(form);
  }
}

// The walk visits a widget, its popups, then its children with what is below
// each; a visit passes over what is below a widget, or ends the walk.
TEST(KwUtil, SubtreeWalkTakesPopupsThenChildrenAndStopsWhereAsked) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = XmCreateForm(shell.shell(), const_cast<char*>("f"), nullptr, 0);
  Widget a = XmCreatePushButton(form, const_cast<char*>("a"), nullptr, 0);
  Widget b = XmCreateForm(form, const_cast<char*>("b"), nullptr, 0);
  XmCreatePushButton(b, const_cast<char*>("c"), nullptr, 0);
  XmCreateFormDialog(form, const_cast<char*>("d"), nullptr, 0);
  XmCreateFormDialog(a, const_cast<char*>("e"), nullptr, 0);
  struct Row {
    const char* over;
    const char* stop;
    const char* visited;
    bool whole;
  };
  // Each row gives a widget to pass over, a widget to stop at, the visit order and the walk's
  // answer; passing over d_popup still visits it but skips its dialog d, and stopping at e_popup
  // visits nothing after it and answers false.
  const Row rows[] = {
      {"", "", "f d_popup d a e_popup e b c", true},
      {"b", "", "f d_popup d a e_popup e b", true},
      {"d_popup", "", "f d_popup a e_popup e b c", true},
      {"", "e_popup", "f d_popup d a e_popup", false},
  };
  for (const Row& row : rows) {
    std::string visited;
    bool whole = KwWalkSubtree(form, [&](Widget w) {
      visited += (visited.empty() ? "" : " ") + std::string(XtName(w));
      if (row.stop == std::string(XtName(w))) return KwWalk::kStop;
      return row.over == std::string(XtName(w)) ? KwWalk::kOver : KwWalk::kInto;
    });
    EXPECT_EQ(visited, row.visited) << row.over << row.stop;
    EXPECT_EQ(whole, row.whole) << row.over << row.stop;
  }
  // Passing over the root itself ends the walk with nothing more to visit, and that still counts
  // as a whole walk.
  EXPECT_TRUE(KwWalkSubtree(a, [a](Widget w) { return w == a ? KwWalk::kOver : KwWalk::kStop; }));
  XtDestroyWidget(form);
}

TEST(KwUtil, WaitForFlagEndsWithTheFlagOrWhenAnAncestorIsUnmanaged) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = widgettest::managedForm(shell.shell(), "form");
  Widget button = XmCreatePushButton(form, const_cast<char*>("b"), nullptr, 0);
  for (bool unmanage : {false, true}) {
    int flag = 0;
    Wait wait{form, &flag, unmanage};
    // The timeout fires 20 ms into the wait.
    XtAppAddTimeOut(shell.app(), 20, endWait, &wait);
    // 1 when the timer raised the flag, 0 when the wait gave up because the form went unmanaged.
    EXPECT_EQ(KwWaitForFlag(button, &flag), unmanage ? 0 : 1);
    EXPECT_EQ(flag, unmanage ? 0 : 1);
  }
  // The form was left unmanaged by the second round.
  EXPECT_FALSE(KwAncestorsManaged(button));
  XtManageChild(form);
  EXPECT_TRUE(KwAncestorsManaged(button));  // the button itself is not tested
}

TEST(KwUtil, NestedLoopsUseTheEventProcedure) {
  ZTCL_WIDGET_SHELL(shell);
  // Nested loops now call the fake; it is set back to nullptr at the end so later tests use the
  // default.
  KwSetEventProc(fakeEventProc);
  EXPECT_EQ(KwGetEventProc(), fakeEventProc);
  KwProcessPendingEvents(shell.shell());
  EXPECT_EQ(gCalls, 3);  // called without waiting until it handled nothing
  EXPECT_EQ(gWaits, 0);
  // The fake procedure runs nothing of Xt: the wait ends at its first check,
  // the button's form being unmanaged.
  int flag = 0;
  Widget form = XmCreateForm(shell.shell(), const_cast<char*>("form"), nullptr, 0);
  EXPECT_EQ(KwWaitForFlag(XmCreatePushButton(form, const_cast<char*>("b"), nullptr, 0), &flag), 0);
  // The wait made the only call with wait set; the drain above never waited.
  EXPECT_EQ(gWaits, 1);
  KwSetEventProc(nullptr);
}

TEST(KwUtil, SizesMenusAndRequestNames) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = XtVaCreateWidget("form", xmFormWidgetClass, shell.shell(), XmNwidth, 120, XmNheight, 90,
                                 static_cast<void*>(nullptr));
  Dimension height = 0;
  // A null width pointer skips the width, so only the height is fetched.
  KwGetSize(form, nullptr, &height);
  EXPECT_EQ(height, 90);

  Widget bar = XmCreateMenuBar(form, const_cast<char*>("bar"), nullptr, 0);
  // KwCreateMenu names the pulldown name_pulldown and the cascade name_cascade, manages the
  // cascade and links the two through XmNsubMenuId.
  Widget pulldown = KwCreateMenu(bar, "file", "File", 'F');
  EXPECT_STREQ(XtName(pulldown), "file_pulldown");
  Widget cascade = XtNameToWidget(bar, "file_cascade");
  ASSERT_NE(cascade, nullptr);
  EXPECT_TRUE(XtIsManaged(cascade));
  Widget sub = nullptr;
  XtVaGetValues(cascade, XmNsubMenuId, &sub, static_cast<void*>(nullptr));
  EXPECT_EQ(sub, pulldown);
  // The help variant also makes its cascade the bar's XmNmenuHelpWidget.
  KwCreateHelpMenu(bar, "help", "Help", 0);
  Widget helpWidget = nullptr;
  XtVaGetValues(bar, XmNmenuHelpWidget, &helpWidget, static_cast<void*>(nullptr));
  EXPECT_EQ(helpWidget, XtNameToWidget(bar, "help_cascade"));

  // Opcodes the table has no name for, here 1 and 120, give Unknown.
  EXPECT_STREQ(KwXRequestName(1), "Unknown");
  EXPECT_STREQ(KwXRequestName(2), "X_ChangeWindowAttributes");
  EXPECT_STREQ(KwXRequestName(61), "X_ClearArea");
  EXPECT_STREQ(KwXRequestName(119), "X_GetModifierMapping");
  EXPECT_STREQ(KwXRequestName(120), "Unknown");
  EXPECT_STREQ(KwXRequestName(127), "X_NoOperation");
}

TEST(KwUtil, XProtocolErrorsAreReportedNotFatal) {
  ZTCL_WIDGET_SHELL(shell);
  Display* display = XtDisplay(shell.shell());
  // XSetErrorHandler is global to Xlib; XSync makes the error arrive while stderr is captured, and
  // the default handler is put back afterwards.
  XSetErrorHandler(KwXErrorHandler);
  testing::internal::CaptureStderr();
  XMapWindow(display, 0x7fffff);  // no such window
  XSync(display, False);
  std::string report = testing::internal::GetCapturedStderr();
  // The report names the failed request by opcode and by name, and reaching these checks at all
  // shows the error was not fatal.
  EXPECT_NE(report.find("X Error of failed request:   BadWindow"), std::string::npos) << report;
  EXPECT_NE(report.find("Major opcode of failed request:   8 (X_MapWindow)"), std::string::npos) << report;
  XSetErrorHandler(nullptr);
}

TEST(KwUtil, WheelScrollingMovesByAQuarterSlider) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell.shell(), XmNwidth, 100, XmNheight, 100,
                                        static_cast<void*>(nullptr));
  Widget bar = XtVaCreateManagedWidget("bar", xmScrollBarWidgetClass, form, XmNminimum, 0, XmNmaximum, 100,
                                       XmNsliderSize, 20, XmNvalue, 0, static_cast<void*>(nullptr));
  XtRealizeWidget(shell.shell());
  Wheel wheel;
  // The returned record is what KwRemoveWheelScrolling takes back; the handler sits on the form
  // and moves the bar.
  KwWheelScroll* record = KwAddWheelScrolling(form, bar, wheelMoved, &wheel);
  release(form, Button4);  // at the minimum already
  EXPECT_EQ(wheel.calls, 0);
  XtVaSetValues(bar, XmNvalue, 78, static_cast<void*>(nullptr));
  release(form, Button5);  // 78 + 5 would pass the end
  EXPECT_EQ(wheel.calls, 1);
  // Slider 20 gives a step of 20 / 4 = 5; 78 + 5 = 83 passes the largest value, 100 − 20 = 80, so
  // it clamps to 80.
  EXPECT_EQ(wheel.newValue, 80);
  EXPECT_EQ(wheel.oldValue, 78);
  release(form, Button4);
  // 73 = 78 − 5: wheelMoved only records, and the bar still holds the 78 set above.
  EXPECT_EQ(wheel.newValue, 73);
  // Buttons other than 4 and 5 are ignored.
  release(form, Button1);
  EXPECT_EQ(wheel.calls, 2);
  KwRemoveWheelScrolling(record);
  release(form, Button4);
  EXPECT_EQ(wheel.calls, 2);
}

namespace {

// A hierarchical-list item with a fixed text only; its duplicate returns nullptr.
class WheelItem : public KwHListItem {
public:
  explicit WheelItem(int n) : text_(KtStr().sprintf("take %04d", n)) {}
  KtStr text() const override { return text_; }
  KwHListItem* duplicate(const KwHListItem*) const override { return nullptr; }

private:
  KtStr text_;
};

// One notch of the wheel over the window (button 4 up, 5 down) through xdotool.
void notch(XtAppContext app, Widget over, const char* button) {
  ASSERT_TRUE(listtest::xdotool(app, XtDisplay(over), {"mousemove", "--window", listtest::windowOf(over), "20", "20",
                                                       "click", button}));
}

int topPosition(Widget list) {
  int top = 0;
  // XmNtopItemPosition counts from 1, so a list scrolled down n rows reports n + 1.
  XtVaGetValues(list, XmNtopItemPosition, &top, static_cast<void*>(nullptr));
  return top;
}

}  // namespace

// Real wheel clicks move a list of 2,000 showing 20 rows by 5, a hierarchical
// list alike, and a combo box's popup list of 6 rows by 1: the toolkit's own
// wheel handling adds nothing.
TEST(KwUtil, OneWheelNotchScrollsAQuarterOfTheViewInEveryList) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  XtVaSetValues(shell.shell(), XmNx, 0, XmNy, 0, static_cast<void*>(nullptr));
  // XmRESIZE_NONE keeps the form at 700 by 500 while the three widgets are added.
  Widget area = XtVaCreateManagedWidget("area", xmFormWidgetClass, shell.shell(), XmNwidth, 700, XmNheight, 500,
                                        XmNresizePolicy, XmRESIZE_NONE, static_cast<void*>(nullptr));
  KwList list;
  list.setVisibleItemCount(20);
  list.create(area, "list");
  KtArray<KtStr> texts;
  KtArray<void*> data;
  for (int i = 0; i < 2000; ++i) {
    texts.append(KtStr().sprintf("take %04d", i));
    data.append(nullptr);
  }
  list.appendItems(texts, data);
  list.refreshAndManage();
  KwHList2 hlist;
  hlist.setVisibleRowCount(20);
  KwArgList right;
  right.attachWidget("L", list.topForm());
  hlist.create(area, "hlist", right);
  for (int i = 0; i < 2000; ++i) hlist.appendTopLevel(new WheelItem(i));
  hlist.refreshAndManage();
  KwComboBox2 box;
  box.setVisibleItemCount(6);
  KwArgList below;
  below.attachWidget("L", list.topForm());
  below.attachWidget("T", hlist.widget());
  box.create(area, "combo", below);
  for (int i = 0; i < 30; ++i) box.addItem(KtStr().sprintf("item %02d", i).chars(), nullptr);
  box.manage();
  XtRealizeWidget(shell.shell());
  XtAppContext app = shell.app();
  // Lets the windows map and the first exposures finish before any click.
  listtest::settle(app, XtDisplay(area), 300);

  Widget xmList = list.listWidget();
  notch(app, xmList, "5");
  // Top starts at 1; 20 visible rows over 4 give 5 rows per notch, so top goes to 6.
  int listStep = topPosition(xmList) - 1;
  EXPECT_EQ(listStep, 5);
  notch(app, xmList, "5");
  // Down again gives 6 + 5 = 11, and up once brings it back to 6.
  EXPECT_EQ(topPosition(xmList), 11);
  notch(app, xmList, "4");
  EXPECT_EQ(topPosition(xmList), 6);

  Widget rows = hlist.grid()->drawingArea();
  notch(app, rows, "5");
  // The grid's topRow starts at 0, so after one notch it is the step itself, 20 / 4 = 5.
  int hlistStep = hlist.grid()->topRow();
  EXPECT_EQ(hlistStep, 5);
  notch(app, rows, "5");
  EXPECT_EQ(hlist.grid()->topRow(), 10);
  notch(app, rows, "4");
  EXPECT_EQ(hlist.grid()->topRow(), 5);

  // Opens the popup by calling the arrow's activate callbacks, as a click would.
  XtCallCallbacks(box.arrowButton(), XmNactivateCallback, nullptr);
  listtest::settle(app, XtDisplay(area), 300);
  ASSERT_TRUE(box.isOpen());
  Widget popupList = box.xmList()->widget();
  notch(app, popupList, "5");
  int popupStep = topPosition(popupList) - 1;
  // Six visible rows give 6 / 4 = 1 row per notch in integer terms, so top goes 1 → 2 → 3 and back
  // to 2.
  EXPECT_EQ(popupStep, 1);
  notch(app, popupList, "5");
  EXPECT_EQ(topPosition(popupList), 3);
  notch(app, popupList, "4");
  EXPECT_EQ(topPosition(popupList), 2);
  // Wheel scrolling in the popup leaves it open.
  EXPECT_TRUE(box.isOpen());
  std::printf("rows per notch: list %d, hierarchical list %d, combo box popup %d\n", listStep, hlistStep, popupStep);
}

}  // namespace ZTCL_TEST_FILE_ID
