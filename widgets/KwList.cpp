/*
 * Builds and drives a Motif scrolled list with an optional title row carrying unselect and pattern
 * buttons, a row of action buttons with a move box, a child area, a hint popup and a popup menu.
 * The setters record a layout, and create builds it top to bottom under one form tree; items_
 * wraps the list widget. Most methods return early while xmList() is null, which holds before
 * create and after the tree is destroyed. Selection callbacks funnel through listCallback into the
 * Notify methods, which refresh button sensitivity before calling the user's procs. Because user
 * procs may destroy the tree, liveness_ guards are checked after such calls; topFormDestroyed
 * renews liveness_ and drops every widget pointer.
 */
#include "widgets/KwList.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>

#include <vector>

#include "widgets/KwArgList.h"
#include "widgets/KwHintPopup.h"
#include "widgets/KwMessageBox.h"
#include "widgets/KwPatternDialog.h"
#include "widgets/KwResource.h"
#include "widgets/KwSpinBox.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmList.h"
#include "widgets/KwXmStr.h"

namespace {

// Read by the constructor, so a change affects only lists constructed afterwards.
bool gVariableListWidth = true;

// Maps the list's own policy numbers 0, 2 and 3 to Motif policies; 1 and any other value give
// browse selection.
int motifPolicy(int policy) {
  switch (policy) {
    case 0: return XmSINGLE_SELECT;
    case 2: return XmMULTIPLE_SELECT;
    case 3: return XmEXTENDED_SELECT;
    default: return XmBROWSE_SELECT;
  }
}

// W and i by turns, beginning with W: a sample as wide as n characters.
KtStr sampleText(int n) {
  // For n = 3 this gives "WiW"; a negative n gives an empty string.
  KtStr text("");
  for (int i = 0; i < n; ++i) text.appendChar(i % 2 == 0 ? 'W' : 'i');
  return text;
}

}  // namespace

void KwList::setVariableListWidthDefault(bool on) { gVariableListWidth = on; }

// The compact-list setting is read once here; later changes to it do not move an existing list's
// spacing.
KwList::KwList()
    : listName_("scrolledList"),
      matcherInUse_(&matcher_),
      buttonFormOffset_(KwCompactLists() ? 5 : 10),
      buttonRowSpacing_(KwCompactLists() ? 2 : 5),
      childAreaOffset_(KwCompactLists() ? 5 : 10),
      titleOffset_(KwCompactLists() ? 2 : 5),
      variableListWidth_(gVariableListWidth) {}

KwList::~KwList() {
  if (topForm_) {
    // The destroy callback is removed before the tree is destroyed below, so that destruction does
    // not call back into this half-destroyed object.
    XtRemoveCallback(topForm_, XmNdestroyCallback, topFormDestroyed, this);
    if (Widget list = listWidget()) {
      XtRemoveCallback(list, XmNbrowseSelectionCallback, listCallback, this);
      XtRemoveCallback(list, XmNmultipleSelectionCallback, listCallback, this);
      XtRemoveCallback(list, XmNsingleSelectionCallback, listCallback, this);
      XtRemoveCallback(list, XmNextendedSelectionCallback, listCallback, this);
      XtRemoveCallback(list, XmNdefaultActionCallback, listCallback, this);
    }
  }
  if (wheelScroll_) KwRemoveWheelScrolling(wheelScroll_);
  wheelScroll_ = nullptr;
  // Handlers go before the hint popup and pattern dialog are deleted, since the list widget still
  // refers to this object through them.
  removeExtras();
  deleteButtons();
  // The parts first: each removes its handlers from widgets that may outlive
  // this call when the destruction is deferred.
  delete hintPopup_;
  delete patternDialog_;
  delete moveBox_;
  if (topForm_) XtDestroyWidget(topForm_);
  topForm_ = nullptr;
  items_.release();
}

// The handlers the optional parts put on the list widget.
void KwList::removeExtras() {
  Widget list = listWidget();
  if (!list) return;
  // This handler is installed exactly when a hint popup was created, so hintPopup_ serves as its
  // flag.
  if (hintPopup_) XtRemoveEventHandler(list, PointerMotionMask, False, pointerMoved, this);
  if (popupHandlerInstalled_) XtRemoveEventHandler(list, ButtonPressMask, False, buttonPressed, this);
  popupHandlerInstalled_ = false;
}

void KwList::setSelectionPolicy(int policy) {
  selectionPolicy_ = policy;
  // Before create the policy is only stored; create applies it to the new list.
  if (xmList()) items_.setSelectionPolicy(motifPolicy(policy));
}

void KwList::setTitle(const KtStr& title) { title_ = title; }

void KwList::setInnerOffsets(int left, int right, int top, int bottom) {
  innerLeft_ = left;
  innerRight_ = right;
  innerTop_ = top;
  innerBottom_ = bottom;
}

void KwList::appendButton(KwListButton* button) {
  // Every button records its list; the destructor and topFormDestroyed delete the buttons through
  // deleteButtons.
  button->owner = this;
  buttons_.append(button);
}

void KwList::addButton(const KtStr& label, KwListProc activate, void* closure, bool needsSelection,
                       bool doubleClickDefault) {
  KwListButton* b = new KwListButton;
  b->kind = needsSelection ? KwListButton::kNeedsSelection : KwListButton::kFixed;
  b->label = label;
  b->activate = activate;
  b->closure = closure;
  b->doubleClickDefault = doubleClickDefault;
  appendButton(b);
}

void KwList::addCheckedButton(const KtStr& label, KwListProc activate, KwListCheckProc sensitivity, void* closure,
                              bool doubleClickDefault) {
  KwListButton* b = new KwListButton;
  b->kind = KwListButton::kChecked;
  b->label = label;
  b->activate = activate;
  b->sensitivity = sensitivity;
  b->closure = closure;
  b->doubleClickDefault = doubleClickDefault;
  appendButton(b);
}

void KwList::addSpacer() {
  KwListButton* b = new KwListButton;
  // A hidden button with a placeholder label; it fills a slot in buttons_ without being shown.
  b->label = "X";
  b->hidden = true;
  appendButton(b);
}

// A break records the number of buttons so far, the index the next button will take: after three
// buttons it is 3.
void KwList::addButtonBreak() { buttonBreaks_.append(int(buttons_.count())); }

void KwList::enableMoveButtons(const char* label, KwListMoveProc moved, void* movedClosure, KwListMoveVetoProc veto,
                               void* vetoClosure, KwListMoveSensitivityProc sensitivity, void* sensitivityClosure,
                               KwListMoveProc customMove, void* customMoveClosure) {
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
  // The null entry marks the place among the buttons where the move box was enabled.
  buttons_.append(nullptr);
}

void KwList::setDefaultActionProc(KwListProc proc, void* closure) { defaultAction_ = {proc, closure}; }
void KwList::setUnselectProc(KwListProc proc, void* closure) { unselect_ = {proc, closure}; }
void KwList::setSingleSelectionProc(KwListProc proc, void* closure) { singleSelection_ = {proc, closure}; }
void KwList::setBrowseSelectionProc(KwListProc proc, void* closure) { browseSelection_ = {proc, closure}; }
void KwList::setMultipleSelectionProc(KwListProc proc, void* closure) { multipleSelection_ = {proc, closure}; }
void KwList::setExtendedSelectionProc(KwListProc proc, void* closure) { extendedSelection_ = {proc, closure}; }
void KwList::setHintTextProc(KwListHintProc proc, void* closure) {
  hintTextProc_ = proc;
  hintTextClosure_ = closure;
}

void KwList::create(Widget parent, const KtStr& name) { create(parent, name, KwArgList()); }

void KwList::create(Widget parent, const KtStr& name, const KwArgList& resources) {
  KwArgList formArgs(resources);
  bool hasShadow = false;
  // A shadow thickness given by the caller wins; the default one is added only when none was given
  // and defaultShadow_ is set.
  formArgs.find(XmNshadowThickness, &hasShadow);
  if (!hasShadow && defaultShadow_) formArgs.add(XmNshadowThickness, XtArgVal(KwShadowThickness()));
  topForm_ = XmCreateForm(parent, const_cast<char*>(name.chars()), formArgs.args(), formArgs.count());
  XtAddCallback(topForm_, XmNdestroyCallback, topFormDestroyed, this);

  // The inner form fills the top form minus the inner offsets; every later part is its child.
  Widget inner = XtVaCreateWidget(
      "innerForm", xmFormWidgetClass, topForm_, XmNresizePolicy, XmRESIZE_NONE, XmNleftAttachment, XmATTACH_FORM,
      XmNleftOffset, innerLeft_, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, innerRight_, XmNtopAttachment,
      XmATTACH_FORM, XmNtopOffset, innerTop_, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, innerBottom_,
      static_cast<void*>(nullptr));

  // The title form exists when there is a title, title buttons, or both.
  if (!title_.isNull() || wantTitleButtons_) {
    titleForm_ = XtVaCreateWidget("titleForm", xmFormWidgetClass, inner, XmNleftAttachment, XmATTACH_FORM,
                                  XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                                  static_cast<void*>(nullptr));
    if (wantTitleButtons_) {
      selUnselForm_ = XtVaCreateWidget("selUnselForm", xmFormWidgetClass, titleForm_, XmNrightAttachment,
                                       XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                       XmATTACH_FORM, static_cast<void*>(nullptr));
      createTitleButtons();
    }
  }
  if (selUnselForm_) XtManageChild(selUnselForm_);
  if (!title_.isNull()) {
    KwXmStr label(title_);
    KwArgList args(XmNlabelString, label.xmString(), XmNalignment, XtArgVal(XmALIGNMENT_BEGINNING), nullptr);
    // The title label spans the title form's left, top and bottom; with title buttons its right
    // edge stops at their form.
    args.attachForm("LTB");
    if (selUnselForm_)
      args.attachWidget("R", selUnselForm_);
    titleLabel_ = XmCreateLabelGadget(titleForm_, const_cast<char*>("titleLabel"), args.args(), args.count());
    XtManageChild(titleLabel_);
  }
  if (titleForm_) XtManageChild(titleForm_);

  // The button form is attached to the bottom, and the list and child area attach above it.
  if (buttons_.count() > 0 || moveBoxEnabled_) {
    buttonForm_ = XtVaCreateWidget("btnForm", xmFormWidgetClass, inner, XmNresizePolicy, XmRESIZE_NONE,
                                   XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                   XmNbottomAttachment, XmATTACH_FORM, static_cast<void*>(nullptr));
    KwCreateListButtons(buttonForm_, buttons_, buttonBreaks_, rowLayout_,
                        KwListButtonStyle{buttonMarginWidth_, buttonMarginHeight_, buttonRowSpacing_},
                        [this](Widget form, Widget top, int offset) {
                          // The move box is built where the button layout asks, and its form is
                          // handed back to that layout.
                          createMoveButtons(form, top, offset);
                          return moveBox_->form();
                        });
    XtManageChild(buttonForm_);
  }

  if (wantChildArea_) {
    KwArgList args(XmNresizePolicy, XtArgVal(XmRESIZE_NONE), nullptr);
    args.attachForm("LR");
    // The child area sits directly above the buttons, or at the bottom of the inner form when
    // there are none.
    if (buttonForm_)
      args.attachWidget("B", buttonForm_, buttonFormOffset_);
    else
      args.attachForm("B");
    childArea_ = XmCreateForm(inner, const_cast<char*>("childArea"), args.args(), args.count());
    XtManageChild(childArea_);
  }

  KwArgList listArgs;
  XmString samples[2] = {nullptr, nullptr};
  // Two sample items of widthInChars_ characters make the list wide enough at creation; they are
  // freed and deleted again below.
  if (widthInChars_ != -1) {
    KtStr sample = sampleText(widthInChars_);
    samples[0] = XmStringCreateLocalized(const_cast<char*>(sample.chars()));
    samples[1] = XmStringCopy(samples[0]);
    listArgs.add(XmNitems, samples);
    listArgs.add(XmNitemCount, XtArgVal(2));
  }
  // The list follows its widest item; a width in characters stays, since a
  // variable list would shrink again when the samples go.
  if (variableListWidth_) listArgs.add(XmNlistSizePolicy, XtArgVal(widthInChars_ == -1 ? XmVARIABLE : XmCONSTANT));
  listArgs.add(XmNresizePolicy, XtArgVal(0));
  listArgs.add(XmNvisualPolicy, XtArgVal(1));
  listArgs.add(XmNscrollingPolicy, XtArgVal(0));
  listArgs.attachForm("LR");
  // The list fills the space left between the title and the child area or buttons, attaching to
  // the form's edge when these are absent.
  if (titleForm_)
    listArgs.attachWidget("T", titleForm_, titleOffset_);
  else
    listArgs.attachForm("T", 5);
  if (childArea_)
    listArgs.attachWidget("B", childArea_, childAreaOffset_);
  else if (buttonForm_)
    listArgs.attachWidget("B", buttonForm_, buttonFormOffset_);
  else
    listArgs.attachForm("B");
  if (visibleItemCount_ != 0) listArgs.add(XmNvisibleItemCount, XtArgVal(visibleItemCount_));
  listArgs.add(XmNshadowThickness, XtArgVal(KwShadowThickness()));
  listArgs.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
  listArgs.add(XmNselectionPolicy, XtArgVal(motifPolicy(selectionPolicy_)));
  Widget list = XmCreateScrolledList(inner, const_cast<char*>(listName_.chars()), listArgs.args(), listArgs.count());
  items_.setList(new KwXmList(list), true);
  items_.setSelectionPolicy(motifPolicy(selectionPolicy_));
  XtManageChild(list);

  if (wantHintPopup_) {
    // A hint from an earlier create is replaced; its owner was the old list.
    delete hintPopup_;
    hintPopup_ = new KwHintPopup;
    hintPopup_->create(list, "helpBubble");
    XtAddEventHandler(list, PointerMotionMask, False, pointerMoved, this);
  }

  // A handle from an earlier create refers to a destroyed tree and is dropped before the new one
  // is made.
  if (wheelScroll_) KwRemoveWheelScrolling(wheelScroll_);  // of a tree destroyed before
  wheelScroll_ = KwAddWheelScrolling(list, verticalScrollBar(), wheelScrolled, this);

  // Motif copies the items it is given, so the sample strings can be freed now; deleting position
  // 1 twice removes both samples and leaves the list empty at its sized width.
  if (samples[0]) {
    XmStringFree(samples[0]);
    XmStringFree(samples[1]);
    XmListDeletePos(list, 1);
    XmListDeletePos(list, 1);
  }

  // Every selection kind and double-click come to listCallback, which sorts them by reason.
  XtAddCallback(list, XmNbrowseSelectionCallback, listCallback, this);
  XtAddCallback(list, XmNmultipleSelectionCallback, listCallback, this);
  XtAddCallback(list, XmNsingleSelectionCallback, listCallback, this);
  XtAddCallback(list, XmNextendedSelectionCallback, listCallback, this);
  XtAddCallback(list, XmNdefaultActionCallback, listCallback, this);
  XtManageChild(inner);
}

void KwList::deleteButtons() { KwDeleteListButtons(buttons_, buttonBreaks_); }

void KwList::topFormDestroyed(Widget, XtPointer data, XtPointer) {
  KwList* self = static_cast<KwList*>(data);
  // Renewing liveness_ makes every guard taken earlier report the list as gone once a user proc
  // has destroyed the tree.
  self->liveness_.renew();
  self->deleteButtons();
  self->topForm_ = self->titleForm_ = self->titleLabel_ = self->buttonForm_ = nullptr;
  self->selUnselForm_ = self->childArea_ = self->popupMenu_ = nullptr;
  self->unselectButton_ = self->patternButton_ = nullptr;
  self->popupHandlerInstalled_ = false;
  // The move box settings are cleared as well, so a later create builds no move box unless
  // enableMoveButtons is called again.
  self->moveBoxEnabled_ = false;
  self->moveBoxLabel_ = KtStr();
  self->movedProc_ = nullptr;
  self->movedClosure_ = nullptr;
  self->moveVetoProc_ = nullptr;
  self->moveVetoClosure_ = nullptr;
  self->moveSensitivityProc_ = nullptr;
  self->moveSensitivityClosure_ = nullptr;
  self->customMoveProc_ = nullptr;
  self->customMoveClosure_ = nullptr;
  // The Motif list went with the tree.
  self->items_.release();
}

void KwList::listCallback(Widget, XtPointer data, XtPointer call) {
  KwList* self = static_cast<KwList*>(data);
  // Calls made by the list itself come without call data: take the policy's.
  int reason = call ? static_cast<XmListCallbackStruct*>(call)->reason : -1;
  if (reason == -1) {
    switch (self->items_.selectionPolicy()) {
      case XmSINGLE_SELECT: reason = XmCR_SINGLE_SELECT; break;
      case XmMULTIPLE_SELECT: reason = XmCR_MULTIPLE_SELECT; break;
      case XmEXTENDED_SELECT: reason = XmCR_EXTENDED_SELECT; break;
      default: reason = XmCR_BROWSE_SELECT; break;
    }
  }
  switch (reason) {
    case XmCR_SINGLE_SELECT: self->singleSelectionNotify(); break;
    case XmCR_MULTIPLE_SELECT: self->multipleSelectionNotify(); break;
    case XmCR_EXTENDED_SELECT: self->extendedSelectionNotify(); break;
    case XmCR_DEFAULT_ACTION: self->defaultActionNotify(); break;
    // Browse selection and any other reason end here.
    default: self->browseSelectionNotify(); break;
  }
}

void KwList::wheelScrolled(int newValue, XtPointer data, int) {
  KwList* self = static_cast<KwList*>(data);
  // The scroll bar value counts from 0 and list positions from 1, so value 0 puts item 1 on top.
  if (self->xmList()) self->xmList()->setPos(newValue + 1);
}

Widget KwList::listWidget() const { return xmList() ? xmList()->widget() : nullptr; }

void KwList::manage() {
  if (!topForm_) return;
  // In a parent on screen the tree is laid out when it is realized: before the
  // parent takes it, so that the parent sees its size.
  if (XtIsRealized(XtParent(topForm_)) && !XtIsRealized(topForm_)) XtRealizeWidget(topForm_);
  XtManageChild(topForm_);
}

void KwList::destroyWidget() {
  if (topForm_) XtDestroyWidget(topForm_);
}

void KwList::refresh() {
  // Buttons that need a selection follow whether any item is selected; the move box follows too.
  KwRefreshListButtons(buttons_, this, xmList() && xmList()->hasSelection());
  updateMoveButtons();
}

void KwList::refreshAndManage() {
  refresh();
  manage();
}


void KwList::browseSelectionNotify() {
  // The buttons are brought up to date before the user's proc runs, so the proc sees them current.
  refresh();
  browseSelection_.call(this);
}

void KwList::multipleSelectionNotify() {
  refresh();
  multipleSelection_.call(this);
}

void KwList::singleSelectionNotify() {
  refresh();
  singleSelection_.call(this);
}

void KwList::extendedSelectionNotify() {
  refresh();
  extendedSelection_.call(this);
}

void KwList::defaultActionNotify() {
  KwLiveness::Guard guard = liveness_.guard();
  // Buttons marked as double-click defaults run first; the list's own default action runs only if
  // they left the list and its top form alive.
  KwRunDoubleClickDefaults(buttons_, this, guard);
  if (guard.alive() && KwWidgetLives(topForm_)) defaultAction_.call(this);
}

void KwList::appendItems(const KtArray<KtStr>& texts, const KtArray<void*>& data) {
  if (!xmList()) return;
  // Position itemCount + 1 is just past the last item: with 4 items the new ones start at 5.
  items_.insertItems(texts, data, xmList()->itemCount() + 1);
  refresh();
}

void KwList::insertItems(const KtArray<KtStr>& texts, const KtArray<void*>& data, int position) {
  if (!xmList()) return;
  items_.insertItems(texts, data, position);
  refresh();
}

namespace {

// The two lists walked in step until either ends.
void pairUp(const KtList<KtStr>& texts, const KtList<void*>& data, KtArray<KtStr>& textArray,
            KtArray<void*>& dataArray) {
  KtDLListReadCursor t(&texts), d(&data);
  // The shorter list decides the count: 3 texts and 2 data give 2 items, and the third text is
  // dropped.
  for (; !t.atEnd() && !d.atEnd(); t.next(), d.next()) {
    textArray.append(*static_cast<KtStr*>(t.data()));
    dataArray.append(*static_cast<void**>(d.data()));
  }
}

}  // namespace

void KwList::appendItems(const KtList<KtStr>& texts, const KtList<void*>& data) {
  KtArray<KtStr> textArray;
  KtArray<void*> dataArray;
  pairUp(texts, data, textArray, dataArray);
  appendItems(textArray, dataArray);
}

void KwList::insertItems(const KtList<KtStr>& texts, const KtList<void*>& data, int position) {
  KtArray<KtStr> textArray;
  KtArray<void*> dataArray;
  pairUp(texts, data, textArray, dataArray);
  insertItems(textArray, dataArray, position);
}

void KwList::setItemText(void* data, const KtStr& text, bool keepSelection) {
  if (xmList()) items_.setItemText(data, text, keepSelection);
}

bool KwList::selectPositions(const KtArray<int>& positions, bool notify) {
  if (!xmList()) return false;
  bool ok = items_.selectPositions(positions, notify);
  refresh();
  return ok;
}

bool KwList::selectData(const KtArray<void*>& data, bool notify) {
  if (!xmList()) return false;
  bool ok = items_.selectData(data, notify);
  refresh();
  return ok;
}

bool KwList::selectData(const KtList<void*>& data, bool notify) {
  if (!xmList()) return false;
  bool ok = items_.selectData(data, notify);
  refresh();
  return ok;
}

void KwList::deselectAll() {
  if (!xmList()) return;
  xmList()->deselectAll();
  refresh();
  // The unselect proc runs after the buttons reflect the empty selection.
  unselect_.call(this);
}

void KwList::selectedPositions(KtArray<int>& positions) const {
  positions.clear();
  if (xmList()) items_.selectedPositions(positions);
}

void KwList::selectedData(KtArray<void*>& data) const {
  data.clear();
  if (xmList()) items_.selectedData(data);
}

void KwList::selectedTexts(KtDArray<KtStr>& texts) const {
  texts.clear();
  if (xmList()) items_.selectedTexts(texts);
}

int KwList::selectedCount() const { return xmList() ? items_.selectedCount() : 0; }

void KwList::itemTexts(KtDArray<KtStr>& texts) const {
  texts.clear();
  if (!xmList()) return;
  XmStringTable items = nullptr;
  int count = 0;
  XtVaGetValues(listWidget(), XmNitems, &items, XmNitemCount, &count, static_cast<void*>(nullptr));
  // Motif items are converted one by one, in list order.
  for (int i = 0; i < count; ++i) texts.append(KtStr(KwXmStringToText(items[i])));
}

void KwList::itemTextList(KtList<KtStr>& texts) const {
  KtDArray<KtStr> array;
  itemTexts(array);
  for (const KtStr& text : array) texts.append(text);
}

Widget KwList::horizontalScrollBar() const {
  Widget bar = nullptr;
  // XmCreateScrolledList places the list inside a scrolled window, which holds the scroll bars.
  if (listWidget()) XtVaGetValues(XtParent(listWidget()), XmNhorizontalScrollBar, &bar, static_cast<void*>(nullptr));
  return bar;
}

Widget KwList::verticalScrollBar() const {
  Widget bar = nullptr;
  if (listWidget()) XtVaGetValues(XtParent(listWidget()), XmNverticalScrollBar, &bar, static_cast<void*>(nullptr));
  return bar;
}

void KwList::showPosition(int position) {
  if (!xmList()) return;
  int top = xmList()->topItemPosition();
  int visible = xmList()->visibleItemCount();
  // Only a position outside the view scrolls. With top 10 and 5 visible (10 to 14), position 7
  // sets the bottom to 11 so that 7 to 11 show, and position 16 sets the bottom to 16 so that 12
  // to 16 show.
  if (position < top)
    xmList()->setBottomPos(position + visible - 1);
  else if (position >= top + visible)
    xmList()->setBottomPos(position);
}

void KwList::showSelection() {
  KtArray<int> positions;
  selectedPositions(positions);
  if (positions.isEmpty()) return;
  // The last selected is shown first and the first afterwards, so the first always ends in view,
  // with the last too when both fit.
  showPosition(positions.last());
  showPosition(positions[0]);
}

void KwList::showData(const void* data) {
  if (xmList()) showPosition(xmList()->positionOf(data));
}

// ---- the optional parts

void KwList::createTitleButtons() {
  if (wantUnselectButton_) {
    KwArgList args(XmNmarginWidth, XtArgVal(5), XmNmarginHeight, XtArgVal(0), XmNshadowThickness,
                   XtArgVal(KwShadowThickness()), XmNhighlightThickness, XtArgVal(KwHighlightThickness()), nullptr);
    // A one-letter label keeps the button small in the title row.
    args.add(XmNlabelString, args.addString("U"));
    args.attachForm("RTB");
    unselectButton_ = KwCreateManagedWidgetFromList(XmCreatePushButton, selUnselForm_, "unselectBtn", args);
    XtAddCallback(unselectButton_, XmNactivateCallback, unselectPressed, this);
  }
  if (wantPatternButton_) {
    KwArgList args(XmNmarginWidth, XtArgVal(5), XmNmarginHeight, XtArgVal(0), XmNshadowThickness,
                   XtArgVal(KwShadowThickness()), XmNhighlightThickness, XtArgVal(KwHighlightThickness()), nullptr);
    args.add(XmNlabelString, args.addString("S"));
    // The pattern button sits left of the unselect button when both exist.
    if (unselectButton_)
      args.attachWidget("R", unselectButton_);
    else
      args.attachForm("R");
    args.attachForm("B");
    patternButton_ = KwCreateManagedWidgetFromList(XmCreatePushButton, selUnselForm_, "patternBtn", args);
    XtAddCallback(patternButton_, XmNactivateCallback, patternPressed, this);
    delete patternDialog_;
    // A new dialog replaces one from an earlier create; patternEntered brings its input back to
    // selectByPattern.
    patternDialog_ = new KwPatternDialog;
    patternDialog_->patternCallback = patternEntered;
    patternDialog_->clientData = this;
    patternDialog_->hideLabel = 1;
    patternDialog_->setTitle("Select");
    patternDialog_->create(selUnselForm_, "patternDialog");
  }
}

void KwList::unselectPressed(Widget, XtPointer data, XtPointer) { static_cast<KwList*>(data)->unselectAll(); }

void KwList::patternPressed(Widget, XtPointer data, XtPointer) {
  KwList* self = static_cast<KwList*>(data);
  if (self->patternDialog_) self->patternDialog_->show();
}

void KwList::patternEntered(KwPatternDialog*, void* data) { static_cast<KwList*>(data)->selectByPattern(); }

void KwList::ringBell(Widget where) const {
  // Rings at full volume on the display of the given widget; a null widget rings nothing.
  if (where) XBell(XtDisplay(where), 100);
}

void KwList::notifySelection() {
  // Only policies 1 to 3 call a proc; single selection (0) and other values call none.
  switch (selectionPolicy_) {
    case 1: browseSelection_.call(this); break;
    case 2: multipleSelection_.call(this); break;
    case 3: extendedSelection_.call(this); break;
    default: break;
  }
}

void KwList::unselectAll() {
  if (!xmList()) return;
  // Unselecting an empty selection only rings the bell.
  if (!xmList()->hasSelection()) {
    ringBell(topForm_);
    return;
  }
  KwLiveness::Guard guard = liveness_.guard();
  deselectAll();
  // deselectAll runs the unselect proc, which may destroy the list, so the guard is checked before
  // any further proc is called.
  if (guard.alive()) notifySelection();
}

void KwList::setSensitive(bool sensitive) {
  if (topForm_) XtSetSensitive(topForm_, sensitive ? True : False);
  if (moveBox_) moveBox_->redrawArrows();
}

bool KwList::setPattern(const char* pattern, bool wildcards) {
  matcherInUse_->setPattern(pattern, wildcards);
  // The result says whether the pattern compiled; the matcher keeps it for later matches.
  return matcherInUse_->isCompiled();
}

std::vector<KtStr> KwList::upperTexts() const {
  std::vector<KtStr> texts;
  if (!xmList()) return texts;
  XmStringTable items = nullptr;
  int count = 0;
  XtVaGetValues(listWidget(), XmNitems, &items, XmNitemCount, &count, static_cast<void*>(nullptr));
  texts.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const char* text = KwXmStringToText(items[i]);
    // An item with no text becomes an empty string, so the positions still line up with the list.
    KtStr upper(text ? text : "");
    texts.push_back(upper.toUpper());
  }
  return texts;
}

void KwList::matchingPositions(const char* pattern, KtArray<int>& positions, bool wildcards) {
  KtStr upper(pattern);
  // The pattern is uppercased like the item texts, so the match ignores case; a null pattern is
  // passed on as null.
  if (!upper.isNull()) upper.toUpper();
  matcherInUse_->setPattern(upper.isNull() ? nullptr : upper.chars(), wildcards);
  std::vector<KtStr> texts = upperTexts();
  for (size_t i = 0; i < texts.size(); ++i)
    if (matcherInUse_->match(texts[i].chars())) positions.append(int(i) + 1);
}

void KwList::matchingData(const char* pattern, KtList<void*>& data, bool wildcards) {
  KtArray<int> positions;
  matchingPositions(pattern, positions, wildcards);
  for (int position : positions) data.append(xmList()->dataAt(position));
}

void KwList::selectByPattern() {
  if (!patternDialog_ || !xmList()) return;
  KtStr pattern = patternDialog_->pattern();
  Widget dialog = patternDialog_->widget() ? patternDialog_->widget() : topForm_;
  // The raw pattern is first checked for compiling; matchingPositions then sets its uppercased
  // form.
  if (!setPattern(pattern.chars(), true)) {
    KwMessageBox::showError(dialog, "Invalid pattern.");
    return;
  }
  KtArray<int> matches;
  matchingPositions(pattern.chars(), matches, true);
  KwLiveness::Guard guard = liveness_.guard();
  // No match clears any selection, telling the user's proc about it, and rings the bell on the
  // dialog.
  if (matches.isEmpty()) {
    if (xmList()->hasSelection()) {
      deselectAll();
      if (guard.alive()) notifySelection();
    }
    if (guard.alive()) ringBell(dialog);
    return;
  }
  KtArray<int> chosen;
  // Multiple and extended policies select every match, replacing the old selection.
  if (selectionPolicy_ == 2 || selectionPolicy_ == 3) {
    if (xmList()->hasSelection()) deselectAll();
    chosen = matches;
  } else {
    // Step from the selected match to the next, wrapping to the first.
    int next = matches[0];
    int selected = xmList()->selectedPos();
    for (int i = 0; selected && i + 1 < matches.count(); ++i)
      if (matches[i] == selected) next = matches[i + 1];
    chosen.append(next);
  }
  // The selection is notified, so user procs run and the guard must hold before scrolling to it.
  selectPositions(chosen, true);
  if (!guard.alive()) return;
  refresh();
  showSelection();
}

// ---- the move box

void KwList::createMoveButtons(Widget parent, Widget top, int topOffset) {
  delete moveBox_;
  // A box from an earlier create is replaced; its arrows call back here for either direction.
  moveBox_ = KwCreateMoveBox(parent, top, topOffset, moveBoxLabel_, moveUpPressed, moveDownPressed, this);
}

void KwList::moveUpPressed(KwSpinBox*, void* data) { static_cast<KwList*>(data)->moveSelectedUp(); }
void KwList::moveDownPressed(KwSpinBox*, void* data) { static_cast<KwList*>(data)->moveSelectedDown(); }

void KwList::moveSelectedUp() {
  KtArray<int> selected;
  selectedPositions(selected);
  // The first selected item moves; at position 1 there is nowhere to go.
  if (selected.isEmpty() || selected[0] == 1) return;
  int p = selected[0];
  KwLiveness::Guard guard = liveness_.guard();
  // Direction 0 means up; a veto proc answering 0 stops the move, and the arrows are refreshed.
  if (moveVetoProc_ && moveVetoProc_(this, moveVetoClosure_, 0) == 0) {
    if (guard.alive()) updateMoveButtons();
    return;
  }
  if (!guard.alive()) return;
  if (customMoveProc_) {
    customMoveProc_(this, customMoveClosure_, 0);
    if (!guard.alive()) return;
  } else {
    int top = xmList()->topItemPosition();
    int bottom = xmList()->bottomItemPosition();
    // The item is swapped with its neighbour and reselected at its new place without notifying.
    xmList()->swapPositions(p, p - 1);
    KtArray<int> moved;
    moved.append(p - 1);
    items_.selectPositions(moved, false);
    refresh();
    // With top 5 and p 5 the moved item lands at 4, above the view, so 4 becomes the top; past the
    // bottom it becomes the bottom.
    if (p <= top)
      xmList()->setPos(p - 1);
    else if (p - 1 > bottom)
      xmList()->setBottomPos(p - 1);
  }
  // The moved proc runs after either kind of move, with the same direction code.
  if (movedProc_) movedProc_(this, movedClosure_, 0);
  if (guard.alive()) updateMoveButtons();
}

void KwList::moveSelectedDown() {
  KtArray<int> selected;
  selectedPositions(selected);
  if (selected.isEmpty()) return;
  // The last selected item moves down; at the last position nothing moves.
  int p = selected.last();
  if (p >= xmList()->itemCount()) return;
  KwLiveness::Guard guard = liveness_.guard();
  if (moveVetoProc_ && moveVetoProc_(this, moveVetoClosure_, 1) == 0) {
    if (guard.alive()) updateMoveButtons();
    return;
  }
  if (!guard.alive()) return;
  if (customMoveProc_) {
    customMoveProc_(this, customMoveClosure_, 1);
    if (!guard.alive()) return;
  } else {
    int top = xmList()->topItemPosition();
    int bottom = xmList()->bottomItemPosition();
    xmList()->swapPositions(p, p + 1);
    KtArray<int> moved;
    moved.append(p + 1);
    items_.selectPositions(moved, false);
    refresh();
    // With bottom 8 and p 8 the item lands at 9, below the view, so 9 becomes the bottom.
    if (p + 1 < top)
      xmList()->setPos(p + 1);
    else if (p >= bottom)
      xmList()->setBottomPos(p + 1);
  }
  if (movedProc_) movedProc_(this, movedClosure_, 1);
  if (guard.alive()) updateMoveButtons();
}

void KwList::updateMoveButtons() {
  if (!moveBox_ || !moveBox_->form()) return;
  const bool asked = moveSensitivityProc_ != nullptr;
  // With a sensitivity proc its answer decides the arrows; without one they follow whether
  // anything is selected.
  KwUpdateMoveBox(moveBox_, asked, asked ? moveSensitivityProc_(this, moveSensitivityClosure_) : 0, !asked && xmList() && xmList()->hasSelection());
}

// ---- hint and popup menu

void KwList::pointerMoved(Widget list, XtPointer data, XEvent* event, Boolean*) {
  KwList* self = static_cast<KwList*>(data);
  if (!self->hintPopup_ || !self->xmList()) return;
  // Position 0 means the pointer is over no item, and positions past the end are likewise blank;
  // both give an empty hint.
  int position = XmListYToPos(list, Position(event->xmotion.y));
  KtStr text("");
  if (position != 0 && position <= self->xmList()->itemCount()) {
    if (self->hintTextProc_) {
      KwLiveness::Guard guard = self->liveness_.guard();
      // The proc fills text for this position and may destroy the list, so the guard is checked
      // before the hint is touched.
      self->hintTextProc_(self, text, position, self->hintTextClosure_);
      if (!guard.alive()) return;
    } else {
      const char* item = self->xmList()->itemText(position);
      text = item ? item : "";
    }
  }
  // The hint is relabelled on every motion, even when the pointer stays on the same item.
  self->hintPopup_->setText(text.isNull() ? "" : text.chars());
}

Widget KwList::createPopupMenu() {
  Widget list = listWidget();
  if (!list) return nullptr;
  KwArgList args(XmNshadowThickness, XtArgVal(KwShadowThickness()), nullptr);
  Widget menu = XmCreatePopupMenu(list, const_cast<char*>("popupMenu"), args.args(), args.count());
  // Installing the menu also installs the button handler that pops it up.
  setPopupMenu(menu);
  return menu;
}

void KwList::setPopupMenu(Widget menu) {
  Widget list = listWidget();
  // The handler is added at most once and is removed again when the menu is set to null.
  if (list && menu && !popupHandlerInstalled_) {
    XtAddEventHandler(list, ButtonPressMask, False, buttonPressed, this);
    popupHandlerInstalled_ = true;
  } else if (list && !menu && popupHandlerInstalled_) {
    XtRemoveEventHandler(list, ButtonPressMask, False, buttonPressed, this);
    popupHandlerInstalled_ = false;
  }
  popupMenu_ = menu;
}

void KwList::buttonPressed(Widget, XtPointer data, XEvent* event, Boolean*) {
  KwList* self = static_cast<KwList*>(data);
  // Only the third button opens the menu; XmMenuPosition places it at the press, and managing it
  // pops it up.
  if (event->xbutton.button != Button3 || !self->popupMenu_) return;
  XmMenuPosition(self->popupMenu_, &event->xbutton);
  XtManageChild(self->popupMenu_);
}
