/*
 * Draws a tree-shaped list by hand in an XmDrawingArea inside an XmForm, with an optional heading
 * label and two scroll bars. Rows live in rows_, which keeps their records, which of them are
 * shown under collapsed rows, selection flags and widths. Edits go through it and then call
 * changed(), which asks for one exposure that redraws the rows in view. markRowsPending defers
 * rows: most accessors first call addPending, which runs the pending procedure once so it can call
 * addPendingRows. Client procedures run through call(), and liveness_ guards let handlers stop
 * once a procedure has destroyed the grid.
 */
#include "widgets/KwTreeGrid.h"

#include <X11/keysym.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <string>
#include <utility>

#include "widgets/KwArgList.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmStr.h"

namespace {

// Pixels of blank space left of the indent and right of the text in a row's width.
constexpr int kMargin = 2;
// Side in pixels of the square expand box drawn in a row's indent column.
constexpr int kBox = 9;
// Rows the drawing area is sized for while visibleRows_ is 0.
constexpr int kDefaultRows = 10;
// Starting width in pixels of the drawing area.
constexpr int kDefaultWidth = 200;

// Both None and XmUNSPECIFIED_PIXMAP mean a row has no picture or no mask.
bool hasPicture(Pixmap pixmap) { return pixmap != None && pixmap != XmUNSPECIFIED_PIXMAP; }

}  // namespace

KwTreeGrid::KwTreeGrid() = default;

// The callbacks and the event handler carry this as client data, so they are taken off before the
// object goes; when the form was destroyed first, formDestroyed has already cleared form_ and
// nothing is removed.
KwTreeGrid::~KwTreeGrid() {
  if (wheel_) KwRemoveWheelScrolling(wheel_);
  if (form_) {
    XtRemoveCallback(form_, XmNdestroyCallback, formDestroyed, this);
    XtRemoveEventHandler(area_, ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask, False, areaEvent,
                         this);
    for (Widget bar : {vertical_, horizontal_}) {
      XtRemoveCallback(bar, XmNvalueChangedCallback, scrolled, this);
      XtRemoveCallback(bar, XmNdragCallback, scrolled, this);
    }
    forgetWidgets();
  }
}

// Renews liveness_, which the guards taken in the event and selection code check with alive(),
// frees the GC and font through the form's display while that is still reachable, and nulls every
// widget pointer so changed() and redraw skip drawing.
void KwTreeGrid::forgetWidgets() {
  liveness_.renew();
  if (form_) {
    Display* display = XtDisplay(form_);
    if (gc_) XFreeGC(display, gc_);
    if (font_) XFreeFont(display, font_);
  }
  gc_ = nullptr;
  font_ = nullptr;
  form_ = heading_ = area_ = vertical_ = horizontal_ = nullptr;
}

// Runs from the form's destroy callback while the form still exists, so XtDisplay(form_) in
// forgetWidgets still works.
void KwTreeGrid::formDestroyed(Widget, XtPointer data, XtPointer) { static_cast<KwTreeGrid*>(data)->forgetWidgets(); }

// An out-of-range policy falls back to browse. Narrowing the policy trims the selection without
// notifying: none clears it, and a policy other than multiple keeps only the first row of
// selectedRowList.
void KwTreeGrid::setSelectionPolicy(int policy) {
  addPending();
  if (policy < kSelectNone || policy > kSelectMultiple) policy = kSelectBrowse;
  policy_ = policy;
  if (policy_ == kSelectNone) {
    deselectAll(false);
  } else if (policy_ != kSelectMultiple && selectedCount() > 1) {
    std::vector<int> selected = rows_.selectedRowList();
    for (size_t i = 1; i < selected.size(); ++i) rows_.setSelected(selected[i], false);
    changed();
  }
}

void KwTreeGrid::setVisibleRows(int rows) {
  visibleRows_ = std::max(0, rows);
  // Zero rows means kDefaultRows; with a 17-pixel row height that gives 170 pixels.
  if (area_) XtVaSetValues(area_, XmNheight, XtArgVal((visibleRows_ ? visibleRows_ : kDefaultRows) * rowHeight_),
                           static_cast<void*>(nullptr));
}

// Order matters: the font gives rowHeight_, which sizes the drawing area, and rows added before
// create got width 0 from widthOf without a font, so their widths are recomputed here.
Widget KwTreeGrid::create(Widget parent, const char* name, KwArgList& resources) {
  form_ = XmCreateForm(parent, const_cast<char*>(name), resources.args(), resources.count());
  XtAddCallback(form_, XmNdestroyCallback, formDestroyed, this);
  Display* display = XtDisplay(form_);
  font_ = XLoadQueryFont(display, "fixed");
  // The row height fits the text with 4 pixels to spare but is never less than kBox + 6 = 15; an
  // ascent of 11 and a descent of 2 give 17.
  if (font_) rowHeight_ = std::max(font_->ascent + font_->descent + 4, kBox + 6);
  for (int row = 0; row < rows_.count(); ++row) rows_.setWidth(row, widthOf(rows_.at(row)));
  int edge = shadowThickness_;

  if (!headings_.isNull()) {
    std::string text;
    // The column headings are one label: each '|' becomes three spaces, so "Name|Size" shows as
    // "Name   Size".
    for (const char* p = headings_.chars(); *p; ++p) text += *p == '|' ? std::string("   ") : std::string(1, *p);
    KwXmStr label(text.c_str());
    KwArgList args(XmNlabelString, label.xmString(), XmNalignment, XtArgVal(XmALIGNMENT_BEGINNING), nullptr);
    args.attachForm("LRT", edge);
    heading_ = XtCreateManagedWidget("heading", xmLabelWidgetClass, form_, args.args(), args.count());
  }
  // The horizontal bar is made first because the vertical bar and the drawing area attach their
  // bottoms to it; the drawing area then fills what the heading and the bars leave.
  KwArgList hargs(XmNorientation, XtArgVal(XmHORIZONTAL), nullptr);
  hargs.attachForm("LRB", edge);
  horizontal_ = XtCreateManagedWidget("horizontalScrollBar", xmScrollBarWidgetClass, form_, hargs.args(),
                                      hargs.count());
  KwArgList vargs(XmNorientation, XtArgVal(XmVERTICAL), nullptr);
  vargs.attachForm("R", edge);
  vargs.attachWidget("B", horizontal_);
  if (heading_)
    vargs.attachWidget("T", heading_);
  else
    vargs.attachForm("T", edge);
  vertical_ = XtCreateManagedWidget("verticalScrollBar", xmScrollBarWidgetClass, form_, vargs.args(), vargs.count());
  KwArgList aargs(XmNwidth, XtArgVal(kDefaultWidth), XmNheight,
                  XtArgVal((visibleRows_ ? visibleRows_ : kDefaultRows) * rowHeight_), XmNresizePolicy,
                  XtArgVal(XmRESIZE_NONE), XmNmarginWidth, XtArgVal(0), XmNmarginHeight, XtArgVal(0),
                  XmNtraversalOn, XtArgVal(True), nullptr);
  aargs.attachForm("L", edge);
  aargs.attachWidget("R", vertical_);
  aargs.attachWidget("B", horizontal_);
  if (heading_)
    aargs.attachWidget("T", heading_);
  else
    aargs.attachForm("T", edge);
  area_ = XtCreateManagedWidget("rows", xmDrawingAreaWidgetClass, form_, aargs.args(), aargs.count());
  XtAddEventHandler(area_, ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask, False, areaEvent, this);
  for (Widget bar : {vertical_, horizontal_}) {
    XtAddCallback(bar, XmNvalueChangedCallback, scrolled, this);
    XtAddCallback(bar, XmNdragCallback, scrolled, this);
  }
  // Creating again drops the wheel hookup of the earlier area first.
  if (wheel_) KwRemoveWheelScrolling(wheel_);
  wheel_ = KwAddWheelScrolling(area_, vertical_, wheelScrolled, this);

  // These colours, read back from the drawing area, fill the background and draw the text.
  XtVaGetValues(area_, XmNforeground, &foreground_, XmNbackground, &backgroundPixel_, static_cast<void*>(nullptr));
  // Selected rows in the select colour the toolkit's lists take from the
  // resources; without one, as a list does, in reversed colours.
  static XtResource selectColour = {const_cast<char*>(XmNselectColor), const_cast<char*>(XmCSelectColor), XmRPixel,
                                    sizeof(Pixel), 0, XmRImmediate, reinterpret_cast<XtPointer>(~Pixel(0))};
  // All ones is the resource's default and marks that no select colour was found.
  Pixel select = ~Pixel(0);
  XtGetApplicationResources(area_, &select, &selectColour, 1, nullptr, 0);
  selectPixel_ = select != ~Pixel(0) ? select : foreground_;
  selectTextPixel_ = select != ~Pixel(0) ? foreground_ : backgroundPixel_;
  // The area's window does not exist before realization, so the GC is made on the screen's root
  // window.
  gc_ = XCreateGC(display, RootWindowOfScreen(XtScreen(area_)), 0, nullptr);
  if (font_) XSetFont(display, gc_, font_->fid);
  return form_;
}

// One procedure and closure per Procedure slot; setting a slot replaces what it held.
void KwTreeGrid::setProcedure(Procedure which, KwTreeGridProc proc, void* closure) {
  procs_[which] = proc;
  closures_[which] = closure;
}

// An empty slot makes the call do nothing.
void KwTreeGrid::call(Procedure which, int reason, int row, XEvent* event) {
  if (procs_[which]) procs_[which](this, KwTreeGridEvent{reason, row, event}, closures_[which]);
}

// ---- rows

int KwTreeGrid::widthOf(const Row& row) const {
  // Zero without a font or text, which is why create recomputes the widths once the font is
  // loaded.
  if (!font_ || row.text.isNull()) return 0;
  // Left margin, one kIndent per level plus one for the box column, the text and the right margin:
  // a level 1 row is 2 + 2 * kIndent + text + 2 pixels wide.
  return kMargin + (row.level + 1) * kIndent + XTextWidth(font_, row.text.chars(), row.text.length()) + kMargin;
}

namespace {

// Copies the caller's row into a stored record; a negative level counts as 0, selection and
// background keep their defaults, and the callers set the width from widthOf.
KwTreeGridRows::Row recordOf(const KwTreeGridRow& row) {
  KwTreeGridRows::Row r;
  r.level = std::max(0, row.level);
  r.expands = row.expands;
  r.expanded = row.expanded;
  r.pixmap = row.pixmap;
  r.mask = row.mask;
  r.text = row.text;
  r.data = row.data;
  return r;
}

}  // namespace

void KwTreeGrid::addRows(const KwTreeGridRow* rows, int count, int position, int* handles) {
  addPending();
  if (count <= 0) return;
  // A position outside the rows is clamped, so a negative one inserts first and one past the end
  // appends.
  position = std::clamp(position, 0, rowCount());
  std::vector<Row> added(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    added[size_t(i)] = recordOf(rows[i]);
    added[size_t(i)].width = widthOf(added[size_t(i)]);
  }
  rows_.insert(position, added, handles);
  // Focus and anchor rows at or after the insertion point move down with their rows: focus 3 with
  // two rows added at 3 becomes 5.
  if (focus_ >= position) focus_ += count;
  if (anchor_ >= position) anchor_ += count;
  changed();
}

void KwTreeGrid::deleteRows(int first, int count) {
  addPending();
  // The range [first, first + count) is cut to the existing rows; a negative first keeps only the
  // part from row 0.
  int last = std::min(rowCount(), first + std::max(0, count));
  first = std::max(0, first);
  if (first >= last) return;
  rows_.erase(first, last);
  // Remembered rows after the range move up by its size and rows inside it become -1: deleting
  // rows 2 to 4 turns 7 into 4 and 3 into -1.
  for (int* row : {&focus_, &anchor_, &lastClickRow_}) {
    if (*row >= last)
      *row -= last - first;
    else if (*row >= first)
      *row = -1;
  }
  changed();
}

void KwTreeGrid::deleteAllRows() { deleteRows(0, rowCount()); }

// Even counting first brings in the pending rows.
int KwTreeGrid::rowCount() const {
  addPending();
  return rows_.count();
}

int KwTreeGrid::rowOfHandle(int handle, const void* data) const { return rows_.rowOf(handle, data); }
bool KwTreeGrid::isLastRow(int handle, const void* data) const { return rows_.isLast(handle, data); }

// ---- pending rows

void KwTreeGrid::setPendingProcedure(PendingProc proc, void* closure) {
  pendingProc_ = proc;
  pendingClosure_ = closure;
}

void KwTreeGrid::markRowsPending() {
  rowsPending_ = true;
  changed();
}

// The flag is cleared before the procedure runs, so the procedure's own calls to accessors, which
// call addPending again, do not recurse.
void KwTreeGrid::addPending() const {
  if (!rowsPending_) return;
  KwTreeGrid* self = const_cast<KwTreeGrid*>(this);
  self->rowsPending_ = false;
  if (pendingProc_) pendingProc_(self, pendingClosure_);
}

// Clears the pending flag itself. Row i goes before old row before[i], clamped to 0..old count, so
// before needs an entry for each row, in ascending order for the focus shift below; the rows'
// texts are moved out of the caller's vector.
void KwTreeGrid::addPendingRows(std::vector<KwTreeGridRow>& rows, const std::vector<int>& before, int* handles) {
  rowsPending_ = false;
  if (rows.empty()) return;
  int old = rows_.count();
  std::vector<Row> added(rows.size());
  std::vector<int> at(before.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    added[i] = recordOf(rows[i]);
    added[i].text = std::move(rows[i].text);
    added[i].width = widthOf(added[i]);
    at[i] = std::clamp(before[i], 0, old);
  }
  rows_.insertAt(added, at, handles);
  // Each remembered row moves down by the number of insertion points at or before it: before {0,
  // 2, 2} turns focus 2 into 5.
  for (int* row : {&focus_, &anchor_})
    if (*row >= 0) *row += int(std::upper_bound(before.begin(), before.end(), *row) - before.begin());
}

// ---- per row

void* KwTreeGrid::rowData(int row) const {
  // The per-row readers give a default for an invalid row: null data, level 0, false, a null
  // string or XmUNSPECIFIED_PIXMAP.
  addPending();
  return valid(row) ? rows_.at(row).data : nullptr;
}

int KwTreeGrid::level(int row) const {
  addPending();
  return valid(row) ? rows_.at(row).level : 0;
}

bool KwTreeGrid::rowExpands(int row) const {
  addPending();
  return valid(row) && rows_.at(row).expands;
}

bool KwTreeGrid::rowIsExpanded(int row) const {
  addPending();
  return valid(row) && rows_.at(row).expanded;
}

KtStr KwTreeGrid::text(int row) const {
  addPending();
  return valid(row) ? rows_.at(row).text : KtStr();
}

Pixmap KwTreeGrid::pixmap(int row) const {
  addPending();
  return valid(row) ? rows_.at(row).pixmap : XmUNSPECIFIED_PIXMAP;
}

void KwTreeGrid::setRowExpands(int row, bool expands) {
  addPending();
  if (!valid(row)) return;
  rows_.setExpands(row, expands);
  changed();
}

void KwTreeGrid::setRowExpanded(int row, bool expanded) {
  addPending();
  if (!valid(row)) return;
  rows_.setExpanded(row, expanded);
  changed();
}

void KwTreeGrid::setText(int row, const KtStr& text) {
  addPending();
  if (!valid(row)) return;
  rows_.editable(row).text = text;
  // The width follows the new text so the horizontal scroll range follows it too.
  rows_.setWidth(row, widthOf(rows_.at(row)));
  changed();
}

void KwTreeGrid::setPixmap(int row, Pixmap pixmap, Pixmap mask) {
  addPending();
  if (!valid(row)) return;
  Row& r = rows_.editable(row);
  r.pixmap = pixmap;
  r.mask = mask;
  changed();
}

void KwTreeGrid::setBackground(int row, Pixel background) {
  addPending();
  if (!valid(row)) return;
  Row& r = rows_.editable(row);
  // hasBackground makes the row's own colour win over the grid's, though a selected row still
  // fills with the select colour.
  r.hasBackground = true;
  r.background = background;
  changed();
}

Pixel KwTreeGrid::rowBackground(int row) const {
  addPending();
  // Rows without their own colour report the grid background.
  return valid(row) && rows_.at(row).hasBackground ? rows_.at(row).background : backgroundPixel_;
}

void KwTreeGrid::clearBackground(int row) {
  addPending();
  if (!valid(row)) return;
  rows_.editable(row).hasBackground = false;
  changed();
}

// ---- layout and view

// The rows keep which of them are shown (rows below a collapsed row of a
// lower level are hidden).
void KwTreeGrid::layout() {
  addPending();
  // Keeps a full last page when it can: with 25 shown rows and 10 in view top_ stays within 0..15,
  // and with fewer shown rows than fit it is 0.
  top_ = std::clamp(top_, 0, std::max(0, rows_.shownCount() - viewRows()));
}

int KwTreeGrid::viewRows() const {
  Dimension height = 0;
  if (area_) XtVaGetValues(area_, XmNheight, &height, static_cast<void*>(nullptr));
  // Before the area has a height, the configured rows or kDefaultRows stand in.
  if (height == 0) return visibleRows_ ? visibleRows_ : kDefaultRows;
  // Only whole rows count, and at least one: 170 pixels at 17 per row are 10 rows, 169 are 9.
  return std::max(1, int(height) / rowHeight_);
}

int KwTreeGrid::shownIndex(int row) {
  layout();
  // -1 for an invalid row; rowIsShown takes any negative index as not shown.
  return valid(row) ? rows_.shownIndex(row) : -1;
}

void KwTreeGrid::changed() {
  // Skipped while frozen (unfreezing calls it again), while an exposure is already asked for, and
  // before the area is realized, when its first exposure draws everything anyway.
  if (frozen_ || drawPending_ || !area_ || !XtIsRealized(area_)) return;
  // One exposure redraws after a whole batch of changes.
  drawPending_ = true;
  // Zero width and height clear the whole window, and True makes the server send the Expose that
  // runs redraw.
  XClearArea(XtDisplay(area_), XtWindow(area_), 0, 0, 0, 0, True);
}

int KwTreeGrid::rowAt(int, int y) {
  layout();
  if (y < 0) return -1;
  // x is not used; each rowHeight_ of y is one shown row, so y 40 at 17 per row is index 2, then
  // offset by top_.
  int index = y / rowHeight_;
  // A partial row below the last whole one in view counts as no row.
  if (index >= viewRows()) return -1;
  index += top_;
  return index < rows_.shownCount() ? rows_.rowAtShown(index) : -1;
}

bool KwTreeGrid::rowRect(int row, XRectangle* rect) {
  if (!rowIsVisible(row)) return false;
  Dimension width = 0;
  if (area_) XtVaGetValues(area_, XmNwidth, &width, static_cast<void*>(nullptr));
  rect->x = 0;
  // The rectangle is relative to the area's window and spans its full width.
  rect->y = short((rows_.shownIndex(row) - top_) * rowHeight_);
  rect->width = width;
  rect->height = Dimension(rowHeight_);
  return true;
}

bool KwTreeGrid::rowIsShown(int row) { return shownIndex(row) >= 0; }

bool KwTreeGrid::rowIsVisible(int row) {
  int index = shownIndex(row);
  // Shown rows scrolled out of view are not visible.
  return index >= 0 && index >= top_ && index < top_ + viewRows();
}

int KwTreeGrid::topRow() {
  layout();
  // -1 when no row is shown.
  return rows_.shownCount() == 0 ? -1 : rows_.rowAtShown(top_);
}

void KwTreeGrid::setTopRow(int row) {
  layout();
  if (rows_.count() == 0) return;
  // Out-of-range rows are clamped to the first or last row.
  row = std::clamp(row, 0, rowCount() - 1);
  // A hidden row: the shown row above it (the first row is always shown).
  int index = rows_.isShown(row) ? rows_.shownIndex(row) : std::max(0, rows_.shownBefore(row) - 1);
  // The same clamp as layout, so a row near the end scrolls only as far as a full last page.
  top_ = std::clamp(index, 0, std::max(0, rows_.shownCount() - viewRows()));
  changed();
}

void KwTreeGrid::setFocusRow(int row) {
  addPending();
  // An invalid row clears the focus to -1.
  focus_ = valid(row) ? row : -1;
  changed();
}

int KwTreeGrid::focusRow() const {
  addPending();
  return focus_;
}

void KwTreeGrid::setLayoutFrozen(bool frozen) {
  frozen_ = frozen;
  // Unfreezing asks for the redraw that changed() skipped while frozen.
  if (!frozen_) changed();
}

int KwTreeGrid::preferredHeight() const {
  // The rows plus the shadow on both sides, plus the preferred heights of the heading above and
  // the horizontal bar below; the vertical bar sits beside the rows and adds nothing. Pending rows
  // are not read.
  int height = (visibleRows_ ? visibleRows_ : kDefaultRows) * rowHeight_ + 2 * shadowThickness_;
  for (Widget w : {heading_, horizontal_}) {
    if (!w) continue;
    XtWidgetGeometry preferred;
    XtQueryGeometry(w, nullptr, &preferred);
    height += preferred.height;
  }
  return height;
}

// ---- drawing

void KwTreeGrid::updateScrollBars() {
  int view = viewRows();
  // The ranges count shown rows, at least 1 so an empty grid still gives the bar a valid range.
  int total = std::max(1, rows_.shownCount());
  int slider = std::clamp(view, 1, total);
  // The value is clamped so the slider stays inside the range, and a page moves one row less than
  // the view so one row stays in sight: 25 shown rows with 10 in view give maximum 25, slider 10,
  // value at most 15 and page 9.
  XtVaSetValues(vertical_, XmNminimum, XtArgVal(0), XmNmaximum, XtArgVal(total), XmNsliderSize, XtArgVal(slider),
                XmNvalue, XtArgVal(std::clamp(top_, 0, total - slider)), XmNpageIncrement,
                XtArgVal(std::max(1, view - 1)), static_cast<void*>(nullptr));
  Dimension width = 0;
  XtVaGetValues(area_, XmNwidth, &width, static_cast<void*>(nullptr));
  // The horizontal range in pixels is the widest shown row or the area's width, whichever is
  // larger, and the slider is the area's width, so rows narrower than the area leave nothing to
  // scroll.
  int wide = std::max({rows_.widestShown(), int(width), 1});
  int hslider = std::clamp(int(width), 1, wide);
  // Clamped here too, so the view does not stay scrolled past rows that became narrower.
  xOffset_ = std::clamp(xOffset_, 0, wide - hslider);
  XtVaSetValues(horizontal_, XmNminimum, XtArgVal(0), XmNmaximum, XtArgVal(wide), XmNsliderSize, XtArgVal(hslider),
                XmNvalue, XtArgVal(xOffset_), XmNincrement, XtArgVal(kIndent), static_cast<void*>(nullptr));
}

void KwTreeGrid::redraw() {
  // Cleared first, so a change made by the kOnRedraw procedure asks for a new exposure.
  drawPending_ = false;
  if (frozen_ || !area_ || !XtIsRealized(area_)) return;
  layout();
  updateScrollBars();
  Dimension width = 0, height = 0;
  XtVaGetValues(area_, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  Display* display = XtDisplay(area_);
  XSetForeground(display, gc_, backgroundPixel_);
  XFillRectangle(display, XtWindow(area_), gc_, 0, 0, width, height);
  // One row past the view is drawn to fill a partly visible row at the bottom.
  int end = std::min(rows_.shownCount(), top_ + viewRows() + 1);
  for (int i = top_; i < end; ++i) drawRow(rows_.rowAtShown(i), (i - top_) * rowHeight_, width);
  // Row -1: the notice covers the whole grid.
  call(kOnRedraw, kReasonRedrawn, -1, nullptr);
}

void KwTreeGrid::drawRow(int row, int y, int width) {
  const Row& r = rows_.at(row);
  Display* display = XtDisplay(area_);
  Window window = XtWindow(area_);
  // The fill is the select colour for a selected row, else the row's own background, else the
  // grid's.
  XSetForeground(display, gc_, r.selected ? selectPixel_ : r.hasBackground ? r.background : backgroundPixel_);
  XFillRectangle(display, window, gc_, 0, y, unsigned(width), unsigned(rowHeight_));
  XSetForeground(display, gc_, r.selected ? selectTextPixel_ : foreground_);
  int x = kMargin + r.level * kIndent - xOffset_;
  if (r.expands) {
    // The box sits centred in the kIndent column in front of the text; its horizontal stroke
    // always shows and the vertical one only while collapsed, giving a minus when expanded and a
    // plus when not.
    int bx = x + (kIndent - kBox) / 2, by = y + (rowHeight_ - kBox) / 2;
    XDrawRectangle(display, window, gc_, bx, by, kBox - 1, kBox - 1);
    // With kBox 9 the stroke runs from bx + 2 to bx + 6 at by + 4, two pixels inside the border on
    // each side.
    XDrawLine(display, window, gc_, bx + 2, by + kBox / 2, bx + kBox - 3, by + kBox / 2);
    if (!r.expanded) XDrawLine(display, window, gc_, bx + kBox / 2, by + 2, bx + kBox / 2, by + kBox - 3);
  }
  x += kIndent;
  if (hasPicture(r.pixmap)) {
    Window root;
    int px, py;
    unsigned pw = 0, ph = 0, border, depth = 0;
    if (XGetGeometry(display, r.pixmap, &root, &px, &py, &pw, &ph, &border, &depth)) {
      // The picture is centred in the row and cut to the row's height; one taller than the row
      // starts at the row's top.
      int py0 = y + std::max(0, (rowHeight_ - int(ph)) / 2);
      unsigned h = std::min(ph, unsigned(rowHeight_));
      // The mask clips at the picture's own origin so it lines up with the copied pixels.
      if (hasPicture(r.mask)) {
        XSetClipMask(display, gc_, r.mask);
        XSetClipOrigin(display, gc_, x, py0);
      }
      // A depth 1 pixmap is drawn through plane 1 in the GC's colours; deeper ones are copied as
      // they are.
      if (depth == 1)
        XCopyPlane(display, r.pixmap, window, gc_, 0, 0, pw, h, x, py0, 1);
      else
        XCopyArea(display, r.pixmap, window, gc_, 0, 0, pw, h, x, py0);
      // The clip mask is reset so later fills and rows are not clipped to this picture.
      XSetClipMask(display, gc_, None);
      // The text starts 4 pixels after the picture; when the picture's geometry cannot be read it
      // starts right after the box column.
      x += int(pw) + 4;
    }
  }
  // The baseline is placed so the font's full height is centred in the row.
  if (font_ && !r.text.isNull())
    XDrawString(display, window, gc_, x, y + (rowHeight_ - font_->ascent - font_->descent) / 2 + font_->ascent,
                r.text.chars(), r.text.length());
  if (row == focus_) {
    // The focus row gets a dashed outline in the text colour; the line style goes back to solid
    // for the box strokes of later rows.
    XSetLineAttributes(display, gc_, 0, LineOnOffDash, CapButt, JoinMiter);
    XDrawRectangle(display, window, gc_, 0, y, unsigned(std::max(1, width - 1)), unsigned(rowHeight_ - 1));
    XSetLineAttributes(display, gc_, 0, LineSolid, CapButt, JoinMiter);
  }
}

// ---- selection

bool KwTreeGrid::isSelected(int row) const {
  addPending();
  return valid(row) && rows_.at(row).selected;
}

// Pending rows are never selected: the count stands without them.
int KwTreeGrid::selectedCount() const { return rows_.selectedCount(); }

KtArray<int> KwTreeGrid::selectedRows() const {
  addPending();
  return rows_.selectedRows();
}

// Sets the wanted state of every row, then reports the changes: the
// procedures may edit the grid, so nothing walks the rows while they run.
void KwTreeGrid::applySelection(const std::vector<int>& wanted, bool onlyWanted, bool select, bool notify,
                                XEvent* event) {
  std::vector<std::pair<int, bool>> changes;
  // With onlyWanted every selected row that is not wanted is deselected first, and those changes
  // are reported before the selections.
  if (onlyWanted) {
    std::vector<int> sorted(wanted);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> others;
    for (int row : rows_.selectedRowList())
      if (!std::binary_search(sorted.begin(), sorted.end(), row)) {
        others.push_back(row);
        changes.emplace_back(row, false);
      }
    rows_.setSelected(others, false);
  }
  // Many rows are marked first and set in one pass; each counts once.
  std::vector<char> flags;
  // When the wanted rows are at least an eighth of all rows, the flags are copied once and the
  // changes set in one pass: 125 wanted of 1000 rows take this path, 124 do not.
  if (wanted.size() * 8 >= size_t(rows_.count())) flags = rows_.selectedFlags();
  std::vector<int> marked;
  for (int row : wanted) {
    if (!valid(row)) continue;
    if (flags.empty()) {
      // Row by row, setSelected reports whether the row changed, so duplicates and rows already in
      // that state add no change.
      if (!rows_.setSelected(row, select)) continue;
    } else {
      if (bool(flags[size_t(row)]) == select) continue;
      flags[size_t(row)] = select;
      marked.push_back(row);
    }
    changes.emplace_back(row, select);
  }
  if (!marked.empty()) rows_.setSelected(marked, select);
  if (changes.empty()) return;
  changed();
  if (!notify) return;
  // Notifying stops as soon as a procedure has destroyed the grid.
  KwLiveness::Guard guard = liveness_.guard();
  for (const auto& change : changes) {
    call(change.second ? kOnSelect : kOnDeselect, change.second ? kReasonSelect : kReasonDeselect, change.first,
         event);
    if (!guard.alive()) return;
  }
  // One summary notice follows, carrying the first changed row.
  call(kOnSelectionChanged, kReasonSelectionChanged, changes.front().first, event);
}

void KwTreeGrid::selectRow(int row, bool notify) {
  addPending();
  if (!valid(row) || policy_ == kSelectNone) return;
  // Outside multiple selection the row replaces the selection; in multiple it is added.
  applySelection({row}, policy_ != kSelectMultiple, true, notify, nullptr);
}

void KwTreeGrid::selectRowAlone(int row, bool notify) {
  addPending();
  if (!valid(row)) return;
  // The focus moves even under kSelectNone, where nothing is selected.
  focus_ = row;
  if (policy_ != kSelectNone) {
    anchor_ = row;
    // The selection procedures may destroy the grid, and changed() must then not run.
    KwLiveness::Guard guard = liveness_.guard();
    applySelection({row}, true, true, notify, nullptr);
    if (!guard.alive()) return;
  }
  changed();
}

void KwTreeGrid::setSelection(const std::vector<int>& rows, bool notify) {
  addPending();
  if (policy_ == kSelectNone) return;
  std::vector<int> wanted;
  for (int row : rows)
    if (valid(row)) wanted.push_back(row);
  // Policies other than multiple keep only the first valid row given.
  if (policy_ != kSelectMultiple && wanted.size() > 1) wanted.resize(1);
  applySelection(wanted, true, true, notify, nullptr);
}

void KwTreeGrid::deselectRow(int row, bool notify) {
  addPending();
  // Deselecting works under every policy, kSelectNone included.
  if (valid(row)) applySelection({row}, false, false, notify, nullptr);
}

void KwTreeGrid::selectAll(bool notify) {
  addPending();
  // Only multiple selection selects every row, rows hidden under collapsed ones included.
  if (policy_ != kSelectMultiple) return;
  std::vector<int> all(size_t(rows_.count()));
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  applySelection(all, false, true, notify, nullptr);
}

void KwTreeGrid::deselectAll(bool notify) {
  addPending();
  // No wanted rows with onlyWanted deselects every selected row.
  applySelection({}, true, true, notify, nullptr);
}

// A click or a key on a row: plain selects the row alone, Control toggles it
// (single and multiple), Shift extends from the anchor (multiple).
void KwTreeGrid::userSelect(int row, unsigned state, XEvent* event) {
  if (!valid(row)) return;
  focus_ = row;
  if (policy_ == kSelectNone) {
    changed();
    return;
  }
  // Browse ignores Control and takes the plain branch. In multiple, Control toggles the row and
  // keeps the rest; in the remaining policies an unselected row becomes the only selected one and
  // a selected row is deselected.
  if ((state & ControlMask) && policy_ != kSelectBrowse) {
    anchor_ = row;
    if (policy_ == kSelectMultiple || !isSelected(row))
      applySelection({row}, policy_ != kSelectMultiple, !isSelected(row), true, event);
    else
      applySelection({row}, false, false, true, event);
  } else if ((state & ShiftMask) && policy_ == kSelectMultiple && valid(anchor_)) {
    // Only rows shown between anchor and row are taken, and they replace the selection; the anchor
    // stays, so further Shift clicks pivot on it.
    std::vector<int> range;
    for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r)
      if (rowIsShown(r)) range.push_back(r);
    applySelection(range, true, true, true, event);
  } else {
    anchor_ = row;
    applySelection({row}, true, true, true, event);
  }
  changed();
}

// ---- input

void KwTreeGrid::areaEvent(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwTreeGrid* self = static_cast<KwTreeGrid*>(data);
  // What the handling reads or draws, and the redraw asked for, include the pending rows.
  self->addPending();
  switch (event->type) {
    case Expose:
      // Only the last Expose of a series redraws, so one exposure draws once.
      if (event->xexpose.count == 0) self->redraw();
      break;
    // A resize changes how many rows fit, so the view is redrawn.
    case ConfigureNotify:
      self->changed();
      break;
    case ButtonPress:
      self->buttonPress(event);
      break;
    case KeyPress:
      self->keyPress(event);
      break;
    default:
      break;
  }
}

void KwTreeGrid::scrolled(Widget bar, XtPointer data, XtPointer callData) {
  KwTreeGrid* self = static_cast<KwTreeGrid*>(data);
  self->addPending();
  int value = static_cast<XmScrollBarCallbackStruct*>(callData)->value;
  // Both bars share this callback; the vertical value is a shown-row index for top_, the
  // horizontal one a pixel offset. Value-changed and drag are both handled so the view follows a
  // drag.
  if (bar == self->vertical_)
    self->top_ = value;
  else
    self->xOffset_ = value;
  self->changed();
}

void KwTreeGrid::wheelScrolled(int newValue, XtPointer data, int) {
  KwTreeGrid* self = static_cast<KwTreeGrid*>(data);
  self->addPending();
  self->top_ = newValue;
  // At once: the next notch reads the bar before the grid redraws.
  XtVaSetValues(self->vertical_, XmNvalue, XtArgVal(newValue), static_cast<void*>(nullptr));
  self->changed();
}

void KwTreeGrid::buttonPress(XEvent* event) {
  XButtonEvent& button = event->xbutton;
  // Only the first button acts.
  if (button.button != 1) return;
  // Takes the keyboard focus so the arrow, page and Return keys reach keyPress.
  XmProcessTraversal(area_, XmTRAVERSE_CURRENT);
  int row = rowAt(button.x, button.y);
  if (row < 0) return;
  const Row& r = rows_.at(row);
  int boxLeft = kMargin + r.level * kIndent - xOffset_;
  // A press in the kIndent column where the box is drawn toggles expansion and reports it, without
  // selecting the row.
  if (r.expands && button.x >= boxLeft && button.x < boxLeft + kIndent) {
    bool expand = !r.expanded;
    setRowExpanded(row, expand);
    call(expand ? kOnExpand : kOnCollapse, expand ? kReasonExpand : kReasonCollapse, row, event);
    return;
  }
  // A second press on the same row within the multi-click time is a double click.
  bool doubleClick = row == lastClickRow_ && button.time - lastClick_ <= Time(XtGetMultiClickTime(button.display));
  lastClick_ = button.time;
  // After a double click the row is forgotten, so a third press starts a new click.
  lastClickRow_ = doubleClick ? -1 : row;
  KwLiveness::Guard guard = liveness_.guard();
  userSelect(row, button.state, event);
  // The selection may have destroyed the grid, also by a destroy Xt completes later.
  if (doubleClick && guard.alive() && KwWidgetLives(area_)) call(kOnActivate, kReasonActivate, row, event);
}

void KwTreeGrid::keyPress(XEvent* event) {
  // Index 0 gives the unshifted keysym, so Shift does not change which key this is.
  KeySym key = XLookupKeysym(&event->xkey, 0);
  switch (key) {
    case XK_Up:
    case XK_KP_Up:
      moveFocus(-1, event);
      break;
    case XK_Down:
    case XK_KP_Down:
      moveFocus(1, event);
      break;
    case XK_Page_Up:
    case XK_KP_Page_Up:
      // The page keys move the focus by a whole view of rows.
      moveFocus(-viewRows(), event);
      break;
    case XK_Page_Down:
    case XK_KP_Page_Down:
      moveFocus(viewRows(), event);
      break;
    case XK_Return:
    case XK_KP_Enter:
      if (valid(focus_)) call(kOnActivate, kReasonActivate, focus_, event);
      break;
    default:
      break;
  }
}

void KwTreeGrid::moveFocus(int delta, XEvent* event) {
  layout();
  if (rows_.shownCount() == 0) return;
  // When focus_ has no shown index, the move starts at the first shown row whatever the delta.
  int focusIndex = valid(focus_) ? rows_.shownIndex(focus_) : -1;
  int index = focusIndex >= 0 ? focusIndex + delta : 0;
  index = std::clamp(index, 0, rows_.shownCount() - 1);
  // top_ scrolls just enough to bring the new row into view: with top_ 0 and 10 rows in view,
  // index 10 sets top_ to 1.
  if (index < top_) top_ = index;
  if (index >= top_ + viewRows()) top_ = index - viewRows() + 1;
  // Only the Shift bit is passed, so keys select the row alone or extend from the anchor and never
  // toggle.
  userSelect(rows_.rowAtShown(index), event->xkey.state & ShiftMask, event);
}
