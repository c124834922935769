/*
 * Shows a tree of KwHListItem objects as rows of a KwTreeGrid, inside a form built by create that
 * may also hold a title row, rows of buttons, a child area and up/down move buttons. Each item
 * keeps the handle of its grid row. Rows added away from the grid's end wait as runs tied to
 * anchor items and go into the grid in one pass, when a row number is next needed or the grid
 * asks. The grid reports a selection change as a select or deselect mark followed by a changed
 * call, which refreshes the buttons and the path highlight and calls the owner's procedure. A
 * liveness token, renewed when the top form is destroyed, lets each step that runs owner code stop
 * once the widgets are gone, and middle-button drags draw an XOR drop mark.
 */
#include "widgets/KwHList2.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "widgets/KwMessageBox.h"
#include "widgets/KwPatternDialog.h"
#include "widgets/KwResource.h"
#include "widgets/KwSpinBox.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwTreeGrid.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmStr.h"

namespace {

// Set whenever a list reports a selection change; selectRow reads it to tell
// whether the grid reported the change itself.
bool gSelectionNotified = false;

// Writes the message to stderr and aborts. It is used wherever an item that must have a row has
// none, or a policy is out of range.
[[noreturn]] void fatal(const char* message) {
  std::cerr << message << std::flush;
  abort();
}

// The children of an item in order.
std::vector<KwHListItem*> childrenOf(const KwHListItem* item) {
  std::vector<KwHListItem*> children;
  for (KtListReadCursor<KwHListItem*> c(&item->children()); !c.atEnd(); c.next()) children.push_back(c.item());
  return children;
}

// The item and its descendants in pre-order, with their levels from level.
void flatten(KwHListItem* item, int level, std::vector<KwHListItem*>& items, std::vector<int>& levels) {
  // Uses an explicit stack in place of recursion. Children are pushed in reverse so the first
  // child is popped first, which keeps pre-order. For example, A with children B and C, where B
  // has child D, gives A, B, D, C with levels l, l+1, l+2, l+1.
  std::vector<std::pair<KwHListItem*, int>> pending{{item, level}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    items.push_back(node);
    levels.push_back(depth);
    std::vector<KwHListItem*> children = childrenOf(node);
    for (auto c = children.rbegin(); c != children.rend(); ++c) pending.emplace_back(*c, depth + 1);
  }
}

}  // namespace

// The private root item holds the top-level items, and the tree starts with it as the current
// root.
KwHList2::KwHList2() : rootItem_(new KwHList2_RootItem) { currentRoot_ = rootItem_; }

// The owner's procedures are cleared before anything is torn down. The destroy callback is removed
// so topFormDestroyed cannot reach a deleted object. Event handlers are removed only when create
// added them and the grid's area still exists.
KwHList2::~KwHList2() {
  selectionProc_ = nullptr;
  activateProc_ = nullptr;
  expandProc_ = collapseProc_ = nullptr;
  dragStartProc_ = nullptr;
  acceptProc_ = dropProc_ = nullptr;
  if (indicatorWork_) XtRemoveWorkProc(indicatorWork_);
  indicatorWork_ = 0;
  if (dragHandlers_ && grid_ && grid_->drawingArea()) {
    XtRemoveEventHandler(grid_->drawingArea(), PointerMotionMask | ButtonPressMask | ButtonReleaseMask, False,
                         dragEvent, this);
    XtRemoveEventHandler(grid_->drawingArea(), LeaveWindowMask, False, leftWindow, this);
  }
  if (indicatorGC_) XFreeGC(display_, indicatorGC_);
  indicatorGC_ = nullptr;
  if (topForm_) XtRemoveCallback(topForm_, XmNdestroyCallback, topFormDestroyed, this);
  currentRoot_ = nullptr;
  // The items go before the buttons and dialogs, and the grid is deleted last.
  rootItem_->deleteDescendants();
  delete rootItem_;
  KwDeleteListButtons(buttons_, buttonBreaks_);
  delete patternDialog_;
  delete moveBox_;
  delete grid_;
}

Widget KwHList2::tree() const { return grid_ ? grid_->widget() : nullptr; }

void KwHList2::create(Widget parent, const KtStr& name, const KwArgList& resources) {
  KwArgList args(resources);
  bool hasShadow = false;
  // A shadow thickness is added only when the caller gave none and defaultShadow_ is set.
  args.find(XmNshadowThickness, &hasShadow);
  if (!hasShadow && defaultShadow_) args.add(XmNshadowThickness, XtArgVal(KwShadowThickness()));
  topForm_ = XmCreateForm(parent, const_cast<char*>(name.chars()), args.args(), args.count());
  // This callback is how the object learns that its widgets went away from outside.
  XtAddCallback(topForm_, XmNdestroyCallback, topFormDestroyed, this);

  KwArgList innerArgs(XmNresizePolicy, XtArgVal(XmRESIZE_NONE), nullptr);
  // The inner form is inset from the top form by innerOffsets_, taken in the order left, right,
  // top, bottom.
  innerArgs.attachForm("L", int(innerOffsets_[0]));
  innerArgs.attachForm("R", int(innerOffsets_[1]));
  innerArgs.attachForm("T", int(innerOffsets_[2]));
  innerArgs.attachForm("B", int(innerOffsets_[3]));
  Widget inner = XmCreateForm(topForm_, const_cast<char*>("innerForm"), innerArgs.args(), innerArgs.count());

  Widget titleForm = nullptr;
  // The title form exists only for a title or the title buttons. The label then stretches up to
  // the button form, or up to the form's right side when there are no buttons.
  if (!title_.isNull() || wantTitleButtons_) {
    KwArgList titleArgs;
    titleArgs.attachForm("LRT");
    titleForm = XmCreateForm(inner, const_cast<char*>("titleForm"), titleArgs.args(), titleArgs.count());
    if (wantTitleButtons_) createTitleRow(titleForm);
    if (!title_.isNull()) {
      KwXmStr label(title_);
      KwArgList labelArgs(XmNlabelString, label.xmString(), XmNrecomputeSize, XtArgVal(False), XmNalignment,
                          XtArgVal(XmALIGNMENT_BEGINNING), nullptr);
      labelArgs.attachForm("LTB");
      if (selUnselForm_)
        labelArgs.attachWidget("R", selUnselForm_);
      else
        labelArgs.attachForm("R");
      titleLabel_ = XtCreateManagedWidget("titleLabel", xmLabelGadgetClass, titleForm, labelArgs.args(),
                                          labelArgs.count());
    }
    XtManageChild(titleForm);
  }

  if (buttons_.count() > 0) {
    KwArgList formArgs(XmNresizePolicy, XtArgVal(XmRESIZE_NONE), nullptr);
    formArgs.attachForm("LRB");
    buttonForm_ = XmCreateForm(inner, const_cast<char*>("btnForm"), formArgs.args(), formArgs.count());
    // The lambda builds the move box when KwCreateListButtons asks for it and hands back the move
    // box's form.
    KwCreateListButtons(buttonForm_, buttons_, buttonBreaks_, rowLayout_,
                        KwListButtonStyle{buttonMarginWidth_, buttonMarginHeight_, buttonRowSpacing_},
                        [this](Widget form, Widget top, int offset) {
                          createMoveButtons(form, top, offset);
                          return moveBox_->form();
                        });
    XtManageChild(buttonForm_);
  }

  if (wantChildArea_) {
    KwArgList areaArgs(XmNresizePolicy, XtArgVal(XmRESIZE_NONE), nullptr);
    areaArgs.attachForm("LR");
    // The child area sits just above the button form, or at the bottom when there are no buttons.
    if (buttonForm_)
      areaArgs.attachWidget("B", buttonForm_, buttonFormOffset_);
    else
      areaArgs.attachForm("B");
    childArea_ = XmCreateForm(inner, const_cast<char*>("childArea"), areaArgs.args(), areaArgs.count());
    XtManageChild(childArea_);
  }

  grid_ = new KwTreeGrid;
  // Policy 0 maps to single selection, 2 and 3 to multiple, and any other value to browse.
  int gridPolicy = policy_ == 0 ? KwTreeGrid::kSelectSingle
                   : policy_ == 2 || policy_ == 3 ? KwTreeGrid::kSelectMultiple
                                                  : KwTreeGrid::kSelectBrowse;
  grid_->setSelectionPolicy(gridPolicy);
  grid_->setVisibleRows(visibleRows_);
  if (!columnHeadings_.isNull()) grid_->setHeadings(columnHeadings_);
  grid_->setShadowThickness(KwShadowThickness());
  KwArgList treeArgs(XmNshadowThickness, XtArgVal(KwShadowThickness()), nullptr);
  treeArgs.attachForm("LR");
  // The grid fills the space between the title form (with a 5-pixel gap) and the child area.
  // Without a child area it ends at the button form, and without either at the form's bottom.
  if (titleForm)
    treeArgs.attachWidget("T", titleForm, 5);
  else
    treeArgs.attachForm("T", 0);
  if (childArea_)
    treeArgs.attachWidget("B", childArea_, childAreaOffset_);
  else if (buttonForm_)
    treeArgs.attachWidget("B", buttonForm_, buttonFormOffset_);
  else
    treeArgs.attachForm("B");
  XtManageChild(grid_->create(inner, name.chars(), treeArgs));
  KwSetValues(grid_->horizontalScrollBar(), XmNshadowThickness, XtArgVal(KwShadowThickness()),
              XmNhighlightThickness, XtArgVal(KwHighlightThickness()), nullptr);
  KwSetValues(grid_->verticalScrollBar(), XmNshadowThickness, XtArgVal(KwShadowThickness()), nullptr);
  if (KwCompactLists()) {
    KwSetValue(grid_->horizontalScrollBar(), XmNheight, 15);
    KwSetValue(grid_->verticalScrollBar(), XmNwidth, 15);
  }
  // Select and deselect share gridSelect, which only sets a mark. The work is done in
  // gridSelectionChanged.
  grid_->setProcedure(KwTreeGrid::kOnSelect, gridSelect, this);
  grid_->setProcedure(KwTreeGrid::kOnDeselect, gridSelect, this);
  grid_->setProcedure(KwTreeGrid::kOnSelectionChanged, gridSelectionChanged, this);
  grid_->setProcedure(KwTreeGrid::kOnActivate, gridActivate, this);
  grid_->setProcedure(KwTreeGrid::kOnExpand, gridExpand, this);
  grid_->setProcedure(KwTreeGrid::kOnCollapse, gridCollapse, this);
  grid_->setProcedure(KwTreeGrid::kOnRedraw, gridRedrawn, this);
  // This procedure lets the grid ask for the waiting rows to be placed.
  grid_->setPendingProcedure(gridPending, this);
  // Drag handlers are added only when a drag or drop procedure was set before create. Procedures
  // set later get no handlers.
  if (dragStartProc_ || acceptProc_ || dropProc_) {
    XtAddEventHandler(grid_->drawingArea(), PointerMotionMask | ButtonPressMask | ButtonReleaseMask, False,
                      dragEvent, this);
    XtAddEventHandler(grid_->drawingArea(), LeaveWindowMask, False, leftWindow, this);
    dragHandlers_ = true;
  }

  XtManageChild(inner);
  KwGetValue(topForm_, XmNbackground, &normalBackground_);
  // The drop indicator: drawn twice, it leaves the window as it was.
  Pixel foreground = 0;
  KwGetValue(topForm_, XmNforeground, &foreground);
  XGCValues values;
  values.function = GXxor;
  values.plane_mask = AllPlanes;
  // The XOR foreground is f^b. Where the window shows the background b, drawing gives b^(f^b) = f,
  // so the mark appears in the foreground colour. Drawing it again gives back b.
  values.foreground = foreground ^ normalBackground_;
  values.background = normalBackground_;
  values.line_width = 1;
  // The GC is made on the root window, and IncludeInferiors lets the lines cover child windows of
  // the drawing area.
  values.subwindow_mode = IncludeInferiors;
  values.graphics_exposures = False;
  display_ = XtDisplay(topForm_);
  indicatorGC_ = XCreateGC(display_, RootWindowOfScreen(XtScreen(topForm_)),
                           GCFunction | GCPlaneMask | GCForeground | GCBackground | GCLineWidth | GCSubwindowMode |
                               GCGraphicsExposures,
                           &values);
}

// The widgets went from outside: guards taken so far die, and nothing touches them again.
void KwHList2::topFormDestroyed(Widget, XtPointer data, XtPointer) {
  // Renewing the token makes every Guard taken so far report dead. The widget pointers are cleared
  // so later calls skip them; grid_ is kept.
  KwHList2* self = static_cast<KwHList2*>(data);
  self->liveness_.renew();
  self->topForm_ = self->titleLabel_ = self->childArea_ = self->selUnselForm_ = self->buttonForm_ = nullptr;
  self->unselectButton_ = self->patternButton_ = nullptr;
}

void KwHList2::unmanage() {
  if (topForm_) XtUnmanageChild(topForm_);
}

void KwHList2::refreshAndManage() {
  refreshButtons();
  if (!topForm_) return;
  // In a parent on screen the tree is laid out when it is realized: before the
  // parent takes it, so that the parent sees its size.
  if (XtIsRealized(XtParent(topForm_)) && !XtIsRealized(topForm_)) XtRealizeWidget(topForm_);
  XtManageChild(topForm_);
}

void KwHList2::refreshButtons() {
  // Buttons that need a selection count one only once the grid exists.
  KwRefreshListButtons(buttons_, this, grid_ && hasSelection());
  updateMoveButtons();
}

void KwHList2::addButton(const KtStr& label, Procedure activate, void* closure, bool needsSelection,
                         bool doubleClickDefault) {
  KwHListButton* b = new KwHListButton;
  // Buttons are owned by buttons_ and freed by KwDeleteListButtons in the destructor.
  b->kind = needsSelection ? KwHListButton::kNeedsSelection : KwHListButton::kFixed;
  b->owner = this;
  b->label = label;
  b->activate = activate;
  b->closure = closure;
  b->doubleClickDefault = doubleClickDefault;
  buttons_.append(b);
}

void KwHList2::addCheckedButton(const KtStr& label, Procedure activate, CheckProcedure sensitivity, void* closure,
                                bool doubleClickDefault) {
  KwHListButton* b = new KwHListButton;
  b->kind = KwHListButton::kChecked;
  b->owner = this;
  b->label = label;
  b->activate = activate;
  b->sensitivity = sensitivity;
  b->closure = closure;
  b->doubleClickDefault = doubleClickDefault;
  buttons_.append(b);
}

void KwHList2::addSpacer() {
  KwHListButton* b = new KwHListButton;
  b->owner = this;
  // A hidden placeholder takes a slot in the button row and has no action.
  b->label = "X";
  b->hidden = true;
  buttons_.append(b);
}

// A break records the number of buttons added so far, so it falls before the next one. For
// example, after three buttons it stores 3.
void KwHList2::addButtonBreak() { buttonBreaks_.append(int(buttons_.count())); }

void KwHList2::enableMoveButtons(const char* label, MoveProcedure moved, void* movedClosure, MoveVetoProcedure veto,
                                 void* vetoClosure, MoveSensitivityProcedure sensitivity, void* sensitivityClosure,
                                 MoveProcedure customMove, void* customMoveClosure) {
  // Must be called before create: the move box is built only while create lays out the buttons.
  moveBoxEnabled_ = true;
  moveBoxLabel_ = label;
  movedProc_ = moved;
  movedClosure_ = movedClosure;
  moveVetoProc_ = veto;
  moveVetoClosure_ = vetoClosure;
  moveSensitivityProc_ = sensitivity;
  moveSensitivityClosure_ = sensitivityClosure;
  customMoveProc_ = customMove;
  customMoveClosure_ = customMoveClosure;
  buttons_.append(nullptr);
}

void KwHList2::setDragProcedures(DragStartProcedure dragStart, DropProcedure accept, void* closure) {
  // Like setDropProcedure, these must be set before create for the drag handlers to be installed.
  dragStartProc_ = dragStart;
  acceptProc_ = accept;
  dragClosure_ = closure;
}

void KwHList2::setDropProcedure(DropProcedure drop, void* closure) {
  dropProc_ = drop;
  dropClosure_ = closure;
}

void KwHList2::setTitle(const KtStr& title) {
  title_ = title;
  if (titleLabel_) KwSetLabelString(titleLabel_, title_.isNull() ? "" : title_.chars());
}

void KwHList2::setSelectionPolicy(int policy) {
  // Only 0 to 3 are accepted. Here 1 is browse and both 2 and 3 are multiple, the same as create.
  if (policy < 0 || policy > 3) fatal("Invalid selection policy.\n");
  policy_ = policy;
  if (grid_)
    grid_->setSelectionPolicy(policy == 0 ? KwTreeGrid::kSelectSingle
                              : policy == 1 ? KwTreeGrid::kSelectBrowse
                                            : KwTreeGrid::kSelectMultiple);
}

void KwHList2::setVisibleRowCount(int rows) {
  visibleRows_ = rows;
  if (grid_) grid_->setVisibleRows(rows);
}

void KwHList2::setSelectionProcedure(Procedure proc, void* closure) {
  selectionProc_ = proc;
  selectionClosure_ = closure;
}

void KwHList2::setActivateProcedure(Procedure proc, void* closure) {
  activateProc_ = proc;
  activateClosure_ = closure;
}

void KwHList2::setExpandProcedure(ItemProcedure proc, void* closure) {
  expandProc_ = proc;
  expandClosure_ = closure;
}

void KwHList2::setCollapseProcedure(ItemProcedure proc, void* closure) {
  collapseProc_ = proc;
  collapseClosure_ = closure;
}

// ---- the grid calls

void KwHList2::gridDeleteRows(int first, int count) { grid_->deleteRows(first, count); }
void KwHList2::gridDeleteAllRows() { grid_->deleteAllRows(); }

// Before create, -1 is returned so that "no grid" can be told apart from an empty grid.
int KwHList2::rowCount() const { return grid_ ? grid_->rowCount() : -1; }
// Before create, the stored value is returned.
int KwHList2::visibleRowCount() const { return grid_ ? grid_->visibleRows() : visibleRows_; }

KwHListItem* KwHList2::itemAt(int x, int y) const { return grid_ ? itemAtRow(grid_->rowAt(x, y)) : nullptr; }
KwHListItem* KwHList2::topItem() const { return grid_ ? itemAtRow(grid_->topRow()) : nullptr; }

bool KwHList2::isItemRowVisible(const KwHListItem* item) const {
  // rowOf places any waiting rows first, so the row number counts them.
  int row = rowOf(item);
  return grid_ && row >= 0 && grid_->rowIsVisible(row);
}

void KwHList2::freezeLayout() {
  if (grid_) grid_->setLayoutFrozen(true);
}

void KwHList2::thawLayout() {
  if (grid_) grid_->setLayoutFrozen(false);
}

// The grid draws no cell borders: there is nothing to clear.
void KwHList2::clearCellBorders() {}

int KwHList2::selectedCount() const { return grid_ ? grid_->selectedCount() : 0; }
KtArray<int> KwHList2::selectedRows() const { return grid_ ? grid_->selectedRows() : KtArray<int>(); }

// ---- rows

int KwHList2::rowOf(const KwHListItem* item) const {
  // Waiting rows must be placed before a row number means anything.
  insertPendingRows();
  return mappedRow(item);
}

// Every item with a row carries the handle of its grid row.
int KwHList2::mappedRow(const KwHListItem* item) const {
  return item && grid_ ? grid_->rowOfHandle(item->rowHandle(), item) : -1;
}

int KwHList2::placeOf(const KwHListItem* item) const {
  // The hint is trusted only when it is in range and its slot points back to this item. A hint
  // left from an earlier pass, after the slots were cleared, fails the test: a hint of 3 with two
  // slots gives -1.
  int place = item->placeHint();
  return place >= 0 && size_t(place) < pendingPlaces_.size() && pendingPlaces_[size_t(place)].item == item ? place
                                                                                                             : -1;
}

// Reuses the item's slot or appends a new one, recording the item's current grid row (-1 while it
// waits).
int KwHList2::placeFor(KwHListItem* item) {
  int place = placeOf(item);
  if (place >= 0) return place;
  place = int(pendingPlaces_.size());
  pendingPlaces_.push_back(PendingPlace{item, mappedRow(item)});
  item->setPlaceHint(place);
  return place;
}

// An item has a place of its own without a mapped row only when its row pends.
bool KwHList2::hasRowOrPending(const KwHListItem* item) const { return mappedRow(item) >= 0 || placeOf(item) >= 0; }

KwHListItem* KwHList2::itemAtRow(int row) const {
  // Waiting rows are placed first, so the row index matches the grid.
  insertPendingRows();
  return grid_ ? static_cast<KwHListItem*>(grid_->rowData(row)) : nullptr;
}

int KwHList2::levelOf(const KwHListItem* item) const {
  // Counts the steps up to the current root. A top-level item is one step away, so its level is 1
  // with indentTopLevel_ and 0 without.
  int depth = 0;
  for (const KwHListItem* p = item; p && p != currentRoot_; p = p->parent()) ++depth;
  return indentTopLevel_ ? depth : depth - 1;
}

// A new last child goes after the last row of the parent's subtree, found by following last
// children down. For example, for P with last child Q, whose last child is R, the anchor is R. The
// front is chosen only when that walk stops at the current root, meaning the current root has no
// children.
KwHList2::Place KwHList2::placeAfterSubtree(KwHListItem* parent, KwHListItem** anchor) const {
  KwHListItem* node = parent;
  while (KwHListItem* last = node->lastChild()) node = last;
  *anchor = nullptr;
  if (node == currentRoot_) return Place::kFront;
  if (!hasRowOrPending(node)) fatal("cannot find closure\n");
  *anchor = node;
  return Place::kAfter;
}

// The rows are made now, from the items as they are now, as when they went
// into the grid at once. Rows for the end of the grid, with nothing pending,
// go in at once: a fill at the end costs no pass.
void KwHList2::insertSubtrees(const std::vector<KwHListItem*>& subtrees, Place place, KwHListItem* anchor,
                              int level) {
  std::vector<KwHListItem*> items;
  std::vector<int> levels;
  // Each subtree is flattened in pre-order, with levels starting at level and growing by one per
  // generation.
  for (KwHListItem* item : subtrees) flatten(item, level, items, levels);
  std::vector<KwTreeGridRow> rows(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const KwHListItem* item = items[i];
    KwTreeGridRow& row = rows[i];
    row.level = levels[i];
    row.expands = !item->isLeaf();
    row.expanded = row.expands && item->isOpen();
    row.pixmap = item->pixmap();
    row.mask = item->pixmask();
    row.text = item->text();
    row.data = items[i];
  }
  bool atEnd = false;
  int end = 0;
  // Rows go straight in only when nothing waits, since the grid's row count leaves out waiting
  // rows.
  if (pendingRuns_.empty()) {
    end = grid_->rowCount();
    // The end counts when inserting at the front of an empty grid, or after an anchor whose row is
    // the grid's last.
    atEnd = place == Place::kFront ? end == 0 : place == Place::kAfter && grid_->isLastRow(anchor->rowHandle(), anchor);
  }
  if (atEnd) {
    std::vector<int> handles(rows.size());
    grid_->addRows(rows.data(), int(rows.size()), end, handles.data());
    for (size_t i = 0; i < items.size(); ++i) items[i]->setRowHandle(handles[i]);
  } else if (!items.empty()) {
    int run = int(pendingRuns_.size());
    // A run is the slice [begin, end) of pendingItems_ and pendingRows_, and next links to another
    // run waiting at the same spot.
    pendingRuns_.push_back(PendingRun{pendingItems_.size(), pendingItems_.size() + items.size(), -1});
    for (size_t i = 0; i < items.size(); ++i) {
      pendingItems_.push_back(items[i]);
      pendingRows_.push_back(std::move(rows[i]));
      placeFor(items[i]);
    }
    // Front runs are pushed at the head of the chain, so the latest insertion at the front comes
    // first.
    if (place == Place::kFront) {
      pendingRuns_[size_t(run)].next = frontRuns_;
      frontRuns_ = run;
    } else {
      PendingPlace& at = pendingPlaces_[size_t(placeFor(anchor))];
      // After-runs are also pushed at the head, so the newest sits right after the anchor.
      // Before-runs are appended through lastBefore, so X and then Y put before A come out as X,
      // Y, A.
      if (place == Place::kAfter) {
        pendingRuns_[size_t(run)].next = at.after;
        at.after = run;
      } else {
        if (at.lastBefore >= 0)
          pendingRuns_[size_t(at.lastBefore)].next = run;
        else
          at.before = run;
        at.lastBefore = run;
      }
    }
    grid_->markRowsPending();
  }
  clearCellBorders();
  refreshButtons();
}

void KwHList2::insertPendingRows() const {
  // Lookups are const, so the placing call is reached through a cast. It runs only when runs wait.
  if (!pendingRuns_.empty()) const_cast<KwHList2*>(this)->placePendingRows();
}

void KwHList2::gridPending(KwTreeGrid*, void* closure) { static_cast<KwHList2*>(closure)->insertPendingRows(); }

// Puts every item with the runs at its place: the runs before it, the item,
// the runs after it, each run's items with the runs at their own places.
// Mapped rows between the places stay in order. The walk keeps its own stack,
// as runs may nest as deep as there are items.
void KwHList2::placePendingRows() {
  std::vector<std::pair<int, int>> mappedPlaces;  // row, place
  // Slots whose item already has a grid row are sorted by that row, so the walk visits the grid's
  // rows in order.
  for (size_t place = 0; place < pendingPlaces_.size(); ++place)
    if (pendingPlaces_[place].mappedRow >= 0) mappedPlaces.emplace_back(pendingPlaces_[place].mappedRow, int(place));
  std::sort(mappedPlaces.begin(), mappedPlaces.end());
  enum Kind { kRuns, kPlace, kRow };
  struct Step {
    Kind kind;
    KwHListItem* item;
    long index;  // a run, or the item's pending row; -1 for a mapped row
  };
  std::vector<Step> steps;
  std::vector<KwHListItem*> items;  // of the pending rows, in order
  std::vector<KwTreeGridRow> rows;
  std::vector<int> before;
  items.reserve(pendingRows_.size());
  rows.reserve(pendingRows_.size());
  before.reserve(pendingRows_.size());
  // Each waiting row records in before how many existing rows precede it, so the grid can
  // interleave the two.
  int mapped = 0;  // mapped rows put so far
  // The walk uses a stack, so steps are pushed in reverse. A place pops as its before-runs, then
  // its row, then its after-runs. A run's next run is pushed first, so the run's own items come
  // out ahead of it.
  auto put = [&](Step start) {
    steps.push_back(start);
    while (!steps.empty()) {
      Step step = steps.back();
      steps.pop_back();
      if (step.kind == kRuns) {
        const PendingRun& run = pendingRuns_[size_t(step.index)];
        if (run.next >= 0) steps.push_back(Step{kRuns, nullptr, run.next});
        for (size_t i = run.end; i-- > run.begin;) steps.push_back(Step{kPlace, pendingItems_[i], long(i)});
        continue;
      }
      // An item reached as a row step, or one without a slot, is emitted as its own row.
      int at = step.kind == kPlace ? placeOf(step.item) : -1;
      if (at >= 0) {
        PendingPlace& place = pendingPlaces_[size_t(at)];
        if (place.after >= 0) steps.push_back(Step{kRuns, nullptr, place.after});
        steps.push_back(Step{kRow, step.item, step.index});
        if (place.before >= 0) steps.push_back(Step{kRuns, nullptr, place.before});
        // The links are cleared so each run goes in once, even when the item is reached twice.
        place.after = place.before = -1;  // every run goes in once
        continue;
      }
      // Index -1 is an existing grid row: it is counted, not moved.
      if (step.index < 0) {
        ++mapped;
      } else {
        items.push_back(step.item);
        before.push_back(mapped);
        rows.push_back(std::move(pendingRows_[size_t(step.index)]));
      }
    }
  };
  if (frontRuns_ >= 0) put(Step{kRuns, nullptr, frontRuns_});
  int next = 0;  // the next mapped row to put
  for (const auto& [row, place] : mappedPlaces) {
    // Take slots on rows 2 and 5. From next 0, rows 0 and 1 are counted (mapped 2), then the place
    // at row 2 counts its own row (3), and next becomes 3. Rows 3 and 4 then bring mapped to 5
    // before the place at row 5.
    mapped += row - next;
    put(Step{kPlace, const_cast<KwHListItem*>(pendingPlaces_[size_t(place)].item), -1});
    next = row + 1;
  }
  // The queue is emptied before the grid is called, and the rows have already been moved out of
  // it.
  pendingItems_.clear();
  pendingRows_.clear();
  pendingRuns_.clear();
  pendingPlaces_.clear();
  frontRuns_ = -1;
  std::vector<int> handles(rows.size());
  grid_->addPendingRows(rows, before, handles.data());
  // Handles come back in the order of rows and are stored on the matching items.
  for (size_t i = 0; i < items.size(); ++i) items[i]->setRowHandle(handles[i]);
}

void KwHList2::appendTopLevel(KwHListItem* item) { appendChild(currentRoot_, item); }

void KwHList2::appendTopLevel(const KtArray<KwHListItem*>& items) {
  for (KwHListItem* item : items) appendTopLevel(item);
}

void KwHList2::appendTopLevel(const KtList<KwHListItem*>& items) {
  for (KtListReadCursor<KwHListItem*> c(&items); !c.atEnd(); c.next()) appendTopLevel(c.item());
}

void KwHList2::appendChild(KwHListItem* parent, KwHListItem* item) {
  if (!parent) parent = currentRoot_;
  KwHListItem* anchor = nullptr;
  // The anchor is found before the item joins the parent. Otherwise the walk would reach the new
  // item itself, which has no row yet.
  Place place = placeAfterSubtree(parent, &anchor);
  parent->appendChild(item);
  insertSubtrees({item}, place, anchor, levelOf(item));
}

void KwHList2::appendChildren(KwHListItem* parent, const KtList<KwHListItem*>& items) {
  if (!parent) parent = currentRoot_;
  KwHListItem* anchor = nullptr;
  // All new children share one place and take the level of the first.
  Place place = placeAfterSubtree(parent, &anchor);
  std::vector<KwHListItem*> added;
  for (KtListReadCursor<KwHListItem*> c(&items); !c.atEnd(); c.next()) {
    parent->appendChild(c.item());
    added.push_back(c.item());
  }
  if (!added.empty()) insertSubtrees(added, place, anchor, levelOf(added.front()));
}

void KwHList2::insertChild(KwHListItem* parent, int index, KwHListItem* item) {
  if (!parent) parent = currentRoot_;
  // An index at or past the end appends instead.
  if (index >= parent->childCount()) {
    appendChild(parent, item);
    return;
  }
  KwHListItem* next = parent->childAt(index);
  // The item now at the index must have a row or a waiting place, and the new item goes just
  // before it.
  if (!hasRowOrPending(next)) fatal("cannot find closure\n");
  parent->insertChild(item, index);
  insertSubtrees({item}, Place::kBefore, next, levelOf(item));
}

void KwHList2::insertFirstChild(KwHListItem* parent, KwHListItem* item) { insertChild(parent, 0, item); }

// The first and last row of the item's subtree: the smallest and largest row
// of its items (in pre-order from the item's row, as a rule). False when the
// item has no row.
bool KwHList2::rowRange(const KwHListItem* item, int* first, int* last) const {
  // Scans every member of the subtree, since rows need not follow pre-order.
  int row = rowOf(item);
  if (row < 0) return false;
  std::vector<KwHListItem*> items;
  std::vector<int> levels;
  flatten(const_cast<KwHListItem*>(item), 0, items, levels);
  *first = *last = row;
  for (KwHListItem* member : items) {
    int at = mappedRow(member);
    // rowOf has placed every waiting row, so each member must have a row here.
    if (at < 0) fatal("HList getPosRange: unable to find closure\n");
    *first = std::min(*first, at);
    *last = std::max(*last, at);
  }
  return true;
}

void KwHList2::deleteRange(KwHListItem* item) {
  int first = 0, last = -1;
  // A false result means the item has no row, and nothing is deleted.
  if (!rowRange(item, &first, &last)) return;
  gridDeleteRows(first, last - first + 1);
  refreshButtons();
}

void KwHList2::removeChild(KwHListItem* parent, KwHListItem* item) {
  if (!parent) parent = currentRoot_;
  // The item leaves the tree first. deleteRange still finds its rows through the item's own
  // subtree.
  parent->removeChild(item);
  deleteRange(item);
}

void KwHList2::removeTopLevel(KwHListItem* item) {
  currentRoot_->removeChild(item);
  if (!hasRow(item)) fatal("HList getPosRange: unable to find closure\n");
  deleteRange(item);
}

void KwHList2::removeTopLevel(const KtArray<KwHListItem*>& items) {
  for (KwHListItem* item : items) removeTopLevel(item);
}

void KwHList2::removeTopLevel(const KtList<KwHListItem*>& items) {
  for (KtListReadCursor<KwHListItem*> c(&items); !c.atEnd(); c.next()) removeTopLevel(c.item());
}

// The rows of all the children's subtrees are one run: cut them in one go.
void KwHList2::removeAllChildren(KwHListItem* item) {
  // All children are detached at once. The rows are cut in one call only when the flattened rows
  // are consecutive from the first child's row, for example rows 4, 5, 6 for three items starting
  // at 4. Otherwise each child's range is deleted on its own.
  std::vector<KwHListItem*> children = item->takeChildren();
  if (children.empty()) return;
  int first = rowOf(children.front());
  std::vector<KwHListItem*> rows;
  std::vector<int> levels;
  for (KwHListItem* child : children) flatten(child, 0, rows, levels);
  bool consecutive = first >= 0;
  for (size_t i = 0; consecutive && i < rows.size(); ++i) consecutive = mappedRow(rows[i]) == first + int(i);
  if (!consecutive) {
    for (KwHListItem* child : children) deleteRange(child);
    return;
  }
  gridDeleteRows(first, int(rows.size()));
  refreshButtons();
}

void KwHList2::refreshItem(KwHListItem* item) {
  int row = rowOf(item);
  if (row < 0) fatal("cannot find closure.\n");
  bool expands = !item->isLeaf();
  KtStr text = item->text();
  KtStr shown = grid_->text(row);
  // A null text is equal only to a null shown text.
  bool sameText = text.isNull() ? shown.isNull() : !shown.isNull() && shown == text;
  // Text, expander, open state and pixmap are compared, and when all match the grid is not
  // touched. The mask is not compared.
  if (sameText && grid_->rowExpands(row) == expands &&
      (!expands || grid_->rowIsExpanded(row) == item->isOpen()) && grid_->pixmap(row) == item->pixmap())
    return;
  grid_->setText(row, text);
  grid_->setPixmap(row, item->pixmap(), item->pixmask());
  grid_->setRowExpands(row, expands);
  grid_->setRowExpanded(row, expands && item->isOpen());
}

// ---- selection

void KwHList2::gridSelect(KwTreeGrid*, const KwTreeGridEvent&, void* closure) {
  // Only sets a mark. gridSelectionChanged acts on it and clears it, so a changed call without a
  // prior mark does nothing.
  static_cast<KwHList2*>(closure)->selectionPending_ = true;
}

void KwHList2::gridSelectionChanged(KwTreeGrid*, const KwTreeGridEvent&, void* closure) {
  KwHList2* self = static_cast<KwHList2*>(closure);
  if (!self->selectionPending_) return;
  // selectRowOnly and selectRows read this flag to tell whether the owner was already told.
  gSelectionNotified = true;
  self->renewHighlight();
  self->refreshButtons();
  self->selectionPending_ = false;
  if (self->selectionProc_) self->selectionProc_(self, self->selectionClosure_);
}

// With the path highlight on, the selected items and their ancestors get a
// dark background.
void KwHList2::renewHighlight() {
  // First clears the highlight from every row in the tree, then marks the selected items and their
  // ancestors. If "dark gray" cannot be resolved, the rows stay cleared.
  if (!highlightPath_ || !grid_) return;
  std::vector<KwHListItem*> pending = childrenOf(currentRoot_);
  while (!pending.empty()) {
    KwHListItem* node = pending.back();
    pending.pop_back();
    int row = rowOf(node);
    if (node->isHighlighted() && row >= 0) {
      grid_->clearBackground(row);
      node->setHighlighted(false);
    }
    std::vector<KwHListItem*> children = childrenOf(node);
    pending.insert(pending.end(), children.begin(), children.end());
  }
  Pixel dark = 0;
  if (!KwStringToPixel(topForm_, "dark gray", &dark)) return;
  std::vector<KwHListItem*> starts;
  for (KwHListItem* item : selectedItems()) {
    bool covered = false;
    // An item equal to an earlier start, or an ancestor of one, is skipped because its path up is
    // already covered.
    for (KwHListItem* taken : starts) covered = covered || item == taken || item->isAncestorOf(taken);
    if (!covered) starts.push_back(item);
  }
  for (KwHListItem* start : starts)
    for (KwHListItem* p = start; p && p != currentRoot_; p = p->parent()) {
      int row = rowOf(p);
      if (p->isHighlighted() || row < 0) continue;
      grid_->setBackground(row, dark);
      p->setHighlighted(true);
    }
}

void KwHList2::selectRow(int row, bool notify) {
  // The highlight is renewed only while the widgets live.
  if (selectRowOnly(row, notify)) renewHighlight();
}

// False when the selection procedure took the widgets.
bool KwHList2::selectRowOnly(int row, bool notify, bool alone) {
  // The guard is taken before the grid call, since notification may run owner code that destroys
  // the widgets.
  KwLiveness::Guard guard = liveness_.guard();
  gSelectionNotified = false;
  // Alone, as a click: the focus and the Shift anchor move to the row first.
  if (alone)
    grid_->selectRowAlone(row, notify);
  else
    grid_->selectRow(row, notify);
  if (!guard.alive()) return false;
  // A silent change reaches no callback; the buttons follow it all the same.
  if (!notify || !gSelectionNotified) refreshButtons();
  // Notification was asked for but the grid reported nothing, so the owner's procedure is called
  // here. Either way the owner hears the change once.
  if (notify && !gSelectionNotified && selectionProc_) {
    selectionProc_(this, selectionClosure_);
    if (!guard.alive()) return false;
  }
  // Selecting alone moved the focus inside the grid; otherwise it moves to the row here.
  if (!alone) grid_->setFocusRow(row);
  return true;
}

void KwHList2::selectRows(const KtArray<int>& rows, bool notify) {
  KwLiveness::Guard guard = liveness_.guard();
  gSelectionNotified = false;
  grid_->setSelection(std::vector<int>(rows.begin(), rows.end()), notify);
  if (!guard.alive()) return;
  if (!notify || !gSelectionNotified) refreshButtons();
  // Unlike selectRowOnly, the owner's procedure is not called here when the grid reports nothing.
  renewHighlight();
}

bool KwHList2::selectItem(KwHListItem* item, bool notify) {
  int row = rowOf(item);
  if (row < 0) fatal("cannot find closure.\n");
  if (selectRowOnly(row, notify)) renewHighlight();
  return true;
}

bool KwHList2::selectItemAlone(KwHListItem* item, bool notify) {
  int row = rowOf(item);
  if (row < 0) fatal("cannot find closure.\n");
  if (selectRowOnly(row, notify, true)) renewHighlight();
  return true;
}

bool KwHList2::selectItems(const KtArray<KwHListItem*>& items, bool notify) {
  // Items without a row are skipped and make the result false. If a selection procedure takes the
  // widgets, it stops at once without renewing the highlight.
  bool all = true;
  for (KwHListItem* item : items) {
    int row = rowOf(item);
    if (row < 0)
      all = false;
    else if (!selectRowOnly(row, notify))
      return all;
  }
  renewHighlight();
  return all;
}

bool KwHList2::selectItems(const KtList<KwHListItem*>& items, bool notify) {
  KtArray<KwHListItem*> array;
  for (KtListReadCursor<KwHListItem*> c(&items); !c.atEnd(); c.next()) array.append(c.item());
  return selectItems(array, notify);
}

void KwHList2::deselectRow(int row, bool notify) {
  KwLiveness::Guard guard = liveness_.guard();
  grid_->deselectRow(row, notify);
  if (!guard.alive()) return;
  // With notification, the grid's changed call refreshes the buttons.
  if (!notify) refreshButtons();
  grid_->setFocusRow(row);
  renewHighlight();
}

bool KwHList2::deselectItem(KwHListItem* item, bool notify) {
  int row = rowOf(item);
  if (row < 0) fatal("cannot find closure.\n");
  deselectRow(row, notify);
  return true;
}

void KwHList2::deselectAll(bool notify) {
  KwLiveness::Guard guard = liveness_.guard();
  grid_->deselectAll(notify);
  if (!guard.alive()) return;
  if (!notify) refreshButtons();
  renewHighlight();
}

int KwHList2::firstSelectedRow() const {
  KtArray<int> rows = selectedRows();
  // Returns the first of the selected rows, or -1 when none are selected.
  return rows.count() ? rows[0] : -1;
}

KtArray<KwHListItem*> KwHList2::selectedItems() const {
  KtArray<KwHListItem*> items;
  // Rows without an item are left out.
  for (int row : selectedRows())
    if (KwHListItem* item = itemAtRow(row)) items.append(item);
  return items;
}

KwHListItem* KwHList2::selectedItem() const {
  if (!hasSelection()) return nullptr;
  KwHListItem* item = itemAtRow(firstSelectedRow());
  if (!item) fatal("HList selectedItem: unable to find closure.\n");
  return item;
}

bool KwHList2::isItemSelected(const KwHListItem* item) const {
  int row = rowOf(item);
  if (row < 0) fatal("cannot find closure.\n");
  return grid_->isSelected(row);
}

// ---- visibility

void KwHList2::showItem(KwHListItem* item) {
  int row = rowOf(item);
  // An item without a visible row gets its closed ancestors opened and their rows refreshed. The
  // item must have a row afterwards.
  if (row < 0 || !grid_->rowIsVisible(row)) {
    for (KwHListItem* p = item->parent(); p && p != currentRoot_; p = p->parent())
      if (!p->isOpen()) {
        p->setOpen(true);
        refreshItem(p);
      }
  }
  if (!hasRow(item)) fatal("cannot find closure.\n");
}

void KwHList2::showSelectedItem() {
  if (hasSelection()) showItem(selectedItem());
}

void KwHList2::scrollToItem(KwHListItem* item, int offset) {
  showItem(item);
  int row = rowOf(item);
  // The top row is the item's row plus offset.
  grid_->setTopRow(row + offset);
  grid_->setFocusRow(row);
}

void KwHList2::scrollToRow(int row) {
  KwHListItem* item = itemAtRow(row);
  if (!item) fatal("cannot find item for position.\n");
  scrollToItem(item, 0);
}

// ---- expand and collapse

void KwHList2::setTreeExpanded(KwHListItem* item, bool open) {
  std::vector<KwHListItem*> pending{item};
  while (!pending.empty()) {
    KwHListItem* node = pending.back();
    pending.pop_back();
    // A node already in the wanted state is skipped together with its whole subtree, since its
    // children are not pushed.
    if (node->isOpen() == open) continue;
    node->setOpen(open);
    int row = rowOf(node);
    if (row < 0) fatal("cannot find closure.\n");
    grid_->setRowExpanded(row, open);
    std::vector<KwHListItem*> children = childrenOf(node);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

void KwHList2::expandAll(KwHListItem* item) { setTreeExpanded(item, true); }
void KwHList2::collapseAll(KwHListItem* item) { setTreeExpanded(item, false); }

void KwHList2::expandOrCollapse(const KwTreeGridEvent& event, bool expand) {
  // Only expanding or collapsing caused by a button press is handled. Any other reason or event is
  // ignored.
  if (event.reason != (expand ? KwTreeGrid::kReasonExpand : KwTreeGrid::kReasonCollapse) || !event.event ||
      event.event->type != ButtonPress)
    return;
  KwHListItem* item = itemAtRow(event.row);
  if (!item) fatal(expand ? "HList expand: unable to find closure.\n" : "HList collapse: unable to find closure.\n");
  item->setOpen(expand);
  // With Control held, each child's subtree is set the same way, under the skip rule of
  // setTreeExpanded.
  if (event.event->xbutton.state & ControlMask)
    for (KwHListItem* child : childrenOf(item)) setTreeExpanded(child, expand);
  ItemProcedure proc = expand ? expandProc_ : collapseProc_;
  if (proc) proc(this, item, expand ? expandClosure_ : collapseClosure_);
}

void KwHList2::gridExpand(KwTreeGrid*, const KwTreeGridEvent& event, void* closure) {
  static_cast<KwHList2*>(closure)->expandOrCollapse(event, true);
}

void KwHList2::gridCollapse(KwTreeGrid*, const KwTreeGridEvent& event, void* closure) {
  static_cast<KwHList2*>(closure)->expandOrCollapse(event, false);
}

void KwHList2::gridActivate(KwTreeGrid*, const KwTreeGridEvent&, void* closure) {
  KwHList2* self = static_cast<KwHList2*>(closure);
  KwLiveness::Guard guard = self->liveness_.guard();
  // Double-click default buttons run first and may destroy the widgets. The activate procedure
  // runs only for a single selected leaf.
  KwRunDoubleClickDefaults(self->buttons_, self, guard);
  if (!guard.alive() || !KwWidgetLives(self->topForm_)) return;
  if (!self->activateProc_ || self->selectedCount() != 1) return;
  KwHListItem* item = self->selectedItem();
  if (item->isLeaf()) self->activateProc_(self, self->activateClosure_);
}

// ---- operations no owner calls

void KwHList2::setCurrentRoot(KwHListItem* item) {
  // The private root lets go of its children. Waiting rows are placed before the grid is cleared,
  // and the new root's children are inserted at the front at level 1 or 0.
  currentRoot_ = item;
  rootItem_->takeChildren();
  if (!grid_) return;
  insertPendingRows();
  gridDeleteAllRows();
  insertSubtrees(childrenOf(currentRoot_), Place::kFront, nullptr, indentTopLevel_ ? 1 : 0);
}

void KwHList2::deleteRowsOf(KwHListItem* item) { deleteRange(item); }

bool KwHList2::checkTree() const {
  // Returns false as soon as a child's parent link does not point to the node it hangs under.
  std::vector<const KwHListItem*> pending{currentRoot_};
  while (!pending.empty()) {
    const KwHListItem* node = pending.back();
    pending.pop_back();
    for (KwHListItem* child : childrenOf(node)) {
      if (child->parent() != node) return false;
      pending.push_back(child);
    }
  }
  return true;
}

// ---- title row and pattern selection

void KwHList2::createTitleRow(Widget titleForm) {
  KwArgList formArgs;
  formArgs.attachForm("RTB");
  // The button form sits on the right of the title form, with U rightmost and S to its left.
  selUnselForm_ = KwCreateManagedWidgetFromList(XmCreateForm, titleForm, "selUnselForm", formArgs);
  if (wantUnselectButton_) {
    // No action of its own: owners may add one to the widget.
    KwArgList args(XmNmarginWidth, XtArgVal(5), XmNmarginHeight, XtArgVal(0), XmNshadowThickness,
                   XtArgVal(KwShadowThickness()), XmNhighlightThickness, XtArgVal(KwHighlightThickness()), nullptr);
    args.add(XmNlabelString, args.addString("U"));
    args.attachForm("RTB");
    unselectButton_ = KwCreateManagedWidgetFromList(XmCreatePushButton, selUnselForm_, "unselectBtn", args);
  }
  if (wantPatternButton_) {
    KwArgList args(XmNmarginWidth, XtArgVal(5), XmNmarginHeight, XtArgVal(0), XmNshadowThickness,
                   XtArgVal(KwShadowThickness()), XmNhighlightThickness, XtArgVal(KwHighlightThickness()), nullptr);
    args.add(XmNlabelString, args.addString("S"));
    if (unselectButton_)
      args.attachWidget("R", unselectButton_);
    else
      args.attachForm("R");
    args.attachForm("B");
    patternButton_ = KwCreateManagedWidgetFromList(XmCreatePushButton, selUnselForm_, "patternBtn", args);
    XtAddCallback(patternButton_, XmNactivateCallback, patternPressed, this);
    // A nonmodal pattern dialog replaces any earlier one each time the title row is built.
    delete patternDialog_;
    patternDialog_ = new KwPatternDialog;
    patternDialog_->setModal(0);
    patternDialog_->patternCallback = patternEntered;
    patternDialog_->clientData = this;
    patternDialog_->create(selUnselForm_, "patternDialog");
  }
}

void KwHList2::patternPressed(Widget, XtPointer data, XtPointer) {
  KwHList2* self = static_cast<KwHList2*>(data);
  if (self->patternDialog_) self->patternDialog_->show();
}

void KwHList2::patternEntered(KwPatternDialog*, void* data) { static_cast<KwHList2*>(data)->selectByPattern(); }

bool KwHList2::setPattern(const char* pattern, bool wildcards) {
  matcherInUse_->setPattern(pattern, wildcards);
  return matcherInUse_->isCompiled();
}

void KwHList2::selectByPattern() {
  if (!patternDialog_ || !grid_) return;
  KtStr pattern = patternDialog_->pattern();
  Widget dialog = patternDialog_->widget() ? patternDialog_->widget() : topForm_;
  // The pattern is first compiled as typed, to test it. The upper-cased pattern is then matched
  // against upper-cased texts, so "ab*" matches both "ABC" and "abc".
  if (!setPattern(pattern.chars(), true)) {
    KwMessageBox::showError(dialog, "Invalid pattern.");
    return;
  }
  KtStr upper = pattern;
  setPattern(upper.toUpper().chars(), true);
  std::vector<KwHListItem*> matches;
  // The walk is in pre-order, so matches come in display order.
  std::vector<KwHListItem*> pending = childrenOf(currentRoot_);
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    KwHListItem* node = pending.back();
    pending.pop_back();
    KtStr text = node->text();
    if (!text.isNull() && matcherInUse_->match(text.toUpper().chars())) matches.push_back(node);
    std::vector<KwHListItem*> children = childrenOf(node);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  KwLiveness::Guard guard = liveness_.guard();
  if (matches.empty()) {
    // With no match, a selection is cleared (except under policy 0) and the owner is told, and
    // then the bell rings.
    if (hasSelection() && policy_ != 0) {
      deselectAll(true);
      if (!guard.alive()) return;
      refreshButtons();
      if (selectionProc_) selectionProc_(this, selectionClosure_);
      if (!guard.alive()) return;
    }
    if (dialog) XBell(XtDisplay(dialog), 100);
    return;
  }
  // Under multiple selection, every match replaces the selection and the view goes to the first
  // match.
  if (policy_ == 2 || policy_ == 3) {
    if (hasSelection()) deselectAll(true);
    if (!guard.alive()) return;
    KtArray<KwHListItem*> all;
    for (KwHListItem* item : matches) all.append(item);
    selectItems(all, true);
    if (!guard.alive()) return;
    showSelectedItem();
    scrollToItem(matches.front(), 0);
    return;
  }
  // Step from the selected match to the next, wrapping to the first.
  KwHListItem* chosen = matches.front();
  KwHListItem* selected = hasSelection() ? selectedItem() : nullptr;
  for (size_t i = 0; selected && i + 1 < matches.size(); ++i)
    if (matches[i] == selected) chosen = matches[i + 1];
  selectItem(chosen, true);
  if (!guard.alive()) return;
  showSelectedItem();
  scrollToItem(chosen, 0);
}

// ---- the move box

void KwHList2::createMoveButtons(Widget parent, Widget top, int topOffset) {
  // The previous move box is deleted first.
  delete moveBox_;
  moveBox_ = KwCreateMoveBox(parent, top, topOffset, moveBoxLabel_, moveUpPressed, moveDownPressed, this);
}

void KwHList2::moveUpPressed(KwSpinBox*, void* data) { static_cast<KwHList2*>(data)->moveSelectedUp(); }
void KwHList2::moveDownPressed(KwSpinBox*, void* data) { static_cast<KwHList2*>(data)->moveSelectedDown(); }
void KwHList2::moveSelectedUp() { moveSelected(0); }
void KwHList2::moveSelectedDown() { moveSelected(1); }

// Direction 0 moves the selected item up and 1 moves it down, by swapping it with its sibling. For
// index 2 moving up, low is 1: children 1 and 2 are removed, and they are inserted again as the
// old 2 at 1 and the old 1 at 2. A veto stops the move. A custom procedure replaces the swap. The
// selection is restored without notification.
void KwHList2::moveSelected(int direction) {
  if (!grid_ || !hasSelection()) return;
  KwHListItem* item = selectedItem();
  KwHListItem* parent = item->parent();
  int index = item->indexInParent();
  if (!parent || index < 0) return;
  int other = direction == 0 ? index - 1 : index + 1;
  if (other < 0 || other >= parent->childCount()) return;
  KwLiveness::Guard guard = liveness_.guard();
  if (moveVetoProc_ && !moveVetoProc_(this, moveVetoClosure_, direction)) {
    if (guard.alive()) updateMoveButtons();
    return;
  }
  if (!guard.alive()) return;
  if (customMoveProc_) {
    customMoveProc_(this, customMoveClosure_, direction);
    if (!guard.alive()) return;
  } else {
    KtArray<KwHListItem*> selected = selectedItems();
    int low = std::min(index, other);
    KwHListItem* first = parent->childAt(low);
    KwHListItem* second = parent->childAt(low + 1);
    removeChild(parent, first);
    removeChild(parent, second);
    insertChild(parent, low, second);
    insertChild(parent, low + 1, first);
    selectItems(selected, false);
  }
  if (movedProc_) movedProc_(this, movedClosure_, direction);
  if (guard.alive()) updateMoveButtons();
}

void KwHList2::updateMoveButtons() {
  if (!moveBox_ || !moveBox_->form()) return;
  const bool asked = moveSensitivityProc_ != nullptr;
  // With a sensitivity procedure its result decides. Without one, the buttons are enabled when
  // there is a selection.
  KwUpdateMoveBox(moveBox_, asked, asked ? moveSensitivityProc_(this, moveSensitivityClosure_) : 0, !asked && grid_ && hasSelection());
}

// ---- dragging

void KwHList2::dragEvent(Widget area, XtPointer data, XEvent* event, Boolean*) {
  KwHList2* self = static_cast<KwHList2*>(data);
  KwHListItem* parent = nullptr;
  int index = 0;
  switch (event->type) {
    case ButtonPress: {
      const XButtonEvent& b = event->xbutton;
      // Only a plain middle-button press starts a drag. dragState_ 2 is set even over empty space,
      // in which case the null dragged item makes the release find no target.
      if (b.button != Button2 || (b.state & (ShiftMask | ControlMask | Mod1Mask))) return;
      self->dragState_ = 2;
      self->draggedItem_ = self->itemAt(b.x, b.y);
      if (!self->draggedItem_) return;
      XmProcessTraversal(area, XmTRAVERSE_CURRENT);
      KwLiveness::Guard guard = self->liveness_.guard();
      // An unselected item is selected first, with notification. The start procedure can refuse by
      // returning false, which clears the dragged item so no drop follows.
      if (!self->isItemSelected(self->draggedItem_)) self->selectItem(self->draggedItem_, true);
      if (!guard.alive()) return;
      if (self->draggedItem_ && self->dragStartProc_ &&
          !self->dragStartProc_(self, self->draggedItem_, self->dragClosure_))
        self->draggedItem_ = nullptr;
      break;
    }
    case MotionNotify:
      // The mark follows the pointer only while the middle button stays down.
      if (self->dragState_ == 2 && (event->xmotion.state & Button2Mask))
        self->dropTarget(event->xmotion.x, event->xmotion.y, &parent, &index);
      break;
    case ButtonRelease:
      if (event->xbutton.button != Button2 || self->dragState_ != 2) return;
      // The drop procedure runs only over a valid target, and the drag ends in every case.
      if (self->dropTarget(event->xbutton.x, event->xbutton.y, &parent, &index) && self->dropProc_)
        self->dropProc_(self, self->draggedItem_, parent, index, self->dropClosure_);
      self->endDrag();
      break;
    default:
      break;
  }
}

void KwHList2::endDrag() {
  eraseIndicator();
  // indicator_ holds the drawn mode, the wanted mode, the drawn row and the wanted row, at 0 to 3.
  indicator_[0] = indicator_[1] = kNoIndicator;
  indicator_[2] = indicator_[3] = -1;
  draggedItem_ = nullptr;
  dragState_ = -1;
}

// Dropping after the item: allowed for a leaf, a closed or a childless item,
// and when the accept procedure agrees.
bool KwHList2::afterAllowed(KwHListItem* item, KwHListItem** parent, int* index) {
  if (!item->isLeaf() && item->isOpen() && item->childCount() > 0) return false;
  // An item without a parent gets no "after" drop. Otherwise the index is one past the item's
  // place in its parent.
  if (!item->parent()) return false;
  *parent = item->parent();
  *index = item->indexInParent() + 1;
  return !acceptProc_ || acceptProc_(this, draggedItem_, *parent, *index, dragClosure_);
}

bool KwHList2::dropTarget(int x, int y, KwHListItem** parent, int* index) {
  eraseIndicator();
  if (!draggedItem_ || !grid_) return false;
  int row = grid_->rowAt(x, y);
  KwHListItem* item = itemAtRow(row);
  XRectangle rect;
  if (!item || !grid_->rowRect(row, &rect)) return false;
  // For a row at y 40 with height 20, pixels 40 to 41 mean "before", 58 to 60 mean "after", and
  // everything else means "into", which only a non-leaf accepts.
  int t = rect.y, h = rect.height;
  if (y >= t && y <= t + 1) {
    // Before-drops are refused for the first two rows and for first children. Dropping before an
    // item counts as dropping after the deepest open last descendant of the previous sibling.
    if (row <= 1 || !item->parent()) return false;
    int i = item->indexInParent();
    if (i <= 0) return false;
    KwHListItem* before = item->parent()->childAt(i - 1);
    while (!before->isLeaf() && before->isOpen() && before->childCount() > 0) before = before->lastChild();
    if (!afterAllowed(before, parent, index)) return false;
    askIndicator(kBefore, row);
    return true;
  }
  if (y >= t + h - 2 && y <= t + h) {
    if (!afterAllowed(item, parent, index)) return false;
    askIndicator(kAfter, row);
    return true;
  }
  if (item->isLeaf()) return false;
  *parent = item;
  *index = 0;
  if (acceptProc_ && !acceptProc_(this, draggedItem_, item, 0, dragClosure_)) return false;
  askIndicator(kInto, row);
  return true;
}

// Only records the wanted mark. A single work procedure draws it when the application is idle.
void KwHList2::askIndicator(int mode, int row) {
  indicator_[1] = mode;
  indicator_[3] = row;
  if (!indicatorWork_ && grid_ && grid_->drawingArea())
    indicatorWork_ = XtAppAddWorkProc(XtWidgetToApplicationContext(grid_->drawingArea()), drawIndicatorWork, this);
}

// Always done in one call.
Boolean KwHList2::drawIndicatorWork(XtPointer data) {
  KwHList2* self = static_cast<KwHList2*>(data);
  self->indicatorWork_ = 0;
  int* s = self->indicator_;
  // Returning True removes the work procedure. When nothing changed, nothing is drawn.
  if (s[0] == s[1] && s[2] == s[3]) return True;
  self->drawIndicator(s[0], s[2]);
  self->drawIndicator(s[1], s[3]);
  s[0] = s[1];
  s[2] = s[3];
  return True;
}

void KwHList2::eraseIndicator() {
  // Drawing the drawn mark again with XOR removes it.
  drawIndicator(indicator_[0], indicator_[2]);
  indicator_[0] = kNoIndicator;
  indicator_[2] = -1;
}

// The grid painted over the drawn indicator: it is gone, and the wanted one
// is drawn again.
void KwHList2::gridRedrawn(KwTreeGrid*, const KwTreeGridEvent&, void* closure) {
  // The grid painted over the mark, so it counts as not drawn, and the wanted mark is queued
  // again.
  KwHList2* self = static_cast<KwHList2*>(closure);
  self->indicator_[0] = kNoIndicator;
  self->indicator_[2] = -1;
  if (self->indicator_[1] != kNoIndicator) self->askIndicator(self->indicator_[1], self->indicator_[3]);
}

void KwHList2::drawIndicator(int mode, int row) {
  // "Into" is a rectangle inside the shadow. "Before" and "after" are a line at the row's top or
  // bottom with vertical ticks half a row high at each end.
  if (mode == kNoIndicator || row < 0 || !grid_ || !indicatorGC_) return;
  Widget area = grid_->drawingArea();
  XRectangle rect;
  if (!area || !XtIsRealized(area) || !grid_->rowRect(row, &rect)) return;
  Dimension width = 0;
  KwGetValue(area, XmNwidth, &width);
  int w = width, s = KwShadowThickness(), y = rect.y, h = rect.height;
  Display* display = XtDisplay(area);
  Window window = XtWindow(area);
  if (mode == kInto) {
    XDrawRectangle(display, window, indicatorGC_, s + 1, y, unsigned(std::max(1, w - 2 * s - (s + 1))),
                   unsigned(std::max(1, h - 1)));
    return;
  }
  int lineY = mode == kAfter ? y + h : y;
  XDrawLine(display, window, indicatorGC_, s + 2, lineY, w - 1 - 2 * s, lineY);
  XDrawLine(display, window, indicatorGC_, s + 1, lineY - h / 2, s + 1, lineY + h / 2);
  XDrawLine(display, window, indicatorGC_, w - 1 - 2 * s, lineY - h / 2, w - 1 - 2 * s, lineY + h / 2);
}
