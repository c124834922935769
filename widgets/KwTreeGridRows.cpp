/*
 * Keeps the grid's rows in an implicit treap. Nodes live in a vector and are named by their index,
 * which is also the row's handle, and a row's number is its in-order position, found from subtree
 * sizes. Each node carries totals for its subtree (rows, shown rows, selected rows, widest shown
 * row, lowest level), so finding rows by number or shown index, counting and listing the selection
 * follow the tree's depth. Adding, erasing, expanding or collapsing rows ends in reshow, which
 * walks the affected rows and fixes their shown flags.
 */
#include "widgets/KwTreeGridRows.h"

#include <algorithm>
#include <climits>
#include <utility>

// ---- the tree

void KwTreeGridRows::pull(int node) {
  // Recomputes the node's totals from its own row and its children's totals, so both children must
  // already be current; widest counts only shown rows, so a hidden wide row does not widen the
  // horizontal range.
  Node& n = nodes_[size_t(node)];
  n.size = 1;
  n.shownCount = n.shown ? 1 : 0;
  n.selectedCount = n.row.selected ? 1 : 0;
  n.widest = n.shown ? n.row.width : 0;
  n.minLevel = n.row.level;
  for (int child : {n.left, n.right}) {
    if (child < 0) continue;
    const Node& c = nodes_[size_t(child)];
    n.size += c.size;
    n.shownCount += c.shownCount;
    n.selectedCount += c.selectedCount;
    n.widest = std::max(n.widest, c.widest);
    n.minLevel = std::min(n.minLevel, c.minLevel);
  }
}

// After one node's row changes, refreshes the totals on every ancestor up to the root, since each
// includes it.
void KwTreeGridRows::pullUp(int node) {
  for (; node >= 0; node = nodes_[size_t(node)].parent) pull(node);
}

// The first k rows of the subtree go left, the others right; both come back as roots.
void KwTreeGridRows::split(int node, int k, int* left, int* right) {
  if (node < 0) {
    *left = *right = -1;
    return;
  }
  int l = nodes_[size_t(node)].left;
  // When the left subtree holds at least k rows the cut lies inside it, and this node with its
  // right side goes right; otherwise the cut lies in the right subtree after k - size(left) - 1 of
  // its rows. Example: k = 3 with a left size of 1 cuts the right subtree at 1.
  if (size(l) >= k) {
    int inner = -1;
    split(l, k, left, &inner);
    nodes_[size_t(node)].left = inner;
    if (inner >= 0) nodes_[size_t(inner)].parent = node;
    *right = node;
  } else {
    int inner = -1;
    split(nodes_[size_t(node)].right, k - size(l) - 1, &inner, right);
    nodes_[size_t(node)].right = inner;
    if (inner >= 0) nodes_[size_t(inner)].parent = node;
    *left = node;
  }
  pull(node);
  // Both results are roots, so their parent links are cleared, which keeps the parent chains used
  // by pullUp and indexOf ending at the root.
  if (*left >= 0) nodes_[size_t(*left)].parent = -1;
  if (*right >= 0) nodes_[size_t(*right)].parent = -1;
}

int KwTreeGridRows::merge(int left, int right) {
  if (left < 0) return right;
  if (right < 0) return left;
  // Every row of left comes before every row of right; the higher priority becomes the root,
  // keeping the heap order, and the other tree is merged into its inner side.
  if (nodes_[size_t(left)].priority > nodes_[size_t(right)].priority) {
    int inner = merge(nodes_[size_t(left)].right, right);
    nodes_[size_t(left)].right = inner;
    nodes_[size_t(inner)].parent = left;
    pull(left);
    nodes_[size_t(left)].parent = -1;
    return left;
  }
  int inner = merge(left, nodes_[size_t(right)].left);
  nodes_[size_t(right)].left = inner;
  nodes_[size_t(inner)].parent = right;
  pull(right);
  nodes_[size_t(right)].parent = -1;
  return right;
}

// A Cartesian tree on the priorities, made with a stack in one pass; then the
// counts, children before parents.
int KwTreeGridRows::build(const std::vector<int>& order) {
  // A single node comes from newNode with its totals pulled and its links cleared.
  if (order.size() == 1) return order.front();  // made with its counts
  std::vector<int> stack;
  for (int node : order) {
    int last = -1;
    // Each node pops those of lower priority; the last one popped becomes its left child and the
    // node becomes the right child of what stays on the stack, so the bottom of the stack ends as
    // the root.
    while (!stack.empty() && nodes_[size_t(stack.back())].priority < nodes_[size_t(node)].priority) {
      last = stack.back();
      stack.pop_back();
    }
    nodes_[size_t(node)].left = last;
    if (last >= 0) nodes_[size_t(last)].parent = node;
    if (!stack.empty()) {
      nodes_[size_t(stack.back())].right = node;
      nodes_[size_t(node)].parent = stack.back();
    } else {
      nodes_[size_t(node)].parent = -1;
    }
    stack.push_back(node);
  }
  if (stack.empty()) return -1;
  // Totals are pulled only once the links are final.
  pullSubtree(stack.front());
  return stack.front();
}

// Post-order without recursion.
void KwTreeGridRows::pullSubtree(int root) {
  if (root < 0) return;
  // Each node is pushed twice: first to push its children, then, with childrenDone set, to be
  // pulled after them.
  std::vector<std::pair<int, bool>> pending{{root, false}};
  while (!pending.empty()) {
    auto [node, childrenDone] = pending.back();
    pending.pop_back();
    if (childrenDone) {
      pull(node);
      continue;
    }
    pending.emplace_back(node, true);
    for (int child : {nodes_[size_t(node)].left, nodes_[size_t(node)].right})
      if (child >= 0) pending.emplace_back(child, false);
  }
}

int KwTreeGridRows::newNode(Row&& row) {
  int node;
  // A freed slot is reused, so a deleted row's handle can come to name a new row.
  if (!free_.empty()) {
    node = free_.back();
    free_.pop_back();
  } else {
    node = int(nodes_.size());
    nodes_.emplace_back();
  }
  Node& n = nodes_[size_t(node)];
  n.row = std::move(row);
  // The row starts shown; the caller's reshow sets the real flag.
  n.shown = true;
  n.live = true;
  // xorshift: priorities only need to look random to the order of the rows.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  n.priority = seed_;
  n.left = n.right = n.parent = -1;
  pull(node);
  return node;
}

void KwTreeGridRows::freeSubtree(int node) {
  std::vector<int> pending;
  if (node >= 0) pending.push_back(node);
  while (!pending.empty()) {
    Node& n = nodes_[size_t(pending.back())];
    free_.push_back(pending.back());
    pending.pop_back();
    for (int child : {n.left, n.right})
      if (child >= 0) pending.push_back(child);
    // Resetting the row releases what it holds, and live = false makes rowOf refuse this handle
    // until the slot is reused.
    n.row = Row();
    n.live = false;
    n.left = n.right = n.parent = -1;
  }
}

// Descends by left subtree sizes, subtracting the left rows and the node when going right; a row
// outside the grid answers -1.
int KwTreeGridRows::nodeAt(int row) const {
  int node = root_;
  while (node >= 0) {
    const Node& n = nodes_[size_t(node)];
    int before = size(n.left);
    if (row < before) {
      node = n.left;
    } else if (row == before) {
      return node;
    } else {
      row -= before + 1;
      node = n.right;
    }
  }
  return -1;
}

int KwTreeGridRows::indexOf(int node) const {
  // The left subtree's rows come first; each ancestor reached from its right side adds its left
  // subtree and itself.
  int index = size(nodes_[size_t(node)].left);
  for (int child = node, p = nodes_[size_t(node)].parent; p >= 0; child = p, p = nodes_[size_t(p)].parent)
    if (nodes_[size_t(p)].right == child) index += size(nodes_[size_t(p)].left) + 1;
  return index;
}

// In-order successor: the leftmost node of the right subtree, else the first ancestor reached from
// its left side; -1 after the last row.
int KwTreeGridRows::next(int node) const {
  const Node* n = &nodes_[size_t(node)];
  if (n->right >= 0) {
    node = n->right;
    while (nodes_[size_t(node)].left >= 0) node = nodes_[size_t(node)].left;
    return node;
  }
  for (int p = n->parent; p >= 0; node = p, p = nodes_[size_t(p)].parent)
    if (nodes_[size_t(p)].left == node) return p;
  return -1;
}

// Answers the nearest row before position with a level below level, or -1. Example: with levels 0,
// 1, 2, 1, lastBefore(3, 2) answers row 1.
int KwTreeGridRows::lastBefore(int position, int level) const {
  // Right to left along the rows before position, skipping every subtree
  // without a row of a lower level.
  std::vector<Step>& pending = steps_;
  pending.clear();
  if (root_ >= 0) pending.push_back(Step{root_, 0, false});
  while (!pending.empty()) {
    Step step = pending.back();
    pending.pop_back();
    if (step.self) return step.node;
    const Node& n = nodes_[size_t(step.node)];
    // Subtrees that start at or after position, or hold no lower level, are skipped whole.
    if (step.offset >= position || n.minLevel >= level) continue;
    int index = step.offset + size(n.left);
    // Left, self, then right are pushed, so the right part pops first and the first row popped as
    // self is the rightmost match.
    if (n.left >= 0) pending.push_back(Step{n.left, step.offset, false});
    if (index < position) {
      if (n.row.level < level) pending.push_back(Step{step.node, index, true});
      if (n.right >= 0) pending.push_back(Step{n.right, index + 1, false});
    }
  }
  return -1;
}

// A row hides the rows under it when it is hidden itself, or expands and is collapsed.
bool KwTreeGridRows::hidesBelow(int node) const {
  const Node& n = nodes_[size_t(node)];
  return !n.shown || (n.row.expands && !n.row.expanded);
}

// Each row's shown flag comes from the nearest row above with a lower level; the stack holds that
// chain with whether each hides. At least count rows are walked, then deeper rows after them until
// one at stopLevel or less, whose flag cannot depend on the walked rows.
void KwTreeGridRows::reshow(int position, int count, int stopLevel, int first) {
  std::vector<Context>& stack = contexts_;
  stack.clear();
  int node = first >= 0 ? first : position < this->count() ? nodeAt(position) : -1;
  for (int i = 0; node >= 0; ++i, node = next(node)) {
    Node& n = nodes_[size_t(node)];
    int level = n.row.level;
    if (i >= count && level <= stopLevel) break;
    while (!stack.empty() && stack.back().level >= level) stack.pop_back();
    if (stack.empty()) {
      // The stack runs empty at the start or when a row is at or above every level walked, so its
      // ancestor lies before position; INT_MIN marks a top row, never popped and hiding nothing.
      int above = lastBefore(position, level);
      stack.push_back(above < 0 ? Context{INT_MIN, false} : Context{nodes_[size_t(above)].row.level, hidesBelow(above)});
    }
    bool shown = !stack.back().hides;
    if (n.shown != shown) {
      n.shown = shown;
      pullUp(node);
    }
    stack.push_back(Context{level, hidesBelow(node)});
  }
}

// ---- rows

void KwTreeGridRows::setExpands(int row, bool expands) {
  Row& r = editable(row);
  if (r.expands == expands) return;
  r.expands = expands;
  // With count 0 only the rows under this one are walked, up to the next row of its level or
  // lower.
  reshow(row + 1, 0, r.level);
}

void KwTreeGridRows::setExpanded(int row, bool expanded) {
  Row& r = editable(row);
  if (r.expanded == expanded) return;
  r.expanded = expanded;
  reshow(row + 1, 0, r.level);
}

bool KwTreeGridRows::setSelected(int row, bool selected) {
  int node = nodeAt(row);
  // Answers whether the flag changed; an unchanged row costs no pull.
  if (nodes_[size_t(node)].row.selected == selected) return false;
  nodes_[size_t(node)].row.selected = selected;
  pullUp(node);
  return true;
}

// Many rows: one walk along all rows and one pass over the counts, rather
// than a path to the root for each.
void KwTreeGridRows::setSelected(std::vector<int> rows, bool selected) {
  // Below one row in eight of the grid, a path to the root per row is cheaper. Example: 12 rows of
  // 100 go one by one (96 < 100), 13 take the walk.
  if (rows.size() * 8 < size_t(count())) {
    for (int row : rows) setSelected(row, selected);
    return;
  }
  std::sort(rows.begin(), rows.end());
  size_t next = 0;
  int index = 0;
  for (int node = root_ < 0 ? -1 : nodeAt(0); node >= 0 && next < rows.size(); node = this->next(node), ++index) {
    while (next < rows.size() && rows[next] < index) ++next;
    if (next < rows.size() && rows[next] == index) nodes_[size_t(node)].row.selected = selected;
  }
  pullSubtree(root_);
}

std::vector<char> KwTreeGridRows::selectedFlags() const {
  std::vector<char> flags;
  flags.reserve(size_t(count()));
  for (int node = root_ < 0 ? -1 : nodeAt(0); node >= 0; node = next(node))
    flags.push_back(nodes_[size_t(node)].row.selected ? 1 : 0);
  return flags;
}

bool KwTreeGridRows::isLast(int handle, const void* data) const {
  if (root_ < 0 || handle < 0 || size_t(handle) >= nodes_.size()) return false;
  // The last row is the rightmost node; the handle must name it and it must still hold data.
  int node = root_;
  while (nodes_[size_t(node)].right >= 0) node = nodes_[size_t(node)].right;
  return node == handle && nodes_[size_t(node)].row.data == data;
}

void KwTreeGridRows::setWidth(int row, int width) {
  int node = nodeAt(row);
  if (nodes_[size_t(node)].row.width == width) return;
  nodes_[size_t(node)].row.width = width;
  pullUp(node);
}

int KwTreeGridRows::shownBefore(int row) const {
  int node = nodeAt(row);
  auto shownIn = [this](int n) { return n < 0 ? 0 : nodes_[size_t(n)].shownCount; };
  int before = shownIn(nodes_[size_t(node)].left);
  // Counts as indexOf does, adding from each ancestor reached from the right its left subtree's
  // shown rows and itself when shown.
  for (int child = node, p = nodes_[size_t(node)].parent; p >= 0; child = p, p = nodes_[size_t(p)].parent)
    if (nodes_[size_t(p)].right == child) before += shownIn(nodes_[size_t(p)].left) + (nodes_[size_t(p)].shown ? 1 : 0);
  return before;
}

int KwTreeGridRows::shownIndex(int row) const { return isShown(row) ? shownBefore(row) : -1; }

// Descends by the shown counts of left subtrees; a hidden node never matches, so this answers the
// row of the index-th shown row, or -1 past the last.
int KwTreeGridRows::rowAtShown(int index) const {
  int node = root_, offset = 0;
  while (node >= 0) {
    const Node& n = nodes_[size_t(node)];
    int before = n.left < 0 ? 0 : nodes_[size_t(n.left)].shownCount;
    if (index < before) {
      node = n.left;
    } else if (index == before && n.shown) {
      return offset + size(n.left);
    } else {
      index -= before + (n.shown ? 1 : 0);
      offset += size(n.left) + 1;
      node = n.right;
    }
  }
  return -1;
}

std::vector<int> KwTreeGridRows::selectedRowList() const {
  std::vector<int> rows;
  struct Step {
    int node, offset;
    bool self;
  };
  std::vector<Step> pending;
  if (root_ >= 0) pending.push_back(Step{root_, 0, false});
  while (!pending.empty()) {
    Step step = pending.back();
    pending.pop_back();
    const Node& n = nodes_[size_t(step.node)];
    int index = step.offset + size(n.left);
    if (step.self) {
      rows.push_back(index);
      continue;
    }
    if (n.selectedCount == 0) continue;
    if (n.right >= 0) pending.push_back(Step{n.right, index + 1, false});
    // Right, self, then left are pushed, so rows come out in ascending order; subtrees without
    // selected rows are skipped.
    if (n.row.selected) pending.push_back(Step{step.node, step.offset, true});
    if (n.left >= 0) pending.push_back(Step{n.left, step.offset, false});
  }
  return rows;
}

KtArray<int> KwTreeGridRows::selectedRows() const {
  KtArray<int> rows;
  for (int row : selectedRowList()) rows.append(row);
  return rows;
}

void KwTreeGridRows::insert(int position, std::vector<Row>& rows, int* handles) {
  if (rows.empty()) return;
  std::vector<int> order;
  order.reserve(rows.size());
  int minLevel = INT_MAX;
  for (size_t i = 0; i < rows.size(); ++i) {
    minLevel = std::min(minLevel, rows[i].level);
    order.push_back(newNode(std::move(rows[i])));
    // The handles are the new nodes' indices, in the order of rows.
    if (handles) handles[i] = order.back();
  }
  int added = build(order);
  position = std::clamp(position, 0, count());
  if (position == count()) {
    root_ = merge(root_, added);
  } else {
    int left = -1, right = -1;
    split(root_, position, &left, &right);
    root_ = merge(merge(left, added), right);
  }
  // The walk starts at the first new row and goes on past the added rows through following rows
  // deeper than the least level added, since those may now lie under an added row.
  reshow(position, int(order.size()), minLevel, order.front());
}

void KwTreeGridRows::insertAt(std::vector<Row>& rows, const std::vector<int>& before, int* handles) {
  int inserted = 0;
  // Rows with equal before form one run inserted at once; before counts rows as they stood, so
  // each run moves by the rows already added. Example: before = 2, 2, 5 puts rows at 2, 3 and 7.
  for (size_t i = 0; i < rows.size();) {
    size_t end = i + 1;
    while (end < rows.size() && before[end] == before[i]) ++end;
    std::vector<Row> run(std::make_move_iterator(rows.begin() + long(i)), std::make_move_iterator(rows.begin() + long(end)));
    insert(before[i] + inserted, run, handles ? handles + i : nullptr);
    inserted += int(end - i);
    i = end;
  }
}

// Erases rows first ... last-1, clamped to the grid, and answers how many of them were selected.
int KwTreeGridRows::erase(int first, int last) {
  first = std::max(0, first);
  last = std::min(count(), last);
  if (first >= last) return 0;
  int left = -1, rest = -1, middle = -1, right = -1;
  split(root_, first, &left, &rest);
  split(rest, last - first, &middle, &right);
  int selected = nodes_[size_t(middle)].selectedCount;
  int minLevel = nodes_[size_t(middle)].minLevel;
  freeSubtree(middle);
  root_ = merge(left, right);
  // Following rows deeper than the least erased level may have been under an erased row, so they
  // are reshown against the row now above them.
  reshow(first, 0, minLevel);
  return selected;
}

// Drops every node and free slot, so handles start again from 0.
void KwTreeGridRows::clear() {
  nodes_.clear();
  free_.clear();
  root_ = -1;
}

int KwTreeGridRows::rowOf(int handle, const void* data) const {
  if (handle < 0 || size_t(handle) >= nodes_.size()) return -1;
  const Node& n = nodes_[size_t(handle)];
  // A handle names a node slot; live and the data check keep a freed or reused slot from answering
  // for the row the caller meant.
  return n.live && n.row.data == data ? indexOf(handle) : -1;
}
