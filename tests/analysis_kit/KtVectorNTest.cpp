// Vectors of system-variable values: storage, copies, norms, element-wise
// operations and the printer.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "analysis_kit/KtVectorN.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Sizes the vector from the input and copies the values in. setValues is skipped for empty input,
// so an empty std::vector's data pointer is never handed over.
KtVectorN made(const std::vector<double>& values) {
  KtVectorN v(uint32_t(values.size()));
  if (!values.empty()) v.setValues(values.data());
  return v;
}

// Copies the first count entries of the raw array. With count 0 it yields an empty vector even
// when values is null.
std::vector<double> contents(const KtVectorN& v) { return std::vector<double>(v.values, v.values + v.count); }

}  // namespace

// New storage is zeroed, and a count of 0 means no array at all.
TEST(KtVectorN, StorageFollowsTheCount) {
  KtVectorN v(3);
  EXPECT_EQ(v.count, 3u);
  EXPECT_EQ(contents(v), std::vector<double>({0, 0, 0}));
  KtVectorN empty(0);
  EXPECT_EQ(empty.values, nullptr);
  // The 5 written here does not survive: after resize(2) both remaining entries are 0, so resize
  // gives fresh zeroed storage.
  v[1] = 5;
  v.resize(2);
  EXPECT_EQ(contents(v), std::vector<double>({0, 0}));
  v.resize(0);
  EXPECT_EQ(v.values, nullptr);
  v.resize(1);
  v.clear();
  EXPECT_EQ(v.count, 0u);
  EXPECT_EQ(v.values, nullptr);
}

// Both copy assignment and the copy constructor must give an array of its own, and self-assignment
// must leave the values intact.
TEST(KtVectorN, AssignmentCopiesAndSelfAssignmentKeepsTheValues) {
  KtVectorN a = made({1, 2, 3});
  KtVectorN b(5);
  b = a;
  EXPECT_EQ(contents(b), contents(a));
  EXPECT_NE(b.values, a.values);
  KtVectorN c(a);
  EXPECT_EQ(contents(c), std::vector<double>({1, 2, 3}));

  KtVectorN& self = a;
  a = self;
  EXPECT_EQ(contents(a), std::vector<double>({1, 2, 3}));

  KtVectorN empty;
  // Assigning a default-constructed vector leaves count 0 but b keeps a non-null array, unlike
  // resize(0) and clear().
  b = empty;
  EXPECT_EQ(b.count, 0u);
  EXPECT_NE(b.values, nullptr);
}

// normalize returns the norm it divided by. The zero vector, empty or not, gives 0 and stays
// unchanged. {3, 4} gives 5, then 3/5 = 0.6 and 4/5 = 0.8.
TEST(KtVectorN, NormAndNormalize) {
  struct Row {
    std::vector<double> in;
    double result;
    std::vector<double> out;
  } table[] = {
      {{}, 0, {}},
      {{0, 0}, 0, {0, 0}},
      {{3, 4}, 5, {0.6, 0.8}},
  };
  for (const Row& row : table) {
    KtVectorN v = made(row.in);
    EXPECT_EQ(v.norm(), row.result);
    EXPECT_EQ(v.normalize(), row.result);
    ASSERT_EQ(v.count, row.out.size());
    for (uint32_t i = 0; i < v.count; ++i) EXPECT_NEAR(v[i], row.out[i], 1e-15);
  }
}

TEST(KtVectorN, ElementWiseOperations) {
  KtVectorN a = made({1, 2, 3}), b = made({10, 20, 30});
  a.add(b);
  EXPECT_EQ(contents(a), std::vector<double>({11, 22, 33}));
  a.subtract(b);
  EXPECT_EQ(contents(a), std::vector<double>({1, 2, 3}));
  // 1·10 + 2·20 + 3·30 = 140.
  EXPECT_EQ(a.dot(b), 140);
  a.scale(-2);
  EXPECT_EQ(contents(a), std::vector<double>({-2, -4, -6}));

  KtVectorN empty;
  empty.add(b);
  empty.scale(3);
  EXPECT_EQ(empty.count, 0u);
  EXPECT_EQ(empty.dot(b), 0);

  // A shorter second vector is never read past its end.
  KtVectorN shorter = made({1});
  // Only the first element changes (-2 + 1 = -1), and dot uses one term: -1 · 1 = -1.
  a.add(shorter);
  EXPECT_EQ(contents(a), std::vector<double>({-1, -4, -6}));
  EXPECT_EQ(a.dot(shorter), -1);

  // variable is 1-based: variable(1) is element 0 and variable(3) is the last element. Index 0 and
  // index count + 1 both read as 0.
  EXPECT_EQ(b.variable(1), 10);
  EXPECT_EQ(b.variable(3), 30);
  EXPECT_EQ(b.variable(0), 0);
  EXPECT_EQ(b.variable(4), 0);
}

// The output is a count line, then one "value  number" line per element with 1-based numbers and
// no newline after the last. 1/3 prints with 14 digits, and the stream's precision is back to 6
// afterwards.
TEST(KtVectorN, PrintWritesCountThenValueAndNumberLines) {
  struct Row {
    std::vector<double> values;
    const char* text;
  } table[] = {
      {{1.5}, "1\n1.5  1"},
      {{}, "0\n"},
      {{1.0 / 3, -2}, "2\n0.33333333333333  1\n-2  2"},
  };
  for (const Row& row : table) {
    std::ostringstream s;
    made(row.values).print(s);
    EXPECT_EQ(s.str(), row.text);
    EXPECT_EQ(s.precision(), 6);
  }
  std::ostringstream s;
  // Index 2 is past the single element, so nothing is written.
  made({4}).printValue(s, 2);
  EXPECT_EQ(s.str(), "");
}

}  // namespace ZTCL_TEST_FILE_ID
