// Degree-of-freedom axes: construction forms, array ownership through copies
// and changes of the variable, the linear expression, and the dumps.

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "analysis_kit/KtDofAxis.h"
#include "analysis_kit/KtVectorN.h"
#include "base/KtDoubleLinkedList.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// An expression form: coefficient 0 is a constant and coefficient k + 1 goes with term id
// kTerms[k], so there is always one more coefficient than terms. In these tests var −1 goes with a
// constant alone and −3 with the constant and two terms.
const uint32_t kTerms[] = {3, 1};
const double kCoefficients[] = {0.5, 2, -4};

// Dumps write no final newline, so each expected text below ends on its last value.
std::string dumped(const KtDofAxis& axis) {
  std::ostringstream s;
  KtDofAxisDump(axis, s);
  return s.str();
}

// The ASSERTs stop the helper before it reads through a null array, because the EXPECTs index both
// arrays.
void expectExpression(const KtDofAxis& axis) {
  ASSERT_EQ(axis.var, -3);
  ASSERT_NE(axis.termIds, nullptr);
  ASSERT_NE(axis.coefficients, nullptr);
  EXPECT_EQ(axis.termIds[0], 3u);
  EXPECT_EQ(axis.termIds[1], 1u);
  EXPECT_EQ(axis.coefficients[0], 0.5);
  EXPECT_EQ(axis.coefficients[1], 2);
  EXPECT_EQ(axis.coefficients[2], -4);
}

}  // namespace

TEST(KtDofAxis, ConstructionForms) {
  KtDofAxis plain;
  EXPECT_EQ(plain.tag, KtDofAxis::kTag);
  EXPECT_EQ(plain.kind, 0);
  EXPECT_EQ(plain.axis, 0);
  EXPECT_EQ(plain.var, 0);
  EXPECT_EQ(plain.termIds, nullptr);
  EXPECT_EQ(plain.coefficients, nullptr);
  EXPECT_EQ(plain.direction, KtVector3d(1, 0, 0));
  EXPECT_EQ(plain.moment, KtVector3d(0, 0, 0));
  EXPECT_EQ(plain.jointPosition, KtVector3d(0, 0, 0));
  EXPECT_EQ(plain.next, nullptr);

  struct Row {
    int axis;
    KtVector3d direction;
  } directions[] = {{0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}};
  for (const Row& row : directions) {
    KtDofAxis a(1, row.axis, 4);
    EXPECT_EQ(a.direction, row.direction) << row.axis;
    EXPECT_EQ(a.var, 4);
    EXPECT_EQ(a.termIds, nullptr);
  }

  // With no term ids only the constant is read, so kCoefficients[0] (0.5) is kept and termIds
  // stays null.
  KtDofAxis constant(0, 1, -1, nullptr, kCoefficients);
  ASSERT_NE(constant.coefficients, nullptr);
  EXPECT_EQ(constant.coefficients[0], 0.5);
  EXPECT_EQ(constant.termIds, nullptr);

  KtDofAxis expression(1, 2, -3, kTerms, kCoefficients);
  expectExpression(expression);
  // The coefficients are copied into the axis's own array, not pointed at.
  EXPECT_NE(expression.coefficients, kCoefficients);

  // A variable of zero or more ignores the arrays it is given, so no expression is stored.
  KtDofAxis variableWithArrays(1, 0, 2, kTerms, kCoefficients);
  EXPECT_EQ(variableWithArrays.termIds, nullptr);
  EXPECT_EQ(variableWithArrays.coefficients, nullptr);
}

TEST(KtDofAxis, DestructionClearsTheTag) {
  // The axis is built in raw storage so that its bytes can still be read after the destructor; the
  // tag is read from the object's first four bytes.
  alignas(KtDofAxis) unsigned char storage[sizeof(KtDofAxis)];
  KtDofAxis* axis = new (storage) KtDofAxis(1, 2, -3, kTerms, kCoefficients);
  axis->~KtDofAxis();
  uint32_t tag;
  std::memcpy(&tag, storage, sizeof tag);
  EXPECT_EQ(tag, 0u);
}

TEST(KtDofAxis, CopiesOwnTheirArrays) {
  KtDofAxis expression(1, 2, -3, kTerms, kCoefficients);
  expression.moment = KtVector3d(1, 2, 3);
  KtDofAxis next;
  expression.next = &next;

  KtDofAxis target(0, 0, 7);
  // Assignment copies the arrays into fresh blocks, while fields such as next are copied as they
  // are, so both axes point at the same neighbour.
  target = expression;
  expectExpression(target);
  EXPECT_NE(target.termIds, expression.termIds);
  EXPECT_NE(target.coefficients, expression.coefficients);
  EXPECT_EQ(target.kind, 1);
  EXPECT_EQ(target.axis, 2);
  EXPECT_EQ(target.direction, KtVector3d(0, 0, 1));
  EXPECT_EQ(target.moment, KtVector3d(1, 2, 3));
  EXPECT_EQ(target.next, &next);

  KtDofAxis copy(expression);
  expectExpression(copy);

  // Back to a plain variable: the arrays go.
  target = KtDofAxis(0, 1, 5);
  EXPECT_EQ(target.termIds, nullptr);
  EXPECT_EQ(target.coefficients, nullptr);

  // Assigning to itself keeps the expression.
  KtDofAxis& self = copy;
  copy = self;
  expectExpression(copy);
}

TEST(KtDofAxis, SetExpressionAndSetVariable) {
  KtDofAxis a(1, 0, 2);
  a.setExpression(-3, kTerms, kCoefficients);
  expectExpression(a);
  // Starting one past the array's start makes 2 the constant, with no terms.
  a.setExpression(-1, nullptr, kCoefficients + 1);
  EXPECT_EQ(a.termIds, nullptr);
  ASSERT_NE(a.coefficients, nullptr);
  EXPECT_EQ(a.coefficients[0], 2);
  a.setVariable(6);
  EXPECT_EQ(a.var, 6);
  EXPECT_EQ(a.termIds, nullptr);
  EXPECT_EQ(a.coefficients, nullptr);
}

TEST(KtDofAxis, LinearExpression) {
  KtVectorN x(3);
  x[0] = 10;
  x[1] = 20;
  x[2] = 30;
  // Term ids count from 1: id 3 reads x[2] = 30 and id 1 reads x[0] = 10, so the result is 0.5 +
  // 60 − 40.
  EXPECT_EQ(KtLinearExpr(KtDofAxis(0, 0, -1, nullptr, kCoefficients), x), 0.5);
  EXPECT_EQ(KtLinearExpr(KtDofAxis(0, 0, -3, kTerms, kCoefficients), x), 0.5 + 2 * 30 - 4 * 10);
  // A term variable outside the values contributes nothing.
  const uint32_t outside[] = {9, 2};
  // Id 9 is past the three values and adds nothing, while id 2 reads x[1] = 20.
  EXPECT_EQ(KtLinearExpr(KtDofAxis(0, 0, -3, outside, kCoefficients), x), 0.5 - 4 * 20);
}

TEST(KtDofAxis, Dumps) {
  struct Row {
    KtDofAxis axis;
    const char* text;
  } table[] = {
      {KtDofAxis(1, 1, 2), "Rotate     YAxis  2"},
      {KtDofAxis(0, 7, 4), "Translate  ZAxis  4"},
      {KtDofAxis(0, 0, -1, nullptr, kCoefficients), "Translate  XAxis  -1\n0.5"},
      {KtDofAxis(1, 2, -3, kTerms, kCoefficients), "Rotate     ZAxis  -3\n0.5\n3  2\n1  -4"},
  };
  // Kind 0 prints Translate and kind 1 prints Rotate; axis 7 prints ZAxis, the same as axis 2.
  for (const Row& row : table) EXPECT_EQ(dumped(row.axis), row.text);

  KtDoubleLinkedList list;
  list.append(&table[0].axis);
  list.append(&table[2].axis);
  std::ostringstream s;
  // The list dump returns the stream it was given and puts a newline between entries, with none
  // after the last.
  EXPECT_EQ(&KtDofAxisListDump(s, list), &s);
  EXPECT_EQ(s.str(), "Rotate     YAxis  2\nTranslate  XAxis  -1\n0.5");
}

}  // namespace ZTCL_TEST_FILE_ID
