/*
 * Wraps a Motif list widget together with data_, a vector holding one opaque pointer per item in
 * item order, so that Motif's 1-based position p matches data_[p - 1]. Each insert, delete, swap
 * and move changes data_ and the widget together to keep the two aligned, and the methods that
 * work by data map a pointer to a position through positionOf. Item texts come back as pointers
 * into one shared buffer that the next text call overwrites. tag_ and list_ let isInvalid
 * recognise a cleared or foreign wrapper, and liveness_ lets selectItem notice when a selection
 * callback has cleared the wrapper.
 */
#include "widgets/KwXmList.h"

#include <Xm/List.h>
#include <Xm/ListP.h>

#include <algorithm>

#include "base/KtStr.h"
#include "widgets/KwXmStr.h"

namespace {

// The buffer behind every text handed out.
KtStr& textBuffer() {
  // A single buffer: each returned text stays valid only until the next call, so callers that need
  // two texts, such as swapPositions, copy the first into a KtStr.
  static KtStr buffer;
  return buffer;
}

const char* keepText(const char* text) {
  if (!text) return nullptr;
  textBuffer() = text;
  return textBuffer().chars();
}

// The value starts at 0, so a resource that is not filled in reads as 0.
int intResource(Widget widget, const char* resource) {
  int value = 0;
  XtVaGetValues(widget, resource, &value, static_cast<void*>(nullptr));
  return value;
}

}  // namespace

KwXmList::KwXmList(Widget list) : tag_(kTag), list_(list) {}

// Drops the widget and the data without touching the widget, and renews liveness_, which the
// guards in selectItem check.
void KwXmList::clear() {
  liveness_.renew();
  tag_ = 0;
  list_ = nullptr;
  data_.clear();
  data_.shrink_to_fit();
}

bool KwXmList::isInvalid() const {
  return tag_ != kTag || !list_ || !XtIsObject(list_) || !XmIsList(list_);
}

int KwXmList::itemCount() const { return intResource(list_, XmNitemCount); }
int KwXmList::topItemPosition() const { return intResource(list_, XmNtopItemPosition); }
int KwXmList::visibleItemCount() const { return intResource(list_, XmNvisibleItemCount); }

// A linear search that returns the first match, so of two items sharing a pointer only the first
// is found; 0 means absent.
int KwXmList::positionOf(const void* data) const {
  for (size_t i = 0; i < data_.size(); ++i)
    if (data_[i] == data) return int(i) + 1;
  return 0;
}

// An empty list gives a count of 0 and a null array.
void* const* KwXmList::dataArray(int* count) const {
  *count = int(data_.size());
  return data_.empty() ? nullptr : data_.data();
}

void* KwXmList::dataAt(int position) const { return validPosition(position) ? data_[position - 1] : nullptr; }

void KwXmList::setDataAt(int position, void* data) {
  if (validPosition(position)) data_[position - 1] = data;
}

bool KwXmList::replaceData(const void* oldData, void* newData) {
  int position = positionOf(oldData);
  if (position == 0) return false;
  data_[position - 1] = newData;
  return true;
}

// Reads the items from the widget itself, so the position is checked against the widget's own
// count.
const char* KwXmList::itemText(int position) const {
  XmStringTable items = nullptr;
  int count = 0;
  XtVaGetValues(list_, XmNitems, &items, XmNitemCount, &count, static_cast<void*>(nullptr));
  if (position < 1 || position > count) return nullptr;
  return keepText(KwXmStringToText(items[position - 1]));
}

const char* KwXmList::itemTextOf(const void* data) const {
  int position = positionOf(data);
  return position ? itemText(position) : nullptr;
}

bool KwXmList::itemExists(const char* text) const {
  KwXmStr item(text);
  return XmListItemExists(list_, item.xmString());
}

int KwXmList::itemPosition(const char* text) const {
  KwXmStr item(text);
  return XmListItemPos(list_, item.xmString());
}

// Positions below 1 become 1, and any position past the end appends: with 3 items, 7 gives index 3
// and Motif position 0 (the end), while 2 gives index 1 and Motif position 2.
void KwXmList::insertItem(const char* text, void* data, int position) {
  if (position < 1) position = 1;
  int count = int(data_.size()) + 1;
  int index = std::min(position, count) - 1;
  data_.insert(data_.begin() + index, data);
  KwXmStr item(text);
  XmListAddItemUnselected(list_, item.xmString(), position < count ? position : 0);
}

bool KwXmList::insertItemBefore(const char* text, void* data, const void* other) {
  int position = positionOf(other);
  if (position == 0) return false;
  insertItem(text, data, position);
  return true;
}

// With 3 items, n 2 and position 9, the data go at index 3 and, since 9 > 5, Motif gets 0 and
// appends.
void KwXmList::insertItems(const char* const* texts, void* const* data, int n, int position) {
  if (n < 1) return;
  if (position < 1) position = 1;
  int count = int(data_.size()) + n;
  int index = std::min(position - 1, int(data_.size()));
  data_.insert(data_.begin() + index, data, data + n);
  std::vector<XmString> items(size_t(n), nullptr);
  for (int i = 0; i < n; ++i) items[size_t(i)] = KwTextToXmString(texts[i]);
  XmListAddItemsUnselected(list_, items.data(), n, position > count ? 0 : position);
  for (XmString item : items) KwFreeXmString(item);
}

void KwXmList::deletePos(int position) {
  if (!validPosition(position)) return;
  data_.erase(data_.begin() + (position - 1));
  if (data_.empty()) data_.shrink_to_fit();
  XmListDeletePos(list_, position);
}

bool KwXmList::deleteData(const void* data) {
  int position = positionOf(data);
  if (position == 0) return false;
  deletePos(position);
  return true;
}

// Absent pointers map to position 0, which deletePositions never reads, since its scan starts at
// 1.
void KwXmList::deleteDataList(void* const* data, int n) {
  if (n == 1) {
    deleteData(data[0]);
    return;
  }
  if (n < 1 || data_.empty()) return;
  std::vector<int> positions;
  for (int i = 0; i < n; ++i) positions.push_back(positionOf(data[i]));
  deletePositions(positions.data(), n);
}

// Duplicates mark a position only once, and one ascending scan builds both the positions to delete
// and the data to keep: with 5 items, {4, 2, 4} deletes 2 and 4 and keeps the data of 1, 3 and 5.
void KwXmList::deletePositions(const int* positions, int n) {
  std::vector<char> doomed(data_.size() + 1, 0);
  for (int i = 0; i < n; ++i)
    if (validPosition(positions[i])) doomed[size_t(positions[i])] = 1;
  std::vector<int> valid;
  std::vector<void*> kept;
  for (size_t p = 1; p < doomed.size(); ++p) {
    if (doomed[p])
      valid.push_back(int(p));
    else
      kept.push_back(data_[p - 1]);
  }
  if (valid.empty()) return;
  data_.swap(kept);
  XmListDeletePositions(list_, valid.data(), int(valid.size()));
}

void KwXmList::deleteAll() {
  XmListDeleteAllItems(list_);
  data_.clear();
  data_.shrink_to_fit();
}

// Deletes only the first selected position.
void KwXmList::deleteSelected() {
  if (hasSelection()) deletePos(selectedPos());
}

void KwXmList::selectPos(int position, bool notify) { XmListSelectPos(list_, position, notify ? True : False); }

void KwXmList::selectData(const void* data, bool notify) { selectPos(positionOf(data), notify); }

// Only the last selection may notify, so the callbacks run at most once for the whole list.
void KwXmList::selectDataList(void* const* data, int n, bool notify) {
  for (int i = 0; i < n; ++i) selectData(data[i], notify && i == n - 1);
}

// After selecting, the item is scrolled to the bottom, unless a callback cleared the wrapper
// meanwhile.
bool KwXmList::selectItem(const char* text, bool notify) {
  KwXmStr item(text);
  if (!XmListItemExists(list_, item.xmString())) return false;
  KwLiveness::Guard guard = liveness_.guard();
  XmListSelectItem(list_, item.xmString(), notify ? True : False);
  if (!guard.alive()) return true;
  XmListSetBottomItem(list_, item.xmString());
  return true;
}

// In multiple or extended mode every in-range position is selected; in single or browse mode only
// the first one is. The result is false if any position given was out of range. Notify calls the
// policy's callback list with null call data.
bool KwXmList::selectPositions(const int* positions, int n, bool notify) {
  unsigned char policy = XmBROWSE_SELECT;
  int count = 0;
  XtVaGetValues(list_, XmNselectionPolicy, &policy, XmNitemCount, &count, static_cast<void*>(nullptr));
  bool allValid = true;
  if (policy == XmMULTIPLE_SELECT || policy == XmEXTENDED_SELECT) {
    // The whole selection in one step and one redisplay. Setting the
    // selected positions as a resource would look each item up in them, so
    // the items' own records are marked and the list rebuilds its selection
    // from them.
    XmListDeselectAllItems(list_);
    // Each item's record is reached directly at index p - 1; both selection flags are set, and
    // XmListUpdateSelectedList rebuilds the selection from them.
    ElementPtr* elements = reinterpret_cast<XmListWidget>(list_)->list.InternalList;
    bool any = false;
    for (int i = 0; i < n; ++i) {
      int p = positions[i];
      if (p < 1 || p > count) {
        allValid = false;
        continue;
      }
      elements[p - 1]->selected = elements[p - 1]->last_selected = True;
      any = true;
    }
    if (any) {
      XmListUpdateSelectedList(list_);
      // Clearing the whole window with exposures on makes the list redraw in one pass.
      if (XtIsRealized(list_)) XClearArea(XtDisplay(list_), XtWindow(list_), 0, 0, 0, 0, True);
    }
  } else if (n == 0) {
    XmListDeselectAllItems(list_);
  } else if (positions[0] >= 1 && positions[0] <= count) {
    XmListSelectPos(list_, positions[0], False);
  } else {
    XmListDeselectAllItems(list_);
    allValid = false;
  }
  if (notify) {
    const char* callbacks = XmNbrowseSelectionCallback;
    switch (policy) {
      case XmMULTIPLE_SELECT: callbacks = XmNmultipleSelectionCallback; break;
      case XmEXTENDED_SELECT: callbacks = XmNextendedSelectionCallback; break;
      case XmSINGLE_SELECT: callbacks = XmNsingleSelectionCallback; break;
      default: break;
    }
    XtCallCallbacks(list_, callbacks, nullptr);
  }
  return allValid;
}

void KwXmList::deselectAll() { XmListDeselectAllItems(list_); }

bool KwXmList::deselectData(const void* data) {
  int position = positionOf(data);
  XmListDeselectPos(list_, position);
  return position != 0;
}

// Motif hands out an allocated array, which is copied and then freed with XtFree.
void KwXmList::selectedPositions(KtArray<int>& positions) const {
  positions.clear();
  int* selected = nullptr;
  int count = 0;
  if (!XmListGetSelectedPos(list_, &selected, &count)) return;
  for (int i = 0; i < count; ++i) positions.append(selected[i]);
  XtFree(reinterpret_cast<char*>(selected));
}

// Returns the first entry in Motif's array, or 0 when nothing is selected.
int KwXmList::selectedPos() const {
  int* selected = nullptr;
  int count = 0;
  if (!XmListGetSelectedPos(list_, &selected, &count)) return 0;
  int first = count > 0 ? selected[0] : 0;
  XtFree(reinterpret_cast<char*>(selected));
  return first;
}

bool KwXmList::hasSelection() const { return intResource(list_, XmNselectedItemCount) > 0; }

bool KwXmList::isPosSelected(int position) const { return XmListPosSelected(list_, position); }

bool KwXmList::isDataSelected(const void* data) const {
  int position = positionOf(data);
  return position != 0 && isPosSelected(position);
}

void KwXmList::selectedData(KtArray<void*>& data) const {
  KtArray<int> positions;
  selectedPositions(positions);
  data.clear();
  for (int p : positions) data.append(dataAt(p));
}

const char* KwXmList::selectedItem() const {
  int position = selectedPos();
  return position ? itemText(position) : nullptr;
}

void* KwXmList::firstSelectedData() const { return dataAt(selectedPos()); }

void KwXmList::setBottomPos(int position) { XmListSetBottomPos(list_, position); }
void KwXmList::setPos(int position) { XmListSetPos(list_, position); }

// Replaced items lose their selection, so the selection is saved by data and restored by data
// afterwards without notifying.
void KwXmList::replaceItemsKeepingSelection(XmString* strings, int n, int position) {
  KtArray<void*> selected;
  selectedData(selected);
  XmListDeselectAllItems(list_);
  XmListReplaceItemsPos(list_, strings, n, position);
  selectDataList(selected.data(), selected.count(), false);
}

// With reselect, the old positions are then selected again through selectPositions, which in
// multiple or extended mode marks them all in one step.
void KwXmList::setItemText(int position, const char* text, bool reselect) {
  if (!validPosition(position)) return;
  XmString item = KwTextToXmString(text);
  KtArray<int> selected;
  selectedPositions(selected);
  replaceItemsKeepingSelection(&item, 1, position);
  KwFreeXmString(item);
  if (reselect && selected.count() > 0) selectPositions(selected.data(), selected.count(), false);
}

// Each text is copied into a KtStr before the next itemText call overwrites the shared buffer.
void KwXmList::swapPositions(int a, int b) {
  if (!validPosition(a) || !validPosition(b) || a == b) return;
  KtStr textA = itemText(a);
  KtStr textB = itemText(b);
  replaceItem(a, textB.chars());
  replaceItem(b, textA.chars());
  std::swap(data_[a - 1], data_[b - 1]);
}

bool KwXmList::swapData(const void* a, const void* b) {
  int pa = positionOf(a), pb = positionOf(b);
  if (pa == 0 || pb == 0) return false;
  swapPositions(pa, pb);
  return true;
}

// Rewrites only the range from lo to hi. Moving from 2 to 5 rotates the texts of 2..5 left into
// [3, 4, 5, 2]; moving from 5 to 2 rotates them right into [5, 2, 3, 4]. data_ is rotated in the
// same way, and the selection is restored by data.
bool KwXmList::moveData(const void* data, int target) {
  int from = positionOf(data);
  if (from == 0 || !validPosition(target)) return false;
  if (from == target) return true;
  int lo = std::min(from, target), hi = std::max(from, target);
  std::vector<KtStr> texts;
  for (int p = lo; p <= hi; ++p) texts.push_back(itemText(p));
  KtArray<void*> selected;
  selectedData(selected);
  // The moving item goes to target; those between shift one place towards from.
  auto first = texts.begin();
  auto dataFirst = data_.begin() + (lo - 1);
  if (target < from) {
    std::rotate(first, texts.end() - 1, texts.end());
    std::rotate(dataFirst, dataFirst + (hi - lo), dataFirst + (hi - lo + 1));
  } else {
    std::rotate(first, first + 1, texts.end());
    std::rotate(dataFirst, dataFirst + 1, dataFirst + (hi - lo + 1));
  }
  std::vector<XmString> items;
  for (const KtStr& text : texts) items.push_back(KwTextToXmString(text.chars()));
  XmListDeselectAllItems(list_);
  XmListReplaceItemsPos(list_, items.data(), int(items.size()), lo);
  for (XmString item : items) KwFreeXmString(item);
  selectDataList(selected.data(), selected.count(), false);
  return true;
}

// If other is absent, the item moves to the top. With the item at 2 and other at 5, the target is
// 5, because other moves up to 4 once the item leaves; with the item at 6 and other at 3, the
// target is 4.
bool KwXmList::moveDataAfter(const void* data, const void* other) {
  int position = positionOf(other);
  if (position == 0) return moveData(data, 1);
  int from = positionOf(data);
  // Moving down past other lands on other's old place once the item has left.
  return moveData(data, from != 0 && from < position ? position : position + 1);
}
