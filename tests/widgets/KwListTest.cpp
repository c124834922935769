/*
 * Tests KwList on a realized Motif shell. Each test sets a list up in a fixed-size form from
 * listContainer, then checks widget sizes, names, sensitivity and the order of procedure calls.
 * Width, buttons, policy and procedures are set before create; items are added after create.
 * XmUpdateDisplay or refreshAndManage settles layout before anything is measured. ListRecorder
 * closures write tags into a shared log, so the order of calls can be compared as a vector.
 */
#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Form.h>
#include <Xm/List.h>

#include <string>
#include <vector>

#include "widgets/KwArgList.h"
#include "widgets/KwList.h"
#include "widgets/KwStyle.h"
#include "widgets/KwXmList.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A realized shell holding a large form of fixed size.
Widget listContainer(widgettest::Shell& shell) {
  // XmRESIZE_NONE keeps the form at 600 x 400 whatever its children ask for, so the widths
  // measured later come from the children's own geometry.
  Widget form = XtVaCreateManagedWidget("area", xmFormWidgetClass, shell.shell(), XmNwidth, 600, XmNheight, 400,
                                        XmNresizePolicy, XmRESIZE_NONE, static_cast<void*>(nullptr));
  // The shell is realized before any list is created, so widgets managed later in the tests get
  // real windows and can be sized by XmUpdateDisplay.
  XtRealizeWidget(shell.shell());
  return form;
}

Dimension widthOf(Widget w) {
  Dimension width = 0;
  XtVaGetValues(w, XmNwidth, &width, static_cast<void*>(nullptr));
  return width;
}

Position yOf(Widget w) {
  Position y = 0;
  XtVaGetValues(w, XmNy, &y, static_cast<void*>(nullptr));
  return y;
}

// Appends its tag to the log when called.
struct ListRecorder {
  std::vector<std::string>* log;
  const char* tag;
  // Matches the (KwList*, void*) procedure type that KwList takes; the closure is the ListRecorder
  // passed with it.
  static void call(KwList*, void* closure) {
    ListRecorder* r = static_cast<ListRecorder*>(closure);
    r->log->push_back(r->tag);
  }
};

// Every text gets a null data entry so both arrays have the same count; ItemsTextsAndScrolling
// shows appendItems stops at the shorter one.
void addItems(KwList& list, std::initializer_list<const char*> texts) {
  KtArray<KtStr> array;
  KtArray<void*> data;
  for (const char* text : texts) {
    array.append(text);
    data.append(nullptr);
  }
  list.appendItems(array, data);
}

}  // namespace

TEST(KwList, WidthInCharactersIsTheSamplesWidth) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = listContainer(shell);
  KwList list;
  // Six characters, to be compared below with a plain list holding the six-character sample
  // "WiWiWi".
  list.setWidthInChars(6);
  list.create(area, "sized");
  list.manage();
  // A plain list of the same style that holds the sample text itself.
  XmString sample = XmStringCreateLocalized(const_cast<char*>("WiWiWi"));
  Widget plain = XmCreateScrolledList(area, const_cast<char*>("plain"), nullptr, 0);
  // The shadow and highlight thicknesses come from KwList's style, and XmVARIABLE sizes the list
  // to its item, so the only difference left is the sample text.
  XtVaSetValues(plain, XmNitems, &sample, XmNitemCount, 1, XmNshadowThickness, KwShadowThickness(),
                XmNhighlightThickness, KwHighlightThickness(), XmNlistSizePolicy, XmVARIABLE,
                static_cast<void*>(nullptr));
  XmStringFree(sample);
  XtManageChild(plain);
  XtManageChild(XtParent(plain));
  XmUpdateDisplay(area);
  EXPECT_EQ(widthOf(list.listWidget()), widthOf(plain));
  // Rules out both lists agreeing only because both collapsed to a tiny width.
  EXPECT_GT(widthOf(plain), 20);
  // The sample only sets the width; the KwList itself holds no items.
  EXPECT_EQ(list.xmList()->itemCount(), 0);
  int count = 0;
  list.xmList()->dataArray(&count);
  EXPECT_EQ(count, 0);
}

TEST(KwList, ButtonRowsAndNames) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = listContainer(shell);
  KwList list;
  for (int i = 0; i < 5; ++i) {
    // Breaks before buttons 2 and 4 give the rows {0,1}, {2,3} and {4}, which the y positions
    // below check.
    if (i == 2 || i == 4) list.addButtonBreak();
    list.addButton(KtStr().sprintf("B%d", i), nullptr, nullptr, false, false);
  }
  list.setTitle("Takes");
  list.create(area, "rows");
  list.manage();
  XmUpdateDisplay(area);
  std::vector<Position> ys;
  for (int i = 0; i < 5; ++i) {
    Widget b = list.button(i)->button;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(XtName(b)), "button" + std::to_string(i));
    ys.push_back(yOf(b));
  }
  EXPECT_EQ(ys[0], ys[1]);
  EXPECT_GT(ys[2], ys[1]);
  EXPECT_EQ(ys[2], ys[3]);
  EXPECT_GT(ys[4], ys[3]);
  EXPECT_NE(list.titleLabel(), nullptr);
  EXPECT_EQ(widgettest::resourceText(list.titleLabel(), XmNlabelString), "Takes");

  // The move box's entry counts in the names.
  KwList withBox;
  withBox.addButton("Up", nullptr, nullptr, false, false);
  // The move box takes index 1 between the two buttons, so button(1) is null and "Down" is named
  // button2.
  withBox.enableMoveButtons("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  withBox.addButton("Down", nullptr, nullptr, false, false);
  withBox.create(area, "withBox");
  EXPECT_EQ(std::string(XtName(withBox.button(0)->button)), "button0");
  EXPECT_EQ(withBox.button(1), nullptr);
  EXPECT_EQ(std::string(XtName(withBox.button(2)->button)), "button2");
}

TEST(KwList, ButtonSensitivityFollowsTheSelection) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = listContainer(shell);
  std::vector<std::string> log;
  ListRecorder unselected{&log, "unselect"};
  KwList list;
  list.addButton("Fixed", nullptr, nullptr, false, false);
  list.addButton("Needs", nullptr, nullptr, true, false);
  // Sensitive only when exactly two items are selected.
  list.addCheckedButton("Checked", nullptr, [](KwList* l, void*) { return l->selectedCount() == 2; }, nullptr,
                        false);
  // Policy 2 maps to XmMULTIPLE_SELECT, so the positions selected below add up instead of
  // replacing each other.
  list.setSelectionPolicy(2);
  list.setUnselectProc(ListRecorder::call, &unselected);
  list.create(area, "sensitive");
  addItems(list, {"a", "b", "c"});
  list.refreshAndManage();
  auto sensitive = [&](int i) { return bool(XtIsSensitive(list.button(i)->button)); };
  EXPECT_TRUE(sensitive(0));
  EXPECT_FALSE(sensitive(1));
  EXPECT_FALSE(sensitive(2));
  KtArray<int> positions;
  positions.append(1);
  EXPECT_TRUE(list.selectPositions(positions, false));
  EXPECT_TRUE(sensitive(1));
  EXPECT_FALSE(sensitive(2));
  positions.append(3);
  // Positions are now {1, 3}: two selected, so the checked button turns sensitive.
  list.selectPositions(positions, false);
  EXPECT_TRUE(sensitive(2));
  list.deselectAll();
  EXPECT_TRUE(sensitive(0));
  EXPECT_FALSE(sensitive(1));
  EXPECT_FALSE(sensitive(2));
  // Only deselectAll called the unselect procedure; the selectPositions calls above added nothing
  // to the log.
  EXPECT_EQ(log, std::vector<std::string>{"unselect"});
  // A user's selection comes through the Motif callback and refreshes too.
  XmListSelectPos(list.listWidget(), 2, True);
  EXPECT_TRUE(sensitive(1));
}

TEST(KwList, DefaultActionRunsEverySensitiveDefaultButtonThenTheProcedure) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = listContainer(shell);
  std::vector<std::string> log;
  ListRecorder first{&log, "first"}, plain{&log, "plain"}, needs{&log, "needs"}, last{&log, "last"},
      action{&log, "action"}, selected{&log, "select"};
  KwList list;
  // The fourth argument asks for a selection and the fifth marks a default button; "Plain" is not
  // a default button.
  list.addButton("First", ListRecorder::call, &first, false, true);
  list.addButton("Plain", ListRecorder::call, &plain, false, false);
  list.addButton("Needs", ListRecorder::call, &needs, true, true);
  list.addButton("Last", ListRecorder::call, &last, false, true);
  list.setDefaultActionProc(ListRecorder::call, &action);
  list.setBrowseSelectionProc(ListRecorder::call, &selected);
  list.create(area, "defaults");
  addItems(list, {"a"});
  list.refreshAndManage();
  XmListCallbackStruct data = {};
  data.reason = XmCR_DEFAULT_ACTION;
  XtCallCallbacks(list.listWidget(), XmNdefaultActionCallback, &data);
  // With nothing selected, "Needs" is insensitive and skipped; the default-action procedure runs
  // after the buttons.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "last", "action"}));
  log.clear();
  // Passing true notifies, so only the browse selection procedure runs.
  list.xmList()->selectPos(1, true);
  EXPECT_EQ(log, std::vector<std::string>{"select"});
  log.clear();
  XtCallCallbacks(list.listWidget(), XmNdefaultActionCallback, &data);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "needs", "last", "action"}));
  // A button press runs its own procedure.
  XtCallCallbacks(list.button(1)->button, XmNactivateCallback, nullptr);
  EXPECT_EQ(log.back(), "plain");
}

TEST(KwList, PolicyNumbersMapToMotif) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = listContainer(shell);
  struct Case {
    int policy;
    unsigned char motif;
  } cases[] = {{0, XmSINGLE_SELECT}, {1, XmBROWSE_SELECT}, {2, XmMULTIPLE_SELECT}, {3, XmEXTENDED_SELECT},
               {7, XmBROWSE_SELECT}, {-1, XmBROWSE_SELECT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    KwList list;
    list.setSelectionPolicy(c.policy);
    EXPECT_EQ(list.selectionPolicy(), c.policy);
    list.create(area, "policy");
    unsigned char motif = 0;
    XtVaGetValues(list.listWidget(), XmNselectionPolicy, &motif, static_cast<void*>(nullptr));
    EXPECT_EQ(motif, c.motif);
    EXPECT_EQ(list.items().selectionPolicy(), c.motif);
  }
  // Changed after creation, the widget follows.
  KwList list;
  list.create(area, "later");
  list.setSelectionPolicy(2);
  unsigned char motif = 0;
  XtVaGetValues(list.listWidget(), XmNselectionPolicy, &motif, static_cast<void*>(nullptr));
  EXPECT_EQ(motif, XmMULTIPLE_SELECT);
}

TEST(KwList, TreeDestroyedFromOutsideLeavesABareList) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = listContainer(shell);
  // The list gets its own parent, so destroying holder takes the list's whole widget tree while
  // the KwList object lives on.
  Widget holder = widgettest::managedForm(area, "holder");
  KwList list;
  list.addButton("A", nullptr, nullptr, true, false);
  list.addButtonBreak();
  list.addButton("B", nullptr, nullptr, false, false);
  list.enableMoveButtons("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  list.create(holder, "doomed");
  addItems(list, {"a", "b"});
  XtDestroyWidget(holder);
  // Destroying the tree clears the object's buttons and widget pointers.
  EXPECT_EQ(list.buttonCount(), 0);
  EXPECT_EQ(list.topForm(), nullptr);
  EXPECT_EQ(list.xmList(), nullptr);
  list.refresh();  // nothing left to touch
  list.create(area, "again");
  // The buttons went with the old tree, so the new list has no button form, and no items carry
  // over.
  EXPECT_EQ(list.buttonForm(), nullptr);
  EXPECT_EQ(list.xmList()->itemCount(), 0);
}

TEST(KwList, ItemsTextsAndScrolling) {
  ZTCL_WIDGET_SHELL(shell);
  Widget area = listContainer(shell);
  KwList list;
  // Three visible rows make the nine items scroll, so showPosition has to move the view.
  list.setVisibleItemCount(3);
  list.setSelectionPolicy(2);
  list.create(area, "scrolled");
  list.manage();
  int cells[10];
  KtList<KtStr> texts;
  KtList<void*> data;
  for (int i = 0; i < 10; ++i) {
    texts.append(KtStr().sprintf("item%d", i + 1));
    if (i < 9) data.append(&cells[i]);  // one text more than data: the walk stops at nine
  }
  list.appendItems(texts, data);
  ASSERT_EQ(list.xmList()->itemCount(), 9);
  KtDArray<KtStr> all;
  list.itemTexts(all);
  EXPECT_STREQ(all[8].chars(), "item9");

  KwXmList* items = list.xmList();
  list.showPosition(7);
  // The view starts at rows 1-3; 7 lies below it, so it becomes the bottom row and the top is 5.
  EXPECT_EQ(items->bottomItemPosition(), 7);
  list.showPosition(2);
  // With rows 5-7 in view, 2 lies above, so it becomes the top row.
  EXPECT_EQ(items->topItemPosition(), 2);
  list.showPosition(3);  // visible already: nothing moves
  EXPECT_EQ(items->topItemPosition(), 2);
  KtArray<void*> chosen;
  chosen.append(&cells[8]);
  chosen.append(&cells[5]);
  // cells[8] is item9 and cells[5] is item6; the selection comes back in list order, item6 first.
  EXPECT_TRUE(list.selectData(chosen, false));
  list.showSelection();  // the first selected item ends up visible
  // The first selected item is at position 6, so 6 must lie between the top and bottom rows.
  EXPECT_LE(items->topItemPosition(), 6);
  EXPECT_GE(items->bottomItemPosition(), 6);
  KtDArray<KtStr> selected;
  list.selectedTexts(selected);
  ASSERT_EQ(selected.count(), 2);
  EXPECT_STREQ(selected[0].chars(), "item6");

  list.setItemText(&cells[5], "sixth", true);
  KtArray<int> positions;
  list.selectedPositions(positions);
  ASSERT_EQ(positions.count(), 2);
  // Both items stay selected after the text change, and item6 keeps position 6.
  EXPECT_EQ(positions[0], 6);
  EXPECT_STREQ(items->itemText(6), "sixth");
  list.showData(&cells[0]);
  // cells[0] is at position 1, above the current view, so the list scrolls it to the top.
  EXPECT_EQ(items->topItemPosition(), 1);
  EXPECT_NE(list.verticalScrollBar(), nullptr);
}

}  // namespace ZTCL_TEST_FILE_ID
