// Body record flags of an animation: selection and its order, the current
// body, marks and draw attributes, counts, and the group hides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/animation/AnimTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Logs every hide and show that reaches it through the virtual slots.
class LoggingAnim : public KagAnim {
public:
  using KagAnim::KagAnim;
  // Tests the per-body records of KagAnim over a six-body tree: selection with its ordering
  // stamps, the current body, hidden bodies, marks, draw attributes, children attached to bodies,
  // and the group hide operations. LoggingAnim overrides the virtual hideBody and showBody so that
  // each group operation can be checked by the exact order of the calls it makes. It logs a hidden
  // id as is and a shown id as -100 - id. The fixture builds the tree, with its mapping, before
  // each test. It restores the static selection counter afterwards, because SelectionOrder sets
  // that counter directly.
  void hideBody(int id) override {
    log.push_back(id);
    KagAnim::hideBody(id);
  }
  void showBody(int id) override {
    // A show is stored as -100 - id so it can never match a hidden id in the same log: showing
    // body 3 logs -103.
    log.push_back(-id - 100);
    KagAnim::showBody(id);
  }
  // Returns the log and leaves it empty, so each check sees only the calls since the previous
  // take.
  std::vector<int> take() { return std::exchange(log, {}); }
  std::vector<int> log;
};

using animtest::items;

// 0 -> 1 -> {2 -> {4, 5}, 3}. Bodies 3, 4 and 5 move; 2 has a map without variables.
class KagAnimFlagsTest : public ::testing::Test {
protected:
  void SetUp() override {
    animtest::buildBranchingTree(model, mapping);
  }
  // Without this restore, tests that run after SelectionOrder would take their stamps from
  // 0x80000001 onward.
  void TearDown() override { KagAnim::selectionCounter = savedCounter; }
  KagBody* body(int id) { return model.bodies()[id]; }

  KagModel model;
  KaUnlockedMapping mapping;
  // Read when the fixture is constructed, which is before SetUp and before any test changes the
  // counter.
  uint64_t savedCounter = KagAnim::selectionCounter;
};

}  // namespace

TEST_F(KagAnimFlagsTest, SelectionOrder) {
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  KagBody* last = body(0);
  uint64_t stamp = 99;
  // body(0) and 99 are preset only to show that, with nothing selected, both outputs are
  // overwritten with null and 0.
  anim.lastSelectedBody(last, stamp);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(stamp, 0u);

  uint64_t first = anim.selectBody(2)->selectionStamp;
  uint64_t second = anim.selectBody(4)->selectionStamp;
  // Both stamps come from the shared static counter, so a later selection always gets the larger
  // stamp here.
  EXPECT_GT(second, first);
  anim.lastSelectedBody(last, stamp);
  EXPECT_EQ(last, body(4));
  EXPECT_EQ(stamp, second);

  // Deselecting the later one gives the earlier back; selecting it again makes it the latest.
  EXPECT_EQ(anim.deselectBody(4)->selectionStamp, 0u);
  anim.lastSelectedBody(last, stamp);
  EXPECT_EQ(last, body(2));
  EXPECT_EQ(stamp, first);
  anim.selectBody(4);
  anim.selectBody(2);
  anim.lastSelectedBody(last, stamp);
  EXPECT_EQ(last, body(2));
  EXPECT_GT(stamp, second);

  // A stamp past 2^31 is still the later one.
  anim.deselectBody(2);
  anim.deselectBody(4);
  // A stamp is the counter value before it is incremented. Body 5 gets 0x7FFFFFFF, body 3 gets
  // 0x80000000, and the next selection gets 0x80000001.
  KagAnim::selectionCounter = 0x7FFFFFFF;
  anim.selectBody(5);
  anim.selectBody(3);
  anim.lastSelectedBody(last, stamp);
  EXPECT_EQ(last, body(3));
  EXPECT_EQ(stamp, 0x80000000u);

  // A record that belongs to no animation still takes its stamp from the same static counter, so
  // it continues the sequence above.
  KagAnimBodyData_t record;
  record.setSelected(true);
  EXPECT_EQ(record.selectionStamp, 0x80000001u);
  record.setSelected(false);
  EXPECT_EQ(record.selected, 0);
  EXPECT_EQ(record.selectionStamp, 0u);
}

TEST_F(KagAnimFlagsTest, CurrentBodyCountsAndLists) {
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  anim.setCurrentBody(3);
  anim.setCurrentBody(2);
  // Only one body can be current, so setting body 2 takes the mark away from body 3.
  for (int id = 0; id < 6; ++id) EXPECT_EQ(anim.isCurrentBody(id), id == 2) << id;
  // Body 2 is current but not yet selected, so there is no current selected body and nothing
  // counts as selected.
  EXPECT_EQ(anim.currentSelectedBody(), nullptr);
  EXPECT_FALSE(anim.anySelected());
  anim.selectBody(4);
  anim.selectBody(2);
  EXPECT_EQ(anim.currentSelectedBody(), body(2));
  EXPECT_TRUE(anim.hasCurrentSelectedBody());
  // Clearing the current body does not deselect body 2: the selected count that follows is still
  // 2.
  anim.clearCurrentBody();
  EXPECT_FALSE(anim.hasCurrentSelectedBody());

  EXPECT_EQ(anim.selectedCount(), 2);
  KtDArray<KagBody*> selected;
  selected.append(body(5));
  // The output list is replaced: the preset body 5 is gone. Bodies come in id order (2, 4), not in
  // the order they were selected (4, 2).
  anim.selectedBodies(selected);
  EXPECT_EQ(std::vector<KagBody*>(selected.begin(), selected.end()), (std::vector<KagBody*>{body(2), body(4)}));

  anim.hideBody(5);
  anim.hideBody(1);
  EXPECT_EQ(anim.hiddenCount(), 2);
  KtList<int> hidden;
  hidden.append(-7);
  // Unlike selectedBodies, the preset -7 is kept and the ids are appended in ascending order, so
  // body 1 comes before body 5 even though it was hidden later.
  anim.hiddenBodyIds(hidden);
  EXPECT_EQ(items(hidden), (std::vector<int>{-7, 1, 5}));

  anim.setShowMark(3, 1);
  EXPECT_TRUE(anim.showsMark(body(3)));
  EXPECT_FALSE(anim.showsMark(body(4)));
  EXPECT_EQ(anim.markCount(), 1);

  // Ids without a record change nothing and answer false, 0 or null.
  for (int id : {-1, 6, 99}) {
    // Ids -1, 6 and 99 lie outside the ids 0 to 5 of the model, so no record exists for any of
    // them.
    EXPECT_EQ(anim.selectBody(id), nullptr) << id;
    EXPECT_EQ(anim.deselectBody(id), nullptr) << id;
    anim.setCurrentBody(id);
    anim.setShowMark(id, 1);
    anim.setBodyDrawAttr(id, KagAnimDrawAttr_t(), true);
    EXPECT_FALSE(anim.isSelected(id)) << id;
    EXPECT_FALSE(anim.isCurrentBody(id)) << id;
    EXPECT_FALSE(anim.bodyCastsShadow(id)) << id;
    EXPECT_EQ(anim.bodyDrawAttr(id), nullptr) << id;
    EXPECT_EQ(anim.bodyChildAnims(id), nullptr) << id;
  }
  EXPECT_EQ(anim.selectedCount(), 2);
  EXPECT_EQ(anim.markCount(), 1);
  EXPECT_FALSE(anim.isCurrentBody(2));

  // An animation with no model has no records, so the all-hidden flag is set to 1 and every count
  // is 0.
  KagAnim empty;
  empty.updateAllBodiesHidden();
  EXPECT_EQ(empty.allBodiesHidden, 1);
  EXPECT_EQ(empty.selectedCount() + empty.hiddenCount() + empty.markCount() + empty.childAnimCount(), 0);
  KagBody* none = body(0);
  uint64_t stamp = 1;
  empty.lastSelectedBody(none, stamp);
  EXPECT_EQ(none, nullptr);
}

TEST_F(KagAnimFlagsTest, DrawAttributesAndBodyChildren) {
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  KagAnimDrawAttr_t attr;
  attr.hasStyle = 1;
  attr.style = 2;
  attr.wireframe = 1;
  attr.overrideColor.set(0x123456);
  // True applies the attributes to the body and to all its descendants. Body 4 is a leaf, so only
  // body 4 changes.
  anim.setBodyDrawAttr(4, attr, true);  // no children: body 4 alone
  // Copying body 4's attributes onto body 2 with its descendants leaves bodies 2, 4 and 5 with
  // style 2 and a set color, and all other bodies untouched.
  anim.setBodyDrawAttr(2, *anim.bodyDrawAttr(4), true);
  for (int id = 0; id < 6; ++id) {
    bool set = id == 2 || id == 4 || id == 5;
    EXPECT_EQ(anim.bodyDrawAttr(id)->style, set ? 2 : 0) << id;
    EXPECT_EQ(anim.bodyDrawAttr(id)->overrideColor.isSet(), set) << id;
  }
  // False limits the change to body 1 itself, so its descendant, body 2, keeps style 2.
  anim.setBodyDrawAttr(1, KagAnimDrawAttr_t(), false);
  EXPECT_EQ(anim.bodyDrawAttr(2)->style, 2);

  KagAnim a, b, c;
  EXPECT_FALSE(anim.hasBodyChildAnims());
  // A child added to the whole animation does not count as a body child or as a body drawable.
  // Only the two addChildToBody calls raise those flags and childAnimCount.
  ASSERT_TRUE(anim.addChild(&a));
  EXPECT_FALSE(anim.hasBodyDrawables());
  ASSERT_TRUE(anim.addChildToBody(3, &b));
  ASSERT_TRUE(anim.addChildToBody(3, &c));
  EXPECT_TRUE(anim.hasBodyChildAnims());
  EXPECT_TRUE(anim.hasBodyDrawables());
  EXPECT_EQ(anim.childAnimCount(), 2);
  // The returned list is a separate list that the caller deletes. Clearing it leaves the
  // animation's count of body children at 2.
  std::unique_ptr<KtList<KagAnim*>> list(anim.bodyChildAnims(3));
  EXPECT_EQ(items(*list), (std::vector<KagAnim*>{&b, &c}));
  list->clear();
  EXPECT_EQ(anim.childAnimCount(), 2);
  // A real body with no children attached gives an empty list, not the null returned for ids
  // without a record.
  list.reset(anim.bodyChildAnims(4));
  EXPECT_TRUE(list->isEmpty());
}

TEST_F(KagAnimFlagsTest, GroupHides) {
  // Each row runs one group operation on a fresh animation. mapped decides whether bodies 3, 4 and
  // 5 count as movable, selected holds the bodies to select first, and calls is the expected log.
  struct Row {
    const char* name;
    bool mapped;
    std::vector<int> selected;
    void (*op)(KagAnim&);
    std::vector<int> calls;  // ids hidden; -100 - id for a show
  } rows[] = {
      {"body tree", false, {}, [](KagAnim& a) { a.hideBodyTree(2); }, {2, 4, 5}},
      {"show body tree", false, {}, [](KagAnim& a) { a.showBodyTree(1); }, {-101, -102, -104, -105, -103}},
      {"body tree of a leaf", false, {}, [](KagAnim& a) { a.hideBodyTree(5); }, {5}},
      {"top body tree unmapped", false, {}, [](KagAnim& a) { a.hideTopBodyTree(4); }, {2, 4, 5, 3, 1}},
      {"top body tree mapped", true, {}, [](KagAnim& a) { a.hideTopBodyTree(4); }, {4}},
      {"show top body tree", true, {}, [](KagAnim& a) { a.showTopBodyTree(3); }, {-103}},
      {"no top body", true, {}, [](KagAnim& a) { a.hideTopBodyTree(2); }, {}},
      {"body and ancestors", false, {}, [](KagAnim& a) { a.hideBodyAndAncestors(4); }, {4, 2, 1, 4}},
      {"selected descendants", false, {1, 2}, [](KagAnim& a) { a.hideSelectedDescendants(); }, {2, 4, 5, 3, 4, 5}},
      {"selected movable trees", true, {2, 4, 3}, [](KagAnim& a) { a.hideSelectedMovableTrees(); }, {3, 4}},
      {"no body with the id", false, {}, [](KagAnim& a) { a.hideBodyTree(9); }, {}},
      {"no body with the id either", false, {}, [](KagAnim& a) { a.hideBodyAndAncestors(-1); }, {}},
  };
  for (const Row& row : rows) {
    // A new animation for each row, so no selection or hidden flag carries over from one row to
    // the next.
    LoggingAnim anim(&model, row.mapped ? &mapping : nullptr, nullptr, nullptr);
    for (int id : row.selected) anim.selectBody(id);
    // The preset 7 shows whether the operation recomputed the all-hidden flag: any recomputation
    // leaves 0, since body 0 is never hidden here.
    anim.allBodiesHidden = 7;
    row.op(anim);
    EXPECT_EQ(anim.take(), row.calls) << row.name;
    // The flag stays 7 only when nothing was logged. "no top body" is the exception: it logs
    // nothing but still recomputes the flag to 0.
    EXPECT_EQ(anim.allBodiesHidden, row.calls.empty() && std::string(row.name) != "no top body" ? 7 : 0) << row.name;
  }

  // Without a model nothing changes.
  LoggingAnim bare;
  // With no model there are no records or tree to walk, so none of the three operations logs a
  // call or touches the flag.
  bare.allBodiesHidden = 7;
  bare.hideBodyTree(1);
  bare.hideSelectedDescendants();
  bare.hideSelectedMovableTrees();
  EXPECT_TRUE(bare.log.empty());
  EXPECT_EQ(bare.allBodiesHidden, 7);
}

TEST_F(KagAnimFlagsTest, MovableTreesVisitEachChildAnimationOnce) {
  // A parent with two selected bodies, and one with none: each child hides its
  // selected movable tree once either way.
  for (int parentSelection : {2, 0}) {
    // Both children share the parent's model and mapping, so the same bodies, 3, 4 and 5, are
    // movable in each.
    LoggingAnim parent(&model, &mapping, nullptr, nullptr);
    LoggingAnim onBody(&model, &mapping, nullptr, nullptr), whole(&model, &mapping, nullptr, nullptr);
    if (parentSelection) {
      parent.selectBody(3);
      parent.selectBody(5);
    }
    ASSERT_TRUE(parent.addChildToBody(3, &onBody));
    ASSERT_TRUE(parent.addChild(&whole));
    onBody.selectBody(4);
    whole.selectBody(1);  // above every movable body: nothing to hide
    whole.selectBody(5);
    parent.hideSelectedMovableTrees();
    // The exact vectors prove that no animation logs a body twice, whether or not the parent had
    // its own selection.
    EXPECT_EQ(parent.take(), (parentSelection ? std::vector<int>{3, 5} : std::vector<int>{})) << parentSelection;
    EXPECT_EQ(onBody.take(), std::vector<int>{4}) << parentSelection;
    EXPECT_EQ(whole.take(), std::vector<int>{5}) << parentSelection;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
