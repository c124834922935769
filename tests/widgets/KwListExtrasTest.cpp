/*
 * Tests the optional parts of KwList: the title-row unselect and pattern buttons with their
 * pattern dialog, pattern selection under each selection policy, the move box with its veto,
 * sensitivity and custom-move procedures, the hint popup and the button-3 popup menu. ListFixture
 * builds a realised list whose item data points into its own vector and whose notifications are
 * recorded in a Log, and it reads back selection, texts and data order. Tests needing real pointer
 * input drive it with xdotool and are guarded by ZTCL_REQUIRE_XDOTOOL; the rest press buttons
 * through dialogtest::press or call the list directly.
 */
#include "tests/widgets/ListTestSupport.h"

#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/widgets/DialogTestSupport.h"
#include "widgets/KwHintPopup.h"
#include "widgets/KwList.h"
#include "widgets/KwPatternDialog.h"
#include "widgets/KwSpinBox.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmList.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// What the list's procedures were called with, in order.
struct Log {
  std::vector<std::string> calls;
  // Returned by logVeto; 1 lets a move go ahead, and the tests set 0 to refuse it.
  int vetoAnswer = 1;
  // Returned by logSensitivity; 2 leaves the box and both arrows sensitive, and
  // SensitivityAnswersSetTheBoxAndArrows goes through the other answers.
  int sensitivityAnswer = 2;
  std::string joined() const {
    std::string s;
    // Each call is followed by a space, so expected strings end in one and an empty log is "".
    for (const std::string& c : calls) s += c + " ";
    return s;
  }
};

void logBrowse(KwList*, void* log) { static_cast<Log*>(log)->calls.push_back("browse"); }
void logMultiple(KwList*, void* log) { static_cast<Log*>(log)->calls.push_back("multiple"); }
void logExtended(KwList*, void* log) { static_cast<Log*>(log)->calls.push_back("extended"); }
void logUnselect(KwList*, void* log) { static_cast<Log*>(log)->calls.push_back("unselect"); }
// The direction is 0 for a move up and 1 for a move down, as the move tests show.
void logMoved(KwList*, void* log, int direction) {
  static_cast<Log*>(log)->calls.push_back("moved " + std::to_string(direction));
}
void logCustom(KwList*, void* log, int direction) {
  static_cast<Log*>(log)->calls.push_back("custom " + std::to_string(direction));
}
int logVeto(KwList*, void* log, int direction) {
  static_cast<Log*>(log)->calls.push_back("veto " + std::to_string(direction));
  return static_cast<Log*>(log)->vetoAnswer;
}
int logSensitivity(KwList*, void* log) {
  static_cast<Log*>(log)->calls.push_back("sensitivity");
  return static_cast<Log*>(log)->sensitivityAnswer;
}

// A created, managed list in a realised shell; every item's data is the
// address of its index in `data`.
class ListFixture {
public:
  ListFixture(widgettest::Shell& shell, std::initializer_list<const char*> texts,
              const std::function<void(KwList&)>& setUp)
      : shell_(shell) {
    // A fixed 400 by 400 form so the list is not squeezed below its visible item count.
    form_ = XtVaCreateManagedWidget("area", xmFormWidgetClass, shell.shell(), XmNwidth, 400, XmNheight, 400,
                                    XmNresizePolicy, XmRESIZE_NONE, static_cast<void*>(nullptr));
    // Set before setUp runs so a test can override it, as the browse pattern test does with 3.
    list.setVisibleItemCount(6);
    list.setBrowseSelectionProc(logBrowse, &log);
    list.setMultipleSelectionProc(logMultiple, &log);
    list.setExtendedSelectionProc(logExtended, &log);
    list.setUnselectProc(logUnselect, &log);
    // setUp runs before create, so the title, button and move box settings are in place when the
    // widgets are built.
    if (setUp) setUp(list);
    list.create(form_, "list");
    // At its own height, which keeps the visible item count.
    KwSetValues(list.topForm(), XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                XmNtopAttachment, XmATTACH_FORM, nullptr);
    KtArray<KtStr> array;
    KtArray<void*> pointers;
    // Sized once before any address is taken; the vector never grows afterwards, so each &data[i]
    // handed to the list stays valid.
    data.resize(texts.size());
    int i = 0;
    for (const char* text : texts) {
      array.append(text);
      // Each item's data holds its original index, so dataOrder shows where every item has moved.
      data[size_t(i)] = i;
      pointers.append(&data[size_t(i++)]);
    }
    list.appendItems(array, pointers);
    list.refreshAndManage();
    XtRealizeWidget(shell.shell());
    // Lets the realised widgets map and draw before a test reads positions or sends pointer
    // events.
    settle();
  }
  void settle(int ms = 100) { listtest::settle(shell_.app(), display(), ms); }
  Display* display() const { return XtDisplay(shell_.shell()); }
  bool xdotool(const std::vector<std::string>& args) { return listtest::xdotool(shell_.app(), display(), args); }

  // Selects the positions without notification and forgets the calls so far.
  void select(std::initializer_list<int> positions) {
    // Positions are 1-based, as Motif numbers list items.
    KtArray<int> array;
    for (int p : positions) array.append(p);
    list.selectPositions(array, false);
    log.calls.clear();
  }
  std::vector<int> selected() {
    KtArray<int> positions;
    list.selectedPositions(positions);
    return std::vector<int>(positions.begin(), positions.end());
  }
  std::string texts() {
    KtDArray<KtStr> all;
    list.itemTexts(all);
    std::string s;
    for (const KtStr& t : all) s += std::string(t.chars()) + " ";
    return s;
  }
  // The indexes behind the items, in order.
  std::string dataOrder() {
    std::string s;
    // Runs from 1 to itemCount because positions are 1-based.
    for (int p = 1; p <= list.xmList()->itemCount(); ++p)
      s += std::to_string(*static_cast<int*>(list.xmList()->dataAt(p))) + " ";
    return s;
  }
  // Shows the pattern dialog through "patternBtn" and applies the text.
  void applyPattern(const char* text) {
    // Pressed only when hidden, so repeated calls reuse the open dialog.
    if (!list.patternDialog()->isShown()) dialogtest::press(list.patternButton());
    KwTextFieldSetString(list.patternDialog()->patternText(), text);
    dialogtest::press(list.patternDialog()->applyButton());
  }

  KwList list;
  Log log;
  std::vector<int> data;

private:
  widgettest::Shell& shell_;
  Widget form_;
};

// The policy numbers match the notifications the tests expect: 1 browse, 2 multiple, 3 extended.
auto withPattern(int policy) {
  return [policy](KwList& list) {
    list.setSelectionPolicy(policy);
    list.setWantTitleButtons(true);
    list.setWantUnselectButton(true);
    list.setWantPatternButton(true);
  };
}

// Positions 2, 5 and 7 contain "take" in three different cases, which shows that matching ignores
// case.
const std::initializer_list<const char*> kTakes = {"alpha", "TAKE TWO", "beta",       "gamma",
                                                   "take five", "delta", "Take Seven", "omega"};

// Reads the widget's own flag, unlike XtIsSensitive, which is also false when an ancestor is
// insensitive.
bool ownSensitive(Widget w) {
  Boolean sensitive = False;
  XtVaGetValues(w, XmNsensitive, &sensitive, static_cast<void*>(nullptr));
  return sensitive;
}

Widget attachedRight(Widget w) {
  Widget other = nullptr;
  XtVaGetValues(w, XmNrightWidget, &other, static_cast<void*>(nullptr));
  return other;
}

}  // namespace

TEST(KwListExtras, TitleRowButtonsExistOnlyWhenWanted) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    bool titleRow, unselect, pattern;
  };
  // The first case has no title row, so the unselect and pattern buttons are wanted but must not
  // appear.
  for (Case c : {Case{false, true, true}, Case{true, false, false}, Case{true, true, false}, Case{true, false, true},
                 Case{true, true, true}}) {
    SCOPED_TRACE(std::to_string(c.titleRow) + std::to_string(c.unselect) + std::to_string(c.pattern));
    ListFixture f(shell, {"a"}, [&](KwList& list) {
      list.setTitle("Takes");
      list.setWantTitleButtons(c.titleRow);
      list.setWantUnselectButton(c.unselect);
      list.setWantPatternButton(c.pattern);
    });
    Widget form = f.list.selUnselForm();
    EXPECT_EQ(form != nullptr, c.titleRow);
    // The buttons exist only inside the title row.
    bool unselect = c.titleRow && c.unselect, pattern = c.titleRow && c.pattern;
    EXPECT_EQ(f.list.unselectButton() != nullptr, unselect);
    EXPECT_EQ(f.list.patternButton() != nullptr, pattern);
    EXPECT_EQ(f.list.patternDialog() != nullptr, pattern);
    if (form) {
      EXPECT_EQ(std::string(XtName(form)), "selUnselForm");
      // The title label ends where the button form begins.
      EXPECT_EQ(attachedRight(f.list.titleLabel()), form);
    }
    if (unselect) {
      EXPECT_EQ(XtParent(f.list.unselectButton()), form);
      EXPECT_EQ(std::string(XtName(f.list.unselectButton())), "unselectBtn");
      EXPECT_EQ(widgettest::resourceText(f.list.unselectButton(), XmNlabelString), "U");
    }
    if (pattern) {
      Widget button = f.list.patternButton();
      EXPECT_EQ(XtParent(button), form);
      EXPECT_EQ(std::string(XtName(button)), "patternBtn");
      EXPECT_EQ(widgettest::resourceText(button, XmNlabelString), "S");
      // The pattern button sits left of the unselect button when there is one, otherwise it has no
      // right widget.
      EXPECT_EQ(attachedRight(button), unselect ? f.list.unselectButton() : nullptr);
      // The dialog: "Select", no label before the pattern, shown by the button.
      KwPatternDialog* dialog = f.list.patternDialog();
      EXPECT_STREQ(dialog->title(), "Select");
      EXPECT_EQ(XtNameToWidget(dialog->widget(), "*patternLabel"), nullptr);
      EXPECT_EQ(std::string(XtName(dialog->widget())), "patternDialog");
      EXPECT_FALSE(dialog->isShown());
      dialogtest::press(button);
      EXPECT_TRUE(dialog->isShown());
      dialog->hide();
    }
  }
}

TEST(KwListExtras, BrowsePatternSelectionStepsThroughTheMatchesAndWraps) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture f(shell, kTakes, [](KwList& list) {
    withPattern(1)(list);
    list.setVisibleItemCount(3);
  });
  // Lower case matches the upper-case items; each step notifies once and shows the item.
  for (int expected : {2, 5, 7, 2}) {
    f.applyPattern("take");
    EXPECT_EQ(f.selected(), std::vector<int>{expected});
    EXPECT_EQ(f.log.joined(), "browse ");
    int top = f.list.xmList()->topItemPosition();
    // With 3 visible rows the selected item must lie in [top, top + 3).
    EXPECT_TRUE(top <= expected && expected < top + 3) << expected << " top " << top;
    f.log.calls.clear();
  }
  // Without partial matches the whole text must match.
  XmToggleButtonSetState(f.list.patternDialog()->matchSubstringsToggle(), False, False);
  // With substrings off the glob must match the whole text, so only "take five" at 5 fits; "TAKE
  // TWO" doesn't match "take f*".
  f.applyPattern("take f*");
  EXPECT_EQ(f.selected(), std::vector<int>{5});
}

TEST(KwListExtras, MultipleAndExtendedPatternSelectionTakesEveryMatch) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    int policy;
    const char* notification;
  };
  for (Case c : {Case{2, "multiple"}, Case{3, "extended"}}) {
    SCOPED_TRACE(c.policy);
    ListFixture f(shell, kTakes, withPattern(c.policy));
    // An empty pattern selects all 8 items with one notification.
    f.applyPattern("");
    EXPECT_EQ(f.selected(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(f.log.joined(), std::string(c.notification) + " ");
    // What was selected goes first.
    f.select({1, 3});
    f.applyPattern("TAKE");
    EXPECT_EQ(f.selected(), (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(f.log.joined(), "unselect " + std::string(c.notification) + " ");
    KtArray<int> positions;
    // "TAKE TWO" counts, so matching ignores case; alpha and gamma have no e.
    f.list.matchingPositions("*e*", positions, true);
    EXPECT_EQ(std::vector<int>(positions.begin(), positions.end()), (std::vector<int>{2, 3, 5, 6, 7, 8}));
    KtList<void*> data;
    // Data comes back in list order: positions 2, 5 and 7 are indexes 1, 4 and 6.
    f.list.matchingData("*TAKE*", data, true);
    ASSERT_EQ(data.count(), 3);
    EXPECT_EQ(data.at(0), &f.data[1]);
    EXPECT_EQ(data.at(2), &f.data[6]);
  }
}

TEST(KwListExtras, InvalidPatternShowsTheErrorBoxAndKeepsTheSelection) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture f(shell, kTakes, withPattern(1));
  listtest::BellWatch bells(f.display());
  f.select({3});
  // An unclosed bracket is rejected by setPattern itself.
  EXPECT_FALSE(f.list.setPattern("*[*", true));
  EXPECT_TRUE(f.list.setPattern("*take*", true));
  dialogtest::press(f.list.patternButton());
  std::string shown;
  // Answers the error box as soon as it appears, recording its message and pressing OK, so the
  // modal box doesn't stall the test.
  widgettest::BoxDriver driver(f.list.patternDialog()->widget(), "errorMessageBox", [&](Widget box) {
    shown = widgettest::messageOf(box);
    widgettest::press(box, XmDIALOG_OK_BUTTON);
  });
  f.applyPattern("[");
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(shown, "Invalid pattern.");
  EXPECT_EQ(f.selected(), std::vector<int>{3});
  EXPECT_EQ(f.log.joined(), "");
  // A bad pattern shows the box but does not ring, unlike a pattern that matches nothing.
  EXPECT_EQ(bells.take(), 0);
}

TEST(KwListExtras, NoMatchRingsTheBellAndDeselectsWhatWasSelected) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    int policy;
    bool selected;
    const char* calls;
  };
  // In browse mode with nothing selected only the bell rings; with a selection the list also
  // reports the deselection and then the policy's notification.
  for (Case c : {Case{1, false, ""}, Case{1, true, "unselect browse "}, Case{2, true, "unselect multiple "}}) {
    SCOPED_TRACE(std::to_string(c.policy) + (c.selected ? " selected" : ""));
    ListFixture f(shell, kTakes, withPattern(c.policy));
    listtest::BellWatch bells(f.display());
    ASSERT_TRUE(bells.ok());
    if (c.selected) f.select({3});
    f.applyPattern("nothing like it");
    int percent = 0;
    EXPECT_EQ(bells.take(&percent), 1);
    // The bell rings at full volume.
    EXPECT_EQ(percent, 100);
    EXPECT_TRUE(f.selected().empty());
    EXPECT_EQ(f.log.joined(), c.calls);
  }
}

TEST(KwListExtras, UnselectButtonRingsOrDeselectsThenNotifies) {
  ZTCL_WIDGET_SHELL(shell);
  ListFixture f(shell, kTakes, withPattern(2));
  listtest::BellWatch bells(f.display());
  // With nothing selected the button only rings and notifies nobody.
  dialogtest::press(f.list.unselectButton());
  EXPECT_EQ(bells.take(), 1);
  EXPECT_EQ(f.log.joined(), "");
  f.select({2, 4});
  dialogtest::press(f.list.unselectButton());
  EXPECT_EQ(bells.take(), 0);
  EXPECT_TRUE(f.selected().empty());
  EXPECT_EQ(f.log.joined(), "unselect multiple ");
}

// ---- the move box

namespace {

// The box goes between two plain buttons, so it takes index 1 among them, as the names button0 and
// button2 show.
auto withMoveBox(Log* log, bool veto, bool sensitivity, bool custom) {
  return [=](KwList& list) {
    list.addButton("First", nullptr, nullptr, false, false);
    // Each of the three optional procedures is passed or left null according to its flag, and all
    // of them log to the same Log.
    list.enableMoveButtons("Move", logMoved, log, veto ? logVeto : nullptr, log,
                           sensitivity ? logSensitivity : nullptr, log, custom ? logCustom : nullptr, log);
    list.addButton("Last", nullptr, nullptr, false, false);
  };
}

const std::initializer_list<const char*> kTen = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"};

}  // namespace

TEST(KwListExtras, MoveBoxStandsInItsPlaceAmongTheButtons) {
  ZTCL_WIDGET_SHELL(shell);
  Log log;
  ListFixture f(shell, {"a"}, withMoveBox(&log, false, false, false));
  KwSpinBox* box = f.list.moveBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(XtName(box->form())), "moveButton");
  EXPECT_EQ(XtParent(box->form()), f.list.buttonForm());
  EXPECT_EQ(widgettest::resourceText(box->label(), XmNlabelString), "Move");
  EXPECT_EQ(std::string(XtName(f.list.button(0)->button)), "button0");
  EXPECT_EQ(std::string(XtName(f.list.button(2)->button)), "button2");
  // Left to right: the first button, the box, the last button.
  auto x = [](Widget w) {
    Position x = 0, y = 0;
    XtTranslateCoords(w, 0, 0, &x, &y);
    return x;
  };
  EXPECT_LT(x(f.list.button(0)->button), x(box->form()));
  EXPECT_LT(x(box->form()), x(f.list.button(2)->button));

  // Alone in its row the box is as wide as its arrows and label and 8 pixels
  // more, and as tall as its label and 12 pixels more (the label's own size:
  // it stretches with the box).
  ListFixture alone(shell, {"a"}, [&](KwList& list) {
    // All procedures null: the box is still made.
    list.enableMoveButtons("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  box = alone.list.moveBox();
  auto size = [](Widget w) {
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
    return std::make_pair(int(width), int(height));
  };
  XtWidgetGeometry label;
  XtQueryGeometry(box->label(), nullptr, &label);
  // The box is as wide as both arrows plus the label's preferred width and 8.
  EXPECT_EQ(size(box->form()).first, size(box->incButton()).first + size(box->decButton()).first + label.width + 8);
  EXPECT_EQ(size(box->form()).second, label.height + 12);
}

TEST(KwListExtras, MovingPastEitherEndChangesNothingAndCallsNothing) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    int selected;  // 0: none
    bool up;
  };
  for (Case c : {Case{1, true}, Case{5, false}, Case{0, true}, Case{0, false}}) {
    SCOPED_TRACE(std::to_string(c.selected) + (c.up ? " up" : " down"));
    Log log;
    ListFixture f(shell, {"a", "b", "c", "d", "e"}, withMoveBox(&log, true, true, true));
    // Clears the selection first; the cases are the top item up, the bottom item down, and no
    // selection in either direction.
    f.select({});
    if (c.selected) f.select({c.selected});
    log.calls.clear();
    // incButton moves up and decButton moves down.
    dialogtest::press(c.up ? f.list.moveBox()->incButton() : f.list.moveBox()->decButton());
    EXPECT_EQ(log.joined(), "");
    EXPECT_EQ(f.texts(), "a b c d e ");
    EXPECT_EQ(f.dataOrder(), "0 1 2 3 4 ");
  }
}

TEST(KwListExtras, VetoKeepsTheItemsAndCustomMoveReplacesTheExchange) {
  ZTCL_WIDGET_SHELL(shell);
  {
    Log log;
    log.vetoAnswer = 0;
    ListFixture f(shell, {"a", "b", "c"}, withMoveBox(&log, true, true, false));
    f.select({2});
    log.calls.clear();
    // Refused both times, yet the sensitivity procedure is still asked after each attempt.
    f.list.moveSelectedUp();
    f.list.moveSelectedDown();
    EXPECT_EQ(log.joined(), "veto 0 sensitivity veto 1 sensitivity ");
    EXPECT_EQ(f.texts(), "a b c ");
    EXPECT_EQ(f.selected(), std::vector<int>{2});
  }
  {
    Log log;
    ListFixture f(shell, {"a", "b", "c"}, withMoveBox(&log, true, false, true));
    f.select({2});
    log.calls.clear();
    f.list.moveSelectedDown();
    // With the move allowed and a custom procedure given, it runs in place of the exchange, so the
    // texts stay put, and "moved" is still reported.
    EXPECT_EQ(log.joined(), "veto 1 custom 1 moved 1 ");
    EXPECT_EQ(f.texts(), "a b c ");
  }
}

TEST(KwListExtras, MoveArrowsExchangeTheItemsAndKeepTheMovedOneSelectedAndInView) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  Log log;
  ListFixture f(shell, kTen, [&](KwList& list) {
    withMoveBox(&log, false, false, false)(list);
    list.setVisibleItemCount(3);
  });
  KwXmList* xm = f.list.xmList();
  auto click = [&](Widget arrow) {
    ASSERT_TRUE(f.xdotool({"mousemove", "--window", listtest::windowOf(arrow), "5", "5", "click", "1"}));
  };
  // p4 at the top moves up: the list scrolls to keep it at the top.
  xm->setPos(4);
  f.select({4});
  log.calls.clear();
  click(f.list.moveBox()->incButton());
  EXPECT_EQ(f.texts(), "p1 p2 p4 p3 p5 p6 p7 p8 p9 p10 ");
  EXPECT_EQ(f.dataOrder(), "0 1 3 2 4 5 6 7 8 9 ");
  EXPECT_EQ(f.selected(), std::vector<int>{3});
  EXPECT_EQ(xm->topItemPosition(), 3);
  EXPECT_EQ(log.joined(), "moved 0 ");
  // p6 at the bottom moves down: the list scrolls to keep it at the bottom.
  xm->setPos(4);
  f.select({6});
  log.calls.clear();
  click(f.list.moveBox()->decButton());
  EXPECT_EQ(f.texts(), "p1 p2 p4 p3 p5 p7 p6 p8 p9 p10 ");
  EXPECT_EQ(f.dataOrder(), "0 1 3 2 4 6 5 7 8 9 ");
  EXPECT_EQ(f.selected(), std::vector<int>{7});
  EXPECT_EQ(xm->bottomItemPosition(), 7);
  EXPECT_EQ(log.joined(), "moved 1 ");
  // In the middle of the view nothing scrolls.
  xm->setPos(1);
  f.select({2});
  click(f.list.moveBox()->decButton());
  EXPECT_EQ(f.selected(), std::vector<int>{3});
  EXPECT_EQ(xm->topItemPosition(), 1);
}

TEST(KwListExtras, SensitivityAnswersSetTheBoxAndArrows) {
  ZTCL_WIDGET_SHELL(shell);
  Log log;
  ListFixture f(shell, {"a", "b"}, withMoveBox(&log, false, true, false));
  KwSpinBox* box = f.list.moveBox();
  struct Case {
    int answer;
    bool box, up, down;
  };
  // The arrows as drawn with both sensitive.
  log.sensitivityAnswer = 2;
  f.list.updateMoveButtons();
  f.settle();
  // Reference images of both arrows drawn sensitive, compared against what each case draws.
  std::vector<unsigned long> upDrawn = listtest::capture(box->incButton());
  std::vector<unsigned long> downDrawn = listtest::capture(box->decButton());
  // Answers: 2 both arrows on, 1 up off, 0 down off, 7 handled like 0, and 3 turns the whole box
  // off, leaving the arrows unchecked.
  for (Case c : {Case{2, true, true, true}, Case{1, true, false, true}, Case{0, true, true, false},
                 Case{7, true, true, false}, Case{3, false, true, true}}) {
    SCOPED_TRACE(c.answer);
    // Each case starts from both arrows sensitive; refresh then asks the procedure and applies the
    // case's answer.
    log.sensitivityAnswer = 2;
    f.list.updateMoveButtons();
    log.sensitivityAnswer = c.answer;
    f.list.refresh();
    f.settle();
    EXPECT_EQ(bool(XtIsSensitive(box->form())), c.box);
    if (!c.box) continue;
    EXPECT_EQ(ownSensitive(box->incButton()), c.up);
    EXPECT_EQ(ownSensitive(box->decButton()), c.down);
    // What the screen shows follows at once.
    EXPECT_EQ(listtest::capture(box->incButton()) == upDrawn, c.up);
    EXPECT_EQ(listtest::capture(box->decButton()) == downDrawn, c.down);
  }
  // The whole list off and on again: the arrows are drawn as they are at once.
  log.sensitivityAnswer = 2;
  f.list.updateMoveButtons();
  f.list.setSensitive(false);
  f.settle();
  EXPECT_FALSE(XtIsSensitive(f.list.listWidget()));
  // The insensitive list draws the up arrow differently from the sensitive reference.
  EXPECT_NE(listtest::capture(box->incButton()), upDrawn);
  f.list.setSensitive(true);
  f.settle();
  EXPECT_TRUE(XtIsSensitive(f.list.listWidget()));
  EXPECT_EQ(listtest::capture(box->incButton()), upDrawn);

  // Without a procedure the box follows the selection.
  Log plainLog;
  ListFixture plain(shell, {"a", "b"}, withMoveBox(&plainLog, false, false, false));
  // Without a sensitivity procedure the box is sensitive only while something is selected.
  EXPECT_FALSE(XtIsSensitive(plain.list.moveBox()->form()));
  plain.select({1});
  EXPECT_TRUE(XtIsSensitive(plain.list.moveBox()->form()));
  plain.list.deselectAll();
  EXPECT_FALSE(XtIsSensitive(plain.list.moveBox()->form()));
}

// ---- hint and popup menu

TEST(KwListExtras, HintShowsTheItemUnderThePointer) {
  // Runs once with the item's own text and once with a procedure that gets the 1-based position
  // under the pointer.
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  for (bool withProc : {false, true}) {
    SCOPED_TRACE(withProc ? "procedure" : "item text");
    ListFixture f(shell, {"first", "second", "third"}, [&](KwList& list) {
      list.setWantHintPopup(true);
      if (withProc)
        list.setHintTextProc([](KwList*, KtStr& text, int position, void*) { text.sprintf("hint %d", position); },
                             nullptr);
    });
    KwHintPopup* hint = f.list.hintPopup();
    ASSERT_NE(hint, nullptr);
    // The hint belongs to the list widget itself, not to the KwList's form.
    EXPECT_EQ(std::string(XtName(hint->shell())), "helpBubble");
    EXPECT_EQ(hint->owner(), f.list.listWidget());
    Widget list = f.list.listWidget();
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    ASSERT_TRUE(XmListPosToBounds(list, 2, &x, &y, &width, &height));
    auto moveTo = [&](int px, int py) {
      ASSERT_TRUE(f.xdotool({"mousemove", "--window", listtest::windowOf(list), std::to_string(px),
                             std::to_string(py)}));
    };
    // The text is set as soon as the pointer is over an item, before any delay, so it is checked
    // without waiting for the hint to show.
    moveTo(x + 5, y + height / 2);
    EXPECT_STREQ(hint->text().chars(), withProc ? "hint 2" : "second");
    // Below the last item there is nothing to tell.
    ASSERT_TRUE(XmListPosToBounds(list, 3, &x, &y, &width, &height));
    // Three rows below item 3's top is past the last item.
    moveTo(x + 5, y + 3 * height);
    EXPECT_STREQ(hint->text().chars(), "");
    moveTo(x + 5, y + height / 2);
    EXPECT_STREQ(hint->text().chars(), withProc ? "hint 3" : "third");
  }
}

TEST(KwListExtras, ButtonThreePostsThePopupMenuAtThePointer) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  ListFixture f(shell, {"a"}, nullptr);
  Widget menu = f.list.createPopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(f.list.popupMenu(), menu);
  EXPECT_EQ(std::string(XtName(menu)), "popupMenu");
  XtManageChild(XmCreatePushButton(menu, const_cast<char*>("entry"), nullptr, 0));
  std::string list = listtest::windowOf(f.list.listWidget());
  // Below the only item, where buttons 1 and 2 find nothing to select or drag.
  for (const char* button : {"1", "2", "3"}) {
    SCOPED_TRACE(button);
    // At (30, 60), below the only item, buttons 1 and 2 post nothing.
    ASSERT_TRUE(f.xdotool({"mousemove", "--window", list, "30", "60", "mousedown", button}));
    bool posted = std::string(button) == "3";
    EXPECT_EQ(bool(XtIsManaged(menu)), posted);
    if (posted) {
      Window root, child;
      int rootX = 0, rootY = 0, winX, winY;
      unsigned mask;
      XQueryPointer(f.display(), XtWindow(f.list.listWidget()), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
      Position menuX = 0, menuY = 0;
      XtVaGetValues(XtParent(menu), XmNx, &menuX, XmNy, &menuY, static_cast<void*>(nullptr));
      // The menu's shell is placed at the pointer's root coordinates.
      EXPECT_EQ(menuX, rootX);
      EXPECT_EQ(menuY, rootY);
    }
    ASSERT_TRUE(f.xdotool({"mouseup", button}));
    // Released and unposted before the next button is tried.
    XtUnmanageChild(menu);
    f.settle();
  }
  // Without a menu button 3 does nothing.
  f.list.setPopupMenu(nullptr);
  ASSERT_TRUE(f.xdotool({"mousemove", "--window", list, "30", "60", "mousedown", "3"}));
  EXPECT_FALSE(XtIsManaged(menu));
  ASSERT_TRUE(f.xdotool({"mouseup", "3"}));
}

}  // namespace ZTCL_TEST_FILE_ID
