/*
 * Checks KtStrMatcher, which either turns a wildcard pattern into an anchored regular expression
 * or takes an expression as given, compiles it and matches text against it. A matcher with no
 * pattern, with a null pattern or with one that fails to compile matches nothing, and such a
 * pattern also drops any earlier expression. escapeRegex is checked from the other side: escaped
 * text used as an anchored expression must match itself.
 */
#include "base/KtStrMatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace ZTCL_TEST_FILE_ID {

// In wildcard mode, * and ? are the only wildcards, | separates alternatives, and characters such
// as ( + $ ^ are literal, while brackets still form a class. Expression mode matches anywhere in
// the text unless the expression anchors itself.
TEST(KtStrMatcher, MatchesWildcardsAndExpressions) {
  struct Case {
    const char* pattern;
    bool wildcard;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.c3d", true, "take1.c3d", true},
      {"*.c3d", true, "take1.c3dx", false},
      {"*.c3d", true, "take1xc3d", false},
      {"*.c3d", true, ".c3d", true},
      {"a?c", true, "abc", true},
      {"a?c", true, "ac", false},
      {"a?c", true, "abbc", false},
      {"*.gz|*.Z", true, "f.gz", true},
      {"*.gz|*.Z", true, "g.Z", true},
      {"*.gz|*.Z", true, "h.gzip", false},
      {"f(1)", true, "f(1)", true},
      {"f(1)", true, "f1", false},
      {"a+b$c^", true, "a+b$c^", true},
      {"a+b", true, "aab", false},
      {"[ab]x", true, "bx", true},  // brackets keep their meaning
      {"", true, "", true},
      {"", true, "x", false},
      {"c3d", false, "take.c3d.gz", true},  // expressions are not anchored
      {"^t.*d$", false, "take.c3d", true},
      {"^t.*d$", false, "xtake.c3d", false},
      {"[ab", false, "[ab", false},  // does not compile: matches nothing
      {"(", true, "(", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + (c.wildcard ? " (wildcard) " : " (regex) ") + c.text);
    KtStrMatcher m;
    m.setPattern(c.pattern, c.wildcard);
    EXPECT_EQ(m.match(c.text), c.matches);
  }
}

TEST(KtStrMatcher, ConversionAndCompiledState) {
  KtStrMatcher m;
  EXPECT_TRUE(m.pattern().isNull());
  EXPECT_FALSE(m.isCompiled());
  EXPECT_FALSE(m.match("anything"));

  m.setPattern("*.c3d|a?(b)", true);
  // Each alternative becomes ^...$, * becomes .*, ? becomes ., and dots and parentheses are
  // escaped.
  EXPECT_EQ(std::string(m.pattern().chars()), "^.*\\.c3d$|^a.\\(b\\)$");
  EXPECT_TRUE(m.isCompiled());
  EXPECT_FALSE(m.match(nullptr));

  // A bad pattern drops the earlier expression.
  m.setPattern("x[", false);
  EXPECT_FALSE(m.isCompiled());
  EXPECT_FALSE(m.match("take.c3d"));
  m.setPattern("x", false);
  EXPECT_TRUE(m.match("xyz"));
  m.setPattern(nullptr, true);
  EXPECT_FALSE(m.isCompiled());
  EXPECT_FALSE(m.match("xyz"));
}

TEST(KtStrMatcher, EscapeRegex) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"a.b*c", "a\\.b\\*c"},
      {".+$^*?()", "\\.\\+\\$\\^\\*\\?\\(\\)"},
      {"plain-1_x", "plain-1_x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KtStr s(c.text);
    KtStrMatcher::escapeRegex(s);
    EXPECT_EQ(std::string(s.chars()), c.escaped);
    // An escaped text used as an expression matches itself.
    KtStrMatcher m;
    m.setPattern(("^" + s + "$").chars(), false);
    EXPECT_TRUE(m.match(c.text));
  }
}

}  // namespace ZTCL_TEST_FILE_ID
