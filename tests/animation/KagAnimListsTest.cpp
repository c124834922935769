// Attaching drawables and child animations, and the body lists of an animation.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagAnimBodySet.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/SmallStack.h"
#include "tests/animation/AnimTestSupport.h"
#include "tests/support/BodyTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using animtest::Marker;

using animtest::items;

// Tests how KagAnim attaches drawables to itself and to its bodies, how it adds and removes child
// animations, and how it builds body lists. The lists cover descendants, ancestor chains,
// attachment chains, and top and movable top bodies, whose result depends on whether a mapping is
// given. A deep chain of bodies checks that these walks, posing, draw attributes, filtering and
// interpolation finish on a small stack. CountingAnim counts the calls to the virtual hide and
// show slots made by the bulk hide operations. ids turns a body list into its ids for comparison.
std::vector<int> ids(const KtList<KagBody*>& list) {
  std::vector<int> out;
  for (KagBody* b : items(list)) out.push_back(b->id());
  return out;
}

// 0 -> 1 -> {2 -> {4, 5}, 3}. Bodies 3, 4 and 5 move (4 only by rotation).
class KagAnimListsTest : public ::testing::Test {
protected:
  void SetUp() override {
    animtest::buildBranchingTree(model, mapping);
  }
  KagBody* body(int id) { return model.bodies()[id]; }

  KagModel model;
  KaUnlockedMapping mapping;
};

}  // namespace

TEST_F(KagAnimListsTest, AttachAndDetach) {
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  Marker a, b, stranger;
  // The plain and the late drawables are kept in separate lists, and each detach call searches
  // only its own list.
  anim.attachDrawable(&a);
  anim.attachLateDrawable(&b);
  EXPECT_EQ(a.parent, &anim);
  EXPECT_EQ(anim.detachDrawable(&stranger), nullptr);
  EXPECT_EQ(anim.detachDrawable(&b), nullptr);  // b is in the late list
  EXPECT_EQ(anim.drawables.count(), 1u);
  EXPECT_EQ(anim.detachLateDrawable(&b), &b);
  EXPECT_EQ(b.parent, nullptr);

  EXPECT_TRUE(anim.attachBodyDrawable(2, &b));
  EXPECT_EQ(b.attachedBodyId, 2);
  // Body 9 has no record, so the attach fails and stranger's parent stays null.
  EXPECT_FALSE(anim.attachBodyDrawable(9, &stranger));
  EXPECT_EQ(stranger.parent, nullptr);
  // b is attached to body 2, so detaching it from body 3, or from body 9 that has no record, gives
  // null.
  EXPECT_EQ(anim.detachBodyDrawable(3, &b), nullptr);
  EXPECT_EQ(anim.detachBodyDrawable(9, &b), nullptr);
  EXPECT_EQ(anim.detachBodyDrawable(2, &b), &b);
  EXPECT_EQ(anim.detachDrawable(&a), &a);
}

TEST_F(KagAnimListsTest, RemovingChildren) {
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  KagAnim child, other;
  ASSERT_TRUE(anim.addChild(&other));
  // The later checks of bodyRecord(3) show that this attaches child to body 3.
  ASSERT_TRUE(anim.insertChild(&child, -1, 3));
  anim.children.append(&child);  // listed twice
  // Every copy of child is dropped from the list and its parentAnim and parentBody are cleared.
  // Its parent field stays set until removeChildFromBody below clears it.
  anim.removeFromChildren(&child);
  EXPECT_EQ(std::vector<KagAnim*>(anim.children.begin(), anim.children.end()), std::vector<KagAnim*>{&other});
  EXPECT_EQ(child.parentAnim, nullptr);
  EXPECT_EQ(child.parentBody, nullptr);
  anim.removeChildFromBody(3, &child);
  EXPECT_EQ(anim.bodyRecord(3)->childAnims.count(), 0u);
  EXPECT_EQ(anim.bodyRecord(3)->drawables.count(), 0u);
  EXPECT_EQ(child.parent, nullptr);
  // Removing a child of the whole animation empties both children and drawables and clears the
  // child's parentAnim.
  anim.removeChild(&other);
  EXPECT_TRUE(anim.children.isEmpty());
  EXPECT_EQ(anim.drawables.count(), 0u);
  EXPECT_EQ(other.parentAnim, nullptr);
}

TEST_F(KagAnimListsTest, BodyListsAndChains) {
  // The start body is left out. The order is depth first: 1 gives 2, then 2's children 4 and 5,
  // then 3.
  std::unique_ptr<KtList<KagBody*>> list(KagAnim::bodyDescendants(body(1)));
  EXPECT_EQ(ids(*list), (std::vector<int>{2, 4, 5, 3}));
  // The chain starts at the body itself and stops before the root body 0, so the root gives an
  // empty list.
  list.reset(KagAnim::bodyAncestorChain(body(4)));
  EXPECT_EQ(ids(*list), (std::vector<int>{4, 2, 1}));
  list.reset(KagAnim::bodyAncestorChain(body(0)));
  EXPECT_TRUE(ids(*list).empty());
  list.reset(KagAnim::bodyAncestorChain(body(1)));
  EXPECT_EQ(ids(*list), std::vector<int>{1});

  KagAnim root(&model, nullptr, nullptr, nullptr), child(&model, nullptr, nullptr, nullptr);
  ASSERT_TRUE(root.insertChild(&child, -1, 2));
  KtList<KagAnimBody_t> chain;
  // The list is replaced, so this preset pair does not survive. Each pair names an animation and
  // the body of its parent that it hangs on. The chain starts with a null animation, and the last
  // pair has no body.
  chain.append(KagAnimBody_t{&child, body(5)});  // replaced
  KagAnim::attachmentChain(chain, &root);
  auto pairs = items(chain);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].anim, nullptr);
  EXPECT_EQ(pairs[1].anim, &root);
  KagAnim::attachmentChain(chain, &child);
  pairs = items(chain);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].anim, &root);
  EXPECT_EQ(pairs[1].body, body(2));
  EXPECT_EQ(pairs[2].anim, &child);
  EXPECT_EQ(pairs[2].body, nullptr);
}

TEST_F(KagAnimListsTest, TopBodies) {
  KagAnim plain(&model, nullptr, nullptr, nullptr);
  std::unique_ptr<KtList<KagBody*>> list(plain.topBodies(false));
  EXPECT_EQ(ids(*list), std::vector<int>{1});  // without a mapping: the root's children

  KagAnim anim(&model, &mapping, nullptr, nullptr);
  // Body 2 has a map but no variables and body 1 has no map, so neither can move. Body 4 moves by
  // rotation.
  EXPECT_FALSE(anim.bodyCanMove(body(2)));
  EXPECT_TRUE(anim.bodyCanMove(body(4)));
  EXPECT_FALSE(anim.bodyCanMove(body(1)));
  list.reset(anim.topBodies(false));
  EXPECT_EQ(ids(*list), (std::vector<int>{4, 5, 3}));
  anim.bodyRecord(4)->hidden = 1;
  // With true, hidden bodies are skipped, so body 4 drops out of the top bodies.
  list.reset(anim.topBodies(true));
  EXPECT_EQ(ids(*list), (std::vector<int>{5, 3}));
}

TEST_F(KagAnimListsTest, MovableTopBodiesAndTrees) {
  KagAnim plain(&model, nullptr, nullptr, nullptr);
  std::unique_ptr<KtList<KagBody*>> list(plain.movableTopBodies());
  EXPECT_EQ(list->count(), 0);  // no mapping: nothing moves
  EXPECT_EQ(plain.movableTopBodyOf(body(4)), nullptr);
  list.reset(plain.movableTreeOf(body(4)));
  EXPECT_EQ(list->count(), 0);

  KagAnim anim(&model, &mapping, nullptr, nullptr);
  anim.bodyRecord(4)->hidden = 1;  // hidden bodies are not passed over
  list.reset(anim.movableTopBodies());
  EXPECT_EQ(ids(*list), (std::vector<int>{4, 5, 3}));
  EXPECT_EQ(anim.countMovableTopBodies(), 3);
  EXPECT_EQ(anim.movableTopBodyOf(body(5)), body(5));
  EXPECT_EQ(anim.movableTopBodyOf(body(2)), nullptr);  // above every movable body

  body(3)->addChild(new KagBody);  // a descendant of a top body belongs to its tree
  KagBody* below = body(3)->children[0];
  below->setId(6);
  EXPECT_EQ(anim.movableTopBodyOf(below), body(3));
  list.reset(anim.movableTreeOf(below));
  EXPECT_EQ(ids(*list), (std::vector<int>{3, 6}));
  // The test created body 6, so it detaches it and deletes it itself.
  body(3)->removeChildrenWithId(6);
  delete below;
}

TEST(KagAnimListsDeep, BodyListsWalkA200000DeepChainOnASmallStack) {
  const int depth = 200000;
  KagModel model;
  // depth + 1 bodies, with ids 0 to 200000, linked into one chain. Only the deepest body gets a
  // transform, so it is the only movable body and the only top body.
  testbody::fillBodyTable(model, depth + 1);
  for (int i = 1; i <= depth; ++i) model.bodies()[i - 1]->addChild(model.bodies()[i]);
  KaUnlockedMapping mapping;
  auto* deepest = new KaUnlockedBodyMap(depth);
  deepest->appendTransform(1, 1);
  mapping.addBodyMap(deepest);
  KagAnim anim(&model, &mapping, nullptr, nullptr);
  KagBody* last = model.bodies()[depth];
  testsupport::onSmallStack([&] {
    std::unique_ptr<KtList<KagBody*>> list(KagAnim::bodyDescendants(model.bodies()[0]));
    EXPECT_EQ(list->count(), depth);
    list.reset(anim.movableTopBodies());
    EXPECT_EQ(ids(*list), std::vector<int>{depth});
    list.reset(anim.topBodies(false));
    EXPECT_EQ(ids(*list), std::vector<int>{depth});
    EXPECT_EQ(anim.movableTopBodyOf(last), last);
    list.reset(anim.movableTreeOf(last));
    EXPECT_EQ(ids(*list), std::vector<int>{depth});
    // Posing, a draw attribute down the tree, and the filtered pairs.
    anim.poseModel(nullptr);
    KagAnimDrawAttr_t attr;
    attr.wireframe = 1;
    anim.setBodyDrawAttr(1, attr, true);
    EXPECT_EQ(anim.bodyRecord(depth)->drawAttr.wireframe, 1);
    KagAnimBodySet set;
    anim.collectFilteredBodies(set, model.bodies()[0], KagBodyFilter());
    EXPECT_GT(set.count(), 0);
    // An edit down the whole tree (the motion has no frames to change).
    KaMotion empty;
    // The motion is empty, so only the walk down the 200000-body tree is exercised.
    anim.interpolateBodyTree(*model.bodies()[0], empty, mapping, 1, 2, true, nullptr);
  });
}

namespace {

// Counts the hides and shows that reach it through the virtual slots.
class CountingAnim : public KagAnim {
public:
  using KagAnim::KagAnim;
  void hideBody(int id) override {
    ++hides;
    KagAnim::hideBody(id);
  }
  void showBody(int id) override {
    ++shows;
    KagAnim::showBody(id);
  }
  int hides = 0, shows = 0;
};

}  // namespace

TEST_F(KagAnimListsTest, BulkHides) {
  CountingAnim anim(&model, nullptr, nullptr, nullptr);
  // hideAllBut(3) calls the virtual hideBody once for each of the other 5 bodies. Body 3 stays
  // visible, so the flag is false.
  anim.hideAllBut(3);
  EXPECT_EQ(anim.hides, 5);
  for (int id = 0; id < 6; ++id) EXPECT_EQ(anim.isHidden(id), id != 3) << id;
  EXPECT_FALSE(anim.allBodiesHidden);
  // 99 is not a body, so every body gets hidden and the flag becomes true.
  anim.hideAllBut(99);
  EXPECT_TRUE(anim.allBodiesHidden);
  EXPECT_FALSE(anim.isHidden(99));
  // The Updating variants recompute the all-hidden flag after they change one body.
  anim.showBodyUpdating(2);
  EXPECT_EQ(anim.shows, 1);
  EXPECT_FALSE(anim.allBodiesHidden);
  anim.hideBodyUpdating(2);
  EXPECT_TRUE(anim.allBodiesHidden);

  anim.showAllBodies(false);
  // The selected flag is set directly on the record, and hideSelected and hideUnselected read it
  // there.
  anim.bodyRecord(4)->selected = 1;
  anim.hideSelected();
  for (int id = 0; id < 6; ++id) EXPECT_EQ(anim.isHidden(id), id == 4) << id;
  anim.showAllBodies(false);
  anim.hideUnselected();
  for (int id = 0; id < 6; ++id) EXPECT_EQ(anim.isHidden(id), id != 4) << id;
}

TEST(KagAnimTree, FrameInDescendant) {
  KagAnim root, child, grandchild, stranger;
  child.frameOffset = 4;
  grandchild.frameOffset = 3;
  ASSERT_TRUE(root.addChild(&child));
  ASSERT_TRUE(child.addChild(&grandchild));
  // Offsets are subtracted down the path: 10 - 4 - 3 = 3. An animation that is not a descendant,
  // including an ancestor, gives -1.
  EXPECT_EQ(root.frameInDescendant(&grandchild, 10), 3);
  EXPECT_EQ(root.frameInDescendant(&child, 10), 6);
  EXPECT_EQ(root.frameInDescendant(&root, 10), 10);
  EXPECT_EQ(root.frameInDescendant(&stranger, 10), -1);
  EXPECT_EQ(child.frameInDescendant(&root, 10), -1);
}

}  // namespace ZTCL_TEST_FILE_ID
