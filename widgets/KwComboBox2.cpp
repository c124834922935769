/*
 * Builds a combo box from Motif parts: a form holding an optional label, a text field and an arrow
 * button, plus an override-redirect popup shell holding a KwList. create builds the widgets and
 * then createPopup, which needs the text field for its colours, font and application context.
 * popup places the shell and grabs the pointer; the shell, list, scroll bar and text field event
 * handlers then decide when popdown runs, and popdown reports changes through valueChangedProc
 * last. When the top form is destroyed, every widget pointer is cleared and the liveness object is
 * marked dead, so the destructor and guarded handlers leave the gone widgets alone.
 */
#include "widgets/KwComboBox2.h"

#include <X11/Shell.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <Xm/ArrowB.h>
#include <Xm/BulletinBP.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <cstring>

#include "widgets/KwArgList.h"
#include "widgets/KwResource.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmList.h"
#include "widgets/KwXmStr.h"

namespace {

// The middle button does nothing in the popup list.
void doNothing(Widget, XEvent*, String*, Cardinal*) {}
// Process-wide: the action and translation table are made once, for the application context of the
// first box created.
bool gFirstPopup = true;
XtTranslations gNoMiddleButton = nullptr;

// The box's form names its hidden button as its default, and while the focus
// is in the box every form above takes that button as its dynamic default.
// Xt frees the button before the forms that name it, and when the focus was
// in the dying box Motif moves it out in between and would still use the
// button: as its destroy begins, no form names it any more.
void defaultButtonDestroyed(Widget button, XtPointer, XtPointer) {
  // Every bulletin board up to the first shell is checked, because any of them may hold the button
  // as its default or dynamic default.
  for (Widget w = XtParent(button); w && !XtIsShell(w); w = XtParent(w)) {
    if (!XmIsBulletinBoard(w)) continue;
    if (BB_DefaultButton(w) == button) BB_DefaultButton(w) = nullptr;
    if (BB_DynamicDefaultButton(w) == button) BB_DynamicDefaultButton(w) = nullptr;
  }
}

// One mask for adding and removing, since Xt removes a handler only when the mask matches the one
// it was added with.
const EventMask kShellEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask;

Widget shellAncestorOf(Widget widget) {
  Widget w = XtParent(widget);
  while (w && !XtIsShell(w)) w = XtParent(w);
  return w;
}

struct Rect {
  int x, y, width, height;
  // Edges are inclusive: a rectangle at x 0 with width 100 contains px 100.
  bool contains(int px, int py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};

// The widget's rectangle in root coordinates.
Rect rootRect(Widget widget) {
  Position x = 0, y = 0;
  Dimension width = 0, height = 0;
  XtVaGetValues(widget, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  // Translating the widget's own origin gives its top-left corner on the root window.
  XtTranslateCoords(widget, 0, 0, &x, &y);
  return Rect{x, y, width, height};
}

}  // namespace

// No widgets exist yet, so this only stores the column count for create.
KwComboBox2::KwComboBox2() { setColumns(1); }

// Handlers are removed only while topForm_ is set; after topFormDestroyed every pointer is null
// and nothing is touched.
KwComboBox2::~KwComboBox2() {
  if (topForm_) {
    XtRemoveCallback(topForm_, XmNdestroyCallback, topFormDestroyed, this);
    if (textField_) XtRemoveEventHandler(textField_, KeyPressMask, False, textKeyPressed, this);
    if (popupShell_) XtRemoveEventHandler(popupShell_, kShellEvents, True, shellEvent, this);
    if (listWidget_) XtRemoveEventHandler(listWidget_, KeyPressMask, True, listKeyPressed, this);
    if (scrollBar_) XtRemoveEventHandler(scrollBar_, ButtonReleaseMask, True, scrollBarReleased, this);
  }
  if (shellAncestor_) XtRemoveEventHandler(shellAncestor_, StructureNotifyMask, True, ancestorChanged, this);
}

// open_ is cleared too, so no code believes a popup is showing on widgets that are gone.
void KwComboBox2::forgetWidgets() {
  topForm_ = label_ = innerForm_ = textField_ = arrowButton_ = popupShell_ = nullptr;
  listWidget_ = scrollBar_ = nullptr;
  open_ = 0;
}

void KwComboBox2::topFormDestroyed(Widget, XtPointer data, XtPointer) {
  KwComboBox2* self = static_cast<KwComboBox2*>(data);
  // The shell above may outlive the box's own widgets.
  if (self->shellAncestor_)
    XtRemoveEventHandler(self->shellAncestor_, StructureNotifyMask, True, ancestorChanged, self);
  self->shellAncestor_ = nullptr;
  self->forgetWidgets();
  // Guards taken in handlers, as in listKeyPressed, see this and stop.
  self->liveness_.markDead();
}

void KwComboBox2::create(Widget parent, const KtStr& name) { create(parent, name, KwArgList()); }

void KwComboBox2::create(Widget parent, const KtStr& name, const KwArgList& args) {
  // Renewed before any widget exists, so guards from an earlier set of widgets stay dead.
  liveness_.renew();
  // A local copy, because XmCreateForm takes a non-const argument list.
  KwArgList formArgs(args);
  topForm_ = XmCreateForm(parent, const_cast<char*>(name.chars()), formArgs.args(), formArgs.count());
  XtAddCallback(topForm_, XmNdestroyCallback, topFormDestroyed, this);

  // Return in the text field must not reach a default button further up.
  Widget dummy = XtVaCreateManagedWidget("dummyDefaultBtn", xmPushButtonWidgetClass, topForm_, XmNmappedWhenManaged,
                                         False, XmNheight, 1, XmNshadowThickness, KwShadowThickness(),
                                         static_cast<void*>(nullptr));
  // Unmapped and one pixel high, the button is never seen, but as the form's default it takes
  // Return from the text field.
  XtVaSetValues(topForm_, XmNdefaultButton, dummy, static_cast<void*>(nullptr));
  // No client data is needed: the callback finds the forms by walking up from the button.
  XtAddCallback(dummy, XmNdestroyCallback, defaultButtonDestroyed, nullptr);

  // A null label text means no label widget; setLabel later then only stores text for the next
  // create.
  if (!labelText_.isNull()) {
    KwXmStr text(labelText_);
    label_ = XtVaCreateManagedWidget("label", xmLabelWidgetClass, topForm_, XmNlabelString, text.xmString(),
                                     XmNalignment, XmALIGNMENT_BEGINNING, XmNleftAttachment, XmATTACH_FORM,
                                     XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                     static_cast<void*>(nullptr));
    // Created unmanaged and managed last, after all its children exist.
    innerForm_ = XtVaCreateWidget("innerForm", xmFormWidgetClass, topForm_, XmNleftAttachment, XmATTACH_WIDGET,
                                  XmNleftWidget, label_, XmNleftOffset, labelOffset_, XmNrightAttachment,
                                  XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                  static_cast<void*>(nullptr));
  } else {
    innerForm_ = XtVaCreateWidget("innerForm", xmFormWidgetClass, topForm_, XmNleftAttachment, XmATTACH_FORM,
                                  XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                                  XmNbottomAttachment, XmATTACH_FORM, static_cast<void*>(nullptr));
  }

  Widget frame = XtVaCreateWidget("arrowFrame", xmFrameWidgetClass, innerForm_, XmNrightAttachment, XmATTACH_FORM,
                                  XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                  XmNnavigationType, XmNONE, XmNshadowType, XmSHADOW_IN, XmNshadowThickness,
                                  KwShadowThickness(), XmNtraversalOn, False, static_cast<void*>(nullptr));
  arrowButton_ = XtVaCreateWidget("arrowButton", xmArrowButtonWidgetClass, frame, XmNdetailShadowThickness,
                                  KwShadowThickness(), XmNarrowDirection, XmARROW_DOWN, XmNborderWidth, 0,
                                  XmNhighlightThickness, 0, XmNmultiClick, XmMULTICLICK_DISCARD, XmNnavigationType,
                                  XmNONE, XmNshadowThickness, 0, static_cast<void*>(nullptr));
  XtManageChild(frame);
  XtAddCallback(arrowButton_, XmNactivateCallback, arrowActivated, this);
  XtManageChild(arrowButton_);

  // The cursor shows only when the field can be edited.
  KwArgList fieldArgs(XmNshadowThickness, XtArgVal(KwShadowThickness()), XmNhighlightThickness,
                      XtArgVal(KwHighlightThickness()), XmNcolumns, XtArgVal(columns_), XmNcursorPositionVisible,
                      XtArgVal(editable_ ? True : False), nullptr);
  fieldArgs.attachForm("LTB");
  fieldArgs.attachWidget("R", frame);
  // A read-only field gets tighter margins and no bell on refused input.
  if (!editable_) {
    fieldArgs.add(XmNmarginHeight, XtArgVal(1));
    fieldArgs.add(XmNmarginWidth, XtArgVal(2));
    fieldArgs.add(XmNverifyBell, XtArgVal(False));
  }
  // The text background is applied only here; setTextBackground after create has no visible effect
  // until the next create.
  if (hasTextBackground_) fieldArgs.add(XmNbackground, XtArgVal(textBackground_));
  textField_ = XmCreateTextField(innerForm_, const_cast<char*>("comboBoxText"), fieldArgs.args(), fieldArgs.count());
  KwSetTextFieldEditable(textField_, editable_ != 0);
  XtAddCallback(textField_, XmNactivateCallback, textActivated, this);
  XtAddEventHandler(textField_, KeyPressMask, False, textKeyPressed, this);
  XtManageChild(textField_);

  Dimension highlight = 0;
  Pixel background = 0, foreground = 0;
  // The field's real highlight and colours are read back after creation, so the frame can sit
  // inside the highlight and the arrow can match the field.
  XtVaGetValues(textField_, XmNhighlightThickness, &highlight, XmNbackground, &background, XmNforeground,
                &foreground, static_cast<void*>(nullptr));
  XtVaSetValues(frame, XmNtopOffset, int(highlight), XmNbottomOffset, int(highlight), XmNbackground, background,
                XmNforeground, foreground, static_cast<void*>(nullptr));
  XtVaSetValues(arrowButton_, XmNbackground, background, XmNforeground, foreground, static_cast<void*>(nullptr));
  XtManageChild(innerForm_);
  created_ = true;
  // Must follow the text field, whose colours, font and application context the popup uses.
  createPopup();
}

void KwComboBox2::createPopup() {
  if (gFirstPopup) {
    static XtActionsRec actions[] = {{const_cast<char*>("DoNothing"), doNothing}};
    // Overrides only the middle button press, so the list's other translations remain.
    gNoMiddleButton = XtParseTranslationTable("#override <Btn2Down>: DoNothing()");
    XtAppAddActions(XtWidgetToApplicationContext(textField_), actions, 1);
    gFirstPopup = false;
  }
  Pixel background = 0, foreground = 0;
  XmFontList fontList = nullptr;
  XtVaGetValues(textField_, XmNbackground, &background, XmNfontList, &fontList, XmNforeground, &foreground,
                static_cast<void*>(nullptr));
  // Override-redirect keeps the window manager from placing or decorating the popup;
  // allowShellResize lets it take the list's size.
  popupShell_ = XtVaCreatePopupShell("comboBoxShell", vendorShellWidgetClass, topForm_, XmNbackground, background,
                                     XmNborderWidth, 0, XmNallowShellResize, True, XmNoverrideRedirect, True,
                                     static_cast<void*>(nullptr));
  XtAddEventHandler(popupShell_, kShellEvents, True, shellEvent, this);

  list_.setInnerOffsets(2, 2, 2, 2);
  list_.setVisibleItemCount(visibleItemCount_);
  KwArgList listArgs(XmNbackground, XtArgVal(background), XmNfontList, fontList, XmNforeground,
                     XtArgVal(foreground), XmNscrollBarDisplayPolicy, XtArgVal(XmSTATIC), XmNtranslations,
                     gNoMiddleButton, nullptr);
  list_.create(popupShell_, "comboBoxList", listArgs);
  listWidget_ = list_.listWidget();
  // Overridden again after creation so the list's middle-button press still maps to DoNothing.
  XtOverrideTranslations(listWidget_, gNoMiddleButton);
  list_.refreshAndManage();

  XtAddEventHandler(listWidget_, KeyPressMask, True, listKeyPressed, this);
  scrollBar_ = list_.verticalScrollBar();
  // Not every list has a vertical scroll bar, so its handler is optional.
  if (scrollBar_) XtAddEventHandler(scrollBar_, ButtonReleaseMask, True, scrollBarReleased, this);
  // The ancestor shell's ConfigureNotify events let an open popup follow its window.
  shellAncestor_ = shellAncestorOf(topForm_);
  if (shellAncestor_) XtAddEventHandler(shellAncestor_, StructureNotifyMask, True, ancestorChanged, this);
}

void KwComboBox2::manage() {
  if (!topForm_) return;
  // As for the list: laid out before a parent on screen takes it.
  if (XtIsRealized(XtParent(topForm_)) && !XtIsRealized(topForm_)) XtRealizeWidget(topForm_);
  // Does nothing before create, since topForm_ is still null.
  XtManageChild(topForm_);
}

void KwComboBox2::unmanage() {
  if (topForm_) XtUnmanageChild(topForm_);
}

bool KwComboBox2::isManaged() const { return topForm_ && XtIsManaged(topForm_); }

void KwComboBox2::setSensitive(bool sensitive) {
  // Only the arrow is made insensitive; textKeyPressed checks it, so arrow keys also stop
  // stepping, but the text field stays sensitive.
  if (arrowButton_) XtSetSensitive(arrowButton_, sensitive ? True : False);
}

void KwComboBox2::setColumns(int columns) {
  columns_ = columns;
  if (textField_) XtVaSetValues(textField_, XmNcolumns, columns, static_cast<void*>(nullptr));
}

void KwComboBox2::setEditable(bool editable) {
  editable_ = editable ? 1 : 0;
  if (textField_) KwSetTextFieldEditable(textField_, editable);
}

void KwComboBox2::setLabel(const KtStr& text, int offset) {
  labelText_ = text;
  labelOffset_ = offset;
  // Without a label widget, the new text and offset wait for the next create.
  if (label_) KwSetLabelString(label_, text.chars());
}

void KwComboBox2::setTextBackground(Pixel pixel) {
  hasTextBackground_ = 1;
  textBackground_ = pixel;
}

KtStr KwComboBox2::text() const { return textField_ ? KwTextFieldGetString(textField_) : KtStr(""); }

void KwComboBox2::setText(const KtStr& text) { setText(text.isNull() ? "" : text.chars()); }

void KwComboBox2::setText(const char* text) {
  if (!textField_) return;
  XmTextFieldSetString(textField_, const_cast<char*>(text));
  // The insertion point moves to strlen(text), which is a byte count.
  if (cursorToEnd) XmTextFieldSetInsertionPosition(textField_, XmTextPosition(strlen(text)));
}

void KwComboBox2::addItem(const KtStr& text, void* data) {
  if (!xmList()) return;
  xmList()->appendItem(text.chars(), data);
  list_.refresh();
  // A read-only box always shows a value: its first item is selected, without notifying, as soon
  // as it exists.
  if (xmList()->itemCount() == 1 && !editable_) selectItem(text, false);
}

void KwComboBox2::addItems(const KtArray<KtStr>& texts, const KtArray<void*>& data) {
  if (!xmList()) return;
  list_.appendItems(texts, data);
  // The count test holds only when the list was empty before, so only then is the first new item
  // selected.
  if (!texts.isEmpty() && xmList()->itemCount() == texts.count() && !editable_) selectItem(texts[0], false);
}

void KwComboBox2::afterSelection() {
  // Keeps position_ and the text in step with the list; position 0 means nothing is chosen.
  if (xmList()->hasSelection()) {
    setText(xmList()->selectedItem());
    position_ = xmList()->selectedPos();
    list_.showSelection();
  } else {
    position_ = 0;
  }
}

void KwComboBox2::selectPosition(int position, bool notify) {
  if (!xmList()) return;
  xmList()->selectPos(position, notify);
  list_.refresh();
  afterSelection();
}

void KwComboBox2::selectItem(const KtStr& text, bool notify) {
  if (!xmList()) return;
  xmList()->selectItem(text.chars(), notify);
  list_.refresh();
  afterSelection();
}

void KwComboBox2::selectData(void* data, bool notify) {
  if (!xmList()) return;
  int previous = position_;
  // A pointer that no item carries selects nothing (Motif would take the last item).
  int position = xmList()->positionOf(data);
  if (position) xmList()->selectPos(position, notify);
  list_.refresh();
  afterSelection();
  // Compares against the position before the call, so without alwaysNotify reselecting the same
  // item stays silent.
  if (notify) notifyValueChanged(previous);
}

void KwComboBox2::removePos(int position) {
  if (!xmList() || position < 1 || position > xmList()->itemCount()) return;
  // The removed item was the chosen one, so the text and choice are cleared.
  if (position == position_) {
    setText("");
    position_ = 0;
  } else if (position < position_) {
    --position_;  // the chosen item moved up by one
  }
  xmList()->deletePos(position);
  list_.refresh();
  // An empty list shrinks the field to one column and a maximum length of one.
  if (xmList()->itemCount() == 0) {
    if (textField_) XtVaSetValues(textField_, XmNcolumns, 1, XmNmaxLength, 1, static_cast<void*>(nullptr));
    columns_ = 1;
    position_ = 0;
  }
}

bool KwComboBox2::removeData(void* data) {
  int position = positionOfData(data);
  if (position == 0) return false;
  removePos(position);
  return true;
}

bool KwComboBox2::removeItems(void* data, int count) {
  int position = positionOfData(data);
  // position counts from 1: data at position 4 with count 3 needs at least 6 items.
  if (position == 0 || count < 1 || position + count - 1 > xmList()->itemCount()) return false;
  // Later items move up after each delete, so every pass deletes at the same position; position_
  // follows as in removePos.
  for (int i = 0; i < count; ++i) {
    if (position == position_) {
      setText("");
      position_ = 0;
    } else if (position < position_) {
      --position_;
    }
    xmList()->deletePos(position);
    list_.refresh();
  }
  return true;
}

void KwComboBox2::removeAll() {
  if (!xmList()) return;
  xmList()->deleteAll();
  list_.refresh();
  position_ = 0;
  setText("");
}

void KwComboBox2::replaceItemText(void* data, const KtStr& text) {
  if (!xmList()) return;
  // The list updates the item text first; the field follows only when that item is the selected
  // one.
  list_.setItemText(data, text, true);
  int position = xmList()->positionOf(data);
  if (position != 0 && position == xmList()->selectedPos()) setText(text);
}

int KwComboBox2::positionOfData(const void* data) const { return xmList() ? xmList()->positionOf(data) : 0; }

bool KwComboBox2::replaceData(const void* oldData, void* newData) {
  return xmList() && xmList()->replaceData(oldData, newData);
}

void KwComboBox2::swapPositions(int a, int b) {
  if (xmList()) xmList()->swapPositions(a, b);
}

bool KwComboBox2::swapData(const void* a, const void* b) { return xmList() && xmList()->swapData(a, b); }

void KwComboBox2::itemData(KtDArray<void*>& data) const {
  data.clear();
  // items() is not const, hence the cast; nothing is changed through it.
  if (xmList()) const_cast<KwList&>(list_).items().allData(data);
}

void KwComboBox2::notifyValueChanged(int previous) {
  // Without alwaysNotify the procedure runs only when the chosen position moved.
  if (valueChangedProc && (alwaysNotify || position_ != previous)) valueChangedProc(this, clientData);
}

void KwComboBox2::arrowActivated(Widget, XtPointer data, XtPointer) {
  KwComboBox2* self = static_cast<KwComboBox2*>(data);
  // The shell's next button release belongs to this click and must not count as a choice in the
  // list.
  self->ignoreNextRelease = 1;
  if (self->open_)
    self->popdown(true);
  else
    self->popup();
}

// Return in the field opens the list.
void KwComboBox2::textActivated(Widget, XtPointer data, XtPointer) { static_cast<KwComboBox2*>(data)->popup(); }

void KwComboBox2::positionPopup() {
  Dimension textHeight = 0, innerWidth = 0, shellWidth = 0, shellHeight = 0;
  XtVaGetValues(textField_, XmNheight, &textHeight, static_cast<void*>(nullptr));
  XtVaGetValues(innerForm_, XmNwidth, &innerWidth, static_cast<void*>(nullptr));
  Position rx = 0, ry = 0;
  XtTranslateCoords(textField_, 0, 0, &rx, &ry);
  int below = ry + textHeight;
  XtVaGetValues(popupShell_, XmNwidth, &shellWidth, XmNheight, &shellHeight, static_cast<void*>(nullptr));
  int screenHeight = HeightOfScreen(XtScreen(popupShell_));
  // The popup goes below the field unless it would pass the screen's bottom, then above: with a
  // screen 768 high, ry 700, field 25 and shell 100, 725 + 100 exceeds 768, so y is 600.
  int y = screenHeight < below + shellHeight ? ry - shellHeight : below;
  // Four pixels left of the field, clamped to the screen edge; the width adds those four pixels.
  int x = rx - 4 < 0 ? 0 : rx - 4;
  XtVaSetValues(popupShell_, XmNx, x, XmNy, y, XmNwidth, innerWidth + 4, static_cast<void*>(nullptr));
}

void KwComboBox2::popup() {
  if (!popupShell_) return;
  // Reopening first closes without accepting, so the grabs are never added twice.
  if (open_) popdown(false);
  if (position_ > 0) list_.showSelection();
  // The shell takes its list's size when it is realized: before it is placed.
  if (!XtIsRealized(popupShell_)) XtRealizeWidget(popupShell_);
  positionPopup();
  XtVaSetValues(arrowButton_, XmNarrowDirection, XmARROW_UP, static_cast<void*>(nullptr));
  XtPopupSpringLoaded(popupShell_);
  Display* display = XtDisplay(popupShell_);
  Cursor cursor = XCreateFontCursor(display, XC_right_ptr);
  // The grab makes all button events go to the list's form, so shellEvent sees presses outside the
  // popup.
  XtGrabPointer(list_.topForm(), True, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None,
                cursor, XtLastTimestampProcessed(display));
  // Freed at once; the server keeps the cursor for as long as the grab uses it.
  XFreeCursor(display, cursor);
  // Adds the arrow to the grab list, so a click on it still reaches arrowActivated and can close
  // the popup.
  XtAddGrab(arrowButton_, False, False);
  XSetInputFocus(display, XtWindow(popupShell_), RevertToParent, CurrentTime);
  open_ = 1;
}

void KwComboBox2::popdown(bool accept) {
  if (!popupShell_) return;
  pressedInList = 0;
  Display* display = XtDisplay(popupShell_);
  // The cursors are reset only on windows that exist, since XUndefineCursor needs a window.
  if (XtWindow(popupShell_)) XUndefineCursor(display, XtWindow(popupShell_));
  if (XtWindow(textField_)) XUndefineCursor(display, XtWindow(textField_));
  XFlush(display);
  if (accept && xmList()->hasSelection()) setText(xmList()->selectedItem());
  XtVaSetValues(arrowButton_, XmNarrowDirection, XmARROW_DOWN, static_cast<void*>(nullptr));
  XtUngrabPointer(list_.topForm(), XtLastTimestampProcessed(display));
  // Only an open popup added the arrow's grab, so only then is it removed.
  if (open_) XtRemoveGrab(arrowButton_);
  XtPopdown(popupShell_);
  open_ = 0;
  // The value-changed procedure comes last: it may destroy the box's widgets.
  if (accept) {
    int previous = position_;
    position_ = xmList()->hasSelection() ? xmList()->selectedPos() : 0;
    notifyValueChanged(previous);
  }
}

// Steps the selection from the text field: with item 3 selected, Up picks 2; with nothing
// selected, Down picks 1.
void KwComboBox2::step(int delta) {
  int selected = xmList()->selectedPos();
  int target = selected + delta;
  // Nothing chosen: Down takes the first item, Up has nowhere to go.
  if (selected == 0 && delta < 0) target = 0;
  // Past either end rings the bell and changes nothing.
  if (target < 1 || target > xmList()->itemCount()) {
    XBell(XtDisplay(textField_), 100);
    return;
  }
  selectPosition(target, false);
  position_ = target;
  // Notifies on every step, whatever alwaysNotify says.
  if (valueChangedProc) valueChangedProc(this, clientData);
}

void KwComboBox2::textKeyPressed(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwComboBox2* self = static_cast<KwComboBox2*>(data);
  if (event->type != KeyPress || !self->arrowButton_ || !XtIsSensitive(self->arrowButton_)) return;
  // Index 0 takes the unshifted keysym, so modifiers do not change the key.
  KeySym key = XLookupKeysym(&event->xkey, 0);
  if (key == XK_Up || key == XK_KP_Up)
    self->step(-1);
  else if (key == XK_Down || key == XK_KP_Down)
    self->step(1);
}

void KwComboBox2::listKeyPressed(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwComboBox2* self = static_cast<KwComboBox2*>(data);
  if (event->type != KeyPress) return;
  KeySym key = XLookupKeysym(&event->xkey, 0);
  if (key == XK_Return || key == XK_KP_Enter) {
    // popdown(true) may run the value-changed procedure, which may destroy the box's widgets; the
    // guard tells whether they still exist.
    KwLiveness::Guard guard = self->liveness_.guard();
    self->popdown(true);
    if (!guard.alive()) return;
    self->pressedInList = 0;
  } else if (key == XK_Escape) {
    self->pressedInList = 0;
  }
}

bool KwComboBox2::insideList(int rootX, int rootY) const { return rootRect(listWidget_).contains(rootX, rootY); }

// A release away from the list after a press on it reaches only the shell:
// the list gets it where the press was, and ends its selection there.
void KwComboBox2::endPressInList(const XEvent* release) {
  Rect list = rootRect(listWidget_);
  XEvent event = *release;
  event.xbutton.window = XtWindow(listWidget_);
  event.xbutton.subwindow = None;
  event.xbutton.x = pressX_;
  event.xbutton.y = pressY_;
  // The root coordinates match the press point on the list as well as the window ones.
  event.xbutton.x_root = list.x + pressX_;
  event.xbutton.y_root = list.y + pressY_;
  XtDispatchEventToWidget(listWidget_, &event);
}

void KwComboBox2::shellEvent(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwComboBox2* self = static_cast<KwComboBox2*>(data);
  if (!self->open_) return;
  switch (event->type) {
    case ButtonPress: {
      int x = event->xbutton.x_root, y = event->xbutton.y_root;
      Position sx = 0, sy = 0;
      Dimension sw = 0, sh = 0;
      XtVaGetValues(self->popupShell_, XmNx, &sx, XmNy, &sy, XmNwidth, &sw, XmNheight, &sh,
                    static_cast<void*>(nullptr));
      Widget target = XtWindowToWidget(event->xany.display, event->xany.window);
      // A press outside the shell closes without accepting; the arrow is excluded because
      // arrowActivated toggles the popup itself.
      if (!Rect{sx, sy, sw, sh}.contains(x, y) && target != self->arrowButton_) {
        self->popdown(false);
        return;
      }
      // Wheel buttons 4 and 5 scroll the list and are not recorded as presses.
      if (self->insideList(x, y) && event->xbutton.button != Button4 && event->xbutton.button != Button5) {
        self->pressedInList = 1;
        Rect list = rootRect(self->listWidget_);
        self->pressX_ = x - list.x;
        self->pressY_ = y - list.y;
      }
      break;
    }
    case ButtonRelease: {
      if (self->ignoreNextRelease) {
        self->ignoreNextRelease = 0;
        return;
      }
      // The wheel never chooses.
      if (event->xbutton.button == Button4 || event->xbutton.button == Button5) return;
      int x = event->xbutton.x_root, y = event->xbutton.y_root;
      bool inside = self->insideList(x, y);
      // A release counts when the press began in the list or the release lands on it; a press that
      // began on the list and ends away from it is first delivered back to the list at the press
      // point.
      if (!self->pressedInList && !inside) return;
      if (!inside) self->endPressInList(event);
      self->popdown(true);
      break;
    }
    case EnterNotify:
      // Entering the popup takes the keyboard focus back, so list keys keep reaching
      // listKeyPressed.
      XSetInputFocus(XtDisplay(self->popupShell_), XtWindow(self->popupShell_), RevertToParent, CurrentTime);
      break;
    default:
      break;
  }
}

void KwComboBox2::scrollBarReleased(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwComboBox2* self = static_cast<KwComboBox2*>(data);
  // A scroll bar release that falls within the list's rectangle would otherwise count in
  // shellEvent as a choice.
  if (event->type == ButtonRelease && self->insideList(event->xbutton.x_root, event->xbutton.y_root))
    self->ignoreNextRelease = 1;
}

void KwComboBox2::ancestorChanged(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwComboBox2* self = static_cast<KwComboBox2*>(data);
  // Only while open: a closed popup is placed afresh by popup.
  if (event->type == ConfigureNotify && self->open_) self->positionPopup();
}
