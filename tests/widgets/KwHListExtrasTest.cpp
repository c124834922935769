/*
 * Tests the extra features of KwHList2: the title row with its unselect and pattern buttons,
 * selection by pattern under each selection policy, highlighting of the paths to selected items,
 * the move box with its veto, custom-move and sensitivity procedures, and dragging with button 2.
 * Each test builds a ListFixture whose configure lambda turns the features on, then adds items
 * through add. Many tests compare the procedures' calls, recorded in a Log and read back through
 * joined, with an expected sequence. The xdotool tests send real pointer events to the grid's
 * drawing area and compare screen captures or single pixels to check what is drawn and erased.
 */
#include "tests/widgets/HListTestSupport.h"
#include "tests/widgets/ListTestSupport.h"

#include <Xm/ArrowB.h>
#include <Xm/Form.h>

#include <set>
#include <string>
#include <vector>

#include "tests/widgets/DialogTestSupport.h"
#include "widgets/KwPatternDialog.h"
#include "widgets/KwResource.h"
#include "widgets/KwSpinBox.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using hlisttest::ListFixture;
using hlisttest::NamedItem;
using hlisttest::rowTexts;

// What the list's procedures were called with, in order.
struct Log {
  // Each logging procedure appends one entry. joined puts a space after every entry, so two calls
  // read "veto 0 sensitivity " and no calls read "".
  std::vector<std::string> calls;
  // The answer fields let a test choose what the veto, sensitivity, drag-start and accept
  // procedures return.
  bool vetoAnswer = true;
  // With the answer 2, the sensitivity test expects the box and both arrows to be sensitive.
  int sensitivityAnswer = 2;
  bool dragStartAnswer = true;
  bool acceptAnswer = true;
  std::string joined() const {
    std::string s;
    for (const std::string& c : calls) s += c + " ";
    return s;
  }
};

// A null item logs as "(none)" instead of dereferencing null.
std::string nameOf(const KwHListItem* item) { return item ? item->text().chars() : "(none)"; }

void logSelection(KwHList2*, void* log) { static_cast<Log*>(log)->calls.push_back("selection"); }
void logMoved(KwHList2*, void* log, int direction) {
  static_cast<Log*>(log)->calls.push_back("moved " + std::to_string(direction));
}
void logCustom(KwHList2*, void* log, int direction) {
  static_cast<Log*>(log)->calls.push_back("custom " + std::to_string(direction));
}
bool logVeto(KwHList2*, void* log, int direction) {
  static_cast<Log*>(log)->calls.push_back("veto " + std::to_string(direction));
  return static_cast<Log*>(log)->vetoAnswer;
}
int logSensitivity(KwHList2*, void* log) {
  static_cast<Log*>(log)->calls.push_back("sensitivity");
  return static_cast<Log*>(log)->sensitivityAnswer;
}
bool logDragStart(KwHList2*, KwHListItem* item, void* log) {
  static_cast<Log*>(log)->calls.push_back("start " + nameOf(item));
  return static_cast<Log*>(log)->dragStartAnswer;
}
// Records nothing, so a refused target leaves only the "start D " entry in the log.
bool logAccept(KwHList2*, KwHListItem*, KwHListItem*, int, void* log) { return static_cast<Log*>(log)->acceptAnswer; }
// A parent equal to the list's root item is reported as "root", so a top-level drop reads like
// "drop D into root at 2". The procedure accepts every drop.
bool logDrop(KwHList2* list, KwHListItem* dragged, KwHListItem* parent, int index, void* log) {
  static_cast<Log*>(log)->calls.push_back("drop " + nameOf(dragged) + " into " +
                                          (parent == list->rootItem() ? "root" : nameOf(parent)) + " at " +
                                          std::to_string(index));
  return true;
}

// Adds an item under parent (the top level when null).
NamedItem* add(KwHList2& list, KwHListItem* parent, const char* name, bool leaf = false, bool open = true) {
  // open defaults to true, so the item's children appear as rows as soon as they are added.
  NamedItem* item = new NamedItem(name, leaf);
  item->setOpen(open);
  if (parent)
    list.appendChild(parent, item);
  else
    list.appendTopLevel(item);
  return item;
}

// Names come in the order selectedItems returns them, each followed by a space; an empty selection
// gives "".
std::string selectedNames(const KwHList2& list) {
  std::string s;
  for (KwHListItem* item : list.selectedItems()) s += nameOf(item) + " ";
  return s;
}

// The returned lambda keeps only the log pointer, so the Log must outlive the fixture that runs
// the lambda.
auto withPattern(Log* log) {
  return [log](KwHList2& list) {
    list.setWantTitleButtons(true);
    list.setWantUnselectButton(true);
    list.setWantPatternButton(true);
    list.setSelectionProcedure(logSelection, log);
  };
}

// Shows the pattern dialog through "patternBtn" and applies the text.
void applyPattern(KwHList2& list, const char* text) {
  // The dialog is modeless and stays shown between applies, so later calls only set the text and
  // press Apply again.
  if (!list.patternDialog()->isShown()) dialogtest::press(list.patternButton());
  KwTextFieldSetString(list.patternDialog()->patternText(), text);
  dialogtest::press(list.patternDialog()->applyButton());
}

// The middle of an item's row in the grid's drawing area.
XPoint middleOf(KwHList2& list, const KwHListItem* item) {
  // If rowRect fails, the expectation fails and the zeroed rectangle gives a point at y 0.
  XRectangle rect = {};
  EXPECT_TRUE(list.grid()->rowRect(list.rowOf(item), &rect));
  // x is fixed at 120. y is the row's vertical middle, for example 40 + 20 / 2 = 50 for a row at y
  // 40 that is 20 high.
  return XPoint{short(120), short(rect.y + rect.height / 2)};
}

}  // namespace

TEST(KwHListExtras, TitleRowHoldsTheButtonsAndTheModelessPatternDialog) {
  ZTCL_WIDGET_SHELL(shell);
  Log log;
  ListFixture f(shell, 1, true, [&](KwHList2& list) {
    withPattern(&log)(list);
    list.setTitle("Bodies");
  });
  Widget form = f->selUnselForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(std::string(XtName(form)), "selUnselForm");
  Widget unselect = f->unselectButton(), pattern = f->patternButton();
  ASSERT_NE(unselect, nullptr);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(std::string(XtName(unselect)), "unselectBtn");
  EXPECT_EQ(std::string(XtName(pattern)), "patternBtn");
  // The buttons carry the one-letter labels "U" and "S".
  EXPECT_EQ(widgettest::resourceText(unselect, XmNlabelString), "U");
  EXPECT_EQ(widgettest::resourceText(pattern, XmNlabelString), "S");
  EXPECT_EQ(XtParent(unselect), form);
  Widget right = nullptr;
  // The pattern button's right attachment is the unselect button, so the pattern button sits to
  // its left.
  XtVaGetValues(pattern, XmNrightWidget, &right, static_cast<void*>(nullptr));
  EXPECT_EQ(right, unselect);
  // The unselect button does nothing of its own.
  EXPECT_EQ(XtHasCallbacks(unselect, XmNactivateCallback), XtCallbackHasNone);
  // The dialog keeps its title and label and leaves the list usable.
  KwPatternDialog* dialog = f->patternDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(std::string(XtName(dialog->widget())), "patternDialog");
  EXPECT_STREQ(dialog->title(), "Select By Pattern");
  EXPECT_NE(XtNameToWidget(dialog->widget(), "*patternLabel"), nullptr);
  unsigned char style = 0;
  XtVaGetValues(dialog->widget(), XmNdialogStyle, &style, static_cast<void*>(nullptr));
  EXPECT_EQ(style, XmDIALOG_MODELESS);
  // Pressing the pattern button shows the dialog, and the list stays usable because the dialog is
  // modeless.
  dialogtest::press(pattern);
  EXPECT_TRUE(dialog->isShown());

  // Without the wish there is no title row.
  ListFixture plain(shell);
  EXPECT_EQ(plain->selUnselForm(), nullptr);
  EXPECT_EQ(plain->patternDialog(), nullptr);
}

TEST(KwHListExtras, BrowsePatternSelectionCyclesThroughTheMatchesInTreeOrder) {
  ZTCL_WIDGET_SHELL(shell);
  Log log;
  ListFixture f(shell, 1, true, withPattern(&log));
  // alpha and beta start closed, so the matches "Take one" and "TAKE two" start out hidden.
  NamedItem* alpha = add(f.list(), nullptr, "alpha", false, false);
  NamedItem* one = add(f.list(), alpha, "Take one", true);
  NamedItem* beta = add(f.list(), alpha, "beta", false, false);
  NamedItem* two = add(f.list(), beta, "TAKE two", true);
  add(f.list(), nullptr, "gamma", true);
  NamedItem* three = add(f.list(), nullptr, "take three", true);
  // Under policy 1, each apply selects only the next match in tree order and wraps from three back
  // to one. Upper and lower case both match "take". Each apply makes exactly one selection call.
  for (NamedItem* expected : {one, two, three, one}) {
    log.calls.clear();
    applyPattern(f.list(), "take");
    EXPECT_EQ(selectedNames(f.list()), nameOf(expected) + " ");
    EXPECT_EQ(log.joined(), "selection ");
    EXPECT_TRUE(f->isItemRowVisible(expected)) << nameOf(expected);
  }
  // Showing the matches opened their closed ancestors.
  EXPECT_TRUE(alpha->isOpen());
  EXPECT_TRUE(beta->isOpen());
  EXPECT_TRUE(f->grid()->rowIsExpanded(f->rowOf(beta)));
}

TEST(KwHListExtras, MultiplePatternSelectionTakesEveryMatchAndScrollsToTheFirst) {
  ZTCL_WIDGET_SHELL(shell);
  Log log;
  // Policy 2 selects every match at once.
  ListFixture f(shell, 2, true, withPattern(&log));
  for (int i = 0; i < 20; ++i) add(f.list(), nullptr, KtStr().sprintf("filler %d", i).chars(), true);
  NamedItem* parent = add(f.list(), nullptr, "parent");
  NamedItem* a = add(f.list(), parent, "match a", true);
  for (int i = 20; i < 40; ++i) add(f.list(), nullptr, KtStr().sprintf("filler %d", i).chars(), true);
  add(f.list(), nullptr, "MATCH b", true);
  // parent does not match, so the pattern selection drops it.
  f->selectItem(parent, false);
  applyPattern(f.list(), "match");
  EXPECT_EQ(selectedNames(f.list()), "match a MATCH b ");
  // The twenty fillers push "match a" below the first screen, and the list scrolls so that it
  // becomes the top row.
  EXPECT_EQ(f->topItem(), a);
}

TEST(KwHListExtras, NoMatchRingsTheBellAndDeselectsUnlessSingle) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    int policy;
    const char* selectedAfter;
  };
  // Policy 0 keeps b selected when nothing matches; policies 1 and 2 clear the selection.
  for (Case c : {Case{0, "b "}, Case{1, ""}, Case{2, ""}}) {
    SCOPED_TRACE(c.policy);
    Log log;
    ListFixture f(shell, c.policy, true, withPattern(&log));
    add(f.list(), nullptr, "a", true);
    NamedItem* b = add(f.list(), nullptr, "b", true);
    f->selectItem(b, false);
    listtest::BellWatch bells(XtDisplay(f->tree()));
    ASSERT_TRUE(bells.ok());
    applyPattern(f.list(), "nothing like it");
    int percent = 0;
    // Each failed match rings the bell exactly once, at 100 percent volume.
    EXPECT_EQ(bells.take(&percent), 1);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(selectedNames(f.list()), c.selectedAfter);
  }
}

TEST(KwHListExtras, InvalidPatternShowsTheErrorBoxAndKeepsTheSelection) {
  ZTCL_WIDGET_SHELL(shell);
  Log log;
  ListFixture f(shell, 1, true, withPattern(&log));
  add(f.list(), nullptr, "a", true);
  NamedItem* b = add(f.list(), nullptr, "b", true);
  f->selectItem(b, false);
  // setPattern returns false for a pattern that fails to compile.
  EXPECT_FALSE(f->setPattern("*[*", true));
  dialogtest::press(f->patternButton());
  std::string shown;
  // The driver waits for the dialog's "errorMessageBox" child, records its message and dismisses
  // it with OK, so that applyPattern can return.
  widgettest::BoxDriver driver(f->patternDialog()->widget(), "errorMessageBox", [&](Widget box) {
    shown = widgettest::messageOf(box);
    widgettest::press(box, XmDIALOG_OK_BUTTON);
  });
  log.calls.clear();
  applyPattern(f.list(), "[");
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(shown, "Invalid pattern.");
  EXPECT_EQ(selectedNames(f.list()), "b ");
  // An invalid pattern calls no selection procedure.
  EXPECT_EQ(log.joined(), "");
}

TEST(KwHListExtras, PathHighlightMarksTheSelectedItemsAndTheirAncestors) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  // Policy 2 allows control-click to add rows to the selection.
  ListFixture f(shell, 2, true, [](KwHList2& list) { list.setHighlightSelectionPath(true); });
  KwHList2& list = f.list();
  NamedItem* root1 = add(list, nullptr, "root1");
  NamedItem* a = add(list, root1, "a");
  NamedItem* a1 = add(list, a, "a1", true);
  NamedItem* a2 = add(list, a, "a2", true);
  NamedItem* b = add(list, root1, "b", true);
  NamedItem* root2 = add(list, nullptr, "root2");
  NamedItem* c = add(list, root2, "c", true);
  const std::vector<NamedItem*> all = {root1, a, a1, a2, b, root2, c};
  Pixel dark = 0;
  ASSERT_TRUE(KwStringToPixel(list.widget(), "dark gray", &dark));
  Widget area = list.grid()->drawingArea();
  Display* display = XtDisplay(area);
  // A control click holds ctrl around the click to extend the selection; a plain click replaces
  // it.
  auto click = [&](NamedItem* item, bool control) {
    XPoint p = middleOf(list, item);
    std::vector<std::string> args = {"mousemove", "--window", listtest::windowOf(area), std::to_string(p.x),
                                     std::to_string(p.y)};
    if (control) args.insert(args.end(), {"keydown", "ctrl"});
    args.insert(args.end(), {"click", "1"});
    if (control) args.insert(args.end(), {"keyup", "ctrl"});
    ASSERT_TRUE(listtest::xdotool(XtAppContext(XtWidgetToApplicationContext(area)), display, args));
  };
  // Every highlighted row has the dark background in the grid, the others the
  // grid's own; the unselected ones show it on the screen.
  auto expectHighlighted = [&](const std::set<NamedItem*>& marked) {
    for (NamedItem* item : all) {
      bool on = marked.count(item) > 0;
      int row = list.rowOf(item);
      EXPECT_EQ(item->isHighlighted(), on) << nameOf(item);
      EXPECT_EQ(list.grid()->rowBackground(row), on ? dark : list.grid()->background()) << nameOf(item);
      if (!list.isItemSelected(item)) {
        // Only unselected rows are checked on screen at x 190, because a selected row is drawn in
        // the selection colours rather than the row background.
        EXPECT_EQ(listtest::pixelAt(area, 190, middleOf(list, item).y), on ? dark : list.grid()->background())
            << nameOf(item);
      }
    }
  };
  click(a1, false);
  click(a2, true);
  EXPECT_EQ(selectedNames(list), "a1 a2 ");
  expectHighlighted({root1, a, a1, a2});
  // An ancestor selected with its descendant changes nothing.
  click(a, true);
  expectHighlighted({root1, a, a1, a2});
  // A plain click on c replaces the selection, so the highlight moves to root2 and c only.
  click(c, false);
  expectHighlighted({root2, c});
  list.deselectAll(true);
  // Deselecting with notify set has to be followed by settling the event queue before the screen
  // pixels are read.
  listtest::settle(XtWidgetToApplicationContext(area), display);
  expectHighlighted({});
}

// ---- the move box

namespace {

// Each flag passes its logging procedure or null. The same log is passed as the data for all four
// procedures.
auto withMoveBox(Log* log, bool veto, bool sensitivity, bool custom) {
  return [=](KwHList2& list) {
    list.enableMoveButtons("Move", logMoved, log, veto ? logVeto : nullptr, log,
                           sensitivity ? logSensitivity : nullptr, log, custom ? logCustom : nullptr, log);
  };
}

}  // namespace

TEST(KwHListExtras, MovingTheFirstChildUpOrTheLastDownDoesNothing) {
  ZTCL_WIDGET_SHELL(shell);
  Log log;
  ListFixture f(shell, 1, true, withMoveBox(&log, true, true, true));
  ASSERT_NE(f->moveBox(), nullptr);
  // The move box's form widget is named "moveButton".
  EXPECT_EQ(std::string(XtName(f->moveBox()->form())), "moveButton");
  NamedItem* p = add(f.list(), nullptr, "p");
  NamedItem* x = add(f.list(), p, "x", true);
  NamedItem* y = add(f.list(), p, "y", true);
  // Three cases: x is the first child going up, y is the last child going down, and nothing is
  // selected. None of them may call any procedure or reorder rows.
  f->selectItem(x, false);
  log.calls.clear();
  f->moveSelectedUp();
  f->selectItem(y, false);
  log.calls.clear();
  f->moveSelectedDown();
  f->deselectAll(false);
  log.calls.clear();
  f->moveSelectedUp();
  EXPECT_EQ(log.joined(), "");
  EXPECT_EQ(rowTexts(f.list()), "p x y ");
}

TEST(KwHListExtras, MoveArrowsSwapTheSelectedItemWithItsSibling) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  Log log;
  ListFixture f(shell, 2, true, withMoveBox(&log, false, false, false));
  NamedItem* p = add(f.list(), nullptr, "p");
  NamedItem* x = add(f.list(), p, "x");
  NamedItem* x1 = add(f.list(), x, "x1", true);
  NamedItem* y = add(f.list(), p, "y", true);
  add(f.list(), p, "z", true);
  // y and x1 are selected together. x1's row comes before y's, and the first selected row decides
  // the move.
  KtArray<KwHListItem*> selection;
  selection.append(y);
  selection.append(x1);
  f->selectItems(selection, false);
  f.settle();
  log.calls.clear();
  KwSpinBox* box = f->moveBox();
  auto click = [&](Widget arrow) {
    ASSERT_TRUE(listtest::xdotool(XtWidgetToApplicationContext(arrow), XtDisplay(arrow),
                                  {"mousemove", "--window", listtest::windowOf(arrow), "5", "5", "click", "1"}));
  };
  // The first selected row is x1's: the first child of x cannot go up.
  click(box->incButton());
  EXPECT_EQ(rowTexts(f.list()), "p x x1 y z ");
  EXPECT_EQ(log.joined(), "");
  f->deselectItem(x1, false);
  click(box->incButton());
  EXPECT_EQ(rowTexts(f.list()), "p y x x1 z ");
  EXPECT_EQ(selectedNames(f.list()), "y ");
  // Moving up reports direction 0. y became the first child of p and took x's row, and x1 stayed
  // under x.
  EXPECT_EQ(log.joined(), "moved 0 ");
  EXPECT_EQ(y->indexInParent(), 0);
  EXPECT_EQ(x1->parent(), x);
  EXPECT_TRUE(f->checkTree());
  // Each down click reports direction 1. y moves past x and then past z to become the last child.
  click(box->decButton());
  click(box->decButton());
  EXPECT_EQ(rowTexts(f.list()), "p x x1 z y ");
  EXPECT_EQ(selectedNames(f.list()), "y ");
  EXPECT_EQ(log.joined(), "moved 0 moved 1 moved 1 ");
  // Both stay selected when the move starts with several.
  selection.clear();
  selection.append(x);
  selection.append(y);
  f->selectItems(selection, false);
  // Only the first selected row moves: x swaps with its next sibling z, and y, already last, stays
  // where it is.
  f->moveSelectedDown();
  EXPECT_EQ(rowTexts(f.list()), "p z x x1 y ");
  EXPECT_EQ(selectedNames(f.list()), "x y ");
}

TEST(KwHListExtras, VetoCustomMoveAndSensitivity) {
  ZTCL_WIDGET_SHELL(shell);
  Log log;
  log.vetoAnswer = false;
  ListFixture f(shell, 1, true, withMoveBox(&log, true, true, true));
  add(f.list(), nullptr, "a", true);
  NamedItem* b = add(f.list(), nullptr, "b", true);
  f->selectItem(b, false);
  log.calls.clear();
  f->moveSelectedUp();
  // A veto answering false stops the move, but sensitivity is still asked for afterwards.
  EXPECT_EQ(log.joined(), "veto 0 sensitivity ");
  log.vetoAnswer = true;
  log.calls.clear();
  f->moveSelectedUp();
  // With a custom procedure the rows stay "a b", so the custom procedure takes the place of the
  // list's own reordering. The moved procedure is still called after it.
  EXPECT_EQ(log.joined(), "veto 0 custom 0 moved 0 sensitivity ");
  EXPECT_EQ(rowTexts(f.list()), "a b ");

  KwSpinBox* box = f->moveBox();
  // The arrows are read through their own XmNsensitive resource, because XtIsSensitive also turns
  // false when an ancestor is insensitive.
  auto own = [](Widget w) {
    Boolean on = False;
    XtVaGetValues(w, XmNsensitive, &on, static_cast<void*>(nullptr));
    return bool(on);
  };
  struct Case {
    int answer;
    bool box, up, down;
  };
  // Each sensitivity answer is paired with the sensitivity the test expects for the box and each
  // arrow. The arrows are checked only when the box itself is sensitive.
  for (Case c : {Case{2, true, true, true}, Case{1, true, false, true}, Case{5, true, true, false},
                 Case{3, false, true, false}}) {
    SCOPED_TRACE(c.answer);
    log.sensitivityAnswer = c.answer;
    f->refreshButtons();
    EXPECT_EQ(bool(XtIsSensitive(box->form())), c.box);
    if (!c.box) continue;
    EXPECT_EQ(own(box->incButton()), c.up);
    EXPECT_EQ(own(box->decButton()), c.down);
  }
  // Without a procedure the box follows the selection.
  Log plainLog;
  // Without a sensitivity procedure, the box is sensitive exactly while something is selected.
  ListFixture plain(shell, 1, true, withMoveBox(&plainLog, false, false, false));
  NamedItem* only = add(plain.list(), nullptr, "only", true);
  EXPECT_FALSE(XtIsSensitive(plain->moveBox()->form()));
  plain->selectItem(only, true);
  EXPECT_TRUE(XtIsSensitive(plain->moveBox()->form()));
  plain->deselectAll(true);
  EXPECT_FALSE(XtIsSensitive(plain->moveBox()->form()));
}

// ---- dragging

namespace {

// A list with drag procedures and the rows
//   0 A (open)   1 a1 (leaf)   2 a2 (leaf)   3 B (no children)   4 C (leaf)   5 D (leaf)
// where D is selected, ready to be dragged.
class DragFixture {
public:
  // Every fixture builds the same six rows, so each case starts from the same layout and an
  // unmarked screen.
  explicit DragFixture(widgettest::Shell& shell)
      : f(shell, 1, true, [this](KwHList2& list) {
          // The start, accept and drop procedures all write to the same log.
          list.setDragProcedures(logDragStart, logAccept, &log);
          list.setDropProcedure(logDrop, &log);
        }) {
    KwHList2& list = f.list();
    A = add(list, nullptr, "A");
    a1 = add(list, A, "a1", true);
    a2 = add(list, A, "a2", true);
    B = add(list, nullptr, "B");
    C = add(list, nullptr, "C", true);
    D = add(list, nullptr, "D", true);
    list.selectItem(D, false);
    area = list.grid()->drawingArea();
    // Keyboard focus goes to the drawing area before any pointer events are sent.
    XmProcessTraversal(area, XmTRAVERSE_CURRENT);
    settle();
    // Each case starts with an empty log, so only the drag's own calls are compared.
    log.calls.clear();
  }
  void settle() { listtest::settle(XtWidgetToApplicationContext(area), XtDisplay(area)); }
  bool xdotool(std::vector<std::string> args) {
    return listtest::xdotool(XtWidgetToApplicationContext(area), XtDisplay(area), args);
  }
  std::vector<std::string> moveTo(int x, int y) {
    return {"mousemove", "--window", listtest::windowOf(area), std::to_string(x), std::to_string(y)};
  }
  // The row's rectangle in the drawing area.
  XRectangle rectOf(const KwHListItem* item) {
    XRectangle rect = {};
    EXPECT_TRUE(f->grid()->rowRect(f->rowOf(item), &rect));
    return rect;
  }
  // Presses button 2 on D.
  bool pressOnD(bool shift = false) {
    // The pointer goes to the middle of D's row at x 120. The button, and shift if asked for, stay
    // held until the test sends the release.
    XRectangle d = rectOf(D);
    std::vector<std::string> args = moveTo(120, d.y + d.height / 2);
    if (shift) args.insert(args.end(), {"keydown", "shift"});
    args.insert(args.end(), {"mousedown", "2"});
    return xdotool(args);
  }

  Log log;
  ListFixture f;
  NamedItem *A, *a1, *a2, *B, *C, *D;
  Widget area;
};

// The three vertical spots within a target row where the pointer is released.
enum Spot { kTop, kBottom, kMiddle };

}  // namespace

TEST(KwHListExtras, DraggingFindsTheDropTargetAndErasesTheIndicator) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  struct Case {
    const char* row;
    Spot spot;
    int indicator;
    const char* drop;  // what the drop procedure hears; "" for none
  };
  // The top-level rows are A, B, C and D. Dropping before C therefore gives root index 2, and so
  // does dropping after B. Dropping after a1 or before a2 gives index 1 under A.
  const Case cases[] = {
      {"C", kTop, KwHList2::kBefore, "drop D into root at 2 "},  // after B, at the top level
      {"a2", kTop, KwHList2::kBefore, "drop D into A at 1 "},
      {"a1", kBottom, KwHList2::kAfter, "drop D into A at 1 "},
      {"B", kBottom, KwHList2::kAfter, "drop D into root at 2 "},
      {"A", kMiddle, KwHList2::kInto, "drop D into A at 0 "},
      {"B", kMiddle, KwHList2::kInto, "drop D into B at 0 "},
      {"C", kMiddle, KwHList2::kNoIndicator, ""},  // a leaf takes nothing
      {"A", kBottom, KwHList2::kNoIndicator, ""},  // after an open parent: into its children instead
      {"a1", kTop, KwHList2::kNoIndicator, ""},    // before a first child
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.spot));
    DragFixture d(shell);
    KwHListItem* target = nullptr;
    for (NamedItem* item : {d.A, d.a1, d.a2, d.B, d.C, d.D})
      if (nameOf(item) == c.row) target = item;
    // The capture from before the press is the reference that the indicator must differ from while
    // shown and match after erasing.
    std::vector<unsigned long> before = listtest::capture(d.area);
    ASSERT_TRUE(d.pressOnD());
    EXPECT_EQ(d.f->draggedItem(), d.D);
    XRectangle r = d.rectOf(target);
    // For a row at y 60 that is 20 high, top is 60, bottom is 79 and middle is 70.
    int y = c.spot == kTop ? r.y : c.spot == kBottom ? r.y + r.height - 1 : r.y + r.height / 2;
    ASSERT_TRUE(d.xdotool(d.moveTo(150, y)));
    // The indicator the list drew is compared with the expected one. Without an indicator the
    // drawing area must be unchanged.
    EXPECT_EQ(d.f->drawnIndicator(), c.indicator);
    if (c.indicator != KwHList2::kNoIndicator) {
      EXPECT_EQ(d.f->drawnIndicatorRow(), d.f->rowOf(target));
      EXPECT_NE(listtest::capture(d.area), before);
    } else {
      EXPECT_EQ(listtest::capture(d.area), before);
    }
    if (c.indicator == KwHList2::kInto && target == d.A) {
      // XOR of the form's colours over the background leaves its foreground.
      Pixel foreground = 0;
      KwGetValue(d.f->widget(), XmNforeground, &foreground);
      // The pixel just inside the shadow, at the row's middle, is checked.
      EXPECT_EQ(listtest::pixelAt(d.area, KwShadowThickness() + 1, r.y + r.height / 2), foreground);
    }
    ASSERT_TRUE(d.xdotool({"mouseup", "2"}));
    // Every case starts the drag, so "start D " comes first, followed by the drop text if a drop
    // happened.
    EXPECT_EQ(d.log.joined(), "start D " + std::string(c.drop));
    EXPECT_EQ(d.f->draggedItem(), nullptr);
    EXPECT_EQ(d.f->drawnIndicator(), KwHList2::kNoIndicator);
    // After the release the drag state is cleared, and the drawing area matches the capture taken
    // before the press.
    EXPECT_EQ(listtest::capture(d.area), before);
  }
}

TEST(KwHListExtras, ShiftRefusedStartAndRefusedTargetDropNothing) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  struct Case {
    const char* name;
    bool shift, start, accept;
    const char* calls;
  };
  // With shift held, the start procedure is never called. A refused start or a refused target
  // leaves only the start entry in the log.
  for (Case c : {Case{"shift", true, true, true, ""}, Case{"start refused", false, false, true, "start D "},
                 Case{"target refused", false, true, false, "start D "}}) {
    SCOPED_TRACE(c.name);
    DragFixture d(shell);
    d.log.dragStartAnswer = c.start;
    d.log.acceptAnswer = c.accept;
    std::vector<unsigned long> before = listtest::capture(d.area);
    ASSERT_TRUE(d.pressOnD(c.shift));
    // No drag is in progress after a shift press or a refused start.
    EXPECT_EQ(d.f->draggedItem(), c.shift || !c.start ? nullptr : d.D);
    XRectangle r = d.rectOf(d.A);
    ASSERT_TRUE(d.xdotool(d.moveTo(150, r.y + r.height / 2)));
    EXPECT_EQ(d.f->drawnIndicator(), KwHList2::kNoIndicator);
    std::vector<std::string> release = {"mouseup", "2"};
    // Shift is released only after the button, so the modifier stays down for the whole press.
    if (c.shift) release.insert(release.end(), {"keyup", "shift"});
    ASSERT_TRUE(d.xdotool(release));
    EXPECT_EQ(d.log.joined(), c.calls);
    EXPECT_EQ(listtest::capture(d.area), before);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
