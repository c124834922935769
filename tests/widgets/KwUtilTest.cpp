#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/CascadeBG.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>

#include "widgets/KwUtil.h"

namespace {

struct Wait {
  Widget form;
  int* flag;
  bool unmanage;
};

void endWait(XtPointer data, XtIntervalId*) {
  Wait* wait = static_cast<Wait*>(data);
  if (wait->unmanage)
    XtUnmanageChild(wait->form);
  else
    *wait->flag = 1;
}

int gCalls = 0;
int gWaits = 0;
// Handles "two events", then none.
int fakeEventProc(int wait) {
  ++gCalls;
  if (wait) ++gWaits;
  return gCalls < 3;
}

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

void release(Widget w, unsigned button) {
  XEvent event = {};
  event.xbutton.type = ButtonRelease;
  event.xbutton.display = XtDisplay(w);
  event.xbutton.window = XtWindow(w);
  event.xbutton.button = button;
  XtDispatchEvent(&event);
}

}  // namespace

TEST(KwUtil, WaitForFlagEndsWithTheFlagOrWhenAnAncestorIsUnmanaged) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = widgettest::managedForm(shell.shell(), "form");
  Widget button = XmCreatePushButton(form, const_cast<char*>("b"), nullptr, 0);
  for (bool unmanage : {false, true}) {
    int flag = 0;
    Wait wait{form, &flag, unmanage};
    XtAppAddTimeOut(shell.app(), 20, endWait, &wait);
    EXPECT_EQ(KwWaitForFlag(button, &flag), unmanage ? 0 : 1);
    EXPECT_EQ(flag, unmanage ? 0 : 1);
  }
  EXPECT_FALSE(KwAncestorsManaged(button));
  XtManageChild(form);
  EXPECT_TRUE(KwAncestorsManaged(button));  // the button itself is not tested
}

TEST(KwUtil, NestedLoopsUseTheEventProcedure) {
  ZTCL_WIDGET_SHELL(shell);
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
  EXPECT_EQ(gWaits, 1);
  KwSetEventProc(nullptr);
}

TEST(KwUtil, SizesMenusAndRequestNames) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = XtVaCreateWidget("form", xmFormWidgetClass, shell.shell(), XmNwidth, 120, XmNheight, 90,
                                 static_cast<void*>(nullptr));
  Dimension height = 0;
  KwGetSize(form, nullptr, &height);
  EXPECT_EQ(height, 90);

  Widget bar = XmCreateMenuBar(form, const_cast<char*>("bar"), nullptr, 0);
  Widget pulldown = KwCreateMenu(bar, "file", "File", 'F');
  EXPECT_STREQ(XtName(pulldown), "file_pulldown");
  Widget cascade = XtNameToWidget(bar, "file_cascade");
  ASSERT_NE(cascade, nullptr);
  EXPECT_TRUE(XtIsManaged(cascade));
  Widget sub = nullptr;
  XtVaGetValues(cascade, XmNsubMenuId, &sub, static_cast<void*>(nullptr));
  EXPECT_EQ(sub, pulldown);
  KwCreateHelpMenu(bar, "help", "Help", 0);
  Widget helpWidget = nullptr;
  XtVaGetValues(bar, XmNmenuHelpWidget, &helpWidget, static_cast<void*>(nullptr));
  EXPECT_EQ(helpWidget, XtNameToWidget(bar, "help_cascade"));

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
  XSetErrorHandler(KwXErrorHandler);
  testing::internal::CaptureStderr();
  XMapWindow(display, 0x7fffff);  // no such window
  XSync(display, False);
  std::string report = testing::internal::GetCapturedStderr();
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
  KwWheelScroll* record = KwAddWheelScrolling(form, bar, wheelMoved, &wheel);
  release(form, Button4);  // at the minimum already
  EXPECT_EQ(wheel.calls, 0);
  XtVaSetValues(bar, XmNvalue, 78, static_cast<void*>(nullptr));
  release(form, Button5);  // 78 + 5 would pass the end
  EXPECT_EQ(wheel.calls, 1);
  EXPECT_EQ(wheel.newValue, 80);
  EXPECT_EQ(wheel.oldValue, 78);
  release(form, Button4);
  EXPECT_EQ(wheel.newValue, 73);
  release(form, Button1);
  EXPECT_EQ(wheel.calls, 2);
  KwRemoveWheelScrolling(record);
  release(form, Button4);
  EXPECT_EQ(wheel.calls, 2);
}
