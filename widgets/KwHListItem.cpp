/*
 * Keeps the tree nodes' bookkeeping: each item takes a serial from a counter, and a children list
 * holds heap cells that point at the children. An item listed exactly once remembers its holder's
 * serial and its list node, so that removeChild can unlink it at once; otherwise removal scans the
 * holder's list. Deleting, counting and the ancestor test walk with a loop or an explicit stack
 * instead of recursion.
 */
#include "widgets/KwHListItem.h"

#include <Xm/Xm.h>

#include <vector>

namespace {

// Starts at 1 so that no item has serial 0, the holder serial noteUnlisted leaves; otherwise a
// stale zero could pass removeChild's fast-path test.
uint64_t gNextSerial = 1;

}  // namespace

KwHListItem::KwHListItem() : serial_(gNextSerial++) {}

KwHListItem::~KwHListItem() {
  open_ = false;
  leaf_ = false;
  parent_ = nullptr;
  tag_ = 0;
}

KwHListItem& KwHListItem::operator=(const KwHListItem& other) {
  if (&other == this) return *this;
  // Appends to the children already held rather than replacing them: two existing children plus
  // three of other's leave five.
  copyChildrenFrom(other);
  parent_ = other.parent_;
  open_ = other.open_;
  leaf_ = other.leaf_;
  highlighted_ = other.highlighted_;
  return *this;
}

Pixmap KwHListItem::pixmap() const { return XmUNSPECIFIED_PIXMAP; }
Pixmap KwHListItem::pixmask() const { return XmUNSPECIFIED_PIXMAP; }

KwHListItem* KwHListItem::firstChild() const { return children_.count() ? children_.at(0) : nullptr; }

KwHListItem* KwHListItem::lastChild() const {
  KtDLListNode* node = children_.lastNode();
  // Each list node holds a heap cell, so the data is dereferenced twice.
  return node ? *static_cast<KwHListItem**>(node->data) : nullptr;
}

void KwHListItem::noteListed(const KwHListItem* holder, KtDLListNode* entry) {
  // Holder and entry are overwritten by the latest listing and are trusted only while listed_ is
  // 1: an item listed in A and then B has listed_ 2, so removal from B scans.
  ++listed_;
  holderSerial_ = holder->serial_;
  entry_ = entry;
}

// Once an entry goes, which of the others is where is no longer known.
void KwHListItem::noteUnlisted() {
  if (listed_ > 0) --listed_;
  holderSerial_ = 0;
  entry_ = nullptr;
}

void KwHListItem::appendChild(KwHListItem* item) {
  item->parent_ = this;
  item->noteListed(this, children_.append(item));
}

void KwHListItem::insertChild(KwHListItem* item, int index) {
  if (index >= childCount()) {
    appendChild(item);
    return;
  }
  item->parent_ = this;
  KtDLListCursor cursor(&children_);
  cursor.gotoIndex(index);
  // The entry recorded is the node before the cursor's, where insertBefore put the new cell.
  cursor.insertBefore(new KwHListItem*(item));
  item->noteListed(this, cursor.node()->prev);
}

bool KwHListItem::removeChild(KwHListItem* item) {
  // Fast path: listed once, and by this node, so the remembered entry is unlinked without a scan.
  if (item && item->listed_ == 1 && item->holderSerial_ == serial_) {
    delete static_cast<KwHListItem**>(children_.remove(item->entry_));
    item->noteUnlisted();
    return true;
  }
  // A count of 0 means no list points at the item, so scanning is skipped.
  if (item && item->listed_ == 0) return false;
  bool removed = false;
  KtDLListCursor cursor(&children_);
  while (!cursor.atEnd()) {
    KwHListItem** cell = static_cast<KwHListItem**>(cursor.data());
    if (*cell == item) {
      delete static_cast<KwHListItem**>(cursor.remove());
      if (item) item->noteUnlisted();
      removed = true;
    }
    cursor.next();
  }
  return removed;
}

std::vector<KwHListItem*> KwHListItem::takeChildren() {
  std::vector<KwHListItem*> children;
  // Taking from the back collects c, b, a for children a, b, c; the reversal answers a, b, c.
  while (KtDLListNode* node = children_.lastNode()) {
    KwHListItem** cell = static_cast<KwHListItem**>(children_.remove(node));
    children.push_back(*cell);
    if (*cell) (*cell)->noteUnlisted();
    delete cell;
  }
  return std::vector<KwHListItem*>(children.rbegin(), children.rend());
}

// Walks without recursion, so that a deep chain of items cannot exhaust the stack.
void KwHListItem::deleteDescendants() {
  KwHListItem* node = this;
  for (;;) {
    while (KwHListItem* last = node->lastChild()) node = last;
    if (node == this) return;
    KwHListItem* parent = node->parent_;
    delete static_cast<KwHListItem**>(parent->children_.remove(parent->children_.lastNode()));
    delete node;
    node = parent;
  }
}

bool KwHListItem::isAncestorOf(const KwHListItem* item) const {
  std::vector<const KwHListItem*> pending{this};
  while (!pending.empty()) {
    const KwHListItem* node = pending.back();
    pending.pop_back();
    for (KtListReadCursor<KwHListItem*> c(&node->children_); !c.atEnd(); c.next()) {
      // Depth-first; this node itself answers false unless it lists itself.
      if (c.item() == item) return true;
      pending.push_back(c.item());
    }
  }
  return false;
}

int KwHListItem::indexInParent() const {
  if (!parent_) return -1;
  int index = 0;
  for (KtListReadCursor<KwHListItem*> c(&parent_->children_); !c.atEnd(); c.next(), ++index)
    if (c.item() == this) return index;
  return -1;
}

int KwHListItem::descendantCount() const {
  int count = 0;
  std::vector<const KwHListItem*> pending{this};
  while (!pending.empty()) {
    const KwHListItem* node = pending.back();
    pending.pop_back();
    for (KtListReadCursor<KwHListItem*> c(&node->children_); !c.atEnd(); c.next()) {
      // Counts entries, so an item listed twice counts twice.
      ++count;
      pending.push_back(c.item());
    }
  }
  return count;
}

void KwHListItem::copyChildrenFrom(const KwHListItem& other) {
  for (KtListReadCursor<KwHListItem*> c(&other.children_); !c.atEnd(); c.next()) {
    KwHListItem* copy = c.item()->duplicate(c.item());
    KtDLListNode* entry = children_.append(copy);
    // duplicate may answer null; the null entry is still appended.
    if (copy) copy->noteListed(this, entry);
  }
}

KtStr KwHList2_RootItem::text() const { return KtStr("$$ ROOT HLIST ITEM $$"); }
