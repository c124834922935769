#pragma once
// KwList is the toolkit's list: a Motif scrolled list inside a form, with an
// optional title row, an optional child area and rows of action buttons under
// the list. Every item is a text plus an opaque data pointer of the owner's
// (see KwXmList); items and selection go through the item layer KwListItems.
//
// The owner sets the options, adds buttons and breaks, then calls create; the
// top form stays unmanaged until manage. The list reports to its owner through
// procedure and closure pairs, called only when set. Positions are 1-based.
//
// Ownership: the list owns its button records and, through the item layer, its
// KwXmList. Its destructor removes its handlers and destroys the top form when
// that still exists. When the widget tree is destroyed from outside, the list
// forgets its buttons, its move box and its KwXmList, so a later create builds
// a bare list.
//
// A procedure may destroy the widget tree (a script of the owner's closing
// its window): the list then stops at once, and guard() lets a caller that
// set off the procedure do the same.
//
// Optional parts, each switched on before create by a setter or an operation
// (no owner in the system turns them on): the title-row buttons "unselectBtn"
// (deselect everything) and "patternBtn" (select by a wildcard pattern through
// the pattern dialog "patternDialog", which ignores case), the move box
// "moveButton" whose arrows move the selected item up or down, the hint popup
// "helpBubble" that shows the item under the pointer, and a popup menu on
// mouse button 3. The list owns the move box, the pattern dialog and the hint
// popup; the popup menu's widget goes with the list widget.

#include <X11/Intrinsic.h>

#include <cstdint>
#include <vector>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "base/KtStrMatcher.h"
#include "widgets/KwListButton.h"
#include "widgets/KwListItems.h"
#include "widgets/KwLiveness.h"
#include "widgets/KwRowLayout.h"

class KwArgList;
class KwList;
class KwHintPopup;
class KwPatternDialog;
class KwSpinBox;
class KwXmList;
struct KwWheelScroll;

using KwListProc = void (*)(KwList* list, void* closure);
using KwListCheckProc = bool (*)(KwList* list, void* closure);
using KwListMoveProc = void (*)(KwList* list, void* closure, int direction);
using KwListMoveVetoProc = int (*)(KwList* list, void* closure, int direction);
using KwListMoveSensitivityProc = int (*)(KwList* list, void* closure);
using KwListHintProc = void (*)(KwList* list, KtStr& text, int position, void* closure);

using KwListButton = KwListButtonOf<KwList>;

class KwList {
public:
  KwList();
  virtual ~KwList();
  KwList(const KwList&) = delete;
  KwList& operator=(const KwList&) = delete;

  // Builds the widget tree under parent; resources go to the top form.
  void create(Widget parent, const KtStr& name, const KwArgList& resources);
  void create(Widget parent, const KtStr& name);
  void manage();
  void destroyWidget();
  // Sensitivity of the action buttons (and the move box) from the selection.
  void refresh();
  void refreshAndManage();

  // Options, before create.
  void setListName(const KtStr& name) { listName_ = name; }
  // 0 single, 1 browse, 2 multiple, 3 extended; any other number gives browse.
  void setSelectionPolicy(int policy);
  int selectionPolicy() const { return selectionPolicy_; }
  void setTitle(const KtStr& title);
  void setWantChildArea(bool on) { wantChildArea_ = on; }
  // The list is made as wide as that many characters; -1 for its natural width.
  void setWidthInChars(int chars) { widthInChars_ = chars; }
  void setVisibleItemCount(int count) { visibleItemCount_ = count; }
  void setDefaultShadow(bool on) { defaultShadow_ = on; }
  void setInnerOffsets(int left, int right, int top, int bottom);
  void setVariableListWidth(bool on) { variableListWidth_ = on; }
  // The title row's "selUnselForm", and which of its buttons it holds.
  void setWantTitleButtons(bool on) { wantTitleButtons_ = on; }
  void setWantUnselectButton(bool on) { wantUnselectButton_ = on; }
  void setWantPatternButton(bool on) { wantPatternButton_ = on; }
  void setWantHintPopup(bool on) { wantHintPopup_ = on; }
  // The starting value of the variable-width option of new lists.
  static void setVariableListWidthDefault(bool on);

  // Buttons, before create.
  void addButton(const KtStr& label, KwListProc activate, void* closure, bool needsSelection,
                 bool doubleClickDefault);
  void addCheckedButton(const KtStr& label, KwListProc activate, KwListCheckProc sensitivity, void* closure,
                        bool doubleClickDefault);
  void addSpacer();
  // The next button starts a new row.
  void addButtonBreak();
  // Reserves the move box's place in the button list (a null entry) and keeps
  // its label and procedures. veto: a move happens only when it answers
  // non-zero for the direction (0 up, 1 down). sensitivity: 2 both arrows,
  // 1 only down, 3 none (the box insensitive), anything else only up. custom
  // move: moves the items instead of the list. moved: after every move.
  void enableMoveButtons(const char* label, KwListMoveProc moved, void* movedClosure, KwListMoveVetoProc veto,
                         void* vetoClosure, KwListMoveSensitivityProc sensitivity, void* sensitivityClosure,
                         KwListMoveProc customMove, void* customMoveClosure);
  int buttonCount() const { return int(buttons_.count()); }
  // The record at index; null for the move box.
  KwListButton* button(int index) const { return buttons_.at(index); }

  // Notifications.
  void setDefaultActionProc(KwListProc proc, void* closure);
  void setUnselectProc(KwListProc proc, void* closure);
  void setSingleSelectionProc(KwListProc proc, void* closure);
  void setBrowseSelectionProc(KwListProc proc, void* closure);
  void setMultipleSelectionProc(KwListProc proc, void* closure);
  void setExtendedSelectionProc(KwListProc proc, void* closure);
  void setHintTextProc(KwListHintProc proc, void* closure);

  // Items.
  void appendItems(const KtArray<KtStr>& texts, const KtArray<void*>& data);
  void appendItems(const KtList<KtStr>& texts, const KtList<void*>& data);
  void insertItems(const KtArray<KtStr>& texts, const KtArray<void*>& data, int position);
  void insertItems(const KtList<KtStr>& texts, const KtList<void*>& data, int position);
  void setItemText(void* data, const KtStr& text, bool keepSelection);
  bool selectPositions(const KtArray<int>& positions, bool notify);
  bool selectData(const KtArray<void*>& data, bool notify);
  bool selectData(const KtList<void*>& data, bool notify);
  // Deselects everything, refreshes, then calls the unselect procedure.
  void deselectAll();
  // The "unselectBtn": the bell without a selection; otherwise deselectAll,
  // then notifySelection.
  void unselectAll();
  // Calls the selection procedure of the policy (none for single selection).
  void notifySelection();
  void setSensitive(bool sensitive);

  // Pattern selection. setPattern sets the pattern on the matcher and answers
  // whether it compiled. matchingPositions appends the positions of the items
  // whose upper-cased text matches the upper-cased pattern, in list order;
  // matchingData appends their data pointers.
  bool setPattern(const char* pattern, bool wildcards);
  void matchingPositions(const char* pattern, KtArray<int>& positions, bool wildcards);
  void matchingData(const char* pattern, KtList<void*>& data, bool wildcards);
  // The pattern dialog's handler: selects by its pattern. An invalid pattern
  // shows the error box "Invalid pattern."; no match rings the bell (and
  // deselects with notification what was selected). Single and browse
  // selection step through the matches from the selected one, wrapping;
  // multiple and extended select them all.
  void selectByPattern();

  // The move box: built in place of its button-list entry by create.
  void createMoveButtons(Widget parent, Widget top, int topOffset);
  // Moves the first (up) or last (down) selected item by one place: text and
  // data change places, the item stays selected and in view.
  void moveSelectedUp();
  void moveSelectedDown();

  // Creates "popupMenu" on the list widget and installs it.
  Widget createPopupMenu();
  // Button 3 on the list posts menu at the pointer; null removes it.
  void setPopupMenu(Widget menu);
  Widget popupMenu() const { return popupMenu_; }

  void selectedPositions(KtArray<int>& positions) const;
  void selectedData(KtArray<void*>& data) const;
  void selectedTexts(KtDArray<KtStr>& texts) const;
  int selectedCount() const;
  void itemTexts(KtDArray<KtStr>& texts) const;
  // Appends a new KtStr cell for every text.
  void itemTextList(KtList<KtStr>& texts) const;
  Widget horizontalScrollBar() const;
  Widget verticalScrollBar() const;

  // Scrolls the least needed to show the position.
  void showPosition(int position);
  // Shows the first selected item; nothing without a selection.
  void showSelection();
  void showData(const void* data);

  Widget topForm() const { return topForm_; }
  Widget titleLabel() const { return titleLabel_; }
  Widget buttonForm() const { return buttonForm_; }
  Widget childArea() const { return childArea_; }
  Widget selUnselForm() const { return selUnselForm_; }
  Widget unselectButton() const { return unselectButton_; }
  Widget patternButton() const { return patternButton_; }
  KwPatternDialog* patternDialog() const { return patternDialog_; }
  KwSpinBox* moveBox() const { return moveBox_; }
  KwHintPopup* hintPopup() const { return hintPopup_; }
  Widget listWidget() const;
  KwXmList* xmList() const { return items_.list(); }
  KwListItems& items() { return items_; }
  // Answers false once this widget tree is gone (or the list deleted).
  KwLiveness::Guard guard() const { return liveness_.guard(); }

  // The notifications of the Motif list: refresh, then the owner's procedure.
  virtual void browseSelectionNotify();
  virtual void multipleSelectionNotify();
  virtual void singleSelectionNotify();
  virtual void extendedSelectionNotify();
  // Runs every sensitive double-click-default button with a procedure, in
  // order, then the default-action procedure.
  virtual void defaultActionNotify();

  // The move box's sensitivity from the selection or the sensitivity
  // procedure; run at the end of refresh. Nothing without a move box.
  void updateMoveButtons();

private:
  struct Notification {
    KwListProc proc = nullptr;
    void* closure = nullptr;
    void call(KwList* list) const {
      if (proc) proc(list, closure);
    }
  };

  void appendButton(KwListButton* button);
  void deleteButtons();
  static void topFormDestroyed(Widget, XtPointer data, XtPointer);
  static void listCallback(Widget, XtPointer data, XtPointer call);
  static void wheelScrolled(int newValue, XtPointer data, int oldValue);
  static void unselectPressed(Widget, XtPointer data, XtPointer);
  static void patternPressed(Widget, XtPointer data, XtPointer);
  static void patternEntered(KwPatternDialog* dialog, void* data);
  static void moveUpPressed(KwSpinBox* box, void* data);
  static void moveDownPressed(KwSpinBox* box, void* data);
  static void pointerMoved(Widget, XtPointer data, XEvent* event, Boolean*);
  static void buttonPressed(Widget, XtPointer data, XEvent* event, Boolean*);
  void createTitleButtons();
  // The upper-cased texts of the items in order.
  std::vector<KtStr> upperTexts() const;
  void ringBell(Widget where) const;
  void removeExtras();

  Widget topForm_ = nullptr;
  Widget titleForm_ = nullptr;
  Widget titleLabel_ = nullptr;
  Widget buttonForm_ = nullptr;
  Widget selUnselForm_ = nullptr;
  Widget childArea_ = nullptr;
  Widget popupMenu_ = nullptr;
  Widget unselectButton_ = nullptr;
  Widget patternButton_ = nullptr;
  bool popupHandlerInstalled_ = false;
  KtStr listName_;
  int selectionPolicy_ = 1;
  KtStr title_;
  KwSpinBox* moveBox_ = nullptr;
  KtStrMatcher matcher_;
  KtStrMatcher* matcherInUse_;
  KwPatternDialog* patternDialog_ = nullptr;
  KwHintPopup* hintPopup_ = nullptr;
  bool wantChildArea_ = false;
  bool wantTitleButtons_ = false;
  bool wantPatternButton_ = false;
  bool wantUnselectButton_ = false;
  int widthInChars_ = -1;
  int visibleItemCount_ = 0;
  bool defaultShadow_ = true;
  int innerLeft_ = 15, innerRight_ = 15, innerTop_ = 10, innerBottom_ = 15;
  KwListItems items_;
  KwRowLayout rowLayout_;
  KtArray<int> buttonBreaks_;
  KtList<KwListButton*> buttons_;
  uint16_t buttonMarginWidth_ = 10;
  uint16_t buttonMarginHeight_ = 2;
  uint16_t buttonFormOffset_;
  uint16_t buttonRowSpacing_;
  uint16_t childAreaOffset_;
  uint16_t titleOffset_;
  bool moveBoxEnabled_ = false;
  KtStr moveBoxLabel_;
  KwListMoveProc movedProc_ = nullptr;
  void* movedClosure_ = nullptr;
  KwListMoveVetoProc moveVetoProc_ = nullptr;
  void* moveVetoClosure_ = nullptr;
  KwListMoveSensitivityProc moveSensitivityProc_ = nullptr;
  void* moveSensitivityClosure_ = nullptr;
  KwListMoveProc customMoveProc_ = nullptr;
  void* customMoveClosure_ = nullptr;
  KwWheelScroll* wheelScroll_ = nullptr;
  Notification defaultAction_;
  Notification unselect_;
  Notification singleSelection_;
  Notification browseSelection_;
  Notification multipleSelection_;
  Notification extendedSelection_;
  KwListHintProc hintTextProc_ = nullptr;
  void* hintTextClosure_ = nullptr;
  bool variableListWidth_;
  bool wantHintPopup_ = false;
  KwLiveness liveness_;
};
