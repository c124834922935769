#pragma once
// What the widget tests share: an open X Toolkit on the test program's Xvfb,
// a Tcl shell whose root has the widget root as its child "widget", and a
// driver that answers a modal box from an Xt time-out once the box is up.
// Google Test comes before the X headers, whose None macro it would trip over.
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "shell/TclHandler.h"
#include "shell/XtAppHolder.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/TestWidgetRoot.h"
#include "tests/support/TimeScale.h"
#include "widgets/KwConvertedValues.h"
#include "widgets/KwFormDeleteChild.h"
#include "widgets/KwResourceCounts.h"
#include "widgets/KwSavedTranslations.h"
#include "widgets/KwTearOffTitles.h"
#include "widgets/KwXftDraws.h"
#include "widgets/KwXmStr.h"
#include "widgets/TclwWidgetObject.h"

namespace widgettest {

// The X Toolkit opened on the Xvfb, and a shell with the widget commands.
class Shell {
public:
  Shell() : holder_(1, argv_, "WidgetTest") {
    opened_ = holder_.initialize();
    if (!opened_) return;
    KwFreeXftDrawsWithWindows(XtDisplay(holder_.shell()));  // as the program does
    KwMendFormDeleteChild();
    KwFreeConvertedValuesWithWidgets(XtDisplay(holder_.shell()));
    KwFitResourceCounts();
    KwFreeTearOffTitles();
    KwMendSavedTranslations();
    root_ = new TestWidgetRoot(holder_.shell());
    handler_ = new TclHandler(&interp_);
    handler_->setRoot(root_);
    TclwWidgetObject::registerCommands(handler_);
  }
  ~Shell() {
    delete handler_;
    delete root_;
  }
  bool opened() const { return opened_; }
  Widget shell() const { return holder_.shell(); }
  XtAppContext app() const { return holder_.appContext(); }
  TclInterp& interp() { return interp_; }
  // The script's result; a failing script fails the test and answers "".
  std::string eval(const char* script) {
    int code = interp_.eval(script);
    EXPECT_EQ(code, 0) << script << ": " << interp_.resultChars();
    return code == 0 ? interp_.resultChars() : "";
  }
  // The message of a failing script; a succeeding one fails the test.
  std::string error(const char* script) {
    EXPECT_NE(interp_.eval(script), 0) << script;
    return interp_.resultChars();
  }
  // The most derived Tcl class of an object path.
  std::string tclClass(const char* path) { return handler_->classesOf(path)[0].chars(); }
  // The widget of a wrapper path.
  Widget widget(const char* path) {
    TclObjectRef ref = handler_->resolveTypedObject(path, "Widget", nullptr);
    return ref.object ? static_cast<TclwWidgetObject*>(ref.object)->widget() : nullptr;
  }

private:
  char program_[5] = "test";
  char* argv_[2] = {program_, nullptr};
  XtAppHolder holder_;
  bool opened_ = false;
  TclInterp interp_;
  TestWidgetRoot* root_ = nullptr;
  TclHandler* handler_ = nullptr;
};

// A managed form under parent: the boxes of KwWaitForFlag wait only below managed widgets.
inline Widget managedForm(Widget parent, const char* name) {
  Widget form = XmCreateForm(parent, const_cast<char*>(name), nullptr, 0);
  XtManageChild(form);
  return form;
}

// Handles X events and time-outs until done() or 30 seconds (scaled,
// tests/support/TimeScale.h) have passed.
inline void runUntil(XtAppContext app, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::milliseconds(30000));
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    if (done()) return;
    usleep(10000);
  }
}

// Runs action on the first managed descendant of parent named name, looked for
// every 20 ms by an Xt time-out, so that it runs inside a modal wait.
class BoxDriver {
public:
  BoxDriver(Widget parent, const char* name, std::function<void(Widget)> action)
      : parent_(parent), pattern_(std::string("*") + name), action_(std::move(action)) {
    pending_ = XtAppAddTimeOut(XtWidgetToApplicationContext(parent), 20, poll, this);
  }
  ~BoxDriver() {
    if (!done_) XtRemoveTimeOut(pending_);
  }
  bool done() const { return done_; }

private:
  static void poll(XtPointer data, XtIntervalId*) {
    BoxDriver* self = static_cast<BoxDriver*>(data);
    Widget box = XtNameToWidget(self->parent_, self->pattern_.c_str());
    if (box && XtIsManaged(box)) {
      self->done_ = true;
      self->action_(box);
      return;
    }
    self->pending_ = XtAppAddTimeOut(XtWidgetToApplicationContext(self->parent_), 20, poll, self);
  }

  Widget parent_;
  std::string pattern_;
  std::function<void(Widget)> action_;
  bool done_ = false;
  XtIntervalId pending_ = 0;
};

// Presses one of a message box's buttons (XmDIALOG_OK_BUTTON ...).
inline void press(Widget box, unsigned char which) {
  XmPushButtonCallbackStruct data = {};
  data.reason = XmCR_ACTIVATE;
  XtCallCallbacks(XmMessageBoxGetChild(box, which), XmNactivateCallback, &data);
}

// The text of a compound-string resource, lines joined by line ends.
inline std::string resourceText(Widget w, const char* resource) {
  XmString string = nullptr;
  XtVaGetValues(w, resource, &string, static_cast<void*>(nullptr));
  const char* text = KwXmStringToText(string);
  std::string result = text ? text : "";
  XmStringFree(string);
  return result;
}

// The text of a message box.
inline std::string messageOf(Widget box) {
  return resourceText(box, XmNmessageString);
}

}  // namespace widgettest

// Skips the test without an Xvfb; otherwise opens the toolkit into `shell`.
#define ZTCL_WIDGET_SHELL(shell)     \
  ZTCL_REQUIRE_DISPLAY();            \
  widgettest::Shell shell;           \
  ASSERT_TRUE(shell.opened())
