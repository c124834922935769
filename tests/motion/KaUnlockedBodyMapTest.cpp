/*
 * Checks KaUnlockedBodyMap, an ordered list of transforms for one body. Each transform has a code
 * from 1 to 6 (tx, ty, tz, rx, ry, rz) and a system variable id; id 0 locks it, and a combination
 * transform takes several weighted ids. The tests cover lookups by code, kind, position and id,
 * list edits, reordering, deep copies, renumbering, attributes that store values in frame values
 * or user tags, wrappers that hide a locked id set, and KaBodyCoordSystem, which builds a body's
 * pose from frame values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "motion/KaBodyPose.h"
#include "motion/KaUnlockedBodyMap.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using mappingtest::arrayOf;
using mappingtest::bodyMap;
using mappingtest::codes;
using mappingtest::joined;
using mappingtest::joinedList;
using mappingtest::printed;
using mappingtest::values;

namespace {

const float kPi = 3.14159265f;

TEST(KaUnlockedBodyMapTest, ConstructionFromOrderAndIds) {
  // The first list is the order of codes and the second the ids by code: rx, code 4, takes the
  // fourth id 7, and rz takes the sixth id 9.
  KaUnlockedBodyMap map = bodyMap(4, {1, 2, 3, 6, 5, 4}, {0, 0, 0, 7, 8, 9});
  EXPECT_EQ(map.bodyId(), 4);
  EXPECT_EQ(codes(map), "tx ty tz rz ry rx");
  EXPECT_TRUE(map.isComplete());
  EXPECT_EQ(map.rotationZSysVar(), 9);
  EXPECT_EQ(map.rotationYSysVar(), 8);
  EXPECT_EQ(map.rotationXSysVar(), 7);
  EXPECT_EQ(map.translationXSysVar(), 0);
  EXPECT_EQ(map.translationX(), map.transformAt(0));
  EXPECT_FALSE(KaHasUnlockedTranslation(map));
  EXPECT_TRUE(KaHasUnlockedRotationY(map));
  EXPECT_TRUE(KaHasUnlockedRotation(map));

  // These axis lists count from 1 (x 1, y 2, z 3) and follow the list order rz ry rx.
  KtArray<int> axes;
  map.unlockedRotationAxes(axes);
  EXPECT_EQ(joined(axes), "3 2 1");
  KtArray<int> order;
  map.rotationOrder(order);
  EXPECT_EQ(joined(order), "3 2 1");
  int out[3] = {0, 0, 0};
  EXPECT_EQ(map.rotationAxes(out), 3);
  // Packs the three written axes as digits, so 321 means 3, 2, 1 in that order.
  EXPECT_EQ(out[0] * 100 + out[1] * 10 + out[2], 321);
  KtList<int> codeList;
  map.transformationOrder(codeList);
  EXPECT_EQ(joinedList(codeList), "1 2 3 6 5 4");
}

TEST(KaUnlockedBodyMapTest, PredicatesLookAtKindAxisAndLock) {
  KaUnlockedBodyMap map(1);
  map.appendTransform(2, 3);
  map.appendCombTransform(4, KtArray<int>(), KtArray<float>(), 0.0f);
  map.appendTransform(6, 0);
  // A combination with no terms still counts as unlocked, so rx reads as unlocked while rz with id
  // 0 does not.
  EXPECT_TRUE(KaHasUnlockedTranslation(map));
  EXPECT_FALSE(KaHasUnlockedTranslationX(map));
  EXPECT_TRUE(KaHasUnlockedTranslationY(map));
  EXPECT_FALSE(KaHasUnlockedTranslationZ(map));
  EXPECT_TRUE(KaHasUnlockedRotationX(map));
  EXPECT_FALSE(KaHasUnlockedRotationY(map));
  EXPECT_FALSE(KaHasUnlockedRotationZ(map));
}

// Unlocked transforms keep their relative order: rx stays before ty in the first case, and the
// fully unlocked reversed list is untouched. Lists with only locked transforms fall into tx ty tz
// rz ry rx.
TEST(KaUnlockedBodyMapTest, NormalizeOrderPlacesLockedTransformsAroundUnlockedOnes) {
  struct Case {
    std::initializer_list<int> order;
    std::initializer_list<int> ids;
    const char* expected;
  } cases[] = {
      {{4, 2, 1, 3, 6, 5}, {0, 8, 0, 9, 0, 0}, "tx rx ty tz rz ry"},
      {{1, 2, 3, 6, 5, 4}, {0, 0, 0, 0, 7, 6}, "tx ty tz rz ry rx"},
      {{6, 5, 4, 3, 2, 1}, {0, 0, 0, 0, 0, 0}, "tx ty tz rz ry rx"},
      {{6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}, "rz ry rx tz ty tx"},
      {{5, 1, 2, 3, 4, 6}, {0, 0, 0, 0, 2, 0}, "tx ty tz rz ry rx"},
  };
  for (const Case& c : cases) {
    KaUnlockedBodyMap map = bodyMap(1, c.order, c.ids);
    KaUnlockedTransform* before[6];
    // Keeps each transform's pointer so it can be looked up again after the reorder.
    for (int i = 0; i < 6; ++i) before[i] = map.transformAt(i);
    map.normalizeOrder();
    EXPECT_EQ(codes(map), c.expected);
    // The same objects, moved.
    for (KaUnlockedTransform* t : before) EXPECT_EQ(map.findByDof(t->dofIndex()), t);
  }
}

TEST(KaUnlockedBodyMapTest, IncompleteBodyMapsAreLeftAlone) {
  KaUnlockedBodyMap map(2);
  map.appendTransform(5, 0);
  map.appendTransform(1, 3);
  map.appendTransform(5, 0);
  map.appendTransform(4, 1);
  map.appendTransform(6, 2);
  // Two ry transforms and no ty or tz make the list incomplete, and normalizeOrder then keeps the
  // order as added.
  EXPECT_FALSE(map.isComplete());
  map.normalizeOrder();
  EXPECT_EQ(codes(map), "ry tx ry rx rz");

  KaUnlockedBodyMap translations(3);
  translations.appendTransform(3, 1);
  EXPECT_EQ(translations.rotationZ(), nullptr);
  // A missing transform reads as id 0, the same as a locked one.
  EXPECT_EQ(translations.rotationZSysVar(), 0);
  EXPECT_EQ(translations.translationYSysVar(), 0);
  EXPECT_EQ(translations.translationZSysVar(), 1);
  KtArray<int> order = arrayOf<int>({7, 7, 7, 7});
  // With no rotation, rotationOrder leaves the array as it was.
  translations.rotationOrder(order);
  EXPECT_EQ(joined(order), "7 7 7 7");
  KtList<int> codeList;
  translations.transformationOrder(codeList);
  // The code order is padded with -1 to six entries.
  EXPECT_EQ(joinedList(codeList), "3 -1 -1 -1 -1 -1");

  // Four rotations: the fixed outputs still hold three.
  map.appendTransform(4, 9);
  int out[3];
  EXPECT_EQ(map.rotationAxes(out), 3);
  KtArray<int> small;
  // Only the first three rotations, ry ry rx, show: axes 2 2 1, and of those only rx with id 1 is
  // unlocked.
  map.rotationOrder(small);
  EXPECT_EQ(joined(small), "2 2 1");
  KtArray<int> unlocked;
  map.unlockedRotationAxes(unlocked);
  EXPECT_EQ(joined(unlocked), "1");
}

TEST(KaUnlockedBodyMapTest, FindingTransforms) {
  KaUnlockedBodyMap map = bodyMap(1, {0, 0, 0, 0, 0, 0});
  // KaCombRotation takes the axis, then coefficients, then ids; axis 2 makes it the rz at position
  // 3.
  map.replaceTransform(3, KaCombRotation(2, arrayOf<float>({1.0f}), arrayOf<int>({4}), 0.0f));
  // findTransform matches the kind as well, so a combination rotation is not found as a plain
  // rotation, while transform() and findByCode() go by code alone.
  EXPECT_EQ(map.findTransform(KaUnlockedTransform::kRotation, 2), nullptr);
  ASSERT_NE(map.transform(6), nullptr);
  EXPECT_EQ(map.transform(6)->type(), KaUnlockedTransform::kCombRotation);
  EXPECT_EQ(map.findByCode(6), map.transform(6));
  EXPECT_EQ(map.transform(0), nullptr);
  EXPECT_EQ(map.transform(7), nullptr);
  EXPECT_EQ(map.findByDof(2), map.transform(6));
  // codeAt takes a position, and positions run 0..5, so 6 and -1 give -1.
  EXPECT_EQ(map.codeAt(6), -1);
  EXPECT_EQ(map.codeAt(-1), -1);
  EXPECT_EQ(map.codeAt(3), 6);
  // rotationZ() finds no plain rotation here, yet the unlocked check counts the combination.
  EXPECT_EQ(map.rotationZ(), nullptr);
  EXPECT_TRUE(KaHasUnlockedRotationZ(map));
}

TEST(KaUnlockedBodyMapTest, AddTransformAppendsInCallOrder) {
  KaUnlockedBodyMap map(4);
  // addTransform returns the new transform, or nullptr for a code outside 1..6, which then adds
  // nothing.
  EXPECT_EQ(map.addTransform(kKaCodeRZ, 3)->sysVarId(), 3);
  map.addTransform(kKaCodeTX, 0);
  map.appendTransform(kKaCodeRX, 1);
  map.addTransform(kKaCodeTY, 2);
  EXPECT_EQ(map.addTransform(0, 5), nullptr);
  EXPECT_EQ(map.addTransform(7, 5), nullptr);
  EXPECT_EQ(codes(map), "rz tx rx ty");
  EXPECT_EQ(map.bodyId(), 4);

  // Id 0 gives a locked transform: it never moves the body.
  const KaUnlockedTransform* tx = map.transform(kKaCodeTX);
  ASSERT_NE(tx, nullptr);
  EXPECT_EQ(tx->type(), KaUnlockedTransform::kTranslation);
  EXPECT_FALSE(tx->isUnlocked());
  EXPECT_FALSE(KaHasUnlockedTranslationX(map));
  EXPECT_TRUE(KaHasUnlockedTranslationY(map));
  // axis() counts from 0, so rz has axis 2, unlike the 1-based axes that rotationAxes gives.
  EXPECT_EQ(map.transform(kKaCodeRZ)->axis(), 2);
}

TEST(KaUnlockedBodyMapTest, EditingTheList) {
  KaUnlockedBodyMap map = bodyMap(1, {1, 2, 3, 4, 5, 6});
  // A position past the end appends; position 0 prepends.
  map.insertTransform(10, 4, 7);
  EXPECT_EQ(codes(map), "tx ty tz rz ry rx rx");
  map.insertTransform(0, 2, 8);
  EXPECT_EQ(codes(map), "ty tx ty tz rz ry rx rx");
  // insertCombTransform takes position, code, ids, then coefficients: ids and coefficients come in
  // the opposite order to the KaComb constructors.
  map.insertCombTransform(2, 3, arrayOf<int>({1}), arrayOf<float>({2.0f}), 0.0f);
  EXPECT_EQ(codes(map), "ty tx tz ty tz rz ry rx rx");
  // Code 9 is refused and the count stays 9.
  EXPECT_EQ(map.insertTransform(1, 9, 1), nullptr);
  EXPECT_EQ(map.transformCount(), 9);

  // Replacing past the end changes nothing; at position 0 the new KaRotation on axis 0 becomes rx.
  map.replaceTransform(10, KaRotation(0, 5));
  EXPECT_EQ(codes(map), "ty tx tz ty tz rz ry rx rx");
  map.replaceTransform(0, KaRotation(0, 5));
  EXPECT_EQ(codes(map), "rx tx tz ty tz rz ry rx rx");

  // On success the map owns the new tz, inserted at position 3 after the tz at position 2.
  EXPECT_TRUE(map.insertAfterDof(3, new KaTranslation(2, 4)));
  EXPECT_EQ(codes(map), "rx tx tz tz ty tz rz ry rx rx");
  // No anchor: the transform is deleted, not leaked.
  KaUnlockedBodyMap empty(2);
  EXPECT_FALSE(empty.insertAfterDof(0, new KaRotation(0, 1)));
  EXPECT_EQ(empty.transformCount(), 0);

  map.deleteTransforms();
  EXPECT_EQ(map.transformCount(), 0);
}

TEST(KaUnlockedBodyMapTest, CopiesAreDeep) {
  KaUnlockedBodyMap map = bodyMap(5, {1, 2, 3, 4, 5, 6});
  map.attributes().append(KaBodyMapAttribute("weight", 3, 1));
  KaUnlockedBodyMap copy(map);
  EXPECT_TRUE(copy == map);
  // The copy owns its own transforms: changing one of its ids leaves the source at 1.
  EXPECT_NE(copy.transformAt(0), map.transformAt(0));
  copy.transformAt(0)->setSysVarId(9);
  EXPECT_EQ(map.translationXSysVar(), 1);
  EXPECT_FALSE(copy == map);

  KaUnlockedBodyMap& self = map;
  // Self-assignment keeps the list intact.
  map = self;
  EXPECT_EQ(codes(map), "tx ty tz rz ry rx");
  copy = map;
  EXPECT_TRUE(copy == map);
  // == compares the body id too; sameTransforms ignores it but still compares attributes.
  copy.setBodyId(6);
  EXPECT_FALSE(copy == map);
  EXPECT_TRUE(copy.sameTransforms(map));
  copy.attributes()[0].kind = 2;
  EXPECT_FALSE(copy.sameTransforms(map));
}

TEST(KaUnlockedBodyMapTest, SystemVariableQueriesAndRenumbering) {
  KaUnlockedBodyMap map = bodyMap(3, {0, 5, 0, 2, 0, 0});
  // The tx combination uses ids 2 and 7, ty uses 5, and rx uses 2.
  map.replaceTransform(0, KaCombTranslation(0, arrayOf<float>({1.0f, 1.0f}), arrayOf<int>({2, 7}), 0.0f));
  KtArray<int> ids = arrayOf<int>({99});
  // sysVarIds appends, so 99 stays first, and it lists ids in list order, keeps duplicates and
  // skips 0.
  map.sysVarIds(ids);
  EXPECT_EQ(joined(ids), "99 2 7 5 2");
  ids.resize(0);
  map.translationSysVarIds(ids);
  EXPECT_EQ(joined(ids), "2 7 5");
  ids.resize(0);
  map.rotationSysVarIds(ids);
  EXPECT_EQ(joined(ids), "2");
  EXPECT_TRUE(map.usesSysVar(7));
  EXPECT_FALSE(map.usesSysVar(0));
  KtList<KaUnlockedTransform*> using2;
  // Both the tx combination and rx use id 2, in list order.
  map.transformsUsingSysVar(2, using2);
  ASSERT_EQ(using2.count(), 2u);
  EXPECT_EQ(using2.at(0), map.transformAt(0));
  EXPECT_EQ(using2.at(1), map.findByCode(4));

  // Old id k becomes table[k - 1]; ids past the table stay.
  map.renumberSysVars(arrayOf<int>({10, 20, 30, 40, 50}));
  ids.resize(0);
  map.sysVarIds(ids);
  // 2 becomes 20 in both places, 5 becomes 50, and 7 lies past the five-entry table.
  EXPECT_EQ(joined(ids), "20 7 50 20");
  // Locked ids stay 0.
  EXPECT_EQ(map.translationZSysVar(), 0);
}

TEST(KaUnlockedBodyMapTest, OrientationAndPrint) {
  KaUnlockedBodyMap map = bodyMap(12, {0, 0, 0, 0, 0, 1});
  float q[4];
  // rz takes variable 1 with value pi/2. The quaternion holds w first, so q[0] = cos(pi/4) and
  // q[3] = ±sin(pi/4), with the sign left open.
  map.orientation(q, values({kPi / 2}));
  EXPECT_NEAR(q[0], std::cos(kPi / 4), 1e-5);
  EXPECT_NEAR(q[1], 0.0f, 1e-5);
  EXPECT_NEAR(q[2], 0.0f, 1e-5);
  EXPECT_NEAR(std::fabs(q[3]), std::sin(kPi / 4), 1e-5);

  KaUnlockedBodyMap small(12);
  small.appendTransform(1, 0);
  small.appendTransform(6, 3);
  // Prints the body id, then one line per transform with its kind, axis and id.
  EXPECT_EQ(printed(small), "12  Translation  XAxis  0\nRotation  ZAxis  3");
}

TEST(KaUnlockedBodyMapTest, AttributeValuesInFrameValues) {
  struct Case {
    int kind;
    double in;
    float stored;
  } cases[] = {
      {4, 0.4, 0.0f},   {4, 2.7, 1.0f},   {4, -3.0, 0.0f},  {3, 2.5, 3.0f},
      {3, -2.5, -2.0f}, {1, 2.25, 2.25f}, {7, -1.5, -1.5f}, {3, 1e30, 1e30f},
  };
  // An attribute with id 2 stores at frame value index 1. Kind 4 rounds and clamps to 0..1. Kind 3
  // rounds halves upward (2.5 to 3, -2.5 to -2) without a clamp. Kinds 1 and 7 store the value as
  // given.
  for (const Case& c : cases) {
    KaFrame frame(1, 2);
    KaBodyMapAttribute a("jaw", 2, c.kind);
    a.setValue(frame, 5, c.in);
    EXPECT_EQ(float(frame.values()[1]), c.stored) << c.kind << " " << c.in;
    double back = 0;
    EXPECT_TRUE(a.value(back, 5, frame));
    EXPECT_EQ(back, double(c.stored));
    // Storing in a frame value never creates a user tag.
    EXPECT_EQ(frame.userTagCount(), 0);
  }
}

TEST(KaUnlockedBodyMapTest, AttributeValuesInUserTags) {
  KaBodyMapAttribute speed("speed", 0, 1);
  // Id 0 stores in a user tag named body, the body id, a dot and the name, so body 12 and body 13
  // see different values.
  EXPECT_EQ(speed.tagName(12), "body12.speed");
  KaFrame frame(1, 3);
  double v = -1;
  // value() returns false while the tag is absent.
  EXPECT_FALSE(speed.value(v, 12, frame));
  speed.setValue(frame, 12, 0.1);
  EXPECT_EQ(frame.userTagValue("body12.speed"), "0.1");
  EXPECT_TRUE(speed.value(v, 12, frame));
  EXPECT_EQ(v, 0.1);
  EXPECT_FALSE(speed.value(v, 13, frame));

  // A value that 16 digits do not give back gets the digits that do.
  double sum = 0.1 + 0.2;
  speed.setValue(frame, 12, sum);
  EXPECT_TRUE(speed.value(v, 12, frame));
  EXPECT_EQ(v, sum);

  // An id past the frame's values goes through the tag both ways.
  KaBodyMapAttribute far("reach", 9, 3);
  // Id 9 lies past the frame's three values, so the value goes to the tag body2.reach and the
  // values stay 0.
  far.setValue(frame, 2, 2.5);
  EXPECT_EQ(frame.userTagValue("body2.reach"), "2.5");
  EXPECT_TRUE(far.value(v, 2, frame));
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(joined(frame.values()), "0 0 0");

  frame.setUserTag("body2.reach", "fast");
  // A tag that is not a number gives false.
  EXPECT_FALSE(far.value(v, 2, frame));
}

TEST(KaUnlockedBodyMapTest, FindingAttributes) {
  KaUnlockedBodyMap map(1);
  EXPECT_FALSE(map.hasInterpolatedAttributes());
  map.attributes().append(KaBodyMapAttribute("Weight", 3, 0));
  map.attributes().append(KaBodyMapAttribute("jaw", 4, 6));
  EXPECT_FALSE(map.hasInterpolatedAttributes());
  int index = 7;
  // Names match regardless of case; the index output is set to the position, or to -1 when nothing
  // matches.
  EXPECT_EQ(map.findAttribute("JAW", &index), &map.attributes()[1]);
  EXPECT_EQ(index, 1);
  const KaUnlockedBodyMap& constMap = map;
  EXPECT_EQ(constMap.findAttribute("weight"), &map.attributes()[0]);
  EXPECT_EQ(map.findAttribute("lip", &index), nullptr);
  EXPECT_EQ(index, -1);
  map.attributes()[1].kind = 4;
  // Kind 4 makes the map interpolated; kinds 0 and 6 do not.
  EXPECT_TRUE(map.hasInterpolatedAttributes());
}

TEST(KaUnlockedBodyMapTest, WrappersSeeTheLockedSet) {
  KaUnlockedBodyMap map = bodyMap(1, {1, 0, 0, 4, 0, 6});
  map.replaceTransform(1, KaCombTranslation(1, arrayOf<float>({1.0f, 1.0f}), arrayOf<int>({2, 3}), 0.0f));
  KaLockedSysVarSet locked;
  locked.present = true;
  locked.ids = {3, 4};
  // The wrapper drops the ids in a present locked set: 3 and 4 vanish, leaving tx's 1, the ty
  // combination's 2 and rz's 6.
  KaWritableBodyMapWrapper wrapper(&map, &locked);
  KtArray<int> ids;
  wrapper.unlockedSysVarIds(ids);
  EXPECT_EQ(joined(ids), "1 2 6");
  ids.resize(0);
  wrapper.translationSysVarIds(ids);
  EXPECT_EQ(joined(ids), "1 2");
  ids.resize(0);
  wrapper.rotationSysVarIds(ids);
  EXPECT_EQ(joined(ids), "6");
  ids.resize(0);
  // With no set, rx's 4 comes back after rz's 6.
  KaWritableBodyMapWrapper(&map, nullptr).rotationSysVarIds(ids);
  EXPECT_EQ(joined(ids), "6 4");

  KaLockedSysVarSet empty, three, threeAbsent;
  empty.present = true;
  three.present = true;
  three.ids = {3};
  threeAbsent.ids = {3};
  auto same = [&map](const KaLockedSysVarSet* a, const KaLockedSysVarSet* b) {
    return KaWritableBodyMapWrapper::hasSameLockedIds(KaWritableBodyMapWrapper(&map, a),
                                                      KaWritableBodyMapWrapper(&map, b));
  };
  // A null set equals a present empty one. An absent set does not match a present one holding the
  // same ids, and differing ids break equality.
  EXPECT_TRUE(same(nullptr, &empty));
  EXPECT_TRUE(same(nullptr, nullptr));
  EXPECT_FALSE(same(&three, nullptr));
  EXPECT_TRUE(same(&three, &three));
  EXPECT_FALSE(same(&three, &threeAbsent));
  EXPECT_FALSE(same(&three, &locked));
}

TEST(KaBodyPoseTest, BodyCoordSystemAppliesTheTransformsInOrder) {
  KtCoordSystem cs(2.0f);
  // cs starts as a scaled system, so this shows that a null map overwrites it with identity.
  KaBodyCoordSystem(cs, values({}), KaReadOnlyBodyMapWrapper(nullptr));
  EXPECT_EQ(cs, KtCoordSystem::identity);

  KaUnlockedBodyMap locked = bodyMap(1, {0, 0, 0, 0, 0, 0});
  // A fully locked map gives identity whatever the values.
  KaBodyCoordSystem(cs, values({5.0f}), KaReadOnlyBodyMapWrapper(&locked));
  EXPECT_EQ(cs, KtCoordSystem::identity);

  // Translation (1, 2, 3), then a quarter turn about Z.
  KaUnlockedBodyMap map = bodyMap(1, {1, 2, 3, 0, 0, 4});
  KaBodyCoordSystem(cs, values({1.0f, 2.0f, 3.0f, kPi / 2}), KaReadOnlyBodyMapWrapper(&map));
  // The translation lands in row 3, and the quarter turn puts 1 at (0, 1) and -1 at (1, 0).
  EXPECT_NEAR(cs(3, 0), 1.0f, 1e-6);
  EXPECT_NEAR(cs(3, 1), 2.0f, 1e-6);
  EXPECT_NEAR(cs(3, 2), 3.0f, 1e-6);
  EXPECT_NEAR(cs(0, 1), 1.0f, 1e-6);
  EXPECT_NEAR(cs(1, 0), -1.0f, 1e-6);

  // A rotation first turns the translations that follow it.
  KaUnlockedBodyMap turnedFirst = bodyMap(1, {6, 1, 2, 3, 5, 4}, {1, 0, 0, 0, 0, 4});
  // tx takes variable 1 with value 2, and rz takes variable 4 with pi/2; rz comes first in the
  // list, so the move along x ends up along y at (0, 2).
  KaBodyCoordSystem(cs, values({2.0f, 0.0f, 0.0f, kPi / 2}), KaReadOnlyBodyMapWrapper(&turnedFirst));
  EXPECT_NEAR(cs(3, 0), 0.0f, 1e-6);
  EXPECT_NEAR(cs(3, 1), 2.0f, 1e-6);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
