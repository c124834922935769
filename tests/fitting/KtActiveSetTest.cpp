// Sets of active system variables: the ordered index under activation and
// deactivation, the whole-set operations, copies with bounds, names and
// dependents lists, the bone-driven forms and the printers.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "analysis_kit/KtDofAxis.h"
#include "base/KtDoubleLinkedList.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// The 0-based indices in order, and the positions of variables 1 .. n.
std::vector<int> orderOf(const KtActiveSet& s) { return std::vector<int>(s.order, s.order + s.activeCount); }
// Each variable's position is 0 when it is inactive, and otherwise its 1-based rank in order.
std::vector<int> positionsOf(const KtActiveSet& s) { return std::vector<int>(s.position, s.position + s.n); }

// The invariant, from the flags alone.
::testing::AssertionResult indexConsistent(const KtActiveSet& s) {
  // The active flags are walked in index order, so order must be ascending. Each active variable
  // must fill the next slot with position count+1, each inactive one must have position 0, and the
  // total must equal activeCount.
  int count = 0;
  for (int i = 0; i < s.n; ++i) {
    if (s.active[i]) {
      if (count >= s.activeCount || s.order[count] != i || s.position[i] != count + 1)
        return ::testing::AssertionFailure() << "variable " << i + 1 << " misplaced";
      ++count;
    } else if (s.position[i] != 0) {
      return ::testing::AssertionFailure() << "inactive variable " << i + 1 << " has a position";
    }
  }
  if (count != s.activeCount) return ::testing::AssertionFailure() << "count " << s.activeCount << " vs " << count;
  return ::testing::AssertionSuccess();
}

// Captures what printVariable writes, and optionally its return value.
std::string printedVariable(const KtActiveSet& s, int v, int* result = nullptr) {
  std::ostringstream out;
  int r = s.printVariable(out, v);
  if (result) *result = r;
  return out.str();
}

}  // namespace

TEST(KtActiveSet, ConstructionDefaults) {
  KtActiveSet s(3);
  EXPECT_EQ(s.n, 3);
  EXPECT_EQ(s.activeCount, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.dependents[i], nullptr);
    EXPECT_EQ(s.boundKind[i], 0);
    // Both bound states start at −1 and each value starts at 1.0.
    EXPECT_EQ(s.lowerState[i], -1.0);
    EXPECT_EQ(s.upperState[i], -1.0);
    EXPECT_TRUE(s.name[i].isNull());
    EXPECT_EQ(s.active[i], 0);
    EXPECT_EQ(s.available[i], 1);
    EXPECT_EQ(s.value[i], 1.0);
    EXPECT_EQ(s.position[i], 0);
  }
  // A zero-size set and a default-built set leave the arrays null.
  KtActiveSet none(0);
  EXPECT_EQ(none.active, nullptr);
  EXPECT_EQ(KtActiveSet().order, nullptr);
}

TEST(KtActiveSet, ActivationKeepsTheOrderAndPositions) {
  KtActiveSet s(5);
  // Activating 4, 2, 5 in that order still yields the ascending order {1,3,4}, with positions
  // {0,1,0,2,3}.
  s.activate(4);
  s.activate(2);
  s.activate(5);
  EXPECT_EQ(orderOf(s), std::vector<int>({1, 3, 4}));
  EXPECT_EQ(positionsOf(s), std::vector<int>({0, 1, 0, 2, 3}));
  // Deactivating variable 2 moves the later entries down one slot, lowers their positions by 1 and
  // zeroes the vacated slot.
  s.deactivate(2);
  EXPECT_EQ(orderOf(s), std::vector<int>({3, 4}));
  EXPECT_EQ(positionsOf(s), std::vector<int>({0, 0, 0, 1, 2}));
  EXPECT_EQ(s.order[2], 0);

  // Already active, unavailable, inactive or out of range: nothing changes.
  s.available[0] = 0;
  s.activate(4);
  s.activate(1);
  s.deactivate(3);
  s.activate(0);
  s.activate(6);
  s.deactivate(-1);
  EXPECT_EQ(orderOf(s), std::vector<int>({3, 4}));
  EXPECT_TRUE(indexConsistent(s));

  // The valued form stores the value whether or not it activates.
  s.activate(1, 7.5);
  s.activate(4, 2.5);
  EXPECT_EQ(s.active[0], 0);
  EXPECT_EQ(s.value[0], 7.5);
  EXPECT_EQ(s.value[3], 2.5);
}

TEST(KtActiveSet, RandomActivationsKeepTheInvariant) {
  // A fixed seed makes the 2000 random steps repeatable.
  std::mt19937 rng(7);
  KtActiveSet s(30);
  for (int step = 0; step < 2000; ++step) {
    int v = int(rng() % 30) + 1;
    if (rng() % 2)
      s.activate(v);
    else
      s.deactivate(v);
    ASSERT_TRUE(indexConsistent(s)) << "step " << step;
  }
}

TEST(KtActiveSet, WholeSetOperations) {
  KtActiveSet s(4);
  s.activate(1);
  s.available[1] = 0;
  // invert flips only the available variables: 1 goes off, 2 stays off because it is unavailable,
  // and 3 and 4 come on, giving {2,3}.
  s.invert();
  EXPECT_EQ(orderOf(s), std::vector<int>({2, 3}));
  EXPECT_TRUE(indexConsistent(s));

  s.clear();
  EXPECT_EQ(s.activeCount, 0);
  // The flag is set directly. activateAllAvailable keeps it and rebuilds the order from the flags.
  s.active[1] = 1;  // active although unavailable: stays
  s.activateAllAvailable();
  EXPECT_EQ(orderOf(s), std::vector<int>({0, 1, 2, 3}));

  KtActiveSet other(4);
  other.activate(1);
  other.activate(3);
  // intersect keeps the variables active in both sets: {0,1,2,3} with {0,2} gives {0,2}.
  s.intersect(other);
  EXPECT_EQ(orderOf(s), std::vector<int>({0, 2}));
  EXPECT_TRUE(indexConsistent(s));

  KtActiveSet target(4);
  target.available[0] = 0;
  other.activate(4);
  // addFrom adds other's active {0,2,3} where the target allows them, and the unavailable 0 is
  // skipped.
  target.addFrom(other);
  EXPECT_EQ(orderOf(target), std::vector<int>({2, 3}));
  EXPECT_TRUE(indexConsistent(target));
}

TEST(KtActiveSet, CopiesCarryBoundsNamesAndReversedDependents) {
  KpBone a("a", "ReferenceSystemZero", KtPose(), nullptr, 1), b("b", "a", KtPose(), nullptr, 2);
  KtActiveSet s(4);
  // Each bound kind copies only its own bounds and states, and resets the others to −1. Upper-only
  // drops lower state 5, no-bound drops both 4s, and lower-only drops the upper state.
  s.boundKind[0] = KtActiveSet::kUpperOnly;
  s.upperBound[0] = 3;
  s.upperState[0] = -0.5;
  s.lowerBound[0] = 99;
  s.lowerState[0] = 5;
  s.boundKind[1] = KtActiveSet::kNoBound;
  s.lowerState[1] = s.upperState[1] = 4;
  s.boundKind[2] = KtActiveSet::kBothBounds;
  s.lowerBound[2] = -1;
  s.lowerState[2] = -2;
  s.upperBound[2] = 1;
  s.upperState[2] = -3;
  s.boundKind[3] = KtActiveSet::kLowerOnly;
  s.lowerBound[3] = -8;
  s.lowerState[3] = -4;
  s.setName(2, "knee");
  s.activate(3, 0.25);
  s.addDependent(1, &a);
  s.addDependent(1, &b);

  KtActiveSet copy(2);
  // Assigning into a smaller set takes the source's size of 4.
  copy = s;
  EXPECT_EQ(copy.n, 4);
  EXPECT_EQ(orderOf(copy), std::vector<int>({2}));
  EXPECT_EQ(positionsOf(copy), positionsOf(s));
  EXPECT_EQ(copy.value[2], 0.25);
  EXPECT_EQ(copy.upperBound[0], 3);
  EXPECT_EQ(copy.upperState[0], -0.5);
  EXPECT_EQ(copy.lowerState[0], -1.0);
  EXPECT_EQ(copy.lowerState[1], -1.0);
  EXPECT_EQ(copy.upperState[1], -1.0);
  EXPECT_EQ(copy.lowerBound[2], -1);
  EXPECT_EQ(copy.lowerState[2], -2);
  EXPECT_EQ(copy.upperBound[2], 1);
  EXPECT_EQ(copy.upperState[2], -3);
  EXPECT_EQ(copy.lowerBound[3], -8);
  EXPECT_EQ(copy.upperState[3], -1.0);
  EXPECT_STREQ(copy.name[1].chars(), "knee");
  // addDependent puts the newest bone first (b, a), and copying reverses each list to a, b.
  EXPECT_EQ(dependentsOf(s, 1), std::vector<KpBone*>({&b, &a}));
  EXPECT_EQ(dependentsOf(copy, 1), std::vector<KpBone*>({&a, &b}));

  KtActiveSet constructed(s);
  EXPECT_EQ(dependentsOf(constructed, 1), std::vector<KpBone*>({&a, &b}));

  KtActiveSet& self = s;
  // Self-assignment leaves everything unchanged, including the dependents' order.
  s = self;
  EXPECT_EQ(s.n, 4);
  EXPECT_EQ(orderOf(s), std::vector<int>({2}));
  EXPECT_EQ(dependentsOf(s, 1), std::vector<KpBone*>({&b, &a}));
  EXPECT_STREQ(s.name[1].chars(), "knee");

  // setName replaces an earlier name.
  s.setName(2, "ankle");
  EXPECT_STREQ(s.name[1].chars(), "ankle");

  // release frees the arrays and sets the size to 0.
  s.release();
  EXPECT_EQ(s.n, 0);
  EXPECT_EQ(s.dependents, nullptr);
}

TEST(KtActiveSet, RemoveDependent) {
  KpBone a("a", "r", KtPose(), nullptr, 1), b("b", "r", KtPose(), nullptr, 2), c("c", "r", KtPose(), nullptr, 3),
      stranger("d", "r", KtPose(), nullptr, 4);
  KtActiveSet s(2);
  s.addDependent(2, &a);
  s.addDependent(2, &b);
  s.addDependent(2, &c);  // list: c, b, a
  // removeDependent returns the list's head after removal, and an unknown bone leaves the list as
  // it was.
  EXPECT_EQ(s.removeDependent(2, &stranger), s.dependents[1]);
  EXPECT_EQ(dependentsOf(s, 2), std::vector<KpBone*>({&c, &b, &a}));
  s.removeDependent(2, &b);
  EXPECT_EQ(dependentsOf(s, 2), std::vector<KpBone*>({&c, &a}));
  KtActiveSetNode* head = s.removeDependent(2, &c);
  EXPECT_EQ(head, s.dependents[1]);
  EXPECT_EQ(head->bone, &a);
  // Removing the last bone empties the list, and removing it again still returns null.
  EXPECT_EQ(s.removeDependent(2, &a), nullptr);
  EXPECT_EQ(s.removeDependent(2, &a), nullptr);

  s.addDependent(1, &a);
  s.freeLists();
  EXPECT_EQ(s.dependents[0], nullptr);
}

TEST(KtActiveSet, ActiveListHoldsNewNumbersAscending) {
  KtActiveSet s(6);
  s.activate(5);
  s.activate(2);
  // activeList returns a new list of heap ints holding the 1-based numbers, ascending. The caller
  // frees every int and then the list.
  KtDoubleLinkedList* list = s.activeList();
  std::vector<int> numbers;
  for (KtDLListRange r(list); !r.done(); r.next()) numbers.push_back(*static_cast<int*>(r.data()));
  EXPECT_EQ(numbers, std::vector<int>({2, 5}));
  while (KtDLListNode* node = list->head()) delete static_cast<int*>(list->remove(node));
  delete list;
}

TEST(KtActiveSet, BonesActivateTheVariablesThatMoveThem) {
  // root <- upper <- lower; upper turns with 1, lower with 2, twists with 5
  // and is stretched by 6 and moved by the expression 3·x4 + x7.
  KpBone root("ReferenceSystemZero", "ReferenceSystemZero", KtPose(), nullptr, 0);
  KpBone upper("upper", "ReferenceSystemZero", KtPose(), nullptr, 1);
  KpBone lower("lower", "upper", KtPose(), nullptr, 2);
  // No evaluation order is built, so the parent links are set by hand.
  upper.parent = &root;
  lower.parent = &upper;
  lower.bodyType = 3;
  lower.twistVariable = 5;
  lower.stretchVariable = 6;
  const uint32_t terms[] = {4, 7};
  const double coefficients[] = {0, 3, 1};
  KtDoubleLinkedList upperAxes, lowerAxes;
  upperAxes.append(new KtDofAxis(1, 0, 1));
  // A record with variable −1 is constant and activates nothing.
  upperAxes.append(new KtDofAxis(0, 1, -1, nullptr, coefficients));
  lowerAxes.append(new KtDofAxis(1, 2, 2));
  // The record with variable −3 activates its term variables 4 and 7, which are indices 3 and 6.
  lowerAxes.append(new KtDofAxis(0, 0, -3, terms, coefficients));
  upper.addDofs(upperAxes);
  lower.addDofs(lowerAxes);
  ASSERT_EQ(lower.dofs->next->var, -3);

  KtActiveSet s(8);
  // addRecord on lower adds 2, 4, 7, twist 5 and stretch 6, which are indices 1, 3, 6, 4 and 5. It
  // does not walk to the parents.
  s.addRecord(&lower);
  EXPECT_EQ(orderOf(s), std::vector<int>({1, 3, 4, 5, 6}));
  // setFromList clears the set, then walks up the parent links, so upper alone gives only index 0.
  s.setFromList(&upper);
  EXPECT_EQ(orderOf(s), std::vector<int>({0}));
  s.setFromList(&lower);
  EXPECT_EQ(orderOf(s), std::vector<int>({0, 1, 3, 4, 5, 6}));
  EXPECT_TRUE(indexConsistent(s));
  // A null bone leaves the set empty.
  s.setFromList(nullptr);
  EXPECT_EQ(s.activeCount, 0);

  // Parent links that loop visit every bone once.
  root.parent = &lower;
  s.setFromList(&upper);
  EXPECT_EQ(orderOf(s), std::vector<int>({0, 1, 3, 4, 5, 6}));
}

TEST(KtActiveSet, Printers) {
  KtActiveSet s(3);
  s.activate(2, 0.5);
  s.boundKind[0] = KtActiveSet::kBothBounds;
  s.lowerBound[0] = -1.5;
  s.upperBound[0] = 2;
  s.boundKind[1] = KtActiveSet::kLowerOnly;
  s.lowerBound[1] = -3;
  s.boundKind[2] = KtActiveSet::kUpperOnly;
  s.upperBound[2] = 4;
  s.setName(3, "elbow");
  int result = 5;
  // Each line gives the number, value, active flag, position, bound kind and that kind's bounds,
  // then the name if one is set. Both bounds print as kind 2, lower-only as −1 and upper-only as
  // 1, and success returns 0.
  EXPECT_EQ(printedVariable(s, 1, &result), "1  1  0  0  2  -1.5  2");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(printedVariable(s, 2), "2  0.5  1  1  -1  -3");
  EXPECT_EQ(printedVariable(s, 3), "3  1  0  0  1  4  elbow");
  // A number outside 1..n writes nothing and returns −1.
  EXPECT_EQ(printedVariable(s, 0, &result), "");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(printedVariable(s, 4, &result), "");
  EXPECT_EQ(result, -1);

  std::ostringstream out;
  // print writes n and activeCount, then one line per variable, joined by newlines with no
  // trailing newline.
  s.print(out);
  EXPECT_EQ(out.str(), "3  1\n1  1  0  0  2  -1.5  2\n2  0.5  1  1  -1  -3\n3  1  0  0  1  4  elbow");
}

}  // namespace ZTCL_TEST_FILE_ID
