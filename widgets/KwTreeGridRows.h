#pragma once
// KwTreeGridRows holds the rows of the tree grid in display order, in a
// balanced tree (a treap keyed by position), so that finding a row by its
// number, the number of a row, inserting and deleting rows cost time in
// step with the logarithm of the row count and the rows touched, never with
// the rows around them.
//
// Beside the order it keeps what the grid asks of all rows at once: which
// rows are shown (a row is hidden when a row above it of a lower level, with
// no row of that level or lower between them, expands and is collapsed, or
// is hidden itself), their count, the position of a row among the shown
// ones, the selected rows and the widest shown row.
//
// Every row has a handle that stays with it while it lives; the owner may
// keep it to find the row again (rowOf checks it against the row's data, as
// handles of deleted rows go to new rows).

#include <X11/Intrinsic.h>

#include <cstdint>
#include <vector>

#include "base/KtArray.h"
#include "base/KtStr.h"

class KwTreeGridRows {
public:
  struct Row {
    int level = 0;
    bool expands = false;
    bool expanded = false;
    bool selected = false;
    bool hasBackground = false;
    Pixmap pixmap = 2;  // XmUNSPECIFIED_PIXMAP: none
    Pixmap mask = 2;
    Pixel background = 0;
    KtStr text;
    void* data = nullptr;  // the owner's
    int width = 0;         // room the row needs, counted in the widest row
  };

  int count() const { return size(root_); }
  int shownCount() const { return root_ < 0 ? 0 : nodes_[size_t(root_)].shownCount; }
  int selectedCount() const { return root_ < 0 ? 0 : nodes_[size_t(root_)].selectedCount; }
  int widestShown() const { return root_ < 0 ? 0 : nodes_[size_t(root_)].widest; }

  // Rows 0 ... count()-1 only. The fields that the counts depend on (level,
  // expands, expanded, selected, width) change through the setters below.
  const Row& at(int row) const { return nodes_[size_t(nodeAt(row))].row; }
  Row& editable(int row) { return nodes_[size_t(nodeAt(row))].row; }
  void setExpands(int row, bool expands);
  void setExpanded(int row, bool expanded);
  // True when the row's flag changed.
  bool setSelected(int row, bool selected);
  // The same for every row given, in any order.
  void setSelected(std::vector<int> rows, bool selected);
  void setWidth(int row, int width);

  bool isShown(int row) const { return nodes_[size_t(nodeAt(row))].shown; }
  // The row's place among the shown rows, -1 when it is hidden.
  int shownIndex(int row) const;
  // The shown rows above the row.
  int shownBefore(int row) const;
  // The row at a place among the shown rows (0 ... shownCount()-1).
  int rowAtShown(int index) const;
  // The selected rows in order.
  KtArray<int> selectedRows() const;
  std::vector<int> selectedRowList() const;
  // The selected flag of every row, in order.
  std::vector<char> selectedFlags() const;

  // Inserts the rows before position (0 ... count()), moving them out of
  // rows; handles, when given, receives the handle of each.
  void insert(int position, std::vector<Row>& rows, int* handles);
  // Inserts rows[i] before the row before[i] of the rows as they stand
  // (count() for the end); before never decreases.
  void insertAt(std::vector<Row>& rows, const std::vector<int>& before, int* handles);
  // Deletes the rows first ... last-1; answers the selected rows among them.
  int erase(int first, int last);
  void clear();

  int handleOf(int row) const { return nodeAt(row); }
  // Whether the handle is the last row's and the row holds data.
  bool isLast(int handle, const void* data) const;
  // The row of a handle whose row holds data; -1 otherwise.
  int rowOf(int handle, const void* data) const;

private:
  struct Node {
    Row row;
    bool shown = true;
    bool live = false;
    uint32_t priority = 0;
    int left = -1, right = -1, parent = -1;
    // Over the node's subtree.
    int size = 1;
    int shownCount = 1;
    int selectedCount = 0;
    int widest = 0;    // of the shown rows
    int minLevel = 0;
  };
  int size(int node) const { return node < 0 ? 0 : nodes_[size_t(node)].size; }
  int nodeAt(int row) const;
  int indexOf(int node) const;
  void pull(int node);
  void pullUp(int node);
  void split(int node, int k, int* left, int* right);
  int merge(int left, int right);
  // A subtree of the nodes in order, with fresh priorities ordered as a heap.
  int build(const std::vector<int>& order);
  void pullSubtree(int node);
  int next(int node) const;
  // The last row before position whose level is below level; -1 when none.
  int lastBefore(int position, int level) const;
  // Renews the shown flags from the row at position: count rows at least,
  // then on while the level is above stopLevel.
  // first: the node at position, when the caller has it.
  void reshow(int position, int count, int stopLevel, int first = -1);
  bool hidesBelow(int node) const;
  int newNode(Row&& row);
  void freeSubtree(int node);

  // The walks' own stacks, kept to spare an allocation per walk.
  struct Step {
    int node, offset;
    bool self;  // the node's own row, once its right subtree is done
  };
  struct Context {
    int level;
    bool hides;
  };
  mutable std::vector<Step> steps_;
  std::vector<Context> contexts_;

  std::vector<Node> nodes_;
  std::vector<int> free_;
  int root_ = -1;
  uint32_t seed_ = 0x9e3779b9u;
};
