#pragma once
// KwListItems is the item and selection layer of the scrolled list: it owns
// (or only reaches) the list's KwXmList and offers the operations on items by
// position or by data pointer in terms of arrays and lists. Positions are
// 1-based; 0 stands for "not found", and items looked up by a data pointer
// that no item carries are left alone.

#include <X11/Intrinsic.h>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"

class KwXmList;

// A new text for the item at a position.
struct KwListPosItem_t {
  int position;
  KtStr text;
};

// A new text for the item carrying a data pointer.
struct KwListDataItem_t {
  void* data;
  KtStr text;
};

class KwListItems {
public:
  KwListItems() = default;
  ~KwListItems() { release(); }
  KwListItems(const KwListItems&) = delete;
  KwListItems& operator=(const KwListItems&) = delete;

  // Deletes the list when owned; afterwards there is none.
  void release();
  // Takes the list, owned when owns is true (the previous one is released).
  void setList(KwXmList* list, bool owns);
  KwXmList* list() const { return list_; }

  void manage();
  void unmanage();
  // The Motif policy (XmBROWSE_SELECT ...); set on the widget when there is one.
  void setSelectionPolicy(int motifPolicy);
  int selectionPolicy() const { return selectionPolicy_; }

  // The texts with as many data pointers before position; data holds at least
  // as many entries as texts.
  void insertItems(const KtArray<KtStr>& texts, const KtArray<void*>& data, int position);
  void setItemText(void* data, const KtStr& text, bool keepSelection);
  // New texts in one replacement; the items selected before stay selected, and
  // nothing is selected afterwards when nothing was before. No notification.
  void replaceTexts(const KtArray<KwListPosItem_t>& items);
  void replaceTexts(const KtList<KwListPosItem_t>& items);
  void replaceTextsByData(const KtArray<KwListDataItem_t>& items);
  void replaceTextsByData(const KtList<KwListDataItem_t>& items);
  void removePositions(const KtArray<int>& positions);
  void removeData(const KtArray<void*>& data);
  void removeData(const KtList<void*>& data);

  // See KwXmList::selectPositions; false when a position or pointer was not found.
  bool selectPositions(const KtArray<int>& positions, bool notify);
  bool selectData(const KtArray<void*>& data, bool notify);
  bool selectData(const KtList<void*>& data, bool notify);

  void selectedPositions(KtArray<int>& positions) const;
  void selectedData(KtArray<void*>& data) const;
  void selectedTexts(KtDArray<KtStr>& texts) const;
  int selectedCount() const;
  void allData(KtArray<void*>& data) const;
  // Appends every item's data pointer as a new cell.
  void allData(KtList<void*>& data) const;

private:
  int ownsList_ = 0;
  int selectionPolicy_ = 3;  // XmBROWSE_SELECT
  KwXmList* list_ = nullptr;
};
