#pragma once
// KwComboBox2 is the toolkit's drop-down combo box: a form holding an optional
// label, a one-line text field and an arrow button, and a KwList that pops up
// in an override-redirect shell under the text field. Choosing an item copies
// its text into the field and calls the value-changed procedure. The box is
// editable (the user types into the field) or read-only (the field only shows
// the chosen item). Every item carries a data pointer, kept by the list's
// KwXmList. Positions are 1-based.
//
// While the popup is open the pointer is grabbed on the list, the arrow keeps
// its own grab and the keyboard focus is in the popup; a press outside closes
// it without choosing, a release over the list, or anywhere after a press on
// the list (or a second arrow click, or Return in the list) closes it and
// chooses. The wheel never chooses. Up and Down in the text field
// step through the items and call the procedure on every step.
//
// The box owns its embedded list. Widgets go with their parent: the destructor
// removes its event handlers from the widgets that still exist, and once the
// top form is destroyed the box forgets every widget. The value-changed
// procedure may destroy the box's widgets: the code after it stops once they
// are gone.

#include <X11/Intrinsic.h>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "widgets/KwList.h"
#include "widgets/KwLiveness.h"

class KwArgList;
class KwComboBox2;

using KwComboBoxValueChangedProc = void (*)(KwComboBox2* box, void* clientData);

class KwComboBox2 {
public:
  KwComboBox2();
  virtual ~KwComboBox2();
  KwComboBox2(const KwComboBox2&) = delete;
  KwComboBox2& operator=(const KwComboBox2&) = delete;

  virtual void create(Widget parent, const KtStr& name);
  virtual void create(Widget parent, const KtStr& name, const KwArgList& args);

  void manage();
  void unmanage();
  bool isManaged() const;
  // The arrow button only; the text field keeps its state.
  void setSensitive(bool sensitive);
  // Width of the text field in characters.
  void setColumns(int columns);
  void setEditable(bool editable);
  // Read by create only.
  void setVisibleItemCount(int count) { visibleItemCount_ = count; }
  // A box created without a label gets none later.
  void setLabel(const KtStr& text, int offset);
  void setTextBackground(Pixel pixel);

  KtStr text() const;
  // Leaves the remembered position alone.
  void setText(const KtStr& text);
  void setText(const char* text);

  void addItem(const KtStr& text, void* data);
  void addItems(const KtArray<KtStr>& texts, const KtArray<void*>& data);
  // The notify arguments reach only the Motif list: these never call the
  // value-changed procedure.
  void selectPosition(int position, bool notify);
  void selectItem(const KtStr& text, bool notify);
  // With notify the value-changed procedure runs when the choice changed.
  void selectData(void* data, bool notify);
  void removePos(int position);
  // Absent pointers remove nothing and answer false.
  bool removeData(void* data);
  // count consecutive items from the one carrying data, within the list.
  bool removeItems(void* data, int count);
  void removeAll();
  void replaceItemText(void* data, const KtStr& text);
  int positionOfData(const void* data) const;
  bool replaceData(const void* oldData, void* newData);
  void swapPositions(int a, int b);
  bool swapData(const void* a, const void* b);
  void itemData(KtDArray<void*>& data) const;

  void popup();
  void popdown(bool accept);
  // Calls the procedure when set and the choice differs from previous (or always-notify is set).
  void notifyValueChanged(int previous);

  Widget topForm() const { return topForm_; }
  Widget label() const { return label_; }
  Widget innerForm() const { return innerForm_; }
  Widget textField() const { return textField_; }
  Widget arrowButton() const { return arrowButton_; }
  Widget popupShell() const { return popupShell_; }
  KwList& list() { return list_; }
  KwXmList* xmList() const { return list_.xmList(); }
  bool isOpen() const { return open_ != 0; }
  int rememberedPosition() const { return position_; }
  int columns() const { return columns_; }

  // Set by the owner after construction.
  KwComboBoxValueChangedProc valueChangedProc = nullptr;
  void* clientData = nullptr;
  int ignoreNextRelease = 0;
  int pressedInList = 0;
  int alwaysNotify = 0;
  int cursorToEnd = 0;

  // Places the popup under (or above) the text field.
  void positionPopup();

private:
  void createPopup();
  void afterSelection();
  void forgetWidgets();
  bool insideList(int rootX, int rootY) const;
  void endPressInList(const XEvent* release);
  static void arrowActivated(Widget, XtPointer data, XtPointer);
  static void textActivated(Widget, XtPointer data, XtPointer);
  static void topFormDestroyed(Widget, XtPointer data, XtPointer);
  static void textKeyPressed(Widget, XtPointer data, XEvent* event, Boolean*);
  static void shellEvent(Widget, XtPointer data, XEvent* event, Boolean*);
  static void listKeyPressed(Widget, XtPointer data, XEvent* event, Boolean*);
  static void scrollBarReleased(Widget, XtPointer data, XEvent* event, Boolean*);
  static void ancestorChanged(Widget, XtPointer data, XEvent* event, Boolean*);
  void step(int delta);

  Widget topForm_ = nullptr;
  Widget label_ = nullptr;
  Widget innerForm_ = nullptr;
  Widget textField_ = nullptr;
  Widget arrowButton_ = nullptr;
  Widget popupShell_ = nullptr;
  Widget shellAncestor_ = nullptr;
  Widget listWidget_ = nullptr;  // the Motif list that carries a key handler
  Widget scrollBar_ = nullptr;   // its vertical scroll bar, with a release handler
  KwList list_;
  KtStr labelText_;
  int editable_ = 0;
  int labelOffset_ = 3;
  int hasTextBackground_ = 0;
  Pixel textBackground_ = 0;
  int open_ = 0;
  int position_ = 0;
  int columns_ = 1;
  int visibleItemCount_ = 10;
  int pressX_ = 0, pressY_ = 0;  // where the list was pressed, in its own coordinates
  bool created_ = false;
  KwLiveness liveness_;  // dead once the top form is destroyed
};
