#include "tests/widgets/WidgetTestSupport.h"

#include <X11/IntrinsicP.h>

#include "widgets/KwArgList.h"
#include "widgets/KwPanedForm.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

int paneWidth(Widget w) {
  Dimension width = 0;
  XtVaGetValues(w, XmNwidth, &width, static_cast<void*>(nullptr));
  return width;
}

// A realized paned form 300 x 100 whose left pane starts 100 wide.
void makePanes(widgettest::Shell& shell, KwPanedForm& panes, int keepLeftWidth) {
  Widget area = widgettest::managedForm(shell.shell(), "area");
  panes.keepLeftWidth = keepLeftWidth;
  KwArgList args(XmNresizePolicy, XtArgVal(XmRESIZE_NONE), static_cast<const char*>(nullptr));
  panes.create(area, "panedWindow", &args);
  XtVaSetValues(panes.leftForm, XmNwidth, 100, static_cast<void*>(nullptr));
  XtVaSetValues(panes.rightForm, XmNwidth, 100, static_cast<void*>(nullptr));
  XtVaSetValues(panes.form, XmNwidth, 300, XmNheight, 100, static_cast<void*>(nullptr));
  panes.manage();
  XtRealizeWidget(shell.shell());
  XtResizeWidget(panes.form, 300, 100, 0);
}

// A button event on the sash at root x.
void sashEvent(KwPanedForm& panes, int type, int rootX, unsigned state) {
  XEvent event = {};
  event.xbutton.type = type;
  event.xbutton.display = XtDisplay(panes.sash);
  event.xbutton.window = XtWindow(panes.sash);
  event.xbutton.button = Button1;
  event.xbutton.state = state;
  event.xbutton.x_root = rootX;
  XtDispatchEventToWidget(panes.sash, &event);
}

int paneX(Widget w) {
  Position x = 0;
  XtVaGetValues(w, XmNx, &x, static_cast<void*>(nullptr));
  return x;
}

int sashRootX(KwPanedForm& panes) {
  Position x = 0, y = 0;
  XtTranslateCoords(panes.sash, 0, 0, &x, &y);
  return x;
}

}  // namespace

TEST(KwPanedForm, ResizesFillTheFormAndTheRightPaneTakesTheChange) {
  ZTCL_WIDGET_SHELL(shell);
  KwPanedForm panes;
  makePanes(shell, panes, 1);
  EXPECT_EQ(paneWidth(panes.leftForm), 100);
  EXPECT_EQ(paneWidth(panes.rightForm), 300 - 100 - KwPanedForm::kSashWidth);
  XtResizeWidget(panes.form, 350, 100, 0);
  EXPECT_EQ(paneWidth(panes.leftForm), 100);
  EXPECT_EQ(paneWidth(panes.rightForm), 350 - 100 - KwPanedForm::kSashWidth);
}

// X windows are at least 1 wide: a pane of width 0 shows as the sash at x 0.
TEST(KwPanedForm, WithKeepLeftWidthZeroTheLeftPaneTakesTheChangeDownToZero) {
  ZTCL_WIDGET_SHELL(shell);
  KwPanedForm panes;
  makePanes(shell, panes, 0);
  int right = paneWidth(panes.rightForm);
  XtResizeWidget(panes.form, 350, 100, 0);
  EXPECT_EQ(paneWidth(panes.leftForm), 350 - KwPanedForm::kSashWidth - right);
  EXPECT_EQ(paneWidth(panes.rightForm), right);
  // The sash to the far left, then a shrink by more than the left pane has.
  int x = sashRootX(panes);
  sashEvent(panes, ButtonPress, x, 0);
  sashEvent(panes, ButtonRelease, x - 1000, 0);
  EXPECT_EQ(paneX(panes.sash), 0);
  EXPECT_EQ(paneWidth(panes.rightForm), 350 - KwPanedForm::kSashWidth);
  XtResizeWidget(panes.form, 250, 100, 0);
  EXPECT_EQ(paneX(panes.sash), 0);
  EXPECT_EQ(paneX(panes.rightForm), KwPanedForm::kSashWidth);
  EXPECT_EQ(paneWidth(panes.rightForm), 250 - KwPanedForm::kSashWidth);
}

TEST(KwPanedForm, DraggingTheSashStopsAtBothEndsAndShiftStartsNoDrag) {
  ZTCL_WIDGET_SHELL(shell);
  KwPanedForm panes;
  makePanes(shell, panes, 1);
  int x = sashRootX(panes);
  sashEvent(panes, ButtonPress, x, ShiftMask);
  EXPECT_EQ(panes.dragging, 0);
  sashEvent(panes, ButtonRelease, x - 50, 0);
  EXPECT_EQ(paneWidth(panes.leftForm), 100);

  sashEvent(panes, ButtonPress, x, 0);
  EXPECT_EQ(panes.dragging, 1);
  EXPECT_NE(panes.lineX, -1);
  sashEvent(panes, ButtonRelease, x - 1000, 0);
  EXPECT_EQ(panes.dragging, 0);
  EXPECT_EQ(panes.lineX, -1);
  EXPECT_EQ(paneX(panes.sash), 0);

  x = sashRootX(panes);
  sashEvent(panes, ButtonPress, x, 0);
  sashEvent(panes, ButtonRelease, x + 1000, 0);
  EXPECT_EQ(paneWidth(panes.leftForm), 300 - KwPanedForm::kSashWidth);

  x = sashRootX(panes);
  sashEvent(panes, ButtonPress, x, 0);
  sashEvent(panes, ButtonPress, x - 100, 0);  // a second press ends the drag in place
  EXPECT_EQ(panes.dragging, 0);
  EXPECT_EQ(paneWidth(panes.leftForm), 300 - KwPanedForm::kSashWidth);
}

// The sash stops where the right pane would get narrower than its minimum,
// and a shrinking form takes the width from the left pane first, under both
// resize rules; a form too narrow for the minimum leaves the left pane 0 wide.
TEST(KwPanedForm, TheRightPaneKeepsItsMinimumWhileTheLeftHasWidthToGive) {
  ZTCL_WIDGET_SHELL(shell);
  for (int keepLeftWidth : {1, 0}) {
    KwPanedForm panes;
    panes.rightMinimum = 120;
    makePanes(shell, panes, keepLeftWidth);
    int x = sashRootX(panes);
    sashEvent(panes, ButtonPress, x, 0);
    sashEvent(panes, ButtonRelease, x + 1000, 0);
    EXPECT_EQ(paneWidth(panes.rightForm), 120) << keepLeftWidth;
    EXPECT_EQ(paneX(panes.sash), 300 - 120 - KwPanedForm::kSashWidth) << keepLeftWidth;
    XtResizeWidget(panes.form, 250, 100, 0);
    EXPECT_EQ(paneWidth(panes.rightForm), 120) << keepLeftWidth;
    EXPECT_EQ(paneWidth(panes.leftForm), 250 - 120 - KwPanedForm::kSashWidth) << keepLeftWidth;
    XtResizeWidget(panes.form, 100, 100, 0);
    EXPECT_EQ(paneX(panes.sash), 0) << keepLeftWidth;
    EXPECT_EQ(paneWidth(panes.rightForm), 100 - KwPanedForm::kSashWidth) << keepLeftWidth;
    // Towards the left the sash goes as far as ever.
    XtResizeWidget(panes.form, 300, 100, 0);
    x = sashRootX(panes);
    sashEvent(panes, ButtonPress, x, 0);
    sashEvent(panes, ButtonRelease, x - 1000, 0);
    EXPECT_EQ(paneX(panes.sash), 0) << keepLeftWidth;
    EXPECT_EQ(paneWidth(panes.rightForm), 300 - KwPanedForm::kSashWidth) << keepLeftWidth;
  }
}

// With a left minimum, the right pane gives up its minimum before the left
// pane goes below its own, and down to rightLeast; then the left pane closes.
// Widened, the left pane gets its width back. A drag that ends inside the left
// minimum opens the pane to it or closes it, whichever is nearer.
TEST(KwPanedForm, TheLeftPaneKeepsItsMinimumOrClosesAndComesBack) {
  ZTCL_WIDGET_SHELL(shell);
  KwPanedForm panes;
  panes.leftMinimum = 60;
  panes.rightMinimum = 120;
  panes.rightLeast = 80;
  makePanes(shell, panes, 1);
  struct Case {
    int width, left;
  } cases[] = {{300, 100}, {250, 100}, {200, 71}, {160, 60}, {140, 0}, {160, 60}, {400, 100}};
  for (const Case& c : cases) {
    XtResizeWidget(panes.form, Dimension(c.width), 100, 0);
    EXPECT_EQ(paneX(panes.sash), c.left) << c.width;
    EXPECT_EQ(paneX(panes.rightForm), c.left + KwPanedForm::kSashWidth) << c.width;
    EXPECT_EQ(paneWidth(panes.rightForm), c.width - c.left - KwPanedForm::kSashWidth) << c.width;
  }
  struct Drag {
    int by, left;
  } drags[] = {{-70, 60}, {-31, 0}, {29, 0}, {30, 60}, {100, 160}};
  for (const Drag& d : drags) {
    int x = sashRootX(panes);
    sashEvent(panes, ButtonPress, x, 0);
    sashEvent(panes, ButtonRelease, x + d.by, 0);
    EXPECT_EQ(paneX(panes.sash), d.left) << d.by;
  }
  // The dragged width is the one a resize gives back.
  XtResizeWidget(panes.form, 200, 100, 0);
  XtResizeWidget(panes.form, 400, 100, 0);
  EXPECT_EQ(paneX(panes.sash), 160);
  // Closed for want of room, the pane stays closed under drags either way,
  // and widened it gets that width back all the same.
  XtResizeWidget(panes.form, 140, 100, 0);
  for (int by : {100, 30, -50}) {
    int x = sashRootX(panes);
    sashEvent(panes, ButtonPress, x, 0);
    sashEvent(panes, ButtonRelease, x + by, 0);
    EXPECT_EQ(paneX(panes.sash), 0) << by;
  }
  XtResizeWidget(panes.form, 400, 100, 0);
  EXPECT_EQ(paneX(panes.sash), 160);
}

TEST(KwPanedForm, AHiddenPaneLeavesTheOtherTheWholeWidth) {
  ZTCL_WIDGET_SHELL(shell);
  KwPanedForm panes;
  makePanes(shell, panes, 1);
  panes.rightHidden = 1;
  panes.layout(false, 0);
  EXPECT_FALSE(XtIsManaged(panes.sash));
  EXPECT_FALSE(XtIsManaged(panes.rightForm));
  EXPECT_EQ(paneWidth(panes.leftForm), 300);
  panes.rightHidden = 0;
  panes.leftHidden = 1;
  panes.layout(false, 0);
  EXPECT_FALSE(XtIsManaged(panes.leftForm));
  EXPECT_EQ(paneWidth(panes.rightForm), 300);
}

// The resize callback goes with the object: a form that outlives it calls nothing.
TEST(KwPanedForm, AFormOutlivingItsObjectRunsNoResizeCallback) {
  ZTCL_WIDGET_SHELL(shell);
  KwPanedForm* panes = new KwPanedForm;
  makePanes(shell, *panes, 1);
  Widget form = panes->form;
  EXPECT_EQ(XtHasCallbacks(form, XmNresizeCallback), XtCallbackHasSome);
  delete panes;
  EXPECT_EQ(XtHasCallbacks(form, XmNresizeCallback), XtCallbackHasNone);
  XtResizeWidget(form, 350, 100, 0);
}

}  // namespace ZTCL_TEST_FILE_ID
