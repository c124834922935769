/*
 * Tests the hint popup's delayed showing. A synthetic EnterNotify on the owning label starts a
 * timed event of kDelayMs, and a LeaveNotify before it fires cancels that event; letting it run
 * out shows the hint shell below the owner. A condition procedure is asked when the delay ends and
 * can refuse the showing, and with centring off the offsets place the shell. Destroying the owner
 * clears the owner, shell and pending event, and setText must still work afterwards.
 */
#include "tests/widgets/DialogTestSupport.h"

#include <Xm/Label.h>

#include "base/KtTimedEvent.h"
#include "widgets/KwHintPopup.h"
#include "widgets/KwTimedEvent.h"

namespace ZTCL_TEST_FILE_ID {

using dialogtest::settle;
using widgettest::runUntil;

namespace {

// The pointer crossing the widget's border, as the server reports it.
void cross(Widget w, int type) {
  // Zero-initialised so the crossing fields left unset hold zeros; NotifyNormal with
  // NotifyAncestor is an ordinary crossing, not one caused by a grab.
  XEvent event = {};
  event.xcrossing.type = type;
  event.xcrossing.display = XtDisplay(w);
  event.xcrossing.window = XtWindow(w);
  event.xcrossing.mode = NotifyNormal;
  event.xcrossing.detail = NotifyAncestor;
  // XtDispatchEvent finds the widget by its window, so the widget must be realised first, which
  // owner() does.
  XtDispatchEvent(&event);
}

bool isPending(const KtTimedEvent* event) {
  // Asks the allocator rather than the hint, so a cancelled delay is shown to be gone from the
  // timer queue and not merely forgotten by the hint.
  return static_cast<KwTimedEventAllocator*>(KtTimedEventAllocator::instance())->isPending(event);
}

// A realised label at the shell's top left corner, narrower than its hint.
Widget owner(Widget shell) {
  Widget form = widgettest::managedForm(shell, "hintForm");
  Widget label = XmCreateLabel(form, const_cast<char*>("owner"), nullptr, 0);
  // Without recomputeSize False the label would resize to fit "owner"; the 20-pixel height is what
  // the later check of rootY + 20 relies on.
  XtVaSetValues(label, XmNwidth, 20, XmNheight, 20, XmNrecomputeSize, False, static_cast<void*>(nullptr));
  XtManageChild(label);
  // With the shell at 0,0 the label sits at the screen's left edge, so a centred hint wider than
  // 20 pixels would start at a negative x unless kept at 0.
  XtVaSetValues(shell, XmNx, 0, XmNy, 0, static_cast<void*>(nullptr));
  XtRealizeWidget(shell);
  return label;
}

}  // namespace

TEST(KwHintPopup, EnterStartsTheDelayAndLeaveBeforeItCancels) {
  ZTCL_WIDGET_SHELL(shell);
  Widget label = owner(shell.shell());
  KwHintPopup hint;
  hint.create(label, "hintShell");
  hint.setText("The full text of a list item that is wider than its row");

  cross(label, EnterNotify);
  const KtTimedEvent* delay = hint.pendingEvent();
  ASSERT_NE(delay, nullptr);
  // Checked against the literal as well, so a change to the constant shows up here.
  EXPECT_EQ(delay->interval(), KwHintPopup::kDelayMs);
  EXPECT_EQ(delay->interval(), 900u);
  cross(label, LeaveNotify);
  EXPECT_EQ(hint.pendingEvent(), nullptr);
  EXPECT_FALSE(isPending(delay));
  // 1200 ms is past the 900 ms delay, so a timer that survived the leave would have shown the hint
  // by now.
  settle(shell.app(), 1200);
  EXPECT_FALSE(hint.isShown());

  // Letting the delay run out shows the hint, at x 0 rather than left of the screen.
  cross(label, EnterNotify);
  runUntil(shell.app(), [&] { return hint.isShown(); });
  EXPECT_TRUE(hint.isShown());
  EXPECT_EQ(hint.pendingEvent(), nullptr);
  Position x = -1, y = -1;
  XtVaGetValues(hint.shell(), XmNx, &x, XmNy, &y, static_cast<void*>(nullptr));
  EXPECT_EQ(x, 0);
  Position rootX = 0, rootY = 0;
  XtTranslateCoords(label, 0, 0, &rootX, &rootY);
  // The default centred hint goes just below the owner: the label's root y plus its 20-pixel
  // height.
  EXPECT_EQ(y, rootY + 20);
  EXPECT_EQ(widgettest::resourceText(hint.label(), XmNlabelString),
            "The full text of a list item that is wider than its row");
  // Entering again while shown starts nothing; leaving hides.
  cross(label, EnterNotify);
  EXPECT_EQ(hint.pendingEvent(), nullptr);
  cross(label, LeaveNotify);
  EXPECT_FALSE(hint.isShown());
}

TEST(KwHintPopup, ConditionAndOffsets) {
  ZTCL_WIDGET_SHELL(shell);
  Widget label = owner(shell.shell());
  KwHintPopup hint;
  bool allow = false;
  int asked = 0;
  // The condition's lambda captures nothing, so both counters reach it only through this struct
  // passed as the void* data.
  struct State {
    bool* allow;
    int* asked;
  } state = {&allow, &asked};
  hint.setCondition(
      [](KwHintPopup*, void* data) {
        State* s = static_cast<State*>(data);
        ++*s->asked;
        return *s->allow;
      },
      &state);
  hint.create(label, "hintShell");
  hint.setText("hint");
  cross(label, EnterNotify);
  // The condition is asked once, when the delay ends; a refusal leaves the hint hidden and no new
  // delay pending.
  runUntil(shell.app(), [&] { return asked == 1; });
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(hint.isShown());
  EXPECT_EQ(hint.pendingEvent(), nullptr);

  allow = true;
  // Expected position from the checks below: rootX - labelX is the root x of the label's parent,
  // so the offsets are measured from that corner; with the label at x 0 in its form, x is rootX +
  // 7.
  hint.setCentred(false);
  hint.setOffsets(7, 9);
  cross(label, EnterNotify);
  runUntil(shell.app(), [&] { return hint.isShown(); });
  EXPECT_EQ(asked, 2);
  Position x = 0, y = 0, labelX = 0, labelY = 0, rootX = 0, rootY = 0;
  XtVaGetValues(hint.shell(), XmNx, &x, XmNy, &y, static_cast<void*>(nullptr));
  XtVaGetValues(label, XmNx, &labelX, XmNy, &labelY, static_cast<void*>(nullptr));
  XtTranslateCoords(label, 0, 0, &rootX, &rootY);
  EXPECT_EQ(x, rootX + 7 - labelX);
  EXPECT_EQ(y, rootY + 9 - labelY);
}

TEST(KwHintPopup, DestroyingTheOwnerCancelsTheDelay) {
  ZTCL_WIDGET_SHELL(shell);
  Widget label = owner(shell.shell());
  KwHintPopup hint;
  hint.create(label, "hintShell");
  cross(label, EnterNotify);
  const KtTimedEvent* delay = hint.pendingEvent();
  ASSERT_NE(delay, nullptr);
  // Destroyed while the delay is still pending.
  XtDestroyWidget(label);
  EXPECT_EQ(hint.owner(), nullptr);
  EXPECT_EQ(hint.shell(), nullptr);
  EXPECT_EQ(hint.pendingEvent(), nullptr);
  EXPECT_FALSE(isPending(delay));
  settle(shell.app(), 1100);
  EXPECT_FALSE(hint.isShown());
  // With no owner and no shell, setting text must still be accepted.
  hint.setText("after");
}

}  // namespace ZTCL_TEST_FILE_ID
