#pragma once
// KwTreeGrid is the tree grid under the hierarchical list: a form holding an
// optional heading label, a drawing area that draws the rows itself, and a
// vertical and a horizontal scroll bar. It keeps its own row records
// (KwTreeGridRows), so that a row is found, added or deleted, and the view
// drawn, in time that does not grow with the other rows.
//
// Rows are content rows 0 ... n-1 in display order; headings never count.
// Every row has a level, whether it expands (a +/- box) and is expanded, a
// picture with its mask, a text, an optional background, a selected flag and
// a data pointer of the owner's.
// A row is shown unless a row above it with a lower level is collapsed; rows
// under collapsed rows keep their numbers and may stay selected.
//
// Selection follows the policy (none, single, browse, multiple). Every change,
// by the user or by a call with notification, calls the select or deselect
// procedure once per changed row and then the selection-changed procedure;
// calls without notification call nothing. A double click or Return calls the
// activate procedure; a click on a +/- box toggles the row and calls the
// expand or collapse procedure with the button event. Up, Down, Page Up and
// Page Down scroll and move the focus row; a wheel notch scrolls a quarter of
// the view (KwAddWheelScrolling).
//
// An owner that fills the grid item by item may let rows pend instead of
// splicing each in: every call that reads, changes or draws rows, and every event, first has the owner add the
// pending rows in one pass, so that a pending row is never seen.
//
// A procedure may destroy the grid's widgets: the grid then stops at once.
// The grid owns its records and the drawing resources; Xt owns the widgets,
// which go with the parent. Once they are gone every call that would touch
// them does nothing. Deleting the grid removes its handlers from live widgets.

#include <X11/Intrinsic.h>

#include <vector>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "widgets/KwLiveness.h"
#include "widgets/KwTreeGridRows.h"

class KwArgList;
class KwTreeGrid;
struct KwWheelScroll;

// One row for addRows and addPendingRows.
struct KwTreeGridRow {
  int level = 0;
  bool expands = false;
  bool expanded = false;
  Pixmap pixmap = 2;  // XmUNSPECIFIED_PIXMAP: none
  Pixmap mask = 2;
  KtStr text;
  void* data = nullptr;  // the owner's, answered by rowData
};

// What a procedure gets: the reason, the row and the X event, null for calls.
struct KwTreeGridEvent {
  int reason;
  int row;
  XEvent* event;
};
using KwTreeGridProc = void (*)(KwTreeGrid* grid, const KwTreeGridEvent& event, void* closure);

class KwTreeGrid {
public:
  // Selection policies, with the numbers of the grid resources.
  enum Policy { kSelectNone = 1, kSelectSingle = 2, kSelectBrowse = 3, kSelectMultiple = 4 };
  enum Reason { kReasonSelect = 1, kReasonDeselect = 2, kReasonSelectionChanged = 3, kReasonActivate = 4,
                kReasonRedrawn = 5, kReasonCollapse = 950, kReasonExpand = 951 };
  // kOnRedraw follows every redraw of the rows, which paints over anything
  // drawn into the drawing area from outside.
  enum Procedure { kOnSelect, kOnDeselect, kOnSelectionChanged, kOnActivate, kOnExpand, kOnCollapse, kOnRedraw,
                   kProcedures };

  KwTreeGrid();
  ~KwTreeGrid();
  KwTreeGrid(const KwTreeGrid&) = delete;
  KwTreeGrid& operator=(const KwTreeGrid&) = delete;

  // Before create: the settings it builds with (they apply at once afterwards,
  // except the headings).
  void setSelectionPolicy(int policy);
  int selectionPolicy() const { return policy_; }
  // 0 gives the default of 10 rows for the preferred height.
  void setVisibleRows(int rows);
  int visibleRows() const { return visibleRows_; }
  // Column texts separated by '|', shown in the heading label.
  void setHeadings(const KtStr& headings) { headings_ = headings; }
  void setShadowThickness(int thickness) { shadowThickness_ = thickness; }

  // Builds the form (with the caller's resources, such as its attachments)
  // and its children, managed, under parent. Answers the form.
  Widget create(Widget parent, const char* name, KwArgList& resources);
  Widget widget() const { return form_; }
  Widget drawingArea() const { return area_; }
  Widget verticalScrollBar() const { return vertical_; }
  Widget horizontalScrollBar() const { return horizontal_; }

  void setProcedure(Procedure which, KwTreeGridProc proc, void* closure);

  // Rows. Positions are clamped to 0 ... rowCount(). handles, when given,
  // receives the handle of each new row (see rowOfHandle).
  void addRows(const KwTreeGridRow* rows, int count, int position, int* handles = nullptr);
  // Deletes the rows first ... first+count-1 that exist.
  void deleteRows(int first, int count);
  void deleteAllRows();
  int rowCount() const;

  // Pending rows. markRowsPending asks for a redraw as addRows does; the next
  // call that needs the rows (any but selectedCount: pending rows are never
  // selected) or the next event runs the pending procedure first, which adds
  // them with addPendingRows.
  using PendingProc = void (*)(KwTreeGrid* grid, void* closure);
  void setPendingProcedure(PendingProc proc, void* closure);
  void markRowsPending();
  // Adds rows[i] before the row before[i] of the rows as they stand
  // (rowCount() for the end) in one pass, moving the rows out of `rows`;
  // before never decreases, and rows at the same place keep their order. The
  // focus and anchor rows move as with addRows, and no redraw is asked for.
  void addPendingRows(std::vector<KwTreeGridRow>& rows, const std::vector<int>& before, int* handles = nullptr);
  // The row of a handle whose row holds data, among the rows as they stand
  // (this adds no pending rows); -1 when there is none. A row keeps its
  // handle while it lives; a deleted row's handle may go to a new row.
  int rowOfHandle(int handle, const void* data) const;
  // Whether that row is the last row, as they stand.
  bool isLastRow(int handle, const void* data) const;

  // Per row; rows outside 0 ... rowCount()-1 answer defaults and change nothing.
  void* rowData(int row) const;
  int level(int row) const;
  bool rowExpands(int row) const;
  void setRowExpands(int row, bool expands);
  bool rowIsExpanded(int row) const;
  void setRowExpanded(int row, bool expanded);
  KtStr text(int row) const;
  void setText(int row, const KtStr& text);
  Pixmap pixmap(int row) const;
  void setPixmap(int row, Pixmap pixmap, Pixmap mask);
  // Background of a row; clearBackground returns it to the grid's own.
  void setBackground(int row, Pixel background);
  void clearBackground(int row);
  // The background a row is drawn with when not selected: its own, or the grid's.
  Pixel rowBackground(int row) const;
  Pixel background() const { return backgroundPixel_; }
  // What selected rows are filled with: the resources' select colour as the
  // toolkit's lists use it, else the foreground (with the text in the background).
  Pixel selectColour() const { return selectPixel_; }

  // The row under (x, y) of the drawing area, -1 when none.
  int rowAt(int x, int y);
  // The row's rectangle in the drawing area; false when the row is not on screen.
  bool rowRect(int row, XRectangle* rect);
  // True when the row is shown and lies in the scrolled view.
  bool rowIsVisible(int row);
  bool rowIsShown(int row);

  // Selection; the policy decides whether others are deselected.
  void selectRow(int row, bool notify);
  // The row alone selected, with the focus and the anchor of a Shift
  // extension on it, as a plain click leaves them; a row outside the grid
  // changes nothing.
  void selectRowAlone(int row, bool notify);
  // Exactly these rows selected (under single and browse only the first; none
  // clears the selection); rows outside the grid are skipped.
  void setSelection(const std::vector<int>& rows, bool notify);
  void deselectRow(int row, bool notify);
  void selectAll(bool notify);
  void deselectAll(bool notify);
  bool isSelected(int row) const;
  int selectedCount() const;
  KtArray<int> selectedRows() const;

  void setFocusRow(int row);
  int focusRow() const;
  // The row at the top of the view (-1 without shown rows), and scrolling a
  // row to the top (a hidden row scrolls to the shown row above it; a row
  // outside the grid to the first or last row).
  int topRow();
  void setTopRow(int row);
  // While frozen the grid does not draw.
  void setLayoutFrozen(bool frozen);
  bool layoutFrozen() const { return frozen_; }

  // Height of the visible rows with the heading, the scroll bar and the shadows.
  int preferredHeight() const;
  int rowHeight() const { return rowHeight_; }
  // Horizontal room of one level.
  static constexpr int kIndent = 16;

private:
  using Row = KwTreeGridRows::Row;
  static void formDestroyed(Widget, XtPointer data, XtPointer);
  static void areaEvent(Widget, XtPointer data, XEvent* event, Boolean*);
  static void scrolled(Widget, XtPointer data, XtPointer callData);
  static void wheelScrolled(int newValue, XtPointer data, int oldValue);
  void forgetWidgets();
  // Has the owner add its pending rows; for const callers too, since they
  // are part of what the grid holds.
  void addPending() const;
  bool valid(int row) const { return row >= 0 && row < rows_.count(); }
  // The room a row needs, for the horizontal scroll bar.
  int widthOf(const Row& row) const;
  // Brings the pending rows in and keeps the view within the shown rows.
  void layout();
  void changed();
  void redraw();
  void drawRow(int row, int y, int width);
  void updateScrollBars();
  void call(Procedure which, int reason, int row, XEvent* event);
  // Selects (or deselects) the wanted rows; onlyWanted deselects every other row.
  void applySelection(const std::vector<int>& wanted, bool onlyWanted, bool select, bool notify, XEvent* event);
  void userSelect(int row, unsigned state, XEvent* event);
  void buttonPress(XEvent* event);
  void keyPress(XEvent* event);
  void moveFocus(int delta, XEvent* event);
  int shownIndex(int row);
  int viewRows() const;

  Widget form_ = nullptr;
  Widget heading_ = nullptr;
  Widget area_ = nullptr;
  Widget vertical_ = nullptr;
  Widget horizontal_ = nullptr;
  GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  Pixel foreground_ = 0;
  Pixel backgroundPixel_ = 0;
  Pixel selectPixel_ = 0;
  Pixel selectTextPixel_ = 0;
  int rowHeight_ = 18;
  int shadowThickness_ = 2;

  KwTreeGridRows rows_;
  bool drawPending_ = false;
  bool frozen_ = false;
  int policy_ = kSelectBrowse;
  int visibleRows_ = 0;
  KtStr headings_;
  int top_ = 0;       // index among the shown rows
  int xOffset_ = 0;   // horizontal scroll in pixels
  int focus_ = -1;
  int anchor_ = -1;
  Time lastClick_ = 0;
  int lastClickRow_ = -1;

  bool rowsPending_ = false;
  PendingProc pendingProc_ = nullptr;
  void* pendingClosure_ = nullptr;

  KwTreeGridProc procs_[kProcedures] = {};
  void* closures_[kProcedures] = {};
  KwLiveness liveness_;
  KwWheelScroll* wheel_ = nullptr;
};
