#pragma once
// KwHList2 shows a tree of KwHListItem nodes as the rows of a tree grid: one
// row per node below the current root (at first the list's own root item), in
// pre-order, indented by depth, with an expand box on every node that is not a
// leaf. It keeps the tree and the grid's rows in step: each row carries its
// item, and each item the handle of its row, so that the row of an item and
// the item of a row are found without a search. Every inserted item below the
// current root has a row, also while a collapsed ancestor hides it.
//
// Inserted rows pend: the grid takes them in one pass when
// anything first reads or draws a row (the list's calls, the grid's calls and
// events), each where inserting it at once would have put it, so that filling
// costs time in step with the items and a pending row is never seen.
//
// Under the grid may stand an area for the owner's widgets and rows of action
// buttons, laid out as the scrolled list's (KwListButton.h).
//
// The owner hears of selection changes, activation of a single selected leaf,
// and expansion or collapse by the mouse through procedure and closure pairs,
// called only when set. Activation presses the double-click-default buttons
// first.
//
// Optional parts, each switched on before create by a setter or an operation
// (no owner in the system turns them on): the title-row buttons "patternBtn"
// (select by a wildcard pattern through the modeless pattern dialog
// "patternDialog", ignoring case, in tree order) and "unselectBtn" (no action
// of its own); the path highlight, a dark gray background on every selected
// item and its ancestors, renewed after every selection change; the move box
// "moveButton" that swaps the selected item with its previous or next
// sibling; and dragging with the middle button onto, before or after other
// rows, with an XOR drop indicator drawn from an idle work procedure.
//
// Ownership: the list owns its root item and deletes every item still below it
// when it goes; removing an item from the tree never deletes it (the owner
// does). Xt owns the widgets: the owner destroys them before deleting the
// list, whose destructor destroys none. Items are added, removed and selected
// only once the list is created.
//
// A procedure may destroy the list's widgets (a script of the owner's closing
// its window): the list stops at once after it, and guard() lets a caller
// that set it off do the same.
//
// A missing row where the tree says one must exist means the three have come
// apart: the list writes a message to standard error and aborts.

#include <X11/Intrinsic.h>

#include <vector>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "base/KtStrMatcher.h"
#include "widgets/KwArgList.h"
#include "widgets/KwHListItem.h"
#include "widgets/KwListButton.h"
#include "widgets/KwLiveness.h"
#include "widgets/KwRowLayout.h"
#include "widgets/KwTreeGrid.h"

class KwPatternDialog;
class KwSpinBox;

class KwHList2;
using KwHListButton = KwListButtonOf<KwHList2>;

class KwHList2 {
public:
  using Procedure = void (*)(KwHList2* list, void* closure);
  using CheckProcedure = bool (*)(KwHList2* list, void* closure);
  using ItemProcedure = void (*)(KwHList2* list, KwHListItem* item, void* closure);
  using DragStartProcedure = bool (*)(KwHList2* list, KwHListItem* item, void* closure);
  using DropProcedure = bool (*)(KwHList2* list, KwHListItem* dragged, KwHListItem* parent, int index,
                                 void* closure);
  // Moves: direction 0 up, 1 down.
  using MoveProcedure = void (*)(KwHList2* list, void* closure, int direction);
  using MoveVetoProcedure = bool (*)(KwHList2* list, void* closure, int direction);
  using MoveSensitivityProcedure = int (*)(KwHList2* list, void* closure);
  // Drop indicator modes.
  enum Indicator { kNoIndicator = 0, kBefore = 1, kAfter = 2, kInto = 3 };

  KwHList2();
  ~KwHList2();
  KwHList2(const KwHList2&) = delete;
  KwHList2& operator=(const KwHList2&) = delete;

  // Builds the form, the optional title row and the grid under parent; the
  // top form stays unmanaged until refreshAndManage.
  void create(Widget parent, const KtStr& name, const KwArgList& resources);
  Widget widget() const { return topForm_; }
  // Answers false once the widget tree is gone (or the list deleted).
  KwLiveness::Guard guard() const { return liveness_.guard(); }
  Widget tree() const;
  Widget childArea() const { return childArea_; }
  KwTreeGrid* grid() const { return grid_; }
  void unmanage();
  void refreshAndManage();
  void refreshButtons();

  // Settings read by create (the policy and the visible rows also apply afterwards).
  void setTitle(const KtStr& title);
  // 0 single, 1 browse, 2 multiple, 3 extended (multiple rows in the grid);
  // any other value aborts.
  void setSelectionPolicy(int policy);
  int selectionPolicy() const { return policy_; }
  void setVisibleRowCount(int rows);
  void setColumns(int columns) { columns_ = columns; }
  void setColumnHeadings(const KtStr& headings) { columnHeadings_ = headings; }
  void setIndentTopLevel(bool on) { indentTopLevel_ = on; }
  void setWantChildArea(bool on) { wantChildArea_ = on; }
  void setWantTitleButtons(bool on) { wantTitleButtons_ = on; }
  void setWantUnselectButton(bool on) { wantUnselectButton_ = on; }
  void setWantPatternButton(bool on) { wantPatternButton_ = on; }
  // At any time; takes effect with the next selection change.
  void setHighlightSelectionPath(bool on) { highlightPath_ = on; }

  // Action buttons under the grid, before create. needsSelection: sensitive
  // only while a row is selected. doubleClickDefault: activation of a row
  // presses the button first.
  void addButton(const KtStr& label, Procedure activate, void* closure, bool needsSelection,
                 bool doubleClickDefault);
  void addCheckedButton(const KtStr& label, Procedure activate, CheckProcedure sensitivity, void* closure,
                        bool doubleClickDefault);
  void addSpacer();
  // The next button starts a new row.
  void addButtonBreak();
  // Reserves the move box's place in the button list (a null entry), before
  // create. veto: a move happens only when it answers true for the direction.
  // sensitivity: 2 both arrows, 1 only down, 3 none (the box insensitive),
  // anything else only up. custom move: moves the items instead of the list.
  // moved: after every move.
  void enableMoveButtons(const char* label, MoveProcedure moved, void* movedClosure, MoveVetoProcedure veto,
                         void* vetoClosure, MoveSensitivityProcedure sensitivity, void* sensitivityClosure,
                         MoveProcedure customMove, void* customMoveClosure);
  int buttonCount() const { return int(buttons_.count()); }
  // The record at index; null for the move box.
  KwHListButton* button(int index) const { return buttons_.at(index); }
  Widget buttonForm() const { return buttonForm_; }
  Widget selUnselForm() const { return selUnselForm_; }
  Widget unselectButton() const { return unselectButton_; }
  Widget patternButton() const { return patternButton_; }
  KwPatternDialog* patternDialog() const { return patternDialog_; }
  KwSpinBox* moveBox() const { return moveBox_; }

  void setSelectionProcedure(Procedure proc, void* closure);
  void setActivateProcedure(Procedure proc, void* closure);
  void setExpandProcedure(ItemProcedure proc, void* closure);
  void setCollapseProcedure(ItemProcedure proc, void* closure);
  // Dragging with the middle button, before create. dragStart may refuse a
  // drag; accept may refuse a drop target (the parent and the index the
  // dragged item would get); drop is called on the release over a target.
  // The list moves nothing itself.
  void setDragProcedures(DragStartProcedure dragStart, DropProcedure accept, void* closure);
  void setDropProcedure(DropProcedure drop, void* closure);

  KwHListItem* rootItem() const { return rootItem_; }
  KwHListItem* currentRoot() const { return currentRoot_; }

  // Tree editing; a null parent is the current root.
  void appendTopLevel(KwHListItem* item);
  void appendTopLevel(const KtArray<KwHListItem*>& items);
  void appendTopLevel(const KtList<KwHListItem*>& items);
  void appendChild(KwHListItem* parent, KwHListItem* item);
  void appendChildren(KwHListItem* parent, const KtList<KwHListItem*>& items);
  // Requires 0 <= index <= the parent's child count.
  void insertChild(KwHListItem* parent, int index, KwHListItem* item);
  void insertFirstChild(KwHListItem* parent, KwHListItem* item);
  void removeTopLevel(KwHListItem* item);
  void removeTopLevel(const KtArray<KwHListItem*>& items);
  void removeTopLevel(const KtList<KwHListItem*>& items);
  // The parent forgets the item; the rows of the item's subtree go.
  void removeChild(KwHListItem* parent, KwHListItem* item);
  void removeAllChildren(KwHListItem* item);
  // Rewrites the item's row from the item.
  void refreshItem(KwHListItem* item);

  // Rows.
  int rowOf(const KwHListItem* item) const;
  KwHListItem* itemAtRow(int row) const;
  bool hasRow(const KwHListItem* item) const { return rowOf(item) >= 0; }
  // The grid's row count; -1 before create.
  int rowCount() const;
  int visibleRowCount() const;
  // The item under (x, y) of the grid's drawing area, or null.
  KwHListItem* itemAt(int x, int y) const;
  KwHListItem* topItem() const;
  bool isItemRowVisible(const KwHListItem* item) const;
  void freezeLayout();
  void thawLayout();
  void clearCellBorders();

  // Selection. notify: the selection procedure runs once when the call
  // changes the selection, and also when it does not. The buttons follow the
  // selection either way.
  void selectRow(int row, bool notify);
  // Exactly these rows selected in one step (under single and browse
  // selection only the first; none clears the selection).
  void selectRows(const KtArray<int>& rows, bool notify);
  bool selectItem(KwHListItem* item, bool notify);
  // The item's row alone selected under every policy, as a click selects it:
  // the focus and the anchor of a Shift+click extension move to it too.
  bool selectItemAlone(KwHListItem* item, bool notify);
  // False when an item has no row.
  bool selectItems(const KtArray<KwHListItem*>& items, bool notify);
  bool selectItems(const KtList<KwHListItem*>& items, bool notify);
  void deselectRow(int row, bool notify);
  bool deselectItem(KwHListItem* item, bool notify);
  void deselectAll(bool notify);
  bool hasSelection() const { return selectedCount() > 0; }
  int selectedCount() const;
  KtArray<int> selectedRows() const;
  // Requires hasSelection().
  int firstSelectedRow() const;
  KtArray<KwHListItem*> selectedItems() const;
  // The item of the first selected row; null without a selection.
  KwHListItem* selectedItem() const;
  bool isItemSelected(const KwHListItem* item) const;

  // Visibility: opens the closed ancestors of an item whose row is not in view.
  void showItem(KwHListItem* item);
  void showSelectedItem();
  void scrollToItem(KwHListItem* item, int offset);
  void scrollToRow(int row);

  // Pattern selection. setPattern sets the pattern on the matcher and
  // answers whether it compiled. selectByPattern, the pattern dialog's
  // handler: an invalid pattern shows the error box "Invalid pattern."; no
  // match rings the bell (and, unless the policy is single, deselects with
  // notification); single and browse step through the matches in tree order
  // from the selected one, wrapping; multiple and extended select them all.
  bool setPattern(const char* pattern, bool wildcards);
  void selectByPattern();

  // Swap the selected item with its previous (next) sibling; nothing for the
  // first (last) child.
  void moveSelectedUp();
  void moveSelectedDown();
  // The move box's sensitivity; also run by refreshButtons.
  void updateMoveButtons();

  // The drag in progress: the dragged item (null when none) and the
  // indicator drawn now, or wanted next.
  KwHListItem* draggedItem() const { return draggedItem_; }
  int drawnIndicator() const { return indicator_[0]; }
  int drawnIndicatorRow() const { return indicator_[2]; }
  int wantedIndicator() const { return indicator_[1]; }
  int wantedIndicatorRow() const { return indicator_[3]; }
  // Where the dragged item would be dropped for a pointer at (x, y) of the
  // grid's drawing area: false without a target, else the parent and index.
  // Erases the drawn indicator and asks for the one of the target.
  bool dropTarget(int x, int y, KwHListItem** parent, int* index);

  // Opens (closes) the item and every closed (open) descendant below it.
  void expandAll(KwHListItem* item);
  void collapseAll(KwHListItem* item);

  // Makes item the current root: the root item forgets its children (they
  // are not deleted) and the rows are rebuilt from the item's children.
  void setCurrentRoot(KwHListItem* item);
  // Deletes the rows of the item's subtree, leaving the tree alone.
  void deleteRowsOf(KwHListItem* item);
  // True when every node below the current root names its holder as parent.
  bool checkTree() const;

private:
  static void topFormDestroyed(Widget, XtPointer data, XtPointer);
  static void gridSelect(KwTreeGrid*, const KwTreeGridEvent&, void* closure);
  static void gridSelectionChanged(KwTreeGrid*, const KwTreeGridEvent&, void* closure);
  static void gridActivate(KwTreeGrid*, const KwTreeGridEvent&, void* closure);
  static void gridExpand(KwTreeGrid*, const KwTreeGridEvent& event, void* closure);
  static void gridCollapse(KwTreeGrid*, const KwTreeGridEvent& event, void* closure);
  void expandOrCollapse(const KwTreeGridEvent& event, bool expand);
  int levelOf(const KwHListItem* item) const;
  // Where inserted rows go: at the front, or right after or right before the
  // row of an item that has one or whose row is pending.
  enum class Place { kFront, kAfter, kBefore };
  // Where appending under parent puts its rows: after the row of its last
  // descendant, or at the front when that is the current root.
  Place placeAfterSubtree(KwHListItem* parent, KwHListItem** anchor) const;
  // The item's row among the grid's rows as they stand, without the pending rows.
  int mappedRow(const KwHListItem* item) const;
  // The index of the item's pending place, -1 when it has none; placeFor makes one.
  int placeOf(const KwHListItem* item) const;
  int placeFor(KwHListItem* item);
  bool hasRowOrPending(const KwHListItem* item) const;
  // The subtrees' rows pend at the place; anchor is null at the front.
  void insertSubtrees(const std::vector<KwHListItem*>& subtrees, Place place, KwHListItem* anchor, int level);
  // Brings the grid up to date with the pending rows.
  void insertPendingRows() const;
  void placePendingRows();
  static void gridPending(KwTreeGrid*, void* closure);
  void deleteRange(KwHListItem* item);
  bool rowRange(const KwHListItem* item, int* first, int* last) const;
  void renewHighlight();
  // False when the selection procedure took the widgets. alone: every other
  // row is deselected, under every policy.
  bool selectRowOnly(int row, bool notify, bool alone = false);
  void createTitleRow(Widget titleForm);
  void createMoveButtons(Widget parent, Widget top, int topOffset);
  void moveSelected(int direction);
  static void patternPressed(Widget, XtPointer data, XtPointer);
  static void patternEntered(KwPatternDialog* dialog, void* data);
  static void moveUpPressed(KwSpinBox* box, void* data);
  static void moveDownPressed(KwSpinBox* box, void* data);
  static void dragEvent(Widget, XtPointer data, XEvent* event, Boolean*);
  static void leftWindow(Widget, XtPointer, XEvent*, Boolean*) {}
  static Boolean drawIndicatorWork(XtPointer data);
  static void gridRedrawn(KwTreeGrid*, const KwTreeGridEvent&, void* closure);
  void askIndicator(int mode, int row);
  void eraseIndicator();
  void drawIndicator(int mode, int row);
  void endDrag();
  bool afterAllowed(KwHListItem* item, KwHListItem** parent, int* index);
  void setTreeExpanded(KwHListItem* item, bool open);

  // The grid calls, in one place.
  void gridDeleteRows(int first, int count);
  void gridDeleteAllRows();

  Widget topForm_ = nullptr;
  Widget titleLabel_ = nullptr;
  KwTreeGrid* grid_ = nullptr;
  Widget childArea_ = nullptr;
  Widget selUnselForm_ = nullptr;
  Widget buttonForm_ = nullptr;
  Widget unselectButton_ = nullptr;
  Widget patternButton_ = nullptr;
  KtStrMatcher matcher_;
  KtStrMatcher* matcherInUse_ = &matcher_;
  KwSpinBox* moveBox_ = nullptr;
  KwPatternDialog* patternDialog_ = nullptr;
  KwHListItem* currentRoot_ = nullptr;
  KwHList2_RootItem* rootItem_ = nullptr;
  // Pending rows: runs of items with the rows made when they were inserted.
  // Each run stands at the front or at the place of an item: right after its
  // row (runs there newest first, as each went in just after the item) or
  // right before it (oldest first). Every item of a run has a place, and
  // may have runs at it in turn.
  struct PendingRun {
    size_t begin, end;  // in pendingItems_ and pendingRows_
    int next;           // the next run at the same place, -1 at the end
  };
  struct PendingPlace {
    const KwHListItem* item;
    int mappedRow;   // the item's row in the grid, -1 when its row pends
    int after = -1;  // runs
    int before = -1;
    int lastBefore = -1;
  };
  std::vector<KwHListItem*> pendingItems_;
  std::vector<KwTreeGridRow> pendingRows_;
  std::vector<PendingRun> pendingRuns_;
  std::vector<PendingPlace> pendingPlaces_;
  int frontRuns_ = -1;
  int policy_ = 1;
  KtStr title_;
  float innerOffsets_[4] = {15, 15, 10, 15};  // left, right, top, bottom
  bool defaultShadow_ = true;
  int columns_ = -1;
  KtStr columnHeadings_;
  int visibleRows_ = 0;
  int childAreaOffset_ = 10;
  bool wantTitleButtons_ = false;
  bool wantPatternButton_ = false;
  bool wantUnselectButton_ = false;
  bool highlightPath_ = false;
  Pixel normalBackground_ = 0;
  bool listSizeFlag_ = false;
  bool wantChildArea_ = false;
  bool indentTopLevel_ = true;
  KtList<KwHListButton*> buttons_;
  KtArray<int> buttonBreaks_;
  KwRowLayout rowLayout_;
  uint16_t buttonRowSpacing_ = 5;
  uint16_t buttonFormOffset_ = 10;
  uint16_t buttonMarginWidth_ = 10;
  uint16_t buttonMarginHeight_ = 5;
  int dragState_ = -1;
  KwHListItem* draggedItem_ = nullptr;
  bool moveBoxEnabled_ = false;
  KtStr moveBoxLabel_;
  MoveProcedure movedProc_ = nullptr;
  void* movedClosure_ = nullptr;
  MoveVetoProcedure moveVetoProc_ = nullptr;
  void* moveVetoClosure_ = nullptr;
  MoveSensitivityProcedure moveSensitivityProc_ = nullptr;
  void* moveSensitivityClosure_ = nullptr;
  MoveProcedure customMoveProc_ = nullptr;
  void* customMoveClosure_ = nullptr;
  Procedure selectionProc_ = nullptr;
  void* selectionClosure_ = nullptr;
  Procedure activateProc_ = nullptr;
  void* activateClosure_ = nullptr;
  ItemProcedure expandProc_ = nullptr;
  void* expandClosure_ = nullptr;
  ItemProcedure collapseProc_ = nullptr;
  void* collapseClosure_ = nullptr;
  DragStartProcedure dragStartProc_ = nullptr;
  DropProcedure acceptProc_ = nullptr;
  void* dragClosure_ = nullptr;
  DropProcedure dropProc_ = nullptr;
  void* dropClosure_ = nullptr;
  GC indicatorGC_ = nullptr;
  Display* display_ = nullptr;
  bool selectionPending_ = false;
  // Drawn mode, wanted mode, drawn row, wanted row.
  int indicator_[4] = {0, 0, -1, -1};
  XtWorkProcId indicatorWork_ = 0;
  bool dragHandlers_ = false;
  KwLiveness liveness_;
};
