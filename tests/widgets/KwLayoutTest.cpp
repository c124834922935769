/*
 * Tests two layout helpers on Motif forms. KwRowLayout gives all its buttons the widest button's
 * size and places each group as a centred row through left offsets. KwSpringBox centres one child
 * and spreads several with equal gaps. The helpers build fixed-size forms inside a realised 600 by
 * 400 container, so no form shrinks to its children and the expected pixel offsets stay exact.
 */
#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>

#include <cstdlib>

#include "widgets/KwArgList.h"
#include "widgets/KwRowLayout.h"
#include "widgets/KwSpringBox.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A managed form of the given size that keeps it.
Widget fixedForm(Widget parent, Dimension width, Dimension height) {
  // XmRESIZE_NONE stops the form from resizing to its children, so the width given is the width
  // the layout divides.
  return XtVaCreateManagedWidget("row", xmFormWidgetClass, parent, XmNwidth, width, XmNheight, height,
                                 XmNresizePolicy, XmRESIZE_NONE, static_cast<void*>(nullptr));
}

// A realized shell holding a large form; forms in it keep their own size.
Widget container(widgettest::Shell& shell) {
  Widget form = fixedForm(shell.shell(), 600, 400);
  // Realised before any layout so that XmNx reports placed positions.
  XtRealizeWidget(shell.shell());
  return form;
}

// A managed button whose preferred size is the size given.
Widget fixedButton(Widget parent, const char* name, Dimension width, Dimension height) {
  // recomputeSize False keeps the given size whatever the label text, so the widths compared in
  // the tests are exact.
  return XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNrecomputeSize, False, XmNwidth, width,
                                 XmNheight, height, static_cast<void*>(nullptr));
}

int leftOffset(Widget w) {
  int offset = -1;
  XtVaGetValues(w, XmNleftOffset, &offset, static_cast<void*>(nullptr));
  return offset;
}

Position xOf(Widget w) {
  Position x = 0;
  XtVaGetValues(w, XmNx, &x, static_cast<void*>(nullptr));
  return x;
}

}  // namespace

TEST(KwRowLayout, CentresTheRowWithWiderOuterMargins) {
  ZTCL_WIDGET_SHELL(shell);
  // With n buttons of width 80 in width W, the free space is F = W - 80n; the expected numbers fit
  // each outer margin taking two parts and each gap one part, e.g. two buttons give 5 parts of 48,
  // so the first starts at 96 and the second at 96 + 80 + 48 = 224.
  struct Case {
    Dimension formWidth;
    int buttons;
    int offsets[2];
  } cases[] = {
      {400, 1, {160}},     // F = 320, x = 320 * 1 / 2
      {400, 2, {96, 224}}, // F = 240, x = 480 / 5 = 96, gap 48
      {100, 2, {0, 80}},   // narrower than the buttons: side by side from the left
  };
  Widget area = container(shell);
  for (const Case& c : cases) {
    // Each case gets its own form so the previous case's buttons and offsets can't leak into it.
    Widget form = fixedForm(area, c.formWidth, 60);
    KwRowLayout row;
    Widget buttons[2] = {};
    for (int i = 0; i < c.buttons; ++i) {
      buttons[i] = fixedButton(form, i ? "second" : "first", 80, 30);
      row.add(buttons[i]);
    }
    row.relayout();
    // The uniform width is that of the widest button, here every button's 80.
    EXPECT_EQ(row.uniformWidth(), 80);
    for (int i = 0; i < c.buttons; ++i) {
      EXPECT_EQ(leftOffset(buttons[i]), c.offsets[i]) << c.formWidth << " " << c.buttons << " " << i;
      EXPECT_EQ(xOf(buttons[i]), c.offsets[i]) << c.formWidth << " " << c.buttons << " " << i;
    }
    XtDestroyWidget(form);
    EXPECT_EQ(row.widgetCount(), 0);  // the form's destruction empties the row
  }
}

TEST(KwRowLayout, GivesEveryButtonTheWidestWidthAndEachGroupItsRow) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = fixedForm(container(shell), 400, 60);
  KwRowLayout row;
  Widget narrow = fixedButton(form, "narrow", 50, 20);
  Widget wide = fixedButton(form, "wide", 80, 30);
  Widget below = fixedButton(form, "below", 60, 25);
  row.add(narrow);
  row.add(wide);
  // Starts a new group at index 2, so the group sizes are 2 and 1.
  row.addGroupStart(2);
  row.add(below);
  EXPECT_EQ(row.groupSize(0), 2);
  EXPECT_EQ(row.groupSize(1), 1);
  EXPECT_TRUE(row.allChildrenOf(form));
  EXPECT_FALSE(row.allChildrenOf(shell.shell()));
  row.relayout();
  Dimension width = 0, height = 0;
  for (Widget w : {narrow, wide, below}) {
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
    EXPECT_EQ(width, 80) << XtName(w);
    EXPECT_EQ(height, 30) << XtName(w);
  }
  // Each group is laid out as its own row: the first pair takes the two-button offsets 96 and 224,
  // while "below", alone in its group, is centred at (400 - 80) / 2 = 160, all at width 80 and the
  // tallest height, 30.
  EXPECT_EQ(leftOffset(narrow), 96);
  EXPECT_EQ(leftOffset(wide), 224);
  EXPECT_EQ(leftOffset(below), 160);
}

TEST(KwSpringBox, CentresItsChildAndSpreadsSeveral) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = fixedForm(container(shell), 400, 200);
  KwArgList args;
  // Attached on all four sides so the box fills the 400 by 200 form, which the centre checks at
  // 200 and 100 rely on.
  args.attachForm("LRTB");
  KwSpringBox box;
  Widget boxForm = box.create(form, "spring", args);
  Widget button = fixedButton(boxForm, "only", 80, 30);
  box.manage();
  box.relayout();
  Position x = 0, y = 0;
  XtVaGetValues(button, XmNx, &x, XmNy, &y, static_cast<void*>(nullptr));
  // An 80 by 30 button is centred when x + 40 is 200 and y + 15 is 100; one pixel is allowed for
  // rounding.
  EXPECT_LE(std::abs(x + 40 - 200), 1);
  EXPECT_LE(std::abs(y + 15 - 100), 1);

  // Two children in a column: three equal gaps of (200 - 60) / 3 along it.
  Widget second = fixedButton(boxForm, "second", 80, 30);
  box.setVertical(true);
  // attach() runs again after the second child is added and the direction changed, before relayout
  // places both children.
  box.attach();
  box.relayout();
  Position y1 = 0, y2 = 0;
  XtVaGetValues(button, XmNx, &x, XmNy, &y1, static_cast<void*>(nullptr));
  XtVaGetValues(second, XmNy, &y2, static_cast<void*>(nullptr));
  EXPECT_LE(std::abs(x + 40 - 200), 1);
  // 140 / 3 is about 46.7, so the first top is near 47 and the second comes after 30 pixels and
  // another gap, near 124.
  EXPECT_LE(std::abs(y1 - 47), 1);
  EXPECT_LE(std::abs(y2 - (47 + 30 + 47)), 1);
}

}  // namespace ZTCL_TEST_FILE_ID
