/*
 * Tests the transforms that move a coordinate system by frame values. Simple translations and
 * rotations read one system-variable id, and combination forms read a weighted sum of ids plus a
 * constant. Each transform is applied to a fresh identity KtCoordSystem, with expectRow reading
 * back the result. Other tests cover value reads and writes, locked-term folding, equality,
 * printed text, codes and names, factories, and views through a locked set. The tests take values,
 * joined and printed from the mapping test helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "motion/KaUnlockedTransform.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using mappingtest::arrayOf;
using mappingtest::joined;
using mappingtest::printed;
using mappingtest::values;

namespace {

// Quarter turns with this float pi leave cosines near zero rather than exactly zero, which is why
// expectRow compares within 1e-6.
const float kPi = 3.14159265f;

// Rows 0 to 2 hold the turned X, Y and Z axes; row 3 holds the origin with a trailing 1, as the
// tests below read them.
void expectRow(const KtCoordSystem& cs, int row, float x, float y, float z, float w) {
  EXPECT_NEAR(cs(row, 0), x, 1e-6) << "row " << row;
  EXPECT_NEAR(cs(row, 1), y, 1e-6) << "row " << row;
  EXPECT_NEAR(cs(row, 2), z, 1e-6) << "row " << row;
  EXPECT_NEAR(cs(row, 3), w, 1e-6) << "row " << row;
}

TEST(KaUnlockedTransformTest, TranslationMovesTheOriginAlongItsAxis) {
  KtCoordSystem cs;
  // Axis 1 with id 2: ids count from 1, so id 2 reads the second value, 2.5, and the origin moves
  // 2.5 along Y while the Y axis row stays a unit row.
  KaTranslation(1, 2).apply(values({0.0f, 2.5f}), cs);
  expectRow(cs, 3, 0, 2.5f, 0, 1);
  expectRow(cs, 1, 0, 1, 0, 0);
}

TEST(KaUnlockedTransformTest, RotationTurnsTheAxesAboutItsAxis) {
  KtCoordSystem cs;
  // A quarter turn about Z (axis 2, id 1): the X axis row becomes (0,1,0) and the Y axis row
  // becomes (-1,0,0).
  KaRotation(2, 1).apply(values({kPi / 2}), cs);
  expectRow(cs, 0, 0, 1, 0, 0);
  expectRow(cs, 1, -1, 0, 0, 0);
  expectRow(cs, 2, 0, 0, 1, 0);
  expectRow(cs, 3, 0, 0, 0, 1);
}

TEST(KaUnlockedTransformTest, LaterTransformsActInTheFrameOfEarlierOnes) {
  // Turned a quarter about Z, the X translation moves along the old Y axis.
  KtCoordSystem cs;
  // Both transforms read the same frame: the rotation reads id 1 (pi/2) and the translation reads
  // id 2 (2.0).
  KaFrameValues v = values({kPi / 2, 2.0f});
  KaRotation(2, 1).apply(v, cs);
  KaTranslation(0, 2).apply(v, cs);
  expectRow(cs, 3, 0, 2, 0, 1);
}

TEST(KaUnlockedTransformTest, LockedAndOutOfFrameIdsMoveNothingAndWriteNothing) {
  KaFrameValues v = values({1.0f, 2.0f});
  struct Case {
    const char* name;
    std::unique_ptr<KaUnlockedTransform> t;
  } cases[] = {
      {"locked translation", std::make_unique<KaTranslation>(0, 0)},
      {"locked rotation", std::make_unique<KaRotation>(1, 0)},
      {"id past the frame", std::make_unique<KaRotation>(2, 3)},
      {"negative id", std::make_unique<KaTranslation>(2, -4)},
  };
  for (const Case& c : cases) {
    KtCoordSystem cs;
    c.t->apply(v, cs);
    EXPECT_EQ(cs, KtCoordSystem::identity) << c.name;
    // Only the out-of-frame and negative ids are required to read 0; the value of a transform
    // locked at id 0 is not checked.
    if (c.t->sysVarId() != 0) {
      EXPECT_EQ(c.t->value(v), 0.0f) << c.name;
    }
    // The write of 9 must leave both values untouched, for every case.
    c.t->setValue(v, 9.0f);
    EXPECT_EQ(joined(v), "1 2") << c.name;
  }
}

TEST(KaUnlockedTransformTest, CombinationWithoutTermsMovesByItsConstant) {
  KtCoordSystem cs;
  // With no terms the value is just the constant, so the origin moves 1.5 along Z.
  KaCombTranslation(2, KtArray<float>(), KtArray<int>(), 1.5f).apply(values({}), cs);
  expectRow(cs, 3, 0, 0, 1.5f, 1);
}

TEST(KaUnlockedTransformTest, CombinationValueSkipsTermsPastTheFrame) {
  KaCombRotation t(0, arrayOf<float>({2.0f, 10.0f}), arrayOf<int>({1, 3}), 0.5f);
  // With two values, id 3 is past the frame and skipped: 2*1 + 0.5 = 2.5. With a third value of
  // 0.25: 2*1 + 10*0.25 + 0.5 = 5.0.
  EXPECT_FLOAT_EQ(t.value(values({1.0f, 7.0f})), 2.5f);
  EXPECT_FLOAT_EQ(t.value(values({1.0f, 7.0f, 0.25f})), 5.0f);
}

TEST(KaUnlockedTransformTest, CombinationSetValueTakesTheSmallestChange) {
  KaSysVarComb comb(arrayOf<float>({1.0f, 1.0f}), arrayOf<int>({1, 2}), 0.0f);
  KaFrameValues v = values({1.0f, 1.0f});
  // The sum is 2 and the target is 4; with equal coefficients the missing 2 is split evenly,
  // raising each value by 1.
  comb.setValue(v, 4.0f);
  EXPECT_EQ(joined(v), "2 2");
  EXPECT_FLOAT_EQ(comb.value(v), 4.0f);

  KaSysVarComb zero(arrayOf<float>({0.0f, 0.0f}), arrayOf<int>({1, 2}), 0.0f);
  v = values({1.0f, 1.0f});
  // With all-zero coefficients no change can reach the target, so nothing is written.
  zero.setValue(v, 4.0f);
  EXPECT_EQ(joined(v), "1 1");

  KaSysVarComb outside(arrayOf<float>({1.0f}), arrayOf<int>({5}), 0.0f);
  // The only term reads id 5, past the two values, so nothing is written.
  outside.setValue(v, 4.0f);
  EXPECT_EQ(joined(v), "1 1");
}

TEST(KaUnlockedTransformTest, ReducingConstructorFoldsLockedTermsIntoTheConstant) {
  KaSysVarComb comb(arrayOf<float>({2.0f, 1.0f}), arrayOf<int>({3, 4}), 1.0f);
  KaCombTranslation t(0, comb);
  KaLockedSysVarSet locked;
  locked.present = true;
  locked.ids = {3};
  KaFrameValues v = values({0.0f, 0.0f, 5.0f, 0.0f});

  // Id 3 is locked and reads 5.0, so 2*5 folds into the constant: 1 + 10 = 11. Only id 4 stays as
  // a term, with coefficient 1.
  KaSysVarComb reduced(KaTransformView(&t, &locked), comb, v);
  EXPECT_FLOAT_EQ(reduced.constant(), 11.0f);
  EXPECT_EQ(joined(reduced.ids()), "4");
  EXPECT_EQ(joined(reduced.coefficients()), "1");

  // With no locked set, or one not present, the reduction keeps the combination as it was.
  EXPECT_TRUE(KaSysVarComb(KaTransformView(&t, nullptr), comb, v) == comb);
  locked.present = false;
  EXPECT_TRUE(KaSysVarComb(KaTransformView(&t, &locked), comb, v) == comb);

  // A locked id past the frame reads as 0.0.
  locked.present = true;
  // With a single value, locked id 3 reads 0, so the constant stays 1.
  KaSysVarComb beyond(KaTransformView(&t, &locked), comb, values({0.0f}));
  EXPECT_FLOAT_EQ(beyond.constant(), 1.0f);
  EXPECT_EQ(joined(beyond.ids()), "4");
}

TEST(KaUnlockedTransformTest, Equality) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  KaCombRotation ab(1, arrayOf<float>({1.0f, 2.0f}), arrayOf<int>({1, 2}), 0.0f);
  KaCombRotation ba(1, arrayOf<float>({2.0f, 1.0f}), arrayOf<int>({2, 1}), 0.0f);
  KaCombRotation nan1(1, KtArray<float>(), KtArray<int>(), nan);
  KaCombRotation nan2(1, KtArray<float>(), KtArray<int>(), nan);
  KaCombTranslation abTranslation(1, arrayOf<float>({1.0f, 2.0f}), arrayOf<int>({1, 2}), 0.0f);
  EXPECT_FALSE(KaTranslation(1, 4).equals(KaRotation(1, 4)));
  EXPECT_FALSE(KaRotation(1, 4).equals(KaRotation(2, 4)));
  EXPECT_FALSE(KaRotation(1, 4).equals(KaRotation(1, 5)));
  EXPECT_TRUE(KaRotation(1, 4).equals(KaRotation(1, 4)));
  EXPECT_TRUE(ab.equals(KaCombRotation(ab)));
  // Term order counts: the same terms in another order are not equal.
  EXPECT_FALSE(ab.equals(ba));
  EXPECT_FALSE(ab.equals(abTranslation));
  // NaN constants never compare equal, so two transforms built alike can still differ.
  EXPECT_FALSE(nan1.equals(nan2));
}

TEST(KaUnlockedTransformTest, TextForms) {
  KaCombTranslation comb(1, arrayOf<float>({0.5f, 2.0f}), arrayOf<int>({7, 9}), 3.0f);
  // The constant 3 does not appear in the printed text; only the axis, ids and coefficients do.
  EXPECT_EQ(printed(comb), "CombTranslation  YAxis  \n  System Variables:\n  7\n  9\n  Coefficients:\n  0.5\n  2");
  EXPECT_EQ(printed(KaCombRotation(5, KtArray<float>(), KtArray<int>(), 0.0f)),
            "CombRotation  ZAxis  \n  System Variables:\n  Coefficients:\n");
  EXPECT_EQ(printed(KaRotation(2, 7)), "Rotation  ZAxis  7");
  EXPECT_EQ(printed(KaTranslation(0)), "Translation  XAxis  0");
}

// Codes 1 to 3 are translations along X to Z and codes 4 to 6 are rotations about X to Z. The dof
// index puts rotations at 0 to 2 and translations at 3 to 5.
TEST(KaUnlockedTransformTest, CodesDofIndicesAndNames) {
  struct Row {
    int code;
    const char* name;
    int dof;
    const char* longType;
    const char* shortType;
    const char* axis;
  } rows[] = {
      {1, "tx", 3, "Translation", "T", "XAxis"}, {2, "ty", 4, "Translation", "T", "YAxis"},
      {3, "tz", 5, "Translation", "T", "ZAxis"}, {4, "rx", 0, "Rotation", "R", "XAxis"},
      {5, "ry", 1, "Rotation", "R", "YAxis"},    {6, "rz", 2, "Rotation", "R", "ZAxis"},
  };
  for (const Row& r : rows) {
    std::unique_ptr<KaUnlockedTransform> t(KaMakeSimpleTransform(r.code, 3));
    ASSERT_TRUE(t) << r.code;
    EXPECT_EQ(t->transformationCode(), r.code);
    EXPECT_EQ(t->dofIndex(), r.dof) << r.code;
    EXPECT_EQ(t->typeName(false), r.longType) << r.code;
    EXPECT_EQ(t->typeName(true), r.shortType) << r.code;
    EXPECT_EQ(KaAxisName(*t, false), r.axis) << r.code;
    EXPECT_EQ(KaTransformationCodeName(r.code), r.name);
    EXPECT_EQ(KaParseTransformationCode(r.name), r.code);
  }
  // Parsing ignores letter case but not inner blanks, and an empty string gives -1.
  EXPECT_EQ(KaParseTransformationCode("RZ"), 6);
  EXPECT_EQ(KaParseTransformationCode("r z"), -1);
  EXPECT_EQ(KaParseTransformationCode(KtStr()), -1);
  EXPECT_TRUE(KaTransformationCodeName(0).isNull());
  EXPECT_TRUE(KaTransformationCodeName(7).isNull());
  // The type index here selects the combination names; index 4 has none.
  EXPECT_EQ(KaTransformTypeName(1, false), "Combination Translation");
  EXPECT_EQ(KaTransformTypeName(3, true), "CR");
  EXPECT_TRUE(KaTransformTypeName(4, false).isNull());

  // An axis of 7 still yields code 1 and dof 3, but only the generic long axis name "Axis" and no
  // short one.
  KaTranslation odd(7, 1);
  EXPECT_EQ(odd.transformationCode(), 1);
  EXPECT_EQ(odd.dofIndex(), 3);
  EXPECT_EQ(KaAxisName(odd, false), "Axis");
  EXPECT_TRUE(KaAxisName(odd, true).isNull());
  EXPECT_EQ(KaAxisName(KaRotation(1, 1), true), "Y");

  for (int code : {0, 7}) {
    int axis = 9, kind = 9;
    // Codes 0 and 7 leave both outputs as they were; code 5 sets axis 1 and kind 2.
    KaDecodeRotationOrder(code, axis, kind);
    EXPECT_EQ(axis, 9);
    EXPECT_EQ(kind, 9);
  }
  int axis = 9, kind = 9;
  KaDecodeRotationOrder(5, axis, kind);
  EXPECT_EQ(axis, 1);
  EXPECT_EQ(kind, 2);
}

TEST(KaUnlockedTransformTest, FactoryMakesTheClassOfTheTypeOrCode) {
  std::unique_ptr<KaUnlockedTransform> comb(
      KaMakeCombTransform(6, arrayOf<int>({2, 3}), arrayOf<float>({0.5f, -1.0f}), 4.0f));
  ASSERT_TRUE(comb);
  EXPECT_EQ(comb->type(), KaUnlockedTransform::kCombRotation);
  EXPECT_EQ(comb->axis(), 2);
  EXPECT_EQ(joined(comb->combination()->ids()), "2 3");
  EXPECT_EQ(joined(comb->combination()->coefficients()), "0.5 -1");

  std::unique_ptr<KaUnlockedTransform> copy(KaMakeUnlockedTransform(*comb));
  EXPECT_TRUE(copy->equals(*comb));
  // The copy owns a distinct combination object rather than sharing the original.
  EXPECT_NE(copy->combination(), comb->combination());

  std::unique_ptr<KaUnlockedTransform> simple(KaMakeSimpleTransform(2, 0));
  EXPECT_EQ(simple->type(), KaUnlockedTransform::kTranslation);
  EXPECT_FALSE(simple->isUnlocked());
  EXPECT_TRUE(std::unique_ptr<KaUnlockedTransform>(KaMakeUnlockedTransform(*simple))->equals(*simple));

  EXPECT_EQ(KaMakeSimpleTransform(0, 1), nullptr);
  EXPECT_EQ(KaMakeSimpleTransform(7, 1), nullptr);
  EXPECT_EQ(KaMakeCombTransform(-1, KtArray<int>(), KtArray<float>(), 0.0f), nullptr);
}

TEST(KaUnlockedTransformTest, SystemVariableIds) {
  KtDArray<int> ids = arrayOf<int>({42});
  // sysVarIds replaces the list's contents (the 42 is gone); a transform locked at id 0 gives an
  // empty list.
  KaRotation(0, 3).sysVarIds(ids);
  EXPECT_EQ(joined(ids), "3");
  KaRotation(0, 0).sysVarIds(ids);
  EXPECT_EQ(ids.count(), 0);
  KaCombTranslation comb(0, arrayOf<float>({1.0f, 1.0f}), arrayOf<int>({4, 2}), 0.0f);
  comb.sysVarIds(ids);
  EXPECT_EQ(joined(ids), "4 2");
  EXPECT_TRUE(comb.usesSysVar(2));
  EXPECT_FALSE(comb.usesSysVar(3));
  EXPECT_FALSE(KaRotation(0, 0).usesSysVar(0));

  // A combination ignores setSysVarId and keeps reporting 0; a simple transform takes the new id.
  comb.setSysVarId(9);
  EXPECT_EQ(comb.sysVarId(), 0);
  KaRotation r(0, 3);
  r.setSysVarId(9);
  EXPECT_EQ(r.sysVarId(), 9);
}

TEST(KaUnlockedTransformTest, AddingAndRemovingTerms) {
  KaSysVarComb comb;
  comb.addTerm(1, 0.5f);
  comb.addTerm(2, 1.5f);
  comb.addTerm(3, 2.5f);
  comb.addTerm(4, 3.5f);
  // removeTerm takes a position, not an id: position 1 drops id 2. Position 7 is out of range and
  // ignored.
  comb.removeTerm(1);
  EXPECT_EQ(joined(comb.ids()), "1 3 4");
  comb.removeTerm(7);
  EXPECT_EQ(joined(comb.ids()), "1 3 4");
  // From ids 1 3 4, positions 0 and 2 go and 9 is ignored, leaving id 3 with its coefficient 2.5.
  comb.removeTerms(arrayOf<int>({2, 0, 9}));
  EXPECT_EQ(joined(comb.ids()), "3");
  EXPECT_EQ(joined(comb.coefficients()), "2.5");
}

TEST(KaUnlockedTransformTest, ViewThroughALockedSet) {
  KaLockedSysVarSet locked;
  locked.present = true;
  locked.ids = {5};
  KaRotation r(1, 5);
  int id = -7;
  // While its id 5 is locked, a simple rotation shows as a combination rotation and reports no
  // unlocked id, leaving id unchanged.
  KaTransformView view(&r, &locked);
  EXPECT_EQ(view.effectiveType(), KaUnlockedTransform::kCombRotation);
  EXPECT_EQ(view.typeName(true), "CR");
  EXPECT_FALSE(view.unlockedSysVarId(id));
  EXPECT_EQ(id, -7);
  EXPECT_FALSE(view.isUnlockedSysVar(5));

  locked.present = false;
  EXPECT_EQ(view.effectiveType(), KaUnlockedTransform::kRotation);
  EXPECT_TRUE(view.unlockedSysVarId(id));
  EXPECT_EQ(id, 5);
  EXPECT_TRUE(view.isUnlockedSysVar(5));
  EXPECT_EQ(KaTransformView(&r, nullptr).effectiveType(), KaUnlockedTransform::kRotation);

  locked.present = true;
  locked.ids = {2};
  KaCombTranslation comb(0, arrayOf<float>({1.0f, 1.0f, 1.0f}), arrayOf<int>({1, 2, 3}), 0.0f);
  KaTransformView combView(&comb, &locked);
  KtDArray<int> ids;
  // The view lists the combination's ids in term order minus the locked 2; a combination never
  // reports a single unlocked id.
  combView.unlockedSysVarIds(ids);
  EXPECT_EQ(joined(ids), "1 3");
  EXPECT_EQ(combView.effectiveType(), KaUnlockedTransform::kCombTranslation);
  EXPECT_FALSE(combView.unlockedSysVarId(id));
  EXPECT_FALSE(KaTransformView(&comb, &locked).isUnlockedSysVar(2));
  KaTranslation lockedSimple(0, 0);
  // Id 0 counts as locked even without a locked set.
  EXPECT_FALSE(KaTransformView(&lockedSimple, nullptr).isUnlockedSysVar(0));
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
