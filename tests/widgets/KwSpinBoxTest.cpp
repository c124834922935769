#include "tests/widgets/DialogTestSupport.h"

#include <Xm/ArrowB.h>

#include <chrono>
#include <functional>

#include "base/KtTimedEvent.h"
#include "widgets/KwSpinBox.h"
#include "widgets/KwTimedEvent.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

bool isPending(const KtTimedEvent* event) {
  return static_cast<KwTimedEventAllocator*>(KtTimedEventAllocator::instance())->isPending(event);
}

void arm(Widget button) {
  XmArrowButtonCallbackStruct call = {};
  call.reason = XmCR_ARM;
  XtCallCallbacks(button, XmNarmCallback, &call);
}

void disarm(Widget button) {
  XmArrowButtonCallbackStruct call = {};
  call.reason = XmCR_DISARM;
  XtCallCallbacks(button, XmNdisarmCallback, &call);
}

// The release of a click: an activation that carries its event.
void release(Widget button) {
  XEvent event = {};
  event.type = ButtonRelease;
  XmArrowButtonCallbackStruct call = {};
  call.reason = XmCR_ACTIVATE;
  call.event = &event;
  call.click_count = 1;
  XtCallCallbacks(button, XmNactivateCallback, &call);
}

// Handles one input at a time until done() or about five seconds have passed:
// repeats at interval 0 keep the queue from ever running dry.
void stepUntil(XtAppContext app, const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    if (XtAppPending(app))
      XtAppProcessEvent(app, XtIMAll);
    else
      usleep(10000);
  }
}

// Handles one input at a time for about ms milliseconds.
void stepFor(XtAppContext app, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (XtAppPending(app))
      XtAppProcessEvent(app, XtIMAll);
    else
      usleep(1000);
  }
}

}  // namespace

TEST(KwSpinBox, HoldingAnArrowRepeatsItsActivation) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = widgettest::managedForm(shell.shell(), "spinForm");
  KwSpinBox box;
  int ups = 0, downs = 0;
  struct Counts {
    int* ups;
    int* downs;
  } counts = {&ups, &downs};
  box.callbackData = &counts;
  box.incCallback = [](KwSpinBox*, void* data) { ++*static_cast<Counts*>(data)->ups; };
  box.decCallback = [](KwSpinBox*, void* data) { ++*static_cast<Counts*>(data)->downs; };
  box.create(form, "Move");
  box.manage();
  XtRealizeWidget(shell.shell());
  EXPECT_EQ(widgettest::resourceText(box.label(), XmNlabelString), "Move");

  arm(box.incButton());
  const KtTimedEvent* first = box.incRepeat().pendingEvent();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->interval(), 350u);
  EXPECT_EQ(box.incRepeat().count(), 1);
  stepUntil(shell.app(), [&] { return ups >= 3; });
  disarm(box.incButton());
  // Each firing while armed activated once more.
  EXPECT_EQ(ups, box.incRepeat().count() - 1);
  EXPECT_GE(ups, 3);
  int held = ups;
  stepFor(shell.app(), 100);
  EXPECT_EQ(ups, held);
  EXPECT_EQ(downs, 0);

  // A release before the first repeat is one activation.
  ups = 0;
  arm(box.incButton());
  disarm(box.incButton());
  release(box.incButton());
  stepFor(shell.app(), 500);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(box.incRepeat().count(), 1);

  // An arrow made insensitive stops at the next firing.
  arm(box.decButton());
  stepUntil(shell.app(), [&] { return downs >= 1; });
  XtSetSensitive(box.decButton(), False);
  box.redrawArrows();
  int before = downs;
  stepFor(shell.app(), 200);
  EXPECT_LE(downs, before + 1);
  EXPECT_TRUE(box.decRepeat().isStopped());
  EXPECT_EQ(box.decRepeat().pendingEvent(), nullptr);
  int after = downs;
  stepFor(shell.app(), 200);
  EXPECT_EQ(downs, after);
}

TEST(KwSpinBox, LabelAndDestruction) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = widgettest::managedForm(shell.shell(), "spinForm");
  {
    KwSpinBox box;
    box.setLabel("Order");
    box.create(form, "spin");
    EXPECT_EQ(widgettest::resourceText(box.label(), XmNlabelString), "Order");
    box.setLabel("Rank");
    EXPECT_EQ(widgettest::resourceText(box.label(), XmNlabelString), "Rank");
    EXPECT_NE(XtNameToWidget(form, "spin.outerForm.innerForm.labelForm.label"), nullptr);
  }
  EXPECT_EQ(XtNameToWidget(form, "spin"), nullptr);

  // A form destroyed with its parent is forgotten, a pending repeat cancelled.
  KwSpinBox box;
  box.create(form, "spin");
  arm(box.incButton());
  const KtTimedEvent* pending = box.incRepeat().pendingEvent();
  ASSERT_NE(pending, nullptr);
  XtDestroyWidget(form);
  EXPECT_EQ(box.form(), nullptr);
  EXPECT_EQ(box.incButton(), nullptr);
  EXPECT_EQ(box.incRepeat().pendingEvent(), nullptr);
  EXPECT_FALSE(isPending(pending));
  box.redrawArrows();
}

}  // namespace ZTCL_TEST_FILE_ID
