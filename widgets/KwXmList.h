#pragma once
// KwXmList pairs a Motif list widget with one data pointer per item, so that
// owners keep an object behind every line and find items by that object as
// well as by position or text. Every operation keeps the data array in step
// with the widget's items: an insertion or deletion in the widget is mirrored
// at the same position in the array.
//
// Positions are 1-based, as in Motif; positions handed to Motif keep its
// meaning of 0 (the last item). Look-ups by data compare the pointers, scanning
// from position 1: the first equal entry wins, and none gives position 0. The
// operations that index the data array by a looked-up position do nothing and
// answer false (or null) when the pointer is in no item.
//
// The record never owns the widget nor the objects the pointers name. Texts
// handed out (itemText and what is built on it) live in one process-wide
// buffer that the next such call replaces.
//
// A notification may delete the record (its owner forgets it with the
// widget): the operations that notify touch nothing afterwards once it is gone.

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <cstdint>
#include <vector>

#include "base/KtArray.h"
#include "widgets/KwLiveness.h"

class KwXmList {
public:
  static constexpr uint32_t kTag = 0x918273;

  explicit KwXmList(Widget list);
  ~KwXmList() { clear(); }
  KwXmList(const KwXmList&) = delete;
  KwXmList& operator=(const KwXmList&) = delete;

  // Forgets the widget and the data (the widget itself is left alone).
  void clear();
  // True when the tag is gone, or the widget is null, no Xt object or no XmList.
  bool isInvalid() const;

  Widget widget() const { return list_; }
  int itemCount() const;
  int topItemPosition() const;
  int visibleItemCount() const;
  int bottomItemPosition() const { return topItemPosition() + visibleItemCount() - 1; }

  // The data pointers by position.
  int positionOf(const void* data) const;
  bool contains(const void* data) const { return positionOf(data) != 0; }
  void* const* dataArray(int* count) const;
  void* firstData() const { return dataAt(1); }
  void* lastData() const { return dataAt(int(data_.size())); }
  // Null for a position outside 1..count.
  void* dataAt(int position) const;
  void setDataAt(int position, void* data);
  bool replaceData(const void* oldData, void* newData);

  // The item's text (see the class comment); null outside 1..count.
  const char* itemText(int position) const;
  const char* itemTextOf(const void* data) const;
  bool itemExists(const char* text) const;
  int itemPosition(const char* text) const;

  void appendItem(const char* text, void* data) { insertItem(text, data, int(data_.size()) + 1); }
  // Inserts before position; a position past the end appends.
  void insertItem(const char* text, void* data, int position);
  void insertItemAt(const char* text, void* data, int position) { insertItem(text, data, position); }
  bool insertItemBefore(const char* text, void* data, const void* other);
  // n items with their data pointers before position; n < 1 does nothing.
  void insertItems(const char* const* texts, void* const* data, int n, int position);

  // A position outside 1..count deletes nothing.
  void deletePos(int position);
  bool deleteData(const void* data);
  void deleteDataList(void* const* data, int n);
  // Positions outside 1..count are skipped.
  void deletePositions(const int* positions, int n);
  void deleteAll();
  void deleteSelected();

  void selectPos(int position, bool notify);
  void selectData(const void* data, bool notify);
  // Notifies, when asked, only for the last one.
  void selectDataList(void* const* data, int n, bool notify);
  // Selects the item and scrolls it to the bottom; false when no item has the text.
  bool selectItem(const char* text, bool notify);
  // Selects exactly these positions by the widget's policy: single and browse
  // take only the first (none, or an invalid first, clears the selection),
  // multiple and extended take every valid one. With notify the callback list
  // of the current policy is called without call data. False when a position
  // was outside 1..count.
  bool selectPositions(const int* positions, int n, bool notify);
  void deselectAll();
  bool deselectData(const void* data);

  void selectedPositions(KtArray<int>& positions) const;
  // The first selected position; 0 without a selection.
  int selectedPos() const;
  bool hasSelection() const;
  bool isPosSelected(int position) const;
  bool isDataSelected(const void* data) const;
  void selectedData(KtArray<void*>& data) const;
  // The first selected item's text; null without a selection.
  const char* selectedItem() const;
  void* firstSelectedData() const;

  void setBottomPos(int position);
  void setPos(int position);
  void setBottomData(const void* data) { setBottomPos(positionOf(data)); }
  void setPosData(const void* data) { setPos(positionOf(data)); }

  // Replaces n items from position; the selection follows the data pointers.
  void replaceItemsKeepingSelection(XmString* strings, int n, int position);
  // Replaces one item's text; with reselect the selected positions stay selected.
  void setItemText(int position, const char* text, bool reselect);
  void replaceItem(int position, const char* text) { setItemText(position, text, true); }
  void swapPositions(int a, int b);
  bool swapData(const void* a, const void* b);
  // Moves the item with the data to target, the items between shifting by one.
  bool moveData(const void* data, int target);
  bool moveDataToTop(const void* data) { return moveData(data, 1); }
  bool moveDataAfter(const void* data, const void* other);

private:
  bool validPosition(int position) const { return position >= 1 && position <= int(data_.size()); }

  uint32_t tag_;
  Widget list_;
  std::vector<void*> data_;
  KwLiveness liveness_;
};
