/*
 * Tests KwXmList, which keeps a pointer beside each item of a Motif list, and KwListItems built on
 * it. ListFixture builds a scrolled list of four items, a to d, whose pointers are addresses
 * inside its own cells array. data() maps each pointer back to a cell index, so texts, pointers
 * and selection can be compared as plain vectors. A table of cases runs one operation on a fresh
 * fixture each time and checks that texts and pointers stay in step and the selection goes with
 * them. Further tests cover selection queries, notification, record-based edits through
 * KwListItems, and whether selected rows are drawn at once.
 */
#include "tests/widgets/ListTestSupport.h"

#include <Xm/List.h>

#include <vector>

#include "widgets/KwListItems.h"
#include "widgets/KwXmList.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Four items "a" to "d" carrying cells[0] to cells[3], in a list of the policy.
struct ListFixture {
  ListFixture(widgettest::Shell& shell, unsigned char policy) {
    widget = XmCreateScrolledList(shell.shell(), const_cast<char*>("list"), nullptr, 0);
    XtVaSetValues(widget, XmNselectionPolicy, policy, static_cast<void*>(nullptr));
    list = new KwXmList(widget);
    for (int i = 0; i < 4; ++i) list->appendItem(std::string(1, char('a' + i)).c_str(), &cells[i]);
  }
  // Deletes the wrapper first, then destroys the scrolled window that XmCreateScrolledList put
  // around the list, which takes the list with it.
  ~ListFixture() {
    delete list;
    XtDestroyWidget(XtParent(widget));
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    // Positions count from 1, as in Motif, up to itemCount.
    for (int p = 1; p <= list->itemCount(); ++p) out.push_back(list->itemText(p));
    return out;
  }
  // The cell index behind every item; -1 for a pointer that is no cell.
  std::vector<int> data() const {
    std::vector<int> out;
    int count = 0;
    void* const* all = list->dataArray(&count);
    for (int i = 0; i < count; ++i) {
      int index = -1;
      // Scans all six cells, including the two that no item starts with, so inserted pointers map
      // as well.
      for (int c = 0; c < 6; ++c)
        if (all[i] == &cells[c]) index = c;
      out.push_back(index);
    }
    return out;
  }
  std::vector<int> selected() const {
    KtArray<int> positions;
    list->selectedPositions(positions);
    return std::vector<int>(positions.begin(), positions.end());
  }

  int cells[6] = {};  // 4 and 5 are in no item until a case puts them there
  Widget widget;
  KwXmList* list;
};

}  // namespace

TEST(KwXmList, OperationsKeepTheDataInStepWithTheItems) {
  ZTCL_WIDGET_SHELL(shell);
  using Fixture = ListFixture;
  // Each case acts on a fresh four-item fixture and gives the texts, cell indices and selected
  // positions it expects afterwards.
  struct Case {
    const char* name;
    unsigned char policy;
    bool (*act)(Fixture& f);  // its answer, where the operation has one
    bool answer;
    std::vector<std::string> texts;
    std::vector<int> data;
    std::vector<int> selected;
  } cases[] = {
      {"insert past the end appends", XmBROWSE_SELECT,
       [](Fixture& f) { f.list->insertItem("e", &f.cells[4], 9); return true; }, true,
       {"a", "b", "c", "d", "e"}, {0, 1, 2, 3, 4}, {}},
      {"insert before a position", XmBROWSE_SELECT,
       [](Fixture& f) { f.list->insertItem("e", &f.cells[4], 2); return true; }, true,
       {"a", "e", "b", "c", "d"}, {0, 4, 1, 2, 3}, {}},
      {"several inserted in the middle", XmBROWSE_SELECT,
       [](Fixture& f) {
         const char* texts[] = {"x", "y"};
         void* data[] = {&f.cells[4], &f.cells[5]};
         // Two items inserted at position 3 land before c: a, b, x, y, c, d.
         f.list->insertItems(texts, data, 2, 3);
         return true;
       },
       true, {"a", "b", "x", "y", "c", "d"}, {0, 1, 4, 5, 2, 3}, {}},
      {"the first of two equal pointers wins", XmBROWSE_SELECT,
       [](Fixture& f) {
         // Item 3 now carries cells[1] just as item 2 does; lookup by pointer finds position 2
         // first, and replaceData changes only that item, giving {0, 4, 1, 3}.
         f.list->setDataAt(3, &f.cells[1]);
         return f.list->positionOf(&f.cells[1]) == 2 && f.list->replaceData(&f.cells[1], &f.cells[4]);
       },
       true, {"a", "b", "c", "d"}, {0, 4, 1, 3}, {}},
      {"a selected item's new text stays selected", XmBROWSE_SELECT,
       [](Fixture& f) { f.list->selectPos(2, false); f.list->replaceItem(2, "B"); return true; }, true,
       {"a", "B", "c", "d"}, {0, 1, 2, 3}, {2}},
      {"an unselected item's new text selects nothing", XmBROWSE_SELECT,
       [](Fixture& f) { f.list->replaceItem(3, "C"); return true; }, true, {"a", "b", "C", "d"}, {0, 1, 2, 3}, {}},
      {"browse takes only the first position", XmBROWSE_SELECT,
       [](Fixture& f) {
         int positions[] = {3, 1};
         // Browse keeps a single item, so only positions[0], 3, is used.
         return f.list->selectPositions(positions, 2, false);
       },
       true, {"a", "b", "c", "d"}, {0, 1, 2, 3}, {3}},
      {"browse with an invalid first position clears", XmBROWSE_SELECT,
       [](Fixture& f) {
         f.list->selectPos(2, false);
         int positions[] = {7, 1};
         // 7 is past the four items: browse selects nothing, clears the earlier selection of 2 and
         // answers false.
         return f.list->selectPositions(positions, 2, false);
       },
       false, {"a", "b", "c", "d"}, {0, 1, 2, 3}, {}},
      {"multiple takes the valid positions and answers false", XmMULTIPLE_SELECT,
       [](Fixture& f) {
         f.list->selectPos(1, false);
         int positions[] = {2, 0, 4, 4, 9};
         // 0 and 9 are invalid and 4 comes twice; the valid 2 and 4 replace the earlier selection
         // of 1, and the answer is false because some positions were invalid.
         return f.list->selectPositions(positions, 5, false);
       },
       false, {"a", "b", "c", "d"}, {0, 1, 2, 3}, {2, 4}},
      {"deleting positions drops their data", XmBROWSE_SELECT,
       [](Fixture& f) {
         int positions[] = {4, 2, 0, 2};
         // The 0 and the repeated 2 change nothing more: positions 2 and 4 go, leaving a and c.
         f.list->deletePositions(positions, 4);
         return true;
       },
       true, {"a", "c"}, {0, 2}, {}},
      {"deleting a list of pointers", XmBROWSE_SELECT,
       [](Fixture& f) {
         void* data[] = {&f.cells[0], &f.cells[5], &f.cells[2]};
         // cells[5] belongs to no item and is passed over; a and c go.
         f.list->deleteDataList(data, 3);
         return true;
       },
       true, {"b", "d"}, {1, 3}, {}},
      {"swapping by data swaps texts and pointers", XmMULTIPLE_SELECT,
       [](Fixture& f) { f.list->selectPos(1, false); return f.list->swapData(&f.cells[0], &f.cells[3]); }, true,
       {"d", "b", "c", "a"}, {3, 1, 2, 0}, {1}},
      {"moving up: the selection follows the data", XmMULTIPLE_SELECT,
       [](Fixture& f) { f.list->selectPos(4, false); return f.list->moveData(&f.cells[3], 2); }, true,
       {"a", "d", "b", "c"}, {0, 3, 1, 2}, {2}},
      {"moving down", XmBROWSE_SELECT, [](Fixture& f) { return f.list->moveData(&f.cells[0], 3); }, true,
       {"b", "c", "a", "d"}, {1, 2, 0, 3}, {}},
      {"moving after another item", XmBROWSE_SELECT,
       [](Fixture& f) { return f.list->moveDataAfter(&f.cells[0], &f.cells[2]); }, true, {"b", "c", "a", "d"},
       {1, 2, 0, 3}, {}},
      {"absent pointers change nothing", XmBROWSE_SELECT,
       [](Fixture& f) {
         void* absent = &f.cells[5];
         bool any = f.list->replaceData(absent, &f.cells[4]) || f.list->deleteData(absent) ||
                    f.list->itemTextOf(absent) != nullptr || f.list->insertItemBefore("x", &f.cells[4], absent) ||
                    f.list->swapData(absent, &f.cells[0]) || f.list->moveData(absent, 1) ||
                    f.list->dataAt(0) != nullptr || f.list->dataAt(5) != nullptr;
         // Each lookup of the absent pointer and each out-of-range dataAt must answer false or
         // null.
         return !any;
       },
       true, {"a", "b", "c", "d"}, {0, 1, 2, 3}, {}},
      {"deleting everything", XmBROWSE_SELECT,
       [](Fixture& f) { f.list->selectPos(1, false); f.list->deleteAll(); return !f.list->hasSelection(); }, true,
       {}, {}, {}},
  };
  // moveData(p, 2) takes d to position 2 and its selection goes with it, while swapData leaves the
  // selection on position 1 even though the item there changes from a to d.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f(shell, c.policy);
    EXPECT_EQ(c.act(f), c.answer);
    EXPECT_EQ(f.texts(), c.texts);
    EXPECT_EQ(f.data(), c.data);
    EXPECT_EQ(f.selected(), c.selected);
    EXPECT_EQ(f.list->itemCount(), int(c.texts.size()));
  }
}

// Selecting 3 then 2: selectedItem and firstSelectedData give the lowest position, b, and
// selectedData lists in position order, with c second.
TEST(KwXmList, SelectionQueries) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture f(shell, XmMULTIPLE_SELECT);
  EXPECT_EQ(f.list->selectedItem(), nullptr);
  EXPECT_EQ(f.list->selectedPos(), 0);
  int positions[] = {3, 2};
  f.list->selectPositions(positions, 2, false);
  EXPECT_STREQ(f.list->selectedItem(), "b");
  EXPECT_EQ(f.list->firstSelectedData(), &f.cells[1]);
  KtArray<void*> data;
  f.list->selectedData(data);
  ASSERT_EQ(data.count(), 2);
  EXPECT_EQ(data[1], &f.cells[2]);
  EXPECT_TRUE(f.list->isDataSelected(&f.cells[2]));
  EXPECT_FALSE(f.list->isDataSelected(&f.cells[5]));
  EXPECT_STREQ(f.list->itemText(4), "d");
  // Out of range on either side gives null.
  EXPECT_EQ(f.list->itemText(5), nullptr);
  EXPECT_EQ(f.list->itemText(0), nullptr);
  EXPECT_FALSE(f.list->isInvalid());
  f.list->clear();
  EXPECT_TRUE(f.list->isInvalid());
}

TEST(KwXmList, NotifiesThroughThePolicysCallbackList) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture f(shell, XmEXTENDED_SELECT);
  int calls = 0;
  XtAddCallback(f.widget, XmNextendedSelectionCallback, [](Widget, XtPointer n, XtPointer) { ++*static_cast<int*>(n); },
                &calls);
  int positions[] = {1};
  // The last argument picks notification: true calls the extended-selection callbacks once, false
  // calls none.
  f.list->selectPositions(positions, 1, true);
  EXPECT_EQ(calls, 1);
  f.list->selectPositions(positions, 1, false);
  EXPECT_EQ(calls, 1);
}

TEST(KwListItems, SelectsAndReplacesThroughTheRecord) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture f(shell, XmEXTENDED_SELECT);
  KwListItems items;
  items.setList(f.list, false);

  // Extended selection runs as multiple meanwhile and stays extended.
  KtArray<int> positions;
  positions.append(2);
  positions.append(4);
  EXPECT_TRUE(items.selectPositions(positions, false));
  EXPECT_EQ(f.selected(), (std::vector<int>{2, 4}));
  unsigned char policy = 0;
  XtVaGetValues(f.widget, XmNselectionPolicy, &policy, static_cast<void*>(nullptr));
  EXPECT_EQ(policy, XmEXTENDED_SELECT);

  // New texts keep the selection and send no notification.
  int calls = 0;
  XtAddCallback(f.widget, XmNextendedSelectionCallback, [](Widget, XtPointer n, XtPointer) { ++*static_cast<int*>(n); },
                &calls);
  KtArray<KwListDataItem_t> byData;
  byData.append(KwListDataItem_t{&f.cells[3], "D"});
  byData.append(KwListDataItem_t{&f.cells[5], "absent"});
  byData.append(KwListDataItem_t{&f.cells[0], "A"});
  // Records match items by pointer; cells[5] matches none and is skipped, while d and a get their
  // new texts.
  items.replaceTextsByData(byData);
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"A", "b", "c", "D"}));
  EXPECT_EQ(f.selected(), (std::vector<int>{2, 4}));
  EXPECT_EQ(calls, 0);
  KtDArray<KtStr> texts;
  // Selected texts come in position order, so the second is D at position 4.
  items.selectedTexts(texts);
  ASSERT_EQ(texts.count(), 2);
  EXPECT_STREQ(texts[1].chars(), "D");

  // With nothing selected before, nothing is selected after.
  f.list->deselectAll();
  KtArray<KwListPosItem_t> byPosition;
  byPosition.append(KwListPosItem_t{1, "first"});
  items.replaceTexts(byPosition);
  EXPECT_EQ(f.selected(), std::vector<int>{});
  EXPECT_EQ(f.texts()[0], "first");

  // Pointers in no item select nothing and answer false.
  KtArray<void*> absent;
  absent.append(&f.cells[4]);
  EXPECT_FALSE(items.selectData(absent, false));
  EXPECT_EQ(items.selectedCount(), 0);

  // Empty inputs change nothing; removal by data keeps the rest in step.
  items.removePositions(KtArray<int>());
  EXPECT_EQ(f.list->itemCount(), 4);
  KtList<void*> doomed;
  doomed.append(&f.cells[1]);
  doomed.append(&f.cells[2]);
  // b and c go by pointer, leaving a and d with their own pointers.
  items.removeData(doomed);
  KtArray<void*> all;
  items.allData(all);
  ASSERT_EQ(all.count(), 2);
  EXPECT_EQ(all[0], &f.cells[0]);
  EXPECT_EQ(all[1], &f.cells[3]);
  items.release();
  EXPECT_EQ(items.list(), nullptr);
}

TEST(KwXmList, SelectedPositionsAreDrawnSelectedAtOnce) {
  ZTCL_WIDGET_SHELL(shell);
  for (unsigned char policy : {XmMULTIPLE_SELECT, XmEXTENDED_SELECT}) {
    ListFixture f(shell, policy);
    // Four visible rows, so every item is on screen to be sampled.
    XtVaSetValues(f.widget, XmNvisibleItemCount, 4, static_cast<void*>(nullptr));
    XtManageChild(f.widget);
    XtRealizeWidget(shell.shell());
    widgettest::runUntil(shell.app(), [&] {
      XWindowAttributes attributes;
      return XGetWindowAttributes(XtDisplay(f.widget), XtWindow(f.widget), &attributes) &&
             attributes.map_state == IsViewable;
    });
    for (int i = 0; i < 5; ++i) {  // the first exposure drawn
      XSync(XtDisplay(f.widget), False);
      while (XtAppPending(shell.app())) XtAppProcessEvent(shell.app(), XtIMAll);
      // Five rounds of sync, drain and a 20 ms sleep let the first draw finish before anything is
      // selected.
      usleep(20000);
    }
    int first[] = {1, 3};
    f.list->selectPositions(first, 2, false);
    int positions[] = {4, 2, 2, 9};
    EXPECT_FALSE(f.list->selectPositions(positions, 4, false));  // 9 is no position
    // The second call replaces the first selection of 1 and 3 with 2 and 4, and the repeated 2
    // counts once.
    EXPECT_EQ(f.selected(), (std::vector<int>{2, 4}));
    EXPECT_STREQ(f.list->selectedItem(), "b");
    Pixel select = 0;
    XtVaGetValues(f.widget, XmNselectColor, &select, static_cast<void*>(nullptr));
    // A row is drawn selected where the select colour fills the back of its text.
    auto drawnSelected = [&](int position) {
      Position x = 0, y = 0;
      Dimension width = 0, height = 0;
      // Gives the row's rectangle; a single scan line through its middle is sampled.
      XmListPosToBounds(f.widget, position, &x, &y, &width, &height);
      for (int i = 0; i < width; ++i)
        if (listtest::pixelAt(f.widget, x + i, y + height / 2) == select) return true;
      return false;
    };
    const std::vector<bool> expected = {false, true, false, true};
    std::vector<bool> drawn;
    // Polls because the server may draw late; the check after it reports the last sample if the
    // drawing never matched.
    widgettest::runUntil(shell.app(), [&] {
      drawn = {drawnSelected(1), drawnSelected(2), drawnSelected(3), drawnSelected(4)};
      return drawn == expected;
    });
    EXPECT_EQ(drawn, expected) << int(policy);
    // Unrealizing lets the next policy's fixture be realized and mapped from scratch.
    XtUnrealizeWidget(shell.shell());
  }
}

}  // namespace ZTCL_TEST_FILE_ID
