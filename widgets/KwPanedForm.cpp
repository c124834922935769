/*
 * Lays out two forms and a sash side by side in a drawing area, and lets Button 1 drag the sash.
 * create builds the area and its children and hooks the resize callback to resized, which runs
 * layout: updateManaged manages only the visible parts, placePanes computes the widths, then
 * laidOutProc is told. A drag runs sashPressed (pointer grab, motion handler), sashMoved (drawLine
 * moves an XOR line) and sashReleased, whose endDrag calls layout with the new left width. The
 * destroy callback nulls the widget fields, which the destructor and the public methods check
 * through form.
 */
#include "widgets/KwPanedForm.h"

#include <X11/cursorfont.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/SeparatoG.h>
#include <Xm/XmP.h>

#include <algorithm>

#include "widgets/KwArgList.h"
#include "widgets/KwStyle.h"

namespace {

Dimension widthOf(Widget w) {
  Dimension width = 0;
  XtVaGetValues(w, XmNwidth, &width, static_cast<void*>(nullptr));
  return width;
}

Dimension heightOf(Widget w) {
  Dimension height = 0;
  XtVaGetValues(w, XmNheight, &height, static_cast<void*>(nullptr));
  return height;
}

// Moves and sizes a child at y 0 with border width 0; a negative width, which placePanes can
// compute, becomes 0.
void place(Widget w, int x, int width, int height) {
  XmeConfigureObject(w, Position(x), 0, Dimension(width > 0 ? width : 0), Dimension(height), 0);
}

}  // namespace

// Without a form (destroyed already, or never created) there are no handlers left to remove, only
// the member callback closures to free. Otherwise every handler from create comes off, and a drag
// still in progress gives back its pointer grab and motion handler.
KwPanedForm::~KwPanedForm() {
  if (!form) {
    freeClosures();
    return;
  }
  removeCallbacks();
  XtRemoveCallback(form, XmNdestroyCallback, destroyed, this);
  XtRemoveEventHandler(form, VisibilityChangeMask, False, visibilityChanged, this);
  XtRemoveEventHandler(sash, ButtonPressMask, False, sashPressed, this);
  XtRemoveEventHandler(sash, ButtonReleaseMask, False, sashReleased, this);
  if (dragging) {
    XtUngrabPointer(sash, CurrentTime);
    XtRemoveEventHandler(sash, PointerMotionMask, False, sashMoved, this);
  }
  if (xorGC_) XFreeGC(XtDisplay(form), xorGC_);
}

void KwPanedForm::create(Widget parent, const char* name, const KwArgList* extra) {
  KwArgList args;
  if (extra) args = *extra;
  args.add(XmNmarginWidth, 0);
  args.add(XmNmarginHeight, 0);
  args.add(XmNallowOverlap, True);
  form = XmCreateDrawingArea(parent, const_cast<char*>(name), args.args(), args.count());
  // The resize callback goes through the base class's member-callback closure, so removeCallbacks
  // takes it off; the destroy callback is a plain static one with this as its data.
  addCallback(form, XmNresizeCallback, &KwPanedForm::resized, nullptr);
  XtAddCallback(form, XmNdestroyCallback, destroyed, this);

  args.clear();
  args.add(XmNresizable, False);
  leftForm = XmCreateForm(form, const_cast<char*>("leftForm"), args.args(), args.count());
  XtManageChild(leftForm);
  args.clear();
  args.add(XmNwidth, kSashWidth);
  args.add(XmNshadowThickness, KwShadowThickness());
  args.add(XmNshadowType, XmSHADOW_OUT);
  // The sash is a form kSashWidth (9) pixels wide with an outward shadow, and a vertical separator
  // attached to all four of its sides.
  sash = XmCreateForm(form, const_cast<char*>("sash"), args.args(), args.count());
  args.clear();
  args.add(XmNorientation, XmVERTICAL);
  args.add(XmNseparatorType, XmSINGLE_LINE);
  args.attachForm("LRTB");
  XtManageChild(XmCreateSeparatorGadget(sash, const_cast<char*>("sashSep"), args.args(), args.count()));
  XtManageChild(sash);
  args.clear();
  args.add(XmNresizable, False);
  rightForm = XmCreateForm(form, const_cast<char*>("rightForm"), args.args(), args.count());
  XtManageChild(rightForm);

  // Press and release on the sash run the drag; the visibility handler gives the sash its cursor
  // once it has a window.
  XtAddEventHandler(sash, ButtonPressMask, False, sashPressed, this);
  XtAddEventHandler(sash, ButtonReleaseMask, False, sashReleased, this);
  XtAddEventHandler(form, VisibilityChangeMask, False, visibilityChanged, this);
}

void KwPanedForm::manage() {
  if (form) XtManageChild(form);
}

void KwPanedForm::unmanage() {
  if (form) XtUnmanageChild(form);
}

bool KwPanedForm::isManaged() const { return form && XtIsManaged(form); }

// The sash is managed only while both panes show; a hidden pane is unmanaged rather than given
// width 0.
void KwPanedForm::updateManaged() {
  struct Part {
    Widget w;
    bool shown;
  };
  for (Part p : {Part{leftForm, !leftHidden}, Part{rightForm, !rightHidden}, Part{sash, !leftHidden && !rightHidden}}) {
    if (p.shown && !XtIsManaged(p.w)) XtManageChild(p.w);
    if (!p.shown && XtIsManaged(p.w)) XtUnmanageChild(p.w);
  }
}

void KwPanedForm::layout(bool fromDrag, int newLeftWidth) {
  if (!form) return;
  updateManaged();
  if (leftHidden && rightHidden) return;
  placePanes(fromDrag, newLeftWidth);
  if (laidOutProc) laidOutProc(this, clientData);
}

// Derives each child's x and width from the form's width W and the panes' current widths L and R,
// with L taken from the drag instead when there is one.
void KwPanedForm::placePanes(bool fromDrag, int newLeftWidth) {
  int W = widthOf(form), H = heightOf(form);
  int L = fromDrag ? newLeftWidth : widthOf(leftForm), R = widthOf(rightForm);
  if (leftHidden) {
    place(rightForm, 0, W, H);
    return;
  }
  if (rightHidden) {
    place(leftForm, 0, W, H);
    return;
  }
  // The minimums hold once shown: the sizes negotiated before are passing ones.
  bool shown = XtWindow(form) != None;
  // This branch runs for a drag, or with keepLeftWidth set, once the form is realized: L becomes
  // the wanted width, then the minimums limit it.
  if (shown && (fromDrag || keepLeftWidth != 0)) {
    // A drag that ends inside the left minimum goes to whichever of 0 and leftMinimum is nearer:
    // with leftMinimum 100, 40 becomes 0 and 60 becomes 100.
    if (fromDrag && L > 0 && L < leftMinimum) L = 2 * L < leftMinimum ? 0 : leftMinimum;
    if (!fromDrag) {
      // The first layout after the form is shown records the width it finds as leftWanted.
      if (leftWanted < 0) leftWanted = L;
      L = leftWanted;
    }
    int room = W - kSashWidth;
    // Example: W 400 gives room 391; with rightMinimum 150 and leftMinimum 100, L 300 becomes 241,
    // leaving the right pane 150. When the room is too small for both minimums, L is held at
    // leftMinimum here, and only rightLeast limits it on the next line.
    L = std::min(L, std::max(room - rightMinimum, leftMinimum));
    L = std::min(L, room - rightLeast);
    if (L < leftMinimum || L < 0) L = 0;
    // A drag while the width leaves the pane no room cannot open it, and one
    // that the minimums hold where the sash stands does not move it: the
    // width the pane had stays the one it gets back.
    bool canOpen = room - rightLeast >= std::max(leftMinimum, 1);
    if (fromDrag && canOpen && L != XtX(sash)) leftWanted = L;
  } else {
    // Before the form is realized the sizes are still being negotiated, so L is only kept from
    // covering the sash; once shown, the right pane keeps rightMinimum.
    int minimum = shown ? rightMinimum : 0;
    if (L > W - kSashWidth - minimum) L = std::max(0, W - kSashWidth - minimum);
  }
  // When the left pane and the sash take the whole width, the left pane gets all but the sash,
  // which sits at the right edge; the right pane is not placed.
  if (W <= L + kSashWidth) {
    place(leftForm, 0, W < kSashWidth ? 0 : W - kSashWidth, H);
    place(sash, W - kSashWidth, kSashWidth, H);
    return;
  }
  // D is how much wider (negative: narrower) the form is than the children's current widths
  // together.
  int D = W - (L + kSashWidth + R);
  int left = L, right = R;
  // With keepLeftWidth 0 the left pane takes the change: W 400, L 150, R 200 give D 41, left 191,
  // right 200. If left would go negative, the right pane absorbs the rest, and a right pane under
  // its minimum then takes width back from the left.
  if (!fromDrag && keepLeftWidth == 0) {
    left = L + D;
    if (left < 0) {
      left = 0;
      right = R + L + D;
    }
    int minimum = shown ? rightMinimum : 0;
    if (right < minimum && left > 0) {
      int shift = std::min(minimum - right, left);
      left -= shift;
      right += shift;
    }
  } else {
    right = R + D;
  }
  place(leftForm, 0, left, H);
  place(sash, left, kSashWidth, H);
  place(rightForm, left + kSashWidth, right, H);
}

// Once the form has a window every resize is a plain layout; the code below runs only for the
// first sizing.
void KwPanedForm::resized() {
  if (XtWindow(form)) {
    layout(false, 0);
    return;
  }
  // The first sizing: keep the left pane inside the form.
  updateManaged();
  if (leftHidden && rightHidden) return;
  int W = widthOf(form);
  int L = widthOf(leftForm);
  // L + kSashWidth - 1 >= W means the sash would not fit inside the form, so the left pane shrinks
  // to W - 9, or 0, before layout runs.
  if (!leftHidden && !rightHidden && L + kSashWidth - 1 >= W) {
    L = W - kSashWidth;
    if (L < 0) L = 0;
    place(leftForm, 0, L, heightOf(form));
  }
  layout(false, 0);
}

// After this, form is null, so the destructor and the public methods leave the widgets alone;
// dragging 0 keeps the destructor from ungrabbing.
void KwPanedForm::destroyed(Widget, XtPointer data, XtPointer) {
  KwPanedForm* self = static_cast<KwPanedForm*>(data);
  if (self->xorGC_) XFreeGC(XtDisplay(self->form), self->xorGC_);
  self->xorGC_ = nullptr;
  self->form = self->leftForm = self->sash = self->rightForm = nullptr;
  self->dragging = 0;
}

void KwPanedForm::visibilityChanged(Widget, XtPointer data, XEvent*, Boolean*) {
  KwPanedForm* self = static_cast<KwPanedForm*>(data);
  // One cursor shared by every paned form, created on the first visibility change once the sash
  // has a window.
  static Cursor cursor = 0;
  if (!XtWindow(self->sash)) return;
  if (!cursor) cursor = XCreateFontCursor(XtDisplay(self->sash), XC_sb_h_double_arrow);
  XDefineCursor(XtDisplay(self->sash), XtWindow(self->sash), cursor);
}

// Converts a root x to form coordinates, clamped to 0..W-1. Drawing the same XOR line twice
// restores the pixels, so the old line is drawn again to erase it before the new one is drawn.
void KwPanedForm::drawLine(int rootX) {
  Position formX = 0, formY = 0;
  XtTranslateCoords(form, 0, 0, &formX, &formY);
  int W = widthOf(form);
  int x = rootX - formX;
  if (x > W - 1) x = W - 1;
  if (x < 0) x = 0;
  if (x == lineX) return;
  Display* d = XtDisplay(form);
  // The GC is made on first use. Its foreground is background XOR foreground, so over a background
  // of 0x20 with foreground 0x0f (pixel 0x2f) the line shows as 0x0f; IncludeInferiors draws it
  // over the panes' windows too.
  if (!xorGC_) {
    Pixel background = 0, foreground = 0;
    XtVaGetValues(sash, XmNbackground, &background, XmNforeground, &foreground, static_cast<void*>(nullptr));
    XGCValues values;
    values.function = GXxor;
    values.foreground = background ^ foreground;
    values.subwindow_mode = IncludeInferiors;
    xorGC_ = XCreateGC(d, XtWindow(form), GCFunction | GCForeground | GCSubwindowMode, &values);
  }
  int H = heightOf(form);
  if (lineX != -1) XDrawLine(d, XtWindow(form), xorGC_, lineX, 0, lineX, H);
  XDrawLine(d, XtWindow(form), xorGC_, x, 0, x, H);
  lineX = x;
}

void KwPanedForm::eraseLine() {
  // Draws the line once more at lineX to erase it; -1 means no line is shown.
  if (lineX != -1 && xorGC_) XDrawLine(XtDisplay(form), XtWindow(form), xorGC_, lineX, 0, lineX, heightOf(form));
  lineX = -1;
}

// Always erases the line and removes the grab and the motion handler; only with placeIt does the
// sash move, by the pointer's travel since the press.
void KwPanedForm::endDrag(int rootX, bool placeIt) {
  eraseLine();
  XtUngrabPointer(sash, CurrentTime);
  XtRemoveEventHandler(sash, PointerMotionMask, False, sashMoved, this);
  dragging = 0;
  if (!placeIt) return;
  int W = widthOf(form);
  // The sash stands at the left pane's width: a closed pane's window is still 1 wide.
  Position sashX = 0;
  XtVaGetValues(sash, XmNx, &sashX, static_cast<void*>(nullptr));
  // Example: sash at 150, press at root x 500 and release at 540 give left 190, which is then
  // clamped to 0..W-9.
  int left = sashX + (rootX - dragStartX);
  if (left > W - kSashWidth) left = W - kSashWidth;
  if (left < 0) left = 0;
  layout(true, left);
}

void KwPanedForm::sashPressed(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwPanedForm* self = static_cast<KwPanedForm*>(data);
  // Only an unmodified Button 1 press counts. A second press during a drag reaches this handler
  // through the grab and cancels the drag without moving the sash.
  if (event->xbutton.button != Button1 || (event->xbutton.state & (ShiftMask | ControlMask | Mod1Mask))) return;
  if (self->dragging) {
    self->endDrag(event->xbutton.x_root, false);
    return;
  }
  self->dragging = 1;
  static Cursor cursor = 0;
  if (!cursor) cursor = XCreateFontCursor(XtDisplay(self->sash), XC_sb_h_double_arrow);
  // Until endDrag, the grab sends every button and motion event to the sash wherever the pointer
  // goes, and shows the double-arrow cursor.
  XtGrabPointer(self->sash, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                GrabModeAsync, None, cursor, event->xbutton.time);
  XtAddEventHandler(self->sash, PointerMotionMask, False, sashMoved, self);
  self->dragStartX = event->xbutton.x_root;
  self->drawLine(event->xbutton.x_root);
}

void KwPanedForm::sashReleased(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwPanedForm* self = static_cast<KwPanedForm*>(data);
  // Only a Button 1 release during a drag places the sash.
  if (event->xbutton.button != Button1 || !self->dragging) return;
  self->endDrag(event->xbutton.x_root, true);
}

void KwPanedForm::sashMoved(Widget, XtPointer data, XEvent* event, Boolean*) {
  static_cast<KwPanedForm*>(data)->drawLine(event->xmotion.x_root);
}
