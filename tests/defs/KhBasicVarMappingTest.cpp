/*
 * Checks KhVarMapping, which either names one system variable (var 0 or above) or, with a negative
 * var, holds a constant plus a list of (variable id, coefficient) terms whose count is -var - 1.
 * The tests read the text form against a highest allowed variable and check var, the constant, the
 * term ids, the messages and what remains in the stream. They also write, read back and compare,
 * and cover equality, listing and removing variables, and copies that own their terms.
 */
#include "defs/KhBasicVarMapping.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "DefsTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Walks the term list in order with a read cursor and collects each term's id.
std::vector<int> termIds(const KhVarMapping& m) {
  std::vector<int> ids;
  for (KtListReadCursor<KhVarMapping::Term> c(&m.terms); !c.atEnd(); c.next()) ids.push_back(c.item().id);
  return ids;
}

// Starts as a bare constant with var -1; each appendTerm adds one term and lowers var by one, e.g.
// two terms give -3.
KhVarMapping combination(float constant, std::vector<std::pair<int, float>> terms) {
  KhVarMapping m;
  m.setVar(-1);
  m.constant = constant;
  for (auto& t : terms) m.appendTerm(t.first, t.second);
  return m;
}

}  // namespace

TEST(KhBasicVarMapping, ReadCases) {
  struct Case {
    const char* input;
    int highest;
    int var;
    float constant;
    std::vector<int> terms;
    const char* messages;  // newest first
    const char* rest;      // what the stream holds afterwards, "" for nothing
  };
  // Var 0 and ids up to the highest read alone, and the rest of that line is skipped. A negative
  // var is followed by a constant line and -var - 1 term lines; for example -3 reads 10 and then
  // terms 3 and 1.
  const Case cases[] = {
      {"   0 anything after var\nnext", 3, 0, 0, {}, "", "next"},
      {"   3\nnext", 3, 3, 0, {}, "", "next"},
      {"   3", 3, 3, 0, {}, "", ""},
      {"   4\n", 3, 4, 0, {}, "Invalid system variable (4) specified for transformation.  The highest system variable is 3.",
       nullptr},
      {"  -1\n 90.000000 tail\nnext", 3, -1, 90, {}, "", "next"},
      {"  -3\n 10.000000\n    3   0.500000\n    1   2.000000\nnext", 3, -3, 10, {3, 1}, "", "next"},
      {"  -2\n 1.0\n    0   2.0\n", 3, -2, 1, {},
       "Unable to read linear combination term 1. | Invalid system variable (0) in linear combination term.", nullptr},
      {"  -2\n 1.0\n    5   2.0\n", 3, -2, 1, {},
       "Unable to read linear combination term 1. | Invalid system variable (5) in linear combination term.  The "
       "highest variable is 3.",
       nullptr},
      {"  -3\n 1.0\n    1   2.0\n    2   x\n", 3, -3, 1, {1},
       "Unable to read linear combination term 2. | Unable to read coefficient.", nullptr},
      {"  -2\n 1.0\n    x\n", 3, -2, 1, {},
       "Unable to read linear combination term 1. | Unable to read system variable id for coefficient.", nullptr},
      {"  x\n", 3, 0, 0, {}, "Unable to read system variable id for mapping.", nullptr},
      {"  -1\n abc\n", 3, -1, 0, {}, "Unable to constant for mapping.", nullptr},
      {"  -1\n 1e300\n", 3, -1, 0, {}, "Unable to constant for mapping.", nullptr},
      // The most negative var: the term count must not overflow, and the input ends the loop.
      {"-2147483648\n 1.0\n    1 1.0\n", 3, -2147483647 - 1, 1, {1},
       "Unable to read linear combination term 2. | Unable to read system variable id for coefficient.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Clears leftover messages so each case sees only its own.
    KtGlobalMessages().clear();
    std::istringstream in(c.input);
    KhVarMapping m;
    m.read(in, c.highest);
    EXPECT_EQ(takeMessages(), c.messages);
    EXPECT_EQ(m.var, c.var);
    // The constant is compared only for a negative var, since equality ignores it otherwise.
    if (c.var < 0) {
      EXPECT_EQ(m.constant, c.constant);
    }
    EXPECT_EQ(termIds(m), c.terms);
    // For the nullptr cases the read fails part way, and where the stream then stands is not
    // checked.
    if (c.rest) {
      std::string rest;
      std::getline(in, rest);
      EXPECT_EQ(rest, c.rest);
    }
  }
}

TEST(KhBasicVarMapping, WritesTheTextFormAndReadsItBack) {
  struct Case {
    KhVarMapping m;
    const char* text;
  };
  KhVarMapping seven;
  seven.setVar(7);
  KhVarMapping constant = combination(90, {});
  Case cases[] = {
      {KhVarMapping(), "   0"},
      {seven, "   7"},
      {constant, "  -1\n 90.000000"},
      {combination(10, {{3, 0.5f}, {4, 2}}), "  -3\n 10.000000\n    3   0.500000\n    4   2.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ostringstream out;
    // The caller sets fixed notation with six decimals, which the expected text reflects
    // (90.000000).
    out << std::fixed << std::setprecision(6);
    c.m.write(out);
    EXPECT_EQ(out.str(), c.text);
    std::istringstream in(out.str());
    KhVarMapping back;
    // Read back with 7 as the highest, so var 7 and term ids 3 and 4 are all in range.
    back.read(in, 7);
    EXPECT_EQ(takeMessages(), "");
    EXPECT_TRUE(back == c.m);
  }
}

TEST(KhBasicVarMapping, EqualityLooksAtConstantsOnlyForNegativeVar) {
  KhVarMapping a, b;
  a.setVar(5);
  b.setVar(5);
  a.constant = 1;
  b.constant = 2;
  // The two are equal despite different constants, because var is not negative.
  EXPECT_TRUE(a == b);
  KhVarMapping c = combination(1, {}), d = combination(2, {});
  EXPECT_FALSE(c == d);
  // Terms compare by coefficient as well as by id.
  EXPECT_FALSE(combination(1, {{2, 1}}) == combination(1, {{2, 1.5f}}));
  EXPECT_FALSE(combination(1, {{2, 1}}) == combination(1, {{3, 1}}));
  EXPECT_TRUE(combination(1, {{2, 1}, {3, 4}}) == combination(1, {{2, 1}, {3, 4}}));
}

TEST(KhBasicVarMapping, SysVarIdsAndRemoval) {
  KhVarMapping five;
  five.setVar(5);
  KtArray<int> fiveIds = five.sysVarIds();
  EXPECT_EQ(std::vector<int>(fiveIds.begin(), fiveIds.end()), std::vector<int>{5});
  EXPECT_TRUE(KhVarMapping().sysVarIds().isEmpty());
  EXPECT_TRUE(combination(3, {}).sysVarIds().isEmpty());
  // sysVarIds lists a repeated term id once per term, in term order.
  KhVarMapping twice = combination(3, {{2, 1}, {2, 4}});
  KtArray<int> ids = twice.sysVarIds();
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{2, 2}));

  KhVarMapping m = combination(10, {{3, 0.5f}, {4, 2}});
  EXPECT_EQ(m.var, -3);
  // Removing both terms returns 2 and leaves a bare constant: var becomes -1 and the constant 10
  // is kept.
  EXPECT_EQ(m.removeSysVars({3, 4}), 2);
  EXPECT_EQ(m.var, -1);
  EXPECT_EQ(m.constant, 10);
  EXPECT_EQ(m.termCount(), 0);

  KhVarMapping n = combination(1, {{1, 1}, {2, 1}, {3, 1}});
  // Removing the middle term keeps the other two in order and raises var from -4 to -3.
  EXPECT_EQ(n.removeSysVars({2}), 1);
  EXPECT_EQ(n.var, -3);
  EXPECT_EQ(termIds(n), (std::vector<int>{1, 3}));
}

TEST(KhBasicVarMapping, CopiesOwnTheirTerms) {
  KhVarMapping a = combination(1, {{1, 2}});
  KhVarMapping b(a);
  b.appendTerm(2, 3);
  EXPECT_EQ(a.termCount(), 1);
  a = b;
  EXPECT_EQ(a.termCount(), 2);
  // Self-assignment must keep both terms.
  a = a;
  EXPECT_TRUE(a == b);
}

}  // namespace ZTCL_TEST_FILE_ID
