// Frame searches over an animation and its descendants.
#include "animation/KagRangeFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "animation/KagAnim.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Appends one frame per id, in the order given.
void fill(KaMotion& motion, std::initializer_list<int> ids) {
  for (int id : ids) motion.appendFrame(KaFrame(id, 1));
}

// Same for every id from first to last, both included.
void fillRange(KaMotion& motion, int first, int last) {
  for (int id = first; id <= last; ++id) motion.appendFrame(KaFrame(id, 1));
}

// Data at 10 and 20 in the root; a child with frames 1 to 5.
struct TwoLevels {
  KaMotion rootMotion, childMotion;
  KagAnim root, child;
  // The child's ids 1 to 5 sit at 1 + offset to 5 + offset in the root's numbering, 101 to 105 for
  // offset 100.
  TwoLevels(int offset) {
    fill(rootMotion, {10, 20});
    fillRange(childMotion, 1, 5);
    root.setMotion(&rootMotion);
    child.setMotion(&childMotion);
    child.frameOffset = offset;
    root.addChild(&child);
  }
};

}  // namespace

TEST(KagRangeFinder, NearestFrameWithData) {
  KaMotion motion;
  fill(motion, {10, 20});
  KagAnim anim;
  anim.setMotion(&motion);
  struct Row {
    int f, direction, nearest;
  } rows[] = {{15, 0, 20}, {15, 1, 10}, {14, 0, 10}, {14, 1, 10}, {16, 0, 20}, {16, 1, 20},
              {10, 0, 10}, {10, 1, 10}, {20, 1, 20}, {1, 1, 10},  {99, 0, 20}, {-1, 0, 10}};
  // On an animation without children the finder, the own-data search and the tree search must
  // agree.
  KagDefaultRangeFinder finder;
  // 15 is 5 away from both 10 and 20: direction 0 takes the later 20, direction 1 the earlier 10;
  // 14 and 16 have a clear nearest, and frames outside the data take the closer end.
  for (const Row& row : rows) {
    EXPECT_EQ(anim.nearestFrameWithData(row.f, row.direction), row.nearest) << row.f << " " << row.direction;
    EXPECT_EQ(anim.nearestFrameInTree(row.f, row.direction), row.nearest) << row.f << " " << row.direction;
    EXPECT_EQ(finder.nearestFrame(anim, row.f, row.direction), row.nearest);
  }
  // Without a direction the tie at 15 goes to 20, as with direction 0.
  EXPECT_EQ(anim.nearestFrameWithData(15), 20);
  EXPECT_EQ(anim.nearestFrameInTree(15), 20);
  // The direction matters only in a tie.
  EXPECT_EQ(anim.nearestFrameWithData(12, 7), 10);
}

TEST(KagRangeFinderDeathTest, TieWithAnUnknownDirectionAborts) {
  KaMotion motion;
  fill(motion, {10, 20});
  KagAnim anim;
  anim.setMotion(&motion);
  // A tie with a direction other than 0 or 1 aborts with this message, in both searches.
  EXPECT_DEATH(anim.nearestFrameWithData(15, 2), "Invalid search direction\\.");
  EXPECT_DEATH(anim.nearestFrameInTree(15, -1), "Invalid search direction\\.");
}

TEST(KagRangeFinder, ChildFramesShiftedByTheirOffset) {
  KagDefaultRangeFinder finder;
  TwoLevels ahead(100);
  // Next after 20 is the child's first frame, 1 + 100 = 101.
  EXPECT_EQ(finder.nextFrameInTree(&ahead.root, 20), 101);
  // The finder also takes the animation by reference.
  EXPECT_EQ(finder.nextFrameInTree(ahead.root, 103), 104);
  EXPECT_EQ(finder.previousFrameInTree(&ahead.root, 101), 20);
  // Previous before 200 is the child's last frame, 5 + 100 = 105.
  EXPECT_EQ(finder.previousFrameInTree(&ahead.root, 200), 105);
  EXPECT_EQ(ahead.root.previousFrameInTree(200), 105);
  EXPECT_EQ(finder.lastFrameInTree(&ahead.root), 105);
  EXPECT_EQ(ahead.root.lastFrameInTree(), 105);
  EXPECT_TRUE(finder.hasFrameInTree(&ahead.root, 103));
  EXPECT_TRUE(ahead.root.hasFrameInTree(103));
  // hasFrame looks only at the root's own data, where 103 is absent.
  EXPECT_FALSE(finder.hasFrame(&ahead.root, 103));
  // 7 counts the root's 10 and 20 plus the child's 101 to 105.
  EXPECT_EQ(finder.countFramesInTree(&ahead.root, 1, 1000), 7);
  EXPECT_EQ(ahead.root.countTreeFramesIn(1, 1000), 7);
  // 15 to 102 holds 20, 101 and 102.
  EXPECT_EQ(ahead.root.countTreeFramesIn(15, 102), 3);
  // From 60, 20 is 40 away and 101 is 41, so 20 wins with either direction; from 61 the gaps are
  // 41 and 40, so 101 wins.
  EXPECT_EQ(finder.nearestFrameInTree(&ahead.root, 60, 0), 20);
  EXPECT_EQ(finder.nearestFrameInTree(&ahead.root, 61, 1), 101);

  // Frames 1 to 5 at offset -10 lie before frame 1 of the root: ignored.
  TwoLevels behind(-10);
  EXPECT_EQ(finder.nextFrameInTree(&behind.root, 20), -1);
  // -1 and 0 both start before the first frame and find 10.
  EXPECT_EQ(finder.nextFrameInTree(&behind.root, -1), 10);
  EXPECT_EQ(finder.nextFrameInTree(&behind.root, 0), 10);
  EXPECT_EQ(finder.previousFrameInTree(&behind.root, 10), -1);
  EXPECT_EQ(finder.lastFrameInTree(&behind.root), 20);
  EXPECT_EQ(finder.firstFrameInTree(&behind.root), 10);
  EXPECT_EQ(finder.countFramesInTree(&behind.root, -1, 20), 0);  // from no frame: nothing
  // A start below 1 is raised to the root's first frame, which leaves 10 and 20.
  EXPECT_EQ(finder.countFramesInTree(&behind.root, -5, 20), 2);
  EXPECT_EQ(finder.countFramesInTree(&behind.root, 0, 20), 2);

  // Counting: the end frame counts; nothing when it lies before the start.
  EXPECT_EQ(finder.countFramesInTree(&behind.root, 1, 20), 2);
  EXPECT_EQ(finder.countFramesInTree(&behind.root, 11, 9), 0);
  EXPECT_EQ(finder.countFramesInTree(&behind.root, 11, 19), 0);
  EXPECT_EQ(finder.countFramesInTree(&behind.root, 10, 10), 1);
  // An end of -1 counts nothing.
  EXPECT_EQ(finder.countFramesInTree(&behind.root, 1, -1), 0);
  EXPECT_EQ(behind.root.countTreeFramesIn(1, 20), 2);
  // 20 lies in 11 to 20 but not in 11 to 19.
  EXPECT_TRUE(behind.root.treeHasFrameIn(11, 20));
  EXPECT_FALSE(behind.root.treeHasFrameIn(11, 19));
  EXPECT_FALSE(behind.root.treeHasFrameIn(21, 400));
}

TEST(KagRangeFinder, AnimationWithoutMotionOrChildren) {
  KagAnim anim;
  KagDefaultRangeFinder finder;
  // On an empty animation each search gives -1, false or 0, for -1, for 0 and for ordinary frames.
  for (int f : {-1, 0, 1, 5}) {
    EXPECT_EQ(finder.previousFrameInTree(&anim, f), -1) << f;
    EXPECT_EQ(finder.nextFrameInTree(&anim, f), -1) << f;
    EXPECT_EQ(finder.nearestFrame(&anim, f, 0), -1) << f;
    EXPECT_EQ(finder.nearestFrameInTree(&anim, f, 1), -1) << f;
    EXPECT_EQ(finder.stepFramesInTree(&anim, f, 1), -1) << f;
    EXPECT_EQ(finder.stepFramesInTree(&anim, f, 0), -1) << f;
    // -1 is no frame, so it never has data either.
    EXPECT_FALSE(finder.hasFrame(&anim, f)) << f;
    EXPECT_FALSE(finder.hasFrameInTree(&anim, f)) << f;
    EXPECT_FALSE(anim.hasFrameInTree(f)) << f;
    EXPECT_EQ(anim.nearestFrameWithData(f), -1) << f;
  }
  EXPECT_EQ(finder.firstFrameInTree(&anim), -1);
  EXPECT_EQ(finder.lastFrameInTree(&anim), -1);
  EXPECT_EQ(finder.countFramesInTree(&anim, 1, 100), 0);
  EXPECT_FALSE(anim.treeHasFrames());
  EXPECT_FALSE(anim.treeHasFrameIn(1, 100));
  EXPECT_EQ(anim.countTreeFramesIn(1, 100), 0);
  EXPECT_EQ(anim.firstFrameInTree(), -1);
  EXPECT_EQ(anim.lastFrameInTree(), -1);
}

TEST(KagRangeFinder, WalksStopAtTheEnd) {
  KaMotion motion, childMotion;
  // The root has data at 1, 2 and 3; the child, at offset 0, only at 4.
  fill(motion, {1, 2, 3});
  fill(childMotion, {4});
  KagAnim anim, child;
  anim.setMotion(&motion);
  child.setMotion(&childMotion);
  KagDefaultRangeFinder finder;
  struct Row {
    int f, n, own, tree;
  } rows[] = {
      // A step past the last frame with data gives -1 and never starts again.
      {2, 1, 3, 3},  {2, 2, -1, -1}, {2, 3, -1, -1}, {2, 4, -1, -1}, {-1, 1, -1, -1},
      {0, 2, 2, 2},  {3, 1, -1, -1},
      // No steps: f itself for one animation; in the tree f only when something has data there.
      {4, 0, 4, 4},  {2, 0, 2, 2},   {9, 0, 9, -1},  {9, -3, 9, -1},
  };
  // A row's tree column holds the value for the root alone, with three cases patched below: two
  // for the added child, one where the row already holds the value with the child.
  auto check = [&](bool withChild) {
    for (const Row& row : rows) {
      EXPECT_EQ(finder.stepFrames(&anim, row.f, row.n), row.own) << row.f << " " << row.n;
      int tree = row.tree;
      // With the child, frame 4 follows 3: two steps from 2 and one step from 3 both reach 4.
      if (withChild && row.f == 2 && row.n == 2) tree = 4;
      if (withChild && row.f == 3 && row.n == 1) tree = 4;
      // Without the child nothing has data at 4, so zero steps from 4 give -1 in the tree.
      if (!withChild && row.f == 4 && row.n == 0) tree = -1;
      EXPECT_EQ(finder.stepFramesInTree(&anim, row.f, row.n), tree) << row.f << " " << row.n << " " << withChild;
      EXPECT_EQ(anim.stepFramesInTree(row.f, row.n), tree);
    }
  };
  check(false);
  anim.addChild(&child);
  check(true);
  // Frame 4 has data only in the child: the tree step with no steps finds it.
  EXPECT_EQ(finder.stepFramesInTree(&anim, 4, 0), 4);
  // hasFrame still says no, since 4 is not in the root's own data.
  EXPECT_FALSE(finder.hasFrame(&anim, 4));
}

TEST(KagRangeFinder, FirstFrameNumberOfEachAnimation) {
  KaMotion motion, childMotion;
  fill(motion, {2, 6, 9});
  fill(childMotion, {1, 3, 8});
  KagAnim anim, child;
  anim.setMotion(&motion);
  child.setMotion(&childMotion);
  // Own frame 2 lies below the root's first frame number 4, which leaves 6 and 9.
  anim.firstFrame = 4;
  child.firstFrame = 2;
  // The child's 3 and 8 move to 4 and 9 with offset 1, so the tree has 4, 6 and 9.
  child.frameOffset = 1;
  anim.addChild(&child);
  KagDefaultRangeFinder finder;
  // The child offers 4 and 9 (its 1 is below its own first frame number).
  EXPECT_EQ(finder.firstFrameInTree(&anim), 4);
  EXPECT_EQ(finder.nextFrameInTree(&anim, -1), 4);
  EXPECT_EQ(finder.nextFrameInTree(&anim, 4), 6);
  EXPECT_EQ(finder.previousFrameInTree(&anim, 6), 4);
  EXPECT_EQ(finder.previousFrameInTree(&anim, 4), -1);
  // 9 counts once although root and child both have it.
  EXPECT_EQ(finder.countFramesInTree(&anim, 1, 9), 3);
  EXPECT_EQ(anim.countTreeFramesIn(1, 9), 3);
  EXPECT_EQ(finder.lastFrameInTree(&anim), 9);
}

TEST(KagRangeFinder, CollectFrameRanges) {
  KaMotion rootMotion, aMotion, bMotion;
  fill(rootMotion, {10, 20});
  fill(aMotion, {3, 4});
  fill(bMotion, {2, 30});
  KagAnim root, a, b, empty;
  root.setMotion(&rootMotion);
  a.setMotion(&aMotion);
  b.setMotion(&bMotion);
  a.frameOffset = -5;
  b.frameOffset = 7;
  empty.frameOffset = 3;
  root.addChild(&a);
  root.addChild(&empty);
  a.addChild(&b);
  std::map<KagAnim*, std::pair<int, int>> table;
  table[&empty] = {111, 222};  // kept
  // b gives (2, 30); a merges its own 3 and 4 with b's 9 to 37 into (3, 37); the root merges its
  // own 10 to 20 with a's -2 to 32 and empty's 114 to 225, taken from the prefilled entry.
  KagDefaultRangeFinder().collectFrameRanges(table, root);
  EXPECT_EQ(table[&b], (std::pair<int, int>(2, 30)));
  EXPECT_EQ(table[&a], (std::pair<int, int>(3, 37)));
  EXPECT_EQ(table[&empty], (std::pair<int, int>(111, 222)));
  EXPECT_EQ(table[&root], (std::pair<int, int>(-2, 225)));
  EXPECT_EQ(table.size(), 4u);

  std::map<KagAnim*, std::pair<int, int>> alone;
  KagDefaultRangeFinder().collectFrameRanges(alone, &empty);
  // An animation with no motion and no children gives first -1 and last 0.
  EXPECT_EQ(alone[&empty], (std::pair<int, int>(-1, 0)));
}

// A finder that sees data at every multiple of 10 in every animation: the
// searches learn about frames only through the finder.
class EveryTenth : public KagRangeFinder {
public:
  bool hasMotion(const KagAnim*) const override { return true; }
  // Previous is the largest multiple of 10 below f, and -1 at or below 10: f = 30 gives 29 / 10 *
  // 10 = 20.
  int previousFrame(const KagAnim*, int f) const override { return f > 10 ? (f - 1) / 10 * 10 : -1; }
  // Next is the smallest multiple of 10 above f, starting from 10, and -1 once f reaches 50: f =
  // 10 gives 20.
  int nextFrame(const KagAnim*, int f) const override { return f < 50 ? std::max(f, 0) / 10 * 10 + 10 : -1; }
  int lastFrame(const KagAnim*) const override { return 50; }
};

TEST(KagRangeFinder, AnotherFinderChangesEverySearch) {
  KagAnim root, child;
  child.frameOffset = 5;
  root.addChild(&child);
  EveryTenth finder;
  EXPECT_TRUE(finder.hasFrame(&root, 30));
  EXPECT_EQ(finder.stepFrames(&root, 30, 2), 50);
  // The child's multiples of 10 show shifted by 5: from 10 the root offers 20 and the child 15.
  EXPECT_EQ(finder.nextFrameInTree(&root, 10), 15);
  EXPECT_EQ(finder.previousFrameInTree(&root, 30), 25);
  EXPECT_EQ(finder.lastFrameInTree(&root), 55);
  // 1 to 30 holds the root's 10, 20 and 30 and the child's 15 and 25.
  EXPECT_EQ(finder.countFramesInTree(&root, 1, 30), 5);
  // From 33, 35 is 2 away and 30 is 3 away.
  EXPECT_EQ(finder.nearestFrameInTree(&root, 33, 0), 35);
}

// ---- random trees against a reference built on frame sets ----

namespace {

// One animation of the reference: its own frame ids (none without a motion),
// its first frame number, its offset and its children.
struct RefNode {
  bool hasMotion = false;
  std::vector<int> ids;
  // First frame number: own ids below it are not searched and child frames below it are dropped.
  int first = 1;
  int offset = 0;
  std::vector<int> children;
};

class Reference {
public:
  // Sets are built from the last node backwards because every node's parent has a smaller index,
  // so each child's set exists before its parent's. nodes_ keeps a reference, so the vector passed
  // in must outlive the Reference.
  explicit Reference(const std::vector<RefNode>& nodes) : nodes_(nodes) {
    sets_.resize(nodes.size());
    for (int i = int(nodes.size()) - 1; i >= 0; --i) {
      const RefNode& n = nodes[size_t(i)];
      std::set<int>& s = sets_[size_t(i)];
      for (int id : own(i)) s.insert(id);
      for (int c : n.children)
        for (int x : sets_[size_t(c)]) {
          int g = x + nodes[size_t(c)].offset;
          // A child frame enters the parent's set at x + offset, and only if it reaches the
          // parent's first frame number.
          if (g >= n.first) s.insert(g);
        }
    }
  }

  // Own frames the searches consider, and every frame of the subtree.
  std::set<int> own(int i) const {
    std::set<int> s;
    const RefNode& n = nodes_[size_t(i)];
    if (n.hasMotion)
      for (int id : n.ids)
        if (id >= n.first) s.insert(id);
    return s;
  }
  const std::set<int>& tree(int i) const { return sets_[size_t(i)]; }

  // Smallest element above f, or -1 when there is none.
  static int after(const std::set<int>& s, int f) {
    auto it = s.upper_bound(f);
    return it == s.end() ? -1 : *it;
  }
  // Largest element below f, or -1 when there is none.
  static int before(const std::set<int>& s, int f) {
    auto it = s.lower_bound(f);
    return it == s.begin() ? -1 : *std::prev(it);
  }
  // The search starts no lower than first - 1, so the result never lies below the node's first
  // frame number: f = -1 with first 5 searches above 4.
  int next(const std::set<int>& s, int i, int f) const { return after(s, std::max(f, nodes_[size_t(i)].first - 1)); }
  // -1 means no frame, so it never has data.
  bool has(const std::set<int>& s, int f) const { return f != -1 && s.count(f) > 0; }

  // An exact hit wins; otherwise the closer side wins, a missing side yields the other, and a tie
  // goes to the later frame for direction 0 and the earlier for 1.
  int nearest(const std::set<int>& s, int i, int f, int direction) const {
    if (has(s, f)) return f;
    int p = before(s, f), n = next(s, i, f);
    if (n == -1) return p;
    if (p == -1) return n;
    if (f - p == n - f) return direction == 0 ? n : p;
    return f - p < n - f ? p : n;
  }
  int stepOwn(int i, int f, int n) const {
    std::set<int> s = own(i);
    for (int k = 0; k < n && f != -1; ++k) f = next(s, i, f);
    return f;
  }
  // Zero or negative steps keep f only when the tree has data there.
  int stepTree(int i, int f, int n) const {
    if (f == -1) return -1;
    if (n <= 0) return has(tree(i), f) ? f : -1;
    for (int k = 0; k < n && f != -1; ++k) f = next(tree(i), i, f);
    return f;
  }
  // The largest own id, or 0 without ids, raised by each non-empty child's last frame plus its
  // offset; own ids below the first frame number still count here.
  int last(int i) const {
    if (tree(i).empty()) return -1;
    const RefNode& n = nodes_[size_t(i)];
    int l = n.hasMotion && !n.ids.empty() ? n.ids.back() : 0;
    for (int c : n.children)
      if (!tree(c).empty()) l = std::max(l, last(c) + nodes_[size_t(c)].offset);
    return l;
  }
  int count(int i, int from, int to) const {
    if (from == -1 || to == -1 || tree(i).empty()) return 0;
    // Counts frames in (s, to], where s is one below the larger of from and the first frame
    // number, so from 10 to 10 counts frame 10.
    int s = std::max(from, nodes_[size_t(i)].first) - 1;
    int c = 0;
    for (int x : tree(i)) c += x > s && x <= to;
    return c;
  }
  // Children are filled in first; a child whose first is -1 adds nothing, and emplace leaves an
  // existing entry unchanged, matching the prefilled row kept by collectFrameRanges.
  void ranges(std::map<int, std::pair<int, int>>& table, int i) const {
    const RefNode& n = nodes_[size_t(i)];
    std::set<int> s = own(i);
    int first = s.empty() ? -1 : *s.begin();
    int lastId = n.hasMotion && !n.ids.empty() ? n.ids.back() : 0;
    for (int c : n.children) {
      ranges(table, c);
      std::pair<int, int> r = table[c];
      if (r.first == -1) continue;
      int o = nodes_[size_t(c)].offset;
      if (first == -1) {
        first = r.first + o;
        lastId = r.second + o;
      } else {
        first = std::min(first, r.first + o);
        lastId = std::max(lastId, r.second + o);
      }
    }
    table.emplace(i, std::make_pair(first, lastId));
  }
  // The frame each animation takes when the root is set to f.
  void frames(std::vector<int>& out, int i, int f) const {
    out[size_t(i)] = f;
    for (int c : nodes_[size_t(i)].children) {
      // A child gets its parent's frame minus its offset, or -1 when the parent's frame or the
      // result is below 1.
      int g = f < 1 ? -1 : f - nodes_[size_t(c)].offset;
      frames(out, c, g >= 1 ? g : -1);
    }
  }
  // The offsets from node i up to (not including) the root.
  int offsetToRoot(int i, const std::vector<int>& parents) const {
    int sum = 0;
    // The walk stops on reaching node 0, so parents[0] is never read.
    for (; i != 0; i = parents[size_t(i)]) sum += nodes_[size_t(i)].offset;
    return sum;
  }

private:
  const std::vector<RefNode>& nodes_;
  std::vector<std::set<int>> sets_;
};

// A text dump of the tree for SCOPED_TRACE, so a failing check shows the tree that caused it.
std::string describe(const std::vector<RefNode>& nodes, const std::vector<int>& parents) {
  std::ostringstream out;
  for (size_t i = 0; i < nodes.size(); ++i) {
    out << "#" << i << " parent " << (i ? parents[i] : -1) << " offset " << nodes[i].offset << " first "
        << nodes[i].first << (nodes[i].hasMotion ? " ids" : " no motion");
    for (int id : nodes[i].ids) out << " " << id;
    out << "\n";
  }
  return out.str();
}

}  // namespace

TEST(KagRangeFinder, RandomTreesAgreeWithTheReference) {
  // A fixed seed gives the same trees on every run.
  std::mt19937 rng(20261214);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  KagDefaultRangeFinder finder;
  int mismatches = 0;
  // Stops early after 10 mismatches to keep the output short.
  for (int round = 0; round < 150 && mismatches < 10; ++round) {
    int count = uniform(1, 6);
    std::vector<RefNode> nodes(static_cast<size_t>(count));
    std::vector<int> parents(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
      RefNode& n = nodes[size_t(i)];
      if (i > 0) {
        // A parent always has a smaller index, which the Reference's backward build relies on.
        parents[size_t(i)] = uniform(0, i - 1);
        nodes[size_t(parents[size_t(i)])].children.push_back(i);
        n.offset = uniform(-8, 25);
      }
      // Repeated 1s make first frame number 1 the common case.
      const int firsts[] = {1, 1, 1, 2, 5};
      n.first = firsts[uniform(0, 4)];
      // kind 0 or 1 gives no motion, 2 a motion without frames, and 3 to 9 frames at random ids 1
      // to 30 with a random density.
      int kind = uniform(0, 9);
      n.hasMotion = kind >= 2;
      if (kind >= 3) {
        int density = uniform(5, 60);
        for (int id = 1; id <= 30; ++id)
          if (uniform(0, 99) < density) n.ids.push_back(id);
      }
    }
    Reference ref(nodes);

    std::vector<std::unique_ptr<KaMotion>> motions;
    // Each animation and motion lives in its own heap object, so its address stays fixed while the
    // tree points at it.
    std::vector<std::unique_ptr<KagAnim>> anims;
    for (const RefNode& n : nodes) {
      anims.push_back(std::make_unique<KagAnim>());
      KagAnim& a = *anims.back();
      a.firstFrame = n.first;
      a.frameOffset = n.offset;
      if (n.hasMotion) {
        motions.push_back(std::make_unique<KaMotion>());
        for (int id : n.ids) motions.back()->appendFrame(KaFrame(id, 1));
        a.setMotion(motions.back().get());
      }
    }
    for (int i = 1; i < count; ++i) anims[size_t(parents[size_t(i)])]->addChild(anims[size_t(i)].get());
    SCOPED_TRACE(describe(nodes, parents));

    for (int i = 0; i < count; ++i) {
      const KagAnim* a = anims[size_t(i)].get();
      const std::set<int> own = ref.own(i);
      const std::set<int>& tree = ref.tree(i);
      // Counts every mismatch but reports only the first 10.
      auto expectSame = [&](int got, int want, const char* what, int f, int n) {
        if (got == want) return;
        if (++mismatches <= 10)
          ADD_FAILURE() << what << " of #" << i << " at " << f << " (" << n << "): " << got << ", reference " << want;
      };
      expectSame(finder.firstFrameInTree(a), tree.empty() ? -1 : *tree.begin(), "firstFrameInTree", 0, 0);
      expectSame(a->firstFrameInTree(), tree.empty() ? -1 : *tree.begin(), "KagAnim::firstFrameInTree", 0, 0);
      expectSame(finder.lastFrameInTree(a), ref.last(i), "lastFrameInTree", 0, 0);
      expectSame(a->lastFrameInTree(), ref.last(i), "KagAnim::lastFrameInTree", 0, 0);
      expectSame(a->treeHasFrames(), !tree.empty(), "treeHasFrames", 0, 0);
      expectSame(a->firstFrameWithData(), own.empty() ? -1 : *own.begin(), "firstFrameWithData", 0, 0);
      for (int f = -1; f <= 75; ++f) {
        expectSame(finder.previousFrame(a, f), Reference::before(own, f), "previousFrame", f, 0);
        expectSame(finder.nextFrame(a, f), ref.next(own, i, f), "nextFrame", f, 0);
        expectSame(finder.hasFrame(a, f), ref.has(own, f), "hasFrame", f, 0);
        expectSame(finder.previousFrameInTree(a, f), Reference::before(tree, f), "previousFrameInTree", f, 0);
        expectSame(a->previousFrameInTree(f), Reference::before(tree, f), "KagAnim::previousFrameInTree", f, 0);
        expectSame(finder.nextFrameInTree(a, f), ref.next(tree, i, f), "nextFrameInTree", f, 0);
        expectSame(finder.hasFrameInTree(a, f), ref.has(tree, f), "hasFrameInTree", f, 0);
        expectSame(a->hasFrameInTree(f), ref.has(tree, f), "KagAnim::hasFrameInTree", f, 0);
        for (int direction : {0, 1}) {
          expectSame(finder.nearestFrame(a, f, direction), ref.nearest(own, i, f, direction), "nearestFrame", f,
                     direction);
          expectSame(a->nearestFrameWithData(f, direction), ref.nearest(own, i, f, direction),
                     "KagAnim::nearestFrameWithData", f, direction);
          expectSame(finder.nearestFrameInTree(a, f, direction), ref.nearest(tree, i, f, direction),
                     "nearestFrameInTree", f, direction);
          expectSame(a->nearestFrameInTree(f, direction), ref.nearest(tree, i, f, direction),
                     "KagAnim::nearestFrameInTree", f, direction);
        }
        for (int n : {-1, 0, 1, 2, 3, 8}) {
          // stepFrames with zero or negative steps returns f unchanged, whether or not it has
          // data, unlike the tree step.
          expectSame(finder.stepFrames(a, f, n), n <= 0 ? f : ref.stepOwn(i, f, n), "stepFrames", f, n);
          expectSame(finder.stepFramesInTree(a, f, n), ref.stepTree(i, f, n), "stepFramesInTree", f, n);
          expectSame(a->stepFramesInTree(f, n), ref.stepTree(i, f, n), "KagAnim::stepFramesInTree", f, n);
        }
        for (int to : {-1, f, f + 1, f + 9, 80}) {
          expectSame(finder.countFramesInTree(a, f, to), ref.count(i, f, to), "countFramesInTree", f, to);
          // countTreeFramesIn is only called with a start of 0 or more.
          int from = std::max(f, 0);
          int inRange = ref.count(i, from, to);
          expectSame(a->countTreeFramesIn(from, to), inRange, "KagAnim::countTreeFramesIn", from, to);
          expectSame(a->treeHasFrameIn(from, to), inRange > 0, "KagAnim::treeHasFrameIn", from, to);
        }
      }
    }

    // Frame ranges of the whole tree.
    std::map<KagAnim*, std::pair<int, int>> table;
    finder.collectFrameRanges(table, anims[0].get());
    std::map<int, std::pair<int, int>> want;
    ref.ranges(want, 0);
    for (int i = 0; i < count; ++i)
      if (table[anims[size_t(i)].get()] != want[i] && ++mismatches <= 10)
        ADD_FAILURE() << "collectFrameRanges of #" << i;

    // Frames set on the root, and frame numbers between the root and each animation.
    for (int f : {-1, 0, 1, 7, 20, 40}) {
      anims[0]->setFrame(f);
      std::vector<int> frames(static_cast<size_t>(count));
      // The reference gives each node the root's frame minus the offsets on its way down, with -1
      // below frame 1.
      ref.frames(frames, 0, f);
      for (int i = 0; i < count; ++i)
        if (*anims[size_t(i)]->frame != frames[size_t(i)] && ++mismatches <= 10)
          ADD_FAILURE() << "setFrame(" << f << ") gives #" << i << " " << *anims[size_t(i)]->frame << ", reference "
                        << frames[size_t(i)];
    }
    for (int i = 0; i < count; ++i) {
      int sum = ref.offsetToRoot(i, parents);
      // Converting frame 10 up to the root adds the offsets on the way; converting down subtracts
      // them.
      if ((anims[0]->toAncestorFrame(anims[size_t(i)].get(), 10) != 10 + sum ||
           anims[0]->toDescendantFrame(*anims[size_t(i)], 10) != 10 - sum) &&
          ++mismatches <= 10)
        ADD_FAILURE() << "frame numbers of #" << i;
    }
  }
  // Any mismatch counted in any round fails the test here, even those not reported one by one.
  EXPECT_EQ(mismatches, 0);
}

}  // namespace ZTCL_TEST_FILE_ID
