#include "math/KtCoordSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "MathTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

KtRotMatrix someRotation() { return product(product(elementary(0, 0.4f), elementary(1, -1.1f)), elementary(2, 2.3f)); }

KtCoordSystem rigid() { return KtCoordSystem(someRotation(), KtPoint(1, -2, 3)); }

KtCoordSystem general() {
  KtCoordSystem m;
  const float v[16] = {2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 1, 2, -1, 3};
  for (int i = 0; i < 16; ++i) m.m[i] = v[i];
  return m;
}

KtCoordSystem multiplied(const KtCoordSystem& a, const KtCoordSystem& b) {
  KtCoordSystem out;
  KtCoordSystem::multiply(out, a, b);
  return out;
}

KtCoordSystem translation(const KtPoint& t) { return KtCoordSystem(KtRotMatrix::identity, t); }

KtCoordSystem extended(const KtRotMatrix& r) { return KtCoordSystem(r, KtPoint(0, 0, 0)); }

}  // namespace

TEST(KtCoordSystem, ConstructionAndAccess) {
  EXPECT_EQ(KtCoordSystem(1), KtCoordSystem::identity);
  KtPoint p(1, 2, 3), out;
  KtCoordSystem::transformPoint(out, p, KtCoordSystem(1));
  EXPECT_TRUE(pointNear(out, p, 0));

  KtCoordSystem m(someRotation(), KtPoint(4, 5, 6));
  KtRotMatrix r;
  m.getRotation(r);
  EXPECT_EQ(r, someRotation());
  EXPECT_EQ(m.m[3], 0);
  EXPECT_EQ(m.m[15], 1);
  EXPECT_TRUE(pointNear(m.origin(), KtPoint(4, 5, 6), 0));
  KtCoordSystem::setOrigin(m, KtPoint(7, 8, 9));
  KtCoordSystem::getOrigin(out, m);
  EXPECT_TRUE(pointNear(out, KtPoint(7, 8, 9), 0));
  KtCoordSystem::setRotation(KtRotMatrix(2), m);
  KtCoordSystem::getRotation(m, r);
  EXPECT_EQ(r, KtRotMatrix(2));
  EXPECT_EQ(m.m[12], 7);  // origin untouched
  m.setDiagonal(5);
  EXPECT_EQ(m.m[15], 5);
  EXPECT_EQ(m.m[12], 7);
}

TEST(KtCoordSystem, AffineProductKeepsColumnThree) {
  KtCoordSystem a = rigid(), b(elementary(1, 0.5f), KtPoint(-1, 0, 2));
  KtCoordSystem full = multiplied(a, b), affine = a;
  affine *= b;
  EXPECT_TRUE(elementsNear(affine, full, 1e-6));

  KtCoordSystem odd = a;
  odd.m[3] = 0.25f;
  odd.m[15] = 2;
  odd *= b;
  EXPECT_EQ(odd.m[3], 0.25f);
  EXPECT_EQ(odd.m[15], 2);
  EXPECT_TRUE(pointNear(odd.origin(), full.origin(), 1e-6));
}

TEST(KtCoordSystem, MechanicalArithmetic) {
  KtCoordSystem m = general(), out;
  KtCoordSystem::plusScalar(out, m, 1);
  EXPECT_EQ(out.m[0], 3);
  KtCoordSystem::add(out, m, m);
  KtCoordSystem::subtract(out, out, m);
  EXPECT_EQ(out, m);
  out.scale(2);
  EXPECT_EQ(out.m[15], 6);
  KtCoordSystem t;
  KtCoordSystem::transposed(t, m);
  EXPECT_EQ(t.m[1], m.m[4]);
  t.transpose();
  EXPECT_EQ(t, m);

  const float v[4] = {1, 2, 3, 4};
  float row[4], col[4];
  KtCoordSystem::transformVector4(row, v, m);
  KtCoordSystem::transformColumn4(col, m, v);
  EXPECT_FLOAT_EQ(row[0], 2 - 2 + 1.5f + 4);
  EXPECT_FLOAT_EQ(col[0], 2 + 2 + 0 + 2);
  KtCopyVector4(row, v);
  EXPECT_EQ(row[3], 4);
}

TEST(KtCoordSystem, NearValidAffineRigid) {
  KtCoordSystem m = rigid();
  EXPECT_TRUE(m.isAffine());
  EXPECT_TRUE(m.isRigid());
  KtCoordSystem n = m;
  n.m[13] += 0.00009f;
  EXPECT_TRUE(m.isNear(n));
  n.m[13] += 0.0002f;
  EXPECT_FALSE(m.isNear(n));

  struct Row {
    float axisLength;
    bool rigid;
  } rows[] = {{1.00005f, true}, {0.99995f, true}, {1.0001f, false}, {0.9999f, false}, {1.01f, false}};
  for (const Row& r : rows) {
    KtCoordSystem s = KtCoordSystem::identity;
    s.m[5] = r.axisLength;
    EXPECT_EQ(s.isRigid(), r.rigid) << r.axisLength;
  }
  KtCoordSystem projective = m;
  projective.m[7] = 0.1f;
  EXPECT_FALSE(projective.isRigid());
  EXPECT_FALSE(projective.isAffine());
  KtCoordSystem invalid = m;
  invalid.m[12] = NAN;
  EXPECT_FALSE(invalid.isValid());
  EXPECT_FALSE(invalid.isAffine());
  EXPECT_FALSE(invalid == invalid);
}

TEST(KtCoordSystem, TranslationsAndScales) {
  const KtCoordSystem m = rigid();
  const KtPoint t(0.5f, -1, 2);
  KtCoordSystem a = m;
  a.translate(t);
  EXPECT_TRUE(elementsNear(a, multiplied(translation(t), m), 1e-6));
  a = m;
  a.postTranslate(t);
  EXPECT_TRUE(elementsNear(a, multiplied(m, translation(t)), 1e-6));
  a = m;
  a.postTranslateX(t.x);
  a.postTranslateY(t.y);
  a.postTranslateZ(t.z);
  EXPECT_TRUE(elementsNear(a, multiplied(m, translation(t)), 1e-6));

  KtCoordSystem diag;
  diag.m[0] = 2;
  diag.m[5] = 3;
  diag.m[10] = 4;
  a = m;
  a.scaleAxes(2, 3, 4);
  EXPECT_TRUE(elementsNear(a, multiplied(diag, m), 1e-6));
  a = m;
  a.scaleColumns(KtPoint(2, 3, 4));
  EXPECT_TRUE(elementsNear(a, multiplied(m, diag), 1e-6));
}

TEST(KtCoordSystem, AboutPivot) {
  KtCoordSystem m = rigid();
  m.aboutPivot(KtPoint(0, 0, 0));
  EXPECT_EQ(m, rigid());

  KtCoordSystem r = extended(someRotation());
  const KtPoint pivot(1, 2, 3);
  r.aboutPivot(pivot);
  KtPoint p = pivot;
  p.transformBy(r);
  EXPECT_TRUE(pointNear(p, pivot, 1e-5));
}

TEST(KtCoordSystem, RotationsMatchProducts) {
  const KtCoordSystem m = rigid();
  for (int axis = 0; axis < 3; ++axis) {
    KtCoordSystem pre = m, post = m;
    switch (axis) {
      case 0: pre.rotateX(0.6f); post.postRotateX(0.6f); break;
      case 1: pre.rotateY(0.6f); post.postRotateY(0.6f); break;
      default: pre.rotateZ(0.6f); post.postRotateZ(0.6f); break;
    }
    // Pre-rotation turns the axes only; the origin stays.
    KtCoordSystem expectedPre = multiplied(extended(elementary(axis, 0.6f)), m);
    expectedPre.setOrigin(m.origin());
    EXPECT_TRUE(elementsNear(pre, expectedPre, 1e-6)) << "axis " << axis;
    EXPECT_TRUE(elementsNear(post, multiplied(m, extended(elementary(axis, 0.6f))), 1e-6)) << "axis " << axis;
  }

  KtCoordSystem byAxis = m, byZ = m;
  byAxis.rotateAxis(KtPoint(0, 0, 1), 0.6f);
  byZ.rotateZ(0.6f);
  EXPECT_TRUE(elementsNear(byAxis, byZ, 1e-6));
  byAxis = m;
  byAxis.postRotateAxis(KtPoint(1, 0, 0), 0.6f);
  EXPECT_TRUE(elementsNear(byAxis, multiplied(m, extended(elementary(0, 0.6f))), 1e-6));

  KtCoordSystem pre = m, post = m;
  pre.preRotate(someRotation());
  KtCoordSystem expectedPre = multiplied(extended(someRotation()), m);
  expectedPre.setOrigin(m.origin());
  EXPECT_TRUE(elementsNear(pre, expectedPre, 1e-6));
  post.postRotate(someRotation());
  EXPECT_TRUE(elementsNear(post, multiplied(m, extended(someRotation())), 1e-6));
}

TEST(KtCoordSystem, OrthonormalizeRotationPart) {
  KtCoordSystem m = rigid();
  m.m[0] += 0.01f;
  m.orthonormalize();
  EXPECT_TRUE(m.isRigid());
  EXPECT_TRUE(pointNear(m.origin(), KtPoint(1, -2, 3), 0));
}

TEST(KtCoordSystem, RigidInverse) {
  KtCoordSystem m = rigid(), inv, same = rigid();
  KtCoordSystem::rigidInverse(inv, m);
  KtCoordSystem::rigidInverse(same, same);
  EXPECT_EQ(same, inv);
  EXPECT_TRUE(elementsNear(multiplied(m, inv), KtCoordSystem::identity, 1e-6));
  same = m;
  same.rigidInverse();
  EXPECT_EQ(same, inv);
}

TEST(KtCoordSystem, ScaledInverse) {
  KtCoordSystem m = rigid();
  m.scaleAxes(2, 3, 4);
  KtCoordSystem inv, rigidInv;
  KtCoordSystem::scaledInverse(inv, m);
  EXPECT_TRUE(elementsNear(multiplied(m, inv), KtCoordSystem::identity, 1e-5));
  KtCoordSystem::rigidInverse(rigidInv, m);
  EXPECT_FALSE(elementsNear(multiplied(m, rigidInv), KtCoordSystem::identity, 1e-2));
  m.scaledInverse();
  EXPECT_EQ(m, inv);
}

TEST(KtCoordSystem, GeneralInversesAgree) {
  const KtCoordSystem m = general();
  KtCoordSystem closed, cof = m, affine;
  KtCoordSystem::inverse(closed, m);
  cof.invert();
  EXPECT_TRUE(elementsNear(multiplied(m, closed), KtCoordSystem::identity, 1e-5));
  EXPECT_TRUE(elementsNear(cof, closed, 1e-5));

  KtCoordSystem adj = m;
  adj.adjugate();
  KtCoordSystem scaledInv = closed;
  scaledInv.scale(m.determinant());
  EXPECT_TRUE(elementsNear(adj, scaledInv, 1e-4));

  KtCoordSystem aff(someRotation(), KtPoint(1, 2, 3));
  aff.scaleAxes(1, 2, 0.5f);
  aff.m[1] += 0.3f;  // shear: only the general forms invert it
  KtCoordSystem::affineInverse(affine, aff);
  KtCoordSystem::inverse(closed, aff);
  EXPECT_TRUE(elementsNear(affine, closed, 1e-5));
  EXPECT_TRUE(elementsNear(multiplied(aff, affine), KtCoordSystem::identity, 1e-5));
}

TEST(KtCoordSystem, DeterminantAndCofactors) {
  KtCoordSystem d;
  d.m[0] = 2;
  d.m[5] = 3;
  d.m[10] = 4;
  d.m[15] = 5;
  EXPECT_FLOAT_EQ(d.determinant(), 120);
  EXPECT_FLOAT_EQ(d.cofactor(1, 1), 40);
  EXPECT_FLOAT_EQ(d.cofactor(0, 1), 0);
  EXPECT_TRUE(std::isnan(d.cofactor(4, 0)));
  EXPECT_TRUE(std::isnan(d.cofactor(0, -1)));
  // Swapping two rows flips the sign.
  KtCoordSystem g = general(), s = general();
  for (int c = 0; c < 4; ++c) std::swap(s.m[c], s.m[4 + c]);
  EXPECT_NEAR(s.determinant(), -g.determinant(), 1e-4);
}

TEST(KtCoordSystem, SingularInverseIsNonFinite) {
  KtCoordSystem z(0.0f), out;
  KtCoordSystem::inverse(out, z);
  EXPECT_FALSE(allFinite(out));
  z.invert();
  EXPECT_FALSE(allFinite(z));
}

TEST(KtCoordSystem, SixteenFloatHelpers) {
  float rz[16], out[16];
  KtMatrix4RotationZ(rz, 0.5f);
  KtCoordSystem expected = extended(elementary(2, 0.5f));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rz[i], expected.m[i]) << i;
  KtCoordSystem g = general();
  KtMatrix4Multiply(out, g.m, rz);
  KtCoordSystem full = multiplied(g, expected);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], full.m[i]) << i;
  KtMatrix4Copy(out, g.m);
  KtMatrix4PostMultiply(out, rz);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], full.m[i]) << i;
}

TEST(KtCoordSystem, PrintFormats) {
  std::ostringstream s;
  KtPrintCoordSystem(s, KtCoordSystem(2));
  std::string expected = "[\n";
  for (int r = 0; r < 4; ++r) {
    if (r) expected += "\n ";
    expected += "[";
    for (int c = 0; c < 4; ++c) expected += std::string(13, ' ') + (r == c ? "2" : "0") + "  ";
    expected += "]";
  }
  expected += "\n]";
  EXPECT_EQ(s.str(), expected);

  std::ostringstream rows;
  KtPrintCoordSystemRows(rows, KtCoordSystem::identity);
  EXPECT_EQ(rows.str(), "[\n  [ 1 0 0 0 ]\n  [ 0 1 0 0 ]\n  [ 0 0 1 0 ]\n  [ 0 0 0 1 ]\n\n]");
}

TEST(KtRemoveIndex, LeavesOutOnePosition) {
  const int in[4] = {5, 6, 7, 8};
  int out[3] = {0, 0, 0};
  EXPECT_EQ(KtRemoveIndex(out, in, 4, 1), 3);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 7);
  EXPECT_EQ(out[2], 8);
  // A position outside the list never writes past n − 1 entries.
  EXPECT_EQ(KtRemoveIndex(out, in, 4, 9), 3);
  EXPECT_EQ(out[2], 7);
}

}  // namespace ZTCL_TEST_FILE_ID
