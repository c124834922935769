/*
 * Tests a tree list widget and the items it shows. The tests cover item child lists, how rows map
 * to items as items are added and removed, selection and its notifications, expansion, keys and
 * the wheel, drawn pixels, the buttons under the grid, and the Tcl command that creates the
 * widget. Each test builds NamedItem objects, adds them through the list's own methods, and
 * compares the rows with the tree, either as text (rowTexts, mapTexts, rowStates) or through
 * expectRowsFollowTheTree, which walks the tree itself. The list does not delete the items it
 * removes, so each test deletes them and their descendants afterwards. The two seeded random tests
 * keep their own records of items, selection and focus, and dropRemoved must update those records
 * before the removed items are deleted.
 */
#include "tests/widgets/HListTestSupport.h"

#include <X11/Shell.h>
#include <X11/Xutil.h>
#include <Xm/List.h>

#include <Xm/ScrollBar.h>

#include <cstdio>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "widgets/KwHList2.h"
#include "widgets/KwHListItem.h"
#include "widgets/KwTreeGrid.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using hlisttest::ListFixture;
using hlisttest::mapTexts;
using hlisttest::NamedItem;
using hlisttest::rowTexts;

// Closure for the count and countItem callbacks: calls counts every call, and item keeps only the
// item passed by the last call.
struct Counter {
  int calls = 0;
  KwHListItem* item = nullptr;
};
// The closure must point to a Counter; the cast does not check this.
void count(KwHList2*, void* closure) { ++static_cast<Counter*>(closure)->calls; }
// Item-taking form used for expand and collapse procedures; each call overwrites item, so after
// several calls it names the last one.
void countItem(KwHList2*, KwHListItem* item, void* closure) {
  ++static_cast<Counter*>(closure)->calls;
  static_cast<Counter*>(closure)->item = item;
}

// Appends its name to a log when called.
struct HListRecorder {
  // Not owned; the log must outlive every list that can call the recorder.
  std::vector<std::string>* log;
  const char* name;
  // Static so that it can be passed as a plain function pointer with the recorder as closure; the
  // order of names in the log shows the order in which the list ran its procedures.
  static void call(KwHList2*, void* closure) {
    HListRecorder* r = static_cast<HListRecorder*>(closure);
    r->log->push_back(r->name);
  }
};

// Each row as its level and text, then + when expanded, * when selected and @
// on the focus row, with a blank after each.
std::string rowStates(const KwHList2& list) {
  // Reads the grid directly rather than the items, so the string shows what the grid holds. For
  // example, "1p1+ 2b*@ " is an expanded top-level p1 followed by its child b, which is selected
  // and has the focus.
  const KwTreeGrid* grid = list.grid();
  std::string states;
  for (int row = 0; row < list.rowCount(); ++row) {
    // The level is written directly before the text with no separator, so "2b" is level 2, text b.
    states += std::to_string(grid->level(row)) + grid->text(row).chars();
    if (grid->rowIsExpanded(row)) states += "+";
    if (grid->isSelected(row)) states += "*";
    if (grid->focusRow() == row) states += "@";
    states += " ";
  }
  return states;
}

// The rows against the tree: one row per item below the root, in pre-order,
// at its depth, selected when the set holds it, expanded when the item is
// open, shown unless a closed ancestor hides it; the focus on the focus item.
void expectRowsFollowTheTree(KwHList2& list, const std::set<const KwHListItem*>& selected,
                             const KwHListItem* focus, int step) {
  // One item of the expected pre-order: its depth below the root, and whether some closed ancestor
  // hides it.
  struct Entry {
    const KwHListItem* item;
    int depth;
    bool hidden;
  };
  std::vector<Entry> order;
  std::vector<Entry> pending;
  // Explicit stack: children are pushed in reverse so that childAt(0) is popped first. For root
  // children a and b, where a has a1: pending is [b, a]; popping a pushes a1, giving [b, a1]; the
  // pops then give the order a a1 b. Top-level items start at depth 1.
  for (int i = list.rootItem()->childCount(); i-- > 0;) pending.push_back(Entry{list.rootItem()->childAt(i), 1, false});
  while (!pending.empty()) {
    Entry entry = pending.back();
    pending.pop_back();
    order.push_back(entry);
    // Children inherit hiding when any ancestor hides them or when this item is a closed non-leaf.
    // The item keeps its own flag, and a leaf never hides anything, whether or not it is open.
    bool hides = entry.hidden || (!entry.item->isLeaf() && !entry.item->isOpen());
    for (int i = entry.item->childCount(); i-- > 0;)
      pending.push_back(Entry{entry.item->childAt(i), entry.depth + 1, hides});
  }
  KwTreeGrid* grid = list.grid();
  // ASSERT rather than EXPECT so that a count mismatch stops the check before rows past the end
  // are read.
  ASSERT_EQ(list.rowCount(), int(order.size())) << "step " << step;
  std::string selectedRows;
  for (int row = 0; row < int(order.size()); ++row) {
    const KwHListItem* item = order[size_t(row)].item;
    ASSERT_EQ(list.itemAtRow(row), item) << "step " << step << " row " << row;
    EXPECT_EQ(list.rowOf(item), row) << "step " << step;
    EXPECT_EQ(grid->text(row), item->text()) << "step " << step;
    EXPECT_EQ(grid->level(row), order[size_t(row)].depth) << "step " << step;
    EXPECT_EQ(grid->isSelected(row), selected.count(item) == 1) << "step " << step;
    // Only an open non-leaf is expected to show as expanded; an open leaf is not.
    EXPECT_EQ(grid->rowIsExpanded(row), !item->isLeaf() && item->isOpen()) << "step " << step;
    EXPECT_EQ(grid->rowIsShown(row), !order[size_t(row)].hidden) << "step " << step << " row " << row;
    // Expected selected rows collected in ascending row order, so selectedRows() must also answer
    // in ascending order for the strings to match.
    if (selected.count(item)) selectedRows += (selectedRows.empty() ? "" : " ") + std::to_string(row);
  }
  std::string answered;
  for (int row : list.selectedRows()) answered += (answered.empty() ? "" : " ") + std::to_string(row);
  EXPECT_EQ(answered, selectedRows) << "step " << step;
  EXPECT_EQ(list.selectedCount(), int(selected.size())) << "step " << step;
  // A null focus item means that no row has the focus, which the grid reports as -1.
  EXPECT_EQ(grid->focusRow(), focus ? list.rowOf(focus) : -1) << "step " << step;
}

// Drops the removed subtrees from the test's records, then deletes them.
void dropRemoved(const std::vector<KwHListItem*>& roots, std::vector<KwHListItem*>& items,
                 std::set<const KwHListItem*>& selected, const KwHListItem*& focus) {
  // gone grows while it is scanned, so it ends up holding every descendant breadth-first. The loop
  // uses an index because push_back invalidates iterators, and it runs before any deletion, while
  // childAt can still be read.
  std::vector<KwHListItem*> gone(roots);
  for (size_t i = 0; i < gone.size(); ++i)
    for (int c = 0; c < gone[i]->childCount(); ++c) gone.push_back(gone[i]->childAt(c));
  for (KwHListItem* g : gone) {
    // Every removed item must already be in items; the records are cleared before the delete
    // below, so no record keeps a deleted pointer.
    items.erase(std::find(items.begin(), items.end(), g));
    selected.erase(g);
    if (focus == g) focus = nullptr;
  }
  for (KwHListItem* root : roots) {
    root->deleteDescendants();
    delete root;
  }
}

// Top-left corner of a widget in its shell.
XPoint placeOf(Widget w) {
  // XtTranslateCoords gives the position against the root window; the tests only compare such
  // positions with each other, so the shared offset does not matter.
  Position x = 0, y = 0;
  XtTranslateCoords(w, 0, 0, &x, &y);
  return XPoint{short(x), short(y)};
}

}  // namespace

// Traced: a goes into the empty list at 0, giving a; b at 1, the count, gives ab; c at 0 gives
// cab; d at 2 gives cadb. The root has no parent, so its index is -1, and its duplicate gives
// null.
TEST(KwHListItem, InsertsAtAnIndexAndAppendsAtTheCount) {
  KwHList2_RootItem root;
  NamedItem a("a"), b("b"), c("c"), d("d");
  root.insertChild(&a, 0);  // empty: appends
  root.insertChild(&b, 1);  // at the count: appends
  root.insertChild(&c, 0);
  root.insertChild(&d, 2);
  std::string order;
  for (int i = 0; i < root.childCount(); ++i) order += root.childAt(i)->text().chars();
  EXPECT_EQ(order, "cadb");
  EXPECT_EQ(d.parent(), &root);
  EXPECT_EQ(d.indexInParent(), 2);
  EXPECT_EQ(root.indexInParent(), -1);
  EXPECT_EQ(std::string(root.text().chars()), "$$ ROOT HLIST ITEM $$");
  EXPECT_EQ(root.duplicate(&a), nullptr);
}

// a is appended twice, so the root holds two entries for it. removeChild drops both entries and
// returns true, then returns false once none remain. It leaves a's parent pointer as it was, while
// indexInParent reports -1.
TEST(KwHListItem, RemovesEveryEntryOfAnItem) {
  KwHList2_RootItem root;
  NamedItem a("a"), b("b");
  root.appendChild(&a);
  root.appendChild(&b);
  root.appendChild(&a);
  EXPECT_TRUE(root.removeChild(&a));
  EXPECT_EQ(root.childCount(), 1);
  EXPECT_EQ(root.firstChild(), &b);
  EXPECT_FALSE(root.removeChild(&a));
  EXPECT_EQ(a.parent(), &root);  // left alone
  EXPECT_EQ(a.indexInParent(), -1);
}

// A child goes only from the list that holds it: after it moved, while two
// lists hold it, after its holder took its children or went.
TEST(KwHListItem, RemovesAChildOnlyFromTheListsThatHoldIt) {
  // Each removal must affect only the list that holds the item. Removing from a list that does not
  // hold it returns false and leaves the other list intact.
  KwHList2_RootItem one, two;
  NamedItem a("a"), b("b"), c("c");
  auto names = [](const KwHListItem& holder) {
    std::string order;
    for (int i = 0; i < holder.childCount(); ++i) order += holder.childAt(i)->text().chars();
    return order;
  };
  one.appendChild(&a);
  one.appendChild(&b);
  one.insertChild(&c, 1);
  EXPECT_FALSE(two.removeChild(&c));
  EXPECT_EQ(names(one), "acb");
  EXPECT_TRUE(one.removeChild(&c));
  EXPECT_FALSE(one.removeChild(&c));
  EXPECT_EQ(names(one), "ab");
  two.appendChild(&c);
  // c is now held by both roots; removing it from two below must leave one's "abc" untouched.
  one.appendChild(&c);
  EXPECT_TRUE(two.removeChild(&c));
  EXPECT_EQ(names(two), "");
  EXPECT_EQ(names(one), "abc");
  EXPECT_TRUE(one.removeChild(&c));
  EXPECT_EQ(names(one), "ab");
  // takeChildren empties one and hands back its two children, so a later removal of a from one
  // finds nothing.
  EXPECT_EQ(one.takeChildren().size(), 2u);
  EXPECT_FALSE(one.removeChild(&a));
  two.appendChild(&b);
  two.appendChild(&a);
  EXPECT_TRUE(two.removeChild(&b));
  EXPECT_EQ(names(two), "a");
  {
    // This root goes out of scope still holding c, so c's parent pointer names a root that no
    // longer exists. three below may occupy the same storage, and the test requires removeChild to
    // answer false until c is really appended to it.
    KwHList2_RootItem gone;
    gone.appendChild(&c);
  }
  KwHList2_RootItem three;  // may stand where the one that went stood
  EXPECT_FALSE(three.removeChild(&c));
  three.appendChild(&c);
  three.appendChild(&b);
  EXPECT_TRUE(three.removeChild(&c));
  EXPECT_EQ(names(three), "b");
}

// Two parents with three leaves each: descendantCount counts every level below the root, 2 + 6 =
// 8. The log records each item as it is deleted and shows the order: the last child first, and
// children before their parent.
TEST(KwHListItem, CountsAndDeletesDescendantsDeepestFirst) {
  std::string log;
  KwHList2_RootItem root;
  const char* names[2][4] = {{"a", "a1", "a2", "a3"}, {"b", "b1", "b2", "b3"}};
  for (auto& group : names) {
    NamedItem* parent = new NamedItem(group[0], false, &log);
    root.appendChild(parent);
    for (int i = 1; i < 4; ++i) parent->appendChild(new NamedItem(group[i], true, &log));
  }
  EXPECT_EQ(root.descendantCount(), 8);
  EXPECT_TRUE(root.isAncestorOf(root.lastChild()->lastChild()));
  EXPECT_FALSE(root.firstChild()->isAncestorOf(root.lastChild()->lastChild()));
  root.deleteDescendants();
  EXPECT_EQ(log, "b3 b2 b1 b a3 a2 a1 a ");
  EXPECT_EQ(root.childCount(), 0);
}

// Assignment copies the open and highlighted flags and one child entry per child. Because the root
// item's duplicate answers null (see the first test), that single entry is null.
TEST(KwHListItem, AssignmentCopiesTheFieldsAndDuplicatesTheChildren) {
  KwHList2_RootItem root, copy;
  NamedItem a("a");
  root.appendChild(&a);
  root.setOpen(true);
  root.setHighlighted(true);
  copy = root;
  EXPECT_TRUE(copy.isOpen());
  EXPECT_TRUE(copy.isHighlighted());
  ASSERT_EQ(copy.childCount(), 1);
  EXPECT_EQ(copy.firstChild(), nullptr);  // the root item duplicates nothing
}

// Rows stay in pre-order, and rowOf follows each shift: a1 under a takes row 1 and pushes b and c
// down.
TEST(KwHList2, KeepsRowsAndTheRowMapInTreeOrder) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell);
  NamedItem* a = new NamedItem("a");
  NamedItem* b = new NamedItem("b");
  NamedItem* c = new NamedItem("c");
  for (NamedItem* item : {a, b, c}) list->appendTopLevel(item);
  EXPECT_EQ(list->rowOf(a), 0);
  EXPECT_EQ(list->rowOf(b), 1);
  EXPECT_EQ(list->rowOf(c), 2);
  NamedItem* a1 = new NamedItem("a1");
  list->appendChild(a, a1);
  EXPECT_EQ(list->rowOf(a1), 1);
  EXPECT_EQ(rowTexts(list.list()), "a a1 b c ");

  // A subtree inserted at index 0 takes the former first child's row.
  NamedItem* x = new NamedItem("x");
  x->appendChild(new NamedItem("x1"));
  // x and its child x1 enter together, so both rows come before a1.
  list->insertFirstChild(a, x);
  EXPECT_EQ(rowTexts(list.list()), "a x x1 a1 b c ");
  // Index 1 at the top level puts top after a's whole subtree, at row 4.
  list->insertChild(nullptr, 1, new NamedItem("top"));
  EXPECT_EQ(rowTexts(list.list()), "a x x1 a1 top b c ");
  // mapTexts reads the list's item-to-row map; it must spell the same string as the rows.
  EXPECT_EQ(mapTexts(list.list()), rowTexts(list.list()));
  EXPECT_TRUE(list->checkTree());

  // A top-level item goes with its whole subtree.
  list->removeTopLevel(a);
  EXPECT_EQ(list->rowCount(), 3);
  EXPECT_EQ(rowTexts(list.list()), "top b c ");
  EXPECT_EQ(mapTexts(list.list()), rowTexts(list.list()));
  EXPECT_FALSE(list->hasRow(x));
  // The list removed a but did not delete it, so the test deletes it together with its subtree.
  a->deleteDescendants();
  delete a;
}

// parent, child and grandchild are three rows, so six rows become three, and last moves from row 5
// to row 2. Row 3 then lies past the end, and itemAtRow answers null for it.
TEST(KwHList2, RemovingAnItemWithTwoDescendantsDeletesThreeRows) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell);
  NamedItem* first = new NamedItem("first");
  NamedItem* parent = new NamedItem("parent");
  NamedItem* last = new NamedItem("last");
  for (NamedItem* item : {first, parent, last}) list->appendTopLevel(item);
  NamedItem* child = new NamedItem("child");
  list->appendChild(parent, child);
  list->appendChild(child, new NamedItem("grandchild"));
  NamedItem* inner = new NamedItem("inner");
  list->appendChild(first, inner);
  ASSERT_EQ(rowTexts(list.list()), "first inner parent child grandchild last ");
  // Quiet selection of the last row, used below to check that the selection follows its item to
  // its new row.
  list->selectItem(last, false);
  list->removeChild(nullptr, parent);
  EXPECT_EQ(list->rowCount(), 3);
  EXPECT_EQ(rowTexts(list.list()), "first inner last ");
  EXPECT_EQ(mapTexts(list.list()), "first inner last ");
  EXPECT_EQ(list->itemAtRow(3), nullptr);
  // The selection moves with its row.
  EXPECT_EQ(list->selectedItem(), last);
  // An item below another goes through its parent.
  list->removeChild(first, inner);
  EXPECT_EQ(rowTexts(list.list()), "first last ");
  EXPECT_EQ(first->childCount(), 0);
  parent->deleteDescendants();
  delete parent;
  delete inner;
}

// Removes a1, a11 and a2 from the rows but leaves a1's own child list intact. Passing the root
// item clears every row.
TEST(KwHList2, RemovingAllChildrenLeavesTheirSubtreesWhole) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell);
  NamedItem* a = new NamedItem("a");
  NamedItem* b = new NamedItem("b");
  list->appendTopLevel(a);
  list->appendTopLevel(b);
  NamedItem* a1 = new NamedItem("a1");
  NamedItem* a2 = new NamedItem("a2");
  list->appendChild(a, a1);
  list->appendChild(a1, new NamedItem("a11"));
  list->appendChild(a, a2);
  ASSERT_EQ(rowTexts(list.list()), "a a1 a11 a2 b ");
  list->removeAllChildren(a);
  EXPECT_EQ(rowTexts(list.list()), "a b ");
  EXPECT_EQ(mapTexts(list.list()), "a b ");
  EXPECT_EQ(a->childCount(), 0);
  EXPECT_EQ(a1->childCount(), 1);  // removing deletes nothing
  list->removeAllChildren(list->rootItem());
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_EQ(list->itemAtRow(0), nullptr);
  for (KwHListItem* item : std::vector<KwHListItem*>{a1, a2, a, b}) {
    item->deleteDescendants();
    delete item;
  }
}

// Items added between clicks, keys and queries take the rows that adding them
// one at a time gives, and the selection, the focus and the anchor of a Shift
// click stay on their items.
TEST(KwHList2, ItemsAddedAmongClicksAndQueriesTakeTheirRowsInTreeOrder) {
  // The second fixture argument is the selection policy; 2 maps to the multiple policy (see
  // PolicyDecidesHowManyRowsStaySelected).
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell, 2);
  std::map<std::string, NamedItem*> items;
  // A parent name must have been added earlier; a null parent adds the item at the top level.
  auto add = [&](const char* name, const char* parent) {
    NamedItem* item = new NamedItem(name);
    items[name] = item;
    list->appendChild(parent ? items[parent] : nullptr, item);
  };
  for (const char* name : {"p0", "p1", "p2"}) add(name, nullptr);
  // Round robin under the three, as a script fills a tree.
  for (auto [name, parent] : {std::pair{"a", "p0"}, {"b", "p1"}, {"c", "p2"}, {"d", "p0"}, {"e", "p1"}})
    add(name, parent);
  // Drawn before anything asks: the slider counts the three shown rows.
  list.settle();
  int shown = 0;
  // The slider's maximum counts only shown rows: the children are under closed parents, so 3 of
  // the 8 rows are shown.
  XtVaGetValues(list->grid()->verticalScrollBar(), XmNmaximum, &shown, static_cast<void*>(nullptr));
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(list->rowCount(), 8);
  EXPECT_EQ(rowStates(list.list()), "1p0 2a 2d 1p1 2b 2e 1p2 2c ");

  // The box click opens p1 without selecting it; the click on b at time 1000 selects b and gives
  // it the focus.
  list.clickBox(items["p1"], 0);
  list.click(items["b"], 0, 1000);
  EXPECT_EQ(rowStates(list.list()), "1p0 2a 2d 1p1+ 2b*@ 2e 1p2 2c ");
  // A row above moves the selection, the focus and the anchor down: Shift
  // takes b and e, not p1 from the row b had.
  add("f", "p0");
  list.click(items["e"], ShiftMask, 5000);
  EXPECT_EQ(rowStates(list.list()), "1p0 2a 2d 2f 1p1+ 2b* 2e*@ 1p2 2c ");

  // Several at once: under an item added just before; two after h, where m
  // under g goes before k under b; two before b in the order they came; and
  // at the ends of a closed item and of the list.
  add("g", "b");
  add("h", "g");
  add("k", "b");
  add("m", "g");
  list->insertFirstChild(items["p1"], new NamedItem("x"));
  list->insertChild(items["p1"], 1, new NamedItem("x2"));
  add("i", "p2");
  add("q", nullptr);
  EXPECT_EQ(list->firstSelectedRow(), 7);
  EXPECT_EQ(rowStates(list.list()), "1p0 2a 2d 2f 1p1+ 2x 2x2 2b* 3g 4h 4m 3k 2e*@ 1p2 2c 2i 1q ");

  // Collapsed rows keep their selection; Down from p2 passes its hidden
  // children and reaches q, whose row the rows added meanwhile moved.
  list.clickBox(items["p1"], 0);
  EXPECT_FALSE(list->grid()->rowIsShown(list->rowOf(items["e"])));
  EXPECT_EQ(rowStates(list.list()), "1p0 2a 2d 2f 1p1 2x 2x2 2b* 3g 4h 4m 3k 2e*@ 1p2 2c 2i 1q ");
  // A plain click on p2 replaces the selection with p2 alone.
  list.click(items["p2"], 0, 9000);
  add("y", "p1");
  add("z", "p0");
  add("r", "q");
  // p2 is closed, so c and i are hidden and Down lands on q, at row 18 once y, z and r have been
  // added.
  list.key(XK_Down);
  EXPECT_EQ(rowStates(list.list()), "1p0 2a 2d 2f 2z 1p1 2x 2x2 2b 3g 4h 4m 3k 2e 2y 1p2 2c 2i 1q*@ 2r ");

  // A removal works on the rows as they stand; a row added after it follows.
  add("w", "p1");
  // Removing b takes g, h, m and k with it; w, added earlier, then sits right after y.
  list->removeChild(items["p1"], items["b"]);
  // Under the multiple policy selectItem adds w and moves the focus to it, while q stays selected.
  list->selectItem(items["w"], false);
  EXPECT_EQ(rowStates(list.list()), "1p0 2a 2d 2f 2z 1p1 2x 2x2 2e 2y 2w*@ 1p2 2c 2i 1q* 2r ");
  EXPECT_EQ(mapTexts(list.list()), rowTexts(list.list()));
  EXPECT_TRUE(list->checkTree());
  // The list removed b but did not delete it.
  items["b"]->deleteDescendants();
  delete items["b"];
}

// Seeded random edits with queries among them: the rows are always the tree
// in pre-order at the items' depths, and the selection, the expanded rows and
// the focus stay with their items.
TEST(KwHList2, RowsFollowTheTreeThroughRandomEdits) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell, 2);
  // A fixed seed makes the sequence of edits the same on every run.
  std::mt19937 random(20240611);
  std::vector<KwHListItem*> items;  // every item in the tree
  std::set<const KwHListItem*> selected;
  const KwHListItem* focus = nullptr;
  int named = 0;
  auto newItem = [&] {
    NamedItem* item = new NamedItem(("n" + std::to_string(named++)).c_str());
    items.push_back(item);
    return item;
  };
  // An item of the tree, or null for the top level.
  auto pick = [&]() -> KwHListItem* {
    // Drawing over size + 1 values lets index == size stand for the top level, so every draw has a
    // 1 in n + 1 chance of choosing it.
    size_t index = random() % (items.size() + 1);
    return index < items.size() ? items[index] : nullptr;
  };
  auto check = [&](int step) { expectRowsFollowTheTree(list.list(), selected, focus, step); };
  for (int step = 0; step < 400; ++step) {
    // Out of twelve: four appends, two inserts, then one each for a batch, a removal, a selection,
    // an open/close toggle, a count check and a full check.
    switch (random() % 12) {
      case 0:
      case 1:
      case 2:
      case 3: {
        KwHListItem* parent = pick();
        list->appendChild(parent, newItem());
        break;
      }
      case 4:
      case 5: {
        KwHListItem* parent = pick();
        // The count + 1 choices include the count itself, so inserting at the end is tried too.
        int count = parent ? parent->childCount() : list->rootItem()->childCount();
        list->insertChild(parent, int(random() % (count + 1)), newItem());
        break;
      }
      case 6: {  // two at once, the first with a child of its own
        KwHListItem* parent = pick();
        // first gets a child before it goes into the batch, so appendChildren must also add a row
        // for that child; newItem records all three items.
        KtList<KwHListItem*> batch;
        KwHListItem* first = newItem();
        first->appendChild(newItem());
        batch.append(first);
        batch.append(newItem());
        list->appendChildren(parent, batch);
        break;
      }
      case 7: {
        KwHListItem* item = pick();
        if (!item) break;
        // For a top-level item parent() is the list's root item, which removeChild takes here as
        // well as null.
        list->removeChild(item->parent(), item);
        dropRemoved({item}, items, selected, focus);
        break;
      }
      case 8:
        if (KwHListItem* item = pick()) {
          // The multiple policy adds to the selection, so the model only inserts the item and
          // moves the focus to it.
          list->selectItem(item, false);
          selected.insert(item);
          focus = item;
        }
        break;
      case 9:
        if (KwHListItem* item = pick()) {
          // No record needs updating here, because the check reads isOpen from the items
          // themselves.
          if (item->isOpen())
            list->collapseAll(item);
          else
            list->expandAll(item);
        }
        break;
      case 10:
        EXPECT_EQ(list->selectedItems().count(), int(selected.size())) << "step " << step;
        break;
      default:
        check(step);
        break;
    }
  }
  check(400);
}

// Removals from a full list, one item or subtree at a time in a random order
// (through the parent, at the top level, or all children at once), with
// closed items, a scattered selection and a focus row: after each, the rows,
// the positions, the selection and the focus follow the tree.
TEST(KwHList2, RowsFollowTheTreeThroughRandomRemovals) {
  // Policy 3 also maps to the multiple policy.
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell, 3);
  std::mt19937 random(71);
  std::vector<KwHListItem*> items;
  for (int i = 0; i < 1500; ++i) {
    // About 8 in size + 8 draws fall past the end and make a top-level item, as does any draw that
    // lands on a leaf.
    size_t parent = random() % (items.size() + 8);
    // One item in four is a leaf, and two in three are open.
    NamedItem* item = new NamedItem(("n" + std::to_string(i)).c_str(), random() % 4 == 0);
    item->setOpen(random() % 3 != 0);
    list->appendChild(parent < items.size() && !items[parent]->isLeaf() ? items[parent] : nullptr, item);
    items.push_back(item);
  }
  std::set<const KwHListItem*> selected;
  KtArray<KwHListItem*> chosen;
  // Random picks can repeat, so the set can hold fewer than 60 items.
  for (int i = 0; i < 60; ++i) {
    KwHListItem* item = items[random() % items.size()];
    chosen.append(item);
    selected.insert(item);
  }
  list->selectItems(chosen, false);
  // After selectItems the focus is expected on the last item chosen.
  const KwHListItem* focus = chosen[chosen.count() - 1];
  // Scrolled far down, so removals happen above and below the view and the redraws cover a
  // scrolled area.
  list->grid()->setTopRow(700);
  expectRowsFollowTheTree(list.list(), selected, focus, -1);
  for (int step = 0; !items.empty() && step < 300; ++step) {
    KwHListItem* item = items[random() % items.size()];
    std::vector<KwHListItem*> gone;
    switch (random() % 4) {
      case 0:  // every child at once
        // Only the direct children are recorded here; dropRemoved finds their descendants. For an
        // item with no children, gone stays empty.
        for (int c = 0; c < item->childCount(); ++c) gone.push_back(item->childAt(c));
        list->removeAllChildren(item);
        break;
      case 1:
        if (item->parent() == list->rootItem()) {
          list->removeTopLevel(item);
          gone.push_back(item);
          break;
        }
        [[fallthrough]];
      default:
        list->removeChild(item->parent(), item);
        gone.push_back(item);
        break;
    }
    dropRemoved(gone, items, selected, focus);
    if (step % 5 == 0) {
      expectRowsFollowTheTree(list.list(), selected, focus, step);
      // Stops after a failed ASSERT so that one broken state does not flood the output with later
      // failures.
      if (HasFatalFailure()) return;
      // The redraw of the scrolled view.
      XSync(XtDisplay(shell.shell()), False);
      while (XtAppPending(shell.app())) XtAppProcessEvent(shell.app(), XtIMAll);
    }
  }
  // The loop also ends early once every item has been removed.
  expectRowsFollowTheTree(list.list(), selected, focus, 300);
}

TEST(KwHList2, LevelsFollowTheTopLevelIndentation) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    bool indent;
    int top, child, grandchild;
  } cases[] = {{true, 1, 2, 3}, {false, 0, 1, 2}};
  for (const Case& c : cases) {
    // The third fixture argument is the top-level indentation: with it, top-level rows sit at
    // level 1; without it, at level 0.
    ListFixture list(shell, 1, c.indent);
    NamedItem* top = new NamedItem("top");
    NamedItem* child = new NamedItem("child");
    NamedItem* grandchild = new NamedItem("grandchild");
    list->appendTopLevel(top);
    list->appendChild(top, child);
    list->appendChild(child, grandchild);
    EXPECT_EQ(list->grid()->level(list->rowOf(top)), c.top) << c.indent;
    EXPECT_EQ(list->grid()->level(list->rowOf(child)), c.child) << c.indent;
    EXPECT_EQ(list->grid()->level(list->rowOf(grandchild)), c.grandchild) << c.indent;
  }
}

// A plain click on the box opens one level; with Control it opens the whole subtree. grandchild
// holds a leaf, so it is a branch too.
TEST(KwHList2, ClickOnAnExpandBoxOpensOneLevelOrWithControlTheSubtree) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    unsigned state;
    bool childOpen, grandchildOpen;
  } cases[] = {{0, false, false}, {ControlMask, true, true}};
  for (const Case& c : cases) {
    ListFixture list(shell);
    Counter expanded, collapsed;
    list->setExpandProcedure(countItem, &expanded);
    list->setCollapseProcedure(countItem, &collapsed);
    NamedItem* top = new NamedItem("top");
    NamedItem* child = new NamedItem("child");
    NamedItem* grandchild = new NamedItem("grandchild");
    list->appendTopLevel(top);
    list->appendChild(top, child);
    list->appendChild(child, grandchild);
    list->appendChild(grandchild, new NamedItem("leaf", true));
    EXPECT_FALSE(list->grid()->rowIsShown(list->rowOf(child)));

    list.clickBox(top, c.state);
    EXPECT_TRUE(top->isOpen());
    EXPECT_EQ(child->isOpen(), c.childOpen) << c.state;
    EXPECT_EQ(grandchild->isOpen(), c.grandchildOpen) << c.state;
    EXPECT_EQ(list->grid()->rowIsExpanded(list->rowOf(grandchild)), c.grandchildOpen) << c.state;
    EXPECT_TRUE(list->grid()->rowIsShown(list->rowOf(child)));
    EXPECT_EQ(list->grid()->rowIsShown(list->rowOf(grandchild)), c.childOpen);
    // The expand procedure runs once per click, naming top, even when Control opens three items.
    EXPECT_EQ(expanded.calls, 1);
    EXPECT_EQ(expanded.item, top);
    EXPECT_EQ(list->selectedCount(), 0);  // the box does not select

    list.clickBox(top, c.state);
    EXPECT_FALSE(top->isOpen());
    EXPECT_FALSE(child->isOpen());
    EXPECT_EQ(collapsed.calls, 1);
    EXPECT_FALSE(list->grid()->rowIsShown(list->rowOf(child)));
  }
}

// Whether the list calls the selection procedure depends on the notify flag, not on whether the
// selection changed; only deselectAll stays silent when nothing changes.
TEST(KwHList2, NotifiesOnceForEverySelectionCallWithNotification) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell);
  Counter selection;
  list->setSelectionProcedure(count, &selection);
  NamedItem* a = new NamedItem("a");
  NamedItem* b = new NamedItem("b");
  list->appendTopLevel(a);
  list->appendTopLevel(b);
  struct Step {
    int row;
    bool notify;
    int calls;
  } steps[] = {
      {0, true, 1},   // a change reported by the grid
      {0, true, 1},   // no change: the list calls itself
      {1, false, 0},  // quiet
      {0, true, 1},
  };
  for (const Step& step : steps) {
    selection.calls = 0;
    list->selectRow(step.row, step.notify);
    EXPECT_EQ(selection.calls, step.calls) << step.row << step.notify;
    EXPECT_EQ(list->selectedCount(), 1);
    EXPECT_EQ(list->firstSelectedRow(), step.row);
  }
  selection.calls = 0;
  // The first call clears a selection and notifies; the second finds nothing to clear and does
  // not.
  list->deselectAll(true);
  EXPECT_EQ(selection.calls, 1);
  EXPECT_FALSE(list->hasSelection());
  list->deselectAll(true);  // nothing changed
  EXPECT_EQ(selection.calls, 1);

  // A click selects and notifies once.
  list.click(b);
  EXPECT_EQ(selection.calls, 2);
  EXPECT_EQ(list->selectedItem(), b);
  EXPECT_TRUE(list->isItemSelected(b));
}

// Policies 0 and 1 keep one row after two are selected, with the later one, b, winning; policies 2
// and 3 keep both.
TEST(KwHList2, PolicyDecidesHowManyRowsStaySelected) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    int policy;
    int gridPolicy;
    int afterTwo;
  } cases[] = {{0, KwTreeGrid::kSelectSingle, 1},
               {1, KwTreeGrid::kSelectBrowse, 1},
               {2, KwTreeGrid::kSelectMultiple, 2},
               {3, KwTreeGrid::kSelectMultiple, 2}};
  for (const Case& c : cases) {
    ListFixture list(shell, c.policy);
    EXPECT_EQ(list->grid()->selectionPolicy(), c.gridPolicy) << c.policy;
    NamedItem* a = new NamedItem("a");
    NamedItem* b = new NamedItem("b");
    list->appendTopLevel(a);
    list->appendTopLevel(b);
    KtArray<KwHListItem*> both;
    both.append(a);
    both.append(b);
    EXPECT_TRUE(list->selectItems(both, false));
    EXPECT_EQ(list->selectedCount(), c.afterTwo) << c.policy;
    EXPECT_EQ(list->selectedItems().count(), c.afterTwo) << c.policy;
    EXPECT_TRUE(list->isItemSelected(b));
  }
}

// Clicks 10 apart count as a double click, while 5000 after 1000 does not. Activation needs a
// double click on a leaf while it is the only selected row.
TEST(KwHList2, ActivatesOnlyForOneSelectedLeaf) {
  ZTCL_WIDGET_SHELL(shell);
  struct Click {
    int item;
    unsigned state;
    Time time;
  };
  struct Case {
    const char* name;
    bool leaf;
    std::vector<Click> clicks;
    int selected;
    int calls;
  } cases[] = {
      {"double click on a leaf", true, {{0, 0, 1000}, {0, 0, 1010}}, 1, 1},
      {"single click on a leaf", true, {{0, 0, 1000}}, 1, 0},
      {"double click on a branch", false, {{0, 0, 1000}, {0, 0, 1010}}, 1, 0},
      {"two leaves selected", true, {{1, 0, 1000}, {0, ShiftMask, 5000}, {0, ShiftMask, 5010}}, 2, 0},
  };
  for (const Case& c : cases) {
    ListFixture list(shell, 2);
    Counter activated;
    list->setActivateProcedure(count, &activated);
    NamedItem* items[] = {new NamedItem("first", c.leaf), new NamedItem("second", true)};
    for (NamedItem* item : items) list->appendTopLevel(item);
    for (const Click& click : c.clicks) list.click(items[click.item], click.state, click.time);
    EXPECT_EQ(list->selectedCount(), c.selected) << c.name;
    EXPECT_EQ(activated.calls, c.calls) << c.name;
  }
}

// 30 top-level items: item0 is a branch holding one hidden leaf at row 1, and every other item is
// a leaf.
TEST(KwHList2, KeysAndTheWheelMoveThroughTheShownRows) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell);
  Counter selection, activated;
  list->setSelectionProcedure(count, &selection);
  list->setActivateProcedure(count, &activated);
  std::vector<NamedItem*> items;
  for (int i = 0; i < 30; ++i) {
    std::string name = "item" + std::to_string(i);
    items.push_back(new NamedItem(name.c_str(), i != 0));
    list->appendTopLevel(items.back());
  }
  list->appendChild(items[0], new NamedItem("hidden", true));  // under a closed row
  list.click(items[0]);
  struct Step {
    KeySym key;
    int selectedRow;
  } steps[] = {  // row 1 is hidden; a page is eight shown rows
      {XK_Down, 2}, {XK_Down, 3}, {XK_Up, 2}, {XK_Up, 0}, {XK_Up, 0}, {XK_Next, 9}, {XK_Prior, 0}};
  for (const Step& step : steps) {
    list.key(step.key);
    EXPECT_EQ(list->firstSelectedRow(), step.selectedRow) << XKeysymToString(step.key);
  }
  // Down from row 0 goes to row 2, which is items[1], a leaf, so Return activates once.
  list.key(XK_Down);
  list.key(XK_Return);
  EXPECT_EQ(activated.calls, 1);
  EXPECT_EQ(list->selectedItem(), items[1]);

  EXPECT_EQ(list->topItem(), items[0]);
  list.settle();  // the scroll bar follows the rows
  Widget area = list->grid()->drawingArea();
  // A notch: a press and a release; it scrolls a quarter of the eight shown rows.
  auto notch = [area](unsigned button) {
    XEvent wheel = {};
    wheel.xbutton.display = XtDisplay(area);
    wheel.xbutton.window = XtWindow(area);
    wheel.xbutton.button = button;
    for (int type : {ButtonPress, ButtonRelease}) {
      wheel.xbutton.type = type;
      XtDispatchEvent(&wheel);
    }
  };
  notch(Button5);
  EXPECT_EQ(list->topItem(), items[2]);
  EXPECT_FALSE(list->isItemRowVisible(items[1]));
  notch(Button4);
  EXPECT_EQ(list->topItem(), items[0]);
  list->scrollToItem(items[20], 0);
  EXPECT_EQ(list->topItem(), items[20]);
  EXPECT_TRUE(list->isItemRowVisible(items[20]));
}

TEST(KwHList2, ShowsIndentedChildRowsOnlyUnderExpandedParents) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell);
  NamedItem* open = new NamedItem("open");
  NamedItem* closed = new NamedItem("closed");
  list->appendTopLevel(open);
  list->appendChild(open, new NamedItem("child", true));
  list->appendTopLevel(closed);
  list->appendChild(closed, new NamedItem("hidden", true));
  list->appendTopLevel(new NamedItem("last"));
  list->expandAll(open);
  list.settle();

  Widget area = list->grid()->drawingArea();
  Dimension width = 0, height = 0;
  Pixel background = 0;
  XtVaGetValues(area, XmNwidth, &width, XmNheight, &height, XmNbackground, &background, static_cast<void*>(nullptr));
  // The image is read from the window, so settle must have drawn the rows first.
  XImage* image = XGetImage(XtDisplay(area), XtWindow(area), 0, 0, width, height, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int rowHeight = list->grid()->rowHeight();
  // The leftmost drawn pixel of each row band, -1 for an empty band.
  std::vector<int> left;
  // Five bands of rowHeight from the top: open, child, closed and last are drawn, and the fifth
  // would be the closed parent's hidden child.
  for (int band = 0; band < 5; ++band) {
    int found = -1;
    // Columns are scanned left to right, so the first non-background pixel found is the band's
    // leftmost.
    for (int x = 0; x < int(width) && found < 0; ++x)
      for (int y = band * rowHeight; y < (band + 1) * rowHeight && y < int(height); ++y)
        if (XGetPixel(image, x, y) != background) {
          found = x;
          break;
        }
    left.push_back(found);
  }
  XDestroyImage(image);
  ASSERT_GE(left[0], 0);
  EXPECT_GE(left[1], left[0] + KwTreeGrid::kIndent) << "the child row is indented";
  EXPECT_EQ(left[2], left[0]) << "the closed parent";
  EXPECT_EQ(left[3], left[0]) << "the row after it is the next top-level item";
  EXPECT_EQ(left[4], -1) << "the closed parent's child is not drawn";
}

// Luminance (Rec. 709) of a pixel on a 0 to 255 scale.
double luminance(Display* display, Pixel pixel) {
  XColor colour;
  colour.pixel = pixel;
  XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
  // XColor channels run to 65535; dividing by 257 maps that to 255.
  return (0.2126 * colour.red + 0.7152 * colour.green + 0.0722 * colour.blue) / 257.0;
}

TEST(KwHList2, DrawsTheSelectedRowInTheSelectColourOfTheLists) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture list(shell);
  for (const char* name : {"first", "second", "third"}) list->appendTopLevel(new NamedItem(name, true));
  list->selectRow(1, false);
  list.settle();
  Widget area = list->grid()->drawingArea();
  Display* display = XtDisplay(area);
  Dimension width = 0;
  Pixel background = 0;
  XtVaGetValues(area, XmNwidth, &width, XmNbackground, &background, static_cast<void*>(nullptr));
  // Right of the texts, in the middle of each row.
  auto pixelOfRow = [&](int row) {
    XRectangle rect;
    EXPECT_TRUE(list->grid()->rowRect(row, &rect));
    // One pixel 5 from the right edge at the middle of the row, clear of the text, so it shows the
    // row's fill colour.
    XImage* image = XGetImage(display, XtWindow(area), width - 5, rect.y + rect.height / 2, 1, 1, AllPlanes, ZPixmap);
    // If XGetImage fails, the all-ones pixel stands out in the comparisons below.
    Pixel pixel = image ? XGetPixel(image, 0, 0) : ~Pixel(0);
    if (image) XDestroyImage(image);
    return pixel;
  };
  Pixel selected = pixelOfRow(1), unselected = pixelOfRow(0);
  // A throwaway Motif list gives the select colour that the selected row is expected to match.
  Widget xmList = XmCreateList(list.holder(), const_cast<char*>("plain"), nullptr, 0);
  Pixel listSelect = 0;
  XtVaGetValues(xmList, XmNselectColor, &listSelect, static_cast<void*>(nullptr));
  XtDestroyWidget(xmList);
  EXPECT_EQ(unselected, background);
  EXPECT_EQ(selected, listSelect);
  EXPECT_NE(selected, unselected);
  // Printed for a human reader; nothing here is checked.
  std::printf("selected row %#lx (luminance %.1f), unselected %#lx (%.1f)\n", selected,
              luminance(display, selected), unselected, luminance(display, unselected));
}

TEST(TclwKwHListWidget, OptionsReachTheList) {
  ZTCL_WIDGET_SHELL(shell);
  shell.eval(".widget.createform box -managed");
  // The heading text "Name|Frames" is expected to show as "Name   Frames" (see the check below).
  shell.eval(".widget.box.createkwhlist three -visibleItemCount 3 -title Takes -columnHeadings {Name|Frames}");
  shell.eval(".widget.box.createkwhlist six -visibleItemCount 6 -columns 2");
  EXPECT_EQ(shell.tclClass(".widget.box.three"), "HList");
  Dimension three = 0, six = 0;
  Widget threeList = shell.widget(".widget.box.three");
  Widget sixList = shell.widget(".widget.box.six");
  XtVaGetValues(XtNameToWidget(threeList, "*rows"), XmNheight, &three, static_cast<void*>(nullptr));
  XtVaGetValues(XtNameToWidget(sixList, "*rows"), XmNheight, &six, static_cast<void*>(nullptr));
  EXPECT_GT(three, 0);
  // The row area's height scales with visibleItemCount: six rows are twice three.
  EXPECT_EQ(six, 2 * three);
  EXPECT_EQ(widgettest::resourceText(XtNameToWidget(threeList, "*titleLabel"), XmNlabelString), "Takes");
  EXPECT_EQ(widgettest::resourceText(XtNameToWidget(threeList, "*heading"), XmNlabelString), "Name   Frames");
  // Without a title or column headings, no heading or title widget is created.
  EXPECT_EQ(XtNameToWidget(sixList, "*heading"), nullptr);
  EXPECT_EQ(XtNameToWidget(sixList, "*titleLabel"), nullptr);
  shell.eval(".widget.box.three.set -title Renamed");
  EXPECT_EQ(widgettest::resourceText(XtNameToWidget(threeList, "*titleLabel"), XmNlabelString), "Renamed");
}

TEST(KwHList2, ButtonsLieInRowsUnderTheGrid) {
  ZTCL_WIDGET_SHELL(shell);
  // The same layout is checked with and without a child area between the grid and the buttons.
  for (bool childArea : {false, true}) {
    ListFixture list(shell, 1, true, [&](KwHList2& l) {
      l.setWantChildArea(childArea);
      l.addButton("B0", nullptr, nullptr, false, false);
      l.addButton("B1", nullptr, nullptr, false, false);
      l.addButtonBreak();
      l.addButton("B2", nullptr, nullptr, false, false);
      // The spacer takes a button slot, so there are five slots named button0 to button4, and
      // button3 shares B2's row.
      l.addSpacer();
      l.addButtonBreak();
      l.addCheckedButton("B4", nullptr, nullptr, nullptr, false);
    });

    ASSERT_EQ(list->buttonCount(), 5);
    ASSERT_NE(list->buttonForm(), nullptr);
    EXPECT_EQ(std::string(XtName(list->buttonForm())), "btnForm");
    std::vector<XPoint> at;
    for (int i = 0; i < 5; ++i) {
      Widget b = list->button(i)->button;
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(std::string(XtName(b)), "button" + std::to_string(i));
      at.push_back(placeOf(b));
    }
    EXPECT_EQ(at[0].y, at[1].y);
    EXPECT_GT(at[1].x, at[0].x);
    EXPECT_GT(at[2].y, at[1].y);
    EXPECT_EQ(at[2].y, at[3].y);
    EXPECT_GT(at[4].y, at[3].y);
    // A checked button without a procedure stays insensitive.
    EXPECT_FALSE(XtIsSensitive(list->button(4)->button)) << "a checked button without a procedure";
    Dimension margin = 0;
    XtVaGetValues(list->button(0)->button, XmNmarginHeight, &margin, nullptr);
    EXPECT_EQ(margin, 5);
    // The grid (or the child area) ends the button form offset above the buttons.
    Widget above = childArea ? list->childArea() : list->tree();
    Dimension height = 0;
    XtVaGetValues(above, XmNheight, &height, nullptr);
    // The button form starts 10 below the bottom of the grid, or of the child area when there is
    // one.
    EXPECT_EQ(placeOf(above).y + height + 10, placeOf(list->buttonForm()).y) << childArea;
    if (childArea) {
      XtVaGetValues(list->tree(), XmNheight, &height, nullptr);
      EXPECT_LE(placeOf(list->tree()).y + height, placeOf(list->childArea()).y);
    }
  }
  // Without buttons there is no button form.
  ListFixture bare(shell);
  EXPECT_EQ(bare->buttonForm(), nullptr);
}

TEST(KwHList2, ButtonSensitivityFollowsTheSelection) {
  ZTCL_WIDGET_SHELL(shell);
  // The fourth addButton argument makes a button need a selection; the checked button asks its
  // procedure, here true only with exactly two rows selected.
  ListFixture list(shell, 2, true, [](KwHList2& l) {
    l.addButton("Fixed", nullptr, nullptr, false, false);
    l.addButton("Needs", nullptr, nullptr, true, false);
    l.addCheckedButton("Two", nullptr, [](KwHList2* h, void*) { return h->selectedCount() == 2; }, nullptr, false);
  });
  auto sensitive = [&](int i) { return bool(XtIsSensitive(list->button(i)->button)); };
  EXPECT_TRUE(sensitive(0));
  EXPECT_FALSE(sensitive(1));
  EXPECT_FALSE(sensitive(2));
  NamedItem* items[] = {new NamedItem("a", true), new NamedItem("b", true), new NamedItem("c", true)};
  for (NamedItem* item : items) list->appendTopLevel(item);
  list.click(items[0]);
  EXPECT_TRUE(sensitive(1));
  EXPECT_FALSE(sensitive(2));
  list->selectItem(items[2], false);
  EXPECT_TRUE(sensitive(2)) << "a selection without notification refreshes the buttons too";
  list->deselectRow(list->rowOf(items[2]), false);
  EXPECT_FALSE(sensitive(2));
  list->deselectAll(true);
  EXPECT_TRUE(sensitive(0));
  EXPECT_FALSE(sensitive(1));
  EXPECT_FALSE(sensitive(2));
  // Removing the selected row takes the selection with it.
  list->selectItem(items[1], true);
  EXPECT_TRUE(sensitive(1));
  // The list does not delete the removed item, so the test deletes it.
  list->removeTopLevel(items[1]);
  delete items[1];
  EXPECT_FALSE(sensitive(1));
}

TEST(KwHList2, ActivationRunsTheDefaultButtonsBeforeTheActivateProcedure) {
  ZTCL_WIDGET_SHELL(shell);
  std::vector<std::string> log;
  // The recorders and the log outlive the fixture, which keeps pointers to them as closures.
  HListRecorder first{&log, "first"}, plain{&log, "plain"}, needs{&log, "needs"}, last{&log, "last"},
      activated{&log, "activate"};
  ListFixture list(shell, 1, true, [&](KwHList2& l) {
    // A final true marks a default button; on activation the default buttons run in the order they
    // were added, then the activate procedure runs.
    l.addButton("First", HListRecorder::call, &first, false, true);
    l.addButton("Plain", HListRecorder::call, &plain, false, false);
    l.addButton("Needs", HListRecorder::call, &needs, true, true);
    l.addButton("Last", HListRecorder::call, &last, false, true);
    l.setActivateProcedure(HListRecorder::call, &activated);
  });
  NamedItem* leaf = new NamedItem("leaf", true);
  NamedItem* branch = new NamedItem("branch");
  list->appendTopLevel(leaf);
  list->appendTopLevel(branch);
  struct Case {
    KwHListItem* item;
    std::vector<std::string> log;
  } cases[] = {
      {leaf, {"first", "needs", "last", "activate"}},
      // The buttons run for a branch too; the activate procedure only for a leaf.
      {branch, {"first", "needs", "last"}},
  };
  // Each case is a double click (1000 then 1010), which also selects the item, so "needs" can run.
  for (const Case& c : cases) {
    log.clear();
    list.click(c.item, 0, 1000);
    list.click(c.item, 0, 1010);
    EXPECT_EQ(log, c.log) << c.item->text().chars();
  }
  // A press runs the button's own procedure only.
  log.clear();
  // Calling the button's activate callbacks directly runs only that button's procedure, with no
  // default buttons and no activate procedure.
  XtCallCallbacks(list->button(1)->button, XmNactivateCallback, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"plain"});
}

}  // namespace ZTCL_TEST_FILE_ID
