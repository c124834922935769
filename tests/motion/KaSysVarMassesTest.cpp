/*
 * Checks KaComputeSysVarMasses, which gives each system variable a weight from the masses of the
 * bodies its transforms move. A body's own mass comes from the box its geometry spans, else from
 * its bones, else 1. With a root body, each transform carries the mass of its body's whole
 * subtree, and KaAccumulateBodyMasses computes that subtree sum from per-body mass records.
 */
#include "motion/KaSysVarMasses.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/modelfile/ModelTestSupport.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::bodyMap;
using modeltest::elementAt;

// A polygon spanning the box from the origin to (x, y, z).
void addBox(KaModel& m, int bodyId, float x, float y, float z) {
  // The three points reach both opposite corners, so the spanned box measures x by y by z.
  m.addPolygon(bodyId, elementAt(bodyId, {KtPoint(0, 0, 0), KtPoint(x, y, 0), KtPoint(x, y, z)}));
}

KtDArray<float> weightsOf(KaModel& m, const KaUnlockedMapping& mapping) {
  KtDArray<float> w;
  KaComputeSysVarMasses(w, m, mapping);
  return w;
}

TEST(KaSysVarMassesTest, BodyMassesComeFromGeometryBonesOrOne) {
  KaModel m;
  m.addRootBody();
  addBody(m, 1, 0, "empty");
  addBody(m, 2, 0, "bone");
  addBody(m, 3, 0, "box");
  KaBone bone;
  bone.bodyId = 2;
  bone.end = KtPoint(0, 0, 1);
  m.addBone(bone);
  addBox(m, 3, 2, 3, 4);
  bone.bodyId = 3;  // a body with geometry ignores its bones
  m.addBone(bone);
  KaUnlockedMapping mapping;
  mapping.addBodyMapCopy(bodyMap(1, {1, 0, 0, 0, 0, 0}));
  mapping.addBodyMapCopy(bodyMap(2, {0, 2, 0, 0, 0, 0}));
  mapping.addBodyMapCopy(bodyMap(3, {0, 0, 0, 0, 3, 0}));

  // Variable 1 moves the empty body, variable 2 the bone body and variable 3 the box body; the box
  // gives 2 x 3 x 4 = 24.
  KtDArray<float> w = weightsOf(m, mapping);
  ASSERT_EQ(w.count(), 3);
  EXPECT_FLOAT_EQ(w[0], 1.0f);
  // The expected bone-body mass is across squared times the bone length of 1.
  const double across = 2 * 0.15 * std::cos(M_PI / 4);
  EXPECT_NEAR(w[1], across * across * 1.0, 1e-4);
  EXPECT_FLOAT_EQ(w[2], 24.0f);
}

TEST(KaSysVarMassesTest, SubtreeMassesGoToTheVariablesOfTheirTransforms) {
  KaModel m;
  m.addRootBody();
  addBody(m, 1, 0, "upper");
  addBody(m, 2, 1, "lower");
  addBox(m, 1, 2, 1, 1);
  addBox(m, 2, 3, 1, 1);
  KaUnlockedMapping mapping;
  KaUnlockedBodyMap upper(1);
  upper.appendTransform(kKaCodeTX, 4);
  upper.appendTransform(kKaCodeTY, 0);  // locked: adds nothing
  // Ids come before coefficients: variable 3 with -2, variable 99 with 1.
  upper.appendCombTransform(kKaCodeRZ, mappingtest::arrayOf<int>({3, 99}), mappingtest::arrayOf<float>({-2, 1}), 0);
  KaUnlockedBodyMap lower(2);
  lower.appendTransform(kKaCodeTX, 5);
  mapping.addBodyMapCopy(upper);
  mapping.addBodyMapCopy(lower);
  mapping.setNumSysVars(5);

  KtDArray<float> w;
  w.append(7.0f);  // kept and added to
  KaComputeSysVarMasses(w, m, mapping);
  // Variable 4 moves upper with lower under it: 2 + 3 = 5. Variable 5 moves lower alone: 3.
  // Variable 3 has coefficient -2 in the rz combination: 2 x 5 = 10. Variable 99 lies past the
  // five variables, and variable 2 moves nothing.
  ASSERT_EQ(w.count(), 5);
  EXPECT_FLOAT_EQ(w[0], 7.0f);
  EXPECT_FLOAT_EQ(w[1], 0.0f);
  EXPECT_FLOAT_EQ(w[2], 10.0f);
  EXPECT_FLOAT_EQ(w[3], 5.0f);
  EXPECT_FLOAT_EQ(w[4], 3.0f);
}

TEST(KaSysVarMassesTest, WithoutRootEachBodyKeepsItsOwnMass) {
  KaModel m;
  addBody(m, 1, 0, "upper");
  addBody(m, 2, 1, "lower");
  addBox(m, 1, 2, 1, 1);
  addBox(m, 2, 3, 1, 1);
  KaUnlockedMapping mapping;
  mapping.addBodyMapCopy(bodyMap(1, {1, 0, 0, 0, 0, 0}));
  // Without a root, variable 1 gets only upper's own 2, not lower's 3.
  KtDArray<float> w = weightsOf(m, mapping);
  ASSERT_EQ(w.count(), 1);
  EXPECT_FLOAT_EQ(w[0], 2.0f);

  // The records alone: a subtree sum, and a body without a record passes its sum on.
  KtDArray<KaBodyMass> masses;
  masses.append({2, 3.0f});
  // Body 1 has no record, so its result is body 2's 3 alone.
  EXPECT_FLOAT_EQ(KaAccumulateBodyMasses(masses, *m.body(1)), 3.0f);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
