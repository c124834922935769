// Top bodies of an animation tree: what they can do, the pairs they form,
// their mean position, pair sets and the filtered collection of bodies.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagAnimBodySet.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/animation/AnimTestSupport.h"
#include "tests/support/BodyTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using animtest::items;

// Turns a body list into its ids in list order, with -1 for a null entry, so each expected order
// can be written as a plain vector of ints.
std::vector<int> ids(const KtList<KagBody*>& list) {
  std::vector<int> out;
  for (KagBody* b : items(list)) out.push_back(b ? b->id() : -1);
  return out;
}

// 0 -> {1 -> {2, 3}, 4 -> 5}. Body 1 cannot move; 2 moves and turns freely,
// 3 moves along X and Y and turns freely, 4 moves along X, Y and Z only.
struct Model {
  KagModel model;
  KaUnlockedMapping mapping;
  // The animation under test gets this motion; the `still` animation below has the same mapping
  // without it, and none of its bodies can translate.
  KaMotion motion{6, 3};
  Model() {
    // Bodies 0 to 5 exist from here on, so `body(id)` is valid for ids 0 to 5.
    testbody::fillBodyTable(model, 6);
    const char* names[] = {"root", "one", "two", "three", "four", "five"};
    for (int id = 0; id < 6; ++id) model.bodies()[id]->setName(names[id]);
    body(0).addChild(&body(1));
    body(1).addChild(&body(2));
    body(1).addChild(&body(3));
    body(0).addChild(&body(4));
    body(4).addChild(&body(5));
    body(1).localTransform.setOrigin(KtPoint(1, 0, 0));
    body(2).localTransform.setOrigin(KtPoint(2, 0, 0));
    body(3).localTransform.setOrigin(KtPoint(4, 0, 0));
    body(4).localTransform.setOrigin(KtPoint(0, 6, 0));
    // Per the comment on the struct, codes 1 to 3 are the axes of movement and 4 to 6 the turns:
    // body 3 lacks 3, and body 4 has only 1 to 3. Bodies 0, 1 and 5 get no map.
    map(2, {1, 2, 3, 4, 5, 6});
    map(3, {1, 2, 4, 5, 6});
    map(4, {1, 2, 3});
  }
  // Builds one body map for `id`, appending each code in the given order, and adds it to the
  // mapping.
  void map(int id, std::vector<int> codes) {
    auto* m = new KaUnlockedBodyMap(id);
    for (int code : codes) m->appendTransform(code, code);
    mapping.addBodyMap(m);
  }
  KagBody& body(int id) { return *model.bodies()[id]; }
};

}  // namespace

// Body 5 is never a top body: its parent 4 is already movable, so 5 is reached through 4.
TEST(KagAnimTopBodies, WhatTheTopBodyOfABodyCanDo) {
  Model m;
  KagAnim anim(&m.model, &m.mapping, nullptr, nullptr);
  anim.setMotion(&m.motion);
  // An immovable child of the root gives way to its movable children.
  KtList<KagBody*> tops;
  anim.collectTopBodies(&m.body(0), tops, false);
  EXPECT_EQ(ids(tops), (std::vector<int>{2, 3, 4}));

  struct Row {
    int body;
    bool translates, rotates;
  } rows[] = {
      {2, true, true},
      {3, false, false},  // X and Y only: not free to move, so not free to turn
      {4, true, false},
      {5, true, false},  // through its top body 4
      {1, false, false},  // above every movable body
      {0, false, false},
  };
  // `unmapped` has a motion but no mapping, and `still` has a mapping but no motion. For every
  // row, neither may report any movement.
  KagAnim unmapped(&m.model, nullptr, nullptr, nullptr);
  unmapped.setMotion(&m.motion);
  KagAnim still(&m.model, &m.mapping, nullptr, nullptr);  // no motion
  for (const Row& row : rows) {
    EXPECT_EQ(anim.canTranslateBody(&m.body(row.body)), row.translates) << row.body;
    EXPECT_EQ(anim.canRotateBody(&m.body(row.body)), row.rotates) << row.body;
    EXPECT_FALSE(unmapped.canTranslateBody(&m.body(row.body))) << row.body;
    EXPECT_FALSE(unmapped.canRotateBody(&m.body(row.body))) << row.body;
    EXPECT_FALSE(still.canTranslateBody(&m.body(row.body))) << row.body;
  }
  EXPECT_TRUE(anim.anyBodyCanTranslate());
  EXPECT_TRUE(anim.anyBodyCanRotate());
  EXPECT_FALSE(unmapped.anyBodyCanTranslate());
  // The returned list belongs to the caller. With no mapping, the tree is empty even for a body
  // below others.
  std::unique_ptr<KtList<KagBody*>> tree(unmapped.movableTreeOf(&m.body(5)));
  EXPECT_EQ(tree->count(), 0u);
}

// Traced: root gives 2, 3, 4. `plain` has no mapping, so the root's children 1 and 4 stand as top
// bodies. `empty` adds nothing itself, and `mapped` gives 2, 3, 4 without any motion, for eight
// pairs in all.
TEST(KagAnimTopBodies, PairsOverTheTree) {
  Model m;
  // root (mapped, with a motion) -> {plain (no mapping), empty (no model) -> mapped}
  KagAnim root(&m.model, &m.mapping, nullptr, nullptr);
  root.setMotion(&m.motion);
  KagAnim plain(&m.model, nullptr, nullptr, nullptr);
  KagAnim empty;
  KagAnim mapped(&m.model, &m.mapping, nullptr, nullptr);
  root.addChild(&plain);
  root.addChild(&empty);
  empty.addChild(&mapped);
  // Only the root hides body 3. With hidden bodies left out, the root drops 3, but `mapped` still
  // yields its own 3.
  root.hideBody(3);

  KtList<KagBody*> bodies;
  KtList<KagAnim*> anims;
  root.collectTopPairs(bodies, anims, false);
  EXPECT_EQ(ids(bodies), (std::vector<int>{2, 3, 4, 1, 4, 2, 3, 4}));
  EXPECT_EQ(items(anims), (std::vector<KagAnim*>{&root, &root, &root, &plain, &plain, &mapped, &mapped, &mapped}));
  EXPECT_EQ(root.countTopPairs(), 8);
  bodies.clear();
  anims.clear();
  root.collectTopPairs(bodies, anims, true);
  EXPECT_EQ(ids(bodies), (std::vector<int>{2, 4, 1, 4, 2, 3, 4}));
  bodies.clear();
  anims.clear();
  root.collectMappedTopPairs(bodies, anims);
  EXPECT_EQ(ids(bodies), (std::vector<int>{2, 3, 4, 2, 3, 4}));
  EXPECT_EQ(root.countMappedTopPairs(), 6);

  // Only the mapped child has no motion; the tree test still finds the root's.
  EXPECT_TRUE(root.anyBodyInTreeCanRotate());
  // The only animation below `empty` is `mapped`, which has no motion, so nothing in that subtree
  // can translate.
  EXPECT_FALSE(empty.anyBodyInTreeCanTranslate());

  EXPECT_TRUE(empty.hasTopBodies());
  KagAnim lonely;
  EXPECT_FALSE(lonely.hasTopBodies());
  KagBody* body = &m.body(1);
  // `firstTopBody` looks only at `empty` itself, which has no model, so the preset body is
  // replaced by null. `findFirstTopBody` searches the subtree and reaches `mapped`.
  empty.firstTopBody(body);
  EXPECT_EQ(body, nullptr);
  KagAnim* anim = &root;
  empty.findFirstTopBody(anim, body);
  EXPECT_EQ(anim, &mapped);
  EXPECT_EQ(body, &m.body(2));
  lonely.findFirstTopBody(anim, body);
  EXPECT_EQ(anim, nullptr);
  EXPECT_EQ(body, nullptr);
}

// Rest positions add up the origins along the chain: body 2 at 1 + 2 = 3 and body 3 at 1 + 4 = 5.
// The mean of 3, 5 and 0 is 8/3 in x, and (0 + 0 + 6) / 3 = 2 in y. `anim` has no motion, yet its
// bodies still count.
TEST(KagAnimTopBodies, AverageTopPosition) {
  Model m;
  KagAnim parent;
  KagAnim anim(&m.model, &m.mapping, nullptr, nullptr);
  anim.matrix.setOrigin(KtPoint(0, 0, 10));  // its placement in the parent
  parent.addChild(&anim);
  // Top bodies 2, 3 and 4 at (3, 0, 0), (5, 0, 0) and (0, 6, 0) in the rest pose.
  const KtPoint untouched(7, 7, 7);
  struct Row {
    const char* name;
    std::set<KtStr> excluded;
    const KagAnim* reference;
    bool found;
    KtPoint expected;
  } rows[] = {
      {"all", {}, &anim, true, KtPoint(8.0f / 3, 2, 0)},
      {"without four", {KtStr("four")}, &anim, true, KtPoint(4, 0, 0)},
      {"in the parent", {KtStr("four")}, &parent, true, KtPoint(4, 0, 10)},
      {"every name excluded", {KtStr("two"), KtStr("three"), KtStr("four")}, &anim, false, untouched},
  };
  for (const Row& row : rows) {
    // Each row starts from the same marker, so a failing call can be seen to leave `out`
    // unchanged.
    KtPoint out = untouched;
    EXPECT_EQ(anim.averageTopPosition(row.reference, out, false, &row.excluded), row.found) << row.name;
    EXPECT_NEAR(out.x, row.expected.x, 1e-4f) << row.name;
    EXPECT_NEAR(out.y, row.expected.y, 1e-4f) << row.name;
    EXPECT_NEAR(out.z, row.expected.z, 1e-4f) << row.name;
  }
}

// A pair is the animation together with the body. The same body under `b` is a new pair, but
// repeating `(a, 1)` is refused.
TEST(KagAnimTopBodies, PairAndAnimationSets) {
  Model m;
  KagAnim a, b;
  KagAnimBodySet set;
  EXPECT_FALSE(set.hasPairs());
  EXPECT_TRUE(set.add(&a, &m.body(1)));
  EXPECT_FALSE(set.add(&a, &m.body(1)));
  EXPECT_EQ(set.count(), 1);
  EXPECT_TRUE(set.add(&b, &m.body(1)));
  EXPECT_TRUE(set.add(&a, &m.body(2)));
  EXPECT_EQ(set.count(), 3);
  EXPECT_TRUE(set.contains(&b, &m.body(1)));
  EXPECT_FALSE(set.contains(&b, &m.body(2)));
  EXPECT_TRUE(set.hasPairs());

  KtArray<KagAnimBody_t> pairs(3);
  pairs[0] = {&b, &m.body(3)};
  pairs[1] = {&b, &m.body(3)};
  pairs[2] = {&a, &m.body(4)};
  // `assign` replaces all pairs and keeps one copy of the repeated `(b, 3)`, so the count is 2 and
  // `(a, 1)` is gone.
  set.assign(pairs);
  EXPECT_EQ(set.count(), 2);
  EXPECT_FALSE(set.contains(&a, &m.body(1)));

  KagAnimSet anims;
  KagAnimSetAddFromPairs(anims, pairs);
  EXPECT_EQ(anims.size(), 2u);
  KagAnim c;
  KagAnimSet more{&c};
  // After both unions, `more` holds a, b and c. The checks show that the animations flow into
  // `more`, which is the second argument.
  KagAnimSetUnion(set, more);
  KagAnimSetUnion(anims, more);
  EXPECT_TRUE(KagAnimSetContains(more, &a));
  EXPECT_TRUE(KagAnimSetContains(more, &c));
  KtList<KagAnim*> list;
  KagAnimSetToList(more, list);
  // Comparing the list with a sorted copy shows that `KagAnimSetToList` gives the animations in
  // ascending pointer order.
  std::vector<KagAnim*> got = items(list), sorted = got;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got, sorted);
}

// With no requirement, the walk stops at the root's children 1 and 4. When body 1 is rejected and
// its subtree is skipped, body 4 is all that is left.
TEST(KagAnimTopBodies, FilteredCollectionTakesTheTopmostPassingBodies) {
  Model m;
  KagAnim anim(&m.model, &m.mapping, nullptr, nullptr);
  struct Row {
    const char* name;
    KagBodyFilter filter;
    bool hideFour;
    std::vector<int> expected;
  } rows[] = {
      {"no requirement", {0, 0, 0, 0, 0}, false, {1, 4}},
      {"movable", {0, 1, 0, 0, 0}, false, {2, 3, 4}},
      {"translates", {0, 0, 1, 0, 0}, false, {2, 4}},
      {"rotates", {0, 0, 0, 1, 0}, false, {2, 3}},
      {"movable, not below a rejected body", {1, 1, 0, 0, 0}, false, {4}},
      {"movable, hidden rejected", {0, 1, 0, 0, 1}, true, {2, 3}},
      {"movable, hidden kept", {0, 1, 0, 0, 0}, true, {2, 3, 4}},
  };
  for (const Row& row : rows) {
    // The same `anim` serves every row, so body 4 must be shown again whenever a row does not hide
    // it.
    if (row.hideFour)
      anim.hideBody(4);
    else
      anim.showBody(4);
    KagAnimBodySet set;
    anim.collectMatchingBodies(set, row.filter, false);
    std::vector<int> got;
    // Testing every id from 0 to 5 against `anim` gives the ids in ascending order, whatever order
    // the set keeps them in.
    for (int id = 0; id < 6; ++id)
      if (set.contains(&anim, &m.body(id))) got.push_back(id);
    EXPECT_EQ(got, row.expected) << row.name;
  }
  // Recursive: a child's bodies join the set; the root body is never taken.
  KagAnim child(&m.model, &m.mapping, nullptr, nullptr);
  anim.addChild(&child);
  KagAnimBodySet set;
  // Under the translation filter, each of the two animations gives bodies 2 and 4, which makes 4
  // pairs.
  anim.collectMatchingBodies(set, KagBodyFilter{0, 0, 1, 0, 0}, true);
  EXPECT_EQ(set.count(), 4);
  EXPECT_TRUE(set.contains(&child, &m.body(4)));
  bool accept = true, descend = false;
  // The results come back through `accept` and `descend`, preset to the opposite values so that
  // both writes can be seen.
  anim.passesBodyFilter(&m.body(0), KagBodyFilter{1, 0, 0, 0, 0}, accept, descend);
  EXPECT_FALSE(accept);
  EXPECT_TRUE(descend);
}

}  // namespace ZTCL_TEST_FILE_ID
