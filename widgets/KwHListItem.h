#pragma once
// KwHListItem is a node of the tree that the hierarchical list shows: a parent,
// children in display order, an open (expanded) state, a leaf flag (no expand
// control) and the row's text and pictures. The children list holds cells that
// point at the children; a node never deletes its children except through
// deleteDescendants. KwHList2_RootItem is the invisible root whose children
// are the top-level rows; it is never shown.
// An item listed once remembers its entry, so that its holder forgets it
// without walking its other children.
// The tag reads kLiveTag while the item exists and 0 once it is destroyed.

#include <X11/Intrinsic.h>

#include <cstdint>
#include <vector>

#include "base/KtList.h"
#include "base/KtStr.h"

class KwHListItem {
public:
  static constexpr uint64_t kLiveTag = 9879876;

  KwHListItem();
  // Frees the cells of the children list, not the children.
  virtual ~KwHListItem();
  KwHListItem(const KwHListItem&) = delete;
  // Unless other is this item: appends duplicates of its children, then takes
  // its parent, open, leaf and highlighted fields.
  KwHListItem& operator=(const KwHListItem& other);

  // The text of the item's row.
  virtual KtStr text() const = 0;
  // The row's picture and its mask; XmUNSPECIFIED_PIXMAP (2) for none.
  virtual Pixmap pixmap() const;
  virtual Pixmap pixmask() const;
  // A new item copied from item, or null.
  virtual KwHListItem* duplicate(const KwHListItem* item) const = 0;

  KwHListItem* parent() const { return parent_; }
  const KtList<KwHListItem*>& children() const { return children_; }
  int childCount() const { return int(children_.count()); }
  // The live child at index; requires 0 <= index < childCount().
  KwHListItem* childAt(int index) const { return children_.at(index); }
  KwHListItem* firstChild() const;
  KwHListItem* lastChild() const;
  bool isOpen() const { return open_; }
  void setOpen(bool open) { open_ = open; }
  bool isLeaf() const { return leaf_; }
  void setLeaf(bool leaf) { leaf_ = leaf; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on) { highlighted_ = on; }
  uint64_t tag() const { return tag_; }
  // The handle of the item's row in the hierarchical list's grid; the list
  // checks it against its rows before it trusts it.
  int rowHandle() const { return rowHandle_; }
  void setRowHandle(int handle) { rowHandle_ = handle; }
  // Where the hierarchical list keeps the rows that pend at the item; the list
  // checks it against its own record before it trusts it.
  int placeHint() const { return placeHint_; }
  void setPlaceHint(int place) { placeHint_ = place; }

  // Sets the item's parent to this node and appends it.
  void appendChild(KwHListItem* item);
  // Inserts before the live child at index; an index equal to the child count
  // appends. Requires 0 <= index <= childCount().
  void insertChild(KwHListItem* item, int index);
  // Removes every entry that points at item; leaves item and its parent field alone.
  // True when one was removed.
  bool removeChild(KwHListItem* item);
  // Empties the children list and answers the children in order; leaves them
  // and their parent fields alone.
  std::vector<KwHListItem*> takeChildren();
  // Deletes every descendant, deepest first, the last child first.
  void deleteDescendants();
  // True when item is a child or a deeper descendant of this node.
  bool isAncestorOf(const KwHListItem* item) const;
  // The 0-based position among the parent's children; -1 when the parent does
  // not list this item or there is no parent.
  int indexInParent() const;
  // All descendants at every depth.
  int descendantCount() const;
  // Appends the duplicate of each of other's children, in order.
  void copyChildrenFrom(const KwHListItem& other);

private:
  // The bookkeeping of the entries that point at this item.
  void noteListed(const KwHListItem* holder, KtDLListNode* entry);
  void noteUnlisted();

  KtList<KwHListItem*> children_;
  KwHListItem* parent_ = nullptr;
  bool open_ = false;
  bool leaf_ = false;
  uint64_t tag_ = kLiveTag;
  bool highlighted_ = false;
  int rowHandle_ = -1;
  int placeHint_ = -1;
  // Never reused, so that an entry is only trusted in the list that holds it.
  uint64_t serial_;
  // How many children lists point at this item; while it is one and the
  // holder known (its serial), entry_ is the node that does.
  int listed_ = 0;
  uint64_t holderSerial_ = 0;
  KtDLListNode* entry_ = nullptr;
};

// The list's own invisible root.
class KwHList2_RootItem : public KwHListItem {
public:
  KtStr text() const override;
  KwHListItem* duplicate(const KwHListItem*) const override { return nullptr; }
};
