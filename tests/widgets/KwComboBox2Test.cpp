#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/TextF.h>

#include "widgets/KwArgList.h"
#include "widgets/KwComboBox2.h"
#include "widgets/KwXmList.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A realized shell at (x, y) holding a form of fixed size.
Widget container(widgettest::Shell& shell, Position x, Position y) {
  XtVaSetValues(shell.shell(), XmNx, x, XmNy, y, static_cast<void*>(nullptr));
  Widget form = XtVaCreateManagedWidget("area", xmFormWidgetClass, shell.shell(), XmNwidth, 300, XmNheight, 45,
                                        XmNresizePolicy, XmRESIZE_NONE, static_cast<void*>(nullptr));
  XtRealizeWidget(shell.shell());
  return form;
}

int gChanges = 0;
void countChange(KwComboBox2*, void*) { ++gChanges; }

// A box of three items at the form's left with the offset.
void makeBox(KwComboBox2& box, Widget area, const char* name, int left) {
  box.valueChangedProc = countChange;
  KwArgList args;
  args.attachForm("L", left);
  args.attachForm("T");
  box.setColumns(10);
  box.create(area, name, args);
  box.addItem("one", nullptr);
  box.addItem("two", nullptr);
  box.addItem("three", nullptr);
  box.manage();
}

struct Geometry {
  Position x, y;
  Dimension width, height;
};

Geometry rootGeometry(Widget w) {
  Geometry g = {};
  XtVaGetValues(w, XmNwidth, &g.width, XmNheight, &g.height, static_cast<void*>(nullptr));
  XtTranslateCoords(w, 0, 0, &g.x, &g.y);
  return g;
}

// A button event at a point of the list (dx, dy from its corner), dispatched to the popup shell.
void buttonEvent(KwComboBox2& box, int type, unsigned button, int dx, int dy) {
  Widget list = box.xmList()->widget();
  Geometry g = rootGeometry(list);
  XEvent event = {};
  event.xbutton.type = type;
  event.xbutton.display = XtDisplay(list);
  event.xbutton.window = XtWindow(list);
  event.xbutton.button = button;
  event.xbutton.x_root = g.x + dx;
  event.xbutton.y_root = g.y + dy;
  XtDispatchEventToWidget(box.popupShell(), &event);
}

void clickArrow(KwComboBox2& box) { XtCallCallbacks(box.arrowButton(), XmNactivateCallback, nullptr); }

}  // namespace

TEST(KwComboBox2, ArrowReleaseIsIgnoredAndASecondArrowClickAccepts) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = container(shell, 0, 0);
  KwComboBox2 box;
  makeBox(box, area, "combo", 0);
  gChanges = 0;
  EXPECT_EQ(box.text(), "one");  // read-only: the first item at once
  EXPECT_EQ(box.rememberedPosition(), 1);
  clickArrow(box);
  ASSERT_TRUE(box.isOpen());
  buttonEvent(box, ButtonRelease, Button1, 10, 5);
  EXPECT_TRUE(box.isOpen());
  XmListSelectPos(box.xmList()->widget(), 2, False);
  clickArrow(box);
  EXPECT_FALSE(box.isOpen());
  EXPECT_EQ(box.text(), "two");
  EXPECT_EQ(box.rememberedPosition(), 2);
  EXPECT_EQ(gChanges, 1);
  // Choosing the chosen item again calls nothing, unless asked to always notify.
  clickArrow(box);
  clickArrow(box);
  EXPECT_EQ(gChanges, 1);
  box.alwaysNotify = 1;
  clickArrow(box);
  clickArrow(box);
  EXPECT_EQ(gChanges, 2);
}

TEST(KwComboBox2, WheelButtonsNeverChooseAndAPressOutsideCloses) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = container(shell, 0, 0);
  KwComboBox2 box;
  makeBox(box, area, "combo", 0);
  gChanges = 0;
  clickArrow(box);
  box.ignoreNextRelease = 0;
  XmListSelectPos(box.xmList()->widget(), 3, False);
  for (unsigned button : {Button4, Button5}) {
    buttonEvent(box, ButtonPress, button, 10, 5);
    EXPECT_EQ(box.pressedInList, 0);
    buttonEvent(box, ButtonRelease, button, 10, 5);
    EXPECT_TRUE(box.isOpen());
  }
  // Pressed in the list, released outside it: still a choice.
  buttonEvent(box, ButtonPress, Button1, 10, 5);
  EXPECT_EQ(box.pressedInList, 1);
  buttonEvent(box, ButtonRelease, Button1, -200, 5);
  EXPECT_FALSE(box.isOpen());
  EXPECT_EQ(box.text(), "three");
  EXPECT_EQ(gChanges, 1);
  // A press outside the popup closes it and keeps the choice and the text.
  clickArrow(box);
  XmListSelectPos(box.xmList()->widget(), 1, False);
  buttonEvent(box, ButtonPress, Button1, 10, -100);
  EXPECT_FALSE(box.isOpen());
  EXPECT_EQ(box.text(), "three");
  EXPECT_EQ(box.rememberedPosition(), 3);
  EXPECT_EQ(gChanges, 1);
}

TEST(KwComboBox2, PopupNearTheScreenBottomOpensAbove) {
  ZTCL_WIDGET_SHELL(shell);
  int screenHeight = HeightOfScreen(XtScreen(shell.shell()));
  Widget area = container(shell, 0, Position(screenHeight - 50));
  KwComboBox2 inside, right;
  makeBox(inside, area, "inside", 10);
  makeBox(right, area, "right", 150);
  for (KwComboBox2* box : {&inside, &right}) {
    Geometry field = rootGeometry(box->textField());
    clickArrow(*box);
    ASSERT_TRUE(box->isOpen());
    Geometry popup = {};
    XtVaGetValues(box->popupShell(), XmNx, &popup.x, XmNy, &popup.y, XmNwidth, &popup.width, XmNheight,
                  &popup.height, static_cast<void*>(nullptr));
    Dimension innerWidth = 0;
    XtVaGetValues(box->innerForm(), XmNwidth, &innerWidth, static_cast<void*>(nullptr));
    EXPECT_GT(popup.height, 20);
    EXPECT_EQ(popup.y + popup.height, field.y);
    EXPECT_EQ(popup.x, field.x - 4);
    EXPECT_EQ(popup.width, innerWidth + 4);
    clickArrow(*box);
  }
  // Never left of 0.
  Geometry field = rootGeometry(inside.textField());
  ASSERT_EQ(field.x, 10);
  XtVaSetValues(shell.shell(), XmNx, -8, static_cast<void*>(nullptr));
  clickArrow(inside);
  Position x = -1;
  XtVaGetValues(inside.popupShell(), XmNx, &x, static_cast<void*>(nullptr));
  EXPECT_EQ(x, 0);
  clickArrow(inside);
}

TEST(KwComboBox2, ItemsDataAndTheRememberedPosition) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = container(shell, 0, 0);
  int cells[5];
  KwComboBox2 box;
  box.setEditable(true);
  box.create(area, "combo");
  gChanges = 0;
  box.valueChangedProc = countChange;
  for (int i = 0; i < 4; ++i) box.addItem(KtStr().sprintf("item%d", i + 1), &cells[i]);
  EXPECT_EQ(box.text(), "");  // editable: nothing chosen yet
  EXPECT_FALSE(box.xmList()->hasSelection());

  box.selectData(&cells[2], true);
  EXPECT_EQ(box.text(), "item3");
  EXPECT_EQ(gChanges, 1);
  box.selectData(&cells[4], true);  // carried by no item: nothing changes
  EXPECT_EQ(box.rememberedPosition(), 3);
  EXPECT_EQ(gChanges, 1);
  EXPECT_FALSE(box.removeData(&cells[4]));
  EXPECT_FALSE(box.removeItems(&cells[4], 1));
  EXPECT_FALSE(box.removeItems(&cells[3], 2));  // past the end
  EXPECT_EQ(box.xmList()->itemCount(), 4);

  // Removing an item before the chosen one keeps the choice on its item.
  EXPECT_TRUE(box.removeData(&cells[0]));
  EXPECT_EQ(box.rememberedPosition(), 2);
  EXPECT_EQ(box.xmList()->selectedPos(), 2);
  box.replaceItemText(&cells[2], "third");
  EXPECT_EQ(box.text(), "third");
  box.swapData(&cells[1], &cells[3]);
  KtDArray<void*> data;
  box.itemData(data);
  ASSERT_EQ(data.count(), 3);
  EXPECT_EQ(data[0], &cells[3]);
  EXPECT_EQ(data[2], &cells[1]);

  // Removing the chosen run empties the text; the last item leaves one column.
  EXPECT_TRUE(box.removeItems(&cells[2], 2));
  EXPECT_EQ(box.text(), "");
  EXPECT_EQ(box.rememberedPosition(), 0);
  box.removePos(1);
  short columns = 0;
  int maxLength = 0;
  XtVaGetValues(box.textField(), XmNcolumns, &columns, XmNmaxLength, &maxLength, static_cast<void*>(nullptr));
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(maxLength, 1);
  EXPECT_EQ(box.columns(), 1);
}

TEST(KwComboBox2, TclOptionsReachTheTextField) {
  ZTCL_WIDGET_SHELL(shell);
  shell.eval(".widget.createform f");
  shell.eval(".widget.f.createkwcombobox c -maxLength 12 -editable 1 -labelString Take");
  Widget top = shell.widget(".widget.f.c");
  ASSERT_NE(top, nullptr);
  Widget field = XtNameToWidget(top, "*comboBoxText");
  ASSERT_NE(field, nullptr);
  short columns = 0;
  Boolean editable = False;
  XtVaGetValues(field, XmNcolumns, &columns, XmNeditable, &editable, static_cast<void*>(nullptr));
  EXPECT_EQ(columns, 12);
  EXPECT_TRUE(editable);
  EXPECT_EQ(widgettest::resourceText(XtNameToWidget(top, "label"), XmNlabelString), "Take");
  EXPECT_EQ(shell.tclClass(".widget.f.c"), "KwComboBox");
  shell.eval(".widget.f.createkwlist l");
  EXPECT_EQ(shell.tclClass(".widget.f.l"), "KwList");
  // Destroyed with the tree, the box forgets its widgets; the wrappers delete it at the end.
  shell.eval(".widget.f.destroy");
}

// While the focus is in a box, the forms above it name its hidden default
// button. Destroyed then, the box leaves the focus to the field beside it, and
// Motif writes into no freed button on the way (AddressSanitizer sees Xt's
// copies into it).
TEST(KwComboBox2, DestroyedWhileHoldingTheFocus) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = container(shell, 0, 0);
  Widget keep = XtVaCreateManagedWidget("keep", xmTextFieldWidgetClass, area, XmNrightAttachment, XmATTACH_FORM,
                                        XmNtopAttachment, XmATTACH_FORM, XmNcolumns, 5,
                                        static_cast<void*>(nullptr));
  KwComboBox2 box;
  makeBox(box, area, "combo", 0);
  XmProcessTraversal(box.textField(), XmTRAVERSE_CURRENT);
  ASSERT_EQ(XmGetFocusWidget(area), box.textField());
  XtDestroyWidget(box.topForm());
  EXPECT_EQ(box.topForm(), nullptr);
  EXPECT_EQ(XmGetFocusWidget(area), keep);
}

}  // namespace ZTCL_TEST_FILE_ID
