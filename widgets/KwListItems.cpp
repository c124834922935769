/*
 * The item layer of a list turns KtArray and KtList arguments into the C arrays that KwXmList
 * takes. It reads the selected texts and count straight from the Motif widget. The KtList
 * overloads copy into a KtArray and delegate to the array versions. The layer may own its
 * KwXmList, and release frees only an owned one. Apart from release, setList and
 * setSelectionPolicy, every call uses list_ without checking it, so a list must be set first.
 */
#include "widgets/KwListItems.h"

#include <Xm/List.h>

#include <vector>

#include "widgets/KwXmList.h"
#include "widgets/KwXmStr.h"

// An owned list has its items cleared before it is deleted. A list that is not owned is only
// forgotten and keeps its items.
void KwListItems::release() {
  if (ownsList_ && list_) {
    list_->clear();
    delete list_;
  }
  ownsList_ = 0;
  list_ = nullptr;
}

// Releasing first frees any owned previous list before the new pointer replaces it.
void KwListItems::setList(KwXmList* list, bool owns) {
  release();
  list_ = list;
  ownsList_ = owns ? 1 : 0;
}

void KwListItems::manage() { XtManageChild(list_->widget()); }
void KwListItems::unmanage() { XtUnmanageChild(list_->widget()); }

// The policy is stored even without a widget. It is applied now only when the widget exists.
void KwListItems::setSelectionPolicy(int motifPolicy) {
  selectionPolicy_ = motifPolicy;
  if (list_ && list_->widget())
    XtVaSetValues(list_->widget(), XmNselectionPolicy, motifPolicy, static_cast<void*>(nullptr));
}

// Data shorter than texts is padded with null pointers. With 3 texts and 1 data pointer, the items
// get data[0], null and null. Extra data pointers are ignored.
void KwListItems::insertItems(const KtArray<KtStr>& texts, const KtArray<void*>& data, int position) {
  if (texts.isEmpty()) return;
  std::vector<const char*> chars;
  std::vector<void*> pointers;
  for (int i = 0; i < texts.count(); ++i) {
    chars.push_back(texts[i].chars());
    pointers.push_back(i < data.count() ? data[i] : nullptr);
  }
  list_->insertItems(chars.data(), pointers.data(), texts.count(), position);
}

// Position 0 from positionOf changes nothing.
void KwListItems::setItemText(void* data, const KtStr& text, bool keepSelection) {
  int position = list_->positionOf(data);
  if (position) list_->setItemText(position, text.chars(), keepSelection);
}

// Positions outside 1..count are skipped. With 5 items and positions 0, 3 and 7, only item 3 is
// replaced. The selection is saved before the replacement and restored by position without
// notification. If nothing was selected before, anything selected afterwards is cleared.
void KwListItems::replaceTexts(const KtArray<KwListPosItem_t>& items) {
  if (items.isEmpty()) return;
  int count = list_->itemCount();
  std::vector<int> positions;
  std::vector<XmString> strings;
  for (const KwListPosItem_t& item : items) {
    if (item.position < 1 || item.position > count) continue;
    positions.push_back(item.position);
    strings.push_back(KwTextToXmString(item.text.chars()));
  }
  KtArray<int> before;
  list_->selectedPositions(before);
  if (!positions.empty())
    XmListReplacePositions(list_->widget(), positions.data(), strings.data(), int(positions.size()));
  if (before.count() > 0)
    list_->selectPositions(before.data(), before.count(), false);
  else if (list_->hasSelection())
    list_->deselectAll();
  // The XmStrings are freed only after XmListReplacePositions has used them.
  for (XmString s : strings) KwFreeXmString(s);
}

void KwListItems::replaceTexts(const KtList<KwListPosItem_t>& items) {
  KtArray<KwListPosItem_t> array;
  for (KtDLListReadCursor c(&items); !c.atEnd(); c.next()) array.append(*static_cast<KwListPosItem_t*>(c.data()));
  replaceTexts(array);
}

// Data whose position is 0 falls below 1 and is dropped by the range check in replaceTexts.
void KwListItems::replaceTextsByData(const KtArray<KwListDataItem_t>& items) {
  KtArray<KwListPosItem_t> array;
  for (const KwListDataItem_t& item : items) array.append(KwListPosItem_t{list_->positionOf(item.data), item.text});
  replaceTexts(array);
}

void KwListItems::replaceTextsByData(const KtList<KwListDataItem_t>& items) {
  KtArray<KwListDataItem_t> array;
  for (KtDLListReadCursor c(&items); !c.atEnd(); c.next()) array.append(*static_cast<KwListDataItem_t*>(c.data()));
  replaceTextsByData(array);
}

// The list gets a separate copy, so the caller's array stays untouched whatever deletePositions
// does with it.
void KwListItems::removePositions(const KtArray<int>& positions) {
  if (positions.isEmpty()) return;
  KtArray<int> copy(positions);
  list_->deletePositions(copy.data(), copy.count());
}

void KwListItems::removeData(const KtArray<void*>& data) {
  if (data.isEmpty()) return;
  KtArray<void*> copy(data);
  list_->deleteDataList(copy.data(), copy.count());
}

void KwListItems::removeData(const KtList<void*>& data) {
  KtArray<void*> array;
  for (KtDLListReadCursor c(&data); !c.atEnd(); c.next()) array.append(*static_cast<void**>(c.data()));
  removeData(array);
}

bool KwListItems::selectPositions(const KtArray<int>& positions, bool notify) {
  return list_->selectPositions(positions.data(), positions.count(), notify);
}

// Each position from positionOf is passed on as it is, including 0, and the answer comes from the
// list's selectPositions.
bool KwListItems::selectData(const KtArray<void*>& data, bool notify) {
  KtArray<int> positions;
  for (void* d : data) positions.append(list_->positionOf(d));
  return selectPositions(positions, notify);
}

bool KwListItems::selectData(const KtList<void*>& data, bool notify) {
  KtArray<void*> array;
  for (KtDLListReadCursor c(&data); !c.atEnd(); c.next()) array.append(*static_cast<void**>(c.data()));
  return selectData(array, notify);
}

void KwListItems::selectedPositions(KtArray<int>& positions) const { list_->selectedPositions(positions); }

void KwListItems::selectedData(KtArray<void*>& data) const { list_->selectedData(data); }

// The texts are cleared, then filled in the order of the widget's selected-items table.
void KwListItems::selectedTexts(KtDArray<KtStr>& texts) const {
  XmStringTable items = nullptr;
  int count = 0;
  XtVaGetValues(list_->widget(), XmNselectedItems, &items, XmNselectedItemCount, &count,
                static_cast<void*>(nullptr));
  texts.clear();
  for (int i = 0; i < count; ++i) texts.append(KtStr(KwXmStringToText(items[i])));
}

int KwListItems::selectedCount() const {
  int count = 0;
  XtVaGetValues(list_->widget(), XmNselectedItemCount, &count, static_cast<void*>(nullptr));
  return count;
}

// This array version clears its output first. The KtList version below appends to what the caller
// already has.
void KwListItems::allData(KtArray<void*>& data) const {
  int count = 0;
  void* const* all = list_->dataArray(&count);
  data.clear();
  for (int i = 0; i < count; ++i) data.append(all[i]);
}

void KwListItems::allData(KtList<void*>& data) const {
  int count = 0;
  void* const* all = list_->dataArray(&count);
  for (int i = 0; i < count; ++i) data.append(all[i]);
}
